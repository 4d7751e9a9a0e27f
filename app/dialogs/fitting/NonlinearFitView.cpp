// The nonlinear fit sheet's widgets.
#include "app/dialogs/fitting/NonlinearFitView.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/dialogs/fitting/FitDialogParts.hpp"
#include "app/dialogs/fitting/FormulaBody.hpp"
#include "app/dialogs/fitting/FunctionEditorView.hpp"
#include "app/dialogs/fitting/ParameterTable.hpp"
#include "app/inspectors/InspectorControls.hpp"
#include "app/state/AppState.hpp"
#include "core/model/RichText.hpp"

namespace lumetrax {

namespace {

// Builds the sheet once, then keeps its widgets and model_ in step in two directions. User signals
// write into the model, and the refresh functions read the model back into the widgets. A change
// of function goes through refreshFunction, which ends in refreshPreview; there the starting
// values, the validation message and the state of the Fit button are renewed together. The widgets
// and the confirm button must exist before the first refresh, so the constructor opens the model
// only after building both columns. Most handlers listen to signals that Qt sends for user actions
// alone, while the browser needs the refreshingBrowser_ flag to tell a rebuild from a click.
constexpr int browserSpacing = 6;
// The role under which a function row carries its library id. Headings have no value under it,
// which is how the selection handler tells the two apart.
constexpr int functionIDRole = Qt::UserRole;

// fromTheme gives a null icon when the icon theme lacks the name, so the button then shows the
// fallback character instead of staying blank.
QToolButton* iconButton(const char* theme, const QString& fallback, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(QIcon::fromTheme(QString::fromLatin1(theme)));
    if (button->icon().isNull()) button->setText(fallback);
    button->setToolTip(help);
    return button;
}

}  // namespace

// The order of the steps matters: both columns and the confirm button come first, because
// refreshFunction reaches the table, the delete button and confirmButton() on its way through
// refreshPreview.
NonlinearFitView::NonlinearFitView(AppState& state, QWidget* parent)
    : DialogFrame(state, QSize(sheetWidth, sheetHeight), QStringLiteral("Nonlinear Curve Fit"), parent), model_(state) {
    setObjectName(QStringLiteral("nonlinearFit"));

    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(itemSpacing);
    columns->addWidget(makeBrowser());
    columns->addWidget(makeSettings(), 1);
    content()->addLayout(columns, 1);

    setCancelButton(QStringLiteral("Cancel"));
    QPushButton* fit = setConfirmButton(QStringLiteral("Fit"));
    // isModified is true only for text the user has typed since the field was last set by code, so
    // untouched fields are not committed again. The bounds are committed before canFit and the
    // run, which read the model and not the fields.
    connect(fit, &QPushButton::clicked, this, [this] {
        // A bound or range typed but not yet committed goes into the run.
        if (fromField_->isModified()) emit fromField_->editingFinished();
        if (toField_->isModified()) emit toField_->editingFinished();
        if (!model_.canFit()) return;
        // accept is handed over instead of being called here, because the model closes the sheet
        // itself before it starts the run.
        model_.fit([this] { accept(); });
    });

    // With this as the context object, the connection to the library ends when the sheet is
    // destroyed.
    connect(&state.fitLibrary(), &FitFunctionLibrary::problem, this, &NonlinearFitView::showProblem);
    connect(&model_, &NonlinearFitModel::dataChanged, this, &NonlinearFitView::refreshPreview);

    // What showing the sheet does: data sets, the chosen one and its range, the function.
    model_.open();
    dataPicker_->clear();
    for (const DataSource& source : model_.sources())
        dataPicker_->addItem(pickerText(QString::fromStdString(RichText::plain(source.label.toStdString()))),
                             source.id());
    // findData gives -1 when no entry has the chosen id, which leaves the picker without a
    // selection. Setting the index from code does not emit activated, so the range options that
    // open() prepared are not reset here.
    dataPicker_->setCurrentIndex(dataPicker_->findData(model_.sourceID()));
    refreshBrowser();
    refreshFunction();
    refreshOptions();
}

// Creates the left column and connects it. The handlers change the model first and refresh
// afterwards, since the refresh functions take what they show from the model.
QWidget* NonlinearFitView::makeBrowser() {
    auto* browser = new QWidget(this);
    browser->setFixedWidth(browserWidth);
    auto* column = new QVBoxLayout(browser);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(browserSpacing);

    searchField_ = new QLineEdit(browser);
    searchField_->setObjectName(QStringLiteral("search"));
    searchField_->setPlaceholderText(text(QStringLiteral("Search")));
    column->addWidget(searchField_);

    browser_ = new QTreeWidget(browser);
    browser_->setObjectName(QStringLiteral("functionBrowser"));
    browser_->setHeaderHidden(true);
    // Without root decoration the headings have no expand arrow; refreshBrowser opens each one
    // itself.
    browser_->setRootIsDecorated(false);
    browser_->setIndentation(10);
    browser_->setSelectionMode(QAbstractItemView::SingleSelection);
    column->addWidget(browser_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    newButton_ = iconButton("list-add", QStringLiteral("+"), text(QStringLiteral("New Function…")), browser);
    newButton_->setObjectName(QStringLiteral("newFunction"));
    editButton_ =
        iconButton("document-edit", QStringLiteral("\u270e"), text(QStringLiteral("Edit / Save As…")), browser);
    editButton_->setObjectName(QStringLiteral("editFunction"));
    deleteButton_ =
        iconButton("edit-delete", QStringLiteral("\u2715"), text(QStringLiteral("Delete user function")), browser);
    deleteButton_->setObjectName(QStringLiteral("deleteFunction"));
    buttons->addWidget(newButton_);
    buttons->addWidget(editButton_);
    buttons->addWidget(deleteButton_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // textChanged also reports text set by code, so the list follows the search field however it
    // is filled. Filtering leaves the chosen function and its parameter edits alone.
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& search) {
        model_.setSearch(search);
        refreshBrowser();
    });
    // Clearing and refilling the tree moves the current item too. Without the flag a rebuild could
    // call select(), which takes the function afresh from the library and so drops the parameter
    // edits.
    connect(browser_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // A selection that moves to nothing, or to a heading, changes nothing.
        if (refreshingBrowser_ || !item) return;
        const QVariant id = item->data(0, functionIDRole);
        // A heading returns an invalid QVariant here, so the function chosen before stays in use.
        if (!id.isValid()) return;
        model_.select(id.toString().toStdString());
        refreshFunction();
    });
    connect(newButton_, &QToolButton::clicked, this, [this] { openEditor(NonlinearFitModel::newFunctionTemplate()); });
    // The editor starts from the dialog's own copy, so edits made in the parameter grid are part
    // of what it opens with.
    connect(editButton_, &QToolButton::clicked, this, [this] { openEditor(model_.function()); });
    // The model falls back to the first built-in function after a deletion, so the list and the
    // whole function area have to be shown anew.
    connect(deleteButton_, &QToolButton::clicked, this, [this] {
        model_.deleteFunction();
        refreshBrowser();
        refreshFunction();
    });
    return browser;
}

