// Layout pages: the grid cells (spacing, no outer margin, the 10-point minimum), free item frames,
// the white page, each graph drawn in its frame, and panels naming no graph skipped.
#include <QtTest>

#include <cmath>
#include <variant>
#include <vector>

#include "app/render/LayoutRenderer.hpp"
#include "app/render/PlotFixtures.hpp"
#include "app/render/RecordingContext.hpp"

using namespace lumetrax;
using namespace lumetrax::testing;

// QFETCH and addColumn carry the expected rectangles through QVariant, which needs this type
// registered. The macro specialises a Qt template, so it has to stand at global scope, outside the
// namespace below.
Q_DECLARE_METATYPE(std::vector<Rect>)

namespace {

// Points per centimetre, about 28.35: layouts are given in centimetres, the drawn rectangles in
// points.
constexpr double k = 72 / 2.54;

// Expected and actual values may round differently in the last bits, so each component may be off
// by up to 1e-9 points.
bool near(const Rect& a, const Rect& b) {
    return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 && std::abs(a.width - b.width) < 1e-9 &&
           std::abs(a.height - b.height) < 1e-9;
}

// The graph is held twice: the copy in the project is there for the renderer to look up, the one
// beside it gives tests the id to put in a panel.
struct Fixture {
    Project project;
    Graph graph;
};

Fixture oneGraph() {
    SheetBuilder b;
    const Uuid x = b.add({0.0, 1.0, 2.0});
    const Uuid y = b.add({1.0, 3.0, 2.0});
    Fixture f;
    // Pushed only after both columns are added, since the project gets the sheet as it stands at
    // this moment.
    f.project.worksheets.push_back(b.sheet);
    f.graph = graphOf({plotOf(PlotKind::line, b.sheet, x, y)});
    f.project.graphs.push_back(f.graph);
    return f;
}

// The frames panels were drawn in: each a translation followed at once by a clip at the origin.
std::vector<Rect> panelFrames(const RecordingContext& ctx) {
    std::vector<Rect> frames;
    const auto& calls = ctx.calls();
    // Written as i + 1 < size so that an empty recording ends the loop at once; size() - 1 would
    // wrap round.
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
        const auto* t = std::get_if<RecordingContext::TranslateBy>(&calls[i]);
        const auto* c = std::get_if<RecordingContext::Clip>(&calls[i + 1]);
        // The translation gives the frame's corner and the clip its size. Translations are not
        // summed, so this holds only while each panel starts from the page's own origin.
        if (t && c && c->rect.x == 0 && c->rect.y == 0) frames.push_back({t->dx, t->dy, c->rect.width, c->rect.height});
    }
    return frames;
}

}  // namespace

