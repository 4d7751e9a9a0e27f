// The shared placement of a page's texts: names shortened apart, a chart and its legend side by
// side, labels left out where they would meet or cross their frame; and pages of a paper's
// figures drawn through it, read back as drawn: no text over another, none across its inset's
// frame, one size per role across a figure.
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "app/render/export/ExportPage.hpp"
#include "app/render/graph/PageFixtures.hpp"
#include "app/render/graph/PageReading.hpp"
#include "app/render/graph/ReviewExports.hpp"
#include "app/render/graph/page/LayoutRenderer.hpp"
#include "app/render/graph/placement/TextPlacer.hpp"
#include "app/render/output/TextBoxTap.hpp"
#include "support/QtTestMain.hpp"

namespace text_placer_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

StyledText plain(const std::string& s, double size = 10) {
    return StyledText{{TextRun{s, Font::named("Test", size), std::nullopt, std::nullopt}}};
}

// ---- Pages of a paper's figures ----

// Made-up yearly figures that wander like investment series.
std::vector<std::optional<double>> series(std::size_t k, int n = 20) {
    std::vector<std::optional<double>> v;
    for (int i = 0; i < n; ++i)
        v.push_back(40.0 + 35.0 * static_cast<double>(k) + 12 * std::sin(0.6 * i + static_cast<double>(k)) + 3.0 * i);
    return v;
}

const std::vector<std::string> firms{"General Motors",   "US Steel",  "General Electric", "Chrysler",
                                     "Atlantic Refining", "IBM",      "Union Oil",        "Westinghouse",
                                     "Goodyear",          "Diamond Match", "American Steel"};

Graph curves(Project& p, const std::vector<std::string>& names, PlotKind kind = PlotKind::line) {
    SheetBuilder sheet;
    std::vector<std::optional<double>> years;
    for (int i = 0; i < 20; ++i) years.push_back(1935 + i);
    const Uuid x = sheet.add(years, "Year");
    std::vector<PlotSpec> plots;
    for (std::size_t k = 0; k < names.size(); ++k) {
        PlotSpec s = plotOf(kind, sheet.sheet, x, sheet.add(series(k), names[k]));
        s.color = RGBAColor{0.08 * static_cast<double>(k), 0.3, 0.9 - 0.07 * static_cast<double>(k), 1};
        plots.push_back(s);
    }
    p.worksheets.push_back(sheet.sheet);
    Graph g = graphOf(plots);
    g.xAxis.title = "Year";
    g.yAxis.title = "Gross investment (million US$)";
    return g;
}

Graph sized(Graph g, double w, double h, double font) {
    g.widthCM = w;
    g.heightCM = h;
    g.fontSize = font;
    return g;
}

// Bubbles of capital stock against investment, or boxes of named groups.
Graph bubbles(Project& p) {
    SheetBuilder sheet;
    std::vector<std::optional<double>> x, y, size;
    for (int i = 0; i < 10; ++i) {
        x.push_back(250.0 * i + 30);
        y.push_back(100 + 40 * std::sin(i));
        size.push_back(1 + i % 4);
    }
    PlotSpec s = plotOf(PlotKind::bubble, sheet.sheet, sheet.add(x, "Capital"), sheet.add(y, "Investment"));
    s.sizeColumnID = sheet.add(size, "Firms");
    p.worksheets.push_back(sheet.sheet);
    Graph g = graphOf({s});
    g.legend.visible = false;
    g.xAxis.title = "Capital stock (million US$)";
    g.yAxis.title = "Investment";
    return g;
}

Graph boxes(Project& p, const std::vector<std::string>& names, PlotKind kind = PlotKind::box) {
    SheetBuilder sheet;
    std::vector<std::optional<double>> rows;
    for (int k = 0; k < 10; ++k) rows.push_back(k + 1);
    const Uuid row = sheet.add(rows, "Year");
    std::vector<Uuid> ids;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::vector<std::optional<double>> v;
        for (int k = 0; k < 10; ++k) v.push_back(1.2 + 0.1 * static_cast<double>(i) + 0.3 * std::sin(k + 2.0 * i));
        ids.push_back(sheet.add(v, names[i]));
    }
    PlotSpec s = plotOf(kind, sheet.sheet, row, ids.front());
    s.boxColumns = ids;
    p.worksheets.push_back(sheet.sheet);
    Graph g = graphOf({s});
    g.legend.visible = false;
    g.xAxis.title = "Country";
    g.yAxis.title = "Fertility rate (births per woman)";
    return g;
}

