// The statistics dialog.
#include "app/dialogs/statistics/StatsView.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/actions/SnapshotWork.hpp"
#include "app/actions/StatisticsRuns.hpp"
#include "app/dialogs/statistics/ColumnChooser.hpp"
#include "app/dialogs/statistics/ColumnPicker.hpp"
#include "app/dialogs/statistics/WorksheetChoices.hpp"
#include "app/dialogs/statistics/WorksheetPicker.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

using TTestMode = StatsOptions::TTestMode;

// The position in this array is also the segment's button id: buildOptions() turns a clicked id
// back into a mode with it, and modeButton() searches it for the id. Two-sample stands at position
// 1, so its button has id 1.
constexpr std::array<TTestMode, 3> modes{TTestMode::oneSample, TTestMode::twoSample, TTestMode::paired};
// Labels for the entries of modes, position by position; reordering one array without the other
// would attach a label to the wrong test.
constexpr std::array<const char*, 3> modeKeys{"One-sample", "Two-sample (independent)", "Paired"};

// A row of exclusive buttons standing for the segments of a segmented picker; ids are the segments'
// positions.
QWidget* segmentedPicker(QButtonGroup*& group, const QStringList& labels, int chosen, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The group belongs to the row and goes with it. It is handed back through the reference so
    // that the caller can connect to it and find buttons by id.
    group = new QButtonGroup(row);
    group->setExclusive(true);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels[i], row);
        button->setCheckable(true);
        // Push buttons in a dialog are auto-default unless told otherwise, and Return could then
        // press a segment instead of the confirming button.
        button->setAutoDefault(false);
        button->setChecked(i == chosen);
        group->addButton(button, i);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return row;
}

// Without group separators, as every editable number field writes its value.
QString formatted(double value) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    // Writes the fewest digits that read back as the same number, so 0.1 does not grow a tail of
    // digits when the field is rewritten.
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

// Static because the constructor needs the key for its base class, before the members exist.
// confirm() looks up the same key for the title of the run.
QString StatsView::titleKey(StatsKind kind) {
    switch (kind) {
        case StatsKind::descriptive:
            return QStringLiteral("Descriptive Statistics");
        case StatsKind::tTest:
            return QStringLiteral("t-Test");
        case StatsKind::anova:
            return QStringLiteral("One-Way ANOVA");
        case StatsKind::twoWayAnova:
            return QStringLiteral("Two-Way ANOVA");
        case StatsKind::correlation:
            return QStringLiteral("Correlation");
        case StatsKind::normality:
            return QStringLiteral("Normality Test (Shapiro–Wilk)");
    }
    // Reached only by a value outside the enumeration; with no default case, compilers can warn
    // when a new kind is not handled.
    return {};
}

