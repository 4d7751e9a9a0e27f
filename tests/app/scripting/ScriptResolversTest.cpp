// Worksheet, column and graph look-ups for native bodies: UUID texts, exact names before names in
// another case (for worksheets, not for graphs), the selection and active graph for unnamed items,
// column numbers counted from 1, and the exact failure sentences.
#include <functional>
#include <limits>

#include <QtTest>

#include "app/scripting/ScriptError.hpp"
#include "app/scripting/ScriptResolvers.hpp"
#include "app/state/StateTestSupport.hpp"
#include "core/model/UnicodeText.hpp"
#include "support/QtTestMain.hpp"

namespace script_resolvers_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

using Arrange = std::function<void(AppState&)>;
using Resolve = std::function<std::size_t(const AppState&)>;

// Runs the look-up: its position as text, or "error: " and the failure sentence.
QString outcome(const std::function<std::size_t()>& lookUp) {
    // Success and failure are folded into one text, so a data row needs a single expected column
    // for both. Just ScriptError is turned into text; an exception of another type leaves this
    // helper uncaught.
    try {
        return QString::number(lookUp());
    } catch (const ScriptError& e) {
        return "error: " + QString::fromStdString(e.description());
    }
}

// Gives a filled optional. An empty one stands for an argument the script left out, which the rows
// write as std::optional<ScriptValue>().
std::optional<ScriptValue> text(const std::string& t) {
    return ScriptValue(t);
}

}  // namespace

}  // namespace script_resolvers_test
// The macro specialises a Qt template and so must stand at global scope, which is why the
// namespace is closed before it and reopened after. Arrange can then be stored in a test data
// column and fetched again.
Q_DECLARE_METATYPE(script_resolvers_test::Arrange)
namespace script_resolvers_test {

// Table-driven: Qt Test pairs each slot with the slot of the same name plus "_data", then runs it
// once per row. For worksheets and graphs a row carries the argument, a change to the state and
// the expected text; for columns the state is not involved.
class ScriptResolversTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;
    // Drawn once per test object, so the ids written into the rows are the same ones project()
    // uses later when a row runs.
    const Uuid sheetIDs[4] = {Uuid::random(), Uuid::random(), Uuid::random(), Uuid::random()};
    // Well formed as a UUID but not the id of a worksheet, so a look-up by it can succeed just
    // through the name.
    const std::string uuidName = Uuid::random().string();
    const Uuid graphIDs[3] = {Uuid::random(), Uuid::random(), Uuid::random()};

    // Worksheets "Data", "data", "Ärger", and one named by a UUID text that no item has; graphs
    // "Data", "data" and "Fit".
    Project project() const {
        // The order of insertion matters: the numbers expected by the rows are positions in these
        // two lists, 0 to 3 for worksheets and 0 to 2 for graphs.
        Project p;
        const char* names[] = {"Data", "data", "Ärger"};
        for (int i = 0; i < 3; ++i) p.worksheets.push_back(Worksheet(sheetIDs[i], names[i], "", {}));
        p.worksheets.push_back(Worksheet(sheetIDs[3], uuidName, "", {}));
        const char* graphNames[] = {"Data", "data", "Fit"};
        for (int i = 0; i < 3; ++i) {
            Graph g = makeGraph(graphNames[i]);
            // Replaces the id from makeGraph with a known one, so that rows can select the graph
            // or ask for it by UUID.
            g.id = graphIDs[i];
            p.graphs.push_back(g);
        }
        return p;
    }

private slots:
    void initTestCase() { fixture.setUpProgram("ScriptResolversTest"); }
    void init() { fixture.setUpTest(); }

