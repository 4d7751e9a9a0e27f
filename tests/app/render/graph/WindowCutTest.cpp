// Series cut at the plot's window on every output, as zoomed views draw them: a line of spikes
// zoomed into its floor writes none of them (no point of its SVG or PDF series farther outside
// the plot than the stroke reaches and a dash period), a dashed line in random X order zoomed to a
// twentieth writes no more stroke than its whole view and a PDF that qpdf takes, marks beyond the
// window are left out while each one whose edge shows is kept (every shape, on vector output and
// on bitmaps), and zoomed pages look as the exact ones do: bitmaps within anti-aliasing, the PDF
// at 1,200 dpi.
#include <QtTest>

#include <QTemporaryDir>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "app/render/dense/window/WindowClip.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/DensePages.hpp"
#include "app/render/graph/PageFixtures.hpp"
#include "app/render/graph/PlotFixtures.hpp"
#include "app/render/output/PDFContent.hpp"
#include "support/OutsideTool.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace window_cut_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// The numbers of a run of text, in order: path data, or the operands of a PDF operator.
void numbersOf(std::string_view text, std::vector<double>& out) {
    const char* at = text.data();
    const char* end = text.data() + text.size();
    while (at < end) {
        if ((*at >= '0' && *at <= '9') || *at == '-' || *at == '.') {
            double v = 0;
            const auto [next, ec] = std::from_chars(at, end, v);
            if (ec == std::errc()) {
                out.push_back(v);
                at = next;
                continue;
            }
        }
        ++at;
    }
}

// Every point of the path data of an SVG document's clipped paths (the plot's series), in order.
std::vector<Point> seriesPointsOfSVG(const std::string& svg) {
    std::vector<Point> points;
    std::vector<double> numbers;
    for (std::size_t at = svg.find("<path"); at != std::string::npos; at = svg.find("<path", at + 1)) {
        const std::size_t end = svg.find('>', at);
        const std::string_view element(svg.data() + at, end - at);
        const std::size_t d = element.find(" d=\"");
        if (element.find("clip-path=") == std::string_view::npos || d == std::string_view::npos) continue;
        numbers.clear();
        numbersOf(element.substr(d + 4, element.find('"', d + 4) - d - 4), numbers);
        for (std::size_t k = 0; k + 1 < numbers.size(); k += 2) points.push_back({numbers[k], numbers[k + 1]});
    }
    return points;
}