// Builds the rows for one kind, then fills them. The order matters: the option defaults come first
// because the rows and needed() read them, the confirming button must exist before refresh()
// enables or disables it, and preselect() needs the chooser or pickers in place. Two-way analysis
// uses its own pickers and leaves chooser_ and heading_ null; the other kinds use the chooser and
// leave the pickers null, and the accessors and refresh() tell the cases apart by that.
StatsView::StatsView(AppState& state, StatsKind kind, QWidget* parent)
    : DialogFrame(state, QSize(dialogWidth, dialogHeight), titleKey(kind), parent), kind_(kind) {
    setObjectName(QStringLiteral("statsDialog"));
    // The defaults every opening starts from: Welch's two-sample test, Pearson, the interaction on.
    options_.tMode = TTestMode::twoSample;
    options_.mu0 = 0;
    options_.equalVariance = false;
    options_.spearman = false;
    options_.factorA.reset();
    options_.factorB.reset();
    options_.response.reset();
    options_.interaction = true;

    // The other kinds have no such form, so optionsForm_ and segments_ stay null for them.
    if (kind_ == StatsKind::tTest || kind_ == StatsKind::correlation) {
        QFormLayout* form = nullptr;
        addForm(form);
        form->setObjectName(QStringLiteral("options"));
        buildOptions(form);
    }

    QFormLayout* columns = nullptr;
    if (kind_ == StatsKind::twoWayAnova) {
        addForm(columns);
        buildTwoWayRows(columns);
    } else {
        heading_ = headline(QString(), this);
        heading_->setObjectName(QStringLiteral("columnHeading"));
        content()->addWidget(heading_);
        addForm(columns, 1);
        // The t-test opens in two-sample mode, so its limit starts at 2 and refresh() adjusts it
        // with the mode; the other kinds keep the wide limit.
        chooser_ = new ColumnChooser(state, kind_ == StatsKind::tTest ? needed() : columnLimit, this);
        columns->addRow(chooser_);
        connect(chooser_, &ColumnChooser::chosenChanged, this, &StatsView::refresh);
        connect(chooser_, &ColumnChooser::worksheetIDChanged, this, &StatsView::refresh);
    }

    // Qualified because the dialog's own caption(), which supplies the text, hides the frame's
    // function of the same name.
    QLabel* note = SheetFrame::caption(caption(), this);
    note->setObjectName(QStringLiteral("caption"));
    content()->addWidget(note);
    // The two-way form is added without stretch, so the spare height is collected below the note;
    // in the other kinds the column form takes it.
    if (kind_ == StatsKind::twoWayAnova) content()->addStretch(1);

    setCancelButton(QStringLiteral("Cancel"));
    QPushButton* ok = setConfirmButton(QStringLiteral("OK"));
    connect(ok, &QPushButton::clicked, this, &StatsView::confirm);

    preselect();
    // Called outright because setting the two-way pickers' selections emits nothing, and OK would
    // otherwise not reflect the preselection.
    refresh();
}

// Expects the t-test or correlation: whatever is not a t-test gets the correlation rows. The
// handlers write straight into options_, which confirm() copies later.
void StatsView::buildOptions(QFormLayout* form) {
    optionsForm_ = form;
    if (kind_ == StatsKind::tTest) {
        QStringList labels;
        for (const char* key : modeKeys) labels << text(QString::fromUtf8(key));
        const int chosen = int(std::find(modes.begin(), modes.end(), options_.tMode) - modes.begin());
        form->addRow(text(QStringLiteral("Test")), segmentedPicker(segments_, labels, chosen, this));
        // The mode decides which rows show and how many columns are needed, so the whole dialog is
        // refreshed after the change.
        connect(segments_, &QButtonGroup::idClicked, this, [this](int id) {
            options_.tMode = modes[static_cast<std::size_t>(id)];
            refresh();
        });

        mu0_ = new QLineEdit(formatted(options_.mu0), this);
        mu0_->setObjectName(QStringLiteral("mu0"));
        form->addRow(text(QStringLiteral("Test mean μ₀")), mu0_);
        // In the user's own number format; text that does not read as a number keeps the value.
        connect(mu0_, &QLineEdit::textEdited, this, [this](const QString& typed) {
            bool ok = false;
            const double value = QLocale().toDouble(typed.trimmed(), &ok);
            // A half-typed "-" fails to parse and leaves the last good value in place; the finite
            // check also turns away infinity and not-a-number, which QLocale can read as valid.
            if (ok && std::isfinite(value)) options_.mu0 = value;
        });
        // Rewrites the field from the stored value, so unreadable text gives way to the last good
        // number. setText() does not emit textEdited, so the parser above is not run again.
        connect(mu0_, &QLineEdit::editingFinished, this, [this] { mu0_->setText(formatted(options_.mu0)); });

        equalVariance_ = new QCheckBox(text(QStringLiteral("Assume equal variances (otherwise Welch's test)")), this);
        equalVariance_->setObjectName(QStringLiteral("equalVariance"));
        equalVariance_->setChecked(options_.equalVariance);
        form->addRow(equalVariance_);
        // No refresh is needed, as neither the visible rows nor ready() depend on this option.
        connect(equalVariance_, &QCheckBox::toggled, this, [this](bool on) { options_.equalVariance = on; });
    } else {
        // The method names are the same in every language.
        form->addRow(text(QStringLiteral("Method")),
                     segmentedPicker(segments_, {QStringLiteral("Pearson"), QStringLiteral("Spearman")},
                                     options_.spearman ? 1 : 0, this));
        // The ids follow the label order given above: 0 is Pearson, 1 is Spearman.
        connect(segments_, &QButtonGroup::idClicked, this, [this](int id) { options_.spearman = id == 1; });
    }
}