// Builds the right column and returns the scroll area around the form, not the form panel itself.
// groupedForm supplies form_, which the rows below and the later setRowVisible calls depend on.
// The fields get their real values from the refresh functions.
QWidget* NonlinearFitView::makeSettings() {
    QFrame* panel = groupedForm(form_, this);
    // The form keeps its natural height at the top of the scrolled area.
    QScrollArea* scroll = FitDialogParts::topAlignedScroll(this, panel);

    dataPicker_ = new QComboBox(panel);
    dataPicker_->setObjectName(QStringLiteral("dataPicker"));
    form_->addRow(text(QStringLiteral("Data")), dataPicker_);

    functionHeading_ = headline(QString(), panel);
    functionHeading_->setObjectName(QStringLiteral("functionHeading"));
    form_->addRow(functionHeading_);
    formulaLine_ = new QLabel(panel);
    formulaLine_->setObjectName(QStringLiteral("formulaLine"));
    formulaLine_->setFont(FitDialogParts::monospaced(font()));
    // Plain text keeps a formula containing characters such as < from being taken for markup,
    // which the label's automatic format could do.
    formulaLine_->setTextFormat(Qt::PlainText);
    formulaLine_->setWordWrap(true);
    formulaLine_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    form_->addRow(formulaLine_);
    notesLabel_ = caption(QString(), panel);
    notesLabel_->setObjectName(QStringLiteral("functionNotes"));
    notesLabel_->setTextFormat(Qt::PlainText);
    form_->addRow(notesLabel_);

    form_->addRow(headline(text(QStringLiteral("Parameters")), panel));
    // With false the names are plain labels and rows cannot be removed: this sheet changes values,
    // while the set of parameters is changed in the function editor.
    parameterTable_ = new ParameterTable(state(), false, panel);
    form_->addRow(parameterTable_);
    form_->addRow(caption(text(QStringLiteral("Initial values can use data statistics: xmin, xmax, ymin, ymax, xmean, "
                                              "ymean, xrange, yrange, xpeak, xvalley, xfirst, xlast, yfirst, ylast, "
                                              "fwhm, xhalf, slope, intercept.")),
                          panel));

    form_->addRow(headline(text(QStringLiteral("Options")), panel));
    limitRangeBox_ = new QCheckBox(text(QStringLiteral("Fit only an X range")), panel);
    limitRangeBox_->setObjectName(QStringLiteral("limitRange"));
    form_->addRow(limitRangeBox_);
    rangeRow_ = new QWidget(panel);
    auto* range = new QHBoxLayout(rangeRow_);
    range->setContentsMargins(0, 0, 0, 0);
    // The 0 is only a starting value until refreshOptions shows the model's range. A new bound
    // renews the preview because starting values are computed within the range while it is on.
    fromField_ = new NumberField(
        0,
        [this](double value) {
            model_.params().rangeMin = value;
            refreshPreview();
        },
        rangeRow_);
    fromField_->setObjectName(QStringLiteral("rangeFrom"));
    toField_ = new NumberField(
        0,
        [this](double value) {
            model_.params().rangeMax = value;
            refreshPreview();
        },
        rangeRow_);
    toField_->setObjectName(QStringLiteral("rangeTo"));
    range->addWidget(new QLabel(text(QStringLiteral("From")), rangeRow_));
    range->addWidget(fromField_, 1);
    range->addSpacing(12);
    range->addWidget(new QLabel(text(QStringLiteral("To")), rangeRow_));
    range->addWidget(toField_, 1);
    form_->addRow(rangeRow_);

    weightBox_ = new QCheckBox(text(QStringLiteral("Weight by error bars (w = 1/σ²)")), panel);
    weightBox_->setObjectName(QStringLiteral("weightByErrors"));
    form_->addRow(weightBox_);
    auto* bands = new QHBoxLayout;
    confidenceBox_ = new QCheckBox(text(QStringLiteral("95% confidence band")), panel);
    confidenceBox_->setObjectName(QStringLiteral("confidenceBand"));
    predictionBox_ = new QCheckBox(text(QStringLiteral("95% prediction band")), panel);
    predictionBox_->setObjectName(QStringLiteral("predictionBand"));
    bands->addWidget(confidenceBox_);
    bands->addWidget(predictionBox_);
    bands->addStretch(1);
    form_->addRow(bands);
    residualsBox_ = new QCheckBox(text(QStringLiteral("Residual plot")), panel);
    residualsBox_->setObjectName(QStringLiteral("residuals"));
    form_->addRow(residualsBox_);
    autoRecalcBox_ = new QCheckBox(text(QStringLiteral("Recalculate automatically when the data changes")), panel);
    autoRecalcBox_->setObjectName(QStringLiteral("autoRecalc"));
    form_->addRow(autoRecalcBox_);

    // Ends the form; not through addValidationRow's panel, which is the scrolled one here.
    addValidationRow(form_);

    // activated comes only from a choice by the user. A new data set resets the range and
    // weighting in the model, so the option widgets are refreshed as well as the preview.
    connect(dataPicker_, &QComboBox::activated, this, [this](int index) {
        model_.setSourceID(dataPicker_->itemData(index).toString());
        refreshOptions();
        refreshPreview();
    });
    // The grid already shows what was typed, so only the values derived from it are refreshed.
    connect(parameterTable_, &ParameterTable::parametersEdited, this, [this] {
        model_.setParameters(parameterTable_->parameters());
        refreshPreview();
    });
    // refreshOptions shows or hides the From and To row; the preview follows because the range
    // starts or stops limiting the data.
    connect(limitRangeBox_, &QCheckBox::clicked, this, [this](bool on) {
        model_.params().limitRange = on;
        refreshOptions();
        refreshPreview();
    });
    // This option and the ones below are stored for the run and do not enter the starting values,
    // so no preview refresh is needed.
    connect(weightBox_, &QCheckBox::clicked, this, [this](bool on) { model_.params().weightByErrors = on; });
    connect(confidenceBox_, &QCheckBox::clicked, this, [this](bool on) { model_.params().confidenceBand = on; });
    connect(predictionBox_, &QCheckBox::clicked, this, [this](bool on) { model_.params().predictionBand = on; });
    connect(residualsBox_, &QCheckBox::clicked, this, [this](bool on) { model_.params().residuals = on; });
    connect(autoRecalcBox_, &QCheckBox::clicked, this, [this](bool on) { model_.params().autoRecalc = on; });
    return scroll;
}

