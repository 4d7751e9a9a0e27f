// Pie, polar, radar and ternary pages drawn through render() into a recording context with fixed
// text metrics (ascender 0.8, descender 0.2 of the size, 0.5 of the size per character), checked
// against the geometry worked out by hand: the page frame and its hit map, slice angles and
// labels, polar rings, points and the reversed sense, radar vertices, rings and the legend strip,
// ternary corners, grid and compositions against barycentric positions computed independently.
// The pie's sense of rotation is proven on pixels, and every kind is exported as PNG, PDF and SVG.
// A pie of many slices on the screen against the exact picture, with its labels, legend and hit
// map unchanged, and a small one drawn as exported.
#include <QtTest>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <numbers>
#include <random>

#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/DensePages.hpp"
#include "app/render/graph/PageReading.hpp"
#include "app/render/graph/PlotFixtures.hpp"
#include "app/render/graph/ReducedPicture.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/output/RecordingContext.hpp"
#include "support/QtTestMain.hpp"

namespace special_pages_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

using RC = RecordingContext;
constexpr double pi = std::numbers::pi;
const Size pageSize{400, 300};
const FixedTextService metrics;

// Graph font 12: margin 9.6, tick font 11.04, and without a title the area below.
constexpr double fs = 12, margin = 9.6, tick = 11.04;
const Rect area{margin, margin, 400 - 2 * margin, 300 - 2 * margin};

struct Drawn {
    HitMap hit;
    RC ctx;
};

Drawn drawPage(Graph graph, const Worksheet& sheet, Size size = pageSize) {
    Project project;
    project.worksheets.push_back(sheet);
    PlotRenderer r(std::move(graph), std::move(project));
    r.textService = &metrics;
    Drawn d;
    d.hit = r.render(d.ctx, size);
    return d;
}

Graph graphWith(std::vector<PlotSpec> plots, bool legend = false) {
    Graph g = graphOf(std::move(plots));
    g.fontSize = fs;
    g.legend.visible = legend;
    return g;
}

// A text as it lands on the page: its string, its top-left corner after the translations in
// force, its first run's font size and colour.
struct Placed {
    std::string text;
    Point at;
    double size = 0;
    Color color;
};

std::vector<Placed> placedTexts(const RC& ctx) {
    std::vector<Point> stack{{0, 0}};
    std::vector<Placed> out;
    for (const RC::Call& call : ctx.calls()) {
        if (std::holds_alternative<RC::SaveGState>(call)) stack.push_back(stack.back());
        if (std::holds_alternative<RC::RestoreGState>(call) && stack.size() > 1) stack.pop_back();
        if (const auto* t = std::get_if<RC::TranslateBy>(&call)) {
            stack.back().x += t->dx;
            stack.back().y += t->dy;
        }
        if (const auto* t = std::get_if<RC::DrawText>(&call)) {
            const TextRun& run = t->text.runs.front();
            out.push_back({t->text.string(),
                           {stack.back().x + t->at.x, stack.back().y + t->at.y},
                           run.font ? run.font->size : 12,
                           run.color.value_or(Color::black())});
        }
    }
    return out;
}

std::optional<Placed> findText(const RC& ctx, const std::string& text) {
    for (const Placed& p : placedTexts(ctx))
        if (p.text == text) return p;
    return std::nullopt;
}

// Fixed metrics: a text of n characters at size z is 0.5·n·z wide and z high.
Size textSize(const std::string& text, double z) {
    std::size_t chars = 0;
    for (unsigned char ch : text)
        if ((ch & 0xC0) != 0x80) ++chars;
    return {0.5 * static_cast<double>(chars) * z, z};
}

bool near(Point a, Point b, double tol = 1e-6) {
    return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol;
}

#define QCOMPARE_POINT(a, b)                                 \
    do {                                                     \
        const Point pa_ = (a), pb_ = (b);                    \
        if (!near(pa_, pb_))                                 \
            QFAIL(qPrintable(QString("(%1, %2) != (%3, %4)") \
                                 .arg(pa_.x, 0, 'g', 12)     \
                                 .arg(pa_.y, 0, 'g', 12)     \
                                 .arg(pb_.x, 0, 'g', 12)     \
                                 .arg(pb_.y, 0, 'g', 12)));  \
    } while (0)

bool near(const Rect& a, const Rect& b, double tol = 1e-9) {
    return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol && std::abs(a.width - b.width) <= tol &&
           std::abs(a.height - b.height) <= tol;
}

#define QCOMPARE_RECT(a, b)                                                  \
    do {                                                                     \
        const Rect ra_ = (a), rb_ = (b);                                     \
        if (!near(ra_, rb_))                                                 \
            QFAIL(qPrintable(QString("(%1, %2, %3, %4) != (%5, %6, %7, %8)") \
                                 .arg(ra_.x, 0, 'g', 12)                     \
                                 .arg(ra_.y, 0, 'g', 12)                     \
                                 .arg(ra_.width, 0, 'g', 12)                 \
                                 .arg(ra_.height, 0, 'g', 12)                \
                                 .arg(rb_.x, 0, 'g', 12)                     \
                                 .arg(rb_.y, 0, 'g', 12)                     \
                                 .arg(rb_.width, 0, 'g', 12)                 \
                                 .arg(rb_.height, 0, 'g', 12)));             \
    } while (0)

// Every save has its restore and no restore comes without a save.
bool balanced(const RC& ctx) {
    int depth = 0;
    for (const RC::Call& call : ctx.calls()) {
        if (std::holds_alternative<RC::SaveGState>(call)) ++depth;
        if (std::holds_alternative<RC::RestoreGState>(call) && --depth < 0) return false;
    }
    return depth == 0;
}

// The paths filled and stroked (not the page or the markers' white fills alone).
std::vector<Path> addedPaths(const RC& ctx) {
    std::vector<Path> out;
    for (const RC::AddPath& p : ctx.callsOf<RC::AddPath>()) out.push_back(p.path);
    return out;
}

Point lastPoint(const Path::Element& e) {
    return e.points[e.pointCount() - 1];
}

Point polarOf(Point c, double r, double a) {
    return {c.x + r * std::cos(a), c.y + r * std::sin(a)};
}

// A pie of n slices with its legend: a few wide slices among many thin ones, or all thin.
struct ManySlices {
    SheetBuilder sheet;
    Graph graph;
    Project project;

    ManySlices(std::size_t n, bool someWide) {
        std::mt19937 random(9);
        std::uniform_real_distribution<double> share(0.5, 1.5);
        Cells_ cells;
        for (std::size_t i = 0; i < n; ++i) {
            const bool wide = someWide && i % (n / 6) == n / 12;
            cells.push_back((wide ? 0.08 * static_cast<double>(n) : share(random)) * (i % 3 == 0 ? -1 : 1));
        }
        const Uuid y = sheet.add(cells);
        graph = graphWith({plotOf(PlotKind::pie, sheet.sheet, std::nullopt, y)}, true);
        project.worksheets.push_back(sheet.sheet);
    }
};

}  // namespace

class SpecialPagesTest : public QObject {
    Q_OBJECT

private slots:
    // ---- The frame ----
    void frameWithoutTitle() {
        SheetBuilder b;
        const Uuid y = b.add({1, 2, 3});
        Graph g = graphWith({plotOf(PlotKind::pie, b.sheet, std::nullopt, y)});
        g.showTitle = true;  // switched on but empty: no title, no room
        const Drawn d = drawPage(g, b.sheet);
        QCOMPARE_RECT(d.hit.plotArea, area);
        QCOMPARE(d.hit.xAxis, Rect{});
        QCOMPARE(d.hit.yAxis, Rect{});
        QVERIFY(!d.hit.y2Axis && !d.hit.zAxis && !d.hit.title && !d.hit.legend);
        QVERIFY(!d.hit.xMap && !d.hit.yMap && !d.hit.y2Map);
        QVERIFY(d.hit.annotations.empty());
        // The frame paints the page white itself.
        const auto fills = d.ctx.callsOf<RC::Fill>();
        QVERIFY(std::count(fills.begin(), fills.end(), RC::Fill{{0, 0, 400, 300}}) >= 1);
        // The drawers get the tick font: the slice labels are 11.04 points.
        const auto label = findText(d.ctx, "17%");
        QVERIFY(label);
        QCOMPARE(label->size, tick);
        QVERIFY(balanced(d.ctx));
    }

    void frameWithTitle() {
        SheetBuilder b;
        const Uuid y = b.add({1, 2, 3});
        Graph g = graphWith({plotOf(PlotKind::pie, b.sheet, std::nullopt, y)});
        g.showTitle = true;
        g.title = "Composition";
        const Drawn d = drawPage(g, b.sheet);
        const double th = fs * 1.15, tw = 0.5 * 11 * th;
        QVERIFY(d.hit.title);
        QCOMPARE_RECT(*d.hit.title, (Rect{200 - tw / 2, margin, tw, th}));
        // The area starts at 9.6 + 4.8 + 13.8 and leaves the margin at the bottom.
        QCOMPARE_RECT(d.hit.plotArea, (Rect{margin, 1.5 * margin + th, 400 - 2 * margin, 300 - 2.5 * margin - th}));
        const auto title = findText(d.ctx, "Composition");
        QVERIFY(title);
        QCOMPARE_POINT(title->at, (Point{200 - tw / 2, margin}));
        QCOMPARE(title->size, th);
    }

    // A title wider than the page is set within its margins, smaller down to three quarters of
    // the graph's text (80 characters of 0.5 × 13.8 points, 552 points, in 380.8: at 9.52 points),
    // then on two lines; shorter ones stand as they are.
    void wideTitleIsSetWithinThePage() {
        SheetBuilder b;
        const Uuid y = b.add({1});
        Graph g = graphWith({plotOf(PlotKind::pie, b.sheet, std::nullopt, y)});
        g.showTitle = true;
        g.title = std::string(80, 'W');
        const Drawn d = drawPage(g, b.sheet);
        QVERIFY(d.hit.title);
        QCOMPARE_RECT(*d.hit.title, (Rect{margin, margin, 400 - 2 * margin, 380.8 / 552 * 13.8}));
        QCOMPARE(findText(d.ctx, g.title)->size, 380.8 / 552 * 13.8);
        // Longer still: on two lines at the largest size they fit in.
        g.title = std::string(60, 'W') + " " + std::string(60, 'W');
        const Drawn two = drawPage(g, b.sheet);
        const std::vector<Placed> lines = placedTexts(two.ctx);
        QVERIFY(lines.size() >= 2);
        QCOMPARE(lines[0].text, std::string(60, 'W'));
        QCOMPARE(lines[1].text, std::string(60, 'W'));
        QCOMPARE(lines[0].size, 380.8 / (0.5 * 60 * 13.8) * 13.8);
        QVERIFY(two.hit.title && two.hit.title->x >= margin - 1e-9 && two.hit.title->maxX() <= 400 - margin + 1e-9);
    }

