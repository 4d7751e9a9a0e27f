// The SVG writer: whole documents for drawing sequences (clips, scaling, alpha, metadata, text),
// also under a decimal-comma locale once the application has started; number, colour and family
// texts; embedded images; many equal marks as one symbol placed per point; nothing for what the
// clip leaves out; long paths in pieces and very many marks grouped, drawn by librsvg as whole,
// translucent pieces composited once; the miter limit wherever a mitred corner shows it.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <cfloat>
#include <cmath>
#include <clocale>
#include <cstdio>
#include <random>
#include <numbers>
#include <regex>

#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/output/DrawingCases.hpp"
#include "app/render/output/SVGContext.hpp"
#include "core/model/CFormat.hpp"
#include "core/model/TaskControl.hpp"
#include "support/OutsideTool.hpp"
#include "support/QtTestMain.hpp"

namespace svg_context_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

std::string render(const DrawingCase& c, const TextService& text) {
    SVGContext svg(c.size, text);
    c.draw(svg);
    return svg.document(c.metadata);
}

RGBAImage fourPixels() {
    // Top row red, green; bottom row blue, half-transparent white.
    return RGBAImage(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128});
}

std::string between(const std::string& text, const std::string& from, const std::string& to) {
    auto a = text.find(from);
    if (a == std::string::npos) return {};
    a += from.size();
    auto b = text.find(to, a);
    return b == std::string::npos ? std::string() : text.substr(a, b - a);
}

// The numbers of a path's data, in order, and the data with each number replaced by "#".
std::vector<double> numbersOf(const std::string& data, std::string* shape = nullptr) {
    static const std::regex number("-?[0-9]+(\\.[0-9]+)?");
    std::vector<double> out;
    for (auto it = std::sregex_iterator(data.begin(), data.end(), number); it != std::sregex_iterator(); ++it)
        out.push_back(std::stod(it->str()));
    if (shape) *shape = std::regex_replace(data, number, "#");
    return out;
}

// Every match of the pattern's first group, in order.
std::vector<std::string> allOf(const std::string& text, const std::string& pattern) {
    const std::regex re(pattern);
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str());
    return out;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The longest attribute value of a document.
std::size_t longestAttribute(const std::string& doc) {
    std::size_t longest = 0;
    for (std::size_t at = doc.find("=\""); at != std::string::npos; at = doc.find("=\"", at + 2)) {
        const std::size_t end = doc.find('"', at + 2);
        if (end == std::string::npos) break;
        longest = std::max(longest, end - at - 2);
        at = end - 1;
    }
    return longest;
}

// The document as librsvg draws it at 2 pixels a point; a null image with `failure` saying why
// where it cannot, rsvg-convert missing included.
QImage rsvgPicture(const std::string& doc, QString* failure) {
    QTemporaryDir dir;
    QFile file(dir.filePath("page.svg"));
    const auto size = static_cast<qint64>(doc.size());
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(doc.data(), size) != size) {
        *failure = "the document could not be written for rsvg-convert";
        return {};
    }
    file.close();
    const ToolRun run = runOutsideTool("rsvg-convert", {"--dpi-x", "144", "--dpi-y", "144", "-b", "white", "-f", "png",
                                                        "-o", dir.filePath("page.png"), dir.filePath("page.svg")});
    if (!run.succeeded()) {
        *failure =
            run.absent ? "rsvg-convert (librsvg2-bin, in scripts/deps) is needed for this comparison" : run.failure;
        return {};
    }
    QImage picture = QImage(dir.filePath("page.png")).convertToFormat(QImage::Format_ARGB32);
    if (picture.isNull()) *failure = "rsvg-convert wrote no picture that reads";
    return picture;
}

// The share of pixels whose colours differ by more than `threshold` in some channel.
double differingShare(const QImage& a, const QImage& b, int threshold) {
    long differing = 0;
    for (int row = 0; row < a.height(); ++row)
        for (int col = 0; col < a.width(); ++col) {
            const QRgb p = a.pixel(col, row), q = b.pixel(col, row);
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))}) > threshold)
                ++differing;
        }
    return static_cast<double>(differing) / (a.width() * a.height());
}

// How dark a picture on white is on average, 0 (white) to 1 (black).
double meanDarkness(const QImage& picture) {
    double sum = 0;
    for (int row = 0; row < picture.height(); ++row)
        for (int col = 0; col < picture.width(); ++col) {
            const QRgb p = picture.pixel(col, row);
            sum += 765 - qRed(p) - qGreen(p) - qBlue(p);
        }
    return sum / 765 / (double(picture.width()) * picture.height());
}

// Long drawings of the kinds a dense page holds, on a page of 200 × 150 points.
enum class Long { line, step, dashedMitred, scatter, squares };

void drawLong(DrawingContext& c, Long kind) {
    std::mt19937 random(11);
    std::normal_distribution<double> walk(0, 1.5);
    c.setFillColor(Color::white());
    c.fill({0, 0, 200, 150});
    c.saveGState();
    c.clip({10, 10, 180, 130});
    switch (kind) {
        case Long::line:
        case Long::step:
        case Long::dashedMitred: {
            std::vector<Point> points;
            double y = 75;
            for (int i = 0; i < 6000; ++i) {
                const double x = 5 + i * 0.03;
                y = std::clamp(y + walk(random), 20.0, 130.0);
                if (kind == Long::step && !points.empty()) points.push_back({x, points.back().y});
                points.push_back({x, y});
            }
            c.setStrokeColor({0.1, 0.2, 0.8, 1});
            c.setLineWidth(1.2);
            if (kind == Long::dashedMitred) {
                c.setLineDash(0.5, {4, 2});
            } else {
                c.setLineJoin(LineJoin::round);
                c.setLineCap(LineCap::round);
            }
            c.addLines(points);
            c.strokePath();
            break;
        }
        case Long::scatter: {
            // Marks apart from one another, some beyond the clip.
            std::vector<Point> points;
            for (int i = 0; i < 60; ++i)
                for (int j = 0; j < 40; ++j) points.push_back({2 + i * 3.5, 2 + j * 3.7});
            c.drawMarks(PlotRenderer::symbolPath(SymbolShape::circle, {0, 0}, 2.5), points, PathDrawingMode::fillStroke,
                        {0.9, 0.5, 0.1, 1}, {0.1, 0.1, 0.4, 1}, 0.4);
            break;
        }
        case Long::squares:
            // Closed subpaths left to right, one fill.
            for (int i = 0; i < 900; ++i) {
                const double x = 12 + i * 0.19, y = 20;
                c.addPath(Path::Builder().addRect({x, y, 0.12, 100}).build());
            }
            c.setFillColor({0.2, 0.6, 0.3, 1});
            c.drawPath(PathDrawingMode::fill);
            break;
    }
    c.restoreGState();
}

}  // namespace

