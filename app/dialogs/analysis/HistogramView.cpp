// The histogram sheet's widgets.
#include "app/dialogs/analysis/HistogramView.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/dialogs/analysis/SheetPickers.hpp"
#include "app/dialogs/statistics/WorksheetChoices.hpp"
#include "app/inspectors/InspectorControls.hpp"
#include "app/state/AppState.hpp"
#include "app/state/ScopedFlag.hpp"

namespace lumetrax {

namespace {

using SheetPickers::idOf;
using SheetPickers::idValue;

}  // namespace

// Builds the widgets of a sheet around a model and keeps the two in step. The constructor sets the
// model up first, then makes the pickers, the check box and the stepper, and ends with a first
// refresh(). User choices go into the model, and most handlers then call refresh(), which reads
// the model and the project back into the widgets. A project change leads to the same refresh().
// The flag refreshing_ breaks the loop that would arise when refresh() itself changes a widget and
// that widget signals.
HistogramView::HistogramView(AppState& state, HistogramModel::Actions actions, QWidget* parent)
    : SheetFrame(state, QSize(sheetWidth, sheetHeight), QStringLiteral("Histogram"), parent),
      model_(state, std::move(actions)) {
    setObjectName(QStringLiteral("histogramSheet"));
    layout()->setSpacing(partSpacing);
    content()->setSpacing(partSpacing);
    // Must run before the widgets are made: the stepper below takes its first label and value from
    // the model.
    model_.setup();

    QFrame* panel = groupedForm(form_, this);
    worksheetPicker_ = new QComboBox(panel);
    worksheetPicker_->setObjectName(QStringLiteral("worksheetPicker"));
    form_->addRow(text(QStringLiteral("Worksheet")), worksheetPicker_);

    columnPicker_ = new QComboBox(panel);
    columnPicker_->setObjectName(QStringLiteral("columnPicker"));
    form_->addRow(text(QStringLiteral("Data column")), columnPicker_);

    autoBins_ = new QCheckBox(text(QStringLiteral("Automatic number of bins")), panel);
    autoBins_->setObjectName(QStringLiteral("autoBins"));
    form_->addRow(autoBins_);

    // The stepper works in doubles, so the count is cast back to a whole number for the model. The
    // refresh() that follows reads the count and its label back, so the stepper shows what the
    // model holds after the change.
    binsStepper_ = new Stepper(model_.binsLabel(), static_cast<double>(model_.bins()), HistogramModel::minBins,
                               HistogramModel::maxBins, 1, [this](double count) {
                                   model_.setBins(static_cast<std::int64_t>(count));
                                   refresh();
                               });
    binsStepper_->setObjectName(QStringLiteral("binsStepper"));
    form_->addRow(binsStepper_);

    distributionPicker_ = new QComboBox(panel);
    distributionPicker_->setObjectName(QStringLiteral("distributionPicker"));
    // Each entry carries its enum value as item data. The handler below and refresh() go by that
    // value, so the entries can be reordered without changing what a choice means.
    distributionPicker_->addItem(text(QStringLiteral("None")), static_cast<int>(Histogram::Distribution::none));
    distributionPicker_->addItem(text(QStringLiteral("Normal distribution")),
                                 static_cast<int>(Histogram::Distribution::normal));
    distributionPicker_->addItem(text(QStringLiteral("Log-normal distribution")),
                                 static_cast<int>(Histogram::Distribution::logNormal));
    form_->addRow(text(QStringLiteral("Distribution curve")), distributionPicker_);

    form_->addRow(caption(text(QStringLiteral("For particle sizes from TEM / SEM, a log-normal curve usually fits "
                                              "best. Mean, SD and geometric mean are written to the new worksheet's "
                                              "notes.")),
                          panel));
    content()->addWidget(panel);
    content()->addStretch(1);

    setCancelButton(QStringLiteral("Cancel"));
    QPushButton* plot = setConfirmButton(QStringLiteral("Plot"));

    // QComboBox emits activated for a user's choice and not for changes made in code, so refilling
    // the list in refresh() does not come back here and no check of refreshing_ is needed.
    connect(worksheetPicker_, &QComboBox::activated, this, [this](int index) {
        model_.setWorksheetID(idOf(worksheetPicker_->itemData(index)));
        refresh();
    });
    connect(columnPicker_, &QComboBox::activated, this, [this](int index) {
        model_.setColumnID(idOf(columnPicker_->itemData(index)));
        refresh();
    });
    connect(autoBins_, &QCheckBox::toggled, this, [this](bool on) {
        // Unlike activated, toggled also fires when refresh() calls setChecked() with a different
        // state. Without this return the value just read from the model would be written back to
        // it.
        if (refreshing_) return;
        model_.setAutoBins(on);
        refresh();
    });
    connect(distributionPicker_, &QComboBox::activated, this, [this](int index) {
        model_.setDistribution(static_cast<Histogram::Distribution>(distributionPicker_->itemData(index).toInt()));
    });
    // Closing is handed over as a callback, so the model decides at which point of the plot action
    // the sheet goes away.
    connect(plot, &QPushButton::clicked, this, [this] { model_.plot([this] { accept(); }); });

    // The lists follow the project while the sheet shows.
    connect(&state, &AppState::projectChanged, this, &HistogramView::refresh);
    refresh();
}

void HistogramView::refresh() {
    // A signal raised by a widget while it is being updated may ask for another refresh. That
    // nested call ends here, and the running one finishes the job.
    if (refreshing_) return;
    ScopedFlag guard(refreshing_);

    // The list is filled before a value is shown in it, because an entry can be selected once it
    // exists. The same order holds for the columns below.
    SheetPickers::fillWorksheets(worksheetPicker_, WorksheetChoices::offeredWorksheets(state().project()));
    SheetPickers::showValue(worksheetPicker_, idValue(model_.worksheetID()));
    SheetPickers::fillEntries(columnPicker_, model_.listedColumns());
    // A chosen column that is not listed (an empty one) shows no entry; the picker has no empty
    // entry of its own.
    SheetPickers::showValue(columnPicker_, model_.columnID() ? idValue(model_.columnID()) : QVariant(QString()));

    autoBins_->setChecked(model_.autoBins());
    // The stepper is updated even while its row is hidden, so it already shows the current count
    // when automatic bins are switched off.
    binsStepper_->setValue(static_cast<double>(model_.bins()), model_.binsLabel());
    form_->setRowVisible(binsStepper_, !model_.autoBins());
    SheetPickers::showValue(distributionPicker_, static_cast<int>(model_.distribution()));
    confirmButton()->setEnabled(model_.canPlot());
}

}  // namespace lumetrax
