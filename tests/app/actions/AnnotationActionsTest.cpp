// Annotations made and moved from the graph page: placement of each kind within the data extent
// (empty graphs, plots without finite points, vertical offsets, masked rows, right-axis plots with
// and without the right axis) and within the window the plot shows (box, violin and column plots
// of categories beside a column of years, views zoomed away from the data), the localised text at
// the time it is made, the order of the state changes that follow, one undo step, and moves of
// annotations that are there or gone.
#include <QtTest>

#include <algorithm>

#include "ActionsFixture.hpp"
#include "app/localization/L10n.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/output/RecordingContext.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace annotation_actions_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// "Data": A (x) 1..5, B (y) 1..5, C (y) 100..500, E (y) all empty.
struct Data {
    Worksheet sheet =
        sheetOf("Data", {numberColumn("A", "", "", ColumnRole::x), numberColumn("B", "", "", ColumnRole::y),
                         numberColumn("C", "", "", ColumnRole::y, 5, 100),
                         Column(Uuid::random(), "E", "", "", "", ColumnRole::y, Cells())});
    Graph graph = makeGraph("Graph1");

    // The sheet has no column D, so E, the fourth column, needs its own case: 'C' - 'A' gives
    // index 2, while 'E' - 'A' would give 4, one past the last column. Only A, B, C and E are
    // meaningful letters here.
    Uuid id(char letter) const { return sheet.columns[letter == 'E' ? 3 : static_cast<std::size_t>(letter - 'A')].id; }
    // Appends a plot of column y against A to the graph. The reference points into graph.plots, so
    // it should not be kept across another call that appends.
    PlotSpec& plot(char y, bool right = false, double offsetY = 0) {
        PlotSpec p = makePlot();
        p.worksheetID = sheet.id;
        p.xColumnID = id('A');
        p.yColumnID = id(y);
        p.onRightAxis = right;
        p.offsetY = offsetY;
        graph.plots.push_back(p);
        return graph.plots.back();
    }
    // Copies the sheet and the graph as they are now, so every change to them has to come before
    // this call. The copies keep their ids, which is why tests can go on using data.graph.id to
    // address the graph in the fixture.
    Project project() const {
        Project p;
        p.worksheets = {sheet};
        p.graphs = {graph};
        return p;
    }
};

// Expected coordinates of one annotation: x and y are its anchor, x2 and y2 the second point of an
// arrow. The kinds without a second point are expected to hold 0 there.
struct Placement {
    double x, y, x2, y2;
};

}  // namespace

class AnnotationActionsTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;

