// Insets on exported pages, drawn as the SVG export draws them and read through the text-box tap:
// no text is covered by an inset drawn after it, whether the legend was placed automatically
// (it then keeps clear of the insets), set by hand in a corner (it stands there beside them) or
// at a point of the user's own (it keeps its place and is drawn over them); no
// text of an inset crosses the inset's edge; and an inset's marks, bubbles and line widths are set
// at the share of their size its texts are, so that its bubbles and box plot marks stay within
// its plot's frame.
#include <QFile>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/render/export/ExportPage.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/PageFixtures.hpp"
#include "app/render/graph/ReviewExports.hpp"
#include "app/render/graph/PageReading.hpp"
#include "app/render/output/TextBoxTap.hpp"
#include "core/model/ProjectFile.hpp"
#include "support/QtTestMain.hpp"

namespace inset_pages_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

const std::vector<std::string> fields{"Computer science", "Public health", "Hepatology", "Forestry",
                                      "Communication",    "Archaeology",   "Geology",    "Linguistics"};

std::vector<std::optional<double>> years() {
    std::vector<std::optional<double>> v;
    for (int k = 0; k < 12; ++k) v.push_back(1952 + 5 * k);
    return v;
}

// Three curves rising from the bottom left to the top right, as most growth data do: the top
// left and bottom right corners stay free of data.
Graph curvesGraph(Project& project) {
    SheetBuilder sheet;
    const Uuid year = sheet.add(years(), "Year");
    std::vector<PlotSpec> plots;
    for (int c = 0; c < 3; ++c) {
        std::vector<std::optional<double>> y;
        for (int k = 0; k < 12; ++k) y.push_back(40 + 3.0 * k + 2.0 * c + 1.5 * std::sin(1.7 * k + c));
        PlotSpec p = plotOf(PlotKind::line, sheet.sheet, year, sheet.add(y, fields[static_cast<std::size_t>(c)]));
        p.color = RGBAColor::palette(c + 1);
        plots.push_back(p);
    }
    project.worksheets.push_back(sheet.sheet);
    Graph g = graphOf(plots);
    g.xAxis.title = "Year";
    g.yAxis.title = "Papers per year (thousands)";
    return g;
}

// Papers of each field in one year as columns over their names.
Graph columnGraph(Project& project) {
    SheetBuilder sheet;
    Column x;
    x.id = Uuid::random();
    x.shortName = "N";
    x.role = ColumnRole::x;
    x.texts = TextCells(std::vector<std::optional<std::string>>(fields.begin(), fields.begin() + 5));
    sheet.addColumn(x);
    const Uuid y = sheet.add({12, 30, 8, 21, 17}, "Papers in 2007");
    project.worksheets.push_back(sheet.sheet);
    Graph g = graphOf({plotOf(PlotKind::column, sheet.sheet, x.id, y)});
    g.legend.visible = false;
    g.yAxis.title = "Papers";
    return g;
}

// Citations per paper in each field, with an outlier far above and one far below the rest, as
// box or violin plots.
Graph categoryGraph(Project& project, PlotKind kind) {
    SheetBuilder sheet;
    const Uuid year = sheet.add(years(), "Year");
    std::vector<Uuid> ids;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        std::vector<std::optional<double>> v;
        for (int k = 0; k < 12; ++k) v.push_back(20 + 2.0 * f + 3 * std::sin(1.3 * k + static_cast<double>(f)));
        v[3] = f % 2 == 0 ? 60.0 : 2.0;
        ids.push_back(sheet.add(v, fields[f]));
    }
    PlotSpec plot = plotOf(kind, sheet.sheet, year, ids.front());
    plot.boxColumns = ids;
    plot.showPoints = kind == PlotKind::violin;
    plot.color = RGBAColor::palette(4);
    project.worksheets.push_back(sheet.sheet);
    Graph g = graphOf({plot});
    g.legend.visible = false;
    g.xAxis.title = "Field";
    g.yAxis.title = "Citations per paper";
    return g;
}