// Creates the pickers without worksheet or selection; preselect() supplies both. The connections
// keep options_ in step with the user's picks, since ready() and confirm() read options_ and not
// the pickers.
void StatsView::buildTwoWayRows(QFormLayout* form) {
    sheetPicker_ = new WorksheetPicker(state(), this);
    form->addRow(text(QStringLiteral("Worksheet")), sheetPicker_);
    // Factors may be text, so columns that are merely not empty are offered; the response picker
    // below keeps the default offer of numeric columns.
    factorA_ = new ColumnPicker(text(QStringLiteral("Factor A")), this, ColumnPicker::Offer::nonEmpty);
    factorA_->setObjectName(QStringLiteral("factorA"));
    form->addRow(factorA_->title(), factorA_);
    factorB_ = new ColumnPicker(text(QStringLiteral("Factor B")), this, ColumnPicker::Offer::nonEmpty);
    factorB_->setObjectName(QStringLiteral("factorB"));
    form->addRow(factorB_->title(), factorB_);
    response_ = new ColumnPicker(text(QStringLiteral("Response")), this);
    response_->setObjectName(QStringLiteral("response"));
    form->addRow(response_->title(), response_);
    interaction_ = new QCheckBox(text(QStringLiteral("Include the A × B interaction")), this);
    interaction_->setObjectName(QStringLiteral("interaction"));
    interaction_->setChecked(options_.interaction);
    form->addRow(interaction_);

    // A new worksheet keeps the factor and response choices.
    connect(sheetPicker_, &WorksheetPicker::worksheetPicked, this, [this] {
        // Stored first, because refreshTwoWaySheet() looks the worksheet up by this id.
        worksheetID_ = sheetPicker_->worksheetID();
        refreshTwoWaySheet();
        refresh();
    });
    connect(factorA_, &ColumnPicker::selectionPicked, this, [this] {
        options_.factorA = factorA_->selection();
        refresh();
    });
    connect(factorB_, &ColumnPicker::selectionPicked, this, [this] {
        options_.factorB = factorB_->selection();
        refresh();
    });
    connect(response_, &ColumnPicker::selectionPicked, this, [this] {
        options_.response = response_->selection();
        refresh();
    });
    connect(interaction_, &QCheckBox::toggled, this, [this](bool on) { options_.interaction = on; });
    // The pickers hold copies of the worksheet, which would go stale after a change to the
    // project.
    connect(&state(), &AppState::projectChanged, this, &StatsView::refreshTwoWaySheet);
}

// Picks the starting columns, then hands them to the chooser or, for the two-way analysis, goes on
// to guess factors and response. With nothing selected in the grid and filled Y columns B, C and
// D, a two-sample t-test starts with B and C, while a one-way ANOVA starts with all three.
void StatsView::preselect() {
    const Project& project = state().project();
    const std::optional<Uuid> sheetID = WorksheetChoices::openingWorksheet(state());
    std::vector<Uuid> preset;
    // Null when there is no opening worksheet or its id is not found; the preset then stays empty.
    // The pointer leads into the project and is not kept beyond this function.
    const Worksheet* sheet = sheetID ? project.worksheet(*sheetID) : nullptr;
    if (sheet) {
        // The grid's selection, in selection order, else the Y columns that hold data.
        for (const Uuid& id : state().selectedColumnIDs())
            if (sheet->column(id)) preset.push_back(id);
        if (preset.empty())
            for (const Column& column : sheet->columns)
                if (column.role == ColumnRole::y && !column.isEmpty()) preset.push_back(column.id);
        // Only the t-test is cut to what it needs, and only now.
        if (kind_ == StatsKind::tTest && preset.size() > static_cast<std::size_t>(needed()))
            preset.resize(static_cast<std::size_t>(needed()));
    }

    if (chooser_) {
        // Before the chooser shows: its preselection, which no change rule empties.
        chooser_->setWorksheetID(sheetID);
        chooser_->setChosen(std::move(preset));
        return;
    }

    worksheetID_ = sheetID;
    chosen_ = std::move(preset);
    if (sheet) {
        // Candidates are text, label and X columns in column order. For A (X), B (numeric Y) and C
        // (text), factor A becomes A, factor B becomes C and the response becomes B. With a single
        // candidate, factor B stays unset and OK stays disabled until the user picks one.
        std::vector<Uuid> factors;
        for (const Column& column : sheet->columns)
            if (column.isText() || column.role == ColumnRole::label || column.role == ColumnRole::x)
                factors.push_back(column.id);
        if (!factors.empty()) options_.factorA = factors[0];
        if (factors.size() > 1) options_.factorB = factors[1];
        // The first numeric Y column becomes the response; without one it stays unset.
        for (const Column& column : sheet->columns)
            if (column.role == ColumnRole::y && WorksheetChoices::isNumeric(column)) {
                options_.response = column.id;
                break;
            }
    }
    sheetPicker_->setWorksheetID(worksheetID_);
    factorA_->setSelection(options_.factorA);
    factorB_->setSelection(options_.factorB);
    response_->setSelection(options_.response);
    // The selections may be set before the columns arrive, because a picker leaves its selection
    // alone when it gets a worksheet.
    refreshTwoWaySheet();
}