private slots:
    // QtTest calls this once before the first test, and init() again before each test function and
    // each data row.
    void initTestCase() { fixture.setUpProgram("AnnotationActionsTest"); }
    void init() { fixture.setUpTest(); }

    // Each row gives the plots of the graph and the extent they should span. placement() derives
    // the expected coordinates of all four kinds from that extent, so a row needs no coordinates
    // of its own.
    void placement_data() {
        QTest::addColumn<QString>("plots");  // letters; '>' puts the next plot on the right axis, '+' offsets it by 10
        QTest::addColumn<bool>("useY2");
        QTest::addColumn<bool>("maskLast");  // row 4 of B masked
        QTest::addColumn<double>("xmin");
        QTest::addColumn<double>("xmax");
        QTest::addColumn<double>("ymin");
        QTest::addColumn<double>("ymax");
        // Without data the extent falls back to 0 to 1 on both axes, which puts a text at (0.5,
        // 0.5) and an arrow from (0.3, 0.75) to (0.5, 0.5).
        QTest::newRow("no plots") << "" << false << false << 0.0 << 1.0 << 0.0 << 1.0;
        QTest::newRow("no finite points") << "E" << false << false << 0.0 << 1.0 << 0.0 << 1.0;
        QTest::newRow("one plot") << "B" << false << false << 1.0 << 5.0 << 1.0 << 5.0;
        // The offset moves B from 1 … 5 up to 11 … 15, so the annotation follows the drawn
        // position and not the cell values: the middle is at Y 13.
        QTest::newRow("vertical offset") << "+B" << false << false << 1.0 << 5.0 << 11.0 << 15.0;
        // The plain plot covers Y 1 … 5 and the shifted one 11 … 15. Their union 1 … 15 has its
        // middle at 8, between the two curves.
        QTest::newRow("offset beside plain") << "B+B" << false << false << 1.0 << 5.0 << 1.0 << 15.0;
        // Rows count from zero, so row 4 is the fifth, the point (5, 5). Masking the cell in B
        // takes the whole point away, and the X extent shrinks to 1 … 4 as well.
        QTest::newRow("masked row left out") << "B" << false << true << 1.0 << 4.0 << 1.0 << 4.0;
        // C belongs to the right axis, so its 100 … 500 must not stretch the left Y extent in
        // which annotations are placed.
        QTest::newRow("right axis in use") << "B>C" << true << false << 1.0 << 5.0 << 1.0 << 5.0;
        // With useY2 off the plot's own right-axis flag has no effect: C counts on the left axis,
        // the union is 1 … 500 and the middle lies at 250.5.
        QTest::newRow("right flag without right axis") << "B>C" << false << false << 1.0 << 5.0 << 1.0 << 500.0;
        // Nothing on the left axis: in the middle of what the plot shows, X 1 … 5 of the right-axis
        // plot, Y 0 … 1.
        QTest::newRow("only right-axis plots") << ">C" << true << false << 1.0 << 5.0 << 0.0 << 1.0;
    }
    void placement() {
        QFETCH(QString, plots);
        QFETCH(bool, useY2);
        QFETCH(bool, maskLast);
        QFETCH(double, xmin);
        QFETCH(double, xmax);
        QFETCH(double, ymin);
        QFETCH(double, ymax);
        const double xmid = (xmin + xmax) / 2, ymid = (ymin + ymax) / 2;
        // An arrow starts 30 % across and 75 % up the extent and ends in the middle. For the
        // extent 1 … 5 on both axes that is from (2.2, 4) to (3, 3). The two line kinds store both
        // middle coordinates, not just the one they are drawn at.
        const std::vector<std::pair<AnnotationKind, Placement>> kinds{
            {AnnotationKind::text, {xmid, ymid, 0, 0}},
            {AnnotationKind::arrow, {xmin + 0.3 * (xmax - xmin), ymin + 0.75 * (ymax - ymin), xmid, ymid}},
            {AnnotationKind::verticalLine, {xmid, ymid, 0, 0}},
            {AnnotationKind::horizontalLine, {xmid, ymid, 0, 0}},
        };
        // Each kind gets fresh data and a fresh fixture, so the graph holds exactly one annotation
        // when it is checked.
        for (const auto& [kind, want] : kinds) {
            Data data;
            data.graph.useY2 = useY2;
            bool right = false;
            double offset = 0;
            // Reads the plot letters from left to right. A '>' or '+' only sets a flag for the
            // next letter, and the flags are cleared once that letter has made its plot: "B+B"
            // gives B without an offset, then B again shifted by 10.
            for (QChar c : plots) {
                if (c == '>') {
                    right = true;
                } else if (c == '+') {
                    offset = 10;
                } else {
                    data.plot(c.toLatin1(), right, offset);
                    right = false;
                    offset = 0;
                }
            }
            // The mask has to be set before data.project() copies the sheet. Index 1 is column B.
            if (maskLast) data.sheet.columns[1].masked = std::vector<std::int64_t>{4};
            // Selecting the graph makes it the active one, which addAnnotation() needs as it is
            // given no graph id.
            EditingFixture f(data.project(), sidebar::Graph{data.graph.id});
            // The language is fixed because the text of the annotation depends on it, and "Text"
            // is compared below.
            f->setLanguage(AppLanguage::en);
            f->addAnnotation(kind);
            const auto& notes = f.project().graphs[0].annotations;
            // QVERIFY leaves the test function on failure, which protects the dereference and
            // front() below from an absent or empty list.
            QVERIFY(notes && notes->size() == 1);
            const Annotation& note = notes->front();
            QCOMPARE(note.kind, kind);
            // QCOMPARE compares doubles with a small relative tolerance, so the formulas above
            // need not round exactly as the action does.
            QCOMPARE(note.x, want.x);
            QCOMPARE(note.y, want.y);
            QCOMPARE(note.x2, want.x2);
            QCOMPARE(note.y2, want.y2);
            QCOMPARE(note.text, kind == AnnotationKind::text ? std::string("Text") : std::string());
            const bool line = kind == AnnotationKind::verticalLine || kind == AnnotationKind::horizontalLine;
            QCOMPARE(note.lineStyle, line ? LineStyle::dash : LineStyle::solid);
            QCOMPARE(note.color, RGBAColor::black);
            QCOMPARE(note.lineWidth, 1.0);
            QCOMPARE(note.fontScale, 1.0);
        }
    }

    // On a plot of categories, or one zoomed away from its data, a new annotation of every kind
    // lands inside the window the plot shows: a box plot of columns beside a column of years
    // draws its boxes at 1, 2, 3 …, not near 1979.5, the mean of the years.
    void placementInsideTheWindow_data() {
        // The kind travels as an int and is cast back to PlotKind in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("view");
        // Crosses four plot kinds with two views into eight rows. The line plot is the one kind
        // here with the years on a numeric X axis, so it also guards against treating every plot
        // as categories.
        for (PlotKind kind : {PlotKind::box, PlotKind::violin, PlotKind::column, PlotKind::line})
            for (const char* view : {"whole", "zoomed"})
                QTest::addRow("%s, %s", EnumStrings<PlotKind>::names[static_cast<std::size_t>(kind)].data(), view)
                    << int(kind) << QString(view);
    }
    // Adds all four annotation kinds, renders the graph, and maps each stored coordinate through
    // the axis maps of that rendering, so the check is made in pixels against the area really
    // drawn.
    void placementInsideTheWindow() {
        QFETCH(int, kind);
        QFETCH(QString, view);
        // Years 1952 … 2007 every five years, and life expectancy in three countries.
        Column years = numberColumn("A", "Year", "", ColumnRole::x, 12, 5);
        std::vector<std::optional<double>> cells;
        // k runs from 0 to 11, so the last year is 1952 + 55 = 2007.
        for (int k = 0; k < 12; ++k) cells.emplace_back(1952 + 5 * k);
        years.values = Cells(std::move(cells));
        Worksheet sheet = sheetOf("Life", {years, numberColumn("B", "Chad", "", ColumnRole::y, 12, 4),
                                           numberColumn("C", "Peru", "", ColumnRole::y, 12, 5),
                                           numberColumn("D", "Fiji", "", ColumnRole::y, 12, 6)});
        PlotSpec plot = makePlot();
        plot.kind = PlotKind(kind);
        plot.worksheetID = sheet.id;
        plot.xColumnID = sheet.columns[0].id;
        plot.yColumnID = sheet.columns[1].id;
        // Box and violin plots draw one shape for each entry of boxColumns, at 1, 2 and 3, while
        // the other kinds use the X and Y columns set above.
        if (plot.kind == PlotKind::box || plot.kind == PlotKind::violin)
            plot.boxColumns = std::vector<Uuid>{sheet.columns[1].id, sheet.columns[2].id, sheet.columns[3].id};
        Graph graph = makeGraph("Graph1");
        graph.plots = {plot};
        if (view == "zoomed") {
            // A window beside the data: the plot shows none of it.
            graph.xAxis.autoScale = graph.yAxis.autoScale = false;
            // The line plot has years on X, and 2100 … 2200 lies beyond its last point at 2007.
            // The other kinds use category positions, where 1.5 … 2.5 still contains position 2,
            // so for them it is the Y window that leaves the data out.
            graph.xAxis.min = plot.kind == PlotKind::line ? 2100 : 1.5;
            graph.xAxis.max = plot.kind == PlotKind::line ? 2200 : 2.5;
            // The largest cell is 72, the twelfth row of column D in steps of 6, so a window from
            // 200 up lies above all values.
            graph.yAxis.min = 200;
            graph.yAxis.max = 300;
        }
        Project project;
        project.worksheets = {sheet};
        project.graphs = {graph};
        EditingFixture f(project, sidebar::Graph{graph.id});
        f->setLanguage(AppLanguage::en);
        // The text goes first, so it is the front of the list that is read again at the end.
        for (AnnotationKind note : {AnnotationKind::text, AnnotationKind::arrow, AnnotationKind::verticalLine,
                                    AnnotationKind::horizontalLine})
            f->addAnnotation(note);
        const Graph& made = f.project().graphs[0];
        QCOMPARE(made.annotations->size(), std::size_t(4));

        // Drawn as the canvas draws it: every annotation is drawn, within the plot.
        RecordingContext ctx;
        // The hit map describes what was drawn: the plot area, the maps from data to pixels, and a
        // box for each drawn annotation.
        const HitMap hit = PlotRenderer(made, f.project()).render(ctx, {340, 255});
        const Rect& plotArea = hit.plotArea;
        // True when both coordinates can be mapped and the pixel lies in the plot area, edges
        // included. A coordinate without a pixel counts as outside.
        auto inside = [&](double x, double y) {
            const std::optional<double> px = hit.xMap->map(x), py = hit.yMap->map(y);
            return px && py && *px >= plotArea.minX() && *px <= plotArea.maxX() && *py >= plotArea.minY() &&
                   *py <= plotArea.maxY();
        };
        for (const Annotation& a : *made.annotations) {
            // Names the kind and position in the failure message, since the data row alone does
            // not tell which of the four annotations failed.
            const QString what =
                QString::fromStdString(std::string(EnumStrings<AnnotationKind>::names[std::size_t(a.kind)])) +
                QString(" at (%1, %2)").arg(a.x).arg(a.y);
            QVERIFY2(inside(a.x, a.y), qPrintable(what));
            // Only an arrow uses the second point. The other kinds hold (0, 0) there, which is
            // outside the zoomed windows.
            if (a.kind == AnnotationKind::arrow) QVERIFY2(inside(a.x2, a.y2), qPrintable(what));
            // A position inside the window does not prove that anything was drawn, so the
            // annotation is also looked up by id among the boxes the renderer reported.
            QVERIFY2(std::any_of(hit.annotations.begin(), hit.annotations.end(),
                                 [&](const HitMap::AnnotationBox& box) { return box.annotationID == a.id; }),
                     qPrintable(what + " is not drawn"));
        }
        // On categories, in the middle of the category axis: between the second and third box.
        const Annotation& text = made.annotations->front();
        if ((plot.kind == PlotKind::box || plot.kind == PlotKind::violin) && view == "whole") QCOMPARE(text.x, 2.0);
    }

    void textFollowsTheLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::newRow("en") << static_cast<int>(AppLanguage::en) << "Text";
        QTest::newRow("zh") << static_cast<int>(AppLanguage::zh) << "文字";
        QTest::newRow("ja") << static_cast<int>(AppLanguage::ja) << "テキスト";
    }
    // The text is looked up once, when the annotation is made, and stored in it. The second
    // comparison ties the stored text to the entry "Text" in the language the state has resolved.
    void textFollowsTheLanguage() {
        QFETCH(int, language);
        QFETCH(QString, text);
        Data data;
        EditingFixture f(data.project(), sidebar::Graph{data.graph.id});
        f->setLanguage(AppLanguage(static_cast<AppLanguage::Case>(language)));
        f->addAnnotation(AnnotationKind::text);
        QCOMPARE(QString::fromStdString(f.project().graphs[0].annotations->front().text), text);
        QCOMPARE(L10n::text("Text", f->language().resolved()), text);
    }

    void stateChangesInOrderAndOneStep() {
        Data data;
        data.plot('B');
        // Every argument differs from what a new annotation would get, so comparing with it later
        // shows that the existing one was left untouched.
        Annotation old(Uuid::random(), AnnotationKind::arrow, 1, 2, 3, 4, "", RGBAColor::black, 1, LineStyle::dot, 1);
        data.graph.annotations = std::vector<Annotation>{old};
        Project project = data.project();
        // A second graph, selected at first, shows that the annotation goes to the last active
        // graph and not simply to any graph that was selected once.
        project.graphs.push_back(makeGraph("Other"));
        EditingFixture f(project, sidebar::Graph{project.graphs[1].id});
        // The active graph is the last one selected while the other is not: select it through
        // lastGraphID after the selection went to a worksheet.
        f->setSelection(sidebar::Worksheet{data.sheet.id});
        f->setLastGraphID(data.graph.id);
        // Both flags start off so that the action has to switch them on and their signals can
        // appear in the recorded order.
        f->setShowInspector(false);
        f->setIsDirty(false);
        // The setup's turn ends before the signals are connected and the steps are counted, so
        // neither includes it.
        endTurn();
        std::vector<QString> order;
        // Makes one slot per signal that appends the given name. The list is captured by reference
        // so that all slots write to the same one, while the name is a pointer to a string literal
        // and can be copied.
        const auto record = [&](const char* name) { return [&order, name] { order.push_back(name); }; };
        connect(f.state.state.get(), &AppState::projectChanged, this, record("project"));
        connect(f.state.state.get(), &AppState::selectionDidChange, this, record("selection"));
        connect(f.state.state.get(), &AppState::graphTargetChanged, this, record("graphTarget"));
        connect(f.state.state.get(), &AppState::showInspectorChanged, this, record("showInspector"));
        connect(f.state.state.get(), &AppState::isDirtyChanged, this, record("isDirty"));
        // Connected although it is missing from the expected list: the last graph is already this
        // one, so a signal here would make the comparison fail.
        connect(f.state.state.get(), &AppState::lastGraphIDChanged, this, record("lastGraphID"));
        const std::size_t before = f.steps();
        f->addAnnotation(AnnotationKind::horizontalLine);
        // Comparing the whole list checks the order and also that no signal came twice.
        QCOMPARE(order, (std::vector<QString>{"project", "selection", "graphTarget", "showInspector", "isDirty"}));
        const auto& notes = *f.project().graphs[0].annotations;
        QCOMPARE(notes.size(), std::size_t(2));
        QCOMPARE(notes[0], old);
        QCOMPARE(f->selection(), std::optional<SidebarItem>(sidebar::Graph{data.graph.id}));
        // The new annotation is appended after the old one and becomes the target, ready to be
        // edited in the inspector.
        QCOMPARE(f->graphTarget(), GraphTarget(target::Annotation{notes[1].id}));
        QVERIFY(f->showInspector());
        QVERIFY(f->isDirty());
        endTurn();
        QCOMPARE(f.steps(), before + 1);
        f->undo();
        // The single undo removes the new annotation and leaves the old one.
        QCOMPARE(f.project().graphs[0].annotations->size(), std::size_t(1));
    }

    // A worksheet is selected and no last graph was set, so there is no graph to fall back on.
    void noActiveGraphDoesNothing() {
        Data data;
        EditingFixture f(data.project(), sidebar::Worksheet{data.sheet.id});
        f->addAnnotation(AnnotationKind::text);
        // The list stays absent; an empty list would already be a change to the document.
        QVERIFY(!f.project().graphs[0].annotations);
        QVERIFY(!f->isDirty());
    }

    // moveAnnotation() finds the entry by its id and stores the given value whole, so text and
    // line style change along with the position, and the entry keeps its place in the list.
    void moveReplacesTheWholeAnnotation() {
        Data data;
        const Annotation first(Uuid::random(), AnnotationKind::text, 1, 1, 0, 0, "a", RGBAColor::black, 1,
                               LineStyle::solid, 1);
        const Annotation second(Uuid::random(), AnnotationKind::arrow, 2, 2, 3, 3, "", RGBAColor::black, 1,
                                LineStyle::solid, 1);
        data.graph.annotations = std::vector<Annotation>{first, second};
        EditingFixture f(data.project());
        Annotation moved = second;
        moved.x = 7;
        moved.y2 = 9;
        moved.text = "edited";
        moved.lineStyle = LineStyle::dashDot;
        f->moveAnnotation(data.graph.id, moved);
        QCOMPARE(*f.project().graphs[0].annotations, (std::vector<Annotation>{first, moved}));
        QVERIFY(f->isDirty());
        endTurn();
        f.state.advance(0.3);
        // The first move's changes are still in this copy, as a drag sends the full annotation
        // each time.
        moved.x = 8;
        f->moveAnnotation(data.graph.id, moved);
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));  // one drag, one step
        f->undo();
        // Undo returns to the state before the first move, not to the position x = 7 in between.
        QCOMPARE(*f.project().graphs[0].annotations, (std::vector<Annotation>{first, second}));
    }

    // In the last row the list belongs to a graph that is still there, and an unknown graph id
    // must not change it.
    void moveOfSomethingGoneDoesNothing_data() {
        QTest::addColumn<bool>("graphThere");
        QTest::addColumn<bool>("listThere");
        QTest::newRow("annotation deleted") << true << true;
        QTest::newRow("no annotations") << true << false;
        QTest::newRow("graph deleted") << false << true;
    }
    void moveOfSomethingGoneDoesNothing() {
        QFETCH(bool, graphThere);
        QFETCH(bool, listThere);
        Data data;
        const Annotation kept(Uuid::random(), AnnotationKind::text, 1, 1, 0, 0, "", RGBAColor::black, 1,
                              LineStyle::solid, 1);
        if (listThere) data.graph.annotations = std::vector<Annotation>{kept};
        EditingFixture f(data.project());
        Annotation gone = kept;
        // A new id makes the copy unknown to the list although all its other fields match the kept
        // one, so a match by content would be noticed.
        gone.id = Uuid::random();
        f->moveAnnotation(graphThere ? data.graph.id : Uuid::random(), gone);
        // Comparing the optionals tells an absent list from an empty one, so a failed move may not
        // create a list either.
        QCOMPARE(f.project().graphs[0].annotations,
                 listThere ? std::optional<std::vector<Annotation>>(std::vector<Annotation>{kept}) : std::nullopt);
        QVERIFY(!f->isDirty());
        QCOMPARE(f.steps(), std::size_t(0));
    }
};

// The Q_OBJECT class stands in a source file, so the moc output has to be included after it, at
// the end of the file.
LUMETRAX_TEST_MAIN(AnnotationActionsTest)

}  // namespace annotation_actions_test

#include "AnnotationActionsTest.moc"