    void worksheets_data() {
        QTest::addColumn<std::optional<ScriptValue>>("value");
        QTest::addColumn<Arrange>("arrange");
        QTest::addColumn<QString>("expected");
        const Arrange none = [](AppState&) {};
        // A local copy lets the [=] lambdas below hold the id itself instead of reaching it
        // through this.
        const Uuid second = sheetIDs[1];
        QTest::newRow("UUID") << text(sheetIDs[2].string()) << none << "2";
        QTest::newRow("UUID in lower case")
            << std::optional<ScriptValue>(ScriptValue(UnicodeText::lowercased(sheetIDs[1].string()))) << none << "1";
        QTest::newRow("UUID of no worksheet read as a name") << text(uuidName) << none << "3";
        // "Data" at position 0 also matches when case is ignored, so a single pass ignoring case
        // would give 0 instead of 1.
        QTest::newRow("exact name first") << text("data") << none << "1";
        QTest::newRow("exact name") << text("Data") << none << "0";
        // Nothing matches exactly, and both "Data" (0) and "data" (1) match in another case; the
        // earlier position is taken.
        QTest::newRow("other case: first match") << text("DATA") << none << "0";
        // Every letter differs in case from "Ärger", the first one outside ASCII, so folding only
        // A to Z would miss it.
        QTest::newRow("other case beyond ASCII") << text("äRGER") << none << "2";
        QTest::newRow("no such name") << text("Nope") << none << "error: No worksheet “Nope”";
        QTest::newRow("absent: the selected worksheet")
            << std::optional<ScriptValue>() << Arrange([=](AppState& s) { s.setSelection(sidebar::Worksheet{second}); })
            << "1";
        // The selection is at position 1, so the result can be told from reading 0.0 as a position
        // (0) and from falling back to the last worksheet (3).
        QTest::newRow("a number is no name")
            << std::optional<ScriptValue>(0.0)
            << Arrange([=](AppState& s) { s.setSelection(sidebar::Worksheet{second}); }) << "1";
        // Taking the list's element as a name would give 0. With the selection cleared, the last
        // worksheet, 3, is expected.
        QTest::newRow("a list is no name") << std::optional<ScriptValue>(ScriptList{"Data"})
                                           << Arrange([](AppState& s) { s.setSelection(std::nullopt); }) << "3";
        QTest::newRow("graph selected: the last worksheet")
            << std::optional<ScriptValue>()
            << Arrange([=, this](AppState& s) { s.setSelection(sidebar::Graph{graphIDs[0]}); }) << "3";
        QTest::newRow("selected worksheet gone: the last")
            << std::optional<ScriptValue>()
            << Arrange([](AppState& s) { s.setSelection(sidebar::Worksheet{Uuid::random()}); }) << "3";
        QTest::newRow("no worksheets") << std::optional<ScriptValue>()
                                       << Arrange([](AppState& s) { s.setProject(Project{}); })
                                       << "error: There is no worksheet";
        // A given name decides the sentence even when the project is empty: it is reported as not
        // found, unlike the row above.
        QTest::newRow("no worksheets, a name")
            << text("Data") << Arrange([](AppState& s) { s.setProject(Project{}); }) << "error: No worksheet “Data”";
    }
    void worksheets() {
        QFETCH(std::optional<ScriptValue>, value);
        QFETCH(Arrange, arrange);
        QFETCH(QString, expected);
        StateUnderTest state;
        state->setProject(project());
        // Must follow setProject: some rows swap in an empty project, which the full one would
        // otherwise overwrite.
        arrange(*state);
        QCOMPARE(outcome([&] { return ScriptResolvers::sheetIndex(value, *state); }), expected);
    }

