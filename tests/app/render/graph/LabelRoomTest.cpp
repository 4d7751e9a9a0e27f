// Labels laid out in the room of their page: long category names of small box and violin graphs,
// of an inset and of the panels of a figure, in Latin and Chinese script, drawn as the SVG export
// draws them. Every text lies inside its page and inside the panel or inset that holds it, none is
// set below 0.74 of the page's median size, every word of a name is drawn wherever three lines at
// the smallest label size would hold it, the plot keeps at least 40 % of its graph's height and
// width, panel letters stand clear of every other text and a legend shows at least one whole entry.
#include <QFile>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/render/export/ExportPage.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/page/LayoutRenderer.hpp"
#include "app/render/graph/PageFixtures.hpp"
#include "app/render/graph/ReviewExports.hpp"
#include "app/render/graph/PageReading.hpp"
#include "app/render/output/TextBoxTap.hpp"
#include "core/model/ProjectFile.hpp"
#include "core/model/UnicodeText.hpp"
#include "support/QtTestMain.hpp"

namespace label_room_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Eight of the long country names of a public data set of life expectancy, and their Chinese names.
const std::vector<std::string> countries{"Bosnia and Herzegovina", "Central African Republic", "Congo, Dem. Rep.",
                                         "Dominican Republic",     "Equatorial Guinea",        "Sao Tome and Principe",
                                         "Trinidad and Tobago",    "West Bank and Gaza"};
const std::vector<std::string> countriesZh{"波斯尼亚和黑塞哥维那", "中非共和国",      "刚果民主共和国",
                                           "多米尼加共和国",       "赤道几内亚",      "圣多美和普林西比",
                                           "特立尼达和多巴哥",     "约旦河西岸和加沙"};
const std::array<double, 8> levels{72, 44, 46, 68, 50, 63, 70, 71};

// Life expectancy of each country every five years from 1952 to 2007: made up, spread like the
// real figures.
std::vector<std::optional<double>> lifeExpectancy(std::size_t country) {
    std::vector<std::optional<double>> v;
    for (int k = 0; k < 12; ++k)
        v.push_back(levels[country] - 8 + 1.3 * k + 2.5 * std::sin(1.9 * k + static_cast<double>(country)));
    return v;
}

std::vector<std::optional<double>> years() {
    std::vector<std::optional<double>> v;
    for (int k = 0; k < 12; ++k) v.push_back(1952 + 5 * k);
    return v;
}

Graph sized(Graph g, double widthCM, double heightCM, double fontSize) {
    g.widthCM = widthCM;
    g.heightCM = heightCM;
    g.fontSize = fontSize;
    return g;
}

// A box, violin or column plot of the countries (a sheet of a year column and one column per
// country; columns over a text X column of the names).
Graph countryGraph(Project& project, PlotKind kind, const std::vector<std::string>& names, bool chinese = false) {
    SheetBuilder sheet;
    const Uuid year = sheet.add(years(), chinese ? "年份" : "Year");
    sheet.sheet.columns.back().role = ColumnRole::x;
    PlotSpec plot;
    if (kind == PlotKind::column) {
        Column x;
        x.id = Uuid::random();
        x.shortName = "N";
        x.role = ColumnRole::x;
        x.texts = TextCells(std::vector<std::optional<std::string>>(names.begin(), names.end()));
        sheet.addColumn(x);
        std::vector<std::optional<double>> y;
        for (std::size_t i = 0; i < names.size(); ++i) y.push_back(*lifeExpectancy(i).back());
        plot = plotOf(kind, sheet.sheet, x.id, sheet.add(y, "2007"));
    } else {
        std::vector<Uuid> ids;
        for (std::size_t i = 0; i < names.size(); ++i) ids.push_back(sheet.add(lifeExpectancy(i), names[i]));
        plot = plotOf(kind, sheet.sheet, year, ids.front());
        plot.boxColumns = ids;
    }
    project.worksheets.push_back(sheet.sheet);
    Graph g = graphOf({plot});
    g.legend.visible = false;
    g.xAxis.title = chinese ? "国家" : "Country";
    g.yAxis.title = chinese ? "预期寿命（年）" : "Life expectancy (years)";
    return g;
}