// A column plot of named categories.
Graph columns(Project& p, const std::vector<std::string>& names) {
    SheetBuilder sheet;
    const Uuid x = addNames(sheet, names);
    std::vector<std::optional<double>> y;
    for (std::size_t i = 0; i < names.size(); ++i) y.push_back(22 + 3 * std::sin(0.5 * static_cast<double>(i)));
    PlotSpec s = plotOf(PlotKind::column, sheet.sheet, x, sheet.add(y, "Temperature"));
    p.worksheets.push_back(sheet.sheet);
    Graph g = graphOf({s});
    g.legend.visible = false;
    g.xAxis.title = "Month";
    g.yAxis.title = "Sea-surface temperature (°C)";
    return g;
}

struct Scene {
    Project project;
    ExportPage page = ExportPage::graph({});
};

Scene graphScene(Project project, const Graph& g) {
    Scene s{std::move(project), ExportPage::graph(g)};
    return s;
}

Scene figureScene(Project project, std::vector<Uuid> ids, int rows, int cols, double w, double h, double font) {
    std::vector<std::optional<Uuid>> panels(ids.begin(), ids.end());
    const FigureLayout layout(Uuid::random(), "Figure", rows, cols, panels, w, h, font, PanelLabelStyle::parenLower,
                              0.3);
    project.setFigureLayouts({layout});
    Scene s{std::move(project), ExportPage::layout(layout)};
    return s;
}

// A text as drawn: its string, its size, its corners on the page (turned with it), the box
// around it and the clip it was drawn in.
struct Drawn {
    std::string text;
    double size = 0;
    std::array<Point, 4> corners;
    Rect box;
    std::optional<Rect> clip;
};

std::vector<Drawn> drawnTexts(const Scene& scene) {
    const TextService& service = TextService::written();
    RecordingContext rec;
    TextBoxTap tap(rec, service);
    scene.page.draw(tap, scene.page.size(), scene.project, &service);
    const PageRead read = readPage(rec);
    std::vector<Size> sizes;
    for (const RecordingContext::Call& call : rec.calls())
        if (const auto* t = std::get_if<RecordingContext::DrawText>(&call)) sizes.push_back(service.size(t->text));
    std::vector<Drawn> out;
    for (std::size_t i = 0; i < read.texts.size() && i < tap.textBoxes().size() && i < sizes.size(); ++i) {
        const TextRead& t = read.texts[i];
        const double c = std::cos(t.angle), s = std::sin(t.angle), w = sizes[i].width, h = sizes[i].height;
        auto at = [&](double u, double v) { return Point{t.at.x + u * c - v * s, t.at.y + u * s + v * c}; };
        if (t.text.find_first_not_of(' ') == std::string::npos) continue;
        out.push_back({t.text, t.size, {at(0, 0), at(w, 0), at(w, h), at(0, h)}, tap.textBoxes()[i], t.clip});
    }
    return out;
}

// The area two convex polygons share (the first clipped by each edge of the second).
double sharedArea(const std::array<Point, 4>& a, const std::array<Point, 4>& b) {
    std::vector<Point> poly(a.begin(), a.end());
    // Both turned the same way round.
    auto cross = [](Point o, Point p, Point q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); };
    const double turn = cross(b[0], b[1], b[2]) >= 0 ? 1 : -1;
    for (std::size_t k = 0; k < 4 && !poly.empty(); ++k) {
        const Point p = b[k], q = b[(k + 1) % 4];
        std::vector<Point> out;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const Point u = poly[i], v = poly[(i + 1) % poly.size()];
            const double du = turn * cross(p, q, u), dv = turn * cross(p, q, v);
            if (du >= 0) out.push_back(u);
            if ((du >= 0) != (dv >= 0)) {
                const double t = du / (du - dv);
                out.push_back({u.x + t * (v.x - u.x), u.y + t * (v.y - u.y)});
            }
        }
        poly = std::move(out);
    }
    double area = 0;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Point u = poly[i], v = poly[(i + 1) % poly.size()];
        area += u.x * v.y - v.x * u.y;
    }
    return std::abs(area) / 2;
}

double areaOf(const std::array<Point, 4>& a) {
    return std::hypot(a[1].x - a[0].x, a[1].y - a[0].y) * std::hypot(a[3].x - a[0].x, a[3].y - a[0].y);
}

// Whether one text lies over another: they share more than a fifth of the smaller one's box.
bool overlap(const std::array<Point, 4>& a, const std::array<Point, 4>& b) {
    return sharedArea(a, b) > 0.2 * std::min(areaOf(a), areaOf(b));
}

QString describe(const Drawn& d) {
    return QString("\"%1\" at %2 (%3 pt)").arg(QString::fromStdString(d.text), text(d.box)).arg(d.size);
}

// Texts over texts, and texts across the clip they are drawn in.
QStringList meetingTexts(const std::vector<Drawn>& drawn) {
    QStringList faults;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        if (drawn[i].clip && !within(drawn[i].box, *drawn[i].clip, 0.05))
            faults << describe(drawn[i]) + " crosses " + text(*drawn[i].clip);
        for (std::size_t j = i + 1; j < drawn.size(); ++j)
            if (overlap(drawn[i].corners, drawn[j].corners))
                faults << describe(drawn[i]) + " meets " + describe(drawn[j]);
    }
    return faults;
}

