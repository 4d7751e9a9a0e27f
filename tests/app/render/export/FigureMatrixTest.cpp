// Pages of papers' figures made from seeds (FigureCases: every page kind, alone or as a panel of
// 2 × 2, 3 × 2, 3 × 3 and 4 × 3 figures, 5 × 4 to 17 × 17 cm, 6 to 12 pt, one to twelve series of
// long names in Latin, Chinese, Japanese and seven more scripts or names sharing a long
// beginning or differing at their end or in their middle, titles of one or two lines, none, one
// or two insets of any kind, legends set by hand in a corner, top and right axes, annotations),
// exported to SVG and read back (FigureReading), each held to what a reader asks of its texts
// (FigureChecks). A fixed sample of seeds runs here; bench/FigureMatrixBench runs the whole
// matrix. A failure names its case by seed: LUMETRAX_FIGURE_SEEDS="12,345" runs those seeds
// alone, and LUMETRAX_FIGURE_KEEP=1 writes their pages (PNG, PDF, SVG and project) for review.
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "app/render/export/FigureCases.hpp"
#include "app/render/export/FigureChecks.hpp"
#include "app/render/export/FigureReading.hpp"
#include "app/render/graph/ReviewExports.hpp"
#include "support/QtTestMain.hpp"

namespace figure_matrix_test {

using namespace lumetrax;
using namespace lumetrax::testing;
using namespace lumetrax::testing::figures;

namespace {

// The fixed sample: pages that read whole (line, column, stacked columns with two insets, an area
// graph of names sharing their beginning with an inset, a box plot, a pie with a ternary inset,
// a radar, a 3D scatter with a heat-map inset, 3D bars with two insets, a 2 × 2 and a 3 × 2
// figure, a polar legend beside its chart, a ternary legend, a legend clear of an inset, names
// shortened apart, an inset's title within its frame, a polar inset's circle, a radar inset of
// twenty-four names, a radar panel among five others, a polar panel's legend at the figure's one
// size, polar and ternary insets too small for their labels, a polar panel's radius labels clear
// of its angle labels, a waterfall inset too small for its box beside its margins, a Chinese name
// and the Y title that holds it kept apart, in an inset's legend and in a panel's title, titles
// of two lines and names in seven scripts on a page alone and in a 3 × 3 figure of 3D, pie and
// cartesian panels at 7 pt), a 2 × 2 figure whose pie panel shows its legend and a small radar's
// legend, what a user sets by hand (1203: a legend set in the corner of an inset and a top axis;
// 1205: a top axis; 1262: annotations over tick labels and a legend set beside an inset; 1694: a
// 4 × 3 figure with a polar legend set in a corner, a legend beside a top and a right axis, box
// names repeated on a top axis, names differing at their end or in their middle; 1351: box
// names on a top axis clear of the top Y label; 1646: an inset of a few points whose last X
// label it cannot hold; 453: a violin's group name stood upright under the plot beside a Y title
// that holds it; 1626: a legend set in a corner that two annotations and an inset leave no room,
// standing in the corner beside; 2560: a top axis's title over a plot pushed right, within its
// panel), legends kept where one entry fits (75 and 313: a ternary and a polar page of 5 × 4 cm
// whose legend below the chart is one line, an entry and the count of the others; 1969: two
// radar panels whose names the strip beside the chart cannot show, set below it), pie panels'
// legends (114: rows at the figure's size, never under the floor with their samples alone; 1007:
// rows of names sharing their beginning set apart before their shares), and the pages of known
// faults below.
const std::vector<std::uint64_t> sample{2,    3,    4,    5,    9,   12,   14,   17,  19,   31,   230,
                                        793,  495,  61,   186,  11,  608,  130,  173, 944,  24,   264,
                                        168,  1068, 982,  449,  728, 931,  92,   194, 1402, 1262, 1203,
                                        1205, 1694, 1351, 1646, 453, 1626, 2560, 75,  313,  1969,
                                        114,  1007};

// Seeds of the sample whose pages are at fault today, with what is wrong with them: each a failure
// expected by name until the placement of texts is mended, when it passes unexpectedly and is
// to leave this list.
const std::map<std::uint64_t, const char*> knownFaults{};

}  // namespace

class FigureMatrixTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!TextService::written().hasFamily("Helvetica")) QSKIP("no Helvetica or its metric twin");
    }

    // What two text boxes share, turned or not, against areas worked out by hand: two unit
    // squares half over each other, apart, a diamond of half the square's area inside it and one
    // half outside its edge.
    void boxesShareTheirCommonArea_data() {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<bool>("diamond");
        QTest::addColumn<double>("common");
        QTest::newRow("half over") << 0.5 << 0.0 << false << 0.5;
        QTest::newRow("corner over") << 0.5 << 0.5 << false << 0.25;
        QTest::newRow("apart") << 1.5 << 0.0 << false << 0.0;
        QTest::newRow("diamond inside") << 0.0 << 0.0 << true << 0.5;
        QTest::newRow("diamond across the edge") << 0.5 << 0.0 << true << 0.25;
    }
    void boxesShareTheirCommonArea() {
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(bool, diamond);
        QFETCH(double, common);
        const Polygon square = polygonOf({0, 0, 1, 1});
        Polygon other = diamond ? Polygon{{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}} : square;
        for (Point& p : other) p = {p.x + dx, p.y + dy};
        QVERIFY(std::abs(areaOf(intersection(square, other)) - common) < 1e-12);
        // Either way round, and with the other turning the other way.
        std::reverse(other.begin(), other.end());
        QVERIFY(std::abs(areaOf(intersection(other, square)) - common) < 1e-12);
    }

    // A text written as SVGContext writes it, turned a quarter, is read back with the box its
    // runs take in the measured font, turned with it.
    void fileTextsAreReadWithTheirTurn() {
        const TextService& service = TextService::written();
        const Font font = Font::named("Helvetica", 10);
        const std::string written = "Capital stock";
        const std::string svg =
            "<svg xmlns=\"http://www.w3.org/2000/svg\"><defs><clipPath id=\"clip1\"><rect x=\"5\" y=\"6\" "
            "width=\"70\" height=\"80\"/></clipPath></defs><g clip-path=\"url(#clip1)\"><g "
            "transform=\"matrix(0 -1 1 0 20 100)\"><text x=\"0\" y=\"8\" style=\"font-family:Helvetica, "
            "sans-serif;font-size:10px\">" +
            written + "</text></g></g></svg>";
        const std::vector<FileText> read =
            readFileTexts(std::vector<std::uint8_t>(svg.begin(), svg.end()), service);
        QCOMPARE(read.size(), std::size_t{1});
        QCOMPARE(read[0].text, written);
        QCOMPARE(read[0].size, 10.0);
        QVERIFY(read[0].clip && sameRect(*read[0].clip, {5, 6, 70, 80}));
        // Turned a quarter: the text's width runs up the page from y = 100, its height from x = 20
        // less the ascender above the baseline at 8 to the descender below it.
        const TextService::FontMetrics m = service.metrics(font);
        const double width = service.width(written, font);
        const Rect expected{20 + 8 - m.ascender, 100 - width, m.ascender - m.descender, width};
        QVERIFY2(sameRect(read[0].bounds, expected, 1e-9), qPrintable(text(read[0].bounds) + " " + text(expected)));
    }

    // The lines of a name or title set one under the other are read as one label: touching,
    // of one size and turn, across some of each other; neighbouring names a quarter of a line
    // apart, legend rows 1.35 lines apart, lines of two sizes or side by side are texts of their
    // own.
    void linesOfALabelReadTogether_data() {
        QTest::addColumn<bool>("turned");
        QTest::addColumn<double>("across");  // the second line's top below the first's, in lines
        QTest::addColumn<double>("along");   // its start after the first's, in points
        QTest::addColumn<double>("size");    // of the second line; the first is 10 points
        QTest::addColumn<QString>("read");   // the labels, one a line
        QTest::newRow("wrapped name") << false << 1.0 << 4.0 << 10.0 << "General Motors Corpor…";
        QTest::newRow("turned name") << true << 1.0 << 0.0 << 10.0 << "General Motors Corpor…";
        QTest::newRow("legend rows") << false << 1.35 / 1.117 << 0.0 << 10.0 << "General Motors\nCorpor…";
        QTest::newRow("upright neighbours") << true << 1.0 + 2.5 / 11.17 << 0.0 << 10.0
                                            << "General Motors\nCorpor…";
        QTest::newRow("two sizes") << false << 1.0 << 0.0 << 8.0 << "General Motors\nCorpor…";
        QTest::newRow("side by side") << false << 1.0 << 80.0 << 10.0 << "General Motors\nCorpor…";
    }
    void linesOfALabelReadTogether() {
        QFETCH(bool, turned);
        QFETCH(double, across);
        QFETCH(double, along);
        QFETCH(double, size);
        QFETCH(QString, read);
        // A line's box as the file's reading makes it: width and height in its own frame, turned
        // a quarter (reading upwards) about (100, 200) when asked.
        auto line = [&](const std::string& text, double x, double y, double width, double pt) {
            FileText t;
            t.text = text;
            t.size = pt;
            const double h = 1.117 * pt;
            for (const Point& p : {Point{x, y}, Point{x + width, y}, Point{x + width, y + h}, Point{x, y + h}})
                t.box.push_back(turned ? Point{100 + p.y, 200 - p.x} : p);
            t.bounds = boundsOfPoints(t.box);
            return t;
        };
        const std::vector<FileText> texts{line("General Motors", 0, 0, 70, 10),
                                          line("Corpor…", along, across * 11.17, 35, size)};
        QStringList labels;
        for (const detail::Label& label : detail::labelsOf(texts, {0, 0})) labels << QString::fromStdString(label.text);
        QCOMPARE(labels.join("\n"), read);
    }

    // Names of one axis never meet, not even by less than the page's checks count. The panels of
    // seed 109 hold box plots whose three-line names swung between two forms (one reaching past
    // the page's side, which widened the margin, one the narrower plot then took) until the
    // rounds ran out, and were drawn on a plot narrower than the one they were set for.
    void namesOfOneRowApart() {
        const Case c = caseOf(109);
        const Scene scene = sceneOf(c);
        const FigureRead read = readFigure(c, scene);
        QStringList faults;
        for (std::size_t i = 0; i < read.texts.size(); ++i)
            for (std::size_t j = i + 1; j < read.texts.size(); ++j) {
                const FileText &a = read.texts[i], &b = read.texts[j];
                // Level texts of one size on one line: neighbours in a row of names.
                if (a.size != b.size || std::abs(a.bounds.y - b.bounds.y) > 1e-3 || a.bounds.height > 2 * a.size ||
                    a.bounds.width < a.bounds.height)
                    continue;
                if (a.bounds.minX() < b.bounds.maxX() && b.bounds.minX() < a.bounds.maxX())
                    faults << QString("\"%1\" %2 meets \"%3\" %4")
                                  .arg(QString::fromStdString(a.text), text(a.bounds), QString::fromStdString(b.text),
                                       text(b.bounds));
            }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    // A figure of many panels keeps its texts at or above its floor and reads whole (a 3 × 3
    // figure at 17 × 17 cm and 9 pt once set every panel's tick labels at 3.7 pt for one radar
    // panel, a 4 × 3 at 8.5 × 12 cm and 6 pt at 1.9 pt). A radar panel that could hold its texts
    // only under the floor gives way inside itself: the cartesian panels keep the tick labels
    // they have without it. (Where special panels hold theirs above the floor, smaller than the
    // others', the figure takes their size, as one size per role asks.)
    void figureTextsAboveTheFloor_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("font");
        QTest::addColumn<QString>("special");  // the kinds of the first panels, the rest are lines
        QTest::addColumn<bool>("othersKeep");  // the line panels' tick labels as without them
        QTest::newRow("3 x 3, one radar") << 3 << 17.0 << 17.0 << 9.0 << "radar" << true;
        QTest::newRow("4 x 3, radar, pie, polar and 3D")
            << 4 << 8.5 << 12.0 << 6.0 << "radar pie polar surface3D" << false;
    }
    void figureTextsAboveTheFloor() {
        QFETCH(int, rows);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, font);
        QFETCH(QString, special);
        QFETCH(bool, othersKeep);
        auto figure = [&](bool withSpecial) {
            Case c;
            c.seed = 0;
            c.arrangement = rows == 3 ? Arrangement::threeByThree : Arrangement::fourByThree;
            c.rows = rows;
            c.columns = 3;
            c.widthCM = width;
            c.heightCM = height;
            c.fontSize = font;
            const QStringList kinds = special.split(' ');
            for (int i = 0; i < rows * 3; ++i) {
                GraphCase g;
                g.kind = PlotKind::line;
                if (withSpecial && i < kinds.size())
                    for (PlotKind kind : allKinds)
                        if (kindName(kind) == kinds[i]) g.kind = kind;
                g.series = 12;
                g.names = i % 2 ? Names::regions : Names::firms;
                c.graphs.push_back(g);
            }
            return c;
        };
        // The tick labels of the line panels (their numbers, level and upright).
        auto ticks = [](const Case& c, const FigureRead& read) {
            std::set<double> sizes;
            for (const FileText& t : read.texts)
                for (std::size_t a = 1; a < read.areas.size(); ++a)
                    if (read.areas[a].kind == Area::Kind::panel &&
                        c.graphs[static_cast<std::size_t>(read.areas[a].graph)].kind == PlotKind::line &&
                        t.clip && within(*t.clip, read.areas[a].rect, 0.5) && detail::numeric(t.text))
                        sizes.insert(std::round(t.size * 1000) / 1000);
            return sizes;
        };
        const Case mixed = figure(true), lines = figure(false);
        const Scene mixedScene = sceneOf(mixed), linesScene = sceneOf(lines);
        const FigureRead mixedRead = readFigure(mixed, mixedScene), linesRead = readFigure(lines, linesScene);
        QStringList faults;
        for (const Fault& f : faultsOf(mixed, mixedScene, mixedRead)) faults << f.check + " (" + f.kind + "): " + f.detail;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
        const std::set<double> withSpecial = ticks(mixed, mixedRead), without = ticks(lines, linesRead);
        QVERIFY(!withSpecial.empty() && !without.empty());
        if (othersKeep) QCOMPARE(withSpecial, without);
    }

    void pagesReadWhole_data() {
        QTest::addColumn<quint64>("seed");
        std::vector<std::uint64_t> seeds = sample;
        const QString chosen = qEnvironmentVariable("LUMETRAX_FIGURE_SEEDS");
        if (!chosen.isEmpty()) {
            seeds.clear();
            for (const QString& s : chosen.split(',', Qt::SkipEmptyParts)) seeds.push_back(s.trimmed().toULongLong());
        }
        for (std::uint64_t seed : seeds)
            QTest::newRow(qPrintable(QString("seed %1").arg(seed))) << static_cast<quint64>(seed);
    }
    void pagesReadWhole() {
        QFETCH(quint64, seed);
        const Case c = caseOf(seed);
        const Scene scene = sceneOf(c);
        const FigureRead read = readFigure(c, scene);
        QVERIFY2(read.texts.size() > 3, "the page's texts were not read back");
        if (qEnvironmentVariableIsSet("LUMETRAX_FIGURE_KEEP"))
        {
            QVERIFY(writeReviewExports(scene.page, scene.project, QString("figure-seed-%1").arg(seed), 200));
            for (const Area& a : read.areas)
                qInfo("frame %d of graph %d, inset %d: %s", static_cast<int>(a.kind), a.graph, a.inset,
                      qPrintable(text(a.rect) + (a.chart ? ", chart " + text(*a.chart) : QString())));
        }
        QStringList lines;
        for (const Fault& f : faultsOf(c, scene, read)) lines << f.check + " (" + f.kind + "): " + f.detail;
        // The case and every fault on a line of its own: a failure's message holds only the first few.
        qInfo("%s", qPrintable(describe(c)));
        for (const QString& line : lines) qInfo("%s", qPrintable(line));
        // A known fault mended passes unexpectedly, and fails the test until its seed leaves the list.
        if (const auto known = knownFaults.find(seed); known != knownFaults.end())
            QEXPECT_FAIL("", qPrintable(QString("seed %1: %2").arg(seed).arg(known->second)), Continue);
        QVERIFY2(lines.isEmpty(), qPrintable(describe(c) + "\n" + lines.join("\n")));
    }
};

LUMETRAX_TEST_GUILESS_MAIN(FigureMatrixTest)

}  // namespace figure_matrix_test

#include "FigureMatrixTest.moc"