// Life expectancy over the years: `curves` countries as lines (with their legend), or GDP per
// head against it as a scatter.
Graph yearsGraph(Project& project, int curves, bool scatter = false) {
    SheetBuilder sheet;
    const Uuid year = sheet.add(years(), "Year");
    std::vector<PlotSpec> plots;
    for (int c = 0; c < curves; ++c) {
        const Uuid y = sheet.add(lifeExpectancy(static_cast<std::size_t>(c)), countries[static_cast<std::size_t>(c)]);
        plots.push_back(plotOf(scatter ? PlotKind::scatter : PlotKind::line, sheet.sheet, year, y));
    }
    project.worksheets.push_back(sheet.sheet);
    Graph g = graphOf(plots);
    g.xAxis.title = "Year";
    g.yAxis.title = "Life expectancy (years)";
    return g;
}

// The pie, polar, radar, ternary and 3D charts of the countries, with long titles, legend entries
// and axis titles: the kind's own texts in the room of a small page or panel.
Graph specialGraph(Project& project, PlotKind kind, bool chinese = false) {
    const std::vector<std::string>& names = chinese ? countriesZh : countries;
    SheetBuilder sheet;
    std::vector<PlotSpec> plots;
    Graph g;
    switch (kind) {
        case PlotKind::pie: {
            const Uuid x = addNames(sheet, names);
            std::vector<std::optional<double>> y;
            for (std::size_t i = 0; i < names.size(); ++i) y.push_back(*lifeExpectancy(i).back());
            plots.push_back(plotOf(kind, sheet.sheet, x, sheet.add(y, "2007")));
            break;
        }
        case PlotKind::radar: {
            const Uuid x = addNames(sheet, names);
            for (std::size_t k : {0, 11}) {
                std::vector<std::optional<double>> y;
                for (std::size_t i = 0; i < names.size(); ++i) y.push_back(*lifeExpectancy(i)[k]);
                plots.push_back(plotOf(kind, sheet.sheet, x,
                                       sheet.add(y, chinese ? (k == 0 ? "1952年预期寿命" : "2007年预期寿命")
                                                            : (k == 0 ? "Life expectancy in 1952 (years)"
                                                                      : "Life expectancy in 2007 (years)"))));
            }
            break;
        }
        case PlotKind::polar: {
            std::vector<std::optional<double>> angles;
            for (int k = 0; k < 12; ++k) angles.push_back(30.0 * k);
            const Uuid x = sheet.add(angles, "Month");
            for (std::size_t c = 0; c < 2; ++c) {
                PlotSpec plot = plotOf(kind, sheet.sheet, x, sheet.add(lifeExpectancy(c), names[c]));
                plot.showPoints = true;
                plots.push_back(plot);
            }
            break;
        }
        case PlotKind::ternary: {
            const std::vector<std::string> parts =
                chinese ? std::vector<std::string>{"农业就业比例（%）", "工业就业比例（%）", "服务业就业比例（%）"}
                        : std::vector<std::string>{"Employment in agriculture (% of total)",
                                                   "Employment in industry (% of total)",
                                                   "Employment in services (% of total)"};
            std::array<Uuid, 6> ids;
            for (std::size_t c = 0; c < 6; ++c) {
                std::vector<std::optional<double>> v;
                for (int k = 0; k < 12; ++k)
                    v.push_back(10 + 30 * std::abs(std::sin(0.7 * k + static_cast<double>(c))));
                ids[c] = sheet.add(v, parts[c % 3] + (c < 3 ? "" : " ") + (c < 3 ? "" : names[0]));
            }
            for (std::size_t p = 0; p < 2; ++p) {
                PlotSpec plot = plotOf(kind, sheet.sheet, ids[3 * p], ids[3 * p + 1]);
                plot.ternaryColumnID = ids[3 * p + 2];
                plot.legendName = names[p];
                plots.push_back(plot);
            }
            break;
        }
        default: {
            // A surface of life expectancy over the years and the countries, coloured by height
            // with its colour bar; or the same as a 3D scatter.
            const Uuid x = sheet.add(years(), "Year");
            std::vector<Uuid> columns;
            for (std::size_t c = 0; c < names.size(); ++c) columns.push_back(sheet.add(lifeExpectancy(c), names[c]));
            PlotSpec plot = plotOf(kind, sheet.sheet, x, columns.front());
            if (kind == PlotKind::scatter3D) {
                plot.zColumnID = columns[1];
            } else {
                plot.heatmapColumns = columns;
                plot.colorByZ = true;
            }
            plots.push_back(plot);
            g = graphOf(plots);
            g.xAxis.title = chinese ? "调查年份" : "Year of the survey";
            g.yAxis.title = chinese ? "国家（按人口排序）" : "Country, in order of population";
            View3D view;
            view.zAxis.title = chinese ? "预期寿命（年）" : "Life expectancy at birth (years)";
            g.view3D = view;
            break;
        }
    }
    project.worksheets.push_back(sheet.sheet);
    if (g.plots.empty()) g = graphOf(plots);
    g.legend.visible = true;
    g.showTitle = true;
    g.title = chinese ? "各国出生时预期寿命" : "Life expectancy at birth in eight countries";
    return g;
}