// The inset frames of a page: the clips its texts are drawn in that are no page, panel or plot.
std::vector<Rect> insetClips(const std::vector<Drawn>& drawn, const Rect& page, const std::vector<Rect>& panels) {
    std::vector<Rect> frames;
    for (const Drawn& d : drawn) {
        if (!d.clip || near(*d.clip, page, 1e-6)) continue;
        if (std::any_of(panels.begin(), panels.end(), [&](const Rect& r) { return near(*d.clip, r, 1e-6); })) continue;
        if (std::none_of(frames.begin(), frames.end(), [&](const Rect& r) { return near(*d.clip, r, 1e-6); }))
            frames.push_back(*d.clip);
    }
    return frames;
}

const std::vector<std::string> regions{"Violent crimes per 100,000 \u2014 Northeast",
                                       "Violent crimes per 100,000 \u2014 Midwest",
                                       "Violent crimes per 100,000 \u2014 South",
                                       "Violent crimes per 100,000 \u2014 West"};

const std::vector<std::string> balkans{"Bosnia and Herzegovina", "North Macedonia", "Montenegro", "Albania",
                                       "Serbia",                 "Croatia",         "Slovenia",   "Kosovo"};

std::vector<std::string> longMonths() {
    std::vector<std::string> out;
    for (const char* m : {"January", "February", "March", "April", "May", "June", "July", "August", "September",
                          "October", "November", "December"})
        out.push_back(std::string(m) + " sea-surface temperature, Ni\u00f1o 1+2 region");
    return out;
}


// The scenes of a paper's figures, by name.
Scene sceneNamed(const QString& name) {
    Project p;
    if (name.startsWith("firms")) {
        // Eleven firms' investment on 8 × 6 cm at 10 points, a scatter inset at the top right.
        Graph host = sized(curves(p, firms), 8, 6, 10);
        Graph inset = curves(p, {"Capital", "Value"}, PlotKind::scatter);
        inset.legend.visible = false;
        host.insets = std::vector<Inset>{Inset(Uuid::random(), inset.id, 0.55, 0.03, 0.42, 0.45)};
        if (name == "firms") {
            p.graphs = {host, inset};
            return graphScene(std::move(p), host);
        }
        const Graph other = curves(p, {"Sweden", "Japan"});
        const Graph third = bubbles(p);
        const Graph fourth = boxes(p, balkans);
        p.graphs = {host, other, third, fourth, inset};
        return figureScene(std::move(p), {host.id, other.id, third.id, fourth.id}, 2, 2, 17, 12, 8);
    }
    if (name.startsWith("regions")) {
        Graph g = sized(curves(p, regions), 5, 4, name.section(' ', 1).toDouble());
        g.yAxis.title = "Rate";
        p.graphs = {g};
        return graphScene(std::move(p), g);
    }
    if (name == "bubble inset") {
        Graph host = sized(curves(p, {"Sweden"}, PlotKind::scatter), 5, 4, 7);
        host.legend.visible = false;
        const Graph inset = bubbles(p);
        host.insets = std::vector<Inset>{Inset(Uuid::random(), inset.id, 0.5, 0.04, 0.48, 0.5)};
        p.graphs = {host, inset};
        return graphScene(std::move(p), host);
    }
    if (name == "box inset") {
        // A box plot of eight countries in a 1.8 × 1.1 cm inset of an 8 × 6 cm graph.
        Graph host = sized(curves(p, {"Sweden", "Japan"}), 8, 6, 8);
        host.legend.visible = false;
        const Graph inset = boxes(p, balkans);
        host.insets = std::vector<Inset>{Inset(Uuid::random(), inset.id, 0.05, 0.05, 1.8 / 6.2, 1.1 / 4.4)};
        p.graphs = {host, inset};
        return graphScene(std::move(p), host);
    }
    if (name == "four cartesian") {
        std::vector<Graph> graphs{curves(p, {"Sweden", "Japan"}), bubbles(p), boxes(p, balkans),
                                  curves(p, {"Chile"}, PlotKind::scatter)};
        graphs[1].yAxis.title = "Gross fixed capital formation, share of GDP (%)";
        graphs[3].yAxis.title = "Net investment in thousands of constant 1947 dollars";
        p.graphs = graphs;
        std::vector<Uuid> ids;
        for (const Graph& g : graphs) ids.push_back(g.id);
        return figureScene(std::move(p), ids, 2, 2, 8.5, 12, 8);
    }
    if (name == "months small") {
        // Twelve long month names on 3.8 × 5.6 cm at 8 points: too many to stand whole.
        const Graph g = sized(columns(p, longMonths()), 3.8, 5.6, 8);
        p.graphs = {g};
        return graphScene(std::move(p), g);
    }
    if (name == "countries six") {
        // Six panels at 7 points on 17 × 8 cm: curves and boxes, violins, columns of long country
        // names, whose axis titles each panel alone would set at other sizes.
        const std::vector<std::string> countries{"Bosnia and Herzegovina", "Central African Republic",
                                                 "Congo, Dem. Rep.",       "Dominican Republic",
                                                 "Equatorial Guinea",      "Sao Tome and Principe",
                                                 "Trinidad and Tobago",    "West Bank and Gaza"};
        std::vector<Graph> graphs{curves(p, {countries[0], countries[1]}), boxes(p, countries),
                                  boxes(p, countries, PlotKind::violin), curves(p, {countries[0], countries[1], countries[2]}, PlotKind::scatter),
                                  columns(p, countries), curves(p, {countries[0]})};
        for (Graph& g : graphs) g.yAxis.title = "Life expectancy (years)";
        p.graphs = graphs;
        std::vector<Uuid> ids;
        for (const Graph& g : graphs) ids.push_back(g.id);
        return figureScene(std::move(p), ids, 2, 3, 17, 8, 7);
    }
    // "months": a 2 × 2 figure whose first panel names twelve months at length; "months six":
    // a 2 × 3 figure of 12 × 12 cm whose first and last panels do.
    std::vector<Graph> graphs{columns(p, longMonths()), curves(p, {"Sweden", "Japan"}), bubbles(p),
                              curves(p, {"Chile"}, PlotKind::scatter), boxes(p, balkans), columns(p, longMonths())};
    p.graphs = graphs;
    std::vector<Uuid> ids;
    for (const Graph& g : graphs) ids.push_back(g.id);
    if (name == "months six") return figureScene(std::move(p), ids, 2, 3, 12, 12, 8);
    ids.resize(4);
    return figureScene(std::move(p), ids, 2, 2, 17, 12, 8);
}