// Each picker gets its own copy, so none of them points into the project. If the id is unset or no
// longer found, they receive no worksheet and offer only the "no column" entry.
void StatsView::refreshTwoWaySheet() {
    const Worksheet* sheet = worksheetID_ ? state().project().worksheet(*worksheetID_) : nullptr;
    const std::optional<Worksheet> copy = sheet ? std::optional<Worksheet>(*sheet) : std::nullopt;
    factorA_->setWorksheet(copy);
    factorB_->setWorksheet(copy);
    response_->setWorksheet(copy);
}

// Serves both as the minimum that ready() checks and, for the t-test, as the chooser's limit, so a
// t-test has to be given exactly 1 or 2 columns. For the other kinds that use the chooser it is a
// minimum only.
int StatsView::needed() const {
    switch (kind_) {
        case StatsKind::descriptive:
        case StatsKind::normality:
            return 1;
        case StatsKind::tTest:
            return options_.tMode == TTestMode::oneSample ? 1 : 2;
        case StatsKind::anova:
        case StatsKind::correlation:
            return 2;
        case StatsKind::twoWayAnova:
            // Two-way columns come from the pickers, and ready() decides that case without asking
            // for a count.
            return 0;
    }
    return 0;
}

// The two-way analysis needs all three choices and two different factors, since one column cannot
// act as both. The optionals are tested before they are dereferenced, so the order of the
// conditions matters.
bool StatsView::ready() const {
    if (kind_ == StatsKind::twoWayAnova)
        return options_.factorA && options_.factorB && options_.response && *options_.factorA != *options_.factorB;
    // More columns than needed are fine: a correlation with 3 ticked columns passes its minimum of
    // 2.
    return worksheetID().has_value() && static_cast<int>(chosen().size()) >= needed();
}

std::optional<Uuid> StatsView::worksheetID() const {
    return chooser_ ? chooser_->worksheetID() : worksheetID_;
}

std::vector<Uuid> StatsView::chosen() const {
    return chooser_ ? chooser_->chosen() : chosen_;
}

QAbstractButton* StatsView::modeButton(StatsOptions::TTestMode mode) const {
    // Correlation also fills segments_, with ids that mean methods, and other kinds leave it null;
    // the check on the kind rules out both.
    if (kind_ != StatsKind::tTest) return nullptr;
    return segments_->button(int(std::find(modes.begin(), modes.end(), mode) - modes.begin()));
}

QAbstractButton* StatsView::methodButton(bool spearman) const {
    if (kind_ != StatsKind::correlation) return nullptr;
    return segments_->button(spearman ? 1 : 0);
}