    void firstSpecialKindWins_data() {
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QList<int>>("drawn");  // indices of the plots with a curve, in order
        const int pie = static_cast<int>(PlotKind::pie), polar = static_cast<int>(PlotKind::polar),
                  line = static_cast<int>(PlotKind::line), radar = static_cast<int>(PlotKind::radar);
        QTest::newRow("pie then polar") << QList<int>{pie, polar} << QList<int>{0};
        QTest::newRow("polar, pie, pie, polar") << QList<int>{polar, pie, pie, polar} << QList<int>{0, 3};
        QTest::newRow("line first, then radar") << QList<int>{line, radar, radar} << QList<int>{1, 2};
    }

    void firstSpecialKindWins() {
        QFETCH(QList<int>, kinds);
        QFETCH(QList<int>, drawn);
        SheetBuilder b;
        const Uuid x = b.add({10, 50, 120});
        const Uuid y = b.add({1, 2, 3});
        std::vector<PlotSpec> plots;
        for (int k : kinds) plots.push_back(plotOf(static_cast<PlotKind>(k), b.sheet, x, y));
        const Drawn d = drawPage(graphWith(plots), b.sheet);
        QCOMPARE(d.hit.curves.size(), static_cast<std::size_t>(drawn.size()));
        for (qsizetype i = 0; i < drawn.size(); ++i) QCOMPARE(d.hit.curves[i].plotID, plots[drawn[i]].id);
    }