// Rebuilds the whole tree from the model's sections and marks the selected function again by its
// id, since the old items are gone after clear().
void NonlinearFitView::refreshBrowser() {
    refreshingBrowser_ = true;
    browser_->clear();
    QTreeWidgetItem* selected = nullptr;
    for (const NonlinearFitModel::Section& section : model_.sections()) {
        auto* heading = new QTreeWidgetItem(browser_, {text(QString::fromStdString(section.category))});
        // Leaving out the selectable flag keeps a heading from being highlighted like a function.
        heading->setFlags(Qt::ItemIsEnabled);
        QFont bold = heading->font(0);
        bold.setBold(true);
        heading->setFont(0, bold);
        for (const CustomFitFunction& function : section.functions) {
            auto* row = new QTreeWidgetItem(heading, {QString::fromStdString(function.name)});
            row->setData(0, functionIDRole, QString::fromStdString(function.id));
            if (!selected && function.id == model_.selectedID()) selected = row;
        }
        heading->setExpanded(true);
    }
    // When the search hides the chosen function, selected is null and nothing is highlighted. The
    // model keeps the id, so the row is marked again once a wider search lists it. This must
    // happen before the flag is lowered, or the handler would take it for a click.
    browser_->setCurrentItem(selected);
    if (!selected) browser_->clearSelection();
    refreshingBrowser_ = false;
}