// The kinds of the special pages by their names in the table.
PlotKind specialKind(const QString& page) {
    if (page.contains("pie")) return PlotKind::pie;
    if (page.contains("polar")) return PlotKind::polar;
    if (page.contains("radar")) return PlotKind::radar;
    if (page.contains("ternary")) return PlotKind::ternary;
    if (page.contains("scatter3D")) return PlotKind::scatter3D;
    return PlotKind::surface3D;
}

// A line graph of numbers far wider than their page: values near 1.23456789e+300, or a second
// axis' labels with many digits.
Graph wideNumbersGraph(Project& project) {
    SheetBuilder sheet;
    std::vector<std::optional<double>> y;
    for (int k = 0; k < 12; ++k) y.push_back(1.23456789e+300 + 1e292 * k);
    const Uuid x = sheet.add(years(), "Year");
    Graph g = graphOf({plotOf(PlotKind::line, sheet.sheet, x, sheet.add(y, "Energy (J)"))});
    project.worksheets.push_back(sheet.sheet);
    g.xAxis.title = "Year";
    g.yAxis.title = "Energy released (joules)";
    g.legend.visible = false;
    return g;
}

// One page of the table with the project it reads and the names it shows.
struct Scene {
    Project project;
    ExportPage page = ExportPage::graph({});
};

