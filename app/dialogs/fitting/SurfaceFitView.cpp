// The surface-fit dialog's widgets.
#include "app/dialogs/fitting/SurfaceFitView.hpp"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/fitting/FitDialogParts.hpp"
#include "app/dialogs/fitting/ParameterTable.hpp"
#include "app/dialogs/statistics/ColumnPicker.hpp"
#include "app/dialogs/statistics/WorksheetPicker.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

using FitDialogParts::monospaced;

// Builds the form and ties each widget to the model in both directions: a user's action writes
// into model_, and the refresh functions copy the model back into the widgets. The constructor
// shows the default function with no worksheet chosen; the first showEvent() loads the opening
// choices, and later project changes go through refreshChoices(). The Fit button follows
// model_.canFit(), so each path that changes the worksheet or a column ends in refreshButton().
SurfaceFitView::SurfaceFitView(AppState& state, QWidget* parent)
    : DialogFrame(state, QSize(sheetWidth, sheetHeight), QStringLiteral("Surface Fit"), parent), model_(state) {
    setObjectName(QStringLiteral("surfaceFitSheet"));

    QFormLayout* form = nullptr;
    // groupedForm() has to set `form`, which starts null, as the rows below are added through it.
    QFrame* panel = groupedForm(form, this);

    worksheetPicker_ = new WorksheetPicker(state, panel);
    worksheetPicker_->setObjectName(QStringLiteral("worksheetPicker"));
    form->addRow(text(QStringLiteral("Worksheet")), worksheetPicker_);
    // The axis letters are shown as they are, in every language.
    x_ = new ColumnPicker(QStringLiteral("X"), panel);
    y_ = new ColumnPicker(QStringLiteral("Y"), panel);
    z_ = new ColumnPicker(QStringLiteral("Z"), panel);
    for (ColumnPicker* picker : {x_, y_, z_}) form->addRow(picker->title(), picker);

    functionPicker_ = new QComboBox(panel);
    functionPicker_->setObjectName(QStringLiteral("functionPicker"));
    // The name is stored as item data as well, because the selection handler and refreshFunction()
    // find entries by data, not by the shown text.
    for (const std::string& name : SurfaceFitModel::functionNames())
        functionPicker_->addItem(QString::fromStdString(name), QString::fromStdString(name));
    form->addRow(text(QStringLiteral("Function")), functionPicker_);

    auto* formulaRow = new QHBoxLayout;
    auto* zEquals = new QLabel(QStringLiteral("z ="), panel);
    zEquals->setFont(monospaced(zEquals->font()));
    formula_ = new QLineEdit(panel);
    formula_->setObjectName(QStringLiteral("formula"));
    formula_->setFont(monospaced(formula_->font()));
    detect_ = new QPushButton(text(QStringLiteral("Detect Parameters from Formula")), panel);
    detect_->setObjectName(QStringLiteral("detect"));
    // In a dialog, Return typed in a field can press an auto-default button; turning that off
    // keeps Return in the formula from running the detection.
    detect_->setAutoDefault(false);
    formulaRow->addWidget(zEquals, 0, Qt::AlignVCenter);
    formulaRow->addWidget(formula_, 1, Qt::AlignVCenter);
    formulaRow->addWidget(detect_, 0, Qt::AlignVCenter);
    form->addRow(formulaRow);

    form->addRow(headline(text(QStringLiteral("Parameters")), panel));
    parameters_ = new ParameterTable(state, false, panel);
    parameters_->setObjectName(QStringLiteral("parameters"));
    form->addRow(parameters_);
    form->addRow(caption(text(QStringLiteral("Initial values can use xmin, xmax, ymin, ymax, zmin, zmax, xmean, "
                                             "ymean, zmean, xrange, yrange, zrange, xpeak, ypeak (x and y at the "
                                             "largest z).")),
                         panel));
    form->addRow(caption(text(QStringLiteral("The fitted Z and residual columns are added to the worksheet; a 3D "
                                             "graph shows the data points and the fitted surface.")),
                         panel));

    setCancelButton(QStringLiteral("Cancel"));
    QPushButton* fit = setConfirmButton(QStringLiteral("Fit"));
    // model_.fit() calls accept() only after it has copied the choices. If canFit() is false it
    // returns without closing, and the dialog stays open.
    connect(fit, &QPushButton::clicked, this, [this] { model_.fit([this] { accept(); }); });

    // The X, Y and Z ids survive the change of worksheet. Ids that the new sheet lacks show as
    // blank pickers and disable Fit until columns are picked again.
    connect(worksheetPicker_, &WorksheetPicker::worksheetPicked, this, [this] {
        model_.setWorksheetID(worksheetPicker_->worksheetID());
        refreshChoices();
    });
    connect(x_, &ColumnPicker::selectionPicked, this, [this] {
        model_.setX(x_->selection());
        refreshButton();
    });
    connect(y_, &ColumnPicker::selectionPicked, this, [this] {
        model_.setY(y_->selection());
        refreshButton();
    });
    connect(z_, &ColumnPicker::selectionPicked, this, [this] {
        model_.setZ(z_->selection());
        refreshButton();
    });
    // activated() is sent for the user's choice only, so the setCurrentIndex() call in
    // refreshFunction() does not come back here and drop an edited formula.
    connect(functionPicker_, &QComboBox::activated, this, [this](int index) {
        model_.chooseFunction(functionPicker_->itemData(index).toString().toStdString());
        refreshFunction();
    });
    // Typing changes the formula alone; the parameter list stays as it was until the detection is
    // asked for.
    connect(formula_, &QLineEdit::textEdited, this,
            [this](const QString& typed) { model_.setFormula(typed.toStdString()); });
    connect(detect_, &QPushButton::clicked, this, [this] {
        model_.detectParameters();
        parameters_->setParameters(model_.function().parameters);
    });
    // The table edits its own copy of the list, so each edit has to be carried back or the fit
    // would run with the old values.
    connect(parameters_, &ParameterTable::parametersEdited, this,
            [this] { model_.parameters() = parameters_->parameters(); });
    // Columns can be added, renamed or removed while the dialog is open, which changes both the
    // entries and whether Fit is allowed.
    connect(&state, &AppState::projectChanged, this, &SurfaceFitView::refreshChoices);

    // The function is known from the start, but the columns are unset until load(), so Fit starts
    // out disabled.
    refreshFunction();
    refreshChoices();
    FitDialogParts::addScrolling(*this, panel, form);
}

