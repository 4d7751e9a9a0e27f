// Tick labels that would meet: the thinning steps and the round labels they keep, the stands of
// names; category names of box, violin and column plots wrapping, slanting and standing upright
// with the margins growing for them and every name drawn; numbers thinned on the X, left and right
// Y and top axes, in a zoomed inset and in the panels of small layouts; and the twenty kinds'
// default graphs without labels that meet. Pages are drawn as the SVG export draws them, through
// the fonts fontconfig gives for the families the file names, and read back label by label.
#include <QFile>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/render/export/ExportPage.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/DegenerateProjects.hpp"
#include "app/render/graph/PageFixtures.hpp"
#include "app/render/graph/PageReading.hpp"
#include "app/render/graph/page/LayoutRenderer.hpp"
#include "app/render/graph/placement/TickLabelFit.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "support/QtTestMain.hpp"

namespace tick_label_fit_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// ---- Reading a page's texts back as turned rectangles ----

struct Drawn {
    std::string text;
    std::array<Point, 4> corners;  // of the text's box as drawn, in page points
    double size = 0;               // point size of its first run
    int lines = 1;                 // two for a wrapped name read as one label

    Point centre() const { return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2}; }
};

std::vector<Drawn> drawnTexts(const RecordingContext& rec, const TextService& service) {
    std::vector<Drawn> out;
    for (const TextRead& t : readPage(rec).texts) {
        const auto& call = std::get<RecordingContext::DrawText>(rec.calls()[t.call]);
        const Size s = service.size(call.text);
        const double c = std::cos(t.angle), sn = std::sin(t.angle);
        auto corner = [&](double x, double y) { return Point{t.at.x + c * x - sn * y, t.at.y + sn * x + c * y}; };
        out.push_back(
            {t.text, {corner(0, 0), corner(s.width, 0), corner(s.width, s.height), corner(0, s.height)}, t.size});
    }
    return out;
}

