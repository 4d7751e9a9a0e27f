// The XYZ-to-matrix sheet's widgets.
#include "app/dialogs/worksheet/MatrixView.hpp"

#include <tuple>

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/dialogs/statistics/ColumnPicker.hpp"
#include "app/dialogs/statistics/WorksheetPicker.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// A stepper: the arrows change the value by the step within the range; nothing is typed.
QSpinBox* stepper(const char* name, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(MatrixModel::minPoints, MatrixModel::maxPoints);
    box->setSingleStep(MatrixModel::pointStep);
    // QSpinBox keeps its line edit protected, so the field is found as a child widget. Read-only
    // stops typing, while the arrows go on stepping the value.
    if (auto* field = box->findChild<QLineEdit*>()) field->setReadOnly(true);
    box->setMaximumWidth(90);
    return box;
}

}  // namespace

// Builds the sheet in a fixed order: the model takes its start values, the widgets are made, the
// signals are connected, and a first refresh() fills in what the model holds.
MatrixView::MatrixView(AppState& state, QWidget* parent)
    : DialogFrame(state, QSize(sheetWidth, sheetHeight), QStringLiteral("XYZ to Matrix (Gridding)"), parent),
      model_(state) {
    setObjectName(QStringLiteral("matrixSheet"));
    // Must come before the widgets are built, since the worksheet picker reads the model's
    // worksheet just below.
    model_.preselect();

    // The form layout is kept as a member because refresh() later shows and hides rows in it.
    QFrame* panel = addForm(form_);
    worksheetPicker_ = new WorksheetPicker(state, panel);
    // The one place where the sheet sets this picker; refresh() leaves it alone, and afterwards
    // the choice flows from the picker to the model.
    worksheetPicker_->setWorksheetID(model_.worksheetID());
    form_->addRow(text(QStringLiteral("Worksheet")), worksheetPicker_);
    // The axis letters read the same in every language.
    xPicker_ = new ColumnPicker(QStringLiteral("X"), panel);
    yPicker_ = new ColumnPicker(QStringLiteral("Y"), panel);
    zPicker_ = new ColumnPicker(QStringLiteral("Z"), panel);
    xPicker_->setObjectName(QStringLiteral("xPicker"));
    yPicker_->setObjectName(QStringLiteral("yPicker"));
    zPicker_->setObjectName(QStringLiteral("zPicker"));
    for (ColumnPicker* picker : {xPicker_, yPicker_, zPicker_}) form_->addRow(picker->title(), picker);

    methodPicker_ = new QComboBox(panel);
    methodPicker_->setObjectName(QStringLiteral("methodPicker"));
    // Each item carries its enum value as data, so the handler and refresh() find a method by
    // value and don't depend on the item's position.
    for (Gridding method : MatrixModel::methods)
        methodPicker_->addItem(text(MatrixModel::methodKey(method)), static_cast<int>(method));
    form_->addRow(text(QStringLiteral("Method")), methodPicker_);
    nx_ = stepper("nx", panel);
    ny_ = stepper("ny", panel);
    // The labels start empty; refresh() writes the axis name and the current value into them.
    nxLabel_ = new QLabel(panel);
    nyLabel_ = new QLabel(panel);
    form_->addRow(nxLabel_, nx_);
    form_->addRow(nyLabel_, ny_);

    plotPicker_ = new QComboBox(panel);
    plotPicker_->setObjectName(QStringLiteral("plotPicker"));
    // These items carry no data: an item's position is its index in plotChoices, so the list has
    // to stay in that array's order.
    for (const auto& choice : MatrixModel::plotChoices) plotPicker_->addItem(text(QString::fromUtf8(choice.key)));
    form_->addRow(text(QStringLiteral("Then plot")), plotPicker_);
    methodNote_ = caption(QString(), panel);
    methodNote_->setObjectName(QStringLiteral("methodNote"));
    form_->addRow(methodNote_);
    QLabel* description =
        caption(text(QStringLiteral("Converts scattered (x, y, z) points, e.g. composition maps or response-surface "
                                    "experiments, into a matrix worksheet: one X column and one column per Y value.")),
                panel);
    description->setObjectName(QStringLiteral("description"));
    form_->addRow(description);
    content()->addStretch(1);

    setCancelButton(QStringLiteral("Cancel"));
    QPushButton* ok = setConfirmButton(QStringLiteral("OK"));
    // The model is handed the closing of the sheet as a callback, so it decides whether and when
    // accept() runs.
    connect(ok, &QPushButton::clicked, this, [this] { model_.confirm([this] { accept(); }); });

    // The handlers share one pattern: write the choice into the model, then refresh, because a
    // choice can change the other widgets, such as the OK button or the visible rows.
    connect(worksheetPicker_, &WorksheetPicker::worksheetPicked, this, [this] {
        model_.setWorksheetID(worksheetPicker_->worksheetID());
        refresh();
    });
    connect(xPicker_, &ColumnPicker::selectionPicked, this, [this] {
        model_.setX(xPicker_->selection());
        refresh();
    });
    connect(yPicker_, &ColumnPicker::selectionPicked, this, [this] {
        model_.setY(yPicker_->selection());
        refresh();
    });
    connect(zPicker_, &ColumnPicker::selectionPicked, this, [this] {
        model_.setZ(zPicker_->selection());
        refresh();
    });
    // activated fires only when the user picks an item, not when refresh() sets the index.
    connect(methodPicker_, &QComboBox::activated, this, [this](int index) {
        model_.setMethod(static_cast<Gridding>(methodPicker_->itemData(index).toInt()));
        refresh();
    });
    // valueChanged also fires when code calls setValue(), which is why refresh() blocks the box
    // while it writes to it.
    connect(nx_, &QSpinBox::valueChanged, this, [this](int value) {
        model_.setNx(value);
        refresh();
    });
    connect(ny_, &QSpinBox::valueChanged, this, [this](int value) {
        model_.setNy(value);
        refresh();
    });
    // The index leads straight into plotChoices; at() throws on an index outside the array.
    connect(plotPicker_, &QComboBox::activated, this,
            [this](int index) { model_.setPlot(MatrixModel::plotChoices.at(static_cast<std::size_t>(index)).kind); });

    // The column pickers follow the document.
    connect(&state, &AppState::projectChanged, this, &MatrixView::refresh);
    // Until this call the column pickers, the value labels, the optional rows and the OK button
    // don't yet reflect the model.
    refresh();
}

