// The legend: entry names, measuring one entry per line and in centred rows, the segment test on
// the closed rectangle, occupancy scores (bars, half-open first points, strides), placement at
// corners (ties to the earlier corner), by hand and above the plot, the frame, and the sample of
// every kind, checked call by call under fixed text metrics; the entries of real fonts inside the
// frame, drawn and as an SVG reader sets them.
#include <QtTest>

#include <expat.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <map>
#include <thread>

#include "app/localization/L10n.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/PageFixtures.hpp"
#include "app/render/graph/furniture/Legend.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace legend_test {

using namespace lumetrax;
using namespace lumetrax::testing;

using Calls = std::vector<RecordingContext::Call>;
using Points = std::vector<Point>;
}  // namespace legend_test
Q_DECLARE_METATYPE(legend_test::Points)
namespace legend_test {

namespace {

using RC = RecordingContext;

const FixedTextService fixedMetrics;
// Fixed metrics at 10 points: texts 10 high, 5 per character; line height 13.5, inner 4, sample 22.
const Font legendFont = Font::named("Helvetica", 10);
const Rect plotArea{100, 50, 300, 200};

PlotSpec named(PlotKind kind, std::string name) {
    PlotSpec p;
    p.id = Uuid::random();
    p.kind = kind;
    p.legendName = std::move(name);
    p.color = {0.2, 0.4, 0.6, 1};
    p.lineWidth = 2;
    return p;
}

PlotRenderer renderer(LegendSpec legend = {}) {
    Graph g = graphOf({});
    g.legend = legend;
    PlotRenderer r(g, Project{});
    r.textService = &fixedMetrics;
    return r;
}

std::vector<PlotRenderer::CurvePoints> views(const std::vector<Points>& curves) {
    return {curves.begin(), curves.end()};
}

// A curve of n points spread inside a rectangle.
Points inside(const Rect& r, std::size_t n) {
    Points points;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = (static_cast<double>(i) + 0.5) / static_cast<double>(n);
        points.push_back({r.minX() + t * r.width, r.minY() + (1 - t) * r.height});
    }
    return points;
}

// A fontconfig setup as on systems without Ghostscript's URW fonts: the system's own, less the
// Helvetica, Times and Courier substitutes other than Liberation's. There a family named alone
// and the list that SVG files write for it (with its generic family) can resolve apart.
FcConfig* configWithoutURW() {
    FcConfig* config = FcConfigCreate();
    std::string rejected;
    for (const char* family :
         {"Nimbus Sans", "Nimbus Sans L", "Nimbus Sans Narrow", "Nimbus Roman", "Nimbus Roman No9 L", "Nimbus Mono PS",
          "Nimbus Mono L", "TeX Gyre Heros", "TeX Gyre Termes", "TeX Gyre Cursor"})
        rejected += std::string("<pattern><patelt name=\"family\"><string>") + family + "</string></patelt></pattern>";
    const std::string rules = "<?xml version=\"1.0\"?><fontconfig><selectfont><rejectfont>" + rejected +
                              "</rejectfont></selectfont></fontconfig>";
    if (!FcConfigParseAndLoad(config, nullptr, FcTrue) ||
        !FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules.c_str()), FcTrue) ||
        !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

// The family of the font fontconfig picks for a comma-separated list.
std::string resolved(FcConfig* config, const std::string& list) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(list.c_str()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    std::string family;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
            family = reinterpret_cast<const char*>(name);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return family;
}

// What an SVG file holds of a legend: black rectangles stroked 0.75 wide, and each text element
// with its baseline's place on the page, its family list, size, weight and slant, as written.
struct SVGRead {
    struct Text {
        std::string text;
        Point baseline;
        std::string family;
        double size = 0;
        bool bold = false;
        bool italic = false;
    };
    std::vector<Rect> frames;
    std::vector<Text> texts;
    Point moved;  // the translation of the text group being read
    std::optional<Text> open;
};

std::string styleValue(const std::string& style, const std::string& key) {
    const std::size_t at = style.find(key + ":");
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size() + 1, to = style.find(';', from);
    return style.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

SVGRead readSVG(const std::string& svg) {
    SVGRead read;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &read);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            auto& r = *static_cast<SVGRead*>(data);
            std::map<std::string, std::string> a;
            for (int i = 0; attributes[i]; i += 2) a[attributes[i]] = attributes[i + 1];
            const std::string element = name;
            if (element == "g" && a.count("transform")) {
                double m[6] = {};
                std::sscanf(a["transform"].c_str(), "matrix(%lf %lf %lf %lf %lf %lf)", &m[0], &m[1], &m[2], &m[3],
                            &m[4], &m[5]);
                r.moved = {m[4], m[5]};
            } else if (element == "text") {
                SVGRead::Text t;
                t.baseline = {r.moved.x + std::stod(a["x"]), r.moved.y + std::stod(a["y"])};
                t.family = styleValue(a["style"], "font-family");
                t.size = std::stod(styleValue(a["style"], "font-size"));
                t.bold = styleValue(a["style"], "font-weight") == "bold";
                t.italic = styleValue(a["style"], "font-style") == "italic";
                r.open = t;
            } else if (element == "path" && a["stroke"] == "#000000" && a["stroke-width"] == "0.75") {
                double x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
                if (std::sscanf(a["d"].c_str(), "M%lf %lf L%lf %lf L%lf %lf L%lf %lf Z", &x0, &y0, &x1, &y1, &x2, &y2,
                                &x3, &y3) == 8)
                    r.frames.push_back({std::min(x0, x2), std::min(y0, y2), std::abs(x2 - x0), std::abs(y2 - y0)});
            }
        },
        [](void* data, const XML_Char* name) {
            auto& r = *static_cast<SVGRead*>(data);
            if (std::string(name) == "text" && r.open) {
                r.texts.push_back(*r.open);
                r.open.reset();
            }
        });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int length) {
        auto& r = *static_cast<SVGRead*>(data);
        if (r.open) r.open->text.append(s, static_cast<std::size_t>(length));
    });
    const bool parsed = XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    if (!parsed) return {};
    return read;
}