// Whether two turned rectangles share a point: no edge direction of either separates them (a gap
// of a millionth of a point does).
bool meet(const Drawn& a, const Drawn& b) {
    for (const Drawn* r : {&a, &b})
        for (int k = 0; k < 2; ++k) {
            const Point n{-(r->corners[k + 1].y - r->corners[k].y), r->corners[k + 1].x - r->corners[k].x};
            auto span = [&](const Drawn& d) {
                double lo = INFINITY, hi = -INFINITY;
                for (const Point& p : d.corners) {
                    const double v = (p.x * n.x + p.y * n.y) / std::hypot(n.x, n.y);
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
                return std::pair{lo, hi};
            };
            const auto [a0, a1] = span(a);
            const auto [b0, b1] = span(b);
            if (a1 + 1e-6 < b0 || b1 + 1e-6 < a0) return false;
        }
    return true;
}

bool inside(Point p, const Rect& r) {
    return r.minX() <= p.x && p.x <= r.maxX() && r.minY() <= p.y && p.y <= r.maxY();
}

// The page drawn as its SVG file is, with the texts read back.
struct Page {
    RecordingContext rec;
    std::vector<Drawn> texts;
    std::vector<Rect> frames;  // plot frames: black rectangles stroked one point wide
    Size size;
};

Page drawnPage(const ExportPage& page, const Project& project) {
    Page out;
    const TextService& service = TextService::written();
    out.size = page.size();
    page.draw(out.rec, out.size, project, &service);
    out.texts = drawnTexts(out.rec, service);
    for (const RectStrokeRead& r : readPage(out.rec).rectStrokes)
        if (r.width == 1 && r.color == Color::black()) out.frames.push_back(r.rect);
    return out;
}

// The tick labels of one graph (a page, an inset, a layout panel) by axis, the side of its frame
// they stand on: the texts in the tick font, or smaller down to `floorSize` (names set smaller for
// want of room), within `area` (and outside `besides`), each on the side it lies out furthest.
// Exponent labels and the axis titles are left out.
enum Side { bottom, left, right, top };
struct Axes {
    Rect frame;
    std::array<std::vector<Drawn>, 4> sides;
    std::vector<Drawn> others;  // titles and whatever else is drawn in the area
};

const std::vector<std::string> titles{"Site", "Yield (bu/acre)", "Time (s)", "Signal (mV)"};

Axes axesIn(const Page& page, const Rect& area, double tickSize, const std::vector<Rect>& besides = {},
            double floorSize = 0) {
    auto excluded = [&](Point p) {
        return std::any_of(besides.begin(), besides.end(), [&](const Rect& r) { return inside(p, r); });
    };
    Axes out;
    double largest = -1;
    for (const Rect& f : page.frames) {
        if (!inside({f.minX(), f.minY()}, area) || !inside({f.maxX(), f.maxY()}, area) ||
            excluded({f.midX(), f.midY()}))
            continue;
        if (f.width * f.height > largest) largest = f.width * f.height, out.frame = f;
    }
    for (const Drawn& d : page.texts) {
        const Point c = d.centre();
        if (!inside(c, area) || excluded(c)) continue;
        const bool labelSize = d.size <= tickSize + 1e-6 && d.size >= std::min(floorSize, tickSize) - 1e-6;
        if (!labelSize || d.text.rfind("\u00D710", 0) == 0 ||
            std::find(titles.begin(), titles.end(), d.text) != titles.end()) {
            out.others.push_back(d);
            continue;
        }
        const Rect& f = out.frame;
        const std::array<double, 4> beyond{c.y - f.maxY(), f.minX() - c.x, c.x - f.maxX(), f.minY() - c.y};
        const auto side = static_cast<std::size_t>(std::max_element(beyond.begin(), beyond.end()) - beyond.begin());
        out.sides[side].push_back(d);
    }
    // The lines of a wrapped name, one under the other on one centre, are one label.
    for (std::size_t side : {bottom, top}) {
        std::vector<Drawn>& row = out.sides[side];
        std::sort(row.begin(), row.end(), [](const Drawn& a, const Drawn& b) {
            return a.centre().x < b.centre().x || (a.centre().x == b.centre().x && a.centre().y < b.centre().y);
        });
        std::vector<Drawn> merged;
        for (const Drawn& d : row) {
            if (!merged.empty()) {
                Drawn& last = merged.back();
                const bool level = d.corners[0].y == d.corners[1].y && last.corners[0].y == last.corners[1].y;
                if (level && std::abs(last.centre().x - d.centre().x) < 1e-6 &&
                    std::abs(last.corners[2].y - d.corners[0].y) < 1e-6) {
                    const double x0 = std::min(last.corners[0].x, d.corners[0].x);
                    const double x1 = std::max(last.corners[1].x, d.corners[1].x);
                    const double y0 = last.corners[0].y, y1 = d.corners[2].y;
                    last.text += " " + d.text;
                    ++last.lines;
                    last.corners = {Point{x0, y0}, Point{x1, y0}, Point{x1, y1}, Point{x0, y1}};
                    continue;
                }
            }
            merged.push_back(d);
        }
        row = std::move(merged);
    }
    return out;
}

QString boxText(const Drawn& d) {
    QString s = "\"" + QString::fromStdString(d.text) + "\"";
    for (const Point& p : d.corners) s += QString(" (%1, %2)").arg(p.x, 0, 'f', 2).arg(p.y, 0, 'f', 2);
    return s;
}

QString meeting(const std::vector<Drawn>& labels) {
    for (std::size_t i = 0; i < labels.size(); ++i)
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            if (meet(labels[i], labels[j])) return boxText(labels[i]) + " meets " + boxText(labels[j]);
    return {};
}

// Whether the name is drawn among the labels (a wrapped one's lines read as one): whole, or where
// its room does not hold it whole, its beginning shortened with an ellipsis.
bool drawnWhole(const std::string& name, const std::vector<Drawn>& labels) {
    return std::any_of(labels.begin(), labels.end(), [&](const Drawn& d) { return d.text == name; });
}
bool drawnAsRoomAllows(const std::string& name, const std::vector<Drawn>& labels) {
    const std::string ellipsis = "\u2026";
    return drawnWhole(name, labels) || std::any_of(labels.begin(), labels.end(), [&](const Drawn& d) {
               if (d.text.size() <= ellipsis.size() ||
                   d.text.compare(d.text.size() - ellipsis.size(), ellipsis.size(), ellipsis) != 0)
                   return false;
               return name.rfind(d.text.substr(0, d.text.size() - ellipsis.size()), 0) == 0;
           });
}

// ---- Projects ----

const std::vector<std::string> sites{"Crookston", "Duluth", "Grand Rapids", "Morris", "University Farm", "Waseca"};

// n names of the given length class: short ("S1"), long ("Station 1 North"), or the six sites.
std::vector<std::string> namesOf(const std::string& kind, int n) {
    if (kind == "sites") return sites;
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i)
        names.push_back(kind == "short"    ? "S" + std::to_string(i)
                        : kind == "medium" ? "Plot " + std::to_string(i)
                                           : "Field station " + std::to_string(i) + " north");
    return names;
}

// Yields of each name's site in two years over ten plots, made up but spread like real ones.
std::vector<std::optional<double>> yields(std::size_t site) {
    std::vector<std::optional<double>> v;
    for (int k = 0; k < 20; ++k)
        v.push_back(25 + 4.0 * static_cast<double>(site % 5) + 9 * std::sin(1.7 * k + static_cast<double>(site)) +
                    3 * std::cos(0.9 * k * k));
    return v;
}