// Funding against papers, each field a bubble as large as its staff, marked as plot making
// marks a bubble plot (symbol size 8).
Graph bubbleGraph(Project& project) {
    SheetBuilder sheet;
    const Uuid x = sheet.add({1, 2, 3, 4, 5, 6, 7, 8}, "Funding");
    const Uuid y = sheet.add({3, 7, 4, 9, 6, 2, 8, 5}, "Papers");
    const Uuid size = sheet.add({5, 40, 12, 80, 20, 9, 60, 30}, "Staff");
    PlotSpec plot = plotOf(PlotKind::bubble, sheet.sheet, x, y);
    plot.sizeColumnID = size;
    plot.symbolSize = 8;
    plot.color = RGBAColor::palette(1);
    project.worksheets.push_back(sheet.sheet);
    Graph g = graphOf({plot});
    g.legend.visible = false;
    g.xAxis.title = "Funding (M€)";
    g.yAxis.title = "Papers";
    return g;
}

// Sea temperatures at four depths over the years as a heat map, its colour bar titled.
Graph heatGraph(Project& project) {
    SheetBuilder sheet;
    const Uuid year = sheet.add(years(), "Year");
    std::vector<Uuid> depths;
    for (int d = 0; d < 4; ++d) {
        std::vector<std::optional<double>> v;
        for (int k = 0; k < 12; ++k) v.push_back(26 - 3.0 * d + 2 * std::sin(0.9 * k + d));
        depths.push_back(sheet.add(v, "Sea temperature at " + std::to_string(5 * (d + 1)) + " m"));
    }
    PlotSpec plot = plotOf(PlotKind::heatmap, sheet.sheet, year, depths.front());
    plot.heatmapColumns = depths;
    plot.colorBarTitle = "Temperature (°C)";
    project.worksheets.push_back(sheet.sheet);
    Graph g = graphOf({plot});
    g.xAxis.title = "Year";
    g.yAxis.title = "Depth (m)";
    return g;
}

// A scatter of circles 6 points across with lines 2 points wide between them.
Graph symbolGraph(Project& project) {
    SheetBuilder sheet;
    const Uuid x = sheet.add({1, 2, 3, 4, 5, 6}, "Dose");
    const Uuid y = sheet.add({2, 5, 3, 6, 4, 7}, "Response");
    PlotSpec plot = plotOf(PlotKind::lineSymbol, sheet.sheet, x, y);
    plot.symbolSize = 6;
    plot.lineWidth = 2;
    plot.color = RGBAColor::palette(2);
    project.worksheets.push_back(sheet.sheet);
    Graph g = graphOf({plot});
    g.legend.visible = false;
    return g;
}

Graph sized(Graph g, double widthCM, double heightCM, double fontSize) {
    g.widthCM = widthCM;
    g.heightCM = heightCM;
    g.fontSize = fontSize;
    return g;
}

// Where an inset stands, as the inset rows place one of this size at a corner.
Inset atCorner(const Uuid& graph, LegendPosition corner, double width, double height) {
    const double m = 0.03;
    const bool left = corner == LegendPosition::topLeft || corner == LegendPosition::bottomLeft;
    const bool top = corner == LegendPosition::topLeft || corner == LegendPosition::topRight;
    return Inset(Uuid::random(), graph, left ? m : 1 - width - m, top ? m : 1 - height - m, width, height);
}

LegendPosition positionNamed(const QString& name) {
    if (name == "topRight") return LegendPosition::topRight;
    if (name == "topLeft") return LegendPosition::topLeft;
    if (name == "bottomRight") return LegendPosition::bottomRight;
    if (name == "bottomLeft") return LegendPosition::bottomLeft;
    if (name == "custom") return LegendPosition::custom;
    return LegendPosition::automatic;
}

// One page of the tables with the project it reads.
struct Scene {
    Project project;
    ExportPage page = ExportPage::graph({});
};

