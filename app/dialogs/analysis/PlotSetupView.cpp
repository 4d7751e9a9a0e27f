// The plot set-up sheet's widgets.
#include "app/dialogs/analysis/PlotSetupView.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/dialogs/analysis/SheetPickers.hpp"
#include "app/inspectors/InspectorControls.hpp"
#include "app/localization/Titles.hpp"
#include "app/state/AppState.hpp"
#include "app/state/ScopedFlag.hpp"

namespace lumetrax {

namespace {

using SheetPickers::idOf;
using SheetPickers::idValue;

}  // namespace

// Shows the choices of a plot request as a form with a list of check boxes below it, and passes
// the user's changes to the model. The constructor sets the model up, builds the fixed widgets,
// connects them and calls refresh(). That method reads the model back into the form and ends with
// refreshColumns(), which builds the column rows anew. Changes of the project, the selection, the
// last graph or the templates lead to refresh() as well. While it runs, refreshing_ is set, so
// that check boxes changed in code do not write to the model.
PlotSetupView::PlotSetupView(AppState& state, PlotRequest request, QWidget* parent)
    : SheetFrame(state, QSize(sheetWidth, sheetHeight), QStringLiteral("Plot Setup"), parent),
      model_(state, std::move(request)) {
    setObjectName(QStringLiteral("plotSetupSheet"));
    model_.setup();

    formPanel_ = groupedForm(form_, this);
    worksheetPicker_ = new QComboBox(formPanel_);
    worksheetPicker_->setObjectName(QStringLiteral("worksheetPicker"));
    form_->addRow(text(QStringLiteral("Worksheet")), worksheetPicker_);

    kindPicker_ = new QComboBox(formPanel_);
    kindPicker_->setObjectName(QStringLiteral("kindPicker"));
    // The item data is the index itself, cast to the kind. This relies on the values of PlotKind
    // running from 0 without gaps, in the same order as the names.
    for (std::size_t i = 0; i < EnumStrings<PlotKind>::names.size(); ++i)
        kindPicker_->addItem(text(Titles::titleKey(static_cast<PlotKind>(i))), static_cast<int>(i));
    form_->addRow(text(QStringLiteral("Plot Type")), kindPicker_);

    doubleY_ =
        new QCheckBox(text(QStringLiteral("Double-Y Axis (2nd and later curves on the right axis)")), formPanel_);
    doubleY_->setObjectName(QStringLiteral("doubleY"));
    form_->addRow(doubleY_);
    hint_ = caption(QString(), formPanel_);
    hint_->setObjectName(QStringLiteral("hint"));
    form_->addRow(hint_);

    addToCurrent_ = new QCheckBox(text(QStringLiteral("Add to the current graph")), formPanel_);
    addToCurrent_->setObjectName(QStringLiteral("addToCurrent"));
    form_->addRow(addToCurrent_);

    templatePicker_ = new QComboBox(formPanel_);
    templatePicker_->setObjectName(QStringLiteral("templatePicker"));
    form_->addRow(text(QStringLiteral("Graph Template")), templatePicker_);
    content()->addWidget(formPanel_);

    content()->addWidget(headline(text(QStringLiteral("Y columns to plot")), this));
    noColumns_ = new QLabel(
        text(QStringLiteral("This worksheet has no Y columns. Set a column's type to Y in the inspector.")), this);
    noColumns_->setObjectName(QStringLiteral("noYColumns"));
    noColumns_->setWordWrap(true);
    useSecondaryColour(noColumns_);
    content()->addWidget(noColumns_);
    columnList_ = new QScrollArea(this);
    columnList_->setObjectName(QStringLiteral("columnList"));
    columnList_->setWidgetResizable(true);
    columnList_->setMinimumHeight(listMinimumHeight);
    columnList_->setBackgroundRole(QPalette::Base);
    content()->addWidget(columnList_, 1);
    // While the column list shows, its stretch factor of 1 gives it the spare height. When it is
    // hidden, this spacer takes the height instead and keeps the form at the top.
    content()->addStretch(0);

    setCancelButton(QStringLiteral("Cancel"));
    QPushButton* plot = setConfirmButton(QStringLiteral("Plot"));

    // activated reports a user's choice and not a change made in code, so clearing and refilling
    // the pickers in refresh() does not reach these handlers.
    connect(worksheetPicker_, &QComboBox::activated, this, [this](int index) {
        model_.setWorksheetID(idOf(worksheetPicker_->itemData(index)));
        refresh();
    });
    connect(kindPicker_, &QComboBox::activated, this, [this](int index) {
        model_.setKind(static_cast<PlotKind>(kindPicker_->itemData(index).toInt()));
        refresh();
    });
    connect(doubleY_, &QCheckBox::toggled, this, [this](bool on) {
        // setChecked() in refresh() also emits toggled, hence the guard. No refresh follows
        // because no other widget here depends on this flag.
        if (!refreshing_) model_.setDoubleY(on);
    });
    connect(addToCurrent_, &QCheckBox::toggled, this, [this](bool on) {
        if (refreshing_) return;
        model_.setAddToCurrent(on);
        // Needed because the template picker is hidden while plots go into the current graph.
        refresh();
    });
    connect(templatePicker_, &QComboBox::activated, this,
            [this](int index) { model_.setTemplateID(idOf(templatePicker_->itemData(index))); });
    // The model calls accept() after it has copied the choices and before it makes the plots.
    // Without a selected worksheet it does not call it, and the sheet stays open.
    connect(plot, &QPushButton::clicked, this, [this] { model_.plot([this] { accept(); }); });

    // The lists follow the project, the active graph and the template library.
    connect(&state, &AppState::projectChanged, this, &PlotSetupView::refresh);
    connect(&state, &AppState::selectionDidChange, this, &PlotSetupView::refresh);
    connect(&state, &AppState::lastGraphIDChanged, this, &PlotSetupView::refresh);
    connect(&state.templates(), &TemplateLibrary::templatesChanged, this, &PlotSetupView::refresh);
    connect(&state.templates(), &TemplateLibrary::defaultTemplateIDChanged, this, &PlotSetupView::refresh);
    refresh();
}

// The pointer lasts until the next refreshColumns(), which replaces the rows and their check
// boxes. Ask again after any change rather than keep it.
QCheckBox* PlotSetupView::columnToggle(const Uuid& columnID) const {
    for (const auto& [id, toggle] : toggles_)
        if (id == columnID) return toggle;
    return nullptr;
}

void PlotSetupView::refresh() {
    // Ends a nested call, such as one from a signal raised by a widget that is being updated.
    if (refreshing_) return;
    ScopedFlag guard(refreshing_);

    // Clearing also loses the current entry, so the index has to be set again after the refill. An
    // id that is no longer listed gives -1 from findData(), and the picker then shows no entry, as
    // it does without a worksheet.
    worksheetPicker_->clear();
    for (const auto& entry : model_.candidates()) worksheetPicker_->addItem(pickerText(entry.name), idValue(entry.id));
    worksheetPicker_->setCurrentIndex(model_.worksheetID() ? worksheetPicker_->findData(idValue(model_.worksheetID()))
                                                           : -1);
    kindPicker_->setCurrentIndex(kindPicker_->findData(static_cast<int>(model_.kind())));

    // The row that depends on the kind: the toggle, or the hint in its place. Hidden rows keep
    // their values.
    const bool toggle = PlotSetupModel::offersDoubleY(model_.kind());
    doubleY_->setChecked(model_.doubleY());
    form_->setRowVisible(doubleY_, toggle);
    hint_->setText(model_.hint());
    form_->setRowVisible(hint_, !toggle);

    addToCurrent_->setChecked(model_.addToCurrent());
    form_->setRowVisible(addToCurrent_, model_.offersAddToCurrent());

    templatePicker_->clear();
    for (const auto& entry : model_.templateEntries())
        templatePicker_->addItem(pickerText(entry.label), idValue(entry.id));
    const int templateIndex = templatePicker_->findData(idValue(model_.templateID()));
    // A picked template that has been removed is not found, and the first entry, "Default" or
    // "None", shows instead. This agrees with plot(), which treats such an id as no pick.
    templatePicker_->setCurrentIndex(templateIndex >= 0 ? templateIndex : 0);
    form_->setRowVisible(templatePicker_, model_.showsTemplatePicker());
    // The height follows from which rows can appear, so it is set again whenever the active graph
    // or the templates may have changed.
    formPanel_->setFixedHeight(model_.formHeight());

    refreshColumns();
}

void PlotSetupView::refreshColumns() {
    const bool hasSheet = model_.selectedWorksheet() != nullptr;
    const auto columns = model_.listedColumns();
    // The message and the list exclude each other, and without a selected worksheet neither shows:
    // the message speaks of a worksheet that exists but lists no Y columns.
    noColumns_->setVisible(hasSheet && columns.empty());
    columnList_->setVisible(hasSheet && !columns.empty());

    // These are plain pointers to check boxes in the old rows, which setWidget() deletes further
    // down. Emptying the list first keeps it from holding dangling pointers.
    toggles_.clear();
    // Made without a parent; the scroll area takes ownership in setWidget() below.
    auto* rows = new QWidget;
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(6);
    for (const auto& entry : columns) {
        auto* row = new QWidget(rows);
        auto* lines = new QVBoxLayout(row);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(0);
        auto* toggle = new QCheckBox(entry.title, row);
        toggle->setObjectName(QStringLiteral("column:") + QString::fromStdString(entry.id.string()));
        // Set before the signal is connected, so showing the stored state does not write to the
        // model.
        toggle->setChecked(model_.isChecked(entry.id));
        lines->addWidget(toggle);
        auto* xLine = caption(entry.xLine, row);
        xLine->setWordWrap(false);
        // Under the title, past the check box.
        xLine->setContentsMargins(toggle->sizeHint().height() + 2, 0, 0, 0);
        lines->addWidget(xLine);
        layout->addWidget(row);
        // Copied for the lambda, because entry refers to an element of a local list that is gone
        // when the user clicks.
        const Uuid id = entry.id;
        connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) {
            // No refresh() here: it would replace the rows and so delete the very check box whose
            // signal is being handled. The button is the one other widget that depends on the
            // ticks, so it is updated directly.
            model_.setChecked(id, on);
            confirmButton()->setEnabled(model_.canPlot());
        });
        toggles_.emplace_back(id, toggle);
    }
    layout->addStretch(1);
    columnList_->setWidget(rows);  // the previous rows go with their widget
    if (confirmButton()) confirmButton()->setEnabled(model_.canPlot());
}

}  // namespace lumetrax