class SVGContextTest : public QObject {
    Q_OBJECT
private slots:
    void documents_data() {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < drawingCases().size(); ++i)
            QTest::newRow(drawingCases()[i].name) << static_cast<int>(i);
    }
    void documents() {
        QFETCH(int, index);
        const DrawingCase& c = drawingCases()[index];
        FixedTextService fixed;
        QCOMPARE(QString::fromStdString(render(c, fixed)), QString::fromStdString(c.expected));
    }

    // QApplication has set the process locale from the environment by now; switch it to one with
    // a decimal comma and prove the writer does not follow it.
    void documentsUnderDecimalCommaLocale() {
        std::string previous = std::setlocale(LC_ALL, nullptr);
        QVERIFY2(std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr, "the de_DE.UTF-8 locale is not installed");
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        bool commaLocale = std::string(probe) == "1,5";
        FixedTextService fixed;
        std::vector<std::pair<std::string, std::string>> mismatches;
        for (const DrawingCase& c : drawingCases()) {
            std::string got = render(c, fixed);
            if (got != c.expected) mismatches.emplace_back(c.name, got);
        }
        std::string num = SVGContext::num(340.15748);
        std::setlocale(LC_ALL, previous.c_str());
        QVERIFY2(commaLocale, "printf does not write a decimal comma under de_DE.UTF-8; the test proves nothing");
        for (const auto& [name, got] : mismatches) qWarning("%s:\n%s", name.c_str(), got.c_str());
        QVERIFY(mismatches.empty());
        QCOMPARE(num, std::string("340.157"));
    }

    void numbers_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.5") << 1.5 << "1.5";
        QTest::newRow("2") << 2.0 << "2";
        QTest::newRow("10") << 10.0 << "10";
        QTest::newRow("100") << 100.0 << "100";
        QTest::newRow("340.15748") << 340.15748 << "340.157";
        QTest::newRow("-0.0004 is not -0") << -0.0004 << "0";
        QTest::newRow("-1e-10") << -1e-10 << "0";
        QTest::newRow("-2.5") << -2.5 << "-2.5";
        QTest::newRow("0.0006 rounds up") << 0.0006 << "0.001";
        QTest::newRow("1.0005 as stored (below the half)") << 1.0005 << "1";
        QTest::newRow("2.675 as stored (below the half)") << 2.675 << "2.675";
        QTest::newRow("1234567.8912") << 1234567.8912 << "1234567.891";
        QTest::newRow("0.1") << 0.1 << "0.1";
        QTest::newRow("1e20") << 1e20 << "100000000000000000000";
        QTest::newRow("NaN") << std::nan("") << "0";
        QTest::newRow("infinity") << HUGE_VAL << "0";
        QTest::newRow("-infinity") << -HUGE_VAL << "0";
    }
    void numbers() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(SVGContext::num(value)), text);
    }

    // The short road for ordinary magnitudes must write exactly what "%.3f" and the trimming
    // write: checked against the core's formatter on values near every rounding boundary.
    void numbersAgreeWithTheFormatter() {
        auto reference = [](double v) {
            std::string text = CFormat::f(v, 3);
            while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.')) text.pop_back();
            return text == "-0" ? std::string("0") : text;
        };
        std::mt19937_64 rng(34);
        std::uniform_real_distribution<double> unit(-1, 1);
        std::vector<double> values;
        for (int k = -20000; k <= 20000; ++k) {
            double half = (k + 0.5) / 1000;  // the binary neighbours of every half-way point
            values.push_back(half);
            values.push_back(std::nextafter(half, 1e300));
            values.push_back(std::nextafter(half, -1e300));
            values.push_back(k / 1000.0);
        }
        for (int i = 0; i < 200000; ++i) {
            double scale = std::pow(10.0, std::uniform_int_distribution<int>(-6, 14)(rng));
            values.push_back(unit(rng) * scale);
        }
        for (double v : {0.0, -0.0, 0.0005, 0.0015, 1.0005, 2.0005, 1e12, -1e12, 999999999999.9995, 4503599627370.4965,
                         1e15 + 0.5, 123456789.0125, DBL_MIN, -DBL_MIN, DBL_MAX, -DBL_MAX})
            values.push_back(v);
        int wrong = 0;
        for (double v : values)
            if (SVGContext::num(v) != reference(v) && ++wrong <= 5)
                qWarning("%.17g: %s instead of %s", v, SVGContext::num(v).c_str(), reference(v).c_str());
        QCOMPARE(wrong, 0);
    }

    void colours_data() {
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("g");
        QTest::addColumn<double>("b");
        QTest::addColumn<QString>("text");
        QTest::newRow("black") << 0.0 << 0.0 << 0.0 << "#000000";
        QTest::newRow("white") << 1.0 << 1.0 << 1.0 << "#ffffff";
        QTest::newRow("half rounds away from zero") << 0.5 << 0.5 << 0.5 << "#808080";
        QTest::newRow("palette-like") << 0.2 << 0.4 << 0.6 << "#336699";
        QTest::newRow("out of range clamped") << 1.7 << -0.3 << 0.999 << "#ff00ff";
        QTest::newRow("not a number counts as 1") << std::nan("") << 0.0 << 0.0 << "#ff0000";
        QTest::newRow("just below a half step") << 10.49 / 255 << 10.51 / 255 << 0.0 << "#0a0b00";
    }
    void colours() {
        QFETCH(double, r);
        QFETCH(double, g);
        QFETCH(double, b);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(SVGContext::color({r, g, b, 0.3})), text);
    }

    void families_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("system");
        QTest::addColumn<QString>("text");
        QTest::newRow("system font") << "" << true << "Helvetica, Arial, sans-serif";
        QTest::newRow("name with a full stop") << ".SF NS" << false << "Helvetica, Arial, sans-serif";
        QTest::newRow("no family name") << "" << false << "Helvetica, sans-serif";
        QTest::newRow("Palatino") << "Palatino" << false << "Palatino, serif";
        QTest::newRow("Times New Roman") << "Times New Roman" << false << "Times New Roman, serif";
        QTest::newRow("Songti SC") << "Songti SC" << false << "Songti SC, serif";
        QTest::newRow("Times") << "Times" << false << "Times, serif";
        QTest::newRow("Arial") << "Arial" << false << "Arial, sans-serif";
        QTest::newRow("Georgia is not in the serif list") << "Georgia" << false << "Georgia, sans-serif";
    }
    void families() {
        QFETCH(QString, family);
        QFETCH(bool, system);
        QFETCH(QString, text);
        Font font = system ? Font::systemFont(12) : Font::named(family.toStdString(), 12);
        QCOMPARE(QString::fromStdString(SVGContext::family(font)), text);
    }

    void escaping() {
        QCOMPARE(SVGContext::escape("a & b < c > d \"e\" 'f' &amp;"),
                 std::string("a &amp; b &lt; c &gt; d &quot;e&quot; 'f' &amp;amp;"));
    }

    void emptyPathsWriteNothing() {
        SVGContext svg({10, 10});
        svg.strokePath();
        svg.drawPath(PathDrawingMode::fillStroke);
        svg.addLines({});
        svg.addPath(Path());
        svg.strokePath();
        QCOMPARE(svg.document(), svgDocument("10", "10", "", ""));
    }

    void imagesAreEmbeddedPNG_data() {
        QTest::addColumn<bool>("smooth");
        QTest::addColumn<bool>("clipped");
        QTest::newRow("smooth") << true << false;
        QTest::newRow("pixelated") << false << false;
        QTest::newRow("clipped") << true << true;
    }
    void imagesAreEmbeddedPNG() {
        QFETCH(bool, smooth);
        QFETCH(bool, clipped);
        SVGContext svg({100, 100});
        if (clipped) svg.clip({0, 0, 50, 50});
        svg.translateBy(5, 10);
        svg.drawImage(fourPixels(), {5, 10, 30, 40}, smooth);
        std::string doc = svg.document();

        std::string head = std::string(clipped ? "<g clip-path=\"url(#clip1)\">" : "") +
                           "<image x=\"10\" y=\"20\" width=\"30\" height=\"40\" preserveAspectRatio=\"none\"" +
                           (smooth ? "" : " style=\"image-rendering:pixelated\"") +
                           " xlink:href=\"data:image/png;base64,";
        QVERIFY2(doc.find(head) != std::string::npos, doc.c_str());
        std::string tail = clipped ? "\"/></g>\n</svg>\n" : "\"/>\n</svg>\n";
        QVERIFY(doc.size() > tail.size() && doc.compare(doc.size() - tail.size(), tail.size(), tail) == 0);

        std::string data = between(doc, "base64,", "\"");
        QVERIFY(data.size() % 4 == 0);
        QVERIFY(data.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") ==
                std::string::npos);
        QImage png = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(data)), "PNG");
        QCOMPARE(png.size(), QSize(2, 2));
        png = png.convertToFormat(QImage::Format_RGBA8888);
        QCOMPARE(png.pixelColor(0, 0), QColor(255, 0, 0, 255));
        QCOMPARE(png.pixelColor(1, 0), QColor(0, 255, 0, 255));
        QCOMPARE(png.pixelColor(0, 1), QColor(0, 0, 255, 255));
        QCOMPARE(png.pixelColor(1, 1), QColor(255, 255, 255, 128));
    }

    void emptyImageWritesNothing() {
        SVGContext svg({10, 10});
        svg.drawImage(RGBAImage(), {0, 0, 5, 5}, true);
        svg.drawImage(RGBAImage(2, 2, {1, 2, 3}), {0, 0, 5, 5}, true);
        QCOMPARE(svg.document(), svgDocument("10", "10", "", ""));
    }

    void emptyTextWritesNothing() {
        SVGContext svg({10, 10});
        svg.drawText(StyledText{}, {1, 1});
        svg.drawText(runs({{"", liberationSans(10), std::nullopt, std::nullopt}}), {1, 1});
        QCOMPARE(svg.document(), svgDocument("10", "10", "", ""));
    }

    // A text of several lines is written as one text element a line, each a line below the one
    // before in the text's own turn: an element holding a line break is set by readers on one
    // line running past its place. A text under the least size the page set is not written.
    void linesAreTextsOfTheirOwn() {
        FixedTextService fixed;
        SVGContext svg({50, 50}, fixed);
        svg.translateBy(5, 40);
        svg.rotate(-std::numbers::pi / 2);
        svg.drawText(runs({{"ab\ncd\r\ne", Font::named("Helvetica", 10), std::nullopt, std::nullopt}}), {0, 0});
        svg.setLeastTextSize(10.5);
        svg.drawText(runs({{"small", Font::named("Helvetica", 10), std::nullopt, std::nullopt}}), {0, 0});
        auto line = [](const char* matrix, const char* text) {
            return std::string("<g transform=\"matrix(") + matrix +
                   ")\"><text x=\"0\" y=\"8\" xml:space=\"preserve\" style=\"font-family:Helvetica, "
                   "sans-serif;font-size:10px\" fill=\"#000000\">" +
                   text + "</text></g>";
        };
        QCOMPARE(svg.document(), svgDocument("50", "50", "",
                                             line("0 -1 1 0 5 40", "ab") + "\n" + line("0 -1 1 0 15 40", "cd") +
                                                 "\n" + line("0 -1 1 0 25 40", "e")));
    }

    // A run without a font is the 12-point system font; the line's ascent never goes below 0.
    void textDefaultsAndAscent() {
        FixedTextService fixed;
        SVGContext svg({50, 50}, fixed);
        svg.drawText(runs({{"x", std::nullopt, std::nullopt, std::nullopt},
                           {"y", Font::named("Helvetica", 10), std::nullopt, -30.0}}),
                     {0, 0});
        svg.drawText(runs({{"z", Font::named("Helvetica", 10), std::nullopt, -30.0}}), {0, 0});
        QCOMPARE(
            svg.document(),
            svgDocument("50", "50", "",
                        "<g transform=\"matrix(1 0 0 1 0 0)\"><text x=\"0\" y=\"9.6\" xml:space=\"preserve\" "
                        "style=\"font-family:Helvetica, Arial, sans-serif;font-size:12px\" "
                        "fill=\"#000000\">x</text><text x=\"6\" y=\"39.6\" xml:space=\"preserve\" "
                        "style=\"font-family:Helvetica, sans-serif;font-size:10px\" fill=\"#000000\">y</text></g>\n"
                        "<g transform=\"matrix(1 0 0 1 0 0)\"><text x=\"0\" y=\"30\" xml:space=\"preserve\" "
                        "style=\"font-family:Helvetica, sans-serif;font-size:10px\" fill=\"#000000\">z</text></g>"));
    }

    // Many equal marks: one symbol among the definitions and one placement per point, in order,
    // each mark where the loop of paths puts it (within the writer's rounding), painted as that
    // loop paints it, under the clip; fewer marks are that loop exactly.
    void manyEqualMarksAreOneSymbol_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("shape");
        QTest::addColumn<bool>("clipped");
        QTest::addColumn<bool>("turned");
        const int least = static_cast<int>(DrawingContext::markDefinitionMinimum);
        const int fillStroke = static_cast<int>(PathDrawingMode::fillStroke);
        QTest::newRow("one short: paths") << least - 1 << fillStroke << int(SymbolShape::circle) << true << false;
        QTest::newRow("the least, filled circles") << least << fillStroke << int(SymbolShape::circle) << false
                                                   << false;
        QTest::newRow("crosses, stroked, clipped")
            << 2500 << int(PathDrawingMode::stroke) << int(SymbolShape::cross) << true << false;
        QTest::newRow("triangles, turned and scaled, clipped")
            << 1500 << int(PathDrawingMode::eoFillStroke) << int(SymbolShape::triangleUp) << true << true;
    }
    void manyEqualMarksAreOneSymbol() {
        QFETCH(int, count);
        QFETCH(int, mode);
        QFETCH(int, shape);
        QFETCH(bool, clipped);
        QFETCH(bool, turned);
        const auto drawing = static_cast<PathDrawingMode>(mode);
        const auto symbol = static_cast<SymbolShape>(shape);
        std::mt19937 random(5);
        std::uniform_real_distribution<double> x(-5, 345), y(-5, 255);
        std::vector<Point> points(static_cast<std::size_t>(count));
        for (Point& p : points) p = {x(random), y(random)};
        const Color fill{0.9, 0.5, 0.1, 0.5}, stroke{0.1, 0.2, 0.7, 1};
        // Through drawMarks where it takes them, else the loop it stands for.
        auto draw = [&](DrawingContext& c, bool marks) {
            c.saveGState();
            if (clipped) c.clip({20, 10, 300, 200});
            if (turned) {
                c.translateBy(30, 40);
                c.rotate(0.3);
                c.scaleBy(1.5, 0.75);
            }
            c.setLineJoin(LineJoin::round);
            c.setLineDash(0, {3, 1});  // the marks are solid whatever the state says
            bool placed = marks && c.drawMarks(PlotRenderer::symbolPath(symbol, {0, 0}, 6), points, drawing, fill,
                                               stroke, 0.8);
            if (!placed)
                for (const Point& p : points) {
                    c.saveGState();
                    c.setFillColor(fill);
                    c.setStrokeColor(stroke);
                    c.setLineWidth(0.8);
                    c.setLineDash(0, {});
                    c.addPath(PlotRenderer::symbolPath(symbol, p, 6));
                    c.drawPath(drawing);
                    c.restoreGState();
                }
            c.restoreGState();
            return placed;
        };
        SVGContext loop({340, 250});
        draw(loop, false);
        const std::string paths = loop.document();
        SVGContext svg({340, 250});
        TaskControl::State task;
        bool placed = false;
        {
            TaskControl::Scope scope(task);
            placed = draw(svg, true);
        }
        const std::string doc = svg.document();
        QCOMPARE(placed, count >= static_cast<int>(DrawingContext::markDefinitionMinimum));
        if (!placed) {
            QCOMPARE(doc, paths);
            return;
        }
        QCOMPARE(task.done(), std::int64_t(count));
        QCOMPARE(task.total(), std::int64_t(count));

        QCOMPARE(occurrences(doc, "<symbol"), std::size_t(1));
        QCOMPARE(occurrences(doc, "<use "), std::size_t(count));
        QCOMPARE(occurrences(doc, "<path"), std::size_t(1));
        const std::string definition = between(doc, "<symbol id=\"mark1\" overflow=\"visible\"><path d=\"", "/>");
        QVERIFY2(!definition.empty(), doc.substr(0, 600).c_str());
        // The loop's elements: the same painting attributes, each with the clip where there is one.
        const std::string outline = definition.substr(0, definition.find('"'));
        const std::string paint = definition.substr(definition.find('"'));
        const std::vector<std::string> loopPaths = allOf(paths, "<path d=\"([^\"]*)\"");
        // The loop leaves out the marks the clip leaves wholly out; the placements keep them.
        if (clipped)
            QVERIFY(!loopPaths.empty() && loopPaths.size() <= std::size_t(count));
        else
            QCOMPARE(loopPaths.size(), std::size_t(count));
        const std::string loopPaint =
            between(paths, loopPaths.front() + "\"", clipped ? " clip-path=\"url(#clip1)\"/>" : "/>");
        QCOMPARE(paint, "\"" + loopPaint);
        QVERIFY(paint.find("stroke-dasharray") == std::string::npos);
        QVERIFY(paint.find("stroke-linejoin=\"round\"") != std::string::npos);
        if (clipped) {
            QVERIFY(doc.find("<g clip-path=\"url(#clip1)\">\n<use xlink:href=\"#mark1\"") != std::string::npos);
            QVERIFY(doc.find("\"/>\n</g>\n</svg>\n") != std::string::npos);
        } else {
            QVERIFY(doc.find("<g") == std::string::npos);
        }

        // Each placement plus the symbol's outline is the loop's path of that mark.
        std::string shape0;
        const std::vector<double> relative = numbersOf(outline, &shape0);
        const std::vector<std::string> xs = allOf(doc, "<use xlink:href=\"#mark1\" x=\"([^\"]*)\""),
                                       ys = allOf(doc, "<use xlink:href=\"#mark1\" x=\"[^\"]*\" y=\"([^\"]*)\"");
        QCOMPARE(xs.size(), std::size_t(count));
        QCOMPARE(ys.size(), std::size_t(count));
        // Three roundings to a thousandth: the placement, the outline and the loop's point.
        constexpr double tolerance = 0.0015 + 1e-9;
        double worst = 0;
        std::size_t j = 0;
        for (int i = 0; i < count; ++i) {
            const double ux = std::stod(xs[static_cast<std::size_t>(i)]), uy = std::stod(ys[static_cast<std::size_t>(i)]);
            double off = INFINITY;
            if (j < loopPaths.size()) {
                std::string shape;
                const std::vector<double> absolute = numbersOf(loopPaths[j], &shape);
                QCOMPARE(shape, shape0);
                QCOMPARE(absolute.size(), relative.size());
                off = 0;
                for (std::size_t k = 0; k < absolute.size(); k += 2) {
                    off = std::max(off, std::abs(ux + relative[k] - absolute[k]));
                    off = std::max(off, std::abs(uy + relative[k + 1] - absolute[k + 1]));
                }
            }
            if (off <= tolerance) {
                worst = std::max(worst, off);
                ++j;
                continue;
            }
            // A mark the loop left out lies wholly outside the clip, its stroke included (half
            // its width of 0.8, scaled by at most 1.07 where the marks are turned).
            QVERIFY(clipped);
            bool meets = false;
            const double half = 0.45;
            for (std::size_t k = 0; k < relative.size(); k += 2) {
                const double px = ux + relative[k], py = uy + relative[k + 1];
                meets = meets || (px > 20 - half && px < 320 + half && py > 10 - half && py < 210 + half);
            }
            QVERIFY2(!meets, qPrintable(QString("mark %1 at %2 %3").arg(i).arg(ux).arg(uy)));
        }
        QCOMPARE(j, loopPaths.size());
        QVERIFY2(worst <= tolerance, qPrintable(QString::number(worst)));
    }

    // A cancelled export stops among the marks.
    void cancelledMarksStop() {
        std::vector<Point> points(5000, Point{10, 10});
        SVGContext svg({100, 100});
        TaskControl::State task;
        task.cancel();
        TaskControl::Scope scope(task);
        bool stopped = false;
        try {
            svg.drawMarks(PlotRenderer::symbolPath(SymbolShape::square, {0, 0}, 5), points,
                          PathDrawingMode::fillStroke, Color::black(), Color::black(), 0.6);
        } catch (const TaskControl::Cancelled&) {
            stopped = true;
        }
        QVERIFY(stopped);
    }

    // Whatever the clip leaves wholly out writes no element; what it leaves partly in is written.
    void clippedAwayWritesNothing_data() {
        QTest::addColumn<int>("what");
        QTest::addColumn<bool>("disjointClips");
        QTest::addColumn<bool>("written");
        // what: 0 a rectangle filled at (20, 20), 1 a stroke along x = 12 six wide, 2 an image at
        // (20, 20), 3 a text, 4 many marks, 5 a rectangle filled against the clip's right edge,
        // 6 a rectangle filled half inside.
        QTest::newRow("fill outside") << 0 << false << false;
        QTest::newRow("fill against the edge") << 5 << false << false;
        QTest::newRow("fill half inside") << 6 << false << true;
        QTest::newRow("stroke reaching in") << 1 << false << true;
        QTest::newRow("image outside") << 2 << false << false;
        QTest::newRow("text, clip with area") << 3 << false << true;
        QTest::newRow("text, clip without") << 3 << true << false;
        QTest::newRow("marks, clip without") << 4 << true << false;
        QTest::newRow("stroke, clip without") << 1 << true << false;
    }
    void clippedAwayWritesNothing() {
        QFETCH(int, what);
        QFETCH(bool, disjointClips);
        QFETCH(bool, written);
        FixedTextService fixed;
        SVGContext svg({40, 40}, fixed);
        svg.saveGState();
        svg.clip({0, 0, 10, 10});
        if (disjointClips) svg.clip({20, 20, 5, 5});
        switch (what) {
            case 0:
                svg.fill({20, 20, 5, 5});
                break;
            case 1:
                svg.setLineWidth(6);
                svg.move({12, 0});
                svg.addLine({12, 10});
                svg.strokePath();
                break;
            case 2:
                svg.drawImage(fourPixels(), {20, 20, 4, 4}, true);
                break;
            case 3:
                svg.drawText(StyledText{{TextRun{"x", std::nullopt, std::nullopt, std::nullopt}}}, {2, 2});
                break;
            case 4: {
                std::vector<Point> points(DrawingContext::markDefinitionMinimum, Point{5, 5});
                QVERIFY(svg.drawMarks(PlotRenderer::symbolPath(SymbolShape::square, {0, 0}, 3), points,
                                      PathDrawingMode::fill, Color::black(), Color::black(), 1));
                break;
            }
            case 5:
                svg.fill({10, 2, 5, 5});
                break;
            case 6:
                svg.fill({5, 5, 10, 10});
                break;
        }
        svg.restoreGState();
        const std::string doc = svg.document();
        const std::string body = doc.substr(doc.find("</defs>"));
        const bool any = body.find("<path") != std::string::npos || body.find("<image") != std::string::npos ||
                         body.find("<text") != std::string::npos || body.find("<use") != std::string::npos;
        QCOMPARE(any, written);
        // The path that stays is written as before.
        if (what == 6)
            QVERIFY(body.find("<path d=\"M5 5 L15 5 L15 15 L5 15 Z\" fill=\"#000000\" "
                              "clip-path=\"url(#clip1)\"/>") != std::string::npos);
    }

    // Long paths and very many marks written within small limits: no attribute much longer than
    // the limit, fewer elements for the marks, and librsvg draws the same picture as from the
    // document written whole (but for anti-aliasing where pieces meet). A fill whose pieces
    // would overlap stays whole.
    void longDrawingsWithinLimits_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("split");
        QTest::newRow("line, round joins") << int(Long::line) << true;
        QTest::newRow("step, round joins") << int(Long::step) << true;
        QTest::newRow("dashed, mitred, butt caps") << int(Long::dashedMitred) << true;
        QTest::newRow("scatter, grouped marks") << int(Long::scatter) << true;
        QTest::newRow("closed subpaths filled") << int(Long::squares) << true;
    }
    void longDrawingsWithinLimits() {
        QFETCH(int, kind);
        QFETCH(bool, split);
        const auto drawing = static_cast<Long>(kind);
        SVGContext whole({200, 150});
        drawLong(whole, drawing);
        const std::string wholeDoc = whole.document();
        SVGContext small({200, 150});
        SVGContext::Limits limits;
        limits.attributeBytes = 4000;
        limits.placedMarks = 100;
        small.setLimits(limits);
        drawLong(small, drawing);
        const std::string smallDoc = small.document();
        QVERIFY(longestAttribute(wholeDoc) > 4000 || drawing == Long::scatter);
        // A piece starts with a move to where the last one ended, at most two numbers longer.
        QVERIFY2(longestAttribute(smallDoc) <= 4000 + 32, qPrintable(QString::number(longestAttribute(smallDoc))));
        if (drawing == Long::scatter) {
            QCOMPARE(occurrences(smallDoc, "<use"), std::size_t(0));
            QCOMPARE(occurrences(wholeDoc, "<use"), std::size_t(2400));
            QVERIFY(small.elementCount() < 150);
        } else {
            QVERIFY(occurrences(smallDoc, "<path") > occurrences(wholeDoc, "<path") + 5);
        }

        QString failure;
        const QImage a = rsvgPicture(wholeDoc, &failure);
        QVERIFY2(!a.isNull(), qPrintable(failure));
        const QImage b = rsvgPicture(smallDoc, &failure);
        QVERIFY2(!b.isNull(), qPrintable(failure));
        QCOMPARE(a.size(), b.size());
        const double share = differingShare(a, b, 48);
        QVERIFY2(share <= (split ? 0.002 : 0.0), qPrintable(QString("%1% of the pixels differ").arg(share * 100)));
    }

    // Translucent marks beyond what a page places as symbols are written as outlines, but never
    // two that overlap in one path element (which would paint their overlap once): of one colour
    // in any order, filled in one colour and outlined in another in their order. librsvg then draws
    // them as it draws the placed symbols, each composited as itself. Opaque marks of one colour
    // stay grouped as they were.
    void translucentMarksNeverOverlapInOnePath_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("fillAlpha");
        QTest::addColumn<double>("strokeAlpha");
        QTest::addColumn<bool>("white");  // filled white inside a translucent outline (hollow)
        QTest::newRow("filled, one colour") << int(PathDrawingMode::fill) << 0.3 << 1.0 << false;
        QTest::newRow("filled and outlined, one colour of two alphas")
            << int(PathDrawingMode::fillStroke) << 0.45 << 1.0 << false;
        QTest::newRow("outlined only") << int(PathDrawingMode::stroke) << 1.0 << 0.4 << false;
        QTest::newRow("hollow, translucent outline") << int(PathDrawingMode::fillStroke) << 1.0 << 0.5 << true;
        QTest::newRow("opaque") << int(PathDrawingMode::fillStroke) << 1.0 << 1.0 << false;
    }
    void translucentMarksNeverOverlapInOnePath() {
        QFETCH(int, mode);
        QFETCH(double, fillAlpha);
        QFETCH(double, strokeAlpha);
        QFETCH(bool, white);
        const Color colour{0.1, 0.3, 0.8, 1};
        const Color fill = white ? Color::white() : colour.withAlpha(fillAlpha);
        const Color stroke = colour.withAlpha(strokeAlpha);
        const double diameter = 4, lineWidth = 0.6;
        // 3,000 marks a few deep where they lie thickest, some outside the clip.
        std::mt19937 random(23);
        std::normal_distribution<double> x(100, 30), y(75, 30);
        std::vector<Point> points(3000);
        for (Point& p : points) p = {x(random), y(random)};
        auto draw = [&](SVGContext& svg) {
            svg.setFillColor(Color::white());
            svg.fill({0, 0, 200, 150});
            svg.saveGState();
            svg.clip({20, 20, 160, 110});
            QVERIFY(svg.drawMarks(Path::circle({0, 0}, diameter), points, PathDrawingMode(mode), fill, stroke, lineWidth));
            svg.restoreGState();
        };
        SVGContext placed({200, 150});
        draw(placed);
        SVGContext outlined({200, 150});
        SVGContext::Limits limits;
        limits.attributeBytes = 4000;
        limits.placedMarks = 100;
        outlined.setLimits(limits);
        draw(outlined);
        const std::string placedDoc = placed.document(), doc = outlined.document();
        QCOMPARE(occurrences(doc, "<use"), std::size_t(0));

        // Each mark's outline starts at its first point, the same way from its centre for all: an
        // element's first mark moves there from the origin, each next from where the one before
        // began (a circle closes where it began).
        const std::vector<std::string> elements = allOf(doc, "<path d=\"(M[^\"]*z)\"");
        std::vector<Point> starts;
        bool overlap = false;
        std::size_t dataBytes = 0;
        for (const std::string& element : elements) {
            dataBytes += element.size();
            std::vector<Point> here;
            for (const std::string& move : allOf(element, "([Mm]-?[0-9.]+ ?-?[0-9.]+)")) {
                const std::vector<double> xy = numbersOf(move);
                QCOMPARE(xy.size(), std::size_t(2));
                QCOMPARE(move[0] == 'M', here.empty());
                here.push_back(here.empty() ? Point{xy[0], xy[1]} : Point{here.back().x + xy[0], here.back().y + xy[1]});
            }
            // Outlined, a mark reaches half the line's width beyond its circle.
            const double apart = PathDrawingMode(mode) == PathDrawingMode::fill ? diameter : diameter + lineWidth;
            for (std::size_t i = 0; i < here.size(); ++i)
                for (std::size_t j = i + 1; j < here.size(); ++j)
                    overlap = overlap || std::hypot(here[i].x - here[j].x, here[i].y - here[j].y) < apart;
            starts.insert(starts.end(), here.begin(), here.end());
        }
        QVERIFY(starts.size() > 2500 && starts.size() < points.size());
        const bool translucent = fillAlpha < 1 || strokeAlpha < 1;
        QCOMPARE(overlap, !translucent);
        // Opaque, as many to an element as fit in its attribute; translucent, in more elements than
        // their bytes need by half again, as marks that overlap go apart.
        const std::size_t needed = (dataBytes + 3999) / 4000;
        if (translucent)
            QVERIFY2(2 * elements.size() > 3 * needed, qPrintable(QString("%1, %2").arg(elements.size()).arg(needed)));
        else
            QVERIFY2(elements.size() < 80, qPrintable(QString("%1, %2").arg(elements.size()).arg(needed)));
        // Marks of two colours stay in their order.
        if (white) {
            std::size_t k = 0;
            for (const Point& p : points)
                if (k < starts.size() && std::abs(starts[k].x - (p.x + diameter / 2)) < 0.002 &&
                    std::abs(starts[k].y - p.y) < 0.002)
                    ++k;
            QCOMPARE(k, starts.size());
        }

        QString failure;
        const QImage a = rsvgPicture(placedDoc, &failure);
        QVERIFY2(!a.isNull(), qPrintable(failure));
        const QImage b = rsvgPicture(doc, &failure);
        QVERIFY2(!b.isNull(), qPrintable(failure));
        const double share = differingShare(a, b, 24);
        QVERIFY2(share <= 0.002, qPrintable(QString("%1% of the pixels differ").arg(share * 100)));
        const double darkness = meanDarkness(a), outlinedDarkness = meanDarkness(b);
        QVERIFY2(std::abs(outlinedDarkness / darkness - 1) <= 0.005,
                 qPrintable(QString("darkness %1 outlined, %2 placed").arg(outlinedDarkness).arg(darkness)));
    }

    // A translucent stroke longer than an attribute, its pieces crossing one another all over
    // (a line in random order), is painted opaque in one group that carries the opacity and the
    // clip: librsvg composites it once, the picture of the path written whole. Opaque, the pieces
    // are written without a group.
    void translucentPiecesCompositeOnce_data() {
        QTest::addColumn<double>("alpha");
        QTest::addColumn<bool>("dashed");
        QTest::addColumn<bool>("clipped");
        QTest::newRow("alpha 0.3") << 0.3 << false << false;
        QTest::newRow("alpha 0.5, dashed, clipped") << 0.5 << true << true;
        QTest::newRow("opaque") << 1.0 << false << true;
    }
    void translucentPiecesCompositeOnce() {
        QFETCH(double, alpha);
        QFETCH(bool, dashed);
        QFETCH(bool, clipped);
        std::mt19937 random(31);
        std::uniform_real_distribution<double> x(10, 190), y(10, 140);
        std::vector<Point> points(3000);
        for (Point& p : points) p = {x(random), y(random)};
        auto draw = [&](SVGContext& svg) {
            svg.setFillColor(Color::white());
            svg.fill({0, 0, 200, 150});
            svg.saveGState();
            if (clipped) svg.clip({20, 20, 160, 110});
            svg.setStrokeColor({0.8, 0.2, 0.1, alpha});
            svg.setLineWidth(0.8);
            if (dashed) svg.setLineDash(0, {3, 2});
            svg.addLines(points);
            svg.strokePath();
            svg.restoreGState();
        };
        SVGContext whole({200, 150});
        SVGContext::Limits large;
        large.attributeBytes = 1 << 20;
        whole.setLimits(large);
        draw(whole);
        SVGContext split({200, 150});
        SVGContext::Limits small;
        small.attributeBytes = 4000;
        split.setLimits(small);
        draw(split);
        const std::string wholeDoc = whole.document(), doc = split.document();
        QCOMPARE(occurrences(wholeDoc, "<path"), std::size_t(2));
        const std::size_t pieces = occurrences(doc, "<path") - 1;
        QVERIFY2(pieces >= 10, qPrintable(QString::number(pieces)));
        const bool translucent = alpha < 1;
        const std::string group = "<g opacity=\"" + SVGContext::num(alpha) + "\"" +
                                  (clipped ? " clip-path=\"url(#clip1)\"" : "") + ">\n<path d=\"M";
        QCOMPARE(occurrences(doc, "<g"), std::size_t(translucent ? 1 : 0));
        QCOMPARE(occurrences(doc, group), std::size_t(translucent ? 1 : 0));
        QCOMPARE(occurrences(doc, "stroke-opacity"), std::size_t(0));
        QCOMPARE(occurrences(doc, "clip-path"), std::size_t(clipped ? (translucent ? 1 : pieces) : 0));
        if (translucent) QVERIFY(doc.find("/>\n</g>\n</svg>") != std::string::npos);
        QCOMPARE(split.elementCount(), 1 + pieces + (translucent ? 1 : 0) + (clipped ? 2 : 0));

        QString failure;
        const QImage a = rsvgPicture(wholeDoc, &failure);
        QVERIFY2(!a.isNull(), qPrintable(failure));
        const QImage b = rsvgPicture(doc, &failure);
        QVERIFY2(!b.isNull(), qPrintable(failure));
        const double share = differingShare(a, b, 24), darkness = meanDarkness(a), splitDarkness = meanDarkness(b);
        QVERIFY2(share <= 0.002, qPrintable(QString("%1% of the pixels differ").arg(share * 100)));
        // librsvg rounds an opacity on a group and one on a colour to 8 bits each its own way, a
        // level in 255 apart; a piece composited over another would make the page over twice as
        // dark here.
        QVERIFY2(std::abs(splitDarkness / darkness - 1) <= 0.03,
                 qPrintable(QString("darkness %1 in pieces, %2 whole").arg(splitDarkness).arg(darkness)));
    }

    // A mitred stroke writes the miter limit where one of its corners shows it (see the drawing
    // cases): on marks placed as symbols and written as outlines, and on every piece of a long
    // stroke; a round join never.
    void miterLimitOnMarksAndPieces_data() {
        QTest::addColumn<int>("what");
        QTest::addColumn<int>("join");
        const int miter = int(LineJoin::miter), round = int(LineJoin::round);
        QTest::newRow("marks placed") << 0 << miter;
        QTest::newRow("marks as outlines") << 1 << miter;
        QTest::newRow("long stroke in pieces") << 2 << miter;
        QTest::newRow("marks, round joins") << 0 << round;
        QTest::newRow("long stroke, round joins") << 2 << round;
    }
    void miterLimitOnMarksAndPieces() {
        QFETCH(int, what);
        QFETCH(int, join);
        SVGContext svg({200, 150});
        SVGContext::Limits limits;
        limits.attributeBytes = 4000;
        if (what == 1) limits.placedMarks = 100;
        svg.setLimits(limits);
        svg.setLineJoin(LineJoin(join));
        if (what == 2) {
            // A zigzag whose corners are 1/sin(half the angle) = 6.1 across.
            std::vector<Point> points;
            for (int i = 0; i < 1000; ++i) points.push_back({10 + (i % 2) * 0.72, 10 + i * 0.12});
            svg.setLineWidth(0.3);
            svg.addLines(points);
            svg.strokePath();
        } else {
            // A wedge with such a corner, 1,000 times on a grid.
            const Path wedge = Path::Builder().move({-3, -1}).addLine({3, 0}).addLine({-3, 1}).closeSubpath().build();
            std::vector<Point> at;
            for (int i = 0; i < 1000; ++i) at.push_back({10 + (i % 40) * 4.5, 10 + (i / 40) * 5.0});
            QVERIFY(svg.drawMarks(wedge, at, PathDrawingMode::fillStroke, {0.9, 0.5, 0.1, 1}, {0.1, 0.1, 0.4, 1}, 0.3));
        }
        const std::string doc = svg.document();
        const std::size_t paths = occurrences(doc, "<path");
        QCOMPARE(occurrences(doc, "<use"), std::size_t(what == 0 ? 1000 : 0));
        if (what > 0) QVERIFY2(paths >= 3, qPrintable(QString::number(paths)));
        QCOMPARE(occurrences(doc, "stroke-miterlimit=\"10\""), join == int(LineJoin::miter) ? paths : 0);
    }

    // A fill whose pieces would overlap one another (a last subpath over all the others) stays
    // one element, however long.
    void overlappingFillStaysWhole() {
        SVGContext svg({200, 150});
        SVGContext::Limits limits;
        limits.attributeBytes = 1000;
        svg.setLimits(limits);
        for (int i = 0; i < 200; ++i) {
            svg.move({10 + i * 0.9, 10});
            svg.addLine({10.5 + i * 0.9, 10});
            svg.addLine({10.5 + i * 0.9, 20});
        }
        svg.move({5, 5});
        svg.addLine({195, 5});
        svg.addLine({195, 145});
        svg.drawPath(PathDrawingMode::eoFill);
        const std::string doc = svg.document();
        QCOMPARE(occurrences(doc, "<path"), std::size_t(1));
        QVERIFY(longestAttribute(doc) > 1000);
    }

    // A long curve is written once: the document holds every point and its size grows in
    // proportion to the number of points.
    void longPathsAreComplete() {
        std::vector<Point> points;
        for (int i = 0; i < 100000; ++i) points.push_back({i * 0.001, 1 + (i % 7) * 0.5});
        SVGContext svg({100, 100});
        svg.addLines(points);
        svg.strokePath();
        std::string doc = svg.document();
        QVERIFY(doc.find("M0 1 L0.001 1.5 L0.002 2 ") != std::string::npos);
        QVERIFY(doc.find(" L99.999 3\" fill=\"none\"") != std::string::npos);
        QCOMPARE(std::count(doc.begin(), doc.end(), 'L'), std::ptrdiff_t(99999));
    }
};

LUMETRAX_TEST_MAIN(SVGContextTest)

}  // namespace svg_context_test

#include "SVGContextTest.moc"