// Runs after each choice that affects the layout or OK. One-sample shows the test mean and allows
// 1 column, two-sample shows the variance box and allows 2, paired shows neither and allows 2. The
// limit is set before ready() counts the ticked columns.
void StatsView::refresh() {
    if (kind_ == StatsKind::tTest) {
        optionsForm_->setRowVisible(mu0_, options_.tMode == TTestMode::oneSample);
        optionsForm_->setRowVisible(equalVariance_, options_.tMode == TTestMode::twoSample);
        chooser_->setMaxCount(needed());
        heading_->setText(text(needed() == 1 ? QStringLiteral("Choose 1 column") : QStringLiteral("Choose 2 columns")));
    } else if (heading_) {
        // Skipped for the two-way analysis, which has no heading.
        heading_->setText(text(QStringLiteral("Columns")));
    }
    confirmButton()->setEnabled(ready());
}

// Adjacent literals join into a single text before the lookup, so each caption is one key, and
// rewording any piece changes that key.
QString StatsView::caption() const {
    switch (kind_) {
        case StatsKind::descriptive:
            return text(
                QStringLiteral("N, mean, SD, SE, 95% confidence interval, quartiles, skewness and kurtosis for "
                               "each column. Masked points are excluded."));
        case StatsKind::tTest:
            return text(
                QStringLiteral("All tests are two-tailed. Paired compares the two columns row by row; Welch's "
                               "test does not assume equal variances."));
        case StatsKind::anova:
            return text(
                QStringLiteral("Each column is one group. Means comparison: Tukey HSD (Tukey–Kramer for unequal "
                               "sizes), with Bonferroni and Holm for reference; Levene's test checks equal "
                               "variances."));
        case StatsKind::twoWayAnova:
            return text(
                QStringLiteral("Long (indexed) data: one column for each factor (text or numbers, e.g. catalyst "
                               "and temperature) and one response column; each row is one measurement. Type III "
                               "sums of squares, so unequal group sizes are fine; Tukey HSD for each factor."));
        case StatsKind::correlation:
            return text(
                QStringLiteral("Correlation matrix of the checked columns; rows with an empty cell in either "
                               "column are skipped. Spearman uses ranks (robust to outliers and non-linear "
                               "monotonic trends)."));
        case StatsKind::normality:
            return text(
                QStringLiteral("Shapiro–Wilk test (Royston algorithm). p < 0.05 means the data are unlikely to be "
                               "normally distributed."));
    }
    return {};
}

// Copies the choices, closes the dialog and only then runs the tests. After accept() nothing here
// may touch a member, since the dialog may be gone; the locals and the application state, which
// the dialog does not own, carry the rest.
void StatsView::confirm() {
    const std::optional<Uuid> sheetID = worksheetID();
    // The worksheet is checked separately because ready() does not look at it for the two-way
    // analysis, and the id is dereferenced in the work below.
    if (!sheetID || !ready()) return;
    // Everything the run needs is taken before the dialog closes and goes.
    AppState& app = state();
    const StatsKind kind = kind_;
    const std::vector<Uuid> columns = chosen();
    const StatsOptions options = options_;
    const QString title = text(titleKey(kind));
    const QString failure = text(QStringLiteral("Not enough data points."));
    // Resolved once, so the tables and a failure message come out in the same language.
    const Lang lang = app.language().resolved();
    accept();
    // The tests run as long work over a snapshot; a cancel leaves everything as it was.
    std::optional<std::optional<std::vector<StatTable>>> tables;
    try {
        // The lambda captures its inputs by value and gets the project as an argument, so the work
        // reads the snapshot and not the live document.
        tables = SnapshotWork::run(app, title + QStringLiteral("\u2026"), [=](const Project& project) {
            return StatisticsRuns::tables(project, lang, kind, *sheetID, columns, options);
        });
    } catch (...) {
        // Out of memory among others: nothing is published, and the reason is shown.
        app.showMessage(LongTask::failureReason(std::current_exception(), lang));
        return;
    }
    // The outer optional is empty when the run was cancelled, and that ends silently.
    if (!tables) return;
    // The inner optional is empty when the run finished without tables, which is reported as too
    // little data. Publishing therefore unwraps twice: once for "not cancelled" and once for "has
    // tables".
    if (*tables)
        app.publishTables(**tables, "Stats", sheetID, title, true);
    else
        app.showMessage(failure);
}

}  // namespace lumetrax