// A 12 × 9 cm graph of three curves at 12 points with its legend at `legend` and insets at the
// corners named in `insets` ("TL", "TR", "BL", "BR", each taking the next of a column plot, a
// line graph, a box plot and a bubble plot).
Scene legendScene(LegendPosition legend, const QString& insets, double insetSide = 0.4) {
    Scene s;
    Project& p = s.project;
    Graph host = sized(curvesGraph(p), 12, 9, 12);
    host.legend.position = legend;
    if (legend == LegendPosition::custom) {
        host.legend.customX = 0.05;
        host.legend.customY = 0.06;
    }
    const std::array<Graph, 4> inner{columnGraph(p), sized(symbolGraph(p), 12, 9, 12), categoryGraph(p, PlotKind::box),
                                     bubbleGraph(p)};
    std::vector<Inset> placed;
    std::size_t next = 0;
    for (const QString& corner : insets.split(' ', Qt::SkipEmptyParts)) {
        const LegendPosition at = corner == "TL"   ? LegendPosition::topLeft
                                  : corner == "TR" ? LegendPosition::topRight
                                  : corner == "BL" ? LegendPosition::bottomLeft
                                                   : LegendPosition::bottomRight;
        placed.push_back(atCorner(inner[next++ % inner.size()].id, at, insetSide, insetSide));
    }
    host.insets = placed;
    p.graphs = {host};
    p.graphs.insert(p.graphs.end(), inner.begin(), inner.end());
    s.page = ExportPage::graph(host);
    return s;
}

// A graph of `kind` ("bubble", "box", "violin", "symbols") drawn as an inset `widthCM` wide and
// 0.5 of the host's plot high at the top right of an 8 × 6 cm host at `fontSize`, or in the first
// panel of a 17 × 8 cm figure of six at `fontSize` ("figure" in `host`).
Scene markScene(const QString& kind, const QString& host, double fontSize) {
    Scene s;
    Project& p = s.project;
    Graph inner = kind == "bubble"   ? bubbleGraph(p)
                  : kind == "box"    ? categoryGraph(p, PlotKind::box)
                  : kind == "violin" ? categoryGraph(p, PlotKind::violin)
                                     : symbolGraph(p);
    if (host == "figure") {
        std::vector<Graph> panels{curvesGraph(p), categoryGraph(p, PlotKind::violin),
                                  bubbleGraph(p), columnGraph(p),
                                  symbolGraph(p), curvesGraph(p)};
        panels[0].legend.position = LegendPosition::bottomRight;
        panels[0].insets = std::vector<Inset>{Inset(Uuid::random(), inner.id, 0.03, 0.03, 0.6, 0.62)};
        std::vector<std::optional<Uuid>> ids;
        for (const Graph& g : panels) ids.push_back(g.id);
        p.graphs = panels;
        p.graphs.push_back(inner);
        const FigureLayout layout(Uuid::random(), "Figure", 2, 3, ids, 17, 8, fontSize, PanelLabelStyle::parenLower,
                                  0.3);
        p.setFigureLayouts({layout});
        s.page = ExportPage::layout(layout);
        return s;
    }
    Graph page = sized(curvesGraph(p), 8, 6, fontSize);
    page.legend.visible = false;
    // 3 cm of a plot about 6.6 cm wide.
    const double width = 3.0 / 6.6;
    page.insets = std::vector<Inset>{Inset(Uuid::random(), inner.id, 1 - width - 0.03, 0.03, width, 0.5)};
    p.graphs = {page, inner};
    s.page = ExportPage::graph(page);
    return s;
}

// A text as drawn: its upright box on the page (as the text-box tap takes it), its place in the
// drawing and the clip it was drawn in.
struct Drawn {
    std::string text;
    Rect box;
    std::size_t call = 0;
    std::optional<Rect> clip;
};

struct Page {
    Size size;
    std::vector<Drawn> texts;
    PageRead read;
    std::vector<Rect> frames;  // plot frames: black rectangles stroked one point wide, in order
};

Page drawnPage(const Scene& scene) {
    Page out;
    const TextService& service = TextService::written();
    out.size = scene.page.size();
    RecordingContext rec;
    TextBoxTap tap(rec, service);
    scene.page.draw(tap, out.size, scene.project, &service);
    out.read = readPage(rec);
    const std::vector<Rect>& boxes = tap.textBoxes();
    for (std::size_t i = 0; i < out.read.texts.size() && i < boxes.size(); ++i) {
        const TextRead& t = out.read.texts[i];
        out.texts.push_back({t.text, boxes[i], t.call, t.clip});
    }
    for (const RectStrokeRead& r : out.read.rectStrokes)
        if (r.width == 1 && r.color == Color::black()) out.frames.push_back(r.rect);
    return out;
}