Scene sceneOf(const QString& page, double fontSize) {
    Scene s;
    Project& p = s.project;
    if (page == "violin" || page == "box" || page == "CJK violin" || page == "large violin") {
        const bool zh = page == "CJK violin", large = page == "large violin";
        const Graph g =
            sized(countryGraph(p, page == "box" ? PlotKind::box : PlotKind::violin, zh ? countriesZh : countries, zh),
                  large ? 12 : 5, large ? 9 : 4, fontSize);
        p.graphs = {g};
        s.page = ExportPage::graph(g);
    } else if (page.startsWith("special ") && !page.endsWith("panels")) {
        const Graph g = sized(specialGraph(p, specialKind(page), page.contains("CJK")), 5, 4, fontSize);
        p.graphs = {g};
        s.page = ExportPage::graph(g);
    } else if (page == "tiny") {
        Graph g = sized(yearsGraph(p, 2), 3, 3, fontSize);
        g.showTitle = true;
        g.title = "Life expectancy";
        p.graphs = {g};
        s.page = ExportPage::graph(g);
    } else if (page == "wide numbers") {
        const Graph g = sized(wideNumbersGraph(p), 5, 4, fontSize);
        p.graphs = {g};
        s.page = ExportPage::graph(g);
    } else if (page == "special panels" || page == "CJK special panels") {
        // Six panels of the special and 3D kinds.
        const bool zh = page.startsWith("CJK");
        p.graphs = {specialGraph(p, PlotKind::pie, zh),       specialGraph(p, PlotKind::polar, zh),
                    specialGraph(p, PlotKind::radar, zh),     specialGraph(p, PlotKind::ternary, zh),
                    specialGraph(p, PlotKind::surface3D, zh), specialGraph(p, PlotKind::scatter3D, zh)};
        std::vector<std::optional<Uuid>> panels;
        for (const Graph& g : p.graphs) panels.push_back(g.id);
        const FigureLayout layout(Uuid::random(), "Figure", 2, 3, panels, 17, 8, fontSize, PanelLabelStyle::parenLower,
                                  0.3);
        p.setFigureLayouts({layout});
        s.page = ExportPage::layout(layout);
    } else if (page == "inset") {
        Graph host = sized(yearsGraph(p, 2), 12, 9, fontSize);
        const Graph box = sized(countryGraph(p, PlotKind::box, countries), 12, 9, fontSize);
        host.insets = std::vector<Inset>{Inset(Uuid::random(), box.id, 0.5, 0.04, 0.47, 0.5)};
        host.legend.position = LegendPosition::bottomRight;
        p.graphs = {host, box};
        s.page = ExportPage::graph(host);
    } else {
        // Six panels, two rows of three: curves with their legend, box and violin plots and
        // columns of the countries, a scatter, and the Chinese names.
        const bool zh = page == "CJK panels";
        const std::vector<std::string>& names = zh ? countriesZh : countries;
        p.graphs = {yearsGraph(p, 2),
                    countryGraph(p, PlotKind::box, names, zh),
                    countryGraph(p, PlotKind::violin, names, zh),
                    yearsGraph(p, 3, true),
                    countryGraph(p, PlotKind::column, names, zh),
                    yearsGraph(p, 1)};
        std::vector<std::optional<Uuid>> panels;
        for (const Graph& g : p.graphs) panels.push_back(g.id);
        const FigureLayout layout(Uuid::random(), "Figure", 2, 3, panels, 17, 8, fontSize, PanelLabelStyle::parenLower,
                                  0.3);
        p.setFigureLayouts({layout});
        s.page = ExportPage::layout(layout);
    }
    return s;
}

// A text as drawn: its upright box on the page (as the text-box tap takes it), the clip it was
// drawn in (a panel's or an inset's frame, the plot area), its size and its turn.
struct Drawn {
    std::string text;
    Rect box;
    std::optional<Rect> clip;
    double size = 0;
    double angle = 0;
};

struct Page {
    Size size;
    std::vector<Drawn> texts;
    std::vector<Rect> frames;  // plot frames: black rectangles stroked one point wide
    // What marks the extent of a chart without a frame: the grey spokes of polar and radar
    // charts, a ternary triangle, the slices of a pie, the walls of a 3D box.
    std::vector<Rect> chartParts;
};

Page drawnPage(const Scene& scene) {
    Page out;
    const TextService& service = TextService::written();
    out.size = scene.page.size();
    RecordingContext rec;
    TextBoxTap tap(rec, service);
    scene.page.draw(tap, out.size, scene.project, &service);
    const PageRead read = readPage(rec);
    const std::vector<Rect>& boxes = tap.textBoxes();
    for (std::size_t i = 0; i < read.texts.size() && i < boxes.size(); ++i) {
        const TextRead& t = read.texts[i];
        out.texts.push_back({t.text, boxes[i], t.clip, t.size, t.angle});
    }
    for (const RectStrokeRead& r : read.rectStrokes)
        if (r.width == 1 && r.color == Color::black()) out.frames.push_back(r.rect);
    for (const StrokeRead& st : read.strokes) {
        const bool spokes = st.color == Color{0.8, 0.8, 0.8, 1} && st.width == 0.5;
        const bool triangle = st.color == Color::black() && st.width == 1 && st.segments.size() == 3;
        if (!spokes && !triangle) continue;
        std::vector<Point> ends;
        for (const Segment& seg : st.segments) ends.insert(ends.end(), {seg.a, seg.b});
        out.chartParts.push_back(boundsOfPoints(ends));
    }
    for (const PathFillRead& f : read.pathFills) {
        const bool slice = std::find(PlotRenderer::sliceColors.begin(), PlotRenderer::sliceColors.end(), f.color) !=
                           PlotRenderer::sliceColors.end();
        const bool wall = f.color == Color{0.965, 0.965, 0.965, 1};
        if ((slice || wall) && !f.points.empty()) out.chartParts.push_back(boundsOfPoints(f.points));
    }
    return out;
}

