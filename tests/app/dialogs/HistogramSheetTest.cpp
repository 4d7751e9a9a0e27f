// The histogram sheet as the user meets it: chosen from the Plot menu, presented by the main
// window. Which worksheet and column it starts with (the navigator, the grid's selection, also one
// from another worksheet), the rule when another worksheet is picked, the bin stepper and what
// "Plot" hands to the histogram action, after the sheet has closed.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "SheetParts.hpp"
#include "app/dialogs/analysis/HistogramView.hpp"
#include "app/inspectors/InspectorControls.hpp"
#include "support/QtTestMain.hpp"

namespace histogram_sheet_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// One call of the histogram action as the sheet made it.
struct HistogramCall {
    Uuid worksheetID;
    Uuid columnID;
    std::optional<std::int64_t> bins;
    Histogram::Distribution distribution;
    bool sheetGone;  // the sheet had closed and its request was cleared when the call came
};

// A fixture whose histogram action is recorded instead of run.
struct RecordingFixture {
    std::vector<HistogramCall> calls;
    std::unique_ptr<SheetFixture> fx;

    RecordingFixture(Project project, std::optional<SidebarItem> selection) {
        fx = std::make_unique<SheetFixture>(
            std::move(project), std::move(selection), false, [this](Sheets::Actions& actions) {
                actions.histogram.makeHistogram = [this](AppState& state, const Uuid& sheet, const Uuid& column,
                                                         std::optional<std::int64_t> bins,
                                                         Histogram::Distribution distribution) {
                    calls.push_back(
                        {sheet, column, bins, distribution, !fx->presenter->currentDialog() && !state.showHistogram()});
                };
            });
    }
    SheetFixture& operator*() { return *fx; }
};

HistogramView* openSheet(SheetFixture& fx) {
    return openSheet<HistogramView>(fx, {"Plot", "Histogram…"});
}

// "Left": A x with data, B y with data, C y with data. "Right": P x, Q y, both with data.
// "Hollow": A y empty, B x with data (no non-empty Y column). "Blank": nothing.
struct HistogramDocument {
    Worksheet blank = Worksheet::empty("Blank");
    Worksheet left;
    Worksheet right = sheetOf(
        "Right", {numberColumn("P", "Size", "nm", ColumnRole::x), numberColumn("Q", "Diameter", "", ColumnRole::y)});
    Worksheet hollow =
        sheetOf("Hollow", {numberColumn("A", "", "", ColumnRole::y, 0), numberColumn("B", "Width", "", ColumnRole::x)});
    // With `emptyB`, "Left" is only A (x, with data) and B (y, empty).
    explicit HistogramDocument(bool emptyB = false)
        : left(sheetOf("Left", {numberColumn("A", "Time", "s", ColumnRole::x),
                                numberColumn("B", "Signal", "", ColumnRole::y, emptyB ? 0 : 5)})) {
        if (!emptyB) left.columns.push_back(numberColumn("C", "", "", ColumnRole::y));
    }
    Project project() const {
        Project p;
        p.worksheets = {blank, left, right, hollow};
        return p;
    }
};

}  // namespace

class HistogramSheetTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    void initTestCase() { folder.setUpProgram("HistogramSheetTest"); }
    void init() { folder.setUpTest(); }

    void aFreshSheet() {
        HistogramDocument doc;
        RecordingFixture rec(doc.project(), sidebar::Worksheet{doc.left.id});
        SheetFixture& fx = *rec;
        HistogramView* sheet = openSheet(fx);
        QVERIFY(sheet);
        QVERIFY(sheet->isModal());
        QCOMPARE(sheet->size(), QSize(520, 420));
        QCOMPARE(sheet->minimumSize(), sheet->maximumSize());
        QCOMPARE(part<QLabel>(sheet, "sheetTitle")->text(), QStringLiteral("Histogram"));
        auto* worksheets = part<QComboBox>(sheet, "worksheetPicker");
        QCOMPARE(worksheets->count(), 3);  // the blank worksheet is not offered
        QCOMPARE(worksheets->currentText(), QStringLiteral("Left"));
        auto* columns = part<QComboBox>(sheet, "columnPicker");
        QCOMPARE(columns->count(), 3);
        QCOMPARE(columns->itemText(0), QStringLiteral("A  Time"));
        QCOMPARE(columns->itemText(2), QStringLiteral("C  C"));
        QCOMPARE(columns->currentText(), QStringLiteral("B  Signal"));
        QVERIFY(part<QCheckBox>(sheet, "autoBins")->isChecked());
        QVERIFY(!part<Stepper>(sheet, "binsStepper")->isVisible());
        auto* distribution = part<QComboBox>(sheet, "distributionPicker");
        QCOMPARE(distribution->count(), 3);
        QCOMPARE(distribution->currentText(), QStringLiteral("None"));
        QCOMPARE(distribution->itemText(2), QStringLiteral("Log-normal distribution"));
        QVERIFY(sheet->confirmButton()->isEnabled());
        QCOMPARE(sheet->confirmButton()->text(), QStringLiteral("Plot"));

        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->showHistogram());
        QVERIFY(rec.calls.empty());
    }

    // clang-format off
    void preselection_data() {
        QTest::addColumn<bool>("emptyB");
        QTest::addColumn<QString>("sidebar");  // "Left", "Right", "Hollow", "Blank" or "graph"
        QTest::addColumn<QString>("grid");     // "<worksheet>.<column>, ...", or empty
        QTest::addColumn<QString>("worksheet");
        QTest::addColumn<QString>("column");   // "<worksheet>.<column>", or empty for none
        QTest::newRow("first non-empty Y") << false << "Left" << "" << "Left" << "Left.B";
        QTest::newRow("Y empty: first non-empty column") << true << "Left" << "" << "Left" << "Left.A";
        QTest::newRow("grid selection, an X column") << false << "Left" << "Left.A" << "Left" << "Left.A";
        QTest::newRow("grid selection, second selected") << false << "Left" << "Right.P,Left.C" << "Left" << "Left.C";
        QTest::newRow("grid selection of another worksheet") << false << "Left" << "Right.Q" << "Left" << "Left.B";
        QTest::newRow("no non-empty Y: first non-empty column") << false << "Hollow" << "" << "Hollow" << "Hollow.B";
        QTest::newRow("navigator on a graph: first candidate") << false << "graph" << "" << "Left" << "Left.B";
        QTest::newRow("navigator on an empty worksheet") << false << "Blank" << "" << "Blank" << "";
        QTest::newRow("empty worksheet, its column in the grid") << false << "Blank" << "Blank.A" << "Blank" << "Blank.A";
    }
    // clang-format on

    void preselection() {
        QFETCH(bool, emptyB);
        QFETCH(QString, sidebar);
        QFETCH(QString, grid);
        QFETCH(QString, worksheet);
        QFETCH(QString, column);
        HistogramDocument doc(emptyB);
        Project p = doc.project();
        Graph graph = defaultNewGraph("G");
        p.graphs.push_back(graph);
        const auto sheetNamed = [&p](const QString& name) -> const Worksheet& {
            for (const Worksheet& w : p.worksheets)
                if (QString::fromStdString(w.name) == name) return w;
            return p.worksheets.front();
        };
        const auto columnNamed = [&](const QString& ref) {
            const QStringList parts = ref.split(QLatin1Char('.'));
            for (const Column& c : sheetNamed(parts[0]).columns)
                if (QString::fromStdString(c.shortName) == parts[1]) return c.id;
            return Uuid::random();
        };
        std::optional<SidebarItem> selection;
        if (sidebar == QStringLiteral("graph"))
            selection = sidebar::Graph{graph.id};
        else
            selection = sidebar::Worksheet{sheetNamed(sidebar).id};
        RecordingFixture rec(p, selection);
        SheetFixture& fx = *rec;
        std::vector<Uuid> selected;
        for (const QString& ref : grid.split(QLatin1Char(','), Qt::SkipEmptyParts))
            selected.push_back(columnNamed(ref));
        fx->setSelectedColumnIDs(selected);

        HistogramView* sheet = openSheet(fx);
        QVERIFY(sheet);
        QCOMPARE(sheet->model().worksheetID(), std::optional<Uuid>(sheetNamed(worksheet).id));
        const std::optional<Uuid> expected = column.isEmpty() ? std::nullopt : std::optional<Uuid>(columnNamed(column));
        QCOMPARE(sheet->model().columnID(), expected);
        QCOMPARE(sheet->confirmButton()->isEnabled(), expected.has_value());

        // Return plots what was preselected, and nothing without a column.
        QTest::keyClick(sheet, Qt::Key_Return);
        if (!expected) {
            QCOMPARE(fx.presenter->currentDialog(), sheet);
            QVERIFY(rec.calls.empty());
            return;
        }
        QVERIFY(!fx.presenter->currentDialog());
        QCOMPARE(rec.calls.size(), std::size_t{1});
        QCOMPARE(rec.calls[0].worksheetID, sheetNamed(worksheet).id);
        QCOMPARE(rec.calls[0].columnID, *expected);
    }

    void aGridSelectionOfAnotherWorksheetStillMakesTheHistogram() {
        // Before the mend "Plot" closed the sheet and nothing followed.
        HistogramDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.left.id});
        fx->setSelectedColumnIDs({doc.right.columns[1].id});
        HistogramView* sheet = openSheet(fx);
        QVERIFY(sheet);
        click(sheet->confirmButton());
        QVERIFY(!fx.presenter->currentDialog());
        QCOMPARE(fx->project().worksheets.size(), std::size_t{5});
        const Worksheet& made = fx->project().worksheets.back();
        QCOMPARE(made.name, std::string("Histogram1"));
        QCOMPARE(made.columns.at(0).longName, std::string("Signal"));
        QCOMPARE(fx->project().graphs.size(), std::size_t{1});
        QVERIFY(!fx->message());
    }

    void anotherWorksheetFollowsTheChangeRule() {
        HistogramDocument doc;
        RecordingFixture rec(doc.project(), sidebar::Worksheet{doc.left.id});
        SheetFixture& fx = *rec;
        HistogramView* sheet = openSheet(fx);
        QVERIFY(sheet);
        auto* worksheets = part<QComboBox>(sheet, "worksheetPicker");
        auto* columns = part<QComboBox>(sheet, "columnPicker");
        pick(columns, 2);  // C
        QCOMPARE(sheet->model().columnID(), std::optional<Uuid>(doc.left.columns[2].id));

        pick(worksheets, 1);  // Right: C is not there; its first non-empty Y column
        QCOMPARE(sheet->model().columnID(), std::optional<Uuid>(doc.right.columns[1].id));
        QCOMPARE(columns->currentText(), QStringLiteral("Q  Diameter"));
        pick(worksheets, 0);  // Left again: B, not the C chosen before
        QCOMPARE(sheet->model().columnID(), std::optional<Uuid>(doc.left.columns[1].id));

        // No non-empty Y column: the first column, although it is empty and not listed.
        pick(worksheets, 2);
        QCOMPARE(sheet->model().columnID(), std::optional<Uuid>(doc.hollow.columns[0].id));
        QCOMPARE(columns->count(), 1);
        QCOMPARE(columns->currentIndex(), -1);
        QVERIFY(sheet->confirmButton()->isEnabled());
        click(sheet->confirmButton());
        QCOMPARE(rec.calls.size(), std::size_t{1});
        QCOMPARE(rec.calls[0].columnID, doc.hollow.columns[0].id);
        QVERIFY(rec.calls[0].sheetGone);
    }

    void binsAndDistribution() {
        HistogramDocument doc;
        RecordingFixture rec(doc.project(), sidebar::Worksheet{doc.left.id});
        SheetFixture& fx = *rec;
        HistogramView* sheet = openSheet(fx);
        QVERIFY(sheet);
        auto* automatic = part<QCheckBox>(sheet, "autoBins");
        auto* stepper = part<Stepper>(sheet, "binsStepper");
        click(automatic);
        QVERIFY(stepper->isVisible());
        QCOMPARE(stepper->label()->text(), QStringLiteral("Bins: 10"));
        keepPicture(sheet, "HistogramSheet.png");
        for (int i = 0; i < 8; ++i) click(stepper->downButton());
        QCOMPARE(stepper->label()->text(), QStringLiteral("Bins: 2"));
        QVERIFY(!stepper->downButton()->isEnabled());
        click(stepper->upButton());
        QCOMPARE(sheet->model().bins(), std::int64_t{3});
        sheet->model().setBins(199);
        click(automatic);
        click(automatic);
        QCOMPARE(stepper->label()->text(), QStringLiteral("Bins: 199"));
        click(stepper->upButton());
        QCOMPARE(stepper->label()->text(), QStringLiteral("Bins: 200"));  // no digit grouping
        QVERIFY(!stepper->upButton()->isEnabled());

        // Automatic again: no count goes with "Plot", whatever the stepper showed.
        click(automatic);
        QVERIFY(!stepper->isVisible());
        pick(part<QComboBox>(sheet, "distributionPicker"), 2);
        click(sheet->confirmButton());
        QCOMPARE(rec.calls.size(), std::size_t{1});
        QCOMPARE(rec.calls[0].bins, std::optional<std::int64_t>());
        QCOMPARE(rec.calls[0].distribution, Histogram::Distribution::logNormal);
        QCOMPARE(rec.calls[0].columnID, doc.left.columns[1].id);
        QVERIFY(rec.calls[0].sheetGone);

        // A fresh sheet starts afresh; a fixed count goes with "Plot".
        sheet = openSheet(fx);
        QVERIFY(sheet);
        QVERIFY(part<QCheckBox>(sheet, "autoBins")->isChecked());
        QCOMPARE(sheet->model().bins(), std::int64_t{10});
        QCOMPARE(part<QComboBox>(sheet, "distributionPicker")->currentIndex(), 0);
        click(part<QCheckBox>(sheet, "autoBins"));
        click(part<Stepper>(sheet, "binsStepper")->upButton());
        pick(part<QComboBox>(sheet, "distributionPicker"), 1);
        QTest::keyClick(sheet, Qt::Key_Return);
        QCOMPARE(rec.calls.size(), std::size_t{2});
        QCOMPARE(rec.calls[1].bins, std::optional<std::int64_t>(11));
        QCOMPARE(rec.calls[1].distribution, Histogram::Distribution::normal);
    }
};

LUMETRAX_TEST_MAIN(HistogramSheetTest)

}  // namespace histogram_sheet_test

#include "HistogramSheetTest.moc"