QString boxText(const Drawn& d) {
    return QString("\"%1\" at %2").arg(QString::fromStdString(d.text), text(d.box));
}

// An inset as drawn: its white page (the fill that starts its drawing) and the call of that fill.
struct DrawnInset {
    Rect rect;
    std::size_t call = 0;
};

// The insets of a graph drawn with its plot frame at `plot`: the white pages filled over their
// rectangles.
std::vector<DrawnInset> insetsOf(const Graph& host, const Rect& plot, const Page& page) {
    std::vector<DrawnInset> out;
    if (!host.insets) return out;
    for (const Inset& inset : *host.insets) {
        const Rect r{plot.minX() + inset.x * plot.width, plot.minY() + inset.y * plot.height, inset.width * plot.width,
                     inset.height * plot.height};
        for (const FillRead& f : page.read.fills)
            if (f.color == Color::white() && near(f.rect, r, 1e-6)) {
                out.push_back({r, f.call});
                break;
            }
    }
    return out;
}

// The largest plot frame drawn inside the rectangle.
std::optional<Rect> frameIn(const Page& page, const Rect& area) {
    std::optional<Rect> best;
    for (const Rect& f : page.frames)
        if (within(f, area, 0.5) && (!best || f.width * f.height > best->width * best->height)) best = f;
    return best;
}

// The bounds of a list of points.
Rect boundsOf(const std::vector<Point>& points) {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Point& q : points) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect boundsOf(const std::vector<Segment>& segments) {
    std::vector<Point> ends;
    for (const Segment& s : segments) ends.insert(ends.end(), {s.a, s.b});
    return boundsOf(ends);
}