void SurfaceFitView::showEvent(QShowEvent* event) {
    DialogFrame::showEvent(event);
    // A dialog that is hidden and shown again keeps the user's choices instead of loading the
    // opening ones once more.
    if (loaded_) return;
    loaded_ = true;
    model_.load();
    refreshChoices();
}

void SurfaceFitView::refreshChoices() {
    worksheetPicker_->setWorksheetID(model_.worksheetID());
    const Worksheet* sheet = model_.worksheet();
    // The pickers take a worksheet by value, so they keep no pointer into the project that a later
    // change could leave dangling.
    const std::optional<Worksheet> copy = sheet ? std::optional<Worksheet>(*sheet) : std::nullopt;
    const std::pair<ColumnPicker*, std::optional<Uuid>> pickers[] = {
        {x_, model_.x()}, {y_, model_.y()}, {z_, model_.z()}};
    for (const auto& [picker, selection] : pickers) {
        // setWorksheet() rebuilds the entries around the picker's old selection, then
        // setSelection() looks up the model's id among the new ones. An id that is not listed
        // shows blank but remains in the model.
        picker->setWorksheet(copy);
        picker->setSelection(selection);
    }
    refreshButton();
}

void SurfaceFitView::refreshFunction() {
    const SurfaceFunction& fn = model_.function();
    // Editing the formula leaves the name alone, so the picker goes on showing the library entry
    // that the edit began from.
    functionPicker_->setCurrentIndex(functionPicker_->findData(QString::fromStdString(fn.name)));
    // setText() does not send textEdited(), so the model is not written while `fn` still refers
    // into it.
    formula_->setText(QString::fromStdString(fn.formula));
    parameters_->setParameters(fn.parameters);
}

void SurfaceFitView::refreshButton() {
    // The null check covers a frame that has no confirm button.
    if (QPushButton* fit = confirmButton()) fit->setEnabled(model_.canFit());
}

}  // namespace lumetrax