// The same of a PDF written by cairo: the points its content streams give the path operators
// (m, l, c, the corners of re) between a clip (W) and the restore that ends it, taken through the
// matrices set (cm) to the page, y down from its top (`height` points high). Text is passed over.
std::vector<Point> seriesPointsOfPDF(const std::string& pdf, double height) {
    std::vector<Point> points;
    for (const PDFStream& stream : pdfStreams(pdf)) {
        if (stream.dictionary.find("/Subtype") != std::string::npos) continue;  // forms, images, fonts
        struct State {
            AffineTransform ctm;
            bool clipped = false;
        };
        std::vector<State> states{State{}};
        std::vector<double> operands;
        bool text = false;
        const std::string& c = stream.content;
        std::size_t at = 0;
        while (at < c.size()) {
            while (at < c.size() && std::isspace(static_cast<unsigned char>(c[at]))) ++at;
            std::size_t end = at;
            while (end < c.size() && !std::isspace(static_cast<unsigned char>(c[end]))) ++end;
            const std::string_view token(c.data() + at, end - at);
            at = end;
            if (token.empty()) break;
            double v = 0;
            if (const auto [next, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
                ec == std::errc() && next == token.data() + token.size()) {
                operands.push_back(v);
                continue;
            }
            State& s = states.back();
            auto page = [&](double x, double y) {
                const Point p = s.ctm.apply(Point{x, y});
                if (s.clipped) points.push_back({p.x, height - p.y});
            };
            if (token == "BT") text = true;
            if (token == "ET") text = false;
            const std::size_t n = operands.size();
            if (text) {
            } else if (token == "q") {
                states.push_back(s);
            } else if (token == "Q") {
                if (states.size() > 1) states.pop_back();
            } else if (token == "W" || token == "W*") {
                s.clipped = true;
            } else if (token == "cm" && n >= 6) {
                const double* m = &operands[n - 6];
                s.ctm = AffineTransform{m[0], m[1], m[2], m[3], m[4], m[5]}.concatenating(s.ctm);
            } else if ((token == "m" || token == "l") && n >= 2) {
                page(operands[n - 2], operands[n - 1]);
            } else if (token == "c" && n >= 6) {
                for (int k = 0; k < 3; ++k) page(operands[n - 6 + 2 * k], operands[n - 5 + 2 * k]);
            } else if (token == "re" && n >= 4) {
                const double* r = &operands[n - 4];
                page(r[0], r[1]);
                page(r[0] + r[2], r[1] + r[3]);
            }
            operands.clear();
        }
    }
    return points;
}

// How far the farthest of the points lies outside `r`.
double farthestOutside(const std::vector<Point>& points, const Rect& r) {
    double farthest = 0;
    for (const Point& p : points)
        farthest = std::max({farthest, r.minX() - p.x, p.x - r.maxX(), r.minY() - p.y, p.y - r.maxY()});
    return farthest;
}

// How long the polylines of the path data of an SVG document's clipped strokes are, together.
double strokedLengthOfSVG(const std::string& svg) {
    double length = 0;
    std::vector<double> numbers;
    for (std::size_t at = svg.find("<path"); at != std::string::npos; at = svg.find("<path", at + 1)) {
        const std::size_t end = svg.find('>', at);
        const std::string_view element(svg.data() + at, end - at);
        const std::size_t d = element.find(" d=\"");
        if (element.find("clip-path=") == std::string_view::npos || d == std::string_view::npos ||
            element.find("stroke=") == std::string_view::npos)
            continue;
        const std::string_view data = element.substr(d + 4, element.find('"', d + 4) - d - 4);
        // Command by command: a move starts a polyline, a line goes on with it.
        std::size_t k = 0;
        Point last;
        while (k < data.size()) {
            const char command = data[k];
            std::size_t next = data.find_first_of("MLCQZ", k + 1);
            if (next == std::string_view::npos) next = data.size();
            numbers.clear();
            numbersOf(data.substr(k + 1, next - k - 1), numbers);
            if (numbers.size() >= 2) {
                const Point p{numbers[numbers.size() - 2], numbers.back()};
                if (command == 'L') length += std::hypot(p.x - last.x, p.y - last.y);
                last = p;
            }
            k = next;
        }
    }
    return length;
}

// Y values near 0 (within 0.02) with a spike of ±40 every 25th row.
std::vector<std::optional<double>> spiky(std::size_t n) {
    std::vector<std::optional<double>> ys(n);
    for (std::size_t i = 0; i < n; ++i)
        ys[i] = i % 25 == 0 ? (i / 25 % 2 ? 40.0 : -40.0) : 0.02 * std::sin(0.3 * static_cast<double>(i));
    return ys;
}

// A dense page on a 6 × 4 cm graph, its `axis` ("x" or "y") fixed to lo … hi.
DensePage zoomedPage(DensePage page, const QString& axis, double lo, double hi) {
    page.graph.widthCM = 6;
    page.graph.heightCM = 4;
    AxisSpec& a = axis == "x" ? page.graph.xAxis : page.graph.yAxis;
    a.autoScale = false;
    a.min = lo;
    a.max = hi;
    page.project.graphs = {page.graph};
    return page;
}

Rect plotAreaOf(const DensePage& page) {
    RecordingContext recording;
    return PlotRenderer(page.graph, page.project, 0).render(recording, page.size()).plotArea;
}

// A recording of what vector output on the printer's grid is asked to draw.
class PrinterRecording : public RecordingContext, public VectorOutput {
public:
    PrinterRecording() { setDrawsForScreen(false); }
    double printerGrid() const override { return printerColumns(1); }
};

}  // namespace