// The size of the tick labels of numbers drawn inside the rectangle: the inset's tick font as its
// page sets it.
double tickSizeIn(const Page& page, const Rect& area) {
    double size = 0;
    for (const TextRead& t : page.read.texts) {
        if (!t.clip || !within(*t.clip, area, 0.5) || t.text.empty()) continue;
        const bool number = std::all_of(t.text.begin(), t.text.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (number) size = std::max(size, t.size);
    }
    return size;
}

// What of a rectangle a clip leaves.
Rect clipped(const Rect& r, const std::optional<Rect>& clip) {
    if (!clip) return r;
    const double x0 = std::max(r.minX(), clip->minX()), y0 = std::max(r.minY(), clip->minY());
    const double x1 = std::min(r.maxX(), clip->maxX()), y1 = std::min(r.maxY(), clip->maxY());
    return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

}  // namespace

class InsetPagesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!TextService::written().hasFamily("Helvetica")) QSKIP("no Helvetica or its metric twin");
    }

    // No text is covered by an inset drawn after it: an automatic legend takes a corner clear of
    // the insets (or goes above the plot), a legend set by hand in a corner stands beside them,
    // one placed at a point keeps its place and is drawn after the insets. No text of an inset
    // crosses its edge.
    void noTextUnderALaterInset_data() {
        QTest::addColumn<QString>("legend");
        QTest::addColumn<QString>("insets");
        // The page: the free corners of the curves are the top left and the bottom right.
        QTest::newRow("automatic, insets top left and bottom right") << "automatic"
                                                                     << "TL BR";
        QTest::newRow("automatic, inset top left") << "automatic"
                                                   << "TL";
        QTest::newRow("automatic, inset bottom right") << "automatic"
                                                       << "BR";
        QTest::newRow("automatic, insets top right and bottom left") << "automatic"
                                                                     << "TR BL";
        QTest::newRow("automatic, an inset in each corner") << "automatic"
                                                            << "TL TR BL BR";
        QTest::newRow("top left, inset top left") << "topLeft"
                                                  << "TL BR";
        QTest::newRow("top right, inset top right") << "topRight"
                                                    << "TR";
        QTest::newRow("bottom right, insets bottom right and top left") << "bottomRight"
                                                                        << "BR TL";
        QTest::newRow("bottom left, inset bottom left") << "bottomLeft"
                                                        << "BL";
        QTest::newRow("top left, insets top left and top right") << "topLeft"
                                                                 << "TL TR";
        QTest::newRow("bottom right, insets in three corners") << "bottomRight"
                                                               << "TL TR BR";
        QTest::newRow("by hand, over an inset top left") << "custom"
                                                         << "TL TR";
    }
    void noTextUnderALaterInset() {
        QFETCH(QString, legend);
        QFETCH(QString, insets);
        const LegendPosition position = positionNamed(legend);
        const Scene scene = legendScene(position, insets);
        const Page page = drawnPage(scene);
        const Graph& host = std::get<Graph>(scene.page.page);
        QVERIFY(!page.frames.empty());
        const Rect plot = page.frames.front();
        const std::vector<DrawnInset> drawn = insetsOf(host, plot, page);
        QCOMPARE(drawn.size(), host.insets->size());
        QStringList faults;
        auto check = [&](bool ok, const QString& fault) {
            if (!ok) faults << fault;
        };
        for (const Drawn& d : page.texts) {
            for (const DrawnInset& inset : drawn)
                check(!(inset.call > d.call && meet(d.box, inset.rect)),
                      boxText(d) + " lies under the inset at " + text(inset.rect));
            // An inset's texts stay inside it.
            if (d.clip) check(within(d.box, *d.clip, 1e-6), boxText(d) + " crosses " + text(*d.clip));
        }
        // Every name of the legend is drawn, once, on the host's page.
        std::vector<const Drawn*> names;
        for (const std::string& name : {fields[0], fields[1], fields[2]}) {
            std::vector<const Drawn*> found;
            for (const Drawn& d : page.texts)
                if (d.text == name && !d.clip) found.push_back(&d);
            check(found.size() == 1,
                  QString("\"%1\" drawn %2 times").arg(QString::fromStdString(name)).arg(found.size()));
            if (!found.empty()) names.push_back(found.front());
        }
        if (position == LegendPosition::automatic) {
            // Clear of every inset.
            for (const Drawn* d : names)
                for (const DrawnInset& inset : drawn)
                    check(!meet(d->box, inset.rect), boxText(*d) + " meets the inset at " + text(inset.rect));
        } else if (position == LegendPosition::custom) {
            // Where it was put: the first name just right of its sample, a line below the box's
            // top edge, at the stored fractions of the plot (the 11.04-point legend font).
            const double a = 0.92 * host.fontSize;
            QVERIFY(!names.empty());
            const Rect first = names.front()->box;
            const double left = first.minX() - 2.6 * a;  // the sample and the gap after it
            check(near(left, plot.minX() + 0.05 * plot.width + 0.4 * a, 1e-6), QString("legend left edge %1").arg(left));
            check(first.minY() > plot.minY() + 0.06 * plot.height, "legend not at its stored place");
            check(first.minY() < plot.minY() + 0.06 * plot.height + 1.35 * a, "legend not at its stored place");
        } else {
            // Set by hand in a corner: clear of every inset, beside one in its corner, keeping an
            // edge of that corner: its side at the corner's margin (0.6 of the 11.04-point tick
            // font) within the box's padding, the sample and the gap after it, or its first (last)
            // name within a line of the corner's top (bottom) margin.
            const double a = 0.92 * host.fontSize, m = 0.6 * a;
            QVERIFY(!names.empty());
            for (const Drawn* d : names)
                for (const DrawnInset& inset : drawn)
                    check(!meet(d->box, inset.rect), boxText(*d) + " meets the inset at " + text(inset.rect));
            Rect box = names.front()->box;
            for (const Drawn* d : names) box = box.united(d->box);
            const bool onLeft = position == LegendPosition::topLeft || position == LegendPosition::bottomLeft;
            const bool onTop = position == LegendPosition::topLeft || position == LegendPosition::topRight;
            const double side = onLeft ? box.minX() - (plot.minX() + m) : plot.maxX() - m - box.maxX();
            const double end = onTop ? box.minY() - (plot.minY() + m) : plot.maxY() - m - box.maxY();
            const bool sideKept = side > 0 && side <= (onLeft ? 3.0 : 0.4) * a + 1e-6;
            const bool endKept = end > 0 && end <= 1.35 * a;
            check(sideKept || endKept, QString("legend %1 from its corner's side, %2 from its end").arg(side).arg(end));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    // An inset too small for its texts beside its least plot leaves them out rather than draw
    // them across its frame: a heat map its colour bar's title before the bar's labels, a line
    // graph its legend above the plot; the plot keeps what is left, and the labels kept stay
    // whole.
    void insetTextsLeftOutWithinTheirFrame_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("fontSize");
        // From insets that hold every text to ones a fifth of a centimetre across their plot.
        for (double w : {0.3, 0.17, 0.12, 0.1})
            QTest::newRow(qPrintable(QString("heat map inset %1 of the plot, 12 pt").arg(w))) << "heat" << w << 0.35 << 12.0;
        for (double h : {0.3, 0.2, 0.15})
            QTest::newRow(qPrintable(QString("line inset 0.8 x %1 of the plot, 12 pt").arg(h))) << "curves" << 0.8 << h << 12.0;
    }
    void insetTextsLeftOutWithinTheirFrame() {
        QFETCH(QString, kind);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, fontSize);
        Scene scene;
        Project& p = scene.project;
        Graph inner = kind == "heat" ? heatGraph(p) : curvesGraph(p);
        Graph host = sized(symbolGraph(p), 8.5, 6, fontSize);
        host.insets = std::vector<Inset>{atCorner(inner.id, LegendPosition::topLeft, width, height)};
        p.graphs = {host, inner};
        scene.page = ExportPage::graph(host);
        const Page page = drawnPage(scene);
        QVERIFY(!page.frames.empty());
        const std::vector<DrawnInset> drawn = insetsOf(host, page.frames.front(), page);
        QCOMPARE(drawn.size(), std::size_t{1});
        const Rect inset = drawn.front().rect;
        const std::optional<Rect> plot = frameIn(page, inset);
        QVERIFY2(plot && plot->width > 0 && plot->height > 0, "the inset draws its plot");
        QStringList faults;
        bool title = false, barLabels = false, labels = false;
        for (const Drawn& d : page.texts) {
            if (!d.clip || !within(*d.clip, inset, 0.5)) continue;
            if (!within(d.box, inset, 1e-6)) faults << boxText(d) + " crosses the inset's frame " + text(inset);
            const bool number = !d.text.empty() && std::isdigit(static_cast<unsigned char>(d.text.front()));
            title = title || d.text.find("Temperature") != std::string::npos;
            barLabels = barLabels || (number && d.box.minX() > plot->maxX());
            labels = labels || (number && d.box.maxX() < plot->minX());
            if (qEnvironmentVariableIsSet("FCART_DEBUG")) qInfo("%s", qPrintable(boxText(d)));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
        // The side of the axis the plot's numbers stand on is kept.
        QVERIFY2(labels, "the inset keeps its Y labels");
        // A title goes before the labels it titles.
        if (kind == "heat") QVERIFY2(!title || barLabels, "the colour bar's title is drawn without its labels");
    }

    // An inset's marks are drawn at the share of their size its texts are (the inset's font size
    // over its graph's own), within its plot's frame: its largest bubble is smaller than its plot,
    // its box plot's rings, squares and whiskers stay inside the frame.
    void insetMarksInTheirFrame_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("host");
        QTest::addColumn<double>("fontSize");
        for (const char* kind : {"bubble", "box", "violin", "symbols"})
            for (double fs : {10.0, 12.0})
                QTest::newRow(qPrintable(QString("%1 inset 3 cm wide in 8 x 6 cm, %2 pt").arg(kind).arg(fs)))
                    << QString(kind) << "page" << fs;
        for (const char* kind : {"bubble", "box"})
            QTest::newRow(qPrintable(QString("%1 inset in a six-panel figure, 8 pt").arg(kind)))
                << QString(kind) << "figure" << 8.0;
    }
    void insetMarksInTheirFrame() {
        QFETCH(QString, kind);
        QFETCH(QString, host);
        QFETCH(double, fontSize);
        const Scene scene = markScene(kind, host, fontSize);
        const Page page = drawnPage(scene);
        // The inset: the white page filled inside the first plot frame drawn, its host's.
        const Graph& inner = scene.project.graphs.back();
        QVERIFY(!page.frames.empty());
        std::optional<Rect> insetRect;
        for (const FillRead& f : page.read.fills)
            if (f.color == Color::white() && within(f.rect, page.frames.front(), 1e-6) && f.rect.width > 20 &&
                f.rect.height > 20)
                insetRect = f.rect;
        QVERIFY(insetRect);
        const std::optional<Rect> frame = frameIn(page, *insetRect);
        QVERIFY(frame);
        QVERIFY2(within(*frame, *insetRect), qPrintable(text(*frame)));
        QStringList faults;
        auto check = [&](bool ok, const QString& fault) {
            if (!ok) faults << fault;
        };
        // Its texts inside it.
        for (const Drawn& d : page.texts)
            if (d.clip && within(*d.clip, *insetRect, 0.5))
                check(within(d.box, *d.clip, 1e-6), boxText(d) + " crosses " + text(*d.clip));

        // The share its texts are set at: the inset's font size (three quarters of its host's)
        // over the graph's own, as far as its page set them smaller still; read from its tick
        // labels (0.92 of the font size).
        const double insetFont = std::max(0.75 * fontSize, 5.0);
        const double share = std::min(1.0, insetFont / inner.fontSize);
        const double textShare = tickSizeIn(page, *insetRect) / (0.92 * inner.fontSize);
        QVERIFY2(textShare > 0 && textShare <= share + 1e-9, qPrintable(QString::number(textShare)));
        // The share of the graph's own page the inset takes.
        const double pageShare = std::min(
            {1.0, insetRect->width / (inner.widthCM * 72 / 2.54), insetRect->height / (inner.heightCM * 72 / 2.54)});
        // What the inset draws in its plot's colour, in the inset.
        const Color color = Color::fromRGBA(inner.plots.front().color);
        auto inInset = [&](const std::optional<Rect>& clip) { return clip && within(*clip, *insetRect, 0.5); };
        // The series of the inset are clipped to its frame grown by a point: the clip the
        // strokes below were drawn in.
        std::size_t marks = 0;
        const Rect inside = frame->insetBy(-0.5, -0.5);  // the frame's stroke included
        if (kind == "bubble") {
            double largest = 0;
            for (const PathFillRead& f : page.read.pathFills) {
                if (f.points.empty() || !(f.color.r == color.r && f.color.g == color.g && f.color.b == color.b))
                    continue;
                const Rect b = boundsOf(f.points);
                if (!within(b, insetRect->insetBy(-40, -40))) continue;
                if (!(frame->contains({b.midX(), b.midY()}))) continue;
                ++marks;
                largest = std::max(largest, b.width);
            }
            // The largest of diameter 4 × 8 at full size, at the share of the texts, and no more
            // than the share of the page.
            const double expected = 4 * 8 * std::min(textShare, pageShare);
            check(near(largest, expected, 1e-6 * expected), QString("largest bubble %1 across, texts at %2, page at %3")
                                                                .arg(largest)
                                                                .arg(textShare)
                                                                .arg(pageShare));
            check(largest < std::min(frame->width, frame->height),
                  QString("largest bubble %1 across in a plot of %2").arg(largest).arg(text(*frame)));
        } else if (kind == "symbols") {
            // Circles 6 across and lines 2 wide at the texts' share.
            for (const PathFillRead& f : page.read.pathFills) {
                const Rect b = boundsOf(f.points);
                if (f.points.empty() || !frame->contains({b.midX(), b.midY()})) continue;
                ++marks;
                check(near(b.width, 6 * textShare, 1e-6), QString("marker %1 across").arg(b.width));
            }
            for (const StrokeRead& s : page.read.strokes)
                if (s.color == color && inInset(std::optional<Rect>(boundsOf(s.segments))) && s.segments.size() > 2)
                    check(near(s.width, 2 * textShare, 1e-9), QString("line %1 wide").arg(s.width));
        } else {
            // Boxes, whiskers, caps, medians, mean squares, outlier rings; violin outlines, bars
            // and medians: every stroke in the plot's colour, with its width, as far as the clips
            // let it show, inside the frame.
            for (const StrokeRead& s : page.read.strokes) {
                if (!(s.color.r == color.r && s.color.g == color.g && s.color.b == color.b) || s.segments.empty())
                    continue;
                const Rect whole = boundsOf(s.segments).insetBy(-s.width / 2, -s.width / 2);
                if (!meet(whole, *insetRect)) continue;
                ++marks;
                const Rect b = clipped(whole, s.clip);
                check(
                    within(b, inside, 1e-6),
                    QString("a stroke over %1 leaves the frame %2 (%3 wide)").arg(text(b), text(*frame)).arg(s.width));
                // An outlier ring is 5 across at full size.
                if (s.segments.size() == 4)
                    check(whole.width - s.width <= 5 * textShare + 1e-6,
                          QString("ring %1 across").arg(whole.width - s.width));
            }
            for (const RectStrokeRead& r : page.read.rectStrokes) {
                if (!(r.color.r == color.r && r.color.g == color.g && r.color.b == color.b)) continue;
                const Rect whole = r.rect.insetBy(-r.width / 2, -r.width / 2);
                if (!meet(whole, *insetRect)) continue;
                ++marks;
                const Rect b = clipped(whole, r.clip);
                check(within(b, inside, 1e-6),
                      QString("a box or square %1 leaves the frame %2").arg(text(b), text(*frame)));
                // A mean square is 5 across at full size.
                if (near(r.rect.width, r.rect.height, 1e-9))
                    check(r.rect.width <= 5 * textShare + 1e-6, QString("mean square %1 across").arg(r.rect.width));
            }
            for (const PathFillRead& f : page.read.pathFills) {
                if (f.points.empty()) continue;
                const Rect whole = boundsOf(f.points);
                if (!meet(whole, *insetRect)) continue;
                ++marks;
                const Rect b = clipped(whole, f.clip);
                check(within(b, inside, 1e-6),
                      QString("a mark over %1 leaves the frame %2").arg(text(b), text(*frame)));
            }
        }
        check(marks > 0, "no marks found in the inset");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    // The pages of the tables as a reviewer sees them, in every export format, with their
    // projects to open in the application.
    void reviewPages() {
        std::vector<std::pair<QString, Scene>> pages;
        pages.emplace_back("inset-legend-automatic", legendScene(LegendPosition::automatic, "TL BR"));
        pages.emplace_back("inset-legend-automatic-tr-bl", legendScene(LegendPosition::automatic, "TR BL"));
        pages.emplace_back("inset-legend-top-left", legendScene(LegendPosition::topLeft, "TL BR"));
        pages.emplace_back("inset-legend-custom", legendScene(LegendPosition::custom, "TL TR"));
        pages.emplace_back("inset-legend-top-left-tl-tr", legendScene(LegendPosition::topLeft, "TL TR"));
        pages.emplace_back("inset-legend-bottom-right-three", legendScene(LegendPosition::bottomRight, "TL TR BR"));
        pages.emplace_back("inset-bubble-8x6-12", markScene("bubble", "page", 12));
        pages.emplace_back("inset-box-8x6-12", markScene("box", "page", 12));
        pages.emplace_back("inset-violin-8x6-10", markScene("violin", "page", 10));
        pages.emplace_back("inset-box-figure-8", markScene("box", "figure", 8));
        for (const auto& [name, scene] : pages) {
            QVERIFY(writeReviewExports(scene.page, scene.project, name, 300));
        }
    }
};

LUMETRAX_TEST_GUILESS_MAIN(InsetPagesTest)

}  // namespace inset_pages_test

#include "InsetPagesTest.moc"