// Shows the model's current function. It ends in refreshPreview because new parameters bring new
// starting values and possibly another validation message.
void NonlinearFitView::refreshFunction() {
    const CustomFitFunction& fn = model_.function();
    functionHeading_->setText(QString::fromStdString(fn.name));
    formulaLine_->setText(QStringLiteral("y = ") + customFitterBody(QString::fromStdString(fn.formula)));
    notesLabel_->setText(fn.notes.empty() ? QString() : text(QString::fromStdString(fn.notes)));
    // Hiding the row, and not just emptying the label, closes the gap in the form when a function
    // has no notes.
    form_->setRowVisible(notesLabel_, !fn.notes.empty());
    parameterTable_->setParameters(fn.parameters);
    deleteButton_->setEnabled(model_.canDelete());
    refreshPreview();
}

// setChecked does not emit clicked, so showing the stored options does not run the handlers that
// write them. The preview is not touched here; callers that changed the range or the data refresh
// it themselves.
void NonlinearFitView::refreshOptions() {
    const AnalysisParameters& p = model_.params();
    limitRangeBox_->setChecked(p.limitRange);
    form_->setRowVisible(rangeRow_, p.limitRange);
    fromField_->setValue(p.rangeMin);
    toField_->setValue(p.rangeMax);
    weightBox_->setEnabled(model_.weightingAvailable());
    weightBox_->setChecked(p.weightByErrors);
    confidenceBox_->setChecked(p.confidenceBand);
    predictionBox_->setChecked(p.predictionBand);
    residualsBox_->setChecked(p.residuals);
    autoRecalcBox_->setChecked(p.autoRecalc);
}

// Has to run after each change to the function, its parameters, the data or the range.
void NonlinearFitView::refreshPreview() {
    parameterTable_->setPreview(model_.previewValues());
    const auto message = model_.validationMessage();
    setValidationMessage(message ? text(QString::fromStdString(*message)) : QString());
    // validationMessage covers only the function, while canFit also needs a data set, so the
    // button can be disabled with no message showing.
    confirmButton()->setEnabled(model_.canFit());
}

// One editor at a time: editor_ is a QPointer that becomes null when the closed editor is deleted,
// and until then further requests are ignored. open() returns at once, so the result arrives later
// through the callback. The callback may use this because the editor is a child of the sheet and
// cannot outlive it.
void NonlinearFitView::openEditor(const CustomFitFunction& function) {
    if (editor_) return;
    auto* editor = new FunctionEditorView(
        state(), function,
        [this](const CustomFitFunction& edited) {
            // Saving can select a different id, as a built-in function comes back as a user copy,
            // so both the list and the function area are renewed.
            model_.saveFromEditor(edited);
            refreshBrowser();
            refreshFunction();
        },
        this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowModality(Qt::WindowModal);
    editor_ = editor;
    editor->open();
}

// open() does not wait for the answer, so the library call that reported the problem can finish. A
// second problem gets its own box, and problemBox_ then points at the newer one.
void NonlinearFitView::showProblem(const QString& message) {
    // The library keeps the change in memory; the user learns that it is not in the file.
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("libraryProblem"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    problemBox_ = box;
    box->open();
}

FunctionEditorView* NonlinearFitView::editor() const {
    return editor_;
}

QMessageBox* NonlinearFitView::problemBox() const {
    return problemBox_;
}

// Reads the tree and not the model, so it reflects the current search. The category is the
// heading's text as displayed, whereas the id comes from the row's data.
std::vector<std::pair<std::string, std::string>> NonlinearFitView::browserRows() const {
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < browser_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* heading = browser_->topLevelItem(i);
        for (int j = 0; j < heading->childCount(); ++j)
            rows.emplace_back(heading->text(0).toStdString(),
                              heading->child(j)->data(0, functionIDRole).toString().toStdString());
    }
    return rows;
}

}  // namespace lumetrax