class WindowCutTest : public QObject {
    Q_OBJECT
private slots:
    // A line near 0 with spikes of ±40 every 25th row, Y zoomed to −0.2 … 0.2: the spikes lie
    // 10,000 points beyond the plot. Neither file writes a point of the series farther out than
    // the window (a point beyond the plot), the stroke's width and half a point, and a dash
    // period; solid, the PDF at 1,200 dpi is the exact one's picture.
    void spikyZoomWritesNoHiddenRow_data() {
        QTest::addColumn<int>("style");
        QTest::newRow("solid") << int(LineStyle::solid);
        QTest::newRow("dash-dot") << int(LineStyle::dashDot);
    }
    void spikyZoomWritesNoHiddenRow() {
        QFETCH(int, style);
        constexpr std::size_t rows = 10000;
        DenseOptions options;
        options.lineStyle = static_cast<LineStyle>(style);
        DensePage page = zoomedPage(DensePage("noise", PlotKind::line, rows, options), "y", -0.2, 0.2);
        page.project.worksheets[0].columns[1].values = Cells(spiky(rows));
        const Rect plot = plotAreaOf(page);
        const std::vector<double> dash = PlotRenderer::dashLengths(options.lineStyle, 1);
        double period = 0;
        for (double d : dash) period += d;
        // PDF coordinates are written to a thousandth or so.
        const double reach = 2 + 1 + 0.5 + period + 0.01;

        const std::string svg = svgOf(page, false), pdf = pdfOf(page, false);
        const std::vector<Point> inSVG = seriesPointsOfSVG(svg), inPDF = seriesPointsOfPDF(pdf, page.size().height);
        QVERIFY(inSVG.size() > 100 && inPDF.size() > 100);
        QVERIFY2(
            farthestOutside(inSVG, plot) <= reach,
            qPrintable(QString("SVG: %1 outside the plot, %2 allowed").arg(farthestOutside(inSVG, plot)).arg(reach)));
        QVERIFY2(
            farthestOutside(inPDF, plot) <= reach,
            qPrintable(QString("PDF: %1 outside the plot, %2 allowed").arg(farthestOutside(inPDF, plot)).arg(reach)));
        // The exact file of the dashed spikes dashes them 10,000 points out: only the solid one is drawn.
        if (options.lineStyle == LineStyle::solid) {
            const std::string exact = pdfOf(page, true);
            QVERIFY(farthestOutside(seriesPointsOfPDF(exact, page.size().height), plot) > 1000);
            verifyThinnedLikeExact(exact, pdf, svgOf(page, true).size(), svg.size(), 1);
        }
    }