// Checks both the rectangles the renderer returns and the calls stored by a recording context; no
// pixels are compared.
class LayoutRendererTest : public QObject {
    Q_OBJECT

private slots:
    void cellRects_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("spacingCM");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<std::vector<Rect>>("expected");
        const double s = 0.5 * k;
        // One gap is taken off before halving: 300 − 14.17 leaves two columns of 142.91 points,
        // the second starting at 157.09. Cells are listed row by row.
        const double w = (300 - s) / 2;
        QTest::newRow("2 x 2 with spacing") << 2 << 2 << 0.5 << 300.0 << 200.0
                                            << std::vector<Rect>{{0, 0, w, (200 - s) / 2},
                                                                 {w + s, 0, w, (200 - s) / 2},
                                                                 {0, (200 - s) / 2 + s, w, (200 - s) / 2},
                                                                 {w + s, (200 - s) / 2 + s, w, (200 - s) / 2}};
        // Were −1 cm used as it is, the two gaps would widen each cell to about 118.9 points
        // instead of 100.
        QTest::newRow("negative spacing counts as none")
            << 1 << 3 << -1.0 << 300.0 << 100.0
            << std::vector<Rect>{{0, 0, 100, 100}, {100, 0, 100, 100}, {200, 0, 100, 100}};
        // Both 5 and 5 / 2 are raised to 10, so the second row starts at 10, beyond the 5-point
        // page.
        QTest::newRow("tiny page gives 10 pt cells")
            << 2 << 1 << 0.0 << 5.0 << 5.0 << std::vector<Rect>{{0, 0, 10, 10}, {0, 10, 10, 10}};
        QTest::newRow("no rows") << 0 << 2 << 0.2 << 300.0 << 200.0 << std::vector<Rect>{};
    }
    void cellRects() {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(double, spacingCM);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(std::vector<Rect>, expected);
        FigureLayout l;
        l.rows = rows;
        l.columns = columns;
        l.spacingCM = spacingCM;
        const std::vector<Rect> cells = LayoutRenderer(l, Project{}).cellRects({width, height});
        // A failed QCOMPARE leaves the test, so the loop below can't index past the expected list.
        QCOMPARE(cells.size(), expected.size());
        for (std::size_t i = 0; i < cells.size(); ++i)
            QVERIFY2(near(cells[i], expected[i]), qPrintable(QString::number(i)));
    }

    // A 2 × 2 grid (g, empty, deleted, g): the page white first, g drawn in cells 0 and 3 only,
    // and all four cells returned.
    void gridDrawsNamedGraphsOnly() {
        const Fixture f = oneGraph();
        FigureLayout l(Uuid::random(), "Figure1", 2, 2, {f.graph.id, std::nullopt, Uuid::random(), f.graph.id}, 10, 8,
                       8, PanelLabelStyle::none, 0);
        RecordingContext ctx;
        const Size size{10 * k, 8 * k};
        const LayoutRenderer renderer(l, f.project);
        const std::vector<Rect> cells = renderer.render(ctx, size);
        QCOMPARE(cells.size(), std::size_t(4));
        const auto& calls = ctx.calls();
        // Guards the two indexed calls that follow; std::get would also throw if either were of
        // another kind.
        QVERIFY(calls.size() > 2);
        QCOMPARE(std::get<RecordingContext::SetFillColor>(calls[0]).color, Color::white());
        QVERIFY(near(std::get<RecordingContext::Fill>(calls[1]).rect, {0, 0, size.width, size.height}));
        const std::vector<Rect> frames = panelFrames(ctx);
        QCOMPARE(frames.size(), std::size_t(2));
        QVERIFY(near(frames[0], cells[0]));
        // Skipped panels keep their cells but record no frame, so the second frame belongs to cell
        // 3.
        QVERIFY(near(frames[1], cells[3]));
    }

    // Free items in stored order; an item naming no graph is skipped, a flat one gets 10 points.
    void freeItems() {
        const Fixture f = oneGraph();
        FigureLayout l(Uuid::random(), "Figure1", 1, 1, {}, 10, 8, 8, PanelLabelStyle::none, 0);
        l.freeform = true;
        l.items = std::vector<LayoutItem>{{Uuid::random(), f.graph.id, 1, 2, 4, 3},
                                          {Uuid::random(), Uuid::random(), 5, 1, 4, 3},
                                          {Uuid::random(), f.graph.id, 5, 5, 4, 0.1}};
        RecordingContext ctx;
        const std::vector<Rect> rects = LayoutRenderer(l, f.project).render(ctx, {10 * k, 8 * k});
        // The item naming no graph still has its rectangle returned, so results match the items by
        // index while the frames count only what was drawn.
        QCOMPARE(rects.size(), std::size_t(3));
        QVERIFY(near(rects[0], {1 * k, 2 * k, 4 * k, 3 * k}));
        QVERIFY(near(rects[1], {5 * k, 1 * k, 4 * k, 3 * k}));
        const std::vector<Rect> frames = panelFrames(ctx);
        QCOMPARE(frames.size(), std::size_t(2));
        QVERIFY(near(frames[0], rects[0]));
        // 0.1 cm is about 2.83 points, below the minimum, so the height becomes 10.
        QVERIFY(near(frames[1], {5 * k, 5 * k, 4 * k, 10}));
    }

    // Every panel's save has its restore: the page's state is as the caller left it.
    void statesBalanced() {
        const Fixture f = oneGraph();
        FigureLayout l(Uuid::random(), "Figure1", 1, 2, {f.graph.id, f.graph.id}, 10, 8, 8, PanelLabelStyle::none, 0.2);
        RecordingContext ctx;
        LayoutRenderer(l, f.project).render(ctx, {10 * k, 8 * k});
        int depth = 0;
        for (const auto& call : ctx.calls()) {
            if (std::holds_alternative<RecordingContext::SaveGState>(call)) ++depth;
            if (std::holds_alternative<RecordingContext::RestoreGState>(call)) --depth;
            // Checked at every call, as a restore ahead of its save would still add up to zero at
            // the end.
            QVERIFY(depth >= 0);
        }
        QCOMPARE(depth, 0);
    }
};

QTEST_GUILESS_MAIN(LayoutRendererTest)
#include "LayoutRendererTest.moc"