// The texts drawn outside every inset, and whether they meet one of the insets' frames.
QStringList overInsets(const Scene& scene, const std::vector<Drawn>& drawn) {
    const Size size = scene.page.size();
    const Rect page{0, 0, size.width, size.height};
    std::vector<Rect> panels;
    if (const auto* layout = std::get_if<FigureLayout>(&scene.page.page)) {
        const LayoutRenderer renderer(*layout, scene.project);
        const double band = renderer.labelBand();
        for (const Rect& c : renderer.cellRects(size)) panels.push_back({c.x, c.y + band, c.width, c.height - band});
    }
    const std::vector<Rect> frames = insetClips(drawn, page, panels);
    QStringList faults;
    if (frames.empty()) faults << "no inset drawn";
    for (const Drawn& d : drawn) {
        if (d.clip && std::any_of(frames.begin(), frames.end(), [&](const Rect& f) { return near(*d.clip, f, 1e-6); }))
            continue;
        for (const Rect& f : frames)
            if (TextPlacer::meet(d.box.insetBy(0.25, 0.25), f)) faults << describe(d) + " lies over the inset " + text(f);
    }
    return faults;
}

// A text as it reads: its ellipses left out.
std::string shownPart(std::string s) {
    const std::string e = "\u2026";
    for (std::size_t at = s.find(e); at != std::string::npos; at = s.find(e)) s.erase(at, e.size());
    return s;
}

}  // namespace

class TextPlacerTest : public QObject {
    Q_OBJECT

private slots:
    // ---- The placer alone, on fixed metrics (6 points a character at 10 points) ----