    void emptyAndZeroDataLeaveOnlyTheFrame_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<double>>("values");
        QTest::newRow("pie, all zero") << static_cast<int>(PlotKind::pie) << QList<double>{0, 0, 0};
        QTest::newRow("pie, no values") << static_cast<int>(PlotKind::pie) << QList<double>{};
        QTest::newRow("radar, two rows") << static_cast<int>(PlotKind::radar) << QList<double>{1, 2};
    }

    void emptyAndZeroDataLeaveOnlyTheFrame() {
        QFETCH(int, kind);
        QFETCH(QList<double>, values);
        SheetBuilder b;
        Cells_ cells;
        for (double v : values) cells.push_back(v);
        const Uuid y = b.add(cells);
        const Drawn d =
            drawPage(graphWith({plotOf(static_cast<PlotKind>(kind), b.sheet, std::nullopt, y)}, true), b.sheet);
        QVERIFY(d.hit.curves.empty());
        QVERIFY(!d.hit.legend);
        // The white page of the drawing pass (save, fill colour, fill, restore), then the frame's
        // own fill colour and fill, and nothing more.
        QCOMPARE(d.ctx.calls().size(), std::size_t{6});
    }

    // ---- Pie ----
    void pieSlicesAndLabels() {
        SheetBuilder b;
        const Uuid y = b.add({1, 1, 2});
        const PlotSpec plot = plotOf(PlotKind::pie, b.sheet, std::nullopt, y);
        const Drawn d = drawPage(graphWith({plot}), b.sheet);
        const double R = std::min(area.width, area.height) * 0.46;
        const Point c{area.midX(), area.midY()};
        const double rho = 0.62 * R;

        // Slice paths: the first from twelve o'clock to three, the second from three to six, the
        // third round the left half; each closed through the centre.
        const std::vector<Path> paths = addedPaths(d.ctx);
        QCOMPARE(paths.size(), std::size_t{3});
        const Point ends[4] = {{c.x, c.y - R}, {c.x + R, c.y}, {c.x, c.y + R}, {c.x, c.y - R}};
        for (int i = 0; i < 3; ++i) {
            const auto& e = paths[i].elements();
            QCOMPARE(e.front().kind, Path::Kind::moveTo);
            QCOMPARE_POINT(e.front().points[0], ends[i]);
            QCOMPARE_POINT(lastPoint(e[e.size() - 3]), ends[i + 1]);
            QCOMPARE(e[e.size() - 2].kind, Path::Kind::lineTo);
            QCOMPARE_POINT(e[e.size() - 2].points[0], c);
            QCOMPARE(e.back().kind, Path::Kind::closeSubpath);
        }
        // Fill colours 0, 1, 2 of the table, white one-point outlines.
        const auto fillColors = d.ctx.callsOf<RC::SetFillColor>();
        QVERIFY(std::find(fillColors.begin(), fillColors.end(), RC::SetFillColor{{0.65, 0.65, 0.65, 1}}) !=
                fillColors.end());

        // Label points at the middle angles, the labels centred on them in white.
        QCOMPARE(d.hit.curves.size(), std::size_t{1});
        QCOMPARE(d.hit.curves[0].plotID, plot.id);
        const double mids[3] = {-pi / 4, pi / 4, pi};
        const char* texts[3] = {"25%", "25%", "50%"};
        const std::vector<Placed> placed = placedTexts(d.ctx);
        QCOMPARE(placed.size(), std::size_t{3});
        for (int i = 0; i < 3; ++i) {
            const Point lp = polarOf(c, rho, mids[i]);
            QCOMPARE_POINT(d.hit.curves[0].points[i], lp);
            const Size ts = textSize(texts[i], tick);
            QCOMPARE(placed[i].text, std::string(texts[i]));
            QCOMPARE_POINT(placed[i].at, (Point{lp.x - ts.width / 2, lp.y - ts.height / 2}));
            QCOMPARE(placed[i].color, Color::white());
        }
        QVERIFY(!d.hit.legend);
        QVERIFY(balanced(d.ctx));
    }

    void pieLegend_data() {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<double>("first");  // the first slice's share
        QTest::newRow("1, 1, 2") << QList<double>{1, 1, 2} << QStringList{"1  25.0%", "2  25.0%", "3  50.0%"} << 0.25;
        QTest::newRow("negative counts by magnitude")
            << QList<double>{3, -1} << QStringList{"1  75.0%", "2  25.0%"} << 0.75;
        QTest::newRow("zero keeps its row") << QList<double>{0, 5} << QStringList{"1  0.0%", "2  100.0%"} << 0.0;
        QTest::newRow("overflowing sum keeps its shares")
            << QList<double>{1.5e308, 1.5e308} << QStringList{"1  50.0%", "2  50.0%"} << 0.5;
    }

    void pieLegend() {
        QFETCH(QList<double>, values);
        QFETCH(QStringList, rows);
        QFETCH(double, first);
        SheetBuilder b;
        Cells_ cells;
        for (double v : values) cells.push_back(v);
        const Uuid y = b.add(cells);
        const Drawn d = drawPage(graphWith({plotOf(PlotKind::pie, b.sheet, std::nullopt, y)}, true), b.sheet);

        double widest = 0;
        for (const QString& row : rows) widest = std::max(widest, textSize(row.toStdString(), tick).width);
        const double L = widest + 2.2 * tick;
        const Rect pie{area.minX(), area.minY(), area.width - L - tick, area.height};
        const Point c{pie.midX(), pie.midY()};
        const double g = 1.5 * tick, G = g * rows.size();
        QVERIFY(d.hit.legend);
        QCOMPARE_RECT(*d.hit.legend, (Rect{area.maxX() - L, c.y - G / 2, L, G}));
        // The pie shrinks to the left of the column.
        QCOMPARE_POINT(d.hit.curves[0].points[0],
                       polarOf(c, 0.62 * std::min(pie.width, pie.height) * 0.46, -pi / 2 + pi * first));
        for (qsizetype k = 0; k < rows.size(); ++k) {
            const auto t = findText(d.ctx, rows[k].toStdString());
            QVERIFY2(t, qPrintable(rows[k]));
            QCOMPARE_POINT(t->at, (Point{area.maxX() - L + 1.6 * tick, c.y - G / 2 + (k + 0.5) * g - tick / 2}));
        }
        const auto fills = d.ctx.callsOf<RC::Fill>();
        const Rect swatch{area.maxX() - L, c.y - G / 2 + 0.5 * g - 0.4 * tick, 1.2 * tick, 0.8 * tick};
        QCOMPARE(std::count_if(fills.begin(), fills.end(), [&](const RC::Fill& f) { return near(f.rect, swatch); }), 1);
    }

    // The screen draws runs of slices hidden under their own outlines as one white slice and only
    // the legend rows on the page; the picture stays the exact one within anti-aliasing.
    void manySlicesOnTheScreen_data() {
        QTest::addColumn<int>("slices");
        QTest::addColumn<bool>("someWide");
        QTest::newRow("thin slices") << 100000 << false;
        QTest::newRow("six wide slices among thin ones") << 60000 << true;
    }
    void manySlicesOnTheScreen() {
        QFETCH(int, slices);
        QFETCH(bool, someWide);
        const ManySlices pie(static_cast<std::size_t>(slices), someWide);
        const PagePicture exact = pagePicture(pie.graph, pie.project, false);
        const PagePicture reduced = pagePicture(pie.graph, pie.project, true);
        const Stray s = stray(exact.image, reduced.image);
        QVERIFY2(s.painted > 5000, "the page paints too little to show anything");
        QVERIFY2(s.small(), qPrintable(s.text()));
        QVERIFY2(reduced.paints * 4 < exact.paints,
                 qPrintable(QString("%1 paints on the screen, %2 exact").arg(reduced.paints).arg(exact.paints)));
    }

    // Labels, legend and hit map of a pie of many slices are the same on the screen as exported:
    // every label point, the legend's rectangle and every legend row that shows on the page (a
    // text as high as its size with these metrics).
    void manySlicesKeepLabelsAndLegend() {
        const ManySlices pie(20000, true);
        PlotRenderer r(pie.graph, pie.project);
        r.textService = &metrics;
        RC exact, screen;
        exact.setDrawsForScreen(false);
        const HitMap e = r.render(exact, pageSize), d = r.render(screen, pageSize);
        QCOMPARE(d.curves.at(0).points, e.curves.at(0).points);
        QCOMPARE(d.curves.at(0).points.size(), std::size_t(20000));
        QVERIFY(e.legend && d.legend);
        QCOMPARE_RECT(*d.legend, *e.legend);
        auto onPage = [](const RC& ctx) {
            std::vector<std::pair<std::string, Point>> rows;
            for (const Placed& t : placedTexts(ctx))
                if (t.at.y + t.size > 0 && t.at.y < pageSize.height) rows.push_back({t.text, t.at});
            return rows;
        };
        const auto shownRows = onPage(screen), exportedRows = onPage(exact);
        QVERIFY(shownRows.size() > 10);
        QVERIFY(shownRows == exportedRows);
        // The legend lists the rows its height holds, every one inside the page, and its last
        // line counts the others: the same texts on the screen as exported.
        QCOMPARE(screen.callsOf<RC::DrawText>().size(), exact.callsOf<RC::DrawText>().size());
        QCOMPARE(shownRows.size(), placedTexts(screen).size());
        QVERIFY(shownRows.back().first.rfind("\u2026 and", 0) == 0);
    }

    // The legend of a pie of many slices, its rows made on several threads, is as wide as its
    // widest row: here the one large slice's, far into the list ("65538  93.5%", twelve
    // characters, against eleven for the rows of five-digit numbers and "0.0%"), on a page tall
    // enough for all 70000 rows. On a page of the usual size the rows its height holds stand at
    // the floor size (three quarters of the graph's text), the last line counting the others;
    // here that count is the widest line.
    void manySlicesLegendAsWideAsItsWidestRow() {
        SheetBuilder b;
        Cells_ cells(70000, 1.0);
        cells[65537] = 1e6;
        const Uuid y = b.add(cells);
        Graph tiny = graphWith({plotOf(PlotKind::pie, b.sheet, std::nullopt, y)}, true);
        tiny.fontSize = 0.02;
        const Drawn all = drawPage(tiny, b.sheet, {400, 2100});
        QVERIFY(all.hit.legend);
        QCOMPARE(all.hit.legend->width, (0.5 * 12 + 2.2) * 0.92 * 0.02);
        QCOMPARE(all.hit.legend->height, 1.5 * 0.92 * 0.02 * 70000);

        const Drawn d = drawPage(graphWith({plotOf(PlotKind::pie, b.sheet, std::nullopt, y)}, true), b.sheet);
        QVERIFY(d.hit.legend);
        const double q = 0.75 * fs, lines = std::floor(area.height / (1.5 * q));
        const std::string count = "\u2026 and " + std::to_string(70000 - static_cast<int>(lines) + 1) + " more";
        const auto last = findText(d.ctx, count);
        QVERIFY2(last, count.c_str());
        QCOMPARE(last->size, q);
        QCOMPARE(d.hit.legend->width, textSize(count, q).width + 2.2 * q);
        QCOMPARE(d.hit.legend->height, 1.5 * q * lines);
    }

    // A pie of a few hundred slices draws on a screen exactly as an export does.
    void fewSlicesDrawnAsExported() {
        const ManySlices pie(300, true);
        const PagePicture exact = pagePicture(pie.graph, pie.project, false);
        const PagePicture screen = pagePicture(pie.graph, pie.project, true);
        QCOMPARE(screen.paints, exact.paints);
        QVERIFY(screen.image == exact.image);
    }

    void pieLabelThreshold_data() {
        QTest::addColumn<double>("small");
        QTest::addColumn<QString>("label");
        QTest::newRow("exactly 4 %") << 4.0 << "4%";
        QTest::newRow("just below") << 3.99 << "";
        // 12.5 % is exact in binary and printf rounds it to even.
        QTest::newRow("printf rounding") << 12.5 << "12%";
    }

    void pieLabelThreshold() {
        QFETCH(double, small);
        QFETCH(QString, label);
        SheetBuilder b;
        const Uuid y = b.add({small, 100 - small});
        const Drawn d = drawPage(graphWith({plotOf(PlotKind::pie, b.sheet, std::nullopt, y)}), b.sheet);
        const std::vector<Placed> placed = placedTexts(d.ctx);
        QCOMPARE(placed.size(), label.isEmpty() ? std::size_t{1} : std::size_t{2});
        if (!label.isEmpty()) QCOMPARE(placed[0].text, label.toStdString());
        QCOMPARE(d.hit.curves[0].points.size(), std::size_t{2});
    }

    void pieHole_data() {
        QTest::addColumn<double>("inner");
        QTest::addColumn<double>("hole");  // fraction of R
        QTest::newRow("half") << 0.5 << 0.5;
        QTest::newRow("capped") << 2.0 << 0.9;
        QTest::newRow("negative") << -1.0 << 0.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
    }

    void pieHole() {
        QFETCH(double, inner);
        QFETCH(double, hole);
        SheetBuilder b;
        const Uuid y = b.add({1});
        PlotSpec plot = plotOf(PlotKind::pie, b.sheet, std::nullopt, y);
        plot.innerRadius = inner;
        const Drawn d = drawPage(graphWith({plot}), b.sheet);
        const double R = std::min(area.width, area.height) * 0.46, r = R * hole;
        const Point c{area.midX(), area.midY()};
        // One value: a full disc or ring; its label straight below the centre.
        const double rho = r > 0 ? (R + r) / 2 : 0.62 * R;
        QCOMPARE_POINT(d.hit.curves[0].points[0], (Point{c.x, c.y + rho}));
        QCOMPARE(placedTexts(d.ctx).at(0).text, std::string("100%"));
        const auto& e = addedPaths(d.ctx).at(0).elements();
        // After the outer arc: a line to the hole's edge straight up, or to the centre.
        std::size_t afterOuter = 1;
        while (e[afterOuter].kind == Path::Kind::curveTo) ++afterOuter;
        QCOMPARE(e[afterOuter].kind, Path::Kind::lineTo);
        QCOMPARE_POINT(e[afterOuter].points[0], (r > 0 ? Point{c.x, c.y - r} : c));
        // The outer arc runs at radius R all the way round.
        for (std::size_t i = 1; i < afterOuter; ++i) {
            const Point p = lastPoint(e[i]);
            QVERIFY(std::abs(std::hypot(p.x - c.x, p.y - c.y) - R) < 1e-9);
        }
    }

    void pieTwelveSlicesRepeatColours() {
        SheetBuilder b;
        Cells_ cells(12, 1.0);
        const Uuid y = b.add(cells);
        const Drawn d = drawPage(graphWith({plotOf(PlotKind::pie, b.sheet, std::nullopt, y)}, true), b.sheet);
        std::vector<Color> sliceFills;
        const auto& calls = d.ctx.calls();
        for (std::size_t i = 0; i + 1 < calls.size(); ++i)
            if (const auto* f = std::get_if<RC::SetFillColor>(&calls[i]))
                if (std::holds_alternative<RC::SetStrokeColor>(calls[i + 1])) sliceFills.push_back(f->color);
        QCOMPARE(sliceFills.size(), std::size_t{12});
        QCOMPARE(sliceFills[10], PlotRenderer::sliceColors[0]);
        QCOMPARE(sliceFills[11], PlotRenderer::sliceColors[1]);
        QCOMPARE(sliceFills[9], (Color{0.6, 0.45, 0.0, 1}));
    }

    void pieNamesFromTextAndNumberColumns() {
        SheetBuilder b;
        Column names = numberColumn({std::nullopt, std::nullopt});
        names.role = ColumnRole::x;
        names.texts = TextCells(std::vector<std::optional<std::string>>{"Fe", "Cu"});
        const Uuid x = b.addColumn(names);
        const Uuid nx = b.add({3, 7});
        const Uuid y = b.add({1, 3});
        Drawn d = drawPage(graphWith({plotOf(PlotKind::pie, b.sheet, x, y)}, true), b.sheet);
        QVERIFY(findText(d.ctx, "Fe  25.0%") && findText(d.ctx, "Cu  75.0%"));
        d = drawPage(graphWith({plotOf(PlotKind::pie, b.sheet, nx, y)}, true), b.sheet);
        QVERIFY(findText(d.ctx, "3  25.0%") && findText(d.ctx, "7  75.0%"));
    }

    void pieTurnsClockwiseOnThePixels() {
        // Slices 1, 1, 2: the first (colour 0) in the upper right quarter, the second (colour 1)
        // in the lower right, the third (colour 2) on the left.
        SheetBuilder b;
        const Uuid y = b.add({1, 1, 2});
        Graph g = graphWith({plotOf(PlotKind::pie, b.sheet, std::nullopt, y)});
        g.widthCM = 400 / 72.0 * 2.54;
        g.heightCM = 300 / 72.0 * 2.54;
        Project project;
        project.worksheets.push_back(b.sheet);
        const auto bitmap = GraphExporter::bitmap(ExportPage::graph(g), project, 72);
        QVERIFY(bitmap && bitmap->image.width() == 400 && bitmap->image.height() == 300);
        const Point c{area.midX(), area.midY()};
        const double R = std::min(area.width, area.height) * 0.46;
        auto colourAt = [&](double angle) {
            const Point p = polarOf(c, 0.85 * R, angle);
            const std::uint8_t* px =
                bitmap->image.data() + (static_cast<int>(p.y) * bitmap->image.width() + static_cast<int>(p.x)) * 4;
            return std::array<int, 3>{px[0], px[1], px[2]};
        };
        auto is = [](std::array<int, 3> px, const Color& c) {
            return std::abs(px[0] - c.r * 255) < 3 && std::abs(px[1] - c.g * 255) < 3 &&
                   std::abs(px[2] - c.b * 255) < 3;
        };
        QVERIFY(is(colourAt(-pi / 4), PlotRenderer::sliceColors[0]));  // up and right
        QVERIFY(is(colourAt(pi / 4), PlotRenderer::sliceColors[1]));   // down and right
        QVERIFY(is(colourAt(pi), PlotRenderer::sliceColors[2]));       // left
        QVERIFY(is(colourAt(-3 * pi / 4), PlotRenderer::sliceColors[2]));
    }

    // ---- Polar ----
    void polarPointsRingsAndSense_data() {
        QTest::addColumn<bool>("reversed");
        QTest::newRow("counter-clockwise") << false;
        QTest::newRow("reversed X: clockwise") << true;
    }

    void polarPointsRingsAndSense() {
        QFETCH(bool, reversed);
        SheetBuilder b;
        const Uuid x = b.add({0, 90, 180, 270});
        const Uuid y = b.add({1, 1, 1, 1});
        const PlotSpec plot = plotOf(PlotKind::polar, b.sheet, x, y);
        Graph g = graphWith({plot});
        g.xAxis.reversed = reversed;
        const Drawn d = drawPage(g, b.sheet);
        const double R = std::min(area.width, area.height) / 2 - 2.2 * tick;
        const Point c{area.midX(), area.midY()};
        const double down = reversed ? 1 : -1;
        const std::vector<Point> expected = {
            {c.x + R, c.y}, {c.x, c.y + down * R}, {c.x - R, c.y}, {c.x, c.y - down * R}};
        QCOMPARE(d.hit.curves.size(), std::size_t{1});
        for (int i = 0; i < 4; ++i) QCOMPARE_POINT(d.hit.curves[0].points[i], expected[i]);
        // One open polyline of the four points.
        const auto lines = d.ctx.callsOf<RC::AddLines>();
        QCOMPARE(lines.size(), std::size_t{1});
        QCOMPARE(lines[0].points.size(), std::size_t{4});
        // Rings at 0.2 … 1 as one path of five circles, then the outer circle at R.
        const std::vector<Path> paths = addedPaths(d.ctx);
        QCOMPARE(paths.size(), std::size_t{2});
        std::vector<double> radii;
        for (const Path::Element& e : paths[0].elements())
            if (e.kind == Path::Kind::moveTo) radii.push_back(e.points[0].x - c.x);
        QCOMPARE(radii.size(), std::size_t{5});
        for (int i = 0; i < 5; ++i) QVERIFY(std::abs(radii[i] - R * 0.2 * (i + 1)) < 1e-9);
        QVERIFY(std::abs(paths[1].elements()[0].points[0].x - c.x - R) < 1e-9);
        // Labels 0.2 … 1.0 on the 8° ray, lower-left corner on the ring.
        const char* labels[5] = {"0.2", "0.4", "0.6", "0.8", "1.0"};
        for (int i = 0; i < 5; ++i) {
            const auto t = findText(d.ctx, labels[i]);
            QVERIFY2(t, labels[i]);
            const double r = R * 0.2 * (i + 1);
            QCOMPARE_POINT(t->at,
                           (Point{c.x + r * std::cos(8 * pi / 180), c.y - r * std::sin(8 * pi / 180) - 0.85 * tick}));
            QCOMPARE(t->color, (Color{1 / 3.0, 1 / 3.0, 1 / 3.0, 1}));
        }
        // Twelve angle labels, 90° above the centre unless the sense is reversed.
        int angles = 0;
        for (const Placed& p : placedTexts(d.ctx))
            if (p.text.ends_with("°")) ++angles;
        QCOMPARE(angles, 12);
        const auto ninety = findText(d.ctx, "90°");
        const Size ts = textSize("90°", tick);
        QCOMPARE_POINT(ninety->at, (Point{c.x - ts.width / 2, c.y + down * (R + 0.99 * tick) - ts.height / 2}));
        // No markers unless asked for.
        QCOMPARE(d.ctx.callsOf<RC::DrawPath>().size(), std::size_t{0});
        QVERIFY(balanced(d.ctx));
    }

    void polarRadiusScale_data() {
        QTest::addColumn<QList<double>>("radii");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("top");  // the scale top k
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("automatic 7.3") << QList<double>{2, 7.3} << false << 0.0 << 8.0
                                       << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
        QTest::newRow("fixed 5") << QList<double>{2, 7.3} << true << 5.0 << 5.0 << QStringList{"1", "2", "3", "4", "5"};
        QTest::newRow("fixed maximum 0 falls back")
            << QList<double>{2, 7.3} << true << 0.0 << 8.0 << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
        QTest::newRow("all zero") << QList<double>{0, 0} << false << 0.0 << 1.0 << QStringList{"0.5", "1.0"};
        QTest::newRow("no power of ten") << QList<double>{1e5, 2.5e5} << false << 0.0 << 2.5e5
                                         << QStringList{"0.5", "1.0", "1.5", "2.0", "2.5"};
    }

    void polarRadiusScale() {
        QFETCH(QList<double>, radii);
        QFETCH(bool, fixed);
        QFETCH(double, max);
        QFETCH(double, top);
        QFETCH(QStringList, labels);
        SheetBuilder b;
        Cells_ xs, ys;
        for (qsizetype i = 0; i < radii.size(); ++i) {
            xs.push_back(45.0 * i);
            ys.push_back(radii[i]);
        }
        const Uuid x = b.add(xs), y = b.add(ys);
        Graph g = graphWith({plotOf(PlotKind::polar, b.sheet, x, y)});
        g.yAxis.autoScale = !fixed;
        g.yAxis.min = 0;
        g.yAxis.max = max;
        const Drawn d = drawPage(g, b.sheet);
        const double R = std::min(area.width, area.height) / 2 - 2.2 * tick;
        const Point c{area.midX(), area.midY()};
        const Point last = d.hit.curves[0].points.back();
        QVERIFY(std::abs(std::hypot(last.x - c.x, last.y - c.y) - R * radii.back() / top) < 1e-9);
        QStringList drawn;
        for (const Placed& p : placedTexts(d.ctx))
            if (!p.text.ends_with("°")) drawn << QString::fromStdString(p.text);
        QCOMPARE(drawn, labels);
    }

    void polarNegativeRadiusKeepsItsDirection() {
        SheetBuilder b;
        const Uuid x = b.add({45, 45});
        const Uuid y = b.add({-2, 2});
        const Drawn d = drawPage(graphWith({plotOf(PlotKind::polar, b.sheet, x, y)}), b.sheet);
        QCOMPARE_POINT(d.hit.curves[0].points[0], d.hit.curves[0].points[1]);
        const Point c{area.midX(), area.midY()};
        QVERIFY(d.hit.curves[0].points[0].x > c.x && d.hit.curves[0].points[0].y < c.y);  // up and right
    }

    // A page whose text leaves the rings no radius draws the curve at the centre, not mirrored
    // through it.
    void polarWithoutRoomIsNotMirrored() {
        SheetBuilder b;
        const Uuid x = b.add({0, 90, 180, 270});
        const Uuid y = b.add({1, 1, 1, 1});
        // An area the labels leave no room even at the floor size (9 points, 2.2 of which on each
        // side of a circle in 30 points).
        const Rect a{margin, margin, 30, 30};
        QVERIFY(15 - 2.2 * 0.75 * fs < 0);
        Project project;
        project.worksheets.push_back(b.sheet);
        PlotRenderer r(graphWith({plotOf(PlotKind::polar, b.sheet, x, y)}), std::move(project));
        r.textService = &metrics;
        const std::vector<PlotRenderer::Prepared> prepared = r.prepare();
        Font font = Font::named("Helvetica", tick);
        RC ctx;
        HitMap hit;
        r.drawPolar(prepared, a, font, font, ctx, hit);
        QCOMPARE(hit.curves.size(), std::size_t{1});
        for (const Point& p : hit.curves[0].points) QCOMPARE_POINT(p, (Point{a.midX(), a.midY()}));
        QVERIFY(balanced(ctx));
        // Drawn on a page as small, every text of the page is set smaller together: the circle
        // gets a radius.
        const Drawn d = drawPage(graphWith({plotOf(PlotKind::polar, b.sheet, x, y)}), b.sheet, {60, 60});
        QCOMPARE(d.hit.curves.size(), std::size_t{1});
        QVERIFY(d.hit.curves[0].points[0].x > d.hit.plotArea.midX());
        QVERIFY(balanced(d.ctx));
    }

    void polarMarkersAndLegend() {
        SheetBuilder b;
        const Uuid x = b.add({0, 90, 180});
        const Uuid y = b.add({1, 2, 3}, "Intensity");
        const Uuid empty = b.add({std::nullopt, std::nullopt, std::nullopt}, "Nothing");
        PlotSpec dots = plotOf(PlotKind::polar, b.sheet, x, y);
        dots.showPoints = true;
        const PlotSpec none = plotOf(PlotKind::polar, b.sheet, x, empty);
        const Drawn d = drawPage(graphWith({dots, none}, true), b.sheet);
        // Three markers, and one in each legend sample; the empty plot draws nothing and records
        // nothing.
        QCOMPARE(d.ctx.callsOf<RC::DrawPath>().size(), std::size_t{3 + 2});
        QCOMPARE(d.hit.curves.size(), std::size_t{1});
        // ...but keeps its legend row.
        QVERIFY(d.hit.legend);
        QVERIFY(findText(d.ctx, "Intensity") && findText(d.ctx, "Nothing"));
    }

    // ---- Radar ----
    void radarGeometry_data() {
        QTest::addColumn<bool>("legend");
        QTest::newRow("legend shown") << true;
        QTest::newRow("legend hidden keeps the strip") << false;
    }

    void radarGeometry() {
        QFETCH(bool, legend);
        SheetBuilder b;
        const Uuid y = b.add({3, 7, 10, 5}, "Score");
        const PlotSpec plot = plotOf(PlotKind::radar, b.sheet, std::nullopt, y);
        const Drawn d = drawPage(graphWith({plot}, legend), b.sheet);
        const double W = textSize("Score", tick).width + 3 * tick;
        const double L = textSize("1", tick).width;
        const Rect P{area.minX(), area.minY(), area.width - W, area.height};
        const Point c{P.midX(), P.midY()};
        const double R = std::max(std::min(P.width / 2 - L - 8, P.height / 2 - 1.6 * tick), 10.0);
        // Scale 0 … 10: vertices up, right, down, left at their values.
        const std::vector<Point> expected = {
            {c.x, c.y - 0.3 * R}, {c.x + 0.7 * R, c.y}, {c.x, c.y + R}, {c.x - 0.5 * R, c.y}};
        QCOMPARE(d.hit.curves.size(), std::size_t{1});
        QCOMPARE(d.hit.curves[0].points.size(), std::size_t{4});
        for (int i = 0; i < 4; ++i) QCOMPARE_POINT(d.hit.curves[0].points[i], expected[i]);
        // Rings at 2, 4, 6, 8, 10: squares closed back to their first corner; labels beside axis 0.
        std::vector<double> rings;
        for (const RC::Move& m : d.ctx.callsOf<RC::Move>())
            if (std::abs(m.to.x - c.x) < 1e-9 && m.to.y < c.y - 1e-9) rings.push_back((c.y - m.to.y) / R);
        QCOMPARE(rings.size(), std::size_t{5});
        for (int i = 0; i < 5; ++i) QVERIFY(std::abs(rings[i] - 0.2 * (i + 1)) < 1e-12);
        QCOMPARE(d.ctx.callsOf<RC::AddLine>().size(), std::size_t(5 * 4 + 4 + (legend ? 1 : 0)));
        for (int t = 2; t <= 10; t += 2) {
            const std::string text = std::to_string(t);
            const auto label = findText(d.ctx, text);
            QVERIFY2(label, text.c_str());
            const double size = 0.8 * tick;
            QCOMPARE_POINT(label->at, (Point{c.x + 3, c.y - R * t / 10 - size / 2}));
        }
        // Axis names 1 … 4 just outside the ring of 10; "3" hangs below the bottom spoke.
        const auto three = findText(d.ctx, "3");
        QCOMPARE_POINT(three->at, (Point{c.x - textSize("3", tick).width / 2, c.y + 1.06 * R}));
        // Fill at alpha 0.15, outline in the plot colour, markers on the vertices.
        const auto fills = d.ctx.callsOf<RC::SetFillColor>();
        QVERIFY(std::find(fills.begin(), fills.end(), RC::SetFillColor{Color::black().withAlpha(0.15)}) != fills.end());
        QCOMPARE(d.ctx.callsOf<RC::DrawPath>().size(), std::size_t{1 + 4});
        if (legend) {
            QVERIFY(d.hit.legend);
            const double x0 = area.maxX() - W + 0.5 * tick;
            QCOMPARE_RECT(*d.hit.legend, (Rect{x0 - 4, area.minY(), W, 0.5 * tick + 1.5 * tick}));
            const auto name = findText(d.ctx, "Score");
            QCOMPARE_POINT(name->at, (Point{x0 + 2 * tick, area.minY() + 0.5 * tick + 0.6 * tick - tick / 2}));
        } else {
            QVERIFY(!d.hit.legend);
            QVERIFY(!findText(d.ctx, "Score"));
        }
        QVERIFY(balanced(d.ctx));
    }

    void radarNegativeValuesAndCategories() {
        SheetBuilder b;
        Column names = numberColumn({std::nullopt, std::nullopt, std::nullopt});
        names.role = ColumnRole::x;
        names.texts = TextCells(std::vector<std::optional<std::string>>{"Speed", "Range", "Cost"});
        const Uuid x = b.addColumn(names);
        const Uuid y = b.add({-5, 0, 10});
        const Uuid longer = b.add({1, 2, 3, 4, 5});
        PlotSpec first = plotOf(PlotKind::radar, b.sheet, x, y);
        first.showPoints = false;
        first.fillOpacity = 0.4;
        const PlotSpec second = plotOf(PlotKind::radar, b.sheet, std::nullopt, longer);
        const Drawn d = drawPage(graphWith({first, second}, true), b.sheet);
        // Five axes; the first three named by the categories, the rest by their numbers.
        for (const char* name : {"Speed", "Range", "Cost", "4", "5"}) QVERIFY2(findText(d.ctx, name), name);
        // The centre is the scale's lower bound −5 (range −5 … 10 by 5), so 0 lies off the centre.
        QCOMPARE(d.hit.curves.size(), std::size_t{2});
        const Point zero = d.hit.curves[0].points[1];
        const Point minus = d.hit.curves[0].points[0];
        QVERIFY(std::hypot(zero.x - minus.x, zero.y - minus.y) > 1);
        // No markers on the first plot, five on the second; the first filled at 0.4.
        QCOMPARE(d.ctx.callsOf<RC::DrawPath>().size(), std::size_t{2 + 5});
        const auto fills = d.ctx.callsOf<RC::SetFillColor>();
        QVERIFY(std::find(fills.begin(), fills.end(), RC::SetFillColor{Color::black().withAlpha(0.4)}) != fills.end());
    }

    // A chart of more axes than are measured one by one reserves room for its widest name as
    // setting each would: wherever that name lies, when thousands tie for the widest, when names
    // a character narrower come first, and when the widest is not plain ASCII.
    void radarReservesItsWidestName_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("widest");
        const QString longest = "the widest name of all";
        QTest::newRow("widest first") << "short" << 0 << longest;
        QTest::newRow("widest in the middle") << "short" << 2500 << longest;
        QTest::newRow("widest last") << "short" << 4999 << longest;
        QTest::newRow("all 5000 of one length") << "equal" << -1 << "axis 0000001";
        QTest::newRow("4500 a character narrower first") << "narrower first" << -1 << "axis 000004501";
        QTest::newRow("widest not plain ASCII") << "short" << 2500 << QString::fromUtf8("Größenordnung der Achse");
    }
    void radarReservesItsWidestName() {
        QFETCH(QString, pattern);
        QFETCH(int, at);
        QFETCH(QString, widest);
        const int n = 5000;
        std::vector<std::optional<std::string>> texts(n);
        for (int i = 0; i < n; ++i) {
            char text[32];
            if (pattern == "short")
                std::snprintf(text, sizeof text, "a%d", i);
            else if (pattern == "equal")
                std::snprintf(text, sizeof text, "axis %07d", i + 1);
            else
                std::snprintf(text, sizeof text, i < 4500 ? "axis %08d" : "axis %09d", i + 1);
            texts[static_cast<std::size_t>(i)] = text;
        }
        if (at >= 0) texts[static_cast<std::size_t>(at)] = widest.toStdString();
        SheetBuilder b;
        Column names = numberColumn(Cells_(static_cast<std::size_t>(n), std::nullopt));
        names.role = ColumnRole::x;
        names.texts = TextCells(std::move(texts));
        const Uuid x = b.addColumn(names);
        const Uuid y = b.add(Cells_(static_cast<std::size_t>(n), 10.0), "Score");
        PlotSpec plot = plotOf(PlotKind::radar, b.sheet, x, y);
        plot.showPoints = false;
        const Drawn d = drawPage(graphWith({plot}, true), b.sheet);
        const double W = textSize("Score", tick).width + 3 * tick;
        const double L = textSize(widest.toStdString(), tick).width;
        const Rect P{area.minX(), area.minY(), area.width - W, area.height};
        // The names are wide enough for the room beside the chart to set its radius.
        QVERIFY(P.width / 2 - L - 8 < P.height / 2 - 1.6 * tick);
        const double R = P.width / 2 - L - 8;
        QCOMPARE(d.hit.curves.size(), std::size_t{1});
        QCOMPARE_POINT(d.hit.curves[0].points[0], (Point{P.midX(), P.midY() - R}));
    }

    // On a bitmap a chart of more axes than are measured one by one measures plain names by the
    // sums of their characters and pairs: every text still lands where its size, as the text
    // service sets it, puts it (a corner, the middle of an edge or the centre at its anchor), and
    // a plain name is styled as its markup makes it. Numbers, names with kerning pairs, names
    // not plain ASCII among plain ones, and markup.
    void radarNamesOnABitmapPlacedByTheirSetSize_data() {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("numbers") << "";
        QTest::newRow("kerning pairs") << "AVA Wo.%d To,LT";
        QTest::newRow("some not plain ASCII") << "Ry%d";
        QTest::newRow("markup") << "x_{%d} A\\+(2)";
    }
    void radarNamesOnABitmapPlacedByTheirSetSize() {
        QFETCH(QString, pattern);
        const int n = 6000;
        SheetBuilder b;
        std::optional<Uuid> x;
        if (!pattern.isEmpty()) {
            std::vector<std::optional<std::string>> texts(n);
            for (int i = 0; i < n; ++i) {
                char text[64];
                std::snprintf(text, sizeof text, pattern.toUtf8().constData(), i);
                texts[static_cast<std::size_t>(i)] =
                    i % 7 == 3 && pattern == "Ry%d" ? "Größe " + std::string(text) : text;
            }
            Column names = numberColumn(Cells_(static_cast<std::size_t>(n), std::nullopt));
            names.role = ColumnRole::x;
            names.texts = TextCells(std::move(texts));
            x = b.addColumn(names);
        }
        const Uuid y = b.add(Cells_(static_cast<std::size_t>(n), 10.0), "Score");
        PlotSpec plot = plotOf(PlotKind::radar, b.sheet, x, y);
        plot.showPoints = false;
        Project project;
        project.worksheets.push_back(b.sheet);
        BitmapRecorder ctx(2);
        PlotRenderer(graphWith({plot}, true), project).render(ctx, pageSize);
        const TextService& service = TextService::shared();
        auto onGrid = [](double at, double extent) { return at == 0 || at == -0.5 * extent || at == -extent; };
        std::size_t drawn = 0;
        for (const RC::Call& call : ctx.calls()) {
            const auto* t = std::get_if<RC::DrawText>(&call);
            if (!t) continue;
            ++drawn;
            const Size size = service.size(t->text);
            QVERIFY2(onGrid(t->at.x, size.width) && onGrid(t->at.y, size.height),
                     qPrintable(QString("%1 at (%2, %3), %4 x %5")
                                    .arg(QString::fromStdString(t->text.runs.at(0).text))
                                    .arg(t->at.x)
                                    .arg(t->at.y)
                                    .arg(size.width)
                                    .arg(size.height)));
            if (t->text.runs.size() == 1 && t->text.runs[0].text.find_first_of("\\^_") == std::string::npos) {
                const TextRun& run = t->text.runs[0];
                QVERIFY(t->text ==
                        PlotRenderer::attributed(run.text, *run.font, run.color.value_or(Color::black()), service));
            }
        }
        // Some 1,500 points round at 2 pixels a point: names by the thousand.
        QVERIFY2(drawn > 1000, qPrintable(QString::number(drawn)));
    }

    void radarWithoutLegendTextUsesTheWholeArea() {
        SheetBuilder b;
        Column column = numberColumn({3, 7, 10, 5});
        column.shortName = "";
        const Uuid y = b.addColumn(column);
        const Drawn d = drawPage(graphWith({plotOf(PlotKind::radar, b.sheet, std::nullopt, y)}, true), b.sheet);
        const Point c{area.midX(), area.midY()};
        const double R = std::min(area.width / 2 - textSize("1", tick).width - 8, area.height / 2 - 1.6 * tick);
        QCOMPARE_POINT(d.hit.curves[0].points[2], (Point{c.x, c.y + R}));
        QVERIFY(!d.hit.legend);
    }

    // A radar panel of a narrow figure page whose strip beside the chart shows no name: at the
    // figure's legend size its rows stand below the chart, the chart giving up their height. A
    // hidden legend takes no such room, nor does one whose size lies under the page's text floor
    // (5 points at 12): its names would be left out, its samples drawn alone.
    void radarRowsBelowOnlyForALegendDrawn_data() {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<double>("legendSize");
        QTest::addColumn<bool>("below");
        QTest::newRow("hidden") << false << 6.0 << false;
        QTest::newRow("shown under the floor") << true << 4.5 << false;
        QTest::newRow("shown at the floor") << true << 5.0 << true;
        QTest::newRow("shown above it") << true << 6.0 << true;
    }
    void radarRowsBelowOnlyForALegendDrawn() {
        QFETCH(bool, visible);
        QFETCH(double, legendSize);
        QFETCH(bool, below);
        const Size narrow{100, 300};
        SheetBuilder b;
        const Uuid first = b.add({3, 7, 10, 5, 6}, "Gross investment of General Motors");
        const Uuid second = b.add({4, 2, 8, 9, 1}, "Value of the firm of United States Steel");
        auto drawn = [&](bool legend) {
            Project project;
            project.worksheets.push_back(b.sheet);
            PlotRenderer r(graphWith({plotOf(PlotKind::radar, b.sheet, std::nullopt, first),
                                      plotOf(PlotKind::radar, b.sheet, std::nullopt, second)},
                                     legend),
                           std::move(project));
            r.textService = &metrics;
            r.roleSizes = PlotRenderer::RoleSizes{tick, tick, legendSize};
            Drawn d;
            d.hit = r.render(d.ctx, narrow);
            return d;
        };
        const Drawn d = drawn(visible);
        QCOMPARE(d.hit.curves.size(), std::size_t{2});
        const Drawn hidden = drawn(false);
        QVERIFY(!hidden.hit.legend);
        // A sample is a line of its own beside its name.
        const std::size_t samples = d.ctx.callsOf<RC::AddLine>().size() - hidden.ctx.callsOf<RC::AddLine>().size();
        if (!below) {
            // No legend drawn: no row, no sample without its name.
            QVERIFY(!d.hit.legend);
            QCOMPARE(samples, std::size_t{0});
            return;
        }
        // The rows lie under the chart, which stands higher than without them.
        QVERIFY(d.hit.legend);
        QCOMPARE(samples, std::size_t{2});
        double lowest = -INFINITY;
        for (const HitMap::Curve& curve : d.hit.curves)
            for (const Point& p : curve.points) lowest = std::max(lowest, p.y);
        QVERIFY2(d.hit.legend->minY() > lowest, qPrintable(QString("%1 %2").arg(d.hit.legend->minY()).arg(lowest)));
        QVERIFY(d.hit.curves[0].points[0].y < hidden.hit.curves[0].points[0].y - 1);
    }

    // ---- Ternary ----
    // Dots are dashes of almost no length: only round caps draw them (cairo and librsvg paint
    // nothing of them under square-cut ends, a PDF reader may). Every dotted stroke of a page, the
    // series and its legend sample alike, has round caps.
    void dottedStrokesHaveRoundCaps_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("style");
        const std::pair<PlotKind, const char*> kinds[] = {{PlotKind::line, "line"},
                                                          {PlotKind::area, "area"},
                                                          {PlotKind::polar, "polar"},
                                                          {PlotKind::ternary, "ternary"}};
        for (const auto& [kind, name] : kinds)
            for (LineStyle style : {LineStyle::dot, LineStyle::dashDot})
                QTest::addRow("%s, %s", name, style == LineStyle::dot ? "dot" : "dash-dot")
                    << static_cast<int>(kind) << static_cast<int>(style);
    }
    void dottedStrokesHaveRoundCaps() {
        QFETCH(int, kind);
        QFETCH(int, style);
        SheetBuilder b;
        const Uuid x = b.add({1, 2, 3, 4, 5}, "A"), y = b.add({2, 5, 3, 6, 4}, "B"), z = b.add({3, 1, 4, 2, 5}, "C");
        PlotSpec plot = plotOf(PlotKind(kind), b.sheet, x, y);
        plot.ternaryColumnID = z;
        plot.lineStyle = LineStyle(style);
        plot.lineWidth = 2;
        const Drawn d = drawPage(graphWith({plot}, true), b.sheet);
        int dotted = 0;
        for (const StrokeRead& stroke : readPage(d.ctx).strokes) {
            if (std::ranges::none_of(stroke.dash, [](double length) { return length < 0.1; })) continue;
            ++dotted;
            QCOMPARE(stroke.cap, LineCap::round);
        }
        // The series, and its legend sample where the legend draws a line.
        QVERIFY2(dotted >= 1, qPrintable(QString::number(dotted)));
        if (PlotKind(kind) == PlotKind::line) QCOMPARE(dotted, 2);
    }

    // Dense dashed polar and ternary curves take the road of an ordinary graph's lines: thinned
    // keeping their dashes, on a bitmap and in a PDF as dark as the exact drawing within 3% (every
    // square within 8%; thinned as solid lines, dotted spikes lost a tenth). In SVG their dashed
    // paths never hold more data than the exact ones, and a smooth curve round the centre, dense
    // where it runs up and down, holds less.
    void denseDashedCurvesAsDarkAsExact_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("style");
        QTest::addColumn<double>("dataShare");
        QTest::newRow("polar, dotted") << int(PlotKind::polar) << "polar" << int(LineStyle::dot) << 0.9;
        QTest::newRow("polar, dashed, noisy") << int(PlotKind::polar) << "negative" << int(LineStyle::dash) << 1.0;
        QTest::newRow("ternary, dotted spikes") << int(PlotKind::ternary) << "spikes" << int(LineStyle::dot) << 1.0;
        QTest::newRow("ternary, dash-dot") << int(PlotKind::ternary) << "noise" << int(LineStyle::dashDot) << 1.0;
    }
    void denseDashedCurvesAsDarkAsExact() {
        QFETCH(int, kind);
        QFETCH(QString, shape);
        QFETCH(int, style);
        QFETCH(double, dataShare);
        DenseOptions options;
        options.lineStyle = static_cast<LineStyle>(style);
        DensePage page(shape.toStdString(), static_cast<PlotKind>(kind), 10000, options);
        page.graph.widthCM = 8;
        page.graph.heightCM = 6;
        page.graph.plots[0].lineWidth = 0.5;
        verifyAsDarkAsExact(page.picture(false), page.picture(true), 16);
        if (QTest::currentTestFailed()) return;
        // The path data of the dashed strokes (the ternary grid's, the same in both, among them).
        auto dashedData = [](const std::string& svg) {
            std::size_t bytes = 0;
            for (std::size_t at = svg.find("<path"); at != std::string::npos; at = svg.find("<path", at + 1)) {
                const std::size_t end = svg.find('>', at);
                const std::string_view element = std::string_view(svg).substr(at, end - at);
                const std::size_t d = element.find(" d=\"");
                if (element.find("stroke-dasharray") != std::string_view::npos && d != std::string_view::npos)
                    bytes += element.find('"', d + 4) - d;
            }
            return bytes;
        };
        const std::size_t exactData = dashedData(svgOf(page, true)), thinnedData = dashedData(svgOf(page, false));
        QVERIFY2(static_cast<double>(thinnedData) <= dataShare * static_cast<double>(exactData),
                 qPrintable(QString("%1 bytes thinned, %2 exact").arg(thinnedData).arg(exactData)));
        const std::string exactPDF = pdfOf(page, true), thinnedPDF = pdfOf(page, false);
        const ToolPicture exact = popplerPicture(exactPDF, 300);
        if (exact.absent) QSKIP("pdftoppm (poppler-utils, in scripts/deps) is needed for this comparison");
        QVERIFY2(!exact.image.isNull(), qPrintable(exact.failure));
        const ToolPicture thinned = popplerPicture(thinnedPDF, 300);
        QVERIFY2(!thinned.image.isNull(), qPrintable(thinned.failure));
        verifyAsDarkAsExact(exact.image, thinned.image, 24);
    }

    // A dense dashed or dotted ternary curve wanders every way, crossing pixel columns at nearly
    // every row. On a bitmap it reaches the context as one dashed path of its own points joined
    // round, which the bitmap rasterises as one mask of its dashes; no solid piece of it is
    // stroked. (Thinned per column it kept nearly every row and came as tens of thousands of
    // crossing solid pieces, and mitred, its dashes were left to cairo's dasher: 10^6 rows took
    // over 30 s to paint.)
    void denseDashedTernaryCurveReachesABitmapAsOneDashedPath_data() {
        QTest::addColumn<int>("style");
        QTest::newRow("dashed") << int(LineStyle::dash);
        QTest::newRow("dotted") << int(LineStyle::dot);
        QTest::newRow("dash-dot") << int(LineStyle::dashDot);
    }
    void denseDashedTernaryCurveReachesABitmapAsOneDashedPath() {
        QFETCH(int, style);
        constexpr std::size_t rows = 20000;
        DenseOptions options;
        options.lineStyle = static_cast<LineStyle>(style);
        const DensePage page("noise", PlotKind::ternary, rows, options);
        const Color series = Color::fromRGBA(page.graph.plots[0].color);
        BitmapRecorder ctx(300 / 72.0);
        PlotRenderer(page.graph, page.project, 0).render(ctx, page.size());
        // The state in force and the path under way, followed through the calls.
        struct State {
            Color color;
            bool dashed = false;
            LineJoin join = LineJoin::miter;
        };
        std::vector<State> states(1);
        std::size_t subpaths = 0, segments = 0;
        std::size_t dashedPaths = 0, dashedSegments = 0, solidSubpaths = 0;
        for (const RC::Call& call : ctx.calls()) {
            if (std::holds_alternative<RC::SaveGState>(call)) {
                states.push_back(states.back());
                continue;
            }
            if (std::holds_alternative<RC::RestoreGState>(call)) {
                if (states.size() > 1) states.pop_back();
                continue;
            }
            State& state = states.back();
            if (const auto* c = std::get_if<RC::SetStrokeColor>(&call)) state.color = c->color;
            if (const auto* d = std::get_if<RC::SetLineDash>(&call)) state.dashed = !d->lengths.empty();
            if (const auto* j = std::get_if<RC::SetLineJoin>(&call)) state.join = j->join;
            if (std::holds_alternative<RC::Move>(call)) ++subpaths;
            if (std::holds_alternative<RC::AddLine>(call)) ++segments;
            if (const auto* lines = std::get_if<RC::AddLines>(&call)) {
                ++subpaths;
                segments += lines->points.size() - 1;
            }
            if (std::holds_alternative<RC::StrokePath>(call)) {
                if (state.color == series && state.dashed) {
                    ++dashedPaths;
                    dashedSegments += segments;
                    QCOMPARE(state.join, LineJoin::round);
                    QCOMPARE(subpaths, std::size_t(1));
                } else if (state.color == series) {
                    solidSubpaths += subpaths;
                }
                subpaths = segments = 0;
            }
        }
        QCOMPARE(dashedPaths, std::size_t(1));
        QCOMPARE(solidSubpaths, std::size_t(0));
        QVERIFY2(dashedSegments + 1 >= rows / 2, qPrintable(QString::number(dashedSegments)));
    }

    void ternaryCompositions() {
        SheetBuilder b;
        const double inf = std::numeric_limits<double>::infinity();
        // Rows: pure X, pure Y, pure third, two centres, (20, 30, 50), then rows giving no point:
        // all zero, an empty cell, a negative value, an infinite value, an overflowing sum;
        // then a masked row, which is still drawn, and one whose X share is near the largest
        // double (at the apex, where share times coordinate would overflow).
        const Uuid a = b.add({1, 0, 0, 1, 5, 20, 0, std::nullopt, -1, inf, 1e308, 2, 1e308}, "Sand");
        const Uuid bb = b.add({0, 1, 0, 1, 5, 30, 0, 1, 1, 1, 1e308, 1, 1}, "Silt");
        Column clay = numberColumn({0, 0, 1, 1, 5, 50, 0, 1, 1, 1, 1e308, 1, 1}, "Clay");
        clay.masked = std::vector<std::int64_t>{11};
        const Uuid cc = b.addColumn(clay);
        PlotSpec plot = plotOf(PlotKind::ternary, b.sheet, a, bb);
        plot.ternaryColumnID = cc;
        const Drawn d = drawPage(graphWith({plot}, true), b.sheet);

        const double hA = fs, G = tick, k = std::sqrt(3.0) / 2;
        const double s = std::min((area.height - 2.5 * hA - 2 * G) / k, area.width - 4 * G);
        const double top = area.minY() + 1.3 * hA + (area.height - 2.5 * hA - k * s) / 2;
        const double mid = area.midX();
        // Independently: height above the base from the X share, sideways from Y against third.
        auto expect = [&](double x, double y, double z) {
            const double sum = x + y + z;
            return Point{mid + s / 2 * (z - y) / sum, top + k * s * (1 - x / sum)};
        };
        const std::vector<Point> expected = {expect(1, 0, 0), expect(0, 1, 0),    expect(0, 0, 1), expect(1, 1, 1),
                                             expect(1, 1, 1), expect(20, 30, 50), expect(2, 1, 1), expect(1e308, 1, 1)};
        QCOMPARE(d.hit.curves.size(), std::size_t{1});
        QCOMPARE(d.hit.curves[0].points.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) QCOMPARE_POINT(d.hit.curves[0].points[i], expected[i]);
        QCOMPARE_POINT(expected[0], (Point{mid, top}));
        QCOMPARE_POINT(expected[1], (Point{mid - s / 2, top + k * s}));
        QCOMPARE_POINT(expected[7], (Point{mid, top}));
        // (20, 30, 50) lies on the X grid line 0.2: two tenths of the height above the base.
        QVERIFY(std::abs(expected[5].y - (top + 0.8 * k * s)) < 1e-9);
        for (const Point& p : d.hit.curves[0].points) QVERIFY(std::isfinite(p.x) && std::isfinite(p.y));

        // Markers only (solid line, showPoints unset), and no legend for a single plot.
        QVERIFY(d.ctx.callsOf<RC::AddLines>().size() == 1);  // the triangle
        QCOMPARE(d.ctx.callsOf<RC::DrawPath>().size(), expected.size());
        QVERIFY(!d.hit.legend);
        // Corner names: Sand centred above the apex, Silt and Clay below their corners.
        const auto sand = findText(d.ctx, "Sand");
        QCOMPARE_POINT(sand->at, (Point{mid - textSize("Sand", fs).width / 2, top - 0.4 * G - fs}));
        const auto clayName = findText(d.ctx, "Clay");
        QCOMPARE_POINT(clayName->at, (Point{mid + s / 2 - textSize("Clay", fs).width / 2, top + k * s + 1.4 * G}));
        QVERIFY(balanced(d.ctx));
    }

    void ternaryGridAndLabels() {
        SheetBuilder b;
        const Uuid a = b.add({1}), bb = b.add({1});
        PlotSpec plot = plotOf(PlotKind::ternary, b.sheet, a, bb);  // no third column
        const Drawn d = drawPage(graphWith({plot}), b.sheet);
        const double hA = fs, G = tick, k = std::sqrt(3.0) / 2;
        const double s = std::min((area.height - 2.5 * hA - 2 * G) / k, area.width - 4 * G);
        const double top = area.minY() + 1.3 * hA + (area.height - 2.5 * hA - k * s) / 2;
        const double mid = area.midX();
        // 27 dashed segments, one stroke; the first is the X line 0.1 across the triangle, near
        // the base.
        QCOMPARE(d.ctx.callsOf<RC::SetLineDash>().front(), (RC::SetLineDash{0, {2, 2}}));
        const auto moves = d.ctx.callsOf<RC::Move>();
        const auto lines = d.ctx.callsOf<RC::AddLine>();
        QCOMPARE(moves.size(), std::size_t{27});
        QCOMPARE(lines.size(), std::size_t{27});
        const double y01 = top + 0.9 * k * s;
        QCOMPARE_POINT(moves[0].to, (Point{mid - 0.45 * s, y01}));
        QCOMPARE_POINT(lines[0].to, (Point{mid + 0.45 * s, y01}));
        // Percentage labels 20 … 80, three each, in dark grey at 0.8 of the tick size; "20" on
        // the left side sits at the X share 0.2, right-aligned 3 points off the side.
        int count = 0;
        for (const Placed& p : placedTexts(d.ctx))
            if (p.text == "20" || p.text == "40" || p.text == "60" || p.text == "80") {
                ++count;
                QCOMPARE(p.size, 0.8 * tick);
            }
        QCOMPARE(count, 12);
        const auto twenty = findText(d.ctx, "20");
        const Size ts = textSize("20", 0.8 * tick);
        QCOMPARE_POINT(twenty->at,
                       (Point{mid - s / 2 + 0.2 * s / 2 - 3 - ts.width, top + 0.8 * k * s - ts.height / 2}));
        // The missing third column: the corner reads "?" and the plot is skipped.
        QVERIFY(findText(d.ctx, "?"));
        QVERIFY(d.hit.curves.empty());
    }

    void ternaryLinesAndLegend() {
        SheetBuilder b;
        const Uuid a = b.add({1, 0, 1}), bb = b.add({0, 1, 1}), cc = b.add({0, 0, 1});
        SheetBuilder other;
        const Uuid foreign = other.add({1, 2, 3});
        PlotSpec dashed = plotOf(PlotKind::ternary, b.sheet, a, bb);
        dashed.ternaryColumnID = cc;
        dashed.lineStyle = LineStyle::dash;
        PlotSpec lined = dashed;
        lined.id = Uuid::random();
        lined.lineStyle = LineStyle::solid;
        lined.showPoints = false;
        PlotSpec elsewhere = plotOf(PlotKind::ternary, other.sheet, foreign, foreign);
        elsewhere.ternaryColumnID = foreign;
        Project project;
        project.worksheets = {b.sheet, other.sheet};
        PlotRenderer r(graphWith({dashed, lined, elsewhere}, true), project);
        r.textService = &metrics;
        RC ctx;
        const HitMap hit = r.render(ctx, pageSize);
        // A dashed line for the first, a solid line for the second, none for the foreign plot.
        QCOMPARE(ctx.callsOf<RC::AddLines>().size(), std::size_t{1 + 2});
        QCOMPARE(hit.curves.size(), std::size_t{2});
        // Markers whatever showPoints says, and one in each of the three legend samples.
        QCOMPARE(ctx.callsOf<RC::DrawPath>().size(), std::size_t{6 + 3});
        // The legend lists all three, the skipped one too.
        QVERIFY(hit.legend);
    }

    // A page smaller than its margins hands an inverted area to the drawer, which still draws
    // nothing that is not a number.
    void tinyPagesStayFinite_data() { everyKindExports_data(); }

    void tinyPagesStayFinite() {
        QFETCH(int, kind);
        SheetBuilder b;
        const Uuid x = b.add({0, 1, 2, 3}), y = b.add({1, 2, 3, 4}), z = b.add({2, 1, 2, 1});
        PlotSpec plot = plotOf(static_cast<PlotKind>(kind), b.sheet, x, y);
        plot.ternaryColumnID = z;
        plot.showPoints = true;
        const Drawn d = drawPage(graphWith({plot}, true), b.sheet, {5, 5});
        QVERIFY(d.hit.plotArea.width < 0 && d.hit.plotArea.height < 0);
        QCOMPARE(d.hit.curves.size(), std::size_t{1});
        for (const Point& p : d.hit.curves[0].points) QVERIFY(std::isfinite(p.x) && std::isfinite(p.y));
        QVERIFY(balanced(d.ctx));
    }

    // ---- Hit map ----
    void clicksPickPlotsLegendTitleOrPage() {
        SheetBuilder b;
        const Uuid y = b.add({1, 1, 2});
        const PlotSpec plot = plotOf(PlotKind::pie, b.sheet, std::nullopt, y);
        Graph g = graphWith({plot}, true);
        g.showTitle = true;
        g.title = "Shares";
        const Drawn d = drawPage(g, b.sheet);
        const Point onCurve = d.hit.curves[0].points[1];
        QCOMPARE(d.hit.hit(onCurve, 6), GraphTarget(target::Plot{plot.id}));
        QCOMPARE(d.hit.hit({d.hit.legend->midX(), d.hit.legend->midY()}, 6), GraphTarget(target::Legend{}));
        QCOMPARE(d.hit.hit({d.hit.title->midX(), d.hit.title->midY()}, 6), GraphTarget(target::Title{}));
        // The corner of the page and the spot where an axis would be give the page.
        QCOMPARE(d.hit.hit({2, 298}, 6), GraphTarget(target::Page{}));
        QCOMPARE(d.hit.hit({0, 0}, 6), GraphTarget(target::Page{}));
    }

    // ---- Numbers are not the locale's ----
    void labelsUnderGermanLocale() {
        SheetBuilder b;
        const Uuid x = b.add({0, 90});
        const Uuid y = b.add({1, 3});
        const char* saved = std::setlocale(LC_ALL, nullptr);
        const std::string before = saved ? saved : "C";
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) QSKIP("no German locale");
        const Drawn pie = drawPage(graphWith({plotOf(PlotKind::pie, b.sheet, x, y)}, true), b.sheet);
        const Drawn polar = drawPage(graphWith({plotOf(PlotKind::polar, b.sheet, x, y)}), b.sheet);
        std::setlocale(LC_ALL, before.c_str());
        QVERIFY(findText(pie.ctx, "0  25.0%") && findText(pie.ctx, "90  75.0%"));
        QVERIFY(findText(polar.ctx, "0.5") && findText(polar.ctx, "2.5"));
    }

    // ---- Export ----
    void everyKindExports_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("pie") << static_cast<int>(PlotKind::pie);
        QTest::newRow("polar") << static_cast<int>(PlotKind::polar);
        QTest::newRow("radar") << static_cast<int>(PlotKind::radar);
        QTest::newRow("ternary") << static_cast<int>(PlotKind::ternary);
    }

    void everyKindExports() {
        QFETCH(int, kind);
        SheetBuilder b;
        Cells_ angle, r1, r2, r3;
        for (int i = 0; i < 36; ++i) {
            angle.push_back(i * 10);
            r1.push_back(2 + std::sin(i * pi / 9));
            r2.push_back(1.5 + std::cos(i * pi / 12));
            r3.push_back(1 + 0.5 * std::sin(i * pi / 7));
        }
        const Uuid x = b.add(angle, "Angle"), y1 = b.add(r1, "Sand"), y2 = b.add(r2, "Silt"), y3 = b.add(r3, "Clay");
        const auto k = static_cast<PlotKind>(kind);
        std::vector<PlotSpec> plots;
        if (k == PlotKind::pie) {
            b.sheet.columns.clear();
            const Uuid v = b.add({12, 7, 5, 3, 1, 0.5}, "Share");
            plots.push_back(plotOf(k, b.sheet, std::nullopt, v));
            plots.back().innerRadius = 0.35;
        } else if (k == PlotKind::radar) {
            b.sheet.columns.clear();
            const Uuid p = b.add({4, 7, 3, 8, 5, 6}, "Alloy A"), q = b.add({6, 4, 7, 5, 8, 3}, "Alloy B");
            plots.push_back(plotOf(k, b.sheet, std::nullopt, p));
            plots.push_back(plotOf(k, b.sheet, std::nullopt, q));
            plots.back().color = {0.85, 0.2, 0.1, 1};
        } else {
            plots.push_back(plotOf(k, b.sheet, x, y1));
            plots.push_back(plotOf(k, b.sheet, x, y2));
            plots[0].showPoints = true;
            plots[1].color = {0.85, 0.2, 0.1, 1};
            plots[1].lineStyle = LineStyle::dash;
            if (k == PlotKind::ternary) {
                plots[0] = plotOf(k, b.sheet, y1, y2);
                plots[0].ternaryColumnID = y3;
                plots[1].xColumnID = y3;
                plots[1].yColumnID = y1;
                plots[1].ternaryColumnID = y2;
            }
        }
        Graph g = graphOf(plots);
        g.showTitle = true;
        g.title = "Page of H\\-(2)O";
        g.widthCM = 14;
        g.heightCM = 10;
        Project project;
        project.worksheets.push_back(b.sheet);
        const ExportPage page = ExportPage::graph(g);
        const auto png = GraphExporter::imageData(page, project, GraphExporter::ImageType::png, 144);
        const auto pdf = GraphExporter::pdfData(page, project);
        const auto svg = GraphExporter::svgData(page, project);
        QVERIFY(png && png->size() > 1000 && (*png)[1] == 'P' && (*png)[2] == 'N' && (*png)[3] == 'G');
        QVERIFY(pdf.size() > 500 && std::string(pdf.begin(), pdf.begin() + 5) == "%PDF-");
        const std::string svgText(svg.begin(), svg.end());
        QVERIFY(svgText.find("<svg") != std::string::npos && svgText.find("</svg>") != std::string::npos);
        // Set LUMETRAX_SPECIAL_OUT to a folder to look at the pages.
        if (const char* out = std::getenv("LUMETRAX_SPECIAL_OUT")) {
            const std::string stem = std::string(out) + "/" + QTest::currentDataTag();
            std::ofstream(stem + ".png", std::ios::binary)
                .write(reinterpret_cast<const char*>(png->data()), png->size());
            std::ofstream(stem + ".pdf", std::ios::binary).write(reinterpret_cast<const char*>(pdf.data()), pdf.size());
            std::ofstream(stem + ".svg", std::ios::binary) << svgText;
        }
    }

    // Dense polar, radar and ternary pages drawn on a bitmap (reduced: a polar curve turning 100
    // times, one turning once slowly with a noisy radius that crosses zero (thinned per sector
    // round the centre), with gaps, a radar chart of 10^4 axes with its spokes, rings and names,
    // values either side of zero, a ternary line of 4 × 10^4 rows) match the exact picture within
    // anti-aliasing.
    void denseSpecialPagesMatchExact_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("alpha");
        QTest::newRow("polar, 100 turns") << "sweeps" << int(PlotKind::polar) << 100000 << 1.0;
        QTest::newRow("polar, 100 turns, translucent") << "sweeps" << int(PlotKind::polar) << 100000 << 0.5;
        QTest::newRow("polar, noisy radius") << "wave" << int(PlotKind::polar) << 50000 << 1.0;
        QTest::newRow("polar, noisy radius, translucent") << "wave" << int(PlotKind::polar) << 50000 << 0.5;
        QTest::newRow("polar with gaps") << "gaps" << int(PlotKind::polar) << 50000 << 1.0;
        QTest::newRow("radar of 10000 axes") << "wave" << int(PlotKind::radar) << 10000 << 1.0;
        QTest::newRow("radar either side of zero") << "negative" << int(PlotKind::radar) << 10000 << 1.0;
        QTest::newRow("radar spiking to the centre") << "alternating" << int(PlotKind::radar) << 10000 << 1.0;
        QTest::newRow("ternary line") << "wave" << int(PlotKind::ternary) << 40000 << 1.0;
    }
    void denseSpecialPagesMatchExact() {
        QFETCH(QString, shape);
        QFETCH(int, kind);
        QFETCH(int, rows);
        QFETCH(double, alpha);
        DenseOptions options;
        options.alpha = alpha;
        const DensePage page(shape.toStdString(), static_cast<PlotKind>(kind), static_cast<std::size_t>(rows), options);
        const QImage exact = page.picture(false), reduced = page.picture(true);
        const Stray s = stray(exact, reduced);
        QVERIFY2(s.painted > 5000, "the page paints too little to show anything");
        QVERIFY2(s.small(), qPrintable(QString("mean difference %1, %2 of %3 painted pixels more than 64 levels off")
                                           .arg(s.meanDifference)
                                           .arg(s.far)
                                           .arg(s.painted)));
    }

    // Dense polar and radar pages exported to PDF and SVG are thinned to the printer's grid (a
    // polar curve turning once with a noisy radius, one turning 100 times, one retraced 20 times,
    // opaque and translucent; a radar chart of 3 x 10^4 axes, its spokes, rings, names, polygon and
    // markers): less is written, and the PDF rendered at 1,200 dpi is the exact one within
    // anti-aliasing.
    void denseSpecialVectorExportsMatchExact_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<double>("smaller");  // the exact file's size over the thinned one's, at least
        QTest::newRow("polar, noisy radius") << "wave" << int(PlotKind::polar) << 40000 << 1.0 << 2.0;
        QTest::newRow("polar, noisy radius, translucent") << "wave" << int(PlotKind::polar) << 40000 << 0.5 << 2.0;
        QTest::newRow("polar, 100 turns") << "sweeps" << int(PlotKind::polar) << 60000 << 1.0 << 1.1;
        QTest::newRow("polar, retraced") << "retraced" << int(PlotKind::polar) << 20000 << 1.0 << 1.2;
        QTest::newRow("polar, retraced, translucent") << "retraced" << int(PlotKind::polar) << 20000 << 0.5 << 1.2;
        QTest::newRow("radar of 30000 axes") << "wave" << int(PlotKind::radar) << 30000 << 1.0 << 1.5;
        QTest::newRow("radar either side of zero") << "negative" << int(PlotKind::radar) << 30000 << 0.5 << 1.3;
        QTest::newRow("radar spiking to the centre") << "alternating" << int(PlotKind::radar) << 6000 << 1.0 << 1.3;
    }
    void denseSpecialVectorExportsMatchExact() {
        QFETCH(QString, shape);
        QFETCH(int, kind);
        QFETCH(int, rows);
        QFETCH(double, alpha);
        QFETCH(double, smaller);
        DenseOptions options;
        options.alpha = alpha;
        DensePage page(shape.toStdString(), static_cast<PlotKind>(kind), static_cast<std::size_t>(rows), options);
        page.graph.widthCM = 6;
        page.graph.heightCM = 4;
        verifyThinnedLikeExact(page, smaller);
    }

    // A radar chart whose outline spikes to the centre at every other axis asks a bitmap for
    // hardly more than a smooth one of as many axes: the spikes, a solid disc of ink, are thinned
    // round the centre like any other turn of the outline.
    void radarSpikesToTheCentreCostWhatTheyShow() {
        const std::size_t n = 20000;
        const DensePage wave("wave", PlotKind::radar, n), spikes("alternating", PlotKind::radar, n);
        const std::size_t smooth = pagePicture(wave.graph, wave.project, true).paints;
        const std::size_t spiked = pagePicture(spikes.graph, spikes.project, true).paints;
        QVERIFY2(spiked < 2 * smooth, qPrintable(QString("%1 paints, %2 for the smooth one").arg(spiked).arg(smooth)));
    }

    // Values out to either side of the largest double, whose differences and radii overflow
    // unless scaled first, give finite corners where the same values times 1e-300 give theirs, and
    // the same picture (the ring labels name other powers of ten). Where the scale's ends
    // themselves lie a largest double apart, no nice ticks span them: the corners are compared.
    void radarNearTheLargestDoubleDrawsAsScaledDown_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<bool>("pictures");
        QTest::newRow("-4e307 to 9e307") << -0.4 << 0.9 << true;
        QTest::newRow("-1e308 to 1e308") << -1.0 << 1.0 << false;
    }
    void radarNearTheLargestDoubleDrawsAsScaledDown() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(bool, pictures);
        const std::size_t n = 6000;
        std::mt19937 random(9);
        std::uniform_real_distribution<double> unit(low, high);
        std::vector<std::optional<double>> large(n), scaled(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double v = i == 0 ? low : i == 1 ? high : unit(random);
            large[i] = v * 1e308;
            scaled[i] = *large[i] * 1e-300;
        }
        auto radarOf = [n](std::vector<std::optional<double>> values) {
            DensePage page("wave", PlotKind::radar, n);
            page.project.worksheets.front().columns[1].values = Cells(std::move(values));
            return page;
        };
        const DensePage largePage = radarOf(large), scaledPage = radarOf(scaled);
        auto corners = [](const DensePage& page) {
            RecordingContext ctx;
            return PlotRenderer(page.graph, page.project, 0).render(ctx, page.size()).curves.at(0).points;
        };
        const std::vector<Point> a = corners(largePage), b = corners(scaledPage);
        QCOMPARE(a.size(), n);
        QCOMPARE(b.size(), n);
        for (std::size_t k = 0; k < n; ++k) {
            QVERIFY2(std::isfinite(a[k].x) && std::isfinite(a[k].y), qPrintable(QString::number(k)));
            QVERIFY2(near(a[k], b[k], 1e-9), qPrintable(QString("corner %1").arg(k)));
        }
        if (!pictures) return;
        const Stray s = stray(scaledPage.picture(false), largePage.picture(true));
        QVERIFY2(s.painted > 5000, "the page paints too little to show anything");
        QVERIFY2(s.small(), qPrintable(s.text()));
    }

    // A radar chart of 10^6 axes on a bitmap sets no more names and strokes no more spokes than
    // its ring of pixels can tell apart; exact output gets them all. Its markers, which are not
    // what is counted here, are left off: a recording places each one by itself.
    void radarOfAMillionAxesDrawsWhatShows() {
        const std::size_t n = 1'000'000;
        DensePage page("wave", PlotKind::radar, n);
        page.graph.plots.front().showPoints = false;
        BitmapRecorder ctx(2);
        PlotRenderer(page.graph, page.project, 0).render(ctx, page.size());
        std::size_t texts = 0, moves = 0;
        for (const RC::Call& call : ctx.calls()) {
            texts += std::holds_alternative<RC::DrawText>(call);
            moves += std::holds_alternative<RC::Move>(call);
        }
        // The ring of names is some 1,500 points round at 2 pixels a point.
        QVERIFY2(texts < 40000, qPrintable(QString::number(texts)));
        QVERIFY2(moves < 40000, qPrintable(QString::number(moves)));
    }
};

LUMETRAX_TEST_MAIN(SpecialPagesTest)

}  // namespace special_pages_test

#include "SpecialPagesTest.moc"