    void columns_data() {
        QTest::addColumn<std::optional<ScriptValue>>("value");
        QTest::addColumn<QString>("expected");
        const double inf = std::numeric_limits<double>::infinity();
        const QString giveAColumn = "error: Give a column as its name (\"B\") or number (2)";
        QTest::newRow("number") << std::optional<ScriptValue>(1.0) << "0";
        // 2.9 is cut to column 2, position 1; rounding would make it column 3, position 2.
        QTest::newRow("fraction cut off") << std::optional<ScriptValue>(2.9) << "1";
        QTest::newRow("last") << std::optional<ScriptValue>(4.0) << "3";
        QTest::newRow("boolean true") << std::optional<ScriptValue>(1.0) << "0";
        QTest::newRow("zero") << std::optional<ScriptValue>(0.0) << "error: Column 0 does not exist in “Sheet”";
        QTest::newRow("small fraction") << std::optional<ScriptValue>(0.7)
                                        << "error: Column 0 does not exist in “Sheet”";
        // Cut towards zero, so the sentence names -1; rounding down would name -2.
        QTest::newRow("negative") << std::optional<ScriptValue>(-1.5) << "error: Column -1 does not exist in “Sheet”";
        QTest::newRow("past the end") << std::optional<ScriptValue>(5.0) << "error: Column 5 does not exist in “Sheet”";
        // 1e20 is beyond a 64-bit integer (about 9.2e18), so the number has to reach the sentence
        // without passing through one, and is written without an exponent.
        QTest::newRow("huge") << std::optional<ScriptValue>(1e20)
                              << "error: Column 100000000000000000000 does not exist in “Sheet”";
        QTest::newRow("infinite") << std::optional<ScriptValue>(inf)
                                  << "error: Column Infinity does not exist in “Sheet”";
        // NaN compares false with every bound, so a check of the form "below 1 or above 4" would
        // let it through.
        QTest::newRow("not a number") << std::optional<ScriptValue>(std::numeric_limits<double>::quiet_NaN())
                                      << "error: Column NaN does not exist in “Sheet”";
        QTest::newRow("absent") << std::optional<ScriptValue>() << giveAColumn;
        QTest::newRow("null marker") << std::optional<ScriptValue>(ScriptNull{}) << giveAColumn;
        QTest::newRow("list") << std::optional<ScriptValue>(ScriptList{1.0}) << giveAColumn;
        QTest::newRow("short name in any case") << text("b") << "1";
        // Column 1 has the long name "signal" and the comments "Signal", yet column 2, whose long
        // name matches exactly, wins.
        QTest::newRow("exact long name before any case") << text("Signal") << "2";
        QTest::newRow("long name in any case") << text("SIGNAL") << "1";
        QTest::newRow("long name beyond ASCII") << text("ÄRGER") << "3";
        QTest::newRow("comments exactly") << text("t") << "0";
        // "T" differs just in case from the comments "t" of column 0. It also shows that the start
        // of a long name, here "Time", is not enough.
        QTest::newRow("comments not in another case") << text("T") << "error: No column “T” in “Sheet”";
        // The comments of column 3 are exactly "c", but the short name "C" of column 2 wins
        // although its case differs.
        QTest::newRow("short name before comments") << text("c") << "2";
        QTest::newRow("no such column") << text("Z") << "error: No column “Z” in “Sheet”";
    }
    void columns() {
        QFETCH(std::optional<ScriptValue>, value);
        QFETCH(QString, expected);
        // The names clash on purpose: the comments "Signal", "b" and "c" repeat names of other
        // columns, so each row shows which kind of match goes first.
        const Worksheet sheet(Uuid::random(), "Sheet", "",
                              {Column(Uuid::random(), "A", "Time", "s", "t", ColumnRole::x, {}),
                               Column(Uuid::random(), "B", "signal", "", "Signal", ColumnRole::y, {}),
                               Column(Uuid::random(), "C", "Signal", "", "b", ColumnRole::y, {}),
                               Column(Uuid::random(), "D", "ärger", "", "c", ColumnRole::y, {})});
        QCOMPARE(outcome([&] { return ScriptResolvers::columnIndex(sheet, value); }), expected);
    }

    void graphs_data() {
        QTest::addColumn<std::optional<ScriptValue>>("value");
        QTest::addColumn<Arrange>("arrange");
        QTest::addColumn<QString>("expected");
        const Arrange none = [](AppState&) {};
        const Uuid fit = graphIDs[2];
        const Uuid second = graphIDs[1];
        QTest::newRow("UUID") << text(graphIDs[1].string()) << none << "1";
        // "data" is the exact name at position 1, yet 0 is expected, where the same text gives 1
        // for worksheets.
        QTest::newRow("any case: the first wins") << text("data") << none << "0";
        QTest::newRow("upper case") << text("FIT") << none << "2";
        QTest::newRow("no such graph") << text("Nope") << none << "error: No graph “Nope”";
        QTest::newRow("absent: the selected graph")
            << std::optional<ScriptValue>() << Arrange([=](AppState& s) { s.setSelection(sidebar::Graph{fit}); })
            << "2";
        // The selection is cleared first, so the result 1 can come just from the last graph id.
        QTest::newRow("absent: the graph made last") << std::optional<ScriptValue>() << Arrange([=](AppState& s) {
            s.setSelection(std::nullopt);
            s.setLastGraphID(second);
        }) << "1";
        QTest::newRow("a number means the active graph")
            << std::optional<ScriptValue>(3.0) << Arrange([=](AppState& s) { s.setSelection(sidebar::Graph{fit}); })
            << "2";
        // The project still holds three graphs, but none is picked in place of the active one;
        // worksheets would give the last.
        QTest::newRow("no active graph: no fall-back")
            << std::optional<ScriptValue>() << Arrange([](AppState& s) { s.setSelection(std::nullopt); })
            << "error: There is no graph";
        QTest::newRow("selected graph not in the project") << std::optional<ScriptValue>() << Arrange([](AppState& s) {
            s.setSelection(sidebar::Graph{Uuid::random()});
        }) << "error: There is no graph";
    }
    void graphs() {
        QFETCH(std::optional<ScriptValue>, value);
        QFETCH(Arrange, arrange);
        QFETCH(QString, expected);
        StateUnderTest state;
        state->setProject(project());
        arrange(*state);
        QCOMPARE(outcome([&] { return ScriptResolvers::graphIndex(value, *state); }), expected);
    }
};

LUMETRAX_TEST_GUILESS_MAIN(ScriptResolversTest)

}  // namespace script_resolvers_test

#include "ScriptResolversTest.moc"
