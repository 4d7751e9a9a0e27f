// The mask and anchor tools: the direction decided once for the whole list (mixed selections
// masked, repeated and missing points), one undo step over several columns, masks kept as a sorted
// set and absent rather than empty, unmasking a graph's Y columns only, counting each Y column
// once, and the anchor list as run-time state (reset per graph, sorted with repeats, nearest
// removal with the first of equals and an inclusive tolerance).
#include <cmath>
#include <limits>

#include <QtTest>

#include "ActionsFixture.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace point_masks_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

using Rows = std::vector<std::int64_t>;
using Masks = std::optional<Rows>;

// "Data": A (x), B and C (y), D (y error), each of 6 rows; a graph plotting B and C over A.
struct Data {
    // The columns must stand in the order A to D, because id() and column() turn a letter into an
    // index by subtracting 'A' and check no range. Six rows make 0 to 5 the valid row numbers.
    Worksheet sheet = sheetOf(
        "Data", {numberColumn("A", "", "", ColumnRole::x, 6), numberColumn("B", "", "", ColumnRole::y, 6),
                 numberColumn("C", "", "", ColumnRole::y, 6), numberColumn("D", "", "", ColumnRole::yError, 6)});
    Graph graph = makeGraph("Graph1");

    // B is added before C, so plots[0] draws B. Both plots share A as x and D as error column, so
    // a count or an unmask that reached beyond the Y columns would show up in the tests.
    Data() {
        for (char y : {'B', 'C'}) {
            PlotSpec plot = makePlot();
            plot.worksheetID = sheet.id;
            plot.xColumnID = id('A');
            plot.yColumnID = id(y);
            plot.errorColumnID = id('D');
            graph.plots.push_back(plot);
        }
    }
    Uuid id(char letter) const { return sheet.columns[static_cast<std::size_t>(letter - 'A')].id; }
    Column& column(char letter) { return sheet.columns[static_cast<std::size_t>(letter - 'A')]; }
    PointRef point(char letter, std::int64_t row) const { return PointRef{sheet.id, id(letter), row}; }
    // Copies the sheet and the graph as they are at the call. A test therefore sets its masks and
    // extra plots before it builds the EditingFixture; a later change to Data does not reach the
    // state under test.
    Project project() const {
        Project p;
        p.worksheets = {sheet};
        p.graphs = {graph};
        return p;
    }
};

// Returns the optional itself rather than a list, so an absent mask and an empty one compare as
// different. Worksheet 0 is the only one these projects hold.
Masks masksOf(const AppState& state, char letter) {
    return state.project().worksheets[0].columns[static_cast<std::size_t>(letter - 'A')].masked;
}

}  // namespace


class PointMasksTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;

