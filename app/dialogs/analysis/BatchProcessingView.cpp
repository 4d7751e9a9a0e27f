// The batch processing sheet's widgets.
#include "app/dialogs/analysis/BatchProcessingView.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/dialogs/analysis/BatchFileList.hpp"
#include "app/dialogs/analysis/SheetPickers.hpp"
#include "app/inspectors/InspectorControls.hpp"
#include "app/libraries/FitFunctionLibrary.hpp"
#include "app/libraries/TemplateLibrary.hpp"
#include "app/localization/Titles.hpp"
#include "app/shell/HeadElidedLabel.hpp"
#include "app/state/AppState.hpp"
#include "app/state/ScopedFlag.hpp"

namespace lumetrax {

namespace {

using SheetPickers::idOf;
using SheetPickers::idValue;

// The entries of the "Method" picker, in the order of the baseline methods.
const char* methodKey(BaselineMethod method) {
    // There is no default label, so a compiler can warn about an enumerator that is not handled;
    // the return after the switch covers values outside the enumeration.
    switch (method) {
        case BaselineMethod::asymmetricLeastSquares:
            return "Asymmetric least squares (automatic)";
        case BaselineMethod::iterativePolynomial:
            return "Iterative polynomial";
        case BaselineMethod::endpoints:
            return "Straight line through end points";
        case BaselineMethod::shirley:
            return "Shirley (XPS)";
        case BaselineMethod::anchors:
            return "User-defined anchor points";
    }
    return "Asymmetric least squares (automatic)";
}

// Gives the lookup key, not the shown text: the constructor passes it through text() when it fills
// the "Process" picker.
const char* columnChoiceKey(BatchConfig::ColumnChoice choice) {
    switch (choice) {
        case BatchConfig::ColumnChoice::first:
            return "First Y column";
        case BatchConfig::ColumnChoice::all:
            return "All Y columns";
        case BatchConfig::ColumnChoice::named:
            return "Column with this name";
    }
    return "First Y column";
}

// A plot kind as picker data; "No graph" is -1.
int kindValue(const std::optional<PlotKind>& kind) {
    // The plot kind handler reads this back, taking a value below zero as no graph, so both places
    // must agree on the sign.
    return kind ? static_cast<int>(*kind) : -1;
}

}  // namespace

// Builds the widgets first, then connects them, and leaves their state to the refresh at the end.
// Control handlers write to the model, and those whose setting affects another part of the sheet
// call refresh, which shows the model again. A new setting therefore needs both a handler that
// writes it and a line in refresh that shows it.
BatchProcessingView::BatchProcessingView(AppState& state, BatchProcessingModel::Actions actions, QWidget* parent)
    : SheetFrame(state, QSize(sheetWidth, sheetHeight), QStringLiteral("Batch Processing"), parent),
      model_(state, std::move(actions)) {
    setObjectName(QStringLiteral("batchSheet"));
    layout()->setSpacing(partSpacing);
    content()->setSpacing(partSpacing);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(14);

    // ---- The file column ----
    auto* files = new QWidget(this);
    files->setFixedWidth(fileColumnWidth);
    auto* fileColumn = new QVBoxLayout(files);
    fileColumn->setContentsMargins(0, 0, 0, 0);
    fileColumn->setSpacing(6);
    fileColumn->addWidget(headline(text(QStringLiteral("Data files")), files));
    fileList_ = new BatchFileList(files);
    fileList_->setObjectName(QStringLiteral("fileList"));
    fileColumn->addWidget(fileList_, 1);
    auto* fileButtons = new QHBoxLayout;
    fileButtons->setContentsMargins(0, 0, 0, 0);
    auto* addFiles = new QPushButton(text(QStringLiteral("Add Files…")), files);
    addFiles->setObjectName(QStringLiteral("addFiles"));
    // In a dialog, an auto-default button can be pressed by Enter; turning this off leaves Enter
    // to the sheet's own buttons.
    addFiles->setAutoDefault(false);
    auto* clear = new QPushButton(text(QStringLiteral("Clear")), files);
    clear->setObjectName(QStringLiteral("clearFiles"));
    clear->setAutoDefault(false);
    fileCount_ = new QLabel(files);
    fileCount_->setObjectName(QStringLiteral("fileCount"));
    useSecondaryColour(fileCount_);
    fileButtons->addWidget(addFiles);
    fileButtons->addWidget(clear);
    fileButtons->addStretch(1);
    fileButtons->addWidget(fileCount_);
    fileColumn->addLayout(fileButtons);
    fileColumn->addWidget(caption(text(QStringLiteral("Drag files here. Each file is imported, processed with the "
                                                      "same steps, and its results go into a folder named after the "
                                                      "file.")),
                                  files));
    top->addWidget(files, 0, Qt::AlignTop);

    // ---- The settings form ----
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settings"));
    // The form follows the width of the scroll area, which is why the horizontal scroll bar can be
    // switched off below.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* settings = new QWidget(scroll);
    auto* settingsColumn = new QVBoxLayout(settings);
    settingsColumn->setContentsMargins(0, 0, 4, 0);
    settingsColumn->setSpacing(6);

    QFrame* panel = section(settingsColumn, QStringLiteral("Columns"), columnsForm_);
    processPicker_ = picker(columnsForm_, QStringLiteral("Process"), "processPicker");
    // The enumerator's value is stored as item data, and the handler reads that data instead of
    // the index, so the order of the entries may change freely.
    for (const auto choice : BatchConfig::allColumnChoices)
        processPicker_->addItem(text(QString::fromUtf8(columnChoiceKey(choice))), static_cast<int>(choice));
    columnNameField_ = new QLineEdit(panel);
    columnNameField_->setObjectName(QStringLiteral("columnNameField"));
    columnNameField_->setPlaceholderText(QStringLiteral("B / Absorbance"));
    columnsForm_->addRow(text(QStringLiteral("Column name")), columnNameField_);

    panel = section(settingsColumn, QStringLiteral("Steps (in this order)"), stepsForm_);
    toggle(stepsForm_, QStringLiteral("Baseline Correction"), "baselineToggle", &BatchConfig::baseline);
    methodPicker_ = picker(stepsForm_, QStringLiteral("Method"), "methodPicker");
    // The position in the names table doubles as the enumerator's value, both for the label and
    // for the stored data.
    for (std::size_t i = 0; i < EnumStrings<BaselineMethod>::names.size(); ++i)
        methodPicker_->addItem(text(QString::fromUtf8(methodKey(static_cast<BaselineMethod>(i)))), static_cast<int>(i));
    toggle(stepsForm_, QStringLiteral("Smoothing"), "smoothToggle", &BatchConfig::smooth);
    // The stepper works in doubles while the window is an integer. From the minimum 3 in steps of
    // 2 the values are 3, 5, 7 and so on up to 501, all whole, so the cast back drops nothing. The
    // refresh afterwards rewrites the label, which contains the number.
    windowStepper_ =
        new Stepper(model_.windowLabel(), static_cast<double>(model_.config().window), BatchProcessingModel::minWindow,
                    BatchProcessingModel::maxWindow, BatchProcessingModel::windowStep, [this](double value) {
                        model_.config().window = static_cast<std::int64_t>(value);
                        refresh();
                    });
    windowStepper_->setObjectName(QStringLiteral("windowStepper"));
    stepsForm_->addRow(windowStepper_);
    toggle(stepsForm_, QStringLiteral("Normalize"), "normalizeToggle", &BatchConfig::normalize);
    toggle(stepsForm_, QStringLiteral("Integrate"), "integrateToggle", &BatchConfig::integrate);
    toggle(stepsForm_, QStringLiteral("Find Peaks"), "findPeaksToggle", &BatchConfig::findPeaks);
    prominenceStepper_ =
        new Stepper(model_.prominenceLabel(), model_.config().prominence, BatchProcessingModel::minProminence,
                    BatchProcessingModel::maxProminence, BatchProcessingModel::prominenceStep, [this](double value) {
                        model_.config().prominence = value;
                        refresh();
                    });
    prominenceStepper_->setObjectName(QStringLiteral("prominenceStepper"));
    stepsForm_->addRow(prominenceStepper_);
    fitPicker_ = picker(stepsForm_, QStringLiteral("Curve Fitting"), "fitPicker");
    toggle(stepsForm_, QStringLiteral("Only an X range"), "rangeToggle", &BatchConfig::limitRange);
    // Both limits sit in one widget, so that a single setRowVisible call shows or hides them
    // together with their captions.
    rangeRow_ = new QWidget(panel);
    auto* range = new QHBoxLayout(rangeRow_);
    range->setContentsMargins(0, 0, 0, 0);
    rangeMinField_ = new NumberField(model_.config().rangeMin, [this](double value) {
        model_.config().rangeMin = value;
        refresh();
    });
    rangeMinField_->setObjectName(QStringLiteral("rangeMinField"));
    rangeMaxField_ = new NumberField(model_.config().rangeMax, [this](double value) {
        model_.config().rangeMax = value;
        refresh();
    });
    rangeMaxField_->setObjectName(QStringLiteral("rangeMaxField"));
    range->addWidget(new QLabel(text(QStringLiteral("From")), rangeRow_));
    range->addWidget(rangeMinField_, 1);
    range->addSpacing(12);
    range->addWidget(new QLabel(text(QStringLiteral("To")), rangeRow_));
    range->addWidget(rangeMaxField_, 1);
    stepsForm_->addRow(rangeRow_);

    panel = section(settingsColumn, QStringLiteral("Graphs"), graphsForm_);
    plotKindPicker_ = picker(graphsForm_, QStringLiteral("Plot Type"), "plotKindPicker");
    for (const auto& kind : BatchProcessingModel::plotKinds())
        plotKindPicker_->addItem(kind ? text(Titles::titleKey(*kind)) : text(QStringLiteral("No graph")),
                                 kindValue(kind));
    // The box is kept here because refresh hides its row when no graph is drawn; toggles whose
    // rows stay visible need no member, since toggles_ already reaches them.
    overlayToggle_ =
        toggle(graphsForm_, QStringLiteral("Overlay all files in one graph"), "overlayToggle", &BatchConfig::overlay);
    templatePicker_ = picker(graphsForm_, QStringLiteral("Graph Template"), "templatePicker");
    exportToggle_ =
        toggle(graphsForm_, QStringLiteral("Export graphs to a folder"), "exportToggle", &BatchConfig::exportGraphs);
    formatPicker_ = picker(graphsForm_, QStringLiteral("Format"), "formatPicker");
    // The format names are shown as they are.
    formatPicker_->addItem(QStringLiteral("PDF"), static_cast<int>(ExportFormat::pdf));
    formatPicker_->addItem(QStringLiteral("SVG"), static_cast<int>(ExportFormat::svg));
    formatPicker_->addItem(QStringLiteral("PNG"), static_cast<int>(ExportFormat::png));
    formatPicker_->addItem(QStringLiteral("TIFF"), static_cast<int>(ExportFormat::tiff));
    // As with the X range, label and button share one widget, so the folder choice appears and
    // disappears as one row.
    folderRow_ = new QWidget(panel);
    auto* folder = new QHBoxLayout(folderRow_);
    folder->setContentsMargins(0, 0, 0, 0);
    folderLabel_ = new HeadElidedLabel(folderRow_);
    folderLabel_->setObjectName(QStringLiteral("folderLabel"));
    useSecondaryColour(folderLabel_);
    auto* chooseFolder = new QPushButton(text(QStringLiteral("Choose…")), folderRow_);
    chooseFolder->setObjectName(QStringLiteral("chooseFolder"));
    chooseFolder->setAutoDefault(false);
    folder->addWidget(folderLabel_, 1);
    folder->addWidget(chooseFolder);
    graphsForm_->addRow(folderRow_);

    // A local variable is enough for this form: none of its rows is ever hidden, so refresh does
    // not need it.
    QFormLayout* lastForm = nullptr;
    section(settingsColumn, QString(), lastForm);
    toggle(lastForm, QStringLiteral("One project folder per file"), "folderPerFileToggle", &BatchConfig::folderPerFile);
    settingsColumn->addStretch(1);
    // The scroll area takes the widget once its layout is in place; a layout added after setWidget
    // would leave the contents invisible.
    scroll->setWidget(settings);
    top->addWidget(scroll, 1);
    content()->addLayout(top, 1);

    // ---- The log of the latest run ----
    logPanel_ = new QPlainTextEdit(this);
    logPanel_->setObjectName(QStringLiteral("logPanel"));
    logPanel_->setReadOnly(true);
    // This has to follow setReadOnly, which sets interaction flags of its own and would replace
    // these. With both flags the log can be selected and copied by mouse or keyboard, but not
    // edited.
    logPanel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    logPanel_->setFixedHeight(logHeight);
    logPanel_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logPanel_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    logPanel_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(logPointSize);
    logPanel_->setFont(mono);
    logPanel_->setBackgroundRole(QPalette::Base);
    // Hidden until there is something to show; refresh makes the panel visible once the model's
    // log is not empty.
    logPanel_->hide();
    content()->addWidget(logPanel_);

    QLabel* summaryNote = caption(text(QStringLiteral("A summary worksheet with fit parameters, peak counts and areas "
                                                      "(one row per file) is created at the end.")),
                                  this);
    summaryNote->setWordWrap(false);
    addLeadingWidget(summaryNote);
    setCancelButton(QStringLiteral("Close"));
    QPushButton* run = setConfirmButton(QStringLiteral("Run"));

    connect(fileList_, &BatchFileList::urlsDropped, this, [this](const std::vector<QUrl>& urls) {
        model_.addFiles(urls);
        refresh();
    });
    // The rows are valid positions in the model because refresh rebuilds the list from
    // config.files in the same order after each change made here.
    connect(fileList_, &BatchFileList::rowsDeleted, this, [this](const std::vector<std::size_t>& rows) {
        model_.removeFiles(rows);
        refresh();
    });
    connect(addFiles, &QPushButton::clicked, this, [this] {
        model_.chooseFiles(this);
        refresh();
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        model_.clearFiles();
        refresh();
    });
    // The signal is activated, which follows a user's choice and not a setCurrentIndex call, so
    // the pickers need no refreshing_ check when refresh sets their value.
    connect(processPicker_, &QComboBox::activated, this, [this](int index) {
        model_.config().columns = static_cast<BatchConfig::ColumnChoice>(processPicker_->itemData(index).toInt());
        refresh();
    });
    // textChanged also fires when refresh calls setText, hence the check. No refresh follows
    // typing, since neither a row's visibility nor canRun depends on the name.
    connect(columnNameField_, &QLineEdit::textChanged, this, [this](const QString& typed) {
        if (!refreshing_) model_.config().columnName = typed.toStdString();
    });
    // No refresh here: no other row, label or button depends on which method is chosen. The same
    // holds for the template and the format below.
    connect(methodPicker_, &QComboBox::activated, this, [this](int index) {
        model_.config().baselineMethod = static_cast<BaselineMethod>(methodPicker_->itemData(index).toInt());
    });
    connect(fitPicker_, &QComboBox::activated, this, [this](int index) {
        const int entry = fitPicker_->itemData(index).toInt();
        // The item data is an index into fitEntries_, the list the picker was last filled from, so
        // it means the same entry even if the library has changed since. The checks keep a bad
        // index or the divider from altering the fit.
        if (entry >= 0 && static_cast<std::size_t>(entry) < fitEntries_.size() && fitEntries_[entry].choice)
            model_.config().fit = *fitEntries_[entry].choice;
        refresh();
    });
    connect(plotKindPicker_, &QComboBox::activated, this, [this](int index) {
        const int value = plotKindPicker_->itemData(index).toInt();
        // The value -1 from kindValue becomes an empty optional; the refresh that follows then
        // hides the graph rows but leaves their settings as they are.
        model_.config().plotKind = value < 0 ? std::nullopt : std::optional<PlotKind>(static_cast<PlotKind>(value));
        refresh();
    });
    connect(templatePicker_, &QComboBox::activated, this,
            [this](int index) { model_.config().templateID = idOf(templatePicker_->itemData(index)); });
    connect(formatPicker_, &QComboBox::activated, this, [this](int index) {
        model_.config().exportFormat = static_cast<ExportFormat>(formatPicker_->itemData(index).toInt());
    });
    connect(chooseFolder, &QPushButton::clicked, this, [this] {
        model_.chooseFolder(this);
        refresh();
    });
    connect(run, &QPushButton::clicked, this, &BatchProcessingView::runBatch);

    // The template and fit-function pickers follow the libraries.
    connect(&state.templates(), &TemplateLibrary::templatesChanged, this, &BatchProcessingView::refresh);
    connect(&state.fitLibrary(), &FitFunctionLibrary::userFunctionsChanged, this, &BatchProcessingView::refresh);
    // The first refresh fills the fit and template pickers, which have no entries until now, and
    // sets the row visibility and the "Run" button.
    refresh();
}

// Adds a titled group to the column, or just a gap when the key is empty. The new form comes back
// through the reference, and the returned panel serves as parent for row widgets made by the
// caller. The column must already be installed on a widget, because its parentWidget becomes the
// parent here.
QFrame* BatchProcessingView::section(QVBoxLayout* column, const QString& headerKey, QFormLayout*& form) {
    if (!headerKey.isEmpty()) {
        auto* header = new QLabel(text(headerKey), column->parentWidget());
        useCaptionFont(header);
        useSecondaryColour(header);
        column->addSpacing(4);
        column->addWidget(header);
    } else {
        column->addSpacing(10);
    }
    QFrame* panel = groupedForm(form, column->parentWidget());
    column->addWidget(panel);
    return panel;
}

// Ties a check box to one bool of BatchConfig through a pointer to member. For example,
// &BatchConfig::smooth is written by the handler and read back by the loop over toggles_ in
// refresh, so a new on/off setting needs one call here and no further code for its value.
QCheckBox* BatchProcessingView::toggle(QFormLayout* form, const QString& key, const char* name,
                                       bool BatchConfig::*field) {
    auto* box = new QCheckBox(text(key), form->parentWidget());
    box->setObjectName(QString::fromLatin1(name));
    form->addRow(box);
    toggles_.emplace_back(box, field);
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
        // setChecked in refresh emits toggled when the state changes; without this check the
        // handler would write to the config in the middle of showing it.
        if (refreshing_) return;
        model_.config().*field = on;
        refresh();
    });
    return box;
}