// The line box of a text element as a reader sets it through Pango and fontconfig: the family list
// as written, the size in user units, from the baseline up by the line's ascent.
Rect readerBox(PangoContext* context, const SVGRead::Text& t) {
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* d = pango_font_description_from_string("");
    pango_font_description_set_family(d, t.family.c_str());
    pango_font_description_set_absolute_size(d, t.size * PANGO_SCALE);
    pango_font_description_set_weight(d, t.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, t.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(layout, t.text.data(), static_cast<int>(t.text.size()));
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    const double baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    g_object_unref(layout);
    return {t.baseline.x + double(logical.x) / PANGO_SCALE, t.baseline.y - baseline,
            double(logical.width) / PANGO_SCALE, double(logical.height) / PANGO_SCALE};
}

#define VERIFY_POINT(actual, expected) \
    QVERIFY2(near((actual), (expected), 1e-9), qPrintable(text(actual) + " instead of " + text(expected)))
#define VERIFY_RECT(actual, expected) \
    QVERIFY2(near((actual), (expected), 1e-9), qPrintable(text(actual) + " instead of " + text(expected)))

}  // namespace

class LegendTest : public QObject {
    Q_OBJECT
private slots:
    void names() {
        SheetBuilder sheet;
        const Uuid commented = sheet.add({1}, "Long", "Comment");
        const Uuid longOnly = sheet.add({1}, "Long");
        const Uuid bare = sheet.add({1});
        Project project;
        project.worksheets.push_back(sheet.sheet);
        PlotRenderer r(graphOf({}), project);
        PlotSpec p = plotOf(PlotKind::line, sheet.sheet, std::nullopt, commented);
        QCOMPARE(r.legendName(p), std::string("Comment"));
        p.yColumnID = longOnly;
        QCOMPARE(r.legendName(p), std::string("Long"));
        p.yColumnID = bare;
        QCOMPARE(r.legendName(p), std::string("C"));
        p.legendName = "Own \\+(2)";
        QCOMPARE(r.legendName(p), std::string("Own \\+(2)"));
        p.legendName.clear();
        p.yColumnID = Uuid::random();
        QCOMPARE(r.legendName(p), std::string());
    }