QString boxText(const Drawn& d) {
    return QString("\"%1\" at %2 (%3 pt)").arg(QString::fromStdString(d.text), text(d.box)).arg(d.size);
}

// A graph drawn on a page of the table (the page, a panel, an inset): its area, its font size,
// the smallest size its labels may take, the rectangles drawn over it (an inset over its host),
// and the category names it shows.
struct Part {
    Rect area;
    double fontSize = 12;
    double floorSize = 9;
    std::vector<Rect> besides;
    std::vector<std::string> names;
};

std::vector<Part> partsOf(const Scene& scene, const Page& drawn) {
    std::vector<Part> parts;
    const Rect whole{0, 0, drawn.size.width, drawn.size.height};
    auto namesOf = [&](const Graph& g) {
        std::vector<std::string> names;
        for (const PlotSpec& plot : g.plots) {
            if (plot.boxColumns)
                for (const Uuid& id : *plot.boxColumns)
                    names.push_back(scene.project.column(plot.worksheetID, id)->longName);
            else if (const std::optional<Column> x = scene.project.column(plot.worksheetID, *plot.xColumnID);
                     plot.kind == PlotKind::column && x && x->texts)
                for (const auto& t : *x->texts) names.push_back(t.value_or(""));
        }
        return names;
    };
    if (const Graph* g = std::get_if<Graph>(&scene.page.page)) {
        Part page{whole, g->fontSize, 0.75 * g->fontSize, {}, namesOf(*g)};
        if (g->insets) {
            const Inset& inset = g->insets->front();
            const Rect plot = drawn.frames.front();
            const Rect r{plot.minX() + inset.x * plot.width, plot.minY() + inset.y * plot.height,
                         inset.width * plot.width, inset.height * plot.height};
            page.besides.push_back(r);
            // An inset's text is already three quarters of its host's: it is not set smaller.
            const double fs = std::max(0.75 * g->fontSize, 5.0);
            parts.push_back({r, fs, 0.92 * fs, {}, namesOf(scene.project.graphs[1])});
        }
        parts.insert(parts.begin(), page);
        return parts;
    }
    const FigureLayout& layout = std::get<FigureLayout>(scene.page.page);
    const LayoutRenderer renderer(layout, scene.project);
    const double band = renderer.labelBand();
    const std::vector<Rect> cells = renderer.cellRects(drawn.size);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Rect frame{cells[i].x, cells[i].y + band, cells[i].width, cells[i].height - band};
        parts.push_back({frame, layout.fontSize, 0.75 * layout.fontSize, {}, namesOf(scene.project.graphs[i])});
    }
    return parts;
}

// The largest plot frame inside the area, outside what lies over it.
std::optional<Rect> frameIn(const Page& page, const Part& part) {
    std::optional<Rect> best;
    for (const Rect& f : page.frames) {
        if (!within(f, part.area, 0.5)) continue;
        if (std::any_of(part.besides.begin(), part.besides.end(), [&](const Rect& r) { return within(f, r, 0.5); }))
            continue;
        if (!best || f.width * f.height > best->width * best->height) best = f;
    }
    return best;
}