// Only creates the labelled row; the caller adds the entries, and the connections are made later
// in the constructor.
QComboBox* BatchProcessingView::picker(QFormLayout* form, const QString& key, const char* name) {
    auto* box = new QComboBox(form->parentWidget());
    box->setObjectName(QString::fromLatin1(name));
    form->addRow(text(key), box);
    return box;
}

void BatchProcessingView::runBatch() {
    if (!model_.canRun()) return;
    // The run is synchronous; "Run" stays off until it has returned.
    confirmButton()->setEnabled(false);
    // Taken before the run, because its event loop may let the sheet be destroyed; afterwards this
    // pointer is the one thing that can still be asked.
    const QPointer<QWidget> alive(this);
    model_.run(alive);
    // Shows the new log and enables "Run" again if the settings allow it. A refresh caused by a
    // library change during the run leaves the button off, as canRun is still false then.
    if (alive) refresh();
}

void BatchProcessingView::refresh() {
    // Setting a widget's value can call a handler that asks for a refresh; such a nested call ends
    // here, and the outer one finishes the work.
    if (refreshing_) return;
    ScopedFlag guard(refreshing_);
    const BatchConfig& config = model_.config();

    // The rows are built anew each time, so the selection in the file list does not survive a
    // refresh.
    fileList_->showFiles(config.files);
    fileCount_->setText(QString::number(config.files.size()));

    SheetPickers::showValue(processPicker_, static_cast<int>(config.columns));
    const QString name = QString::fromStdString(config.columnName);
    // setText moves the cursor to the end, so the field is left alone when it already shows the
    // name, as when a library change refreshes the sheet while the user is typing.
    if (columnNameField_->text() != name) columnNameField_->setText(name);
    columnsForm_->setRowVisible(columnNameField_, model_.showsColumnName());

    // Boxes whose rows are hidden are set as well, so that they show the right state as soon as
    // they appear.
    for (const auto& [box, field] : toggles_) box->setChecked(config.*field);
    SheetPickers::showValue(methodPicker_, static_cast<int>(config.baselineMethod));
    stepsForm_->setRowVisible(methodPicker_, config.baseline);
    windowStepper_->setValue(static_cast<double>(config.window), model_.windowLabel());
    stepsForm_->setRowVisible(windowStepper_, config.smooth);
    prominenceStepper_->setValue(config.prominence, model_.prominenceLabel());
    stepsForm_->setRowVisible(prominenceStepper_, config.findPeaks);

    // The entries and the picker must be replaced together, since each item's data is an index
    // into this list.
    fitEntries_ = model_.fitEntries();
    {
        const QSignalBlocker quiet(fitPicker_);
        fitPicker_->clear();
        // Stays -1 when no entry equals the configured fit, for instance after its custom function
        // was removed from the library; the picker then shows no selection, while the config keeps
        // its value.
        int current = -1;
        for (std::size_t i = 0; i < fitEntries_.size(); ++i) {
            const auto& entry = fitEntries_[i];
            if (!entry.choice) {
                fitPicker_->insertSeparator(fitPicker_->count());
                continue;
            }
            // The count before addItem is the position the new item will get. It is taken from the
            // picker rather than from i, so it counts the separator just as the picker does.
            if (*entry.choice == config.fit) current = fitPicker_->count();
            fitPicker_->addItem(pickerText(entry.label), static_cast<int>(i));
        }
        // Set even for -1, because a combo box selects its first item by itself when one is added
        // to an empty box, which would wrongly show "None".
        fitPicker_->setCurrentIndex(current);
    }

    rangeMinField_->setValue(config.rangeMin);
    rangeMaxField_->setValue(config.rangeMax);
    stepsForm_->setRowVisible(rangeRow_, config.limitRange);

    SheetPickers::showValue(plotKindPicker_, kindValue(config.plotKind));
    // The entries have to be filled before the value is shown, because a template added just now
    // can be found in the picker only after that.
    SheetPickers::fillEntries(templatePicker_, model_.templateEntries());
    SheetPickers::showValue(templatePicker_, idValue(config.templateID));
    const bool graphs = model_.showsGraphOptions();
    graphsForm_->setRowVisible(overlayToggle_, graphs);
    graphsForm_->setRowVisible(templatePicker_, graphs);
    graphsForm_->setRowVisible(exportToggle_, graphs);
    SheetPickers::showValue(formatPicker_, static_cast<int>(config.exportFormat));
    folderLabel_->setFullText(model_.folderText());
    // Format and folder depend on two settings, a plot kind and the export toggle, so they also
    // vanish when "No graph" is chosen with the export still on.
    graphsForm_->setRowVisible(formatPicker_, model_.showsExportOptions());
    graphsForm_->setRowVisible(folderRow_, model_.showsExportOptions());

    // Replacing the text would lose the scroll position and the selection, so it is done only when
    // the log differs.
    if (logPanel_->toPlainText() != model_.log()) logPanel_->setPlainText(model_.log());
    logPanel_->setVisible(!model_.log().isEmpty());
    // Evaluated last and at each refresh, so adding a file, choosing a folder or switching the
    // export changes the button at once.
    confirmButton()->setEnabled(model_.canRun());
}

}  // namespace lumetrax