    void metrics_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<double>("flow");  // 0: one entry per line
        QTest::addColumn<Points>("anchors");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        // Entry widths: 22 + 4 + 5 per character.
        QTest::newRow("one per line") << QStringList{"A", "Bb"} << 0.0 << Points{{4, 10.75}, {4, 24.25}} << 44.0
                                      << 35.0;
        QTest::newRow("no plots: a box of twice the inner space") << QStringList{} << 0.0 << Points{} << 8.0 << 8.0;
        QTest::newRow("one row, one font size between entries")
            << QStringList{"A", "Bb"} << 200.0 << Points{{4, 10.75}, {45, 10.75}} << 85.0 << 21.5;
        // Rows of 31, 36 and 41 in a box 49 wide, each centred.
        QTest::newRow("three rows, centred")
            << QStringList{"A", "Bb", "Ccc"} << 80.0 << Points{{9, 10.75}, {6.5, 24.25}, {4, 37.75}} << 49.0 << 48.5;
        QTest::newRow("an entry wider than the flow stands alone")
            << QStringList{"A", "Bb"} << 10.0 << Points{{6.5, 10.75}, {4, 24.25}} << 44.0 << 35.0;
        QTest::newRow("no plots in a flow: one line high") << QStringList{} << 100.0 << Points{} << 0.0 << 21.5;
    }
    void metrics() {
        QFETCH(QStringList, names);
        QFETCH(double, flow);
        QFETCH(Points, anchors);
        QFETCH(double, width);
        QFETCH(double, height);
        std::vector<PlotSpec> plots;
        for (const QString& n : names) plots.push_back(named(PlotKind::line, n.toStdString()));
        const PlotRenderer::LegendMetrics m =
            renderer().legendMetrics(plots, legendFont, flow > 0 ? std::optional<double>(flow) : std::nullopt);
        QCOMPARE(m.lineH, 13.5);
        QCOMPARE(m.inner, 4.0);
        QCOMPARE(m.sampleW, 22.0);
        QCOMPARE(m.texts.size(), plots.size());
        QCOMPARE(m.anchors.size(), anchors.size());
        for (std::size_t i = 0; i < anchors.size(); ++i) VERIFY_POINT(m.anchors[i], anchors[i]);
        QCOMPARE(m.size.width, width);
        QCOMPARE(m.size.height, height);
    }

    // A legend higher than its room stands in columns filled top to bottom; when they hold too
    // few entries, its last line counts the others. Fixed metrics at 10 points: "Sweep 1" … "Sweep
    // 9" are 61 wide with sample and inner space, "Sweep 10" … 66, "Sweep 100" … 71.
    void columns_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("flow");  // 0: one entry per line
        QTest::addColumn<double>("roomWidth");
        QTest::addColumn<double>("roomHeight");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("shown");
        QTest::addColumn<double>("column");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("more");
        // Six lines fit in 100 (8 + 6 × 13.5 = 89), two columns of 66 in 200: five rows of two
        // entries and the count of the 20 others.
        QTest::newRow("30 beside") << 30 << 0.0 << 200.0 << 100.0 << 5 << 10 << 66.0 << 150.0 << 89.0
                                   << QString::fromUtf8("\u2026 and 20 more");
        // Eight fit in two columns: four rows each, all shown.
        QTest::newRow("8 beside, all in two columns")
            << 8 << 0.0 << 200.0 << 100.0 << 4 << 8 << 61.0 << 140.0 << 62.0 << QString();
        QTest::newRow("5 beside, one per line as ever")
            << 5 << 0.0 << 200.0 << 100.0 << 5 << 5 << 0.0 << 69.0 << 75.5 << QString();
        // Above the plot: three lines, three columns of 71 in 300.
        QTest::newRow("400 above") << 400 << 300.0 << 300.0 << 60.0 << 2 << 6 << 71.0 << 241.0 << 48.5
                                   << QString::fromUtf8("\u2026 and 394 more");
        // No line fits: the count alone, one line high.
        QTest::newRow("200, no room") << 200 << 300.0 << 300.0 << 5.0 << 0 << 0 << 71.0 << 78.0 << 21.5
                                      << QString::fromUtf8("\u2026 and 200 more");
        QTest::newRow("3, no room: one line of three")
            << 3 << 300.0 << 300.0 << 5.0 << 1 << 3 << 61.0 << 211.0 << 21.5 << QString();
        QTest::newRow("30 in a room narrower than an entry")
            << 30 << 0.0 << 20.0 << 100.0 << 5 << 5 << 66.0 << 74.0 << 89.0 << QString::fromUtf8("\u2026 and 25 more");
        QTest::newRow("30 in a negative room")
            << 30 << 0.0 << -50.0 << -50.0 << 0 << 0 << 66.0 << 73.0 << 21.5 << QString::fromUtf8("\u2026 and 30 more");
    }
    void columns() {
        QFETCH(int, count);
        QFETCH(double, flow);
        QFETCH(double, roomWidth);
        QFETCH(double, roomHeight);
        QFETCH(int, rows);
        QFETCH(int, shown);
        QFETCH(double, column);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QString, more);
        std::vector<PlotSpec> plots;
        for (int k = 1; k <= count; ++k) plots.push_back(named(PlotKind::line, "Sweep " + std::to_string(k)));
        PlotRenderer r = renderer();
        r.language = Lang::english;
        const PlotRenderer::LegendMetrics m =
            r.legendMetrics(plots, legendFont, flow > 0 ? std::optional<double>(flow) : std::nullopt,
                            PlotRenderer::LegendRoom{roomWidth, roomHeight});
        QCOMPARE(m.texts.size(), plots.size());
        QCOMPARE(m.shown(), std::size_t(shown));
        // Column by column, top to bottom, one font size between columns.
        for (int i = 0; i < shown; ++i)
            VERIFY_POINT(m.anchors[std::size_t(i)],
                         (Point{4 + (i / rows) * (column + 10), 4 + 13.5 * (i % rows + 0.5)}));
        QCOMPARE(m.size.width, width);
        QCOMPARE(m.size.height, height);
        QCOMPARE(m.more.has_value(), !more.isEmpty());
        if (m.more) {
            QCOMPARE(QString::fromStdString(m.more->text.string()), more);
            VERIFY_POINT(m.more->at, (Point{4, 4 + 13.5 * (rows + 0.5)}));
            QCOMPARE(m.more->size.width, 5.0 * static_cast<double>(more.size()));
        }
    }

    // An entry wider than its room is set smaller, down to the floor (three quarters of the
    // graph's text, the legend's being 0.92 of it: 10 × 0.75 / 0.92 = 8.15), then its name is
    // shortened; one that keeps fewer than four characters is no whole entry, and there is none.
    // Fixed metrics: an entry is 3.4 sizes (sample and spaces) and half a size per character.
    void entriesNarrowerThanTheirRoom_data() {
        QTest::addColumn<double>("entryWidth");
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("shown");  // empty: no entry
        const QString name = "Abcdefghij";   // 84 wide at 10 points
        QTest::newRow("room enough") << 84.0 << 10.0 << name;
        QTest::newRow("smaller") << 70.0 << 10 * 70 / 84.0 << name;
        // At the floor the name has 60 - 3.4 × 8.15 = 32.3: seven characters of 4.08.
        QTest::newRow("smaller, then shortened") << 60.0 << 7.5 / 0.92 << QString::fromUtf8("Abcdef\u2026");
        // 12.3 holds three: too few.
        QTest::newRow("too narrow for a whole entry") << 40.0 << 0.0 << QString();
    }
    void entriesNarrowerThanTheirRoom() {
        QFETCH(double, entryWidth);
        QFETCH(double, size);
        QFETCH(QString, shown);
        const std::vector<PlotSpec> plots{named(PlotKind::line, "Abcdefghij")};
        const PlotRenderer::LegendMetrics m =
            renderer().legendMetrics(plots, legendFont, std::nullopt, PlotRenderer::LegendRoom{300, 200, entryWidth});
        if (shown.isEmpty()) {
            QCOMPARE(m.shown(), std::size_t{0});
            QVERIFY(!m.more);
            return;
        }
        QCOMPARE(m.shown(), std::size_t{1});
        QCOMPARE(QString::fromStdString(m.texts[0].string()), shown);
        QCOMPARE(m.texts[0].runs.front().font->size, size);
        QCOMPARE(m.sampleW, 2.2 * size);
        QVERIFY(m.size.width <= entryWidth + 1e-9);
    }

    void moreInEachLanguage() {
        PlotRenderer r = renderer();
        r.language = Lang::english;
        QCOMPARE(r.legendMoreText(150), std::string("\u2026 and 150 more"));
        r.language = Lang::chinese;
        QCOMPARE(r.legendMoreText(1234), std::string("\u2026 \u53E6\u6709 1234 \u9879"));
        r.language = Lang::japanese;
        QCOMPARE(r.legendMoreText(7), std::string("\u2026 \u307B\u304B 7 \u4EF6"));
    }

    void tallTextsSetTheLineHeight() {
        // Texts twice their font size high: the line is as high as the tallest text.
        class Tall : public FixedTextService {
        public:
            FontMetrics metrics(const Font& font) const override { return {font.size, -font.size}; }
        } tall;
        PlotRenderer r = renderer();
        r.textService = &tall;
        const PlotRenderer::LegendMetrics m =
            r.legendMetrics({named(PlotKind::line, "x"), named(PlotKind::line, "y")}, legendFont, std::nullopt);
        QCOMPARE(m.lineH, 20.0);
        QCOMPARE(m.anchors[1].y, 4 + 20 * 1.5);
        QCOMPARE(m.size.height, 8.0 + 40);
    }

    void segments_data() {
        QTest::addColumn<Point>("a");
        QTest::addColumn<Point>("b");
        QTest::addColumn<bool>("meets");
        // Rectangle 10 … 20 by 10 … 20.
        QTest::newRow("inside") << Point{12, 12} << Point{18, 18} << true;
        QTest::newRow("crossing") << Point{0, 15} << Point{30, 15} << true;
        QTest::newRow("diagonal through a corner region") << Point{0, 0} << Point{30, 30} << true;
        QTest::newRow("passing beside") << Point{0, 25} << Point{30, 25} << false;
        QTest::newRow("ending before it") << Point{0, 15} << Point{9, 15} << false;
        QTest::newRow("touching the right edge (closed)") << Point{25, 15} << Point{20, 15} << true;
        QTest::newRow("along the bottom edge") << Point{0, 20} << Point{30, 20} << true;
        QTest::newRow("touching a corner only") << Point{0, 10} << Point{10, 0} << false;
        QTest::newRow("through the corner point") << Point{0, 0} << Point{10, 10} << true;
        QTest::newRow("a point inside") << Point{15, 15} << Point{15, 15} << true;
        QTest::newRow("a point outside") << Point{5, 15} << Point{5, 15} << false;
        QTest::newRow("missing the corner diagonally") << Point{0, 9} << Point{9, 0} << false;
    }
    void segments() {
        QFETCH(Point, a);
        QFETCH(Point, b);
        QFETCH(bool, meets);
        const Rect r{10, 10, 10, 10};
        QCOMPARE(PlotRenderer::segmentIntersects(a, b, r), meets);
        QCOMPARE(PlotRenderer::segmentIntersects(b, a, r), meets);
    }

    void occupancy_data() {
        QTest::addColumn<QString>("curve");
        QTest::addColumn<qint64>("score");
        // Box (10, 10, 10, 10), grown to (6, 6, 18, 18).
        QTest::newRow("empty curve") << "empty" << qint64(0);
        QTest::newRow("first point on the grown top-left corner") << "top-left" << qint64(1);
        QTest::newRow("first point on the grown right edge") << "right edge" << qint64(0);
        QTest::newRow("3999 points inside: every point") << "3999" << qint64(3999);
        QTest::newRow("5000 points inside: every second point") << "5000" << qint64(2500);
        QTest::newRow("one bar") << "bar" << qint64(10000);
        QTest::newRow("a bar that only touches the grown box") << "touching bar" << qint64(0);
        QTest::newRow("a segment across, ends outside") << "across" << qint64(1);
    }
    void occupancy() {
        QFETCH(QString, curve);
        QFETCH(qint64, score);
        const Rect box{10, 10, 10, 10};
        std::vector<Points> curves;
        std::vector<Rect> bars;
        if (curve == "empty") curves.push_back({});
        if (curve == "top-left") curves.push_back({{6, 6}});
        if (curve == "right edge") curves.push_back({{24, 15}});
        if (curve == "3999") curves.push_back(inside(box, 3999));
        if (curve == "5000") curves.push_back(inside(box, 5000));
        if (curve == "bar") bars.push_back({0, 20, 8, 50});
        if (curve == "touching bar") bars.push_back({0, 24, 8, 50});
        if (curve == "across") curves.push_back({{0, 15}, {50, 15}});
        QCOMPARE(qint64(PlotRenderer::occupancy(box, views(curves), bars)), score);
    }

    // The footprints of a long plot of bars, cut to the plot, are counted for several boxes in
    // one look on several threads: each box scores 10000 per footprint that reaches into it
    // grown by 4, as one box at a time does.
    void footprintOccupancies() {
        const Rect plot{20, 10, 460, 280};
        std::vector<Rect> bars;
        for (std::size_t k = 0; k < 300'001; ++k)
            bars.push_back({static_cast<double>(k % 521), static_cast<double>((k * 7) % 331), 3,
                            static_cast<double>(k % 5)});
        const BarFootprints footprints(std::span<const Rect>(bars), plot);
        const std::vector<Rect> boxes{{400, 14, 60, 30}, {30, 14, 60, 30}, {30, 250, 60, 30}, {-100, -100, 10, 10}};
        const std::vector<std::int64_t> scores = PlotRenderer::occupancies(boxes, footprints);
        QCOMPARE(scores.size(), boxes.size());
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            const double left = boxes[b].x - 4, top = boxes[b].y - 4;
            const double right = boxes[b].x + boxes[b].width + 4, bottom = boxes[b].y + boxes[b].height + 4;
            std::int64_t expected = 0;
            for (const Rect& bar : bars) {
                // The bar cut to the plot: no wider or taller than nothing where they do not meet.
                const double x0 = std::max(bar.x, plot.x), y0 = std::max(bar.y, plot.y);
                const double x1 = std::max(x0, std::min(bar.x + bar.width, plot.x + plot.width));
                const double y1 = std::max(y0, std::min(bar.y + bar.height, plot.y + plot.height));
                if (x0 < right && left < x1 && y0 < bottom && top < y1) expected += 10000;
            }
            QCOMPARE(scores[b], expected);
            QCOMPARE(PlotRenderer::occupancy(boxes[b], footprints), expected);
        }
        QVERIFY(scores[0] > 0 && scores[3] == 0);
    }

    // The bars' scores counted before for the very corner boxes stand in for counting the bars
    // again; counted for other boxes they are not used. A bar stands in the top right corner and
    // curves nowhere: counted anew, the legend goes to the top left.
    void barScoresCountedBefore_data() {
        QTest::addColumn<double>("shift");
        QTest::addColumn<QString>("corner");
        QTest::newRow("the same boxes: the scores given") << 0.0 << "bottomLeft";
        QTest::newRow("boxes a point off: counted anew") << 1.0 << "topLeft";
    }
    void barScoresCountedBefore() {
        QFETCH(double, shift);
        QFETCH(QString, corner);
        const PlotRenderer r = renderer();
        const std::vector<PlotSpec> plots{named(PlotKind::column, "Ab")};
        const double m = 6;
        const Rect topRight{400 - m - 44, 50 + m, 44, 21.5}, topLeft{100 + m, 50 + m, 44, 21.5},
            bottomRight{400 - m - 44, 250 - m - 21.5, 44, 21.5}, bottomLeft{100 + m, 250 - m - 21.5, 44, 21.5};
        const std::vector<Rect> bars{{topRight.x + 10, topRight.y + 5, 5, 30}};
        const BarFootprints footprints{std::span<const Rect>(bars)};
        const BarFootprints* const each = &footprints;
        PlotRenderer::BarScores counted;
        for (const Rect& box : {topRight, topLeft, bottomRight, bottomLeft})
            counted.boxes.push_back({box.x + shift, box.y, box.width, box.height});
        // What no count of these bars gives: every corner taken but the bottom left.
        counted.scores = {30000, 20000, 10000, 0};
        RecordingContext ctx;
        const Rect box = r.drawLegendBeside(plots, plotArea, legendFont, ctx, {},
                                            std::span<const BarFootprints* const>(&each, 1), false, 3.5, &counted);
        VERIFY_RECT(box, corner == "bottomLeft" ? bottomLeft : topLeft);
    }

    void placement_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("corner");
        QTest::newRow("free: top right") << int(LegendPosition::automatic) << ""
                                         << "topRight";
        QTest::newRow("top right crossed: the earlier of the free ones")
            << int(LegendPosition::automatic) << "curve top right"
            << "topLeft";
        QTest::newRow("a bar loses to a thousand curve points")
            << int(LegendPosition::automatic) << "bar top right, curves elsewhere"
            << "topLeft";
        QTest::newRow("fixed corner whatever the data") << int(LegendPosition::bottomLeft) << "curve top right"
                                                        << "bottomLeft";
        QTest::newRow("custom without fractions") << int(LegendPosition::custom) << ""
                                                  << "custom";
    }
    void placement() {
        QFETCH(int, position);
        QFETCH(QString, data);
        QFETCH(QString, corner);
        LegendSpec spec;
        spec.position = static_cast<LegendPosition>(position);
        const PlotRenderer r = renderer(spec);
        const std::vector<PlotSpec> plots{named(PlotKind::line, "Ab")};
        const Size size{2 * 4 + 22 + 4 + 10, 2 * 4 + 13.5};  // 44 × 21.5
        const double m = 6;                                  // 0.6 × 10
        const Rect topRight{400 - m - 44, 50 + m, 44, 21.5}, topLeft{100 + m, 50 + m, 44, 21.5},
            bottomRight{400 - m - 44, 250 - m - 21.5, 44, 21.5}, bottomLeft{100 + m, 250 - m - 21.5, 44, 21.5};
        std::vector<Points> curves;
        std::vector<Rect> bars;
        if (data == "curve top right") curves.push_back(inside(topRight, 3));
        if (data == "bar top right, curves elsewhere") {
            bars.push_back({topRight.x + 10, topRight.y + 5, 5, 300});
            for (const Rect& r : {topLeft, bottomRight, bottomLeft}) curves.push_back(inside(r, 1000));
        }
        RecordingContext ctx;
        const Rect box = r.drawLegend(plots, plotArea, legendFont, ctx, views(curves), bars, false, 3.5);
        const Rect expected = corner == "topRight"      ? topRight
                              : corner == "topLeft"     ? topLeft
                              : corner == "bottomLeft"  ? bottomLeft
                              : corner == "bottomRight" ? bottomRight
                                                        : Rect{100 + 0.6 * 300, 50 + 0.05 * 200, 44, 21.5};
        QCOMPARE(box.width, size.width);
        QCOMPARE(box.height, size.height);
        VERIFY_RECT(box, expected);
        // The entry's text starts right of its sample and is centred on its line.
        const auto translations = ctx.callsOf<RC::TranslateBy>();
        QCOMPARE(translations.size(), std::size_t(1));
        QCOMPARE(translations[0].dx, box.x + 4 + 22 + 4);
        QCOMPARE(translations[0].dy, box.y + 10.75);
        QCOMPARE(ctx.callsOf<RC::DrawText>()[0].at, (Point{0, -5}));
    }

    void aboveThePlot() {
        const PlotRenderer r = renderer();
        std::vector<PlotSpec> plots;
        for (const char* n : {"A", "Bb", "Ccc", "Dddd", "Eeeee"}) plots.push_back(named(PlotKind::line, n));
        RecordingContext ctx;
        const Rect narrow{100, 80, 100, 100};
        const Rect box = r.drawLegend(plots, narrow, legendFont, ctx, {}, {}, true, 3.5);
        const PlotRenderer::LegendMetrics m = r.legendMetrics(plots, legendFont, 100.0);
        // Centred over the plot, its bottom half the gap above it.
        VERIFY_RECT(box, (Rect{150 - m.size.width / 2, 80 - 1.75 - m.size.height, m.size.width, m.size.height}));
        QVERIFY(m.size.height > 2 * 13.5);  // more than one row
        // Each row centred: the left and right room of every row is the same.
        const auto translations = ctx.callsOf<RC::TranslateBy>();
        QCOMPARE(translations.size(), plots.size());
    }

    void frame() {
        LegendSpec spec;
        spec.showFrame = true;
        RecordingContext ctx;
        const Rect box = renderer(spec).drawLegend({}, plotArea, legendFont, ctx, {}, {}, false, 3.5);
        VERIFY_RECT(box, (Rect{400 - 6 - 8, 56, 8, 8}));
        const Calls expected{RC::SaveGState{},       RC::SetFillColor{Color::white()},
                             RC::Fill{box},          RC::SetStrokeColor{Color::black()},
                             RC::SetLineWidth{0.75}, RC::Stroke{box},
                             RC::RestoreGState{}};
        QVERIFY(ctx.calls() == expected);
    }

    void samples_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("line") << int(PlotKind::line);
        QTest::newRow("line and symbol") << int(PlotKind::lineSymbol);
        QTest::newRow("scatter") << int(PlotKind::scatter);
        QTest::newRow("column") << int(PlotKind::column);
        QTest::newRow("stacked column") << int(PlotKind::stackedColumn);
        QTest::newRow("area") << int(PlotKind::area);
        QTest::newRow("stick") << int(PlotKind::stick);
        QTest::newRow("step") << int(PlotKind::step);
        QTest::newRow("box") << int(PlotKind::box);
        QTest::newRow("violin") << int(PlotKind::violin);
        QTest::newRow("polar") << int(PlotKind::polar);
        QTest::newRow("bubble") << int(PlotKind::bubble);
        QTest::newRow("heat map: no sample") << int(PlotKind::heatmap);
        QTest::newRow("pie: no sample") << int(PlotKind::pie);
        QTest::newRow("3D: no sample") << int(PlotKind::surface3D);
    }
    void samples() {
        QFETCH(int, kind);
        const PlotKind k = static_cast<PlotKind>(kind);
        PlotSpec plot = named(k, "Ab");
        plot.lineStyle = LineStyle::dash;
        plot.fillOpacity = 0.5;
        LegendSpec spec;
        spec.position = LegendPosition::topLeft;
        RecordingContext ctx;
        const Rect box = renderer(spec).drawLegend({plot}, plotArea, legendFont, ctx, {}, {}, false, 3.5);
        // Entry anchor: x0 = left + inner, y = top + inner + half a line.
        const double x0 = box.x + 4, y = box.y + 10.75, sW = 22, lH = 13.5;
        const Color c = Color::fromRGBA(plot.color);
        RecordingContext symbol;
        PlotRenderer::drawSymbol(plot, {x0 + sW / 2, y}, c, symbol);
        Calls expected;
        auto add = [&](std::initializer_list<RC::Call> calls) { expected.insert(expected.end(), calls); };
        auto addSymbol = [&] { expected.insert(expected.end(), symbol.calls().begin(), symbol.calls().end()); };
        switch (k) {
            case PlotKind::line:
            case PlotKind::lineSymbol:
                add({RC::SaveGState{}, RC::SetStrokeColor{c}, RC::SetLineWidth{2}, RC::SetLineDash{0, {10, 6}},
                     RC::Move{{x0, y}}, RC::AddLine{{x0 + sW, y}}, RC::StrokePath{}, RC::RestoreGState{}});
                if (k == PlotKind::lineSymbol) addSymbol();
                break;
            case PlotKind::scatter:
                addSymbol();
                break;
            case PlotKind::column:
            case PlotKind::stackedColumn: {
                const Rect r{x0 + 0.2 * sW, y - 0.3 * lH, 0.6 * sW, 0.6 * lH};
                add({RC::SetFillColor{c.withAlpha(0.85)}, RC::Fill{r}, RC::SetStrokeColor{Color::black()},
                     RC::SetLineWidth{0.5}, RC::Stroke{r}});
                break;
            }
            case PlotKind::area: {
                const Rect r{x0, y - 0.3 * lH, sW, 0.6 * lH};
                add({RC::SetFillColor{c.withAlpha(0.5)}, RC::Fill{r}, RC::SetStrokeColor{c}, RC::SetLineWidth{2},
                     RC::Move{{x0, r.y}}, RC::AddLine{{x0 + sW, r.y}}, RC::StrokePath{}});
                break;
            }
            case PlotKind::stick: {
                const double base = y + 0.35 * lH;
                add({RC::SetStrokeColor{c}, RC::SetLineWidth{2}, RC::Move{{x0 + 0.3 * sW, base}},
                     RC::AddLine{{x0 + 0.3 * sW, base - 0.4 * lH}}, RC::Move{{x0 + 0.55 * sW, base}},
                     RC::AddLine{{x0 + 0.55 * sW, base - 0.7 * lH}}, RC::Move{{x0 + 0.8 * sW, base}},
                     RC::AddLine{{x0 + 0.8 * sW, base - 0.4 * lH}}, RC::StrokePath{}});
                break;
            }
            case PlotKind::step:
                add({RC::SetStrokeColor{c}, RC::SetLineWidth{3.6}, RC::Move{{x0 + 0.15 * sW, y}},
                     RC::AddLine{{x0 + 0.85 * sW, y}}, RC::StrokePath{}});
                break;
            case PlotKind::box:
            case PlotKind::violin: {
                const Rect r{x0 + 0.25 * sW, y - 0.3 * lH, 0.5 * sW, 0.6 * lH};
                add({RC::SetFillColor{c.withAlpha(0.25)}, RC::Fill{r}, RC::SetStrokeColor{c}, RC::SetLineWidth{0.75},
                     RC::Stroke{r}, RC::Move{{r.x, y}}, RC::AddLine{{r.maxX(), y}}, RC::StrokePath{}});
                break;
            }
            case PlotKind::polar:
                add({RC::SetStrokeColor{c}, RC::SetLineWidth{2}, RC::Move{{x0, y}}, RC::AddLine{{x0 + sW, y}},
                     RC::StrokePath{}});
                addSymbol();
                break;
            case PlotKind::bubble: {
                const double d = 0.7 * lH;
                add({RC::SetFillColor{c.withAlpha(0.45)}, RC::SetStrokeColor{c}, RC::SetLineWidth{0.75},
                     RC::AddPath{Path::Builder().addEllipse({x0 + 0.5 * sW - d / 2, y - d / 2, d, d}).build()},
                     RC::DrawPath{PathDrawingMode::fillStroke}});
                break;
            }
            default:
                break;
        }
        add({RC::SaveGState{}, RC::TranslateBy{x0 + sW + 4, y}});
        const Calls& calls = ctx.calls();
        QCOMPARE(calls.size(), expected.size() + 2);
        for (std::size_t i = 0; i < expected.size(); ++i)
            QVERIFY2(calls[i] == expected[i], qPrintable(QString::number(i)));
        QCOMPARE(std::get<RC::DrawText>(calls[expected.size()]).text.string(), std::string("Ab"));
    }

    // Pages of many sweeps: the legend leaves the plot a third of the page's height wherever it
    // stands, stays on the page, shows its first entries inside its box and counts the others; on
    // pages too small for one whole entry it is left out.
    void manySweeps_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("widthCm");
        QTest::addColumn<double>("heightCm");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("tiny");  // even one line leaves the plot less than a third
        const std::pair<double, double> pages[] = {{12, 9}, {8, 6}, {20, 15}};
        for (int count : {1, 10, 50, 70, 200, 400}) {
            for (const auto& [w, h] : pages)
                for (double font : {10.0, 16.0})
                    QTest::addRow("%d sweeps, %gx%g cm, %g pt, auto", count, w, h, font)
                        << count << w << h << font << int(LegendPosition::automatic) << false;
            for (LegendPosition at : {LegendPosition::topLeft, LegendPosition::bottomRight, LegendPosition::custom})
                QTest::addRow("%d sweeps, 12x9 cm, position %d", count, int(at))
                    << count << 12.0 << 9.0 << 10.0 << int(at) << false;
        }
        // Graphs drawn small with huge fonts.
        for (int count : {1, 200})
            for (LegendPosition at : {LegendPosition::automatic, LegendPosition::topRight}) {
                QTest::addRow("%d sweeps, 3x2 cm, 36 pt, position %d", count, int(at))
                    << count << 3.0 << 2.0 << 36.0 << int(at) << true;
                QTest::addRow("%d sweeps, 1.5x1 cm, 60 pt, position %d", count, int(at))
                    << count << 1.5 << 1.0 << 60.0 << int(at) << true;
            }
    }
    void manySweeps() {
        QFETCH(int, count);
        QFETCH(double, widthCm);
        QFETCH(double, heightCm);
        QFETCH(double, fontSize);
        QFETCH(int, position);
        QFETCH(bool, tiny);
        // Sweeps from each left corner to the opposite right one and between: every corner crowded.
        SheetBuilder sheet;
        const Uuid x = sheet.add({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        std::vector<PlotSpec> plots;
        for (int k = 0; k < count; ++k) {
            const double t = count == 1 ? 0 : double(k) / (count - 1);
            Cells_ ys;
            for (int i = 0; i <= 10; ++i) ys.push_back(t + (1 - 2 * t) * i / 10.0);
            plots.push_back(plotOf(PlotKind::line, sheet.sheet, x, sheet.add(ys, "Sweep " + std::to_string(k + 1))));
        }
        Project project;
        project.worksheets.push_back(sheet.sheet);
        Graph g = graphOf(plots);
        g.fontSize = fontSize;
        g.legend.position = static_cast<LegendPosition>(position);
        const Size page{widthCm / 2.54 * 72, heightCm / 2.54 * 72};
        PlotRenderer r(g, project);
        r.textService = &pageMetrics();
        r.language = Lang::english;
        RecordingContext ctx;
        const HitMap hit = r.render(ctx, page);
        if (!hit.legend) {
            // A legend whose room holds not one whole entry is left out: a count alone is none, and
            // so is an entry whose name the page's width would cut to less than a few characters.
            QVERIFY(tiny);
            for (const RC::Call& call : ctx.calls())
                if (const auto* d = std::get_if<RC::DrawText>(&call))
                    QVERIFY(d->text.string().rfind("Sweep ", 0) != 0 && d->text.string().rfind("\u2026", 0) != 0);
            return;
        }
        const Rect box = *hit.legend;
        QVERIFY(box.width >= 0 && box.height >= 0);
        QVERIFY(hit.plotArea.width >= 20 && hit.plotArea.height >= 20);
        if (!tiny) {
            QVERIFY2(hit.plotArea.height >= page.height / 3 - 1e-9,
                     qPrintable(QString("plot %1 high on a page %2 high").arg(hit.plotArea.height).arg(page.height)));
            QVERIFY2(box.minX() >= 0 && box.minY() >= 0 && box.maxX() <= page.width && box.maxY() <= page.height,
                     qPrintable(text(box)));
        }

        // The legend's texts: each drawn at the last translation, its box inside the legend's.
        Point moved{0, 0};
        std::vector<std::string> entries;
        std::optional<std::string> more;
        for (const RC::Call& call : ctx.calls()) {
            if (const auto* t = std::get_if<RC::TranslateBy>(&call)) moved = {t->dx, t->dy};
            const auto* d = std::get_if<RC::DrawText>(&call);
            if (!d) continue;
            const std::string drawn = d->text.string();
            const bool entry = drawn.rfind("Sweep ", 0) == 0, counted = drawn.rfind("\u2026", 0) == 0;
            if (!entry && !counted) continue;
            QVERIFY(!more);  // the count ends the legend
            (entry ? entries.emplace_back(drawn) : more.emplace(drawn));
            const Size size = pageMetrics().size(d->text);
            const Rect drawnBox{moved.x + d->at.x, moved.y + d->at.y, size.width, size.height};
            QVERIFY2(drawnBox.minX() >= box.minX() - 1e-9 && drawnBox.maxX() <= box.maxX() + 1e-9 &&
                         drawnBox.minY() >= box.minY() - 1e-9 && drawnBox.maxY() <= box.maxY() + 1e-9,
                     qPrintable(text(drawnBox) + " outside " + text(box)));
        }
        // The first entries in order, and a count of exactly the others.
        for (std::size_t i = 0; i < entries.size(); ++i) QCOMPARE(entries[i], "Sweep " + std::to_string(i + 1));
        const std::size_t hidden = std::size_t(count) - entries.size();
        QCOMPARE(more.has_value(), hidden > 0);
        if (more) QCOMPARE(*more, "\u2026 and " + std::to_string(hidden) + " more");
        if (count == 1) QCOMPARE(entries.size(), std::size_t(1));
        if (!tiny && count >= 200) QVERIFY(!entries.empty());
        // Two of them drawn for a reviewer.
        if (count == 200 && widthCm == 12 && fontSize == 10 &&
            (position == int(LegendPosition::automatic) || position == int(LegendPosition::topLeft)))
            QVERIFY(!writeReviewPNG(r, page, QString("legend-200-sweeps-%1").arg(position)).isEmpty());
    }

    // Entries of integrals, sums, Greek letters, superscripts, subscripts and CJK, set with real
    // fonts: every text's ink, found by scanning the pixels of the texts drawn alone, lies inside
    // the legend's frame, as does every text's measured box.
    void drawnTextsInsideTheFrame_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("scale");  // device pixels per point
        QTest::newRow("Helvetica") << "Helvetica" << 4.0;
        QTest::newRow("Helvetica, screen scale") << "Helvetica" << 1.0;
        QTest::newRow("Times New Roman") << "Times New Roman" << 4.0;
        QTest::newRow("system font") << "" << 4.0;
        QTest::newRow("a family the system lacks") << "No Such Family" << 4.0;
    }
    void drawnTextsInsideTheFrame() {
        QFETCH(QString, family);
        QFETCH(double, scale);
        const char* names[] = {"\u222B y dx",
                               "\u222B",
                               "\u2211",
                               "\u2211 I\\-(k)",
                               "cm\\+(-1)",
                               "H\\-(2)O",
                               "\\g(a)\\g(b)\\g(D) \\g(l)\\-(max)",
                               "\u5149\u8C31 \u5F37\u5EA6",
                               "\\b(\\i(\u222B f))",
                               "\\i(fff)"};
        std::vector<PlotSpec> plots;
        for (const char* n : names) plots.push_back(named(PlotKind::pie, n));  // no sample, texts alone
        Graph g = graphOf({});
        g.legend.position = LegendPosition::topLeft;
        g.legend.showFrame = true;
        const PlotRenderer r(g, Project{});
        const Font font = family.isEmpty() ? Font::systemFont(10) : Font::named(family.toStdString(), 10);
        RecordingContext recorded;
        const Rect box = r.drawLegend(plots, {10, 10, 300, 300}, font, recorded, {}, {}, false, 3.5);

        // Each text's measured box.
        Point moved{0, 0};
        for (const RC::Call& call : recorded.calls()) {
            if (const auto* t = std::get_if<RC::TranslateBy>(&call)) moved = {t->dx, t->dy};
            if (const auto* d = std::get_if<RC::DrawText>(&call)) {
                const Size size = TextService::shared().size(d->text);
                const Rect drawn{moved.x + d->at.x, moved.y + d->at.y, size.width, size.height};
                QVERIFY2(box.insetBy(0.375, 0.375).contains({drawn.minX(), drawn.minY()}) &&
                             drawn.maxX() <= box.maxX() - 0.375 && drawn.maxY() <= box.maxY() - 0.375,
                         qPrintable(text(drawn) + " outside " + text(box)));
            }
        }

        // The ink of the texts alone, replayed with their transforms into a bitmap.
        const int w = int(std::ceil(330 * scale)), h = int(std::ceil(330 * scale));
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        {
            CairoContext ctx(cr);
            for (const RC::Call& call : recorded.calls()) {
                if (std::holds_alternative<RC::SaveGState>(call)) ctx.saveGState();
                if (std::holds_alternative<RC::RestoreGState>(call)) ctx.restoreGState();
                if (const auto* t = std::get_if<RC::TranslateBy>(&call)) ctx.translateBy(t->dx, t->dy);
                if (const auto* d = std::get_if<RC::DrawText>(&call)) ctx.drawText(d->text, d->at);
            }
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        int x0 = w, y0 = h, x1 = -1, y1 = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] >> 24) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        cairo_surface_destroy(surface);
        QVERIFY(x1 >= 0);
        // The ink's pixels, in points, inside the frame's inner edge (the frame is 0.75 wide).
        const Rect ink{x0 / scale, y0 / scale, (x1 + 1 - x0) / scale, (y1 + 1 - y0) / scale};
        const Rect inside = box.insetBy(0.375, 0.375);
        QVERIFY2(ink.minX() >= inside.minX() && ink.maxX() <= inside.maxX() && ink.minY() >= inside.minY() &&
                     ink.maxY() <= inside.maxY(),
                 qPrintable("ink " + text(ink) + " beyond the frame's inner edge " + text(inside)));
    }

    // An SVG reader sets the legend's names in the fonts the file names. Where Helvetica and Times
    // have only their Liberation substitutes, the written "Helvetica, sans-serif" is DejaVu Sans,
    // much wider than the Liberation Sans of Helvetica alone (and "Times, serif" DejaVu Serif):
    // every entry, set as such a reader sets it, lies inside the frame all the same.
    void svgEntriesInsideTheFrameAsReadersSetThem_data() {
        QTest::addColumn<QString>("family");
        QTest::newRow("Helvetica") << "Helvetica";
        QTest::newRow("Times") << "Times";
    }
    void svgEntriesInsideTheFrameAsReadersSetThem() {
        QFETCH(QString, family);
        FcConfig* config = configWithoutURW();
        QVERIFY(config);
        const std::string written = fontFamilyList(Font::named(family.toStdString(), 12));
        if (resolved(config, family.toStdString()) == resolved(config, written)) {
            FcConfigDestroy(config);
            QSKIP("this system's fonts set the written family list in the font of the family alone");
        }

        SheetBuilder sheet;
        const Uuid x = sheet.add({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        std::vector<PlotSpec> plots;
        for (const char* name : {"y", "\u222B y dx", "\u2211 I\\-(k) cm\\+(-1)", "Absorbance (normalized)"})
            plots.push_back(
                plotOf(PlotKind::line, sheet.sheet, x, sheet.add({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, name)));
        Project project;
        project.worksheets.push_back(sheet.sheet);
        Graph g = graphOf(plots);
        g.fontName = family.toStdString();
        g.legend.showFrame = true;
        g.legend.position = LegendPosition::topLeft;

        // Exported and read on a thread of its own, whose Pango font map is made under that setup.
        FcConfig* before = FcConfigReference(nullptr);
        FcConfigSetCurrent(config);
        std::string svg;
        std::vector<std::pair<std::string, Rect>> boxes;
        std::thread([&] {
            const std::vector<std::uint8_t> bytes = GraphExporter::svgData(ExportPage::graph(g), project);
            svg.assign(bytes.begin(), bytes.end());
            PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
            for (const SVGRead::Text& t : readSVG(svg).texts) boxes.emplace_back(t.text, readerBox(context, t));
            g_object_unref(context);
        }).join();
        FcConfigSetCurrent(before);
        FcConfigDestroy(before);
        FcConfigDestroy(config);

        const SVGRead read = readSVG(svg);
        QCOMPARE(read.frames.size(), std::size_t(1));
        const Rect inside = read.frames[0].insetBy(0.375, 0.375);
        int entries = 0;
        for (const auto& [drawn, box] : boxes) {
            if (!read.frames[0].contains({box.minX(), box.midY()})) continue;  // axes' texts
            ++entries;
            QVERIFY2(box.minX() >= inside.minX() && box.maxX() <= inside.maxX() && box.minY() >= inside.minY() &&
                         box.maxY() <= inside.maxY(),
                     qPrintable(QString::fromStdString(drawn) + " set at " + text(box) +
                                " beyond the frame's inner edge " + text(inside)));
        }
        QCOMPARE(entries, 7);  // four names, one of them in three runs
    }

    // A reference page: four line plots with an automatic legend in the free corner, one with a
    // frame at a fixed corner, and one crowded into rows above the plot.
    void referencePages() {
        SheetBuilder sheet;
        const Uuid x = sheet.add({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        std::vector<PlotSpec> plots;
        const RGBAColor colors[] = {{0.85, 0.2, 0.2, 1}, {0.2, 0.5, 0.85, 1}, {0.2, 0.65, 0.3, 1}, {0.6, 0.3, 0.7, 1}};
        const PlotKind kinds[] = {PlotKind::line, PlotKind::scatter, PlotKind::column, PlotKind::area};
        for (int k = 0; k < 4; ++k) {
            std::vector<std::optional<double>> ys;
            for (int i = 0; i <= 10; ++i) ys.push_back(k == 0 ? 10.0 - i : k == 1 ? 0.5 * i : 1 + k * 0.3 * (i % 3));
            PlotSpec p = plotOf(kinds[k], sheet.sheet, x, sheet.add(ys, "Series " + std::to_string(k + 1)));
            p.color = colors[k];
            plots.push_back(p);
        }
        Project project;
        project.worksheets.push_back(sheet.sheet);
        for (const char* name : {"legend-auto", "legend-framed", "legend-above"}) {
            Graph g = graphOf(plots);
            if (std::string(name) == "legend-framed") {
                g.legend.position = LegendPosition::bottomRight;
                g.legend.showFrame = true;
            }
            if (std::string(name) == "legend-above") {
                // Diagonals through every corner.
                const Uuid down = sheet.add({10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
                const Uuid up = sheet.add({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "Rising");
                g.plots = {plotOf(PlotKind::line, sheet.sheet, x, down), plotOf(PlotKind::line, sheet.sheet, x, up)};
                g.plots.insert(g.plots.end(), plots.begin(), plots.begin() + 2);
                project.worksheets[0] = sheet.sheet;
            }
            const PlotRenderer r(g, project);
            QVERIFY(!writeReviewPNG(r, {340, 255}, name).isEmpty());
            RecordingContext ctx;
            PlotRenderer fixed = r;
            fixed.textService = &fixedMetrics;
            const HitMap hit = fixed.render(ctx, {340, 255});
            QVERIFY(hit.legend);
            if (std::string(name) == "legend-above") QVERIFY(hit.legend->maxY() < hit.plotArea.minY());
            if (std::string(name) == "legend-framed")
                QVERIFY(near(hit.legend->maxY(), hit.plotArea.maxY() - 0.6 * g.fontSize * 0.92, 1e-9));
        }
    }
};

LUMETRAX_TEST_MAIN(LegendTest)

}  // namespace legend_test

#include "LegendTest.moc"