// The extent of a chart without a frame inside the area: the union of its parts there.
std::optional<Rect> chartIn(const Page& page, const Part& part) {
    std::optional<Rect> out;
    for (const Rect& r : page.chartParts) {
        if (!within(r, part.area, 0.5)) continue;
        if (!out) {
            out = r;
            continue;
        }
        const double x0 = std::min(out->minX(), r.minX()), y0 = std::min(out->minY(), r.minY());
        out = Rect{x0, y0, std::max(out->maxX(), r.maxX()) - x0, std::max(out->maxY(), r.maxY()) - y0};
    }
    return out;
}

// The units a name may be broken between (words; characters of Chinese text), as line breaking
// finds them, each with the blank after it dropped.
std::vector<std::string> unitsOf(const std::string& name) {
    std::vector<std::string> units;
    std::size_t from = 0;
    for (std::size_t end : UnicodeText::lineBreaks(name)) {
        std::string unit = name.substr(from, end - from);
        while (!unit.empty() && unit.back() == ' ') unit.pop_back();
        if (!unit.empty()) units.push_back(unit);
        from = end;
    }
    return units;
}

// The narrowest block the name makes on at most three lines at this size: the width of its
// widest line and the lines' height together.
Size threeLineBlock(const std::string& name, double size, const TextService& service) {
    const Font font = Font::named("Helvetica", size);
    const std::vector<std::string> units = unitsOf(name);
    const bool blanks = name.find(' ') != std::string::npos;
    auto line = [&](std::size_t a, std::size_t b) {
        std::string s;
        for (std::size_t k = a; k < b; ++k) s += (k > a && blanks ? " " : "") + units[k];
        return service.width(s, font);
    };
    const std::size_t n = units.size();
    double best = line(0, n);
    int lines = 1;
    for (std::size_t i = 1; i < n; ++i) {
        if (const double w = std::max(line(0, i), line(i, n)); w < best) best = w, lines = 2;
        for (std::size_t j = i + 1; j < n; ++j)
            if (const double w = std::max({line(0, i), line(i, j), line(j, n)}); w < best) best = w, lines = 3;
    }
    // Each line as high as the page lays a line of the name out.
    const double lineHeight = service.size(StyledText{{TextRun{name, font, std::nullopt, std::nullopt}}}).height;
    return {best, lines * lineHeight};
}

// Whether a legend's count of the entries it leaves out has its first entry above it.
bool firstEntryAbove(const Drawn& count, const std::vector<Drawn>& texts) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const Drawn& e) { return e.text == countries[0] && e.box.minY() < count.box.minY(); });
}

}  // namespace

class LabelRoomTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Liberation Sans stands in for Helvetica; the Chinese names need a CJK font.
        if (!TextService::written().hasFamily("Helvetica")) QSKIP("no Helvetica or its metric twin");
    }

    void labelsInTheirRoom_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<bool>("holds");  // names that three lines hold: every word of them drawn
        for (double fs : {10.0, 11.0, 12.0})
            QTest::newRow(qPrintable(QString("violin 5 x 4 cm, %1 pt").arg(fs))) << "violin" << fs << false;
        QTest::newRow("box 5 x 4 cm, 10 pt") << "box" << 10.0 << false;
        QTest::newRow("violin 12 x 9 cm, 12 pt") << "large violin" << 12.0 << true;
        QTest::newRow("inset box plot, 12 pt") << "inset" << 12.0 << false;
        QTest::newRow("six panels, 7 pt") << "panels" << 7.0 << true;
        QTest::newRow("six panels, 8 pt") << "panels" << 8.0 << false;
        QTest::newRow("Chinese violin 5 x 4 cm, 10 pt") << "CJK violin" << 10.0 << false;
        QTest::newRow("Chinese six panels, 8 pt") << "CJK panels" << 8.0 << true;
        // The special and 3D kinds: their titles, names, numbers and legends.
        for (const char* kind : {"pie", "polar", "radar", "ternary", "surface", "scatter3D"})
            for (double fs : {10.0, 12.0})
                QTest::newRow(qPrintable(QString("%1 5 x 4 cm, %2 pt").arg(kind).arg(fs)))
                    << QString("special %1").arg(kind) << fs << false;
        for (const char* kind : {"pie", "radar", "ternary", "surface"})
            QTest::newRow(qPrintable(QString("Chinese %1 5 x 4 cm, 10 pt").arg(kind)))
                << QString("special CJK %1").arg(kind) << 10.0 << false;
        QTest::newRow("six special panels, 7 pt") << "special panels" << 7.0 << false;
        QTest::newRow("six special panels, 8 pt") << "special panels" << 8.0 << false;
        QTest::newRow("Chinese six special panels, 8 pt") << "CJK special panels" << 8.0 << false;
        // A page too small for its text size, and numbers far wider than their page.
        QTest::newRow("line graph 3 x 3 cm, 24 pt") << "tiny" << 24.0 << false;
        QTest::newRow("numbers near 1e300, 5 x 4 cm, 10 pt") << "wide numbers" << 10.0 << false;
    }
    void labelsInTheirRoom() {
        QFETCH(QString, page);
        QFETCH(double, fontSize);
        QFETCH(bool, holds);
        const Scene scene = sceneOf(page, fontSize);
        const Page drawn = drawnPage(scene);
        const TextService& service = TextService::written();
        QVERIFY(!drawn.texts.empty());
        // Every fault of the page, so that one run shows them all.
        QStringList faults;
        auto check = [&](bool ok, const QString& fault) {
            if (!ok) faults << fault;
        };

        // Inside the page, and inside the panel or inset it is drawn in.
        const Rect whole{0, 0, drawn.size.width, drawn.size.height};
        for (const Drawn& d : drawn.texts) {
            check(within(d.box, whole), boxText(d) + " leaves the page");
            if (d.clip) check(within(d.box, *d.clip), boxText(d) + " leaves " + text(*d.clip));
        }

        // Nothing set much smaller than the page's texts are.
        std::vector<double> sizes;
        for (const Drawn& d : drawn.texts) sizes.push_back(d.size);
        std::sort(sizes.begin(), sizes.end());
        const double median = sizes[sizes.size() / 2];
        for (const Drawn& d : drawn.texts)
            check(d.size >= 0.74 * median - 1e-9, boxText(d) + QString(" against %1").arg(median));

        std::size_t held = 0;
        for (const Part& part : partsOf(scene, drawn)) {
            // The plot keeps its room: a framed plot 40 % of its graph's height and width, a chart
            // without a frame (a pie, a polar, radar or ternary chart, a 3D box) 40 % of the
            // graph's smaller side both ways.
            if (const std::optional<Rect> frame = frameIn(drawn, part)) {
                check(frame->height >= 0.4 * part.area.height && frame->width >= 0.4 * part.area.width,
                      text(*frame) + " in " + text(part.area));
            } else if (const std::optional<Rect> chart = chartIn(drawn, part)) {
                const double side = 0.4 * std::min(part.area.width, part.area.height);
                check(chart->height >= side && chart->width >= side,
                      "chart " + text(*chart) + " in " + text(part.area));
            } else {
                faults << "no plot in " + text(part.area);
                continue;
            }
            const std::optional<Rect> frame = frameIn(drawn, part);
            if (part.names.empty() || !frame) continue;
            // The words of the area's texts.
            std::vector<std::string> drawnUnits;
            for (const Drawn& d : drawn.texts) {
                const Point c{d.box.midX(), d.box.midY()};
                if (!part.area.contains(c)) continue;
                if (std::any_of(part.besides.begin(), part.besides.end(), [&](const Rect& r) { return r.contains(c); }))
                    continue;
                for (const std::string& u : unitsOf(d.text)) drawnUnits.push_back(u);
            }
            // Where three lines at the smallest size hold a name beside its neighbours, within
            // what half the graph's height leaves the names once its margins, ticks and X title
            // (four times the font size) are taken, every word of it is drawn.
            const double spacing = frame->width / static_cast<double>(part.names.size());
            const double clearance = 0.25 * part.floorSize;
            const double depth = 0.5 * part.area.height - 4 * part.fontSize;
            for (const std::string& name : part.names) {
                const Size block = threeLineBlock(name, part.floorSize, service);
                const bool level = block.width + clearance <= spacing && block.height <= depth;
                const bool turned = block.height + clearance <= spacing && block.width <= depth;
                if (!level && !turned) continue;
                ++held;
                for (const std::string& unit : unitsOf(name))
                    check(std::find(drawnUnits.begin(), drawnUnits.end(), unit) != drawnUnits.end(),
                          QString::fromStdString(unit + " of " + name) +
                              QString(" is not drawn (%1 x %2 at %3 apart, %4 deep)")
                                  .arg(block.width)
                                  .arg(block.height)
                                  .arg(spacing)
                                  .arg(depth));
            }
        }

        // The rows that ought to hold names whole hold some.
        check((held > 0) == holds, QString("%1 names held").arg(held));

        if (std::holds_alternative<FigureLayout>(scene.page.page)) {
            // Letters clear of every other text; each legend shows an entry.
            for (const Drawn& letter : drawn.texts) {
                if (letter.text.size() != 3 || letter.text.front() != '(' || letter.text.back() != ')') continue;
                for (const Drawn& other : drawn.texts)
                    if (&other != &letter)
                        check(!meet(letter.box, other.box), boxText(letter) + " meets " + boxText(other));
            }
        }
        for (const Drawn& d : drawn.texts)
            if (d.text.rfind("\u2026 and", 0) == 0)
                check(firstEntryAbove(d, drawn.texts), boxText(d) + " stands alone");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    // The pages of the table as a reviewer sees them, in every export format, with their projects
    // to open in the application.
    void reviewPages() {
        const std::array<std::pair<const char*, std::pair<QString, double>>, 19> pages{
            std::pair{"room-violin-10", std::pair{QString("violin"), 10.0}},
            std::pair{"room-large-violin-12", std::pair{QString("large violin"), 12.0}},
            std::pair{"room-cjk-violin-10", std::pair{QString("CJK violin"), 10.0}},
            std::pair{"room-violin-12", std::pair{QString("violin"), 12.0}},
            std::pair{"room-inset", std::pair{QString("inset"), 12.0}},
            std::pair{"room-panels-8", std::pair{QString("panels"), 8.0}},
            std::pair{"room-panels-7", std::pair{QString("panels"), 7.0}},
            std::pair{"room-cjk-panels-8", std::pair{QString("CJK panels"), 8.0}},
            std::pair{"room-pie-10", std::pair{QString("special pie"), 10.0}},
            std::pair{"room-polar-12", std::pair{QString("special polar"), 12.0}},
            std::pair{"room-radar-10", std::pair{QString("special radar"), 10.0}},
            std::pair{"room-cjk-radar-10", std::pair{QString("special CJK radar"), 10.0}},
            std::pair{"room-ternary-12", std::pair{QString("special ternary"), 12.0}},
            std::pair{"room-surface-10", std::pair{QString("special surface"), 10.0}},
            std::pair{"room-scatter3d-12", std::pair{QString("special scatter3D"), 12.0}},
            std::pair{"room-special-panels-8", std::pair{QString("special panels"), 8.0}},
            std::pair{"room-cjk-special-panels-8", std::pair{QString("CJK special panels"), 8.0}},
            std::pair{"room-tiny-24", std::pair{QString("tiny"), 24.0}},
            std::pair{"room-wide-numbers-10", std::pair{QString("wide numbers"), 10.0}}};
        for (const auto& [name, what] : pages) {
            const Scene scene = sceneOf(what.first, what.second);
            QVERIFY(writeReviewExports(scene.page, scene.project, name, 200));
        }
    }
};

LUMETRAX_TEST_GUILESS_MAIN(LabelRoomTest)

}  // namespace label_room_test

#include "LabelRoomTest.moc"