Graph pageGraph(std::vector<PlotSpec> plots, double widthCM, double heightCM, double fontSize) {
    Graph g = graphOf(std::move(plots));
    g.widthCM = widthCM;
    g.heightCM = heightCM;
    g.fontSize = fontSize;
    g.legend.visible = false;
    return g;
}

// A box, violin or column plot of the names: one column per name for box and violin, a text X
// column of the names for columns.
Graph namesGraph(Project& project, PlotKind kind, const std::vector<std::string>& names, double widthCM,
                 double heightCM, double fontSize) {
    SheetBuilder sheet;
    std::vector<Uuid> ids;
    PlotSpec plot;
    if (kind == PlotKind::column) {
        Column x;
        x.id = Uuid::random();
        x.shortName = "A";
        x.role = ColumnRole::x;
        std::vector<std::optional<std::string>> texts(names.begin(), names.end());
        x.texts = TextCells(std::move(texts));
        sheet.addColumn(x);
        std::vector<std::optional<double>> y;
        for (std::size_t i = 0; i < names.size(); ++i) y.push_back(*yields(i)[0]);
        plot = plotOf(kind, sheet.sheet, x.id, sheet.add(y, "Yield"));
    } else {
        for (std::size_t i = 0; i < names.size(); ++i) ids.push_back(sheet.add(yields(i), names[i]));
        plot = plotOf(kind, sheet.sheet, std::nullopt, ids.front());
        plot.boxColumns = ids;
    }
    project.worksheets.push_back(sheet.sheet);
    Graph g = pageGraph({plot}, widthCM, heightCM, fontSize);
    g.xAxis.title = "Site";
    g.yAxis.title = "Yield (bu/acre)";
    return g;
}

// A line over X from `lo` to `hi` in `rows` steps.
Graph lineGraph(Project& project, double lo, double hi, int rows, double widthCM, double heightCM, double fontSize) {
    SheetBuilder sheet;
    std::vector<std::optional<double>> x, y;
    for (int i = 0; i <= rows; ++i) {
        const double t = lo + (hi - lo) * i / rows;
        x.push_back(t);
        y.push_back(std::sin(7 * t) + 0.1 * t);
    }
    const Uuid xid = sheet.add(x, "Time"), yid = sheet.add(y, "Signal");
    project.worksheets.push_back(sheet.sheet);
    Graph g = pageGraph({plotOf(PlotKind::line, sheet.sheet, xid, yid)}, widthCM, heightCM, fontSize);
    g.xAxis.title = "Time (s)";
    g.yAxis.title = "Signal (mV)";
    return g;
}

AxisSpec fixedAxis(AxisSpec a, double lo, double hi, double step) {
    a.autoScale = false;
    a.min = lo;
    a.max = hi;
    a.autoStep = false;
    a.step = step;
    return a;
}

// One page of the table: a graph or a layout with the project it reads, and the names it shows.
struct Scene {
    Project project;
    ExportPage page;
    std::vector<std::string> names;
};

Scene sceneOf(const QString& page, const QString& names, int count, int kind, double widthCM, double fontSize) {
    Scene s{{}, ExportPage::graph({}), namesOf(names.toStdString(), count)};
    Project& project = s.project;
    if (page == "graph" || page == "top names") {
        Graph g = namesGraph(project, PlotKind(kind), s.names, widthCM, 0.75 * widthCM, fontSize);
        if (page == "top names") g.topAxis = TopAxis(AxisTransform::same, "Site");
        project.graphs.push_back(g);
        s.page = ExportPage::graph(g);
    } else if (page == "panels" || page == "small panels") {
        Graph a = page == "panels" ? namesGraph(project, PlotKind::violin, sites, 8, 6, fontSize)
                                   : lineGraph(project, 0, 1000, 200, 8, 6, fontSize);
        Graph b = page == "panels" ? namesGraph(project, PlotKind::column, sites, 8, 6, fontSize)
                                   : lineGraph(project, 0, 1000, 200, 8, 6, fontSize);
        if (page == "small panels") a.xAxis = b.xAxis = fixedAxis(a.xAxis, 0, 1000, 50);
        project.graphs = {a, b};
        const double heightCM = page == "panels" ? 7 : 4;
        const FigureLayout layout(Uuid::random(), "Figure", 1, 2, {a.id, b.id}, widthCM, heightCM, fontSize,
                                  PanelLabelStyle::parenLower, 0.3);
        project.setFigureLayouts({layout});
        s.page = ExportPage::layout(layout);
    } else if (page == "inset") {
        Graph host = lineGraph(project, 0, 10, 200, widthCM, 9, fontSize);
        Graph zoom = lineGraph(project, 1.99, 2.01, 400, widthCM, 9, fontSize);
        zoom.xAxis.autoScale = false;
        zoom.xAxis.min = 2.000;
        zoom.xAxis.max = 2.008;
        Inset inset;
        inset.id = Uuid::random();
        inset.graphID = zoom.id;
        inset.x = 0.5;
        inset.y = 0.05;
        inset.width = 0.45;
        inset.height = 0.45;
        host.insets = std::vector<Inset>{inset};
        project.graphs = {host, zoom};
        s.page = ExportPage::graph(host);
    } else {
        Graph g = lineGraph(project, 0, 100, 200, widthCM, 9, fontSize);
        g.xAxis = fixedAxis(g.xAxis, 0, 100, 2);
        if (page == "y2") {
            PlotSpec right = g.plots.front();
            right.id = Uuid::random();
            right.onRightAxis = true;
            g.plots.push_back(right);
            g.useY2 = true;
            g.yAxis = fixedAxis(g.yAxis, -1, 11, 0.1);
            g.y2Axis = fixedAxis(g.y2Axis, 0, 1, 0.01);
        } else {
            g.topAxis = TopAxis(AxisTransform::same, "Time (s)");
        }
        project.graphs = {g};
        s.page = ExportPage::graph(g);
    }
    return s;
}