    void sharedBeginnings_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("shared");
        QTest::newRow("regions") << QStringList{"Crimes - North", "Crimes - South"} << 9;
        QTest::newRow("mid-word") << QStringList{"Northeast", "Northwest"} << 0;
        QTest::newRow("words") << QStringList{"Sample A", "Sample B", "Sample C"} << 7;
        QTest::newRow("one apart") << QStringList{"Sample A", "Sample B", "Other"} << 0;
        QTest::newRow("alone") << QStringList{"Sample A"} << 0;
        // A name wholly the beginning of another keeps its last word.
        QTest::newRow("whole name") << QStringList{"Crimes - North (reported)", "Crimes - North"} << 9;
        QTest::newRow("whole name ending in a mark")
            << QStringList{"Region (North) (reported)", "Region (North)"} << 8;
        // Chinese and Japanese (3 bytes a character): beside a mark first, else between characters.
        QTest::newRow("before a full-width bracket")
            << QStringList{"中华人民共和国（中国大陆）", "中华人民共和国（香港）"} << 21;
        QTest::newRow("whole Chinese name")
            << QStringList{"中华人民共和国（中国大陆） (million USD)", "中华人民共和国（中国大陆）"} << 21;
        QTest::newRow("between characters") << QStringList{"中华人民共和国北京", "中华人民共和国上海"} << 21;
        QTest::newRow("kana") << QStringList{"日本国（にっぽんこく）", "日本国（にほんこく）"} << 9;
        QTest::newRow("Latin before Chinese") << QStringList{"Japan 日本国", "Japan 大韩民国"} << 6;
    }
    void sharedBeginnings() {
        QFETCH(QStringList, names);
        QFETCH(int, shared);
        std::vector<std::string> list;
        for (const QString& n : names) list.push_back(n.toStdString());
        QCOMPARE(TextPlacer::sharedBeginning(list), static_cast<std::size_t>(shared));
    }

    void distinctNames_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<double>("width");
        QTest::addColumn<QStringList>("expected");  // empty: none can be set apart
        const QStringList regions{"Crimes per 100,000 - Northeast", "Crimes per 100,000 - Midwest",
                                  "Crimes per 100,000 - South"};
        // 30 characters of 6 points: whole at 180.
        QTest::newRow("whole") << regions << 180.0 << regions;
        // "…Northeast" is 10 characters, 60 points.
        QTest::newRow("beginning dropped")
            << regions << 60.0 << QStringList{"\u2026Northeast", "\u2026Midwest", "\u2026South"};
        // What tells a name apart keeps its beginning where alone it would show too little.
        QTest::newRow("head kept") << QStringList{"Sample run A", "Sample run B"} << 36.0
                                   << QStringList{"Samp\u2026A", "Samp\u2026B"};
        // At 42 points (7 characters) the tails are cut too: "…North…" keeps five letters.
        QTest::newRow("tail cut") << regions << 42.0
                                  << QStringList{"\u2026North\u2026", "\u2026Midwe\u2026", "\u2026South"};
        // One legend cuts its names evenly: at 84 points (14 characters) "Sea temp, June" fits
        // whole, "Sea temp, Jun…" would read as it and drops "Sea temp, ", and so do the others,
        // the whole one and the one cut at its end only ("Sea temp, Octo…").
        QTest::newRow("even cut") << QStringList{"Sea temp, June", "Sea temp, June-July", "Sea temp, October"} << 84.0
                                  << QStringList{"\u2026June", "\u2026June-July", "\u2026October"};
        // A name whose end shows whole does not read as the beginning of a longer one: "…West"
        // beside "…West Nor…" (the legend of ten regions was left out for it).
        QTest::newRow("whole end") << QStringList{"Crimes - West", "Crimes - West North Central", "Crimes - South"}
                                   << 60.0 << QStringList{"\u2026West", "\u2026West Nor\u2026", "\u2026South"};
        // Names apart at their beginnings lose their ends as before.
        QTest::newRow("no shared beginning") << QStringList{"Northeastern", "Southwestern"} << 42.0
                                             << QStringList{"North\u2026", "South\u2026"};
        // Too narrow for four letters of each.
        QTest::newRow("too narrow") << regions << 24.0 << QStringList{};
        // Cut at the end they would read alike, and they share no word to drop.
        QTest::newRow("alike") << QStringList{"Temperature01", "Temperature02"} << 48.0 << QStringList{};
    }
    void distinctNames() {
        QFETCH(QStringList, names);
        QFETCH(double, width);
        QFETCH(QStringList, expected);
        std::vector<StyledText> list;
        for (const QString& n : names) list.push_back(plain(n.toStdString(), 0.92 * 10));
        const auto set = TextPlacer::distinctNames(list, width, pageMetrics());
        QCOMPARE(set.has_value(), !expected.isEmpty());
        if (!set) return;
        QCOMPARE(static_cast<qsizetype>(set->size()), expected.size());
        for (std::size_t i = 0; i < set->size(); ++i) {
            QCOMPARE(QString::fromStdString((*set)[i].text.string()), expected[static_cast<qsizetype>(i)]);
            QVERIFY((*set)[i].size.width <= width + 1e-9);
        }
    }

    // A name cut to the beginning of an axis title of its frame drops the beginning it shares
    // with the title instead; a name that reads as none keeps its cut.
    void distinctNamesFromOtherTexts_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<double>("width");
        QTest::addColumn<QStringList>("expected");
        const QStringList names{"Sea temperature January", "Air pressure January"};
        QTest::newRow("title's beginning") << names << QStringList{"Sea temperature"} << 60.0
                                           << QStringList{"\u2026temperat\u2026", "Air press\u2026"};
        QTest::newRow("no title alike") << names << QStringList{"Month"} << 60.0
                                        << QStringList{"Sea tempe\u2026", "Air press\u2026"};
        // A name the title holds whole gives way from a place Chinese parts words at.
        QTest::newRow("whole name in a Chinese title")
            << QStringList{"中华人民共和国（中国大陆）", "大韩民国"}
            << QStringList{"中华人民共和国（中国大陆） (million USD)"} << 60.0
            << QStringList{"\u2026（中国大陆）", "大韩民国"};
        // Where its end would show too little, a name keeps its cut rather than the legend its name.
        QTest::newRow("too narrow to give way")
            << QStringList{"Temperature January", "Pressure January"} << QStringList{"Temperature January anomaly"}
            << 30.0 << QStringList{"Temp\u2026", "Pres\u2026"};
    }
    void distinctNamesFromOtherTexts() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, others);
        QFETCH(double, width);
        QFETCH(QStringList, expected);
        std::vector<StyledText> list;
        for (const QString& n : names) list.push_back(plain(n.toStdString(), 0.92 * 10));
        std::vector<std::string> titles;
        for (const QString& o : others) titles.push_back(o.toStdString());
        const auto set = TextPlacer::distinctNames(list, width, pageMetrics(), titles);
        QVERIFY(set.has_value());
        QStringList got;
        for (const MeasuredText& name : *set) {
            got << QString::fromStdString(name.text.string());
            QVERIFY(name.size.width <= width + 1e-9);
        }
        QCOMPARE(got, expected);
    }

    void chartBeside_data() {
        QTest::addColumn<int>("shape");
        QTest::addColumn<double>("areaW");
        QTest::addColumn<double>("areaH");
        QTest::addColumn<double>("legendW");
        QTest::addColumn<double>("legendH");
        QTest::addColumn<int>("side");
        QTest::addColumn<double>("chartW");
        QTest::addColumn<double>("chartH");
        const int round = static_cast<int>(TextPlacer::ChartShape::round);
        const int triangle = static_cast<int>(TextPlacer::ChartShape::triangle);
        const int right = static_cast<int>(TextPlacer::LegendSide::right);
        const int below = static_cast<int>(TextPlacer::LegendSide::below);
        const int none = static_cast<int>(TextPlacer::LegendSide::none);
        // Labels take 10 on every side, the gap 5. A wide area: beside, the chart's side is
        // min(300 - 60 - 5 - 20, 200 - 20) = 180; below min(280, 200 - 40 - 5 - 20) = 135.
        QTest::newRow("round, wide") << round << 300.0 << 200.0 << 60.0 << 40.0 << right << 180.0 << 180.0;
        // A tall area: beside min(200 - 65 - 20, 280) = 115; below min(180, 300 - 45 - 20) = 180.
        QTest::newRow("round, tall") << round << 200.0 << 300.0 << 60.0 << 40.0 << below << 180.0 << 180.0;
        // A triangle beside: side min(215, 180 / (√3/2) = 207.85); below min(280, 135 / (√3/2)).
        QTest::newRow("triangle") << triangle << 300.0 << 200.0 << 60.0 << 40.0 << right << 207.8460969
                                  << 180.0;
        // A legend that would leave the chart less than half its side is left out.
        QTest::newRow("left out") << round << 120.0 << 120.0 << 90.0 << 90.0 << none << 100.0 << 100.0;
        QTest::newRow("no legend") << round << 120.0 << 100.0 << 0.0 << 0.0 << none << 80.0 << 80.0;
    }
    void chartBeside() {
        QFETCH(int, shape);
        QFETCH(double, areaW);
        QFETCH(double, areaH);
        QFETCH(double, legendW);
        QFETCH(double, legendH);
        QFETCH(int, side);
        QFETCH(double, chartW);
        QFETCH(double, chartH);
        const Rect area{7, 11, areaW, areaH};
        const Rect labels{10, 10, 10, 10};
        const TextPlacer::ChartPlace place = TextPlacer::chartBeside(area, static_cast<TextPlacer::ChartShape>(shape),
                                                                     {legendW, legendH}, labels, 5, 0.5);
        QCOMPARE(static_cast<int>(place.side), side);
        QVERIFY2(near(place.chart.width, chartW, 1e-6) && near(place.chart.height, chartH, 1e-6),
                 qPrintable(text(place.chart)));
        // The chart and its labels within the area; the legend too, clear of both.
        const Rect block{place.chart.x - 10, place.chart.y - 10, place.chart.width + 20, place.chart.height + 20};
        QVERIFY2(within(block, area, 1e-6), qPrintable(text(block)));
        if (place.side != TextPlacer::LegendSide::none) {
            QVERIFY2(within(place.legend, area, 1e-6), qPrintable(text(place.legend)));
            QVERIFY(!TextPlacer::meet(place.legend, block, 5 - 1e-6));
        }
    }

    // The rooms of a text set in a corner, against rooms worked out by hand, in a frame from
    // (10, 20) 200 wide and 100 high; obstacles as "x y w h" separated by ";", rooms listed as
    // "x y w h" in the order given, "*" after one that starts at the corner.
    void cornerRooms_data() {
        QTest::addColumn<int>("corner");
        QTest::addColumn<QString>("obstacles");
        QTest::addColumn<QString>("rooms");
        const int topLeft = static_cast<int>(TextPlacer::Corner::topLeft);
        const int bottomRight = static_cast<int>(TextPlacer::Corner::bottomRight);
        QTest::newRow("nothing there") << topLeft << "" << "10 20 200 100*";
        // An inset in the corner: the corner has no room; beside it on the top edge, below it on
        // the left edge.
        QTest::newRow("inset in the corner") << topLeft << "10 20 80 40" << "90 20 120 100; 10 60 200 60";
        // An inset across the frame's middle: narrow and tall, or wide and short of it.
        QTest::newRow("inset further in") << topLeft << "110 60 50 30"
                                          << "10 20 100 100*; 10 20 200 40*; 160 20 50 100; 10 90 200 30";
        // The same mirrored into the bottom right corner.
        QTest::newRow("inset in the bottom right corner") << bottomRight << "130 80 80 40"
                                                          << "10 20 120 100; 10 20 200 60";
    }
    void cornerRooms() {
        QFETCH(int, corner);
        QFETCH(QString, obstacles);
        QFETCH(QString, rooms);
        auto rectOf = [](const QString& s) {
            const QStringList v = s.trimmed().split(' ', Qt::SkipEmptyParts);
            return Rect{v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble()};
        };
        std::vector<Rect> in;
        for (const QString& o : obstacles.split(';', Qt::SkipEmptyParts)) in.push_back(rectOf(o));
        const Rect frame{10, 20, 200, 100};
        const std::vector<TextPlacer::CornerRoom> got =
            TextPlacer::cornerRooms(frame, static_cast<TextPlacer::Corner>(corner), in, 0);
        QStringList read;
        for (const TextPlacer::CornerRoom& r : got) {
            read << QString("%1 %2 %3 %4%5")
                        .arg(r.room.x)
                        .arg(r.room.y)
                        .arg(r.room.width)
                        .arg(r.room.height)
                        .arg(r.atCorner ? "*" : "");
            // Each room within the frame and clear of every obstacle.
            QVERIFY(within(r.room, frame, 1e-9));
            for (const Rect& o : in) QVERIFY(!TextPlacer::meet(r.room, o));
        }
        QCOMPARE(read.join("; "), rooms);
    }

    void shownLabels_data() {
        QTest::addColumn<QList<double>>("starts");  // left ends of labels 10 wide; negative: not drawn
        QTest::addColumn<QString>("shown");
        // The frame runs from 0 to 100.
        QTest::newRow("apart") << QList<double>{0, 20, 40, 60, 80} << "11111";
        QTest::newRow("every second") << QList<double>{0, 8, 16, 24, 32, 40} << "101010";
        QTest::newRow("every third") << QList<double>{0, 5, 10, 15, 20, 25, 30} << "1001001";
        // One across the frame's edge is left out; the rest start at the first inside.
        QTest::newRow("across the frame") << QList<double>{-5, 20, 40, 95} << "0110";
        QTest::newRow("none inside") << QList<double>{-20, 95} << "00";
    }
    void shownLabels() {
        QFETCH(QList<double>, starts);
        QFETCH(QString, shown);
        std::vector<std::optional<Rect>> boxes;
        for (double s : starts) boxes.push_back(Rect{s, 0, 10, 10});
        const std::vector<bool> out = TextPlacer::shownLabels(boxes, {0, 0, 100, 10}, 1);
        QString got;
        for (bool b : out) got += b ? '1' : '0';
        QCOMPARE(got, shown);
    }

    // ---- Pages read back as drawn (Pango text) ----

    // An automatic legend that finds no corner free of the inset stands above the plot.
    void legendClearOfInsets_data() {
        QTest::addColumn<QString>("scene");
        QTest::newRow("page") << "firms";
        QTest::newRow("panel") << "firms figure";
    }
    void legendClearOfInsets() {
        QFETCH(QString, scene);
        const Scene s = sceneNamed(scene);
        const std::vector<Drawn> drawn = drawnTexts(s);
        const QStringList faults = overInsets(s, drawn) + meetingTexts(drawn);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    // Legend names alike but for their ends, shortened: each keeps what tells it apart.
    void legendNamesApart_data() {
        QTest::addColumn<QString>("scene");
        QTest::newRow("7 pt") << "regions 7";
        QTest::newRow("10 pt") << "regions 10";
    }
    void legendNamesApart() {
        QFETCH(QString, scene);
        const Scene s = sceneNamed(scene);
        const std::vector<Drawn> drawn = drawnTexts(s);
        std::vector<std::string> names;
        for (const Drawn& d : drawn) {
            const std::string t = shownPart(d.text);
            if (std::any_of(regions.begin(), regions.end(),
                            [&](const std::string& r) { return t.size() >= 4 && r.find(t) != std::string::npos; }))
                names.push_back(d.text);
        }
        QVERIFY(!names.empty());
        for (std::size_t i = 0; i < names.size(); ++i)
            for (std::size_t j = 0; j < names.size(); ++j) {
                const std::string a = shownPart(names[i]), b = shownPart(names[j]);
                QVERIFY2(i == j || !b.starts_with(a),
                         qPrintable(QString("\"%1\" reads as \"%2\"")
                                        .arg(QString::fromStdString(names[i]), QString::fromStdString(names[j]))));
            }
        // Each name drawn shows four letters of its region's own word.
        for (const std::string& n : names)
            QVERIFY2(std::any_of(regions.begin(), regions.end(),
                                 [&](const std::string& r) {
                                     const std::string own = r.substr(r.rfind(' ') + 1, 4);
                                     return shownPart(n).find(own) != std::string::npos;
                                 }),
                     n.c_str());
        const QStringList faults = meetingTexts(drawn);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    // No text of an inset crosses its frame, and none meets another.
    void insetTextsInFrame_data() {
        QTest::addColumn<QString>("scene");
        QTest::newRow("bubble inset") << "bubble inset";
        QTest::newRow("box inset") << "box inset";
    }
    void insetTextsInFrame() {
        QFETCH(QString, scene);
        const std::vector<Drawn> drawn = drawnTexts(sceneNamed(scene));
        const QStringList faults = meetingTexts(drawn);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    // A figure of cartesian graphs sets each role at one size, and turned names of several
    // lines keep apart, in a figure and alone.
    void figures_data() {
        QTest::addColumn<QString>("scene");
        QTest::newRow("four cartesian") << "four cartesian";
        QTest::newRow("countries six") << "countries six";
        QTest::newRow("months") << "months";
        QTest::newRow("months six") << "months six";
        QTest::newRow("months small") << "months small";
    }
    void figures() {
        QFETCH(QString, scene);
        const Scene s = sceneNamed(scene);
        const std::vector<Drawn> drawn = drawnTexts(s);
        QStringList faults = meetingTexts(drawn);
        // Turned names side by side: lines of one label stack clear of each other, and a line
        // that runs into its neighbour's shares some of its box with it.
        auto turned = [](const Drawn& d) {
            return std::abs(d.corners[1].y - d.corners[0].y) > 0.1 * std::abs(d.corners[1].x - d.corners[0].x);
        };
        for (std::size_t i = 0; i < drawn.size(); ++i)
            for (std::size_t j = i + 1; j < drawn.size(); ++j)
                if (turned(drawn[i]) && turned(drawn[j]) && sharedArea(drawn[i].corners, drawn[j].corners) > 1)
                    faults << describe(drawn[i]) + " runs into " + describe(drawn[j]);
        // Axis titles: the texts read along a side or below a plot that are no number and no
        // legend or category name.
        std::vector<std::string> titles;
        for (const Graph& g : s.project.graphs)
            for (const std::string& t : {g.xAxis.title, g.yAxis.title}) titles.push_back(t);
        std::vector<double> titleSizes, tickSizes;
        for (const Drawn& d : drawn) {
            const std::string t = shownPart(d.text);
            const bool title = std::any_of(titles.begin(), titles.end(), [&](const std::string& whole) {
                return t.size() >= 3 && whole.find(t) != std::string::npos;
            });
            const bool number = !t.empty() && t.find_first_not_of("0123456789.,-\u2212 ") == std::string::npos;
            if (title) titleSizes.push_back(d.size);
            if (number) tickSizes.push_back(d.size);
        }
        for (const auto& [what, sizes] : {std::pair{"axis titles", titleSizes}, std::pair{"tick labels", tickSizes}}) {
            if (sizes.empty()) continue;
            const auto [lo, hi] = std::minmax_element(sizes.begin(), sizes.end());
            if (*hi > *lo * 1.01) faults << QString("%1 from %2 to %3 pt").arg(what).arg(*lo).arg(*hi);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }


    // The pages above as a reviewer sees them, in every export format.
    void reviewPages() {
        for (const char* name : {"firms", "firms figure", "regions 7", "regions 10", "bubble inset", "box inset", "four cartesian", "countries six", "months", "months six", "months small"}) {
            const Scene s = sceneNamed(name);
            QVERIFY(writeReviewExports(s.page, s.project, QString("placer-") + QString(name).replace(' ', '-'), 200));
        }
    }
};

LUMETRAX_TEST_GUILESS_MAIN(TextPlacerTest)

}  // namespace text_placer_test

#include "TextPlacerTest.moc"