private slots:
    void initTestCase() { fixture.setUpProgram("PointMasksTest"); }
    void init() { fixture.setUpTest(); }

    void toggleDirection_data() {
        QTest::addColumn<Masks>("before");
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<Masks>("after");
        QTest::newRow("none masked") << Masks() << Rows{4, 1} << Masks(Rows{1, 4});
        // Row 4 is not masked yet, so the whole list masks: 1 and 3 stay and 4 joins them.
        // Toggling each point by itself would leave just {4}.
        QTest::newRow("two of three masked") << Masks(Rows{1, 3}) << Rows{1, 3, 4} << Masks(Rows{1, 3, 4});
        QTest::newRow("all three masked") << Masks(Rows{1, 3, 4}) << Rows{4, 3, 1} << Masks();
        QTest::newRow("others stay masked") << Masks(Rows{0, 2, 5}) << Rows{2} << Masks(Rows{0, 5});
        // The direction is fixed before any row changes. Deciding it again at the second 2 would
        // unmask the point that was just masked and leave no mask.
        QTest::newRow("repeated unmasked point") << Masks() << Rows{2, 2} << Masks(Rows{2});
        QTest::newRow("repeated masked point") << Masks(Rows{2}) << Rows{2, 2} << Masks();
        // The stored list is out of order and holds 5 twice. Adding 3 must also tidy it: {5, 0, 5}
        // plus 3 becomes {0, 3, 5}.
        QTest::newRow("unsorted file masks") << Masks(Rows{5, 0, 5}) << Rows{3} << Masks(Rows{0, 3, 5});
    }
    void toggleDirection() {
        QFETCH(Masks, before);
        QFETCH(Rows, rows);
        QFETCH(Masks, after);
        Data data;
        data.column('B').masked = before;
        EditingFixture f(data.project());
        std::vector<PointRef> points;
        for (std::int64_t row : rows) points.push_back(data.point('B', row));
        f->toggleMask(points);
        QCOMPARE(masksOf(*f, 'B'), after);
        QVERIFY(f->isDirty());
    }

    void mixedThenRepeatedToggleEachOneStep() {
        Data data;
        data.column('B').masked = Rows{1, 3};
        EditingFixture f(data.project());
        const std::vector<PointRef> points{data.point('B', 1), data.point('B', 3), data.point('B', 4)};
        f->toggleMask(points);
        // Closes the undo step of the first toggle, so that the second toggle is recorded as a
        // step of its own and the two undos below can go back one state at a time.
        endTurn();
        QCOMPARE(masksOf(*f, 'B'), Masks(Rows{1, 3, 4}));
        f->toggleMask(points);
        endTurn();
        QCOMPARE(masksOf(*f, 'B'), Masks());
        QCOMPARE(f.steps(), std::size_t(2));
        f->undo();
        QCOMPARE(masksOf(*f, 'B'), Masks(Rows{1, 3, 4}));
        f->undo();
        QCOMPARE(masksOf(*f, 'B'), Masks(Rows{1, 3}));
    }

    void twoColumnsUndoneTogether() {
        Data data;
        EditingFixture f(data.project());
        // The points alternate between the columns and the rows of C come in falling order, so the
        // expected {0, 2} and {1, 5} need both grouping by column and sorting.
        f->toggleMask({data.point('B', 0), data.point('C', 5), data.point('B', 2), data.point('C', 1)});
        QCOMPARE(masksOf(*f, 'B'), Masks(Rows{0, 2}));
        QCOMPARE(masksOf(*f, 'C'), Masks(Rows{1, 5}));
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));
        f->undo();
        QCOMPARE(masksOf(*f, 'B'), Masks());
        QCOMPARE(masksOf(*f, 'C'), Masks());
    }

    void missingColumnMakesTheListMask() {
        Data data;
        data.column('B').masked = Rows{1};
        EditingFixture f(data.project());
        // Every existing point is masked, but the missing column counts as not masked: mask.
        f->toggleMask({data.point('B', 1), PointRef{data.sheet.id, Uuid::random(), 1},
                       PointRef{Uuid::random(), data.id('C'), 2}});
        // Masking row 1 again changes nothing, whereas unmasking would have cleared B. C stays
        // without a mask although its column id is real, because the point names a worksheet that
        // does not exist.
        QCOMPARE(masksOf(*f, 'B'), Masks(Rows{1}));
        QCOMPARE(masksOf(*f, 'C'), Masks());
        QVERIFY(f->isDirty());
        QCOMPARE(f.steps(), std::size_t(0));
    }

    void emptyListDoesNothing() {
        Data data;
        EditingFixture f(data.project());
        f->toggleMask({});
        QVERIFY(!f->isDirty());
    }

    void unmaskAllTouchesYColumnsOnly() {
        Data data;
        for (char c : {'A', 'B', 'C', 'D'}) data.column(c).masked = Rows{0, 4};
        EditingFixture f(data.project());
        // Two rows in B and two in C make 4. Counting A and D as well would give 8.
        QCOMPARE(f->maskedCount(data.graph.id), std::int64_t(4));
        f->unmaskAll(data.graph.id);
        QCOMPARE(masksOf(*f, 'A'), Masks(Rows{0, 4}));
        QCOMPARE(masksOf(*f, 'B'), Masks());
        QCOMPARE(masksOf(*f, 'C'), Masks());
        QCOMPARE(masksOf(*f, 'D'), Masks(Rows{0, 4}));
        QCOMPARE(f->maskedCount(data.graph.id), std::int64_t(0));
        QVERIFY(f->isDirty());
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));
        f->undo();
        QCOMPARE(masksOf(*f, 'C'), Masks(Rows{0, 4}));
    }

    void unmaskAllOfAMissingGraphDoesNothing() {
        Data data;
        data.column('B').masked = Rows{1};
        EditingFixture f(data.project());
        f->unmaskAll(Uuid::random());
        QCOMPARE(masksOf(*f, 'B'), Masks(Rows{1}));
        QVERIFY(!f->isDirty());
    }

    void maskedCountEachYColumnOnce() {
        Data data;
        data.column('A').masked = Rows{0};
        data.column('B').masked = Rows{1, 2, 3};
        data.column('C').masked = Rows{5};
        data.column('D').masked = Rows{0, 1};
        // Without the check for repeats, this second plot of B would add its three rows again and
        // the count would be 7 instead of 4.
        PlotSpec twin = data.graph.plots[0];  // B again
        twin.id = Uuid::random();
        data.graph.plots.push_back(twin);
        PlotSpec box = makePlot();  // C with A and D as extra columns
        box.kind = PlotKind::box;
        box.worksheetID = data.sheet.id;
        box.yColumnID = data.id('C');
        box.boxColumns = std::vector<Uuid>{data.id('A'), data.id('D')};
        data.graph.plots.push_back(box);
        PlotSpec gone = makePlot();  // a worksheet that is not there
        data.graph.plots.push_back(gone);
        EditingFixture f(data.project());
        // B gives 3 and C gives 1. The masks of A and D stay out even though the box plot lists
        // both as extra columns, and the plot without a worksheet adds nothing.
        QCOMPARE(f->maskedCount(data.graph.id), std::int64_t(4));
        QCOMPARE(f->maskedCount(Uuid::random()), std::int64_t(0));
    }

    void anchorSequences_data() {
        QTest::addColumn<QString>("steps");  // "a<x>@<graph>" adds, "r<x>~<tolerance>" removes
        QTest::addColumn<std::vector<double>>("anchors");
        QTest::addColumn<int>("graph");  // the graph the anchors belong to: 1 or 2
        QTest::newRow("sorted with repeats") << "a5@1 a2@1 a5@1" << std::vector<double>{2, 5, 5} << 1;
        QTest::newRow("another graph resets") << "a5@1 a2@1 a7@2" << std::vector<double>{7} << 2;
        // The sorted list is 2, 4 and both lie at distance 1 from 3. The tie goes to the first in
        // sorted order, so 2 is removed although 4 was added earlier.
        QTest::newRow("first of equals removed") << "a4@1 a2@1 r3~1" << std::vector<double>{4} << 1;
        QTest::newRow("too far") << "a4@1 a2@1 r3~0.5" << std::vector<double>{2, 4} << 1;
        QTest::newRow("tolerance inclusive") << "a2@1 r3~1" << std::vector<double>{} << 1;
        // The distances from 3 are 2, 0.5 and 6. Only 2.5 is within the tolerance of 1, and it is
        // not the first in the list.
        QTest::newRow("nearest, not first") << "a1@1 a2.5@1 a9@1 r3~1" << std::vector<double>{1, 9} << 1;
        QTest::newRow("one of two repeats") << "a5@1 a5@1 r5~0" << std::vector<double>{5} << 1;
        // No anchor was ever added, so no graph owns the list; 0 in the last column makes the test
        // skip the check of the graph id.
        QTest::newRow("remove from none") << "r3~10" << std::vector<double>{} << 0;
        QTest::newRow("not a number is not placed") << "a2@1 anan@1" << std::vector<double>{2} << 1;
        QTest::newRow("remove at NaN") << "a2@1 rnan~100" << std::vector<double>{2} << 1;
    }
    void anchorSequences() {
        QFETCH(QString, steps);
        QFETCH(std::vector<double>, anchors);
        QFETCH(int, graph);
        Data data;
        // Three ids let the graph number of a step serve directly as the index. Numbers 1 and 2
        // are used by the steps, while 0 is kept to mean no graph.
        const Uuid graphs[3] = {Uuid::random(), Uuid::random(), Uuid::random()};
        EditingFixture f(data.project());
        for (const QString& step : steps.split(' ')) {
            const QString body = step.mid(1);
            // Maps the text nan to a real NaN, which no comparison orders, so the rows with it
            // check that such a value is neither inserted nor matched, even with a tolerance of
            // 100.
            const auto number = [](const QString& text) { return text == "nan" ? std::nan("") : text.toDouble(); };
            if (step.startsWith('a')) {
                const QStringList parts = body.split('@');
                f->addAnchor(number(parts[0]), graphs[parts[1].toInt()]);
            } else {
                const QStringList parts = body.split('~');
                f->removeAnchor(number(parts[0]), parts[1].toDouble());
            }
        }
        QCOMPARE(f->baselineAnchors(), anchors);
        if (graph > 0) QCOMPARE(f->anchorGraphID(), std::optional<Uuid>(graphs[graph]));
        // Run-time state only.
        QVERIFY(!f->isDirty());
        // Ending the turn first gives the history its chance to record a change, so the zero below
        // shows that anchors never become an undo step.
        endTurn();
        QCOMPARE(f.steps(), std::size_t(0));
    }
};

LUMETRAX_TEST_MAIN(PointMasksTest)

}  // namespace point_masks_test

#include "PointMasksTest.moc"