// Each graph drawn on a page of the table (the page, an inset, a panel): where it is, at which
// tick size, what lies over it, and whether names stand below or above it.
struct Part {
    Rect area;
    double tickSize;
    std::vector<Rect> besides;
    bool namesBelow = false;
    bool namesAbove = false;
    double floorSize = 0;  // the smallest size names are set in: three quarters of the graph's text
};

std::vector<Part> partsOf(const QString& page, const Scene& scene, const Page& drawn, double fontSize) {
    std::vector<Part> parts;
    const Rect whole{0, 0, drawn.size.width, drawn.size.height};
    if (page == "graph" || page == "top names") {
        parts.push_back({whole, fontSize * 0.92, {}, true, page == "top names", 0.75 * fontSize});
    } else if (page == "panels" || page == "small panels") {
        const FigureLayout& layout = std::get<FigureLayout>(scene.page.page);
        for (const Rect& cell : LayoutRenderer(layout, scene.project).cellRects(drawn.size))
            parts.push_back({cell, fontSize * 0.92, {}, page == "panels", false, 0.75 * fontSize});
    } else if (page == "inset") {
        // The inset's rectangle within the host's plot, the frame drawn first being the host's.
        const Inset& inset = scene.project.graphs.front().insets->front();
        const Rect plot = drawn.frames.front();
        const Rect r{plot.minX() + inset.x * plot.width, plot.minY() + inset.y * plot.height, inset.width * plot.width,
                     inset.height * plot.height};
        parts.push_back({whole, fontSize * 0.92, {r}});
        parts.push_back({r, std::max(0.75 * fontSize, 5.0) * 0.92, {}});
    } else {
        parts.push_back({whole, fontSize * 0.92, {}});
    }
    return parts;
}

}  // namespace

class TickLabelFitTest : public QObject {
    Q_OBJECT
private slots:
    // Boxes of labels 10 wide whose ticks stand `spacing` apart along a line, thinned with a gap of 2.
    void thinningSteps_data() {
        QTest::addColumn<double>("spacing");
        QTest::addColumn<double>("firstValue");
        QTest::addColumn<int>("every");
        QTest::addColumn<int>("first");
        // 12 apart keep all: 2 to spare. 11.9 apart need every second label.
        QTest::newRow("apart") << 12.0 << 0.0 << 1 << 0;
        QTest::newRow("every second") << 11.9 << 0.0 << 2 << 0;
        // 5 apart: every second is 10 apart, less than 12; every fifth 25.
        QTest::newRow("every fifth") << 5.0 << 0.0 << 5 << 0;
        QTest::newRow("every tenth") << 2.0 << 0.0 << 10 << 0;
        QTest::newRow("every twentieth") << 1.0 << 0.0 << 20 << 0;
        // Values 3, 4, 5 …: every fifth label from 5 on (5, 10, 15 …), every second from 4 on.
        QTest::newRow("every fifth from a round value") << 5.0 << 3.0 << 5 << 2;
        QTest::newRow("every second from a round value") << 11.0 << 3.0 << 2 << 1;
    }
    void thinningSteps() {
        QFETCH(double, spacing);
        QFETCH(double, firstValue);
        QFETCH(int, every);
        QFETCH(int, first);
        std::vector<std::optional<Rect>> boxes;
        std::vector<double> values;
        for (int i = 0; i < 200; ++i) {
            boxes.push_back(Rect{i * spacing - 5, 0, 10, 8});
            values.push_back(firstValue + i);
        }
        const LabelThinning t = TickLabelFit::thinned(boxes, 2, values);
        QCOMPARE(static_cast<int>(t.every), every);
        QCOMPARE(static_cast<int>(t.first), first);
        // The shown labels, checked here apart from the code: no two nearer than the gap.
        double last = -INFINITY;
        for (int i = 0; i < 200; ++i)
            if (t.shows(static_cast<std::size_t>(i))) {
                QVERIFY(boxes[i]->minX() - last >= 2 - 1e-9);
                last = boxes[i]->maxX();
                QCOMPARE(std::fmod(values[i], every), 0.0);
            }
    }

