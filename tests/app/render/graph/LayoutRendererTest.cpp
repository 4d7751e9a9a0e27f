// Layout pages: the grid cells (spacing, no outer margin, the 10-point minimum, damaged counts),
// free item frames, the white page, each graph drawn in its frame at the layout's font size
// below the letter band, panel letters over grid and free pages, linked X axes, a cancelled
// drawing stopping between panels, and pages exported to PDF, SVG and PNG.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/DensePages.hpp"
#include "app/render/graph/PlotFixtures.hpp"
#include "app/render/graph/page/LayoutRenderer.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/output/RecordingContext.hpp"
#include "core/model/AxisScale.hpp"
#include "core/model/TaskControl.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"

namespace layout_renderer_test {

using namespace lumetrax;
using namespace lumetrax::testing;

}  // namespace layout_renderer_test
Q_DECLARE_METATYPE(std::vector<lumetrax::Rect>)
Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(lumetrax::PanelLabelStyle)
namespace layout_renderer_test {

namespace {

constexpr double k = 72 / 2.54;

bool near(const Rect& a, const Rect& b) {
    return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 && std::abs(a.width - b.width) < 1e-9 &&
           std::abs(a.height - b.height) < 1e-9;
}

struct Fixture {
    Project project;
    Graph graph;
};

Fixture oneGraph() {
    SheetBuilder b;
    const Uuid x = b.add({0.0, 1.0, 2.0});
    const Uuid y = b.add({1.0, 3.0, 2.0});
    Fixture f;
    f.project.worksheets.push_back(b.sheet);
    f.graph = graphOf({plotOf(PlotKind::line, b.sheet, x, y)});
    f.project.graphs.push_back(f.graph);
    return f;
}

// The frames panels were drawn in: each a translation followed at once by a clip at the origin.
std::vector<Rect> panelFrames(const RecordingContext& ctx) {
    std::vector<Rect> frames;
    const auto& calls = ctx.calls();
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
        const auto* t = std::get_if<RecordingContext::TranslateBy>(&calls[i]);
        const auto* c = std::get_if<RecordingContext::Clip>(&calls[i + 1]);
        if (t && c && c->rect.x == 0 && c->rect.y == 0) frames.push_back({t->dx, t->dy, c->rect.width, c->rect.height});
    }
    return frames;
}

// A panel as the page drew it: the frame it was translated and clipped to and the calls made
// inside, between the save and its restore.
struct Panel {
    Rect frame;
    std::vector<RecordingContext::Call> inner;
};

std::vector<Panel> panels(const RecordingContext& ctx) {
    std::vector<Panel> found;
    const auto& calls = ctx.calls();
    int depth = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (std::holds_alternative<RecordingContext::SaveGState>(calls[i])) {
            if (depth == 0 && i + 2 < calls.size()) {
                const auto* t = std::get_if<RecordingContext::TranslateBy>(&calls[i + 1]);
                const auto* c = std::get_if<RecordingContext::Clip>(&calls[i + 2]);
                if (t && c) {
                    Panel p{{t->dx, t->dy, c->rect.width, c->rect.height}, {}};
                    int inner = 1;
                    std::size_t j = i + 3;
                    for (; j < calls.size(); ++j) {
                        if (std::holds_alternative<RecordingContext::SaveGState>(calls[j])) ++inner;
                        if (std::holds_alternative<RecordingContext::RestoreGState>(calls[j]) && --inner == 0) break;
                        p.inner.push_back(calls[j]);
                    }
                    found.push_back(std::move(p));
                    i = j;
                    continue;
                }
            }
            ++depth;
        } else if (std::holds_alternative<RecordingContext::RestoreGState>(calls[i])) {
            --depth;
        }
    }
    return found;
}

// The texts the page itself drew, outside every panel: the letters.
std::vector<RecordingContext::DrawText> letters(const RecordingContext& ctx) {
    std::vector<RecordingContext::DrawText> found;
    int depth = 0;
    for (const auto& call : ctx.calls()) {
        if (std::holds_alternative<RecordingContext::SaveGState>(call)) ++depth;
        if (std::holds_alternative<RecordingContext::RestoreGState>(call)) --depth;
        if (const auto* t = std::get_if<RecordingContext::DrawText>(&call); t && depth == 0) found.push_back(*t);
    }
    return found;
}

// The drawn box of every text of the page, measured as the page drew it, through the transforms
// in force; the page's own (outside every panel, the letters) apart from the panels' texts.
struct TextBoxes {
    std::vector<Rect> letters;
    std::vector<Rect> panels;
};