// Runs after the user's choices and on every project change. It only reads the model, so repeating
// it is harmless to the choices.
void MatrixView::refresh() {
    const Worksheet* sheet = model_.worksheet();
    // The pickers take an optional worksheet by value; a null pointer becomes an empty optional
    // instead of being dereferenced.
    const std::optional<Worksheet> copy = sheet ? std::optional<Worksheet>(*sheet) : std::nullopt;
    xPicker_->setWorksheet(copy);
    yPicker_->setWorksheet(copy);
    zPicker_->setWorksheet(copy);
    xPicker_->setSelection(model_.x());
    yPicker_->setSelection(model_.y());
    zPicker_->setSelection(model_.z());
    {
        const QSignalBlocker quiet(methodPicker_);
        // findData returns -1 for a method that isn't in the list, which leaves the box without a
        // current item.
        methodPicker_->setCurrentIndex(methodPicker_->findData(static_cast<int>(model_.method())));
    }
    const bool steppers = model_.showsGridPoints();
    // Handles both axes in one pass. With nx at 50, the X box shows 50 and its label reads "Grid
    // points in X: 50", the first part translated.
    for (auto [box, label, value, key] : {std::tuple{nx_, nxLabel_, model_.nx(), "Grid points in X"},
                                          std::tuple{ny_, nyLabel_, model_.ny(), "Grid points in Y"}}) {
        // Without the blocker, setValue() could emit valueChanged, whose handler writes to the
        // model and calls refresh() again from inside this one.
        const QSignalBlocker quiet(box);
        box->setValue(value);
        label->setText(text(QString::fromLatin1(key)) + QStringLiteral(": ") + QString::number(value));
        // Hides or shows the box together with its label, as one form row.
        form_->setRowVisible(box, steppers);
    }
    {
        const QSignalBlocker quiet(plotPicker_);
        // Looks the model's plot kind up by value to get its position; with no match the current
        // item stays.
        for (std::size_t i = 0; i < MatrixModel::plotChoices.size(); ++i)
            if (MatrixModel::plotChoices[i].kind == model_.plot()) plotPicker_->setCurrentIndex(static_cast<int>(i));
    }
    methodNote_->setText(model_.methodNote());
    // An empty note takes its whole row away, so no blank line remains in the form.
    form_->setRowVisible(methodNote_, !methodNote_->text().isEmpty());
    confirmButton()->setEnabled(model_.canConfirm());
}

}  // namespace lumetrax