    void thinningLeavesWhatIsNotDrawn() {
        // Labels without a box are not drawn: only the drawn ones count, in any order.
        std::vector<std::optional<Rect>> boxes{Rect{40, 0, 10, 8}, std::nullopt, Rect{0, 0, 10, 8}, Rect{20, 0, 10, 8}};
        QCOMPARE(TickLabelFit::thinned(boxes, 2).every, std::size_t{1});
        boxes[1] = Rect{25, 0, 10, 8};
        QCOMPARE(TickLabelFit::thinned(boxes, 2).every, std::size_t{2});
        // One label, or none, never meets another.
        QCOMPARE(TickLabelFit::thinned(std::vector<std::optional<Rect>>{Rect{0, 0, 10, 8}}, 2).every, std::size_t{1});
        QCOMPARE(TickLabelFit::thinned({}, 2).every, std::size_t{1});
    }

    // Names 12 high at ticks `spacing` apart, 60 wide on one line and 34 wrapped, with a gap of 2.
    void nameStands_data() {
        QTest::addColumn<double>("spacing");
        QTest::addColumn<bool>("canWrap");
        QTest::addColumn<int>("stand");
        QTest::addColumn<int>("every");
        QTest::newRow("level") << 62.0 << true << int(NameStand::level) << 1;
        QTest::newRow("wrapped") << 61.9 << true << int(NameStand::wrapped) << 1;
        QTest::newRow("wrapped at the least") << 36.0 << true << int(NameStand::wrapped) << 1;
        // Bands 12 thick with 2 between need 14 across, 14·√2 = 19.80 along the axis at 45°.
        QTest::newRow("slanted") << 35.9 << true << int(NameStand::slanted) << 1;
        QTest::newRow("slanted without a space") << 61.9 << false << int(NameStand::slanted) << 1;
        QTest::newRow("slanted at the least") << 19.8 << true << int(NameStand::slanted) << 1;
        QTest::newRow("upright") << 19.79 << true << int(NameStand::upright) << 1;
        QTest::newRow("upright at the least") << 14.0 << true << int(NameStand::upright) << 1;
        QTest::newRow("upright and thinned") << 13.9 << true << int(NameStand::upright) << 2;
        QTest::newRow("upright, every fifth") << 3.0 << true << int(NameStand::upright) << 5;
    }
    void nameStands() {
        QFETCH(double, spacing);
        QFETCH(bool, canWrap);
        QFETCH(int, stand);
        QFETCH(int, every);
        std::vector<std::optional<double>> positions;
        std::vector<Size> level, wrapped;
        for (int i = 0; i < 8; ++i) {
            positions.push_back(100 + i * spacing);
            level.push_back({60, 12});
            wrapped.push_back({34, 24});
        }
        const TickLabelFit::NameFit fit =
            TickLabelFit::fitNames(positions, level, canWrap ? wrapped : std::vector<Size>{}, 2);
        QCOMPARE(int(fit.stand), stand);
        QCOMPARE(static_cast<int>(fit.thinning.every), every);
        // A stand once reached is kept on a wider plot.
        QCOMPARE(int(TickLabelFit::fitNames(positions, level, wrapped, 2, NameStand::upright).stand),
                 int(NameStand::upright));
    }

    // The reach of each stand against the corners of the text turned as placeText turns it.
    void placedNames_data() {
        QTest::addColumn<int>("stand");
        QTest::addColumn<bool>("below");
        for (int s = 0; s < 4; ++s)
            for (bool below : {true, false})
                QTest::newRow(qPrintable(QString("stand %1 %2").arg(s).arg(below ? "below" : "above"))) << s << below;
    }
    void placedNames() {
        QFETCH(int, stand);
        QFETCH(bool, below);
        const Size size{50, 12};
        const auto place = TickLabelFit::place(NameStand(stand), 200, 100, size, below);
        const AffineTransform t = AffineTransform::rotation(place.angle)
                                      .concatenating(AffineTransform::translation(place.anchor.x, place.anchor.y));
        const Rect box =
            t.apply(Rect{place.offset.x * size.width, place.offset.y * size.height, size.width, size.height});
        const auto [left, right] = TickLabelFit::reach(NameStand(stand), size, below);
        QVERIFY(std::abs(box.minX() - (200 - left)) < 1e-9);
        QVERIFY(std::abs(box.maxX() - (200 + right)) < 1e-9);
        // The text starts at the row's line and reaches its depth away from it.
        const double depth = TickLabelFit::depth(NameStand(stand), size);
        QVERIFY(std::abs((below ? box.minY() : box.maxY()) - 100) < 1e-9);
        QVERIFY(std::abs((below ? box.maxY() - 100 : 100 - box.minY()) - depth) < 1e-9);
        // A turned name ends (below) or starts (above) straight under or over its tick, at the
        // middle of its line.
        if (stand >= int(NameStand::slanted)) {
            const Point mid =
                t.apply(Point{(place.offset.x + (below ? 1 : 0)) * size.width, (place.offset.y + 0.5) * size.height});
            QVERIFY2(std::abs(mid.x - 200) < 1e-9, qPrintable(QString::number(mid.x)));
        }
    }