    // A box and a violin with their points, Y zoomed to a fifth of their spread: the whiskers,
    // the box and the violin's outline end where they leave the plot (their ends are rows'
    // values, hundreds of points out), in both files.
    void zoomedBoxesWriteNoHiddenRow_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("box") << int(PlotKind::box);
        QTest::newRow("violin") << int(PlotKind::violin);
    }
    void zoomedBoxesWriteNoHiddenRow() {
        QFETCH(int, kind);
        const DensePage page = zoomedPage(DensePage("noise", static_cast<PlotKind>(kind), 3000), "y", -0.3, 0.3);
        const Rect plot = plotAreaOf(page);
        // The violin's inner bar is 0.08 of its width across, 7 points here.
        const double reach = 1 + 7 + 1 + 0.01;
        const std::string svg = svgOf(page, false), pdf = pdfOf(page, false);
        const double inSVG = farthestOutside(seriesPointsOfSVG(svg), plot),
                     inPDF = farthestOutside(seriesPointsOfPDF(pdf, page.size().height), plot);
        QVERIFY2(inSVG <= reach, qPrintable(QString("SVG: %1 outside").arg(inSVG)));
        QVERIFY2(inPDF <= reach, qPrintable(QString("PDF: %1 outside").arg(inPDF)));
        QVERIFY(farthestOutside(seriesPointsOfSVG(svgOf(page, true)), plot) > 100);
    }

    // Bars running out of a fixed window, and bars standing beside it whose sides reach into it:
    // columns of 1, 50 and 2 on Y 0 … 5, 83 columns above it, stacked columns, columns beside a
    // window of X, and two groups of them. Neither file writes a bar's corner farther out than the
    // window (a point beyond the plot) and the outline's reach, so no hidden value reads back
    // (the middle column's top read back 50 before), and the pictures are the exact ones: the
    // bitmap within anti-aliasing, the PDF at 1,200 dpi.
    void zoomedBarsWriteNoHiddenValue_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("values");  // "1 50 2", "above", "beside" (X 0 … 10)
        QTest::addColumn<int>("groups");      // of columns side by side
        QTest::addColumn<QString>("axis");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        const int column = int(PlotKind::column), stacked = int(PlotKind::stackedColumn);
        QTest::newRow("1, 50 and 2 on Y 0 to 5") << column << "1 50 2" << 1 << "y" << 0.0 << 5.0;
        QTest::newRow("83 columns above the window") << column << "above" << 1 << "y" << 0.0 << 5.0;
        QTest::newRow("stacked columns above the window") << stacked << "above" << 1 << "y" << 0.0 << 5.0;
        QTest::newRow("columns beside the window reaching into it") << column << "beside" << 1 << "x" << 2.2 << 7.8;
        QTest::newRow("two groups beside the window") << column << "beside" << 2 << "x" << 2.3 << 7.7;
    }
    void zoomedBarsWriteNoHiddenValue() {
        QFETCH(int, kind);
        QFETCH(QString, values);
        QFETCH(int, groups);
        QFETCH(QString, axis);
        QFETCH(double, lo);
        QFETCH(double, hi);
        std::vector<std::optional<double>> xs, ys;
        if (values == "1 50 2") xs = {1.0, 2.0, 3.0}, ys = {1.0, 50.0, 2.0};
        for (int k = 0; values == "above" && k < 83; ++k) xs.push_back(k), ys.push_back(10 + 0.37 * k);
        for (int k = 0; values == "beside" && k <= 10; ++k) xs.push_back(k), ys.push_back(1 + k % 3);
        DensePage page("noise", static_cast<PlotKind>(kind), xs.size());
        std::vector<Column>& columns = page.project.worksheets[0].columns;
        columns[0].values = Cells(xs);
        columns[1].values = Cells(ys);
        columns[3].values = Cells(ys);  // the second plot of a stack or a group
        if (groups == 2) {
            PlotSpec second = page.graph.plots[0];
            second.id = Uuid::random();
            second.yColumnID = columns[3].id;
            page.graph.plots.push_back(second);
        }
        page = zoomedPage(page, axis, lo, hi);
        const Rect plot = plotAreaOf(page);
        // The window is the plot and a point, the outline half a point wide; PDF coordinates are
        // written to a hundredth.
        const double reach = 2 + 0.5 + 0.5 + 0.01;
        const std::string svg = svgOf(page, false), pdf = pdfOf(page, false);
        const std::vector<Point> inSVG = seriesPointsOfSVG(svg), inPDF = seriesPointsOfPDF(pdf, page.size().height);
        QVERIFY(!inSVG.empty() && !inPDF.empty());
        QVERIFY2(farthestOutside(inSVG, plot) <= reach,
                 qPrintable(QString("SVG: %1 outside the plot").arg(farthestOutside(inSVG, plot))));
        QVERIFY2(farthestOutside(inPDF, plot) <= reach,
                 qPrintable(QString("PDF: %1 outside the plot").arg(farthestOutside(inPDF, plot))));
        // Drawn whole, they are written farther out.
        QVERIFY(farthestOutside(seriesPointsOfSVG(svgOf(page, true)), plot) > reach + 2);
        page.options.pixelsPerPoint = 3;
        const Stray s = stray(page.picture(false), page.picture(true));
        QVERIFY2(s.painted > 1000 && s.small(), qPrintable(s.text()));
        verifyThinnedLikeExact(pdfOf(page, true), pdf, 1, 0, 0);
    }

    // A dash-dot line of 10^4 rows in random X order zoomed to a twentieth of X: half its
    // segments cross the window, each as long as twenty windows. Written, each is stroked across
    // the window and a lead-in of under a period, no farther: no more than the window's diagonal
    // and a period a segment. Its files hold no point beyond that reach, are no more than twice
    // the whole view's (every segment across the window is a polyline of its own, where the whole
    // view's are one), and qpdf takes the PDF.
    void zoomedDashedRandomLineStaysSmall() {
        constexpr std::size_t rows = 10000;
        DenseOptions options;
        options.lineStyle = LineStyle::dashDot;
        const DensePage whole = zoomedPage(DensePage("random order", PlotKind::line, rows, options), "x", 0, 100);
        const DensePage zoomed = zoomedPage(whole, "x", 45, 50);
        RecordingContext recording;
        const HitMap hit = PlotRenderer(zoomed.graph, zoomed.project, 0).render(recording, zoomed.size());
        const Rect plot = hit.plotArea;
        double period = 0;  // of the pattern, and the reach of the window and the stroke
        for (double d : PlotRenderer::dashLengths(options.lineStyle, 1)) period += d;
        const double reach = 2 + 1 + 0.5;
        const Rect area = plot.insetBy(-reach, -reach);
        std::size_t crossing = 0;
        const std::vector<Point>& points = hit.curves.front().points;
        for (std::size_t k = 0; k + 1 < points.size(); ++k)
            crossing += WindowClip::meets(points[k], points[k + 1], area);
        QVERIFY(crossing > rows / 3);

        // As the exporter writes them (a stroke of many dashes written by it, not worked out by cairo).
        auto exported = [](const DensePage& page) {
            const std::vector<std::uint8_t> bytes = GraphExporter::pdfData(ExportPage::graph(page.graph), page.project);
            return std::string(bytes.begin(), bytes.end());
        };
        const std::string svg = svgOf(zoomed, false), wholeSVG = svgOf(whole, false);
        const std::string pdf = exported(zoomed), wholePDF = exported(whole);
        const double stroked = strokedLengthOfSVG(svg);
        const double most = static_cast<double>(crossing) * (std::hypot(area.width, area.height) + period);
        QVERIFY2(stroked <= most, qPrintable(QString("%1 points of stroke, %2 at most").arg(stroked).arg(most)));
        QVERIFY2(svg.size() <= 2 * wholeSVG.size(),
                 qPrintable(QString("%1 bytes, %2 whole").arg(svg.size()).arg(wholeSVG.size())));
        QVERIFY2(pdf.size() <= 2 * wholePDF.size(),
                 qPrintable(QString("%1 bytes, %2 whole").arg(pdf.size()).arg(wholePDF.size())));
        QVERIFY(farthestOutside(seriesPointsOfSVG(svg), plot) <= reach + period + 1e-3);
        QVERIFY(farthestOutside(seriesPointsOfPDF(pdf, zoomed.size().height), plot) <= reach + period + 0.01);

        QTemporaryDir dir;
        QFile file(dir.filePath("zoomed.pdf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pdf.data(), static_cast<qint64>(pdf.size()));
        file.close();
        const ToolRun check = runOutsideTool("qpdf", {"--check", dir.filePath("zoomed.pdf")});
        if (check.absent) QSKIP("qpdf (in scripts/deps) is needed to check the PDF");
        QVERIFY2(check.succeeded(), qPrintable(check.failure));
    }

    // The same line of fewer rows looks as the exact one does, its dashes where they were: the
    // PDF at 1,200 dpi, and a bitmap.
    void zoomedDashedLineLikeExact() {
        DenseOptions options;
        options.lineStyle = LineStyle::dashDot;
        const DensePage page = zoomedPage(DensePage("random order", PlotKind::line, 300, options), "x", 45, 50);
        const Stray s = stray(page.picture(false), page.picture(true));
        QVERIFY2(s.painted > 2000 && s.small(), qPrintable(s.text()));
        // Each segment across the window is written as a polyline of its own, with a lead-in: the
        // file is larger than the exact one, which is one polyline.
        verifyThinnedLikeExact(pdfOf(page, true), pdfOf(page, false), svgOf(page, true).size(),
                               svgOf(page, false).size(), 0.25);
    }

    // A mark of each shape, as large as is usual and larger, beyond each side of the plot: where
    // its outline comes a quarter point (a tenth, where the stroke's edge is taken) into the
    // clip it is drawn, at two and three radii (half sizes) beyond the clip it is not, on vector
    // output and on a bitmap.
    void marksBeyondTheWindowLeftOut_data() {
        QTest::addColumn<SymbolShape>("shape");
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("bitmap");
        for (SymbolShape shape :
             {SymbolShape::circle, SymbolShape::square, SymbolShape::triangleUp, SymbolShape::triangleDown,
              SymbolShape::diamond, SymbolShape::cross, SymbolShape::plus})
            for (double size : {5.0, 12.0})
                for (bool bitmap : {false, true}) {
                    const QByteArray row = QByteArray::number(int(shape)) + " of " + QByteArray::number(size) +
                                           (bitmap ? ", bitmap" : ", vector");
                    QTest::newRow(row.constData()) << shape << size << bitmap;
                }
    }
    void marksBeyondTheWindowLeftOut() {
        QFETCH(SymbolShape, shape);
        QFETCH(double, size);
        QFETCH(bool, bitmap);
        // The plot (0, 0, 200, 100) shows X 0 … 10 and Y 0 … 10; the series are clipped a point
        // wider.
        const Rect plot{0, 0, 200, 100}, clip = plot.insetBy(-1, -1);
        const Path path = PlotRenderer::symbolPath(shape, {0, 0}, size);
        const Rect extent = bounds(path);
        const double h = size / 2, outline = std::max(0.12 * size, 0.6);
        // Centres on the page: where the path reaches a quarter point into the clip across each
        // side, and two and three radii beyond the clip.
        std::vector<Point> shown{{100, 50},
                                 {clip.maxX() - 0.25 - extent.minX(), 50},
                                 {clip.minX() + 0.25 - extent.maxX(), 50},
                                 {100, clip.minY() + 0.25 - extent.maxY()},
                                 {100, clip.maxY() - 0.25 - extent.minY()}};
        if (shape == SymbolShape::circle)
            shown.push_back({clip.maxX() - 0.1 + h + outline / 2, 30}),
                shown.push_back({30, clip.minY() + 0.1 - h - outline / 2});
        std::vector<Point> hidden;
        for (double radii : {2.0, 3.0}) {
            const double beyond = radii * h;
            hidden.push_back({clip.maxX() + beyond, 70});
            hidden.push_back({clip.minX() - beyond, 70});
            hidden.push_back({70, clip.minY() - beyond});
            hidden.push_back({70, clip.maxY() + beyond});
            hidden.push_back({clip.maxX() + beyond, clip.maxY() + beyond});
        }
        PlotRenderer renderer{graphOf({}), Project{}};
        PlotRenderer::Pass pass;
        pass.layout.plot = plot;
        pass.layout.maps = {linear(0, 10, 0, 200), linear(0, 10, 100, 0), linear(0, 10, 100, 0)};
        PlotRenderer::Prepared p;
        p.spec.id = Uuid::random();
        p.spec.kind = PlotKind::scatter;
        p.spec.symbol = shape;
        p.spec.symbolSize = size;
        for (const std::vector<Point>* set : {&shown, &hidden})
            for (const Point& at : *set) p.series.x.push_back(at.x / 20), p.series.y.push_back((100 - at.y) / 10);
        pass.prepared.push_back(p);

        PrinterRecording vector;
        BitmapRecorder screen(2);
        RecordingContext& ctx = bitmap ? static_cast<RecordingContext&>(screen) : vector;
        renderer.drawSeries(pass, ctx);
        std::vector<Point> drawn;
        for (const RecordingContext::AddPath& a : ctx.callsOf<RecordingContext::AddPath>()) {
            const Rect r = bounds(a.path);
            drawn.push_back({r.minX() - extent.minX(), r.minY() - extent.minY()});
        }
        auto isDrawn = [&](Point at) {
            return std::any_of(drawn.begin(), drawn.end(),
                               [&](Point d) { return std::hypot(d.x - at.x, d.y - at.y) < 1e-6; });
        };
        for (const Point& at : shown) QVERIFY2(isDrawn(at), qPrintable("left out: " + text(at)));
        for (const Point& at : hidden) QVERIFY2(!isDrawn(at), qPrintable("drawn: " + text(at)));
        QCOMPARE(drawn.size(), shown.size());
    }

    // Zoomed pages drawn on a bitmap, cut at the window, look as the exact ones do, and what
    // reaches the bitmap lies within the window grown by the stroke's reach (and a dash period):
    // a dash-dot line in random X order and a line of spikes zoomed, an area running off the
    // top and bottom, sticks standing on a baseline far below, markers on a line, masked rings,
    // a box and a violin with their points whose whiskers and outline run far off.
    void zoomedBitmapsLikeExact_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("axis");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        // How far a mark reaches from its point: a marker of the page (5 points, outlined 0.6),
        // a masked ring (3 across the middle of its stroke, 1 wide); a line's stroke 1.5.
        QTest::addColumn<double>("reach");
        const int line = int(PlotKind::line), solid = int(LineStyle::solid);
        QTest::newRow("dash-dot line, random X order")
            << "random order" << line << 2000 << int(LineStyle::dashDot) << "x" << 45.0 << 50.0 << 1.5;
        QTest::newRow("spikes") << "spikes" << line << 20000 << solid << "y" << -0.2 << 0.2 << 1.5;
        // Sparse enough that no pixel column holds more than four rows, which would be thinned and
        // dash differently.
        QTest::newRow("dashed spikes") << "spikes" << line << 600 << int(LineStyle::dash) << "y" << -0.2 << 0.2 << 1.5;
        QTest::newRow("area running off")
            << "noise" << int(PlotKind::area) << 50000 << solid << "y" << -0.1 << 0.1 << 1.5;
        QTest::newRow("sticks above the baseline")
            << "noise" << int(PlotKind::stick) << 50000 << solid << "y" << 0.6 << 0.8 << 1.5;
        QTest::newRow("line and markers")
            << "noise" << int(PlotKind::lineSymbol) << 20000 << solid << "x" << 45.0 << 50.0 << 2.8;
        QTest::newRow("masked rings") << "masked" << line << 50000 << solid << "x" << 45.0 << 50.0 << 3.5;
        // A violin's inner bar is 0.08 of its width across (7 points here), the box's mean and the
        // violin's median marks reach 2.9.
        QTest::newRow("box and points") << "noise" << int(PlotKind::box) << 3000 << solid << "y" << -0.3 << 0.3 << 3.0;
        QTest::newRow("violin and points")
            << "noise" << int(PlotKind::violin) << 3000 << solid << "y" << -0.3 << 0.3 << 8.0;
    }
    void zoomedBitmapsLikeExact() {
        QFETCH(QString, shape);
        QFETCH(int, kind);
        QFETCH(int, rows);
        QFETCH(int, style);
        QFETCH(QString, axis);
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, reach);
        DenseOptions options;
        options.lineStyle = static_cast<LineStyle>(style);
        const bool spikes = shape == "spikes";
        DensePage page = zoomedPage(DensePage(spikes ? "noise" : shape.toStdString(), static_cast<PlotKind>(kind),
                                              static_cast<std::size_t>(rows), options),
                                    axis, lo, hi);
        if (spikes) page.project.worksheets[0].columns[1].values = Cells(spiky(static_cast<std::size_t>(rows)));
        const Stray s = stray(page.picture(false), page.picture(true));
        QVERIFY2(s.painted > 2000 && s.small(), qPrintable(s.text()));

        BitmapRecorder recording(options.pixelsPerPoint);
        const Rect plot = PlotRenderer(page.graph, page.project, 0).render(recording, page.size()).plotArea;
        std::vector<Point> points;
        int depth = -1;
        for (const RecordingContext::Call& call : recording.calls()) {
            if (depth < 0) {
                if (const auto* c = std::get_if<RecordingContext::Clip>(&call); c && c->rect == plot.insetBy(-1, -1))
                    depth = 0;
                continue;
            }
            if (std::holds_alternative<RecordingContext::SaveGState>(call)) ++depth;
            if (std::holds_alternative<RecordingContext::RestoreGState>(call) && depth-- == 0) break;
            if (const auto* m = std::get_if<RecordingContext::Move>(&call)) points.push_back(m->to);
            if (const auto* l = std::get_if<RecordingContext::AddLine>(&call)) points.push_back(l->to);
            if (const auto* ls = std::get_if<RecordingContext::AddLines>(&call))
                points.insert(points.end(), ls->points.begin(), ls->points.end());
            if (const auto* p = std::get_if<RecordingContext::AddPath>(&call)) {
                const Rect r = bounds(p->path);
                points.push_back({r.minX(), r.minY()}), points.push_back({r.maxX(), r.maxY()});
            }
            auto corners = [&](const Rect& r) {
                points.push_back({r.minX(), r.minY()}), points.push_back({r.maxX(), r.maxY()});
            };
            if (const auto* f = std::get_if<RecordingContext::Fill>(&call)) corners(f->rect);
            if (const auto* r = std::get_if<RecordingContext::Stroke>(&call)) corners(r->rect);
        }
        QVERIFY(!points.empty());
        double period = 0;
        for (double d : PlotRenderer::dashLengths(options.lineStyle, 1)) period += d;
        // A stroke is cut at the window grown by its reach, with a lead-in of under a period; a
        // mark is drawn where it reaches into the window, so its far side lies up to twice its reach out.
        const double allowed = 2 + std::max(1.5 + period, 2 * reach) + 1e-3;
        QVERIFY2(
            farthestOutside(points, plot) <= allowed,
            qPrintable(QString("%1 outside the plot, %2 allowed").arg(farthestOutside(points, plot)).arg(allowed)));
    }
};

LUMETRAX_TEST_GUILESS_MAIN(WindowCutTest)

}  // namespace window_cut_test

#include "WindowCutTest.moc"