TextBoxes textBoxes(const RecordingContext& ctx, const TextService& texts) {
    TextBoxes boxes;
    std::vector<AffineTransform> saved;
    AffineTransform now;
    for (const auto& call : ctx.calls()) {
        if (std::holds_alternative<RecordingContext::SaveGState>(call)) saved.push_back(now);
        if (std::holds_alternative<RecordingContext::RestoreGState>(call) && !saved.empty()) {
            now = saved.back();
            saved.pop_back();
        }
        if (const auto* t = std::get_if<RecordingContext::TranslateBy>(&call))
            now = AffineTransform::translation(t->dx, t->dy).concatenating(now);
        if (const auto* s = std::get_if<RecordingContext::ScaleBy>(&call))
            now = AffineTransform::scaling(s->sx, s->sy).concatenating(now);
        if (const auto* r = std::get_if<RecordingContext::Rotate>(&call))
            now = AffineTransform::rotation(r->radians).concatenating(now);
        if (const auto* t = std::get_if<RecordingContext::DrawText>(&call)) {
            const Size size = texts.size(t->text);
            (saved.empty() ? boxes.letters : boxes.panels)
                .push_back(now.apply(Rect{t->at.x, t->at.y, size.width, size.height}));
        }
    }
    return boxes;
}

bool overlap(const Rect& a, const Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// What the plot renderer draws for the graph at that size on its own.
std::vector<RecordingContext::Call> drawnAlone(const Graph& graph, const Project& project, Size size,
                                               const TextService& texts) {
    RecordingContext ctx;
    PlotRenderer renderer(graph, project, 0);
    renderer.textService = &texts;
    renderer.render(ctx, size);
    return ctx.calls();
}

// Worksheet with x in one column and y = x + 1 in the next; the graph plots them as a line.
struct Sheet {
    Worksheet sheet;
    Uuid x, y;
};

Sheet sheetOf(std::vector<std::optional<double>> xs) {
    SheetBuilder b;
    std::vector<std::optional<double>> ys;
    for (const auto& x : xs) ys.push_back(x ? std::optional<double>(*x + 1) : std::nullopt);
    Sheet s;
    s.x = b.add(xs);
    s.y = b.add(ys);
    s.sheet = b.sheet;
    return s;
}

Graph lineGraph(const Sheet& s, std::string name) {
    Graph g = graphOf({plotOf(PlotKind::line, s.sheet, s.x, s.y)});
    g.name = std::move(name);
    return g;
}

FigureLayout gridOf(std::int64_t rows, std::int64_t columns, std::vector<std::optional<Uuid>> cells,
                    PanelLabelStyle style) {
    FigureLayout l;
    l.id = Uuid::random();
    l.rows = rows;
    l.columns = columns;
    l.panels = std::move(cells);
    l.widthCM = 12;
    l.heightCM = 10;
    l.fontSize = 10;
    l.labelStyle = style;
    l.spacingCM = 0.2;
    return l;
}

std::vector<std::string> strings(const std::vector<RecordingContext::DrawText>& texts) {
    std::vector<std::string> out;
    for (const auto& t : texts) out.push_back(t.text.string());
    return out;
}

}  // namespace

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
        const double w = (300 - s) / 2;
        QTest::newRow("2 x 2 with spacing") << 2 << 2 << 0.5 << 300.0 << 200.0
                                            << std::vector<Rect>{{0, 0, w, (200 - s) / 2},
                                                                 {w + s, 0, w, (200 - s) / 2},
                                                                 {0, (200 - s) / 2 + s, w, (200 - s) / 2},
                                                                 {w + s, (200 - s) / 2 + s, w, (200 - s) / 2}};
        QTest::newRow("negative spacing counts as none")
            << 1 << 3 << -1.0 << 300.0 << 100.0
            << std::vector<Rect>{{0, 0, 100, 100}, {100, 0, 100, 100}, {200, 0, 100, 100}};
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
        QVERIFY(calls.size() > 2);
        QCOMPARE(std::get<RecordingContext::SetFillColor>(calls[0]).color, Color::white());
        QVERIFY(near(std::get<RecordingContext::Fill>(calls[1]).rect, {0, 0, size.width, size.height}));
        const std::vector<Rect> frames = panelFrames(ctx);
        QCOMPARE(frames.size(), std::size_t(2));
        QVERIFY(near(frames[0], cells[0]));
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
        QCOMPARE(rects.size(), std::size_t(3));
        QVERIFY(near(rects[0], {1 * k, 2 * k, 4 * k, 3 * k}));
        QVERIFY(near(rects[1], {5 * k, 1 * k, 4 * k, 3 * k}));
        const std::vector<Rect> frames = panelFrames(ctx);
        QCOMPARE(frames.size(), std::size_t(2));
        QVERIFY(near(frames[0], rects[0]));
        QVERIFY(near(frames[1], {5 * k, 5 * k, 4 * k, 10}));
    }

    // Work nobody waits for any more stops before its next panel: a worker's drawing of a canvas
    // page that was replaced, an export that was cancelled. Without a cancelled task every panel
    // is drawn.
    void cancelledDrawingStopsBeforeTheNextPanel() {
        const Fixture f = oneGraph();
        FigureLayout l(Uuid::random(), "Figure1", 1, 2, {f.graph.id, f.graph.id}, 10, 8, 8, PanelLabelStyle::none, 0);
        RecordingContext drawn;
        LayoutRenderer(l, f.project).render(drawn, {10 * k, 8 * k});
        QCOMPARE(panelFrames(drawn).size(), std::size_t(2));

        TaskControl::State task;
        task.cancel();
        const TaskControl::Scope scope(task);
        RecordingContext stopped;
        bool cancelled = false;
        try {
            LayoutRenderer(l, f.project).render(stopped, {10 * k, 8 * k});
        } catch (const TaskControl::Cancelled&) {
            cancelled = true;
        }
        QVERIFY(cancelled);
        QVERIFY(panelFrames(stopped).empty());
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
            QVERIFY(depth >= 0);
        }
        QCOMPARE(depth, 0);
    }

    // A grid whose panels are all empty: white, no letters, every cell still returned.
    void emptyGridIsWhite() {
        const FixedTextService fixed;
        FigureLayout l = gridOf(2, 3, std::vector<std::optional<Uuid>>(6), PanelLabelStyle::parenLower);
        LayoutRenderer renderer(l, Project{});
        renderer.textService = &fixed;
        RecordingContext ctx;
        const Size size{12 * k, 10 * k};
        QCOMPARE(renderer.render(ctx, size).size(), std::size_t(6));
        QCOMPARE(ctx.calls().size(), std::size_t(2));
        QVERIFY(near(std::get<RecordingContext::Fill>(ctx.calls()[1]).rect, {0, 0, size.width, size.height}));
    }

    // Letters run over the panels drawn, in cell order: empty cells and deleted graphs take none.
    void lettersSkipEmptyAndDeletedCells_data() {
        QTest::addColumn<int>("emptyAt");
        QTest::addColumn<int>("deletedAt");
        QTest::addColumn<std::vector<int>>("letteredCells");
        QTest::newRow("g1, empty, g2, g3") << 1 << -1 << std::vector<int>{0, 2, 3};
        QTest::newRow("g1, deleted, empty, g3") << 2 << 1 << std::vector<int>{0, 3};
    }
    void lettersSkipEmptyAndDeletedCells() {
        QFETCH(int, emptyAt);
        QFETCH(int, deletedAt);
        QFETCH(std::vector<int>, letteredCells);
        Fixture f = oneGraph();
        // A title keeps the graph's Y tick labels below the letters, and lies in the middle: nothing
        // of the graph is where the letters go, and they stand at their places.
        f.project.graphs[0].title = "T";
        f.project.graphs[0].showTitle = true;
        std::vector<std::optional<Uuid>> cells(4, f.graph.id);
        cells[static_cast<std::size_t>(emptyAt)] = std::nullopt;
        if (deletedAt >= 0) cells[static_cast<std::size_t>(deletedAt)] = Uuid::random();
        const FixedTextService fixed;
        LayoutRenderer renderer(gridOf(2, 2, cells, PanelLabelStyle::parenLower), f.project);
        renderer.textService = &fixed;
        RecordingContext ctx;
        const std::vector<Rect> rects = renderer.render(ctx, {12 * k, 10 * k});
        const auto drawn = letters(ctx);
        QCOMPARE(drawn.size(), letteredCells.size());
        const std::vector<std::string> expected{"(a)", "(b)", "(c)"};
        for (std::size_t n = 0; n < drawn.size(); ++n) {
            const Rect& cell = rects[static_cast<std::size_t>(letteredCells[n])];
            QCOMPARE(drawn[n].text.string(), expected[n]);
            QCOMPARE(drawn[n].at, (Point{cell.x + 1, cell.y}));
            // "Arial" bold at 1.2 times the layout's 10 points, black.
            QCOMPARE(drawn[n].text.runs.size(), std::size_t(1));
            const Font& font = *drawn[n].text.runs[0].font;
            QCOMPARE(font.family, std::string("Arial"));
            QVERIFY(font.bold);
            QCOMPARE(font.size, 12.0);
            QCOMPARE(*drawn[n].text.runs[0].color, Color::black());
        }
        QCOMPARE(panels(ctx).size(), letteredCells.size());
    }

    // A letter stays where it belongs, 1 point inside its panel's top left corner: the panel's
    // graph keeps its texts clear of it (the top Y tick label, which stood there, comes down with
    // the plot's top); the page's letters and the panels' texts never overlap.
    void lettersKeepClearOfThePanelsTexts_data() {
        QTest::addColumn<bool>("free");
        QTest::newRow("grid") << false;
        QTest::newRow("free") << true;
    }
    void lettersKeepClearOfThePanelsTexts() {
        QFETCH(bool, free);
        const Fixture f = oneGraph();
        const FixedTextService fixed;
        FigureLayout layout =
            gridOf(2, 2, std::vector<std::optional<Uuid>>(4, f.graph.id), PanelLabelStyle::parenLower);
        if (free) {
            layout.freeform = true;
            layout.items = std::vector<LayoutItem>{{Uuid::random(), f.graph.id, 0.5, 0.5, 5, 4},
                                                   {Uuid::random(), f.graph.id, 6, 0.5, 5, 4},
                                                   {Uuid::random(), f.graph.id, 0.5, 5, 5, 4},
                                                   {Uuid::random(), f.graph.id, 6, 5, 5, 4}};
        }
        LayoutRenderer renderer(layout, f.project);
        renderer.textService = &fixed;
        RecordingContext ctx;
        const std::vector<Rect> cells = renderer.render(ctx, {12 * k, 10 * k});
        const TextBoxes boxes = textBoxes(ctx, fixed);
        QCOMPARE(boxes.letters.size(), std::size_t(4));
        for (std::size_t n = 0; n < 4; ++n) {
            const Rect& letter = boxes.letters[n];
            const Rect& cell = cells[n];
            QCOMPARE(letter.x, cell.x + 1);
            QCOMPARE(letter.y, cell.y);
            for (const Rect& t : boxes.panels) QVERIFY(!overlap(t, letter));
            // The top Y label, right under the letter.
            QVERIFY(std::any_of(boxes.panels.begin(), boxes.panels.end(), [&](const Rect& t) {
                return t.minX() < letter.maxX() && t.maxX() > letter.minX() && t.minY() >= letter.maxY() &&
                       t.minY() < letter.maxY() + letter.height;
            }));
        }
    }

    // Where a text of the panel stands in the letter's place all the same, the letter moves right
    // along the panel's top edge just past it (and past the texts it meets on the way), as long as
    // it stays within the panel; else it keeps its place.
    void letterMovesPastTexts_data() {
        QTest::addColumn<QList<QRectF>>("texts");
        QTest::addColumn<double>("x");
        const QRectF label(0, 0, 20, 12);
        QTest::newRow("clear") << QList<QRectF>{{30, 2, 10, 8}} << 1.0;
        QTest::newRow("below the letter's line") << QList<QRectF>{{0, 12, 40, 8}} << 1.0;
        QTest::newRow("one text") << QList<QRectF>{{0, 2, 10, 8}} << 11.0;
        QTest::newRow("two texts in a row") << QList<QRectF>{{15, 2, 10, 8}, {0, 2, 10, 8}} << 26.0;
        QTest::newRow("a gap too narrow") << QList<QRectF>{{0, 2, 10, 8}, {25, 2, 10, 8}} << 36.0;
        QTest::newRow("no room in the panel") << QList<QRectF>{{0, 2, 90, 8}} << 1.0;
    }
    void letterMovesPastTexts() {
        QFETCH(QList<QRectF>, texts);
        QFETCH(double, x);
        std::vector<Rect> boxes;
        for (const QRectF& r : texts) boxes.push_back({r.x(), r.y(), r.width(), r.height()});
        const Point at = LayoutRenderer::labelOrigin({0, 0, 100, 80}, {20, 12}, boxes);
        QCOMPARE(at.x, x);
        QCOMPARE(at.y, 0.0);
    }

    // The 27th drawn panel starts the alphabet again.
    void lettersRepeatAfterZ() {
        const Fixture f = oneGraph();
        const FixedTextService fixed;
        LayoutRenderer renderer(gridOf(6, 6, std::vector<std::optional<Uuid>>(36, f.graph.id), PanelLabelStyle::upper),
                                f.project);
        renderer.textService = &fixed;
        RecordingContext ctx;
        renderer.render(ctx, {12 * k, 10 * k});
        const std::vector<std::string> drawn = strings(letters(ctx));
        QCOMPARE(drawn.size(), std::size_t(36));
        QCOMPARE(drawn[0], std::string("A"));
        QCOMPARE(drawn[25], std::string("Z"));
        QCOMPARE(drawn[26], std::string("A"));
        QCOMPARE(drawn[35], std::string("J"));
    }

    // Without letters the graph fills its cell; with them it starts one band lower, the band being
    // 0.55 of the letter font's full line (fixed metrics: 0.8 up, 0.2 down of 12 points).
    void graphBelowLetterBand_data() {
        QTest::addColumn<PanelLabelStyle>("style");
        QTest::addColumn<double>("band");
        QTest::newRow("none") << PanelLabelStyle::none << 0.0;
        QTest::newRow("lower") << PanelLabelStyle::lower << 0.55 * 12.0;
        QTest::newRow("parenLower") << PanelLabelStyle::parenLower << 0.55 * 12.0;
    }
    void graphBelowLetterBand() {
        QFETCH(PanelLabelStyle, style);
        QFETCH(double, band);
        const Fixture f = oneGraph();
        const FixedTextService fixed;
        LayoutRenderer renderer(gridOf(1, 2, {f.graph.id, f.graph.id}, style), f.project);
        renderer.textService = &fixed;
        QCOMPARE(renderer.labelBand(), band);
        RecordingContext ctx;
        const std::vector<Rect> cells = renderer.render(ctx, {12 * k, 10 * k});
        const std::vector<Panel> drawn = panels(ctx);
        QCOMPARE(drawn.size(), std::size_t(2));
        for (std::size_t i = 0; i < 2; ++i) {
            const Rect& c = cells[i];
            QVERIFY(near(drawn[i].frame, {c.x, c.y + band, c.width, c.height - band}));
        }
    }

    // Each graph is laid out anew for its area in the layout's font size: the panel holds exactly
    // what the plot renderer draws for the graph at that size and font size alone.
    void panelsUseLayoutFontSize() {
        Fixture f = oneGraph();
        f.project.graphs[0].fontSize = 20;
        const FixedTextService fixed;
        LayoutRenderer renderer(gridOf(1, 1, {f.graph.id}, PanelLabelStyle::none), f.project);
        renderer.textService = &fixed;
        RecordingContext ctx;
        renderer.render(ctx, {12 * k, 10 * k});
        const std::vector<Panel> drawn = panels(ctx);
        QCOMPARE(drawn.size(), std::size_t(1));
        Graph at10 = f.project.graphs[0];
        at10.fontSize = 10;
        const Size area{drawn[0].frame.width, drawn[0].frame.height};
        QVERIFY(drawn[0].inner == drawnAlone(at10, f.project, area, fixed));
        QVERIFY(drawn[0].inner != drawnAlone(f.project.graphs[0], f.project, area, fixed));
    }

    // Linked X axes on stacked panels: a graph with another below hides its X labels, the lowest
    // shows them, also when its own setting hid them.
    void linkedStackHidesUpperLabels_data() {
        QTest::addColumn<bool>("bottomFilled");
        QTest::addColumn<bool>("topHidden");
        QTest::newRow("both cells") << true << true;
        QTest::newRow("bottom empty") << false << false;
    }
    void linkedStackHidesUpperLabels() {
        QFETCH(bool, bottomFilled);
        QFETCH(bool, topHidden);
        const Sheet s = sheetOf({0.0, 1.0, 2.0});
        Project project;
        project.worksheets = {s.sheet};
        Graph top = lineGraph(s, "Top");
        top.xAxis.labelsHidden = true;
        const Graph bottom = lineGraph(s, "Bottom");
        project.graphs = {top, bottom};
        FigureLayout l =
            gridOf(2, 1, {top.id, bottomFilled ? std::optional(bottom.id) : std::nullopt}, PanelLabelStyle::none);
        l.linkX = true;
        const FixedTextService fixed;
        LayoutRenderer renderer(l, project);
        renderer.textService = &fixed;
        RecordingContext ctx;
        renderer.render(ctx, {12 * k, 10 * k});
        const std::vector<Panel> drawn = panels(ctx);
        QCOMPARE(drawn.size(), std::size_t(bottomFilled ? 2 : 1));
        const auto linked = renderer.linkedGraphs();
        Graph expectedTop = linked.at(top.id);
        expectedTop.fontSize = 10;
        expectedTop.xAxis.labelsHidden = topHidden;
        const Size area{drawn[0].frame.width, drawn[0].frame.height};
        QVERIFY(drawn[0].inner == drawnAlone(expectedTop, project, area, fixed));
        if (bottomFilled) {
            Graph expectedBottom = linked.at(bottom.id);
            expectedBottom.fontSize = 10;
            expectedBottom.xAxis.labelsHidden = false;
            QVERIFY(drawn[1].inner == drawnAlone(expectedBottom, project, area, fixed));
        }
    }

    // A fixed first X axis is every graph's axis, whatever their data.
    void linkedFixedRange() {
        const Sheet a = sheetOf({0.0, 1.0, 2.0});
        const Sheet b = sheetOf({50.0, 60.0});
        Project project;
        project.worksheets = {a.sheet, b.sheet};
        Graph first = lineGraph(a, "A");
        first.xAxis.autoScale = false;
        first.xAxis.min = 0;
        first.xAxis.max = 10;
        const Graph second = lineGraph(b, "B");
        project.graphs = {first, second};
        FigureLayout l = gridOf(1, 2, {first.id, second.id}, PanelLabelStyle::none);
        l.linkX = true;
        const auto linked = LayoutRenderer(l, project).linkedGraphs();
        QCOMPARE(linked.size(), std::size_t(2));
        for (const auto& [id, graph] : linked) {
            QVERIFY(!graph.xAxis.autoScale);
            QCOMPARE(graph.xAxis.min, 0.0);
            QCOMPARE(graph.xAxis.max, 10.0);
        }
    }

    // An automatic first axis: the range the axis scale rounds from the union of every plot's x
    // values with its X offset, masked rows left out; titles: an empty one takes the first graph's.
    void linkedAutomaticRange() {
        const Sheet a = sheetOf({1.0, 2.0, 3.0});
        Sheet b = sheetOf({4.0, 5.0, 100.0});
        b.sheet.columns[1].masked = std::vector<std::int64_t>{2};  // the row at x = 100 does not count
        Project project;
        project.worksheets = {a.sheet, b.sheet};
        Graph first = lineGraph(a, "A");
        first.xAxis.title = "Time (s)";
        Graph second = lineGraph(b, "B");
        second.plots[0].offsetX = 10;  // its points lie at 14 and 15
        second.xAxis.title = "";
        Graph third = lineGraph(a, "C");
        third.xAxis.title = "Own";
        project.graphs = {first, second, third};
        FigureLayout l = gridOf(3, 1, {first.id, second.id, third.id}, PanelLabelStyle::none);
        l.linkX = true;
        const auto linked = LayoutRenderer(l, project).linkedGraphs();
        const ResolvedAxis expected = AxisScale::resolve(first.xAxis, 1.0, 15.0, 1.0, 0);
        // The rounded range encloses the data and is not the raw extent.
        QVERIFY(expected.lo <= 1 && expected.hi >= 15 && (expected.lo != 1 || expected.hi != 15));
        for (const auto& [id, graph] : linked) {
            QVERIFY(!graph.xAxis.autoScale);
            QCOMPARE(graph.xAxis.min, expected.lo);
            QCOMPARE(graph.xAxis.max, expected.hi);
        }
        QCOMPARE(linked.at(first.id).xAxis.title, std::string("Time (s)"));
        QCOMPARE(linked.at(second.id).xAxis.title, std::string("Time (s)"));
        QCOMPARE(linked.at(third.id).xAxis.title, std::string("Own"));
    }

    // One x value over all graphs gives no common range; unlinked pages give no linked graphs.
    void linkedWithoutSpread() {
        const Sheet a = sheetOf({2.0, 2.0});
        Project project;
        project.worksheets = {a.sheet};
        const Graph g = lineGraph(a, "A");
        project.graphs = {g};
        FigureLayout l = gridOf(1, 1, {g.id}, PanelLabelStyle::none);
        QVERIFY(LayoutRenderer(l, project).linkedGraphs().empty());
        l.linkX = true;
        const auto linked = LayoutRenderer(l, project).linkedGraphs();
        QCOMPARE(linked.size(), std::size_t(1));
        QVERIFY(linked.at(g.id).xAxis.autoScale);
    }

    // Free page: items drawn in stored order, letters in reading order, which counts an item whose
    // graph is missing (D, top left) although nothing is drawn for it.
    void freeLettersInReadingOrder() {
        const Fixture f = oneGraph();
        FigureLayout l = gridOf(1, 1, {}, PanelLabelStyle::lower);
        l.freeform = true;
        const LayoutItem a{Uuid::random(), f.graph.id, 1, 5, 4, 3};
        const LayoutItem b{Uuid::random(), f.graph.id, 8, 1, 3, 3};
        const LayoutItem c{Uuid::random(), f.graph.id, 2, 1.4, 3, 3};
        const LayoutItem d{Uuid::random(), Uuid::random(), 0, 0, 1, 1};
        l.items = std::vector<LayoutItem>{a, b, c, d};
        const FixedTextService fixed;
        LayoutRenderer renderer(l, f.project);
        renderer.textService = &fixed;
        RecordingContext ctx;
        const std::vector<Rect> rects = renderer.render(ctx, {12 * k, 10 * k});
        QCOMPARE(rects.size(), std::size_t(4));
        const std::vector<Panel> drawn = panels(ctx);
        QCOMPARE(drawn.size(), std::size_t(3));
        const double band = renderer.labelBand();
        for (std::size_t i = 0; i < 3; ++i)
            QVERIFY(near(drawn[i].frame, {rects[i].x, rects[i].y + band, rects[i].width, rects[i].height - band}));
        const auto texts = letters(ctx);
        QCOMPARE(strings(texts), (std::vector<std::string>{"d", "c", "b"}));
        QCOMPARE(texts[0].at, (Point{1 * k + 1, 5 * k}));
        QCOMPARE(texts[1].at, (Point{8 * k + 1, 1 * k}));
        QCOMPARE(texts[2].at, (Point{2 * k + 1, 1.4 * k}));
    }

    // Without the missing item the same page letters C "a", B "b", A "c".
    void freeLettersWithinRow() {
        const Fixture f = oneGraph();
        FigureLayout l = gridOf(1, 1, {}, PanelLabelStyle::lower);
        l.freeform = true;
        l.items = std::vector<LayoutItem>{{Uuid::random(), f.graph.id, 1, 5, 4, 3},
                                          {Uuid::random(), f.graph.id, 8, 1, 3, 3},
                                          {Uuid::random(), f.graph.id, 2, 1.4, 3, 3}};
        const FixedTextService fixed;
        LayoutRenderer renderer(l, f.project);
        renderer.textService = &fixed;
        RecordingContext ctx;
        renderer.render(ctx, {12 * k, 10 * k});
        QCOMPARE(strings(letters(ctx)), (std::vector<std::string>{"c", "b", "a"}));
    }

    // A free item lower than its letter band still gets a 10-point graph.
    void flatFreeItemKeepsTenPoints() {
        const Fixture f = oneGraph();
        FigureLayout l = gridOf(1, 1, {}, PanelLabelStyle::parenLower);
        l.freeform = true;
        l.items = std::vector<LayoutItem>{{Uuid::random(), f.graph.id, 1, 1, 4, 0.3}};
        const FixedTextService fixed;
        LayoutRenderer renderer(l, f.project);
        renderer.textService = &fixed;
        RecordingContext ctx;
        renderer.render(ctx, {12 * k, 10 * k});
        const std::vector<Panel> drawn = panels(ctx);
        QCOMPARE(drawn.size(), std::size_t(1));
        QVERIFY(near(drawn[0].frame, {1 * k, 1 * k + renderer.labelBand(), 4 * k, 10}));
    }

    // A stored layout is drawn as stored: a short panel list leaves the cells without an entry
    // blank, entries beyond the cells are ignored, and damaged counts are taken within 0 … 6.
    void unnormalisedLayouts_data() {
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<qint64>("columns");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("cells");
        QTest::addColumn<int>("drawn");
        QTest::newRow("short list") << qint64(2) << qint64(2) << 1 << 4 << 1;
        QTest::newRow("long list") << qint64(2) << qint64(2) << 6 << 4 << 4;
        QTest::newRow("huge row count") << qint64(1000000000000) << qint64(3) << 40 << 18 << 18;
        QTest::newRow("negative rows") << qint64(-4) << qint64(2) << 4 << 0 << 0;
        QTest::newRow("no columns") << qint64(2) << qint64(0) << 4 << 0 << 0;
    }
    void unnormalisedLayouts() {
        QFETCH(qint64, rows);
        QFETCH(qint64, columns);
        QFETCH(int, entries);
        QFETCH(int, cells);
        QFETCH(int, drawn);
        const Fixture f = oneGraph();
        FigureLayout l =
            gridOf(rows, columns, std::vector<std::optional<Uuid>>(static_cast<std::size_t>(entries), f.graph.id),
                   PanelLabelStyle::none);
        l.linkX = true;  // the cell below is looked up too
        const FixedTextService fixed;
        LayoutRenderer renderer(l, f.project);
        renderer.textService = &fixed;
        RecordingContext ctx;
        QCOMPARE(renderer.render(ctx, {12 * k, 10 * k}).size(), static_cast<std::size_t>(cells));
        QCOMPARE(panels(ctx).size(), static_cast<std::size_t>(drawn));
    }

    // A grid cell lower than the letter band draws no graph but keeps its letter.
    void cellLowerThanBand() {
        const Fixture f = oneGraph();
        FigureLayout l = gridOf(6, 1, std::vector<std::optional<Uuid>>(6, f.graph.id), PanelLabelStyle::upper);
        l.fontSize = 24;
        const FixedTextService fixed;
        LayoutRenderer renderer(l, f.project);
        renderer.textService = &fixed;
        RecordingContext ctx;
        renderer.render(ctx, {100, 20});  // cells of 10 points, band 0.55 × 28.8
        QCOMPARE(panels(ctx).size(), std::size_t(0));
        QCOMPARE(letters(ctx).size(), std::size_t(6));
    }

    // Pages exported as PDF, SVG and PNG: well-formed files of the page's size, the bitmap's
    // letters and panels where the screen puts them; kept in the test's review folder for a look.
    // Panels too small for their plots: the SVG holds nothing of the curves that no panel shows
    // (it held every point of every panel while the PDF stayed empty).
    void smallPanelsWriteNoHiddenCurves() {
        SheetBuilder b;
        Cells_ xs, ys;
        for (int i = 0; i < 20000; ++i) {
            xs.push_back(i);
            ys.push_back(std::sin(i * 0.01));
        }
        const Uuid x = b.add(xs), y = b.add(ys);
        Project project;
        project.worksheets.push_back(b.sheet);
        project.graphs.push_back(graphOf({plotOf(PlotKind::line, b.sheet, x, y)}));
        const Uuid id = project.graphs[0].id;
        FigureLayout l = gridOf(6, 3, std::vector<std::optional<Uuid>>(18, id), PanelLabelStyle::none);
        l.widthCM = 3;
        l.heightCM = 3;
        const auto svg = GraphExporter::svgData(ExportPage::layout(l), project);
        // A panel's curve alone would take some 300 KB.
        QVERIFY2(svg.size() < 200'000, qPrintable(QString::number(svg.size())));
    }

    void exportsGridAndFreePages_data() {
        QTest::addColumn<bool>("freeform");
        QTest::newRow("grid") << false;
        QTest::newRow("free") << true;
    }
    void exportsGridAndFreePages() {
        QFETCH(bool, freeform);
        const Sheet s = sheetOf({0.0, 1.0, 2.0, 3.0, 4.0, 5.0});
        Project project;
        project.worksheets = {s.sheet};
        for (const char* name : {"Growth", "Decay", "Signal"}) project.graphs.push_back(lineGraph(s, name));
        FigureLayout l = gridOf(2, 2, {project.graphs[0].id, std::nullopt, project.graphs[1].id, project.graphs[2].id},
                                PanelLabelStyle::parenLower);
        l.name = "Figure1";
        l.linkX = true;
        l.widthCM = 17.8;
        l.heightCM = 13;
        if (freeform) l.convertToFreeform();
        project.layouts = std::vector<FigureLayout>{l};
        const ExportPage page = ExportPage::layout(l);
        const QString stem = lumetrax::testing::reviewPath(freeform ? "layout-free" : "layout-grid");

        const auto pdf = GraphExporter::pdfData(page, project);
        QVERIFY(pdf.size() > 1000);
        QCOMPARE(std::string(pdf.begin(), pdf.begin() + 5), std::string("%PDF-"));
        const auto svg = GraphExporter::svgData(page, project);
        const std::string svgText(svg.begin(), svg.end());
        QVERIFY(svgText.find("<svg") != std::string::npos);
        QVERIFY(svgText.find("(a)") != std::string::npos);
        QVERIFY(svgText.find("(c)") != std::string::npos);
        const auto png = GraphExporter::imageData(page, project, GraphExporter::ImageType::png, 72);
        QVERIFY(png.has_value());
        QImage image;
        QVERIFY(image.loadFromData(png->data(), static_cast<int>(png->size()), "PNG"));
        QCOMPARE(image.width(), static_cast<int>(std::lround(17.8 * k)));
        QCOMPARE(image.height(), static_cast<int>(std::lround(13 * k)));
        for (const auto& [suffix, bytes] : {std::pair{".pdf", pdf}, std::pair{".svg", svg}, std::pair{".png", *png}}) {
            QFile out(stem + suffix);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        }
        // The empty grid cell (top right) is white; the first panel has ink.
        auto inked = [&image](QRect r) {
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (qGray(image.pixel(x, y)) < 128) return true;
            return false;
        };
        QVERIFY(inked(QRect(0, 0, image.width() / 2 - 4, image.height() / 2 - 4)));
        if (!freeform) QVERIFY(!inked(QRect(image.width() / 2 + 4, 0, image.width() / 2 - 8, image.height() / 2 - 4)));
    }

    // A dense panel of a lettered grid is thinned on PDF and SVG as its graph page is, and a
    // panel or an inset zoomed to a twentieth of X writes only what shows: far less is written,
    // and the PDF at 1,200 dpi is the exact one within anti-aliasing.
    void densePanelsThinnedOnVectorPages_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<double>("smaller");  // the exact file's size over the thinned one's, at least
        QTest::newRow("panel") << "panel" << 2.0;
        QTest::newRow("zoomed panel") << "zoomed panel" << 5.0;
        QTest::newRow("zoomed inset") << "zoomed inset" << 5.0;
    }
    void densePanelsThinnedOnVectorPages() {
        QFETCH(QString, what);
        QFETCH(double, smaller);
        DensePage dense("noise", PlotKind::line, 20000);
        if (what != "panel") {
            dense.graph.xAxis.autoScale = false;
            dense.graph.xAxis.min = 40;
            dense.graph.xAxis.max = 45;
            dense.project.graphs[0] = dense.graph;
        }
        // The inset's host: an empty graph with the dense one inside it.
        Graph host = Graph::placeholder();
        host.id = Uuid::random();
        host.insets = std::vector<Inset>{Inset(Uuid::random(), dense.graph.id, 0.1, 0.1, 0.7, 0.7)};
        dense.project.graphs.push_back(host);
        const FigureLayout layout(Uuid::random(), "Figure", 1, 1, {dense.graph.id}, 5, 4, 8,
                                  PanelLabelStyle::parenLower, 0.2);
        const Size size{5 * k, 4 * k};
        auto draw = [&](DrawingContext& ctx) {
            if (what == "zoomed inset")
                PlotRenderer(host, dense.project, 0).render(ctx, size);
            else
                LayoutRenderer(layout, dense.project).render(ctx, size);
        };
        auto pdf = [&](bool exact) {
            std::string bytes;
            auto write = [](void* closure, const unsigned char* data, unsigned int length) {
                static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
                return CAIRO_STATUS_SUCCESS;
            };
            cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(write, &bytes, size.width, size.height);
            cairo_t* cr = cairo_create(surface);
            {
                std::unique_ptr<CairoContext> ctx =
                    exact ? std::make_unique<ExactPDFContext>(cr) : std::make_unique<CairoContext>(cr);
                draw(*ctx);
            }
            cairo_destroy(cr);
            cairo_surface_finish(surface);
            cairo_surface_destroy(surface);
            return bytes;
        };
        auto svg = [&](bool exact) {
            std::unique_ptr<SVGContext> ctx =
                exact ? std::make_unique<ExactSVGContext>(size) : std::make_unique<SVGContext>(size);
            draw(*ctx);
            return ctx->document();
        };
        verifyThinnedLikeExact(pdf(true), pdf(false), svg(true).size(), svg(false).size(), smaller);
    }
};

LUMETRAX_TEST_GUILESS_MAIN(LayoutRendererTest)

}  // namespace layout_renderer_test

#include "LayoutRendererTest.moc"