    void wrappedAtTheBestSpace() {
        const TextService& service = TextService::written();
        StyledText text = PlotRenderer::attributed("University Farm Station", Font::named("Liberation Sans", 10),
                                                   Color::black(), service);
        const auto lines = TickLabelFit::wrapped(text, service);
        QVERIFY(lines);
        // "University Farm" / "Station" leaves a wider first line than "University" / "Farm Station".
        QCOMPARE((*lines)[0].text.string(), std::string("University"));
        QCOMPARE((*lines)[1].text.string(), std::string("Farm Station"));
        QVERIFY(!TickLabelFit::wrapped(
            PlotRenderer::attributed("Waseca", Font::named("Liberation Sans", 10), Color::black(), service), service));
        // Markup keeps its runs on each line.
        text = PlotRenderer::attributed("CO\\-(2) flux", Font::named("Liberation Sans", 10), Color::black(), service);
        const auto runs = TickLabelFit::wrapped(text, service);
        QVERIFY(runs);
        QCOMPARE((*runs)[0].text.runs.size(), std::size_t{2});
        QCOMPARE((*runs)[1].text.string(), std::string("flux"));
    }

    // Pages whose labels met on one line, drawn as their SVG files are: on every axis no two
    // labels meet, every category name is drawn whole within the page, the X title below them.
    void labelsApart_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("names");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("widthCM");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<QString>("stand");  // how the names stand: level, wrapped or turned
        const int violin = int(PlotKind::violin), box = int(PlotKind::box), column = int(PlotKind::column);
        // The six barley sites under a violin plot at the default 12 points on 12 cm: the two
        // names of two words on two lines between their one-word neighbours.
        QTest::newRow("violin of six sites") << "graph"
                                             << "sites" << 6 << violin << 12.0 << 12.0 << "wrapped";
        QTest::newRow("box of six sites") << "graph"
                                          << "sites" << 6 << box << 12.0 << 12.0 << "wrapped";
        QTest::newRow("column of six sites") << "graph"
                                             << "sites" << 6 << column << 12.0 << 12.0 << "wrapped";
        // Names of growing length and number.
        QTest::newRow("3 short names") << "graph"
                                       << "short" << 3 << box << 12.0 << 12.0 << "level";
        QTest::newRow("12 short names") << "graph"
                                        << "short" << 12 << violin << 12.0 << 12.0 << "level";
        QTest::newRow("10 medium names") << "graph"
                                         << "medium" << 10 << box << 12.0 << 12.0 << "wrapped";
        QTest::newRow("4 long names") << "graph"
                                      << "long" << 4 << column << 12.0 << 12.0 << "wrapped";
        QTest::newRow("8 long names") << "graph"
                                      << "long" << 8 << violin << 12.0 << 12.0 << "turned";
        QTest::newRow("16 long names") << "graph"
                                       << "long" << 16 << column << 12.0 << 12.0 << "turned";
        QTest::newRow("16 long names, narrow") << "graph"
                                               << "long" << 16 << box << 8.0 << 10.0 << "turned";
        // More names than fit even upright: thinned, none meeting (not every name drawn).
        QTest::newRow("60 long names") << "graph"
                                       << "long" << 60 << column << 12.0 << 12.0 << "turned";
        // The sites in both panels of a 17 cm figure at 8 points.
        QTest::newRow("two panels of six sites") << "panels"
                                                 << "sites" << 6 << violin << 17.0 << 8.0 << "wrapped";
        // A small two-panel figure at 7 points: numbers every 50 up to 1000 on 8 cm.
        QTest::newRow("small panels of numbers") << "small panels"
                                                 << "" << 0 << 0 << 8.0 << 7.0 << "level";
        // A narrow inset zoomed to 2.000 … 2.008 s.
        QTest::newRow("zoomed inset") << "inset"
                                      << "" << 0 << 0 << 12.0 << 12.0 << "level";
        // Left and right Y axes of a hundred steps; X of fifty.
        QTest::newRow("dense left and right Y") << "y2"
                                                << "" << 0 << 0 << 12.0 << 12.0 << "level";
        // Top axes: repeating dense X numbers, and repeating the sites' names.
        QTest::newRow("top axis of numbers") << "top"
                                             << "" << 0 << 0 << 12.0 << 12.0 << "level";
        QTest::newRow("top axis of names") << "top names"
                                           << "sites" << 6 << violin << 12.0 << 12.0 << "wrapped";
    }
    void labelsApart() {
        QFETCH(QString, page);
        QFETCH(QString, names);
        QFETCH(int, count);
        QFETCH(int, kind);
        QFETCH(double, widthCM);
        QFETCH(double, fontSize);
        QFETCH(QString, stand);

        const Scene scene = sceneOf(page, names, count, kind, widthCM, fontSize);
        const std::vector<std::string>& expected = scene.names;
        const Page drawn = drawnPage(scene.page, scene.project);
        const std::vector<Part> parts = partsOf(page, scene, drawn, fontSize);
        QVERIFY(!parts.empty());
        const std::array<const char*, 4> sideNames{"bottom", "left", "right", "top"};
        std::size_t labels = 0;
        for (const Part& part : parts) {
            const Axes axes = axesIn(drawn, part.area, part.tickSize, part.besides, part.floorSize);
            QVERIFY2(axes.frame.width > 0, "no plot frame");
            for (std::size_t s = 0; s < 4; ++s) {
                const QString met = meeting(axes.sides[s]);
                QVERIFY2(met.isEmpty(), qPrintable(QString(sideNames[s]) + " axis: " + met));
                labels += axes.sides[s].size();
                // Nothing is cut at the page's edges.
                for (const Drawn& d : axes.sides[s])
                    for (const Point& p : d.corners)
                        QVERIFY2(p.x >= -1e-6 && p.x <= drawn.size.width + 1e-6 && p.y >= -1e-6 &&
                                     p.y <= drawn.size.height + 1e-6,
                                 qPrintable(QString::fromStdString(d.text) + " leaves the page"));
            }
            // Every name drawn whole (but where there are more than fit even upright), below and,
            // repeated, above; shortened only where the page leaves them too little room even at
            // the smallest size. The X title below the names.
            for (const auto& [wanted, side] : {std::pair{part.namesBelow, bottom}, std::pair{part.namesAbove, top}}) {
                if (!wanted) continue;
                const auto& row = axes.sides[side];
                const bool smallest = std::all_of(
                    row.begin(), row.end(), [&](const Drawn& d) { return std::abs(d.size - part.floorSize) < 1e-6; });
                if (count <= 16)
                    for (const std::string& name : expected)
                        QVERIFY2(drawnWhole(name, row) || (smallest && drawnAsRoomAllows(name, row)),
                                 qPrintable(QString::fromStdString(name) + " is not drawn whole"));
                const bool turned = std::any_of(row.begin(), row.end(), [](const Drawn& d) {
                    return std::abs(d.corners[0].y - d.corners[1].y) > 1e-9;
                });
                const bool wrapped = std::any_of(row.begin(), row.end(), [](const Drawn& d) { return d.lines > 1; });
                QCOMPARE(QString(turned ? "turned" : wrapped ? "wrapped" : "level"), stand);
            }
            if (part.namesBelow)
                for (const Drawn& title : axes.others)
                    if (title.text == "Site")
                        for (const Drawn& name : axes.sides[bottom])
                            QVERIFY2(!meet(title, name),
                                     qPrintable("the X title meets " + QString::fromStdString(name.text)));
        }
        QVERIFY(labels > 0);
    }

    // Numbers thinned keep round ones: evenly spaced, each a multiple of their spacing.
    void thinnedNumbersRound_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<double>("fontSize");
        QTest::newRow("small panels") << "small panels" << 7.0;
        QTest::newRow("zoomed inset") << "inset" << 12.0;
        QTest::newRow("dense left and right Y") << "y2" << 12.0;
        QTest::newRow("top axis") << "top" << 12.0;
    }
    void thinnedNumbersRound() {
        QFETCH(QString, page);
        QFETCH(double, fontSize);
        const Scene scene = sceneOf(page, "", 0, 0, page == "small panels" ? 8 : 12, fontSize);
        const Page drawn = drawnPage(scene.page, scene.project);
        std::vector<std::vector<double>> rows;
        for (const Part& part : partsOf(page, scene, drawn, fontSize)) {
            const Axes axes = axesIn(drawn, part.area, part.tickSize, part.besides, part.floorSize);
            for (const std::vector<Drawn>& side : axes.sides) {
                std::vector<double> values;
                for (const Drawn& d : side) {
                    bool ok = false;
                    const double v = QString::fromStdString(d.text).toDouble(&ok);
                    QVERIFY2(ok, d.text.c_str());
                    values.push_back(v);
                }
                rows.push_back(std::move(values));
            }
        }
        std::size_t thinned = 0;
        for (std::vector<double>& values : rows) {
            if (values.size() < 2) continue;
            std::sort(values.begin(), values.end());
            const double step = values[1] - values[0];
            for (std::size_t i = 1; i < values.size(); ++i)
                QVERIFY2(std::abs(values[i] - values[i - 1] - step) < 1e-9 * std::max(1.0, std::abs(step)) + 1e-12,
                         qPrintable(QString("%1 after %2").arg(values[i]).arg(values[i - 1])));
            for (double v : values)
                QVERIFY2(std::abs(v / step - std::round(v / step)) < 1e-6, qPrintable(QString::number(v)));
            thinned += values.size();
        }
        QVERIFY(thinned > 0);
    }

    // Turned names below the plot (at the smallest size, the longest shortened) lie in the
    // rectangle that takes clicks for the X axis.
    void turnedNamesClickTheXAxis() {
        const Scene scene = sceneOf("graph", "long", 16, int(PlotKind::column), 8, 10);
        PlotRenderer renderer(std::get<Graph>(scene.page.page), scene.project);
        renderer.textService = &TextService::written();
        RecordingContext rec;
        const Size size = scene.page.size();
        const HitMap hit = renderer.render(rec, size);
        std::size_t names = 0;
        for (const Drawn& d : drawnTexts(rec, TextService::written()))
            if (std::any_of(scene.names.begin(), scene.names.end(),
                            [&](const std::string& name) { return drawnAsRoomAllows(name, {d}); })) {
                ++names;
                for (const Point& p : d.corners) {
                    QVERIFY2(hit.xAxis.insetBy(-1e-9, -1e-9).contains(p), qPrintable(boxText(d)));
                    QVERIFY(!hit.yAxis.contains(p));
                }
            }
        QCOMPARE(names, scene.names.size());
    }

    // The default graph of every kind (12 × 9 cm at 12 points, 24 rows): no two labels of an
    // axis meet; on the 3D and special pages, which have no plot frame, no two texts at all.
    void everyKindApart_data() {
        QTest::addColumn<int>("kind");
        for (PlotKind kind : everyKind)
            QTest::newRow(EnumStrings<PlotKind>::names[static_cast<std::size_t>(kind)].data()) << int(kind);
    }
    void everyKindApart() {
        QFETCH(int, kind);
        const DegenerateData d = degenerateData(DataShape::sorted, 24);
        Project project;
        project.worksheets.push_back(d.sheet);
        const Graph g = degenerateGraph(PlotKind(kind), d, {}, "Graph");
        project.graphs.push_back(g);
        const Page drawn = drawnPage(ExportPage::graph(g), project);
        QVERIFY(!drawn.texts.empty());
        if (drawn.frames.empty()) {
            const QString met = meeting(drawn.texts);
            QVERIFY2(met.isEmpty(), qPrintable(met));
            return;
        }
        const Axes axes = axesIn(drawn, {0, 0, drawn.size.width, drawn.size.height}, g.fontSize * 0.92);
        for (const std::vector<Drawn>& side : axes.sides) {
            const QString met = meeting(side);
            QVERIFY2(met.isEmpty(), qPrintable(met));
        }
        QVERIFY(!axes.sides[bottom].empty() && !axes.sides[left].empty());
    }

    // The pages of the fault as a reviewer sees them, in every export format.
    void reviewPages() {
        const std::array<std::pair<const char*, Scene>, 3> pages{
            std::pair{"labels-violin-sites", sceneOf("graph", "sites", 6, int(PlotKind::violin), 12, 12)},
            std::pair{"labels-two-panels", sceneOf("panels", "sites", 6, 0, 17, 8)},
            std::pair{"labels-zoomed-inset", sceneOf("inset", "", 0, 0, 12, 12)}};
        for (const auto& [name, scene] : pages)
            for (const auto& [format, suffix] :
                 {std::pair{ExportFormat::png, ".png"}, std::pair{ExportFormat::pdf, ".pdf"},
                  std::pair{ExportFormat::svg, ".svg"}}) {
                const std::vector<std::uint8_t> bytes = GraphExporter::fileData(scene.page, scene.project, format, 150);
                QVERIFY(!bytes.empty());
                QFile file(reviewFolder() + "/" + name + suffix);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
            }
    }
};

LUMETRAX_TEST_GUILESS_MAIN(TickLabelFitTest)

}  // namespace tick_label_fit_test

#include "TickLabelFitTest.moc"
