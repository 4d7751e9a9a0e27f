// The texts of polar, ternary and 3D graphs in a paper's figures, drawn as export draws them with
// the written text metrics and read back through the text-box tap: a polar graph of eight long
// names and a ternary graph of five decades named in Japanese, alone, keep their legends off the
// chart and its labels; a 3 × 2 figure of violin, bubble, polar, ternary, 3D surface and line
// panels sets its tick labels at one size and its axis titles (the ternary's corner names and the
// 3D box's titles among them) at one size; a polar graph as an inset of a small box plot keeps
// its circle at least a third of the inset's frame, its labels near the inset's size; a polar,
// ternary or 3D chart in an inset too small for it beside its labels keeps a third of the frame all
// the same, its labels left out; a radar panel's legend and a 3D scatter panel's titles take their
// figure's sizes; a small titled 3D surface keeps its turned Z title below the title and clear of
// the year labels.
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/render/export/ExportPage.hpp"
#include "app/render/graph/PageReading.hpp"
#include "app/render/graph/PlotFixtures.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/output/TextBoxTap.hpp"
#include "app/render3d/ChartFixtures.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace chart_texts_test {

using namespace lumetrax;
using namespace lumetrax::testing;
using namespace lumetrax::testing::charts;

namespace {

// A text as drawn: its upright box on the page, the clip it was drawn in, its size.
struct Drawn {
    std::string text;
    Rect box;
    std::optional<Rect> clip;
    double size = 0;
};

std::vector<Drawn> drawnTexts(const ExportPage& page, const Project& project, HitMap* hit = nullptr) {
    const TextService& service = TextService::written();
    RecordingContext rec;
    TextBoxTap tap(rec, service);
    if (hit) {
        // A graph page alone, for its hit map.
        PlotRenderer r(std::get<Graph>(page.page), project);
        r.textService = &service;
        *hit = r.render(tap, page.size());
    } else {
        page.draw(tap, page.size(), project, &service);
    }
    const PageRead read = readPage(rec);
    std::vector<Drawn> out;
    for (std::size_t i = 0; i < read.texts.size() && i < tap.textBoxes().size(); ++i)
        out.push_back({read.texts[i].text, tap.textBoxes()[i], read.texts[i].clip, read.texts[i].size});
    return out;
}

QString describe(const Drawn& d) {
    return QString("\"%1\" at (%2, %3, %4 × %5), %6 pt")
        .arg(QString::fromStdString(d.text))
        .arg(d.box.x, 0, 'f', 1)
        .arg(d.box.y, 0, 'f', 1)
        .arg(d.box.width, 0, 'f', 1)
        .arg(d.box.height, 0, 'f', 1)
        .arg(d.size, 0, 'f', 2);
}

double overlapArea(const Rect& a, const Rect& b) {
    const double w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const double h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return w > 0 && h > 0 ? w * h : 0;
}

// Texts lying over one another by more than a fifth of the smaller box.
QStringList textsOverTexts(const std::vector<Drawn>& drawn) {
    QStringList faults;
    for (std::size_t i = 0; i < drawn.size(); ++i)
        for (std::size_t j = i + 1; j < drawn.size(); ++j) {
            const double smaller =
                std::min(drawn[i].box.width * drawn[i].box.height, drawn[j].box.width * drawn[j].box.height);
            if (smaller > 0 && overlapArea(drawn[i].box, drawn[j].box) > 0.2 * smaller)
                faults << describe(drawn[i]) + " over " + describe(drawn[j]);
        }
    return faults;
}

// A number, or an angle in degrees.
bool isNumber(const std::string& s) {
    std::string t = s;
    if (t.ends_with("°")) t.resize(t.size() - std::string("°").size());
    if (t.empty()) return false;
    return std::all_of(t.begin(), t.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+';
    });
}

}  // namespace

class ChartTextsTest : public QObject {
    Q_OBJECT

private slots:
    // A polar or ternary legend that a corner of the area would put over the chart or its labels
    // stands beside or below the chart: no text meets another, and the legend keeps clear of the
    // circle or the triangle.
    void legendOffItsChart_data() {
        QTest::addColumn<bool>("polar");
        QTest::addColumn<double>("widthCM");
        QTest::addColumn<double>("heightCM");
        QTest::addColumn<double>("fontSize");
        QTest::newRow("polar 8 × 6 cm, 8 pt") << true << 8.0 << 6.0 << 8.0;
        QTest::newRow("polar 8.5 × 12 cm, 8 pt") << true << 8.5 << 12.0 << 8.0;
        QTest::newRow("ternary 8 × 6 cm, 8 pt") << false << 8.0 << 6.0 << 8.0;
        QTest::newRow("ternary 5 × 4 cm, 7 pt") << false << 5.0 << 4.0 << 7.0;
    }

    void legendOffItsChart() {
        QFETCH(bool, polar);
        QFETCH(double, widthCM);
        QFETCH(double, heightCM);
        QFETCH(double, fontSize);
        Project project;
        const Graph g = sized(polar ? polarGraph(project) : ternaryGraph(project), widthCM, heightCM, fontSize);
        project.graphs = {g};
        HitMap hit;
        const std::vector<Drawn> drawn = drawnTexts(ExportPage::graph(g), project, &hit);
        const QStringList faults = textsOverTexts(drawn);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
        QVERIFY(hit.legend);
        // The legend meets no curve point of the chart.
        for (const HitMap::Curve& curve : hit.curves)
            for (const Point& p : curve.points) QVERIFY(!hit.legend->insetBy(-1, -1).contains(p));
        // Every text within the page.
        const Size page = ExportPage::graph(g).size();
        for (const Drawn& d : drawn)
            QVERIFY2(d.box.minX() >= -0.5 && d.box.minY() >= -0.5 && d.box.maxX() <= page.width + 0.5 &&
                         d.box.maxY() <= page.height + 0.5,
                     qPrintable(describe(d)));
    }
    // A 3 × 2 figure at 7 pt of violin, bubble, polar, ternary, 3D surface and line panels: every
    // tick label (numbers, angles and percentages) at one size, every axis title (the ternary's
    // corner names and the 3D box's titles among them) at one size, and no text of a polar,
    // ternary or 3D panel over another.
    void mixedFigureOneSizePerRole() {
        Project project;
        const FigureLayout layout = mixedFigure(project, 7);
        const std::vector<Drawn> drawn = drawnTexts(ExportPage::layout(layout), project);
        const std::vector<std::string> titles{"Year",       "Rate",       "Month",     "Depth",
                                              "第一次産業", "第二次産業", "第三次産業"};
        std::vector<const Drawn*> ticks, heads;
        std::vector<Rect> special;  // the clips of the polar, ternary and 3D panels
        for (const Drawn& d : drawn) {
            if (isNumber(d.text)) ticks.push_back(&d);
            if (std::ranges::find(titles, d.text) != titles.end()) heads.push_back(&d);
            if ((d.text.ends_with("°") || d.text == "第一次産業" || d.text == "Depth") && d.clip &&
                std::ranges::find(special, *d.clip) == special.end())
                special.push_back(*d.clip);
        }
        QCOMPARE(special.size(), std::size_t{3});
        for (const auto* role : {&ticks, &heads}) {
            QVERIFY(role->size() > 10 || role == &heads);
            const auto [small, large] = std::ranges::minmax_element(*role, {}, [](const Drawn* d) { return d->size; });
            QVERIFY2((*large)->size <= 1.01 * (*small)->size,
                     qPrintable(describe(**large) + " and " + describe(**small)));
        }
        // The three corner names and the 3D titles are all there.
        QCOMPARE(heads.size() >= 5, true);
        for (const Rect& clip : special) {
            std::vector<Drawn> in;
            for (const Drawn& d : drawn)
                if (d.clip && d.clip->x == clip.x && d.clip->y == clip.y) in.push_back(d);
            const QStringList faults = textsOverTexts(in);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
        }
    }

    // A 5 × 4 cm box plot at 7 pt with the polar graph as an inset: the circle at least a third of
    // the inset's frame, its angle labels at the inset's tick size or the page's floor, no text
    // over another or across the frame.
    void polarInsetKeepsItsCircle() {
        Project project;
        const Graph box = boxWithPolarInset(project);
        const std::vector<Drawn> drawn = drawnTexts(ExportPage::graph(box), project);
        const Drawn* east = nullptr;
        const Drawn* west = nullptr;
        for (const Drawn& d : drawn) {
            if (d.text == "0°") east = &d;
            if (d.text == "180°") west = &d;
        }
        QVERIFY(east && west && east->clip);
        const Rect frame = *east->clip;
        // The labels stand 0.99 of their size beyond the circle, centred on its horizontal axis.
        const double across = (east->box.midX() - west->box.midX()) - 2 * 0.99 * east->size;
        QVERIFY2(
            across >= std::min(frame.width, frame.height) / 3,
            qPrintable(
                QString("circle %1 pt across in a frame of %2 × %3").arg(across).arg(frame.width).arg(frame.height)));
        // The inset's tick labels: 0.92 of three quarters of 7 pt, set smaller together with its
        // other texts by no more than a quarter (a circle squeezed by its labels took 2.4 pt), and
        // never under the page's floor of 5 pt (4.8 pt labels were left out).
        QVERIFY2(east->size >= 0.75 * 0.92 * 0.75 * 7, qPrintable(describe(*east)));
        for (const Drawn& d : drawn) QVERIFY2(d.size >= 5 - 1e-6, qPrintable(describe(d)));
        std::vector<Drawn> in;
        for (const Drawn& d : drawn)
            if (d.clip && *d.clip == frame) {
                in.push_back(d);
                QVERIFY2(d.box.minX() >= frame.minX() - 0.5 && d.box.maxX() <= frame.maxX() + 0.5 &&
                             d.box.minY() >= frame.minY() - 0.5 && d.box.maxY() <= frame.maxY() + 0.5,
                         qPrintable(describe(d)));
            }
        const QStringList faults = textsOverTexts(in);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    // A polar, ternary or 3D surface graph as a small inset of a box plot at 12 pt: where its
    // labels would squeeze the chart below a third of the inset's smaller side (a circle of 4 pt
    // across, a triangle or a box of none), they are left out (and a box's margins set smaller):
    // the chart, the strokes of its outline, grid and curves, is a third of the frame across at
    // least, and no text of the inset meets another or crosses its frame.
    void smallSpecialInsetKeepsItsChart_data() {
        QTest::addColumn<PlotKind>("kind");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::newRow("polar 0.15 × 0.25") << PlotKind::polar << 0.15 << 0.25;
        QTest::newRow("polar 0.18 × 0.22") << PlotKind::polar << 0.18 << 0.22;
        QTest::newRow("ternary 0.16 × 0.25") << PlotKind::ternary << 0.16 << 0.25;
        QTest::newRow("ternary 0.3 × 0.22") << PlotKind::ternary << 0.3 << 0.22;
        // A frame 53 × 21 pt: the box's margins at the inset's text size alone leave it 7 pt high.
        QTest::newRow("3D surface 0.3 × 0.22") << PlotKind::surface3D << 0.3 << 0.22;
    }
    void smallSpecialInsetKeepsItsChart() {
        QFETCH(PlotKind, kind);
        QFETCH(double, width);
        QFETCH(double, height);
        Project project;
        const Graph chart = sized(kind == PlotKind::polar     ? polarGraph(project, 5)
                                  : kind == PlotKind::ternary ? ternaryGraph(project, 3)
                                                              : surfaceGraph(project),
                                  8, 6, 8);
        Graph box = sized(regionGraph(project, PlotKind::box), 8, 6, 12);
        box.insets = std::vector<Inset>{Inset(Uuid::random(), chart.id, 0.7 - width, 0.05, width, height)};
        project.graphs = {box, chart};
        const ExportPage page = ExportPage::graph(box);
        const TextService& service = TextService::written();
        RecordingContext rec;
        TextBoxTap tap(rec, service);
        page.draw(tap, page.size(), project, &service);
        const PageRead read = readPage(rec);
        // The inset's frame: the clip its nested page starts by filling white.
        auto same = [](const std::optional<Rect>& a, const Rect& b) {
            return a && std::abs(a->minX() - b.minX()) < 1e-3 && std::abs(a->minY() - b.minY()) < 1e-3 &&
                   std::abs(a->maxX() - b.maxX()) < 1e-3 && std::abs(a->maxY() - b.maxY()) < 1e-3;
        };
        std::optional<Rect> frame;
        std::size_t from = 0;
        for (const FillRead& f : read.fills)
            if (f.color == Color::white() && f.rect.width < page.size().width &&
                std::ranges::any_of(read.clips, [&](const Rect& clip) { return same(clip, f.rect); })) {
                frame = f.rect;
                from = f.call;
            }
        QVERIFY(frame);
        // What the chart covers: strokes of two segments or more and filled paths drawn in the
        // inset, at least a tenth of its smaller side across (no legend sample, no single marker).
        const double smaller = std::min(frame->width, frame->height);
        std::optional<Rect> covered;
        auto take = [&](std::size_t call, const std::vector<Point>& points, const std::optional<Rect>& clip) {
            if (call <= from || !same(clip, *frame) || points.empty()) return;
            const Rect r = boundsOfPoints(points);
            if (std::max(r.width, r.height) < smaller / 10) return;
            covered = covered ? covered->united(r) : r;
        };
        for (const StrokeRead& stroke : read.strokes) {
            if (stroke.segments.size() < 2) continue;
            std::vector<Point> ends;
            for (const Segment& seg : stroke.segments) ends.insert(ends.end(), {seg.a, seg.b});
            take(stroke.call, ends, stroke.clip);
        }
        for (const PathFillRead& fill : read.pathFills)
            if (fill.points.size() >= 3) take(fill.call, fill.points, fill.clip);
        QVERIFY(covered);
        QVERIFY2(std::max(covered->width, covered->height) >= smaller / 3,
                 qPrintable(QString("the chart is %1 × %2 pt in a frame of %3 × %4")
                                .arg(covered->width)
                                .arg(covered->height)
                                .arg(frame->width)
                                .arg(frame->height)));
        QVERIFY2(covered->minX() >= frame->minX() - 1 && covered->maxX() <= frame->maxX() + 1 &&
                     covered->minY() >= frame->minY() - 1 && covered->maxY() <= frame->maxY() + 1,
                 "the chart lies beyond its frame");
        std::vector<Drawn> in;
        for (std::size_t i = 0; i < read.texts.size() && i < tap.textBoxes().size(); ++i)
            if (same(read.texts[i].clip, *frame)) {
                const Drawn d{read.texts[i].text, tap.textBoxes()[i], read.texts[i].clip, read.texts[i].size};
                QVERIFY2(d.box.minX() >= frame->minX() - 0.5 && d.box.maxX() <= frame->maxX() + 0.5 &&
                             d.box.minY() >= frame->minY() - 0.5 && d.box.maxY() <= frame->maxY() + 0.5,
                         qPrintable(describe(d)));
                in.push_back(d);
            }
        const QStringList faults = textsOverTexts(in);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    // A radar panel beside a line graph in a figure, both with legends of long names that share
    // their beginning: the radar's legend strip is set at the figure's one legend size, the same
    // as the line graph's legend (a strip short of room set itself smaller), and it shows its
    // entries rather than leaving them out at that size.
    void radarLegendAtTheFigureSize_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("widthCM");
        QTest::addColumn<double>("heightCM");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<int>("radarSeries");
        QTest::newRow("1 x 2, 17 x 6 cm, 11 pt, three series") << 1 << 2 << 17.0 << 6.0 << 11.0 << 3;
        QTest::newRow("2 x 2, 17 x 8 cm, 8 pt, twelve series") << 2 << 2 << 17.0 << 8.0 << 8.0 << 12;
    }
    void radarLegendAtTheFigureSize() {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(double, widthCM);
        QFETCH(double, heightCM);
        QFETCH(double, fontSize);
        QFETCH(int, radarSeries);
        Project project;
        project.graphs = {namedSeriesGraph(project, PlotKind::radar, crimeNames(radarSeries)),
                          namedSeriesGraph(project, PlotKind::line, crimeNames(4))};
        std::vector<std::optional<Uuid>> panels{project.graphs[0].id, project.graphs[1].id};
        panels.resize(static_cast<std::size_t>(rows * columns));
        const FigureLayout layout(Uuid::random(), "Figure", rows, columns, panels, widthCM, heightCM, fontSize,
                                  PanelLabelStyle::parenLower, 0.3);
        project.setFigureLayouts({layout});
        const std::vector<Drawn> drawn = drawnTexts(ExportPage::layout(layout), project);
        // The legends' entries: every word of a panel's that is neither a number nor an axis title.
        std::vector<const Drawn*> radar, line;
        for (const Drawn& d : drawn) {
            if (!d.clip || isNumber(d.text) || d.text == "Month" || d.text == "Rate") continue;
            (d.clip->x < 1 ? radar : line).push_back(&d);
        }
        QVERIFY2(radar.size() >= 2, "the radar's legend was left out");
        QVERIFY(!line.empty());
        const auto size = [](const Drawn* d) { return d->size; };
        const auto [small, large] = std::ranges::minmax_element(radar, {}, size);
        QVERIFY2((*large)->size <= (*small)->size * 1.001, qPrintable(describe(**large) + " and " + describe(**small)));
        for (const Drawn* d : line)
            QVERIFY2(std::abs(d->size - (*small)->size) <= 0.01 * d->size,
                     qPrintable(describe(*d) + " and " + describe(**small)));
        const QStringList faults = textsOverTexts(drawn);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }

    // A 3D scatter panel titled by its series' long name (set level along its Y axis) beside a
    // line graph: its titles take the figure's one axis-title size, as the line graph's do.
    void scatter3DTitlesAtTheFigureSize() {
        Project project;
        const std::string name = "Gross investment of General Motors Corporation";
        project.graphs = {scatter3DGraph(project, name), namedSeriesGraph(project, PlotKind::line, crimeNames(3))};
        const FigureLayout layout(Uuid::random(), "Figure", 1, 2, {project.graphs[0].id, project.graphs[1].id}, 17, 8,
                                  8, PanelLabelStyle::parenLower, 0.3);
        project.setFigureLayouts({layout});
        const std::vector<Drawn> drawn = drawnTexts(ExportPage::layout(layout), project);
        std::vector<const Drawn*> titles;
        for (const Drawn& d : drawn)
            if (d.text == "Year" || d.text == "Rate" || d.text == "Month" || name.starts_with(d.text) ||
                (d.text.size() > 3 && name.find(d.text) != std::string::npos))
                titles.push_back(&d);
        // Both panels' titles, the 3D Y title's lines among them.
        QVERIFY2(std::ranges::count_if(titles, [](const Drawn* d) { return d->clip && d->clip->x < 1; }) >= 2,
                 "the 3D panel's titles were not found");
        const auto [small, large] = std::ranges::minmax_element(titles, {}, [](const Drawn* d) { return d->size; });
        QVERIFY2((*large)->size <= (*small)->size * 1.01, qPrintable(describe(**large) + " and " + describe(**small)));
    }

    // A 3D surface on a narrow page with two long axis titles: each title below the one it would
    // cover, all three at one size.
    void surfaceTitlesApartAtOneSize() {
        Project project;
        Graph g = sized(surfaceGraph(project), 6, 8, 8);
        g.xAxis.title = "Month of the year 1997, sea surface";
        g.yAxis.title = "Depth below the surface in metres at the buoy";
        project.graphs = {g};
        const std::vector<Drawn> drawn = drawnTexts(ExportPage::graph(g), project);
        const QStringList faults = textsOverTexts(drawn);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
        std::vector<double> titleSizes;
        for (const Drawn& d : drawn)
            if (d.text.starts_with("Month") || d.text.starts_with("Depth")) titleSizes.push_back(d.size);
        QVERIFY(titleSizes.size() >= 2);
        QCOMPARE(*std::ranges::min_element(titleSizes), *std::ranges::max_element(titleSizes));
    }

    // A 3D surface of life expectancy over the survey years on a small titled page: the turned Z
    // title keeps below the page's title and clear of the year labels at the box's corner.
    void surfaceZTitleClearOfTitleAndLabels_data() {
        QTest::addColumn<double>("fontSize");
        for (double fs : {7.0, 8.0, 10.0}) QTest::newRow(qPrintable(QString("5 x 4 cm, %1 pt").arg(fs))) << fs;
    }
    void surfaceZTitleClearOfTitleAndLabels() {
        QFETCH(double, fontSize);
        Project project;
        SheetBuilder sheet;
        Cells_ years;
        for (int k = 0; k < 12; ++k) years.push_back(1952 + 5 * k);
        const Uuid x = sheet.add(years, "Year");
        std::vector<Uuid> columns;
        for (int c = 0; c < 8; ++c) {
            Cells_ v;
            for (int k = 0; k < 12; ++k) v.push_back(40 + 2.5 * k + 6 * std::sin(k + c));
            columns.push_back(sheet.add(v, "Country " + std::to_string(c + 1)));
        }
        PlotSpec plot = plotOf(PlotKind::surface3D, sheet.sheet, x, columns.front());
        plot.heatmapColumns = columns;
        plot.colorByZ = true;
        project.worksheets.push_back(sheet.sheet);
        Graph g = sized(graphOf({plot}), 5, 4, fontSize);
        g.showTitle = true;
        g.title = "Life expectancy at birth in eight countries";
        g.xAxis.title = "Year of the survey";
        g.yAxis.title = "Country, in order of population";
        View3D view;
        view.zAxis.title = "Life expectancy at birth (years)";
        g.view3D = view;
        project.graphs = {g};
        const std::vector<Drawn> drawn = drawnTexts(ExportPage::graph(g), project);
        QStringList faults = textsOverTexts(drawn);
        // The Z title is the one text set turned (on one or two lines).
        std::vector<const Drawn*> zTitle;
        for (const Drawn& d : drawn)
            if (d.box.height > d.box.width && !isNumber(d.text)) zTitle.push_back(&d);
        QVERIFY2(!zTitle.empty(), "the turned Z title is drawn");
        for (const Drawn* z : zTitle)
            for (const Drawn& d : drawn)
                if (std::ranges::find(zTitle, &d) == zTitle.end() && overlapArea(d.box, z->box) > 0)
                    faults << describe(*z) + " meets " + describe(d);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }
};

LUMETRAX_TEST_MAIN(ChartTextsTest)

}  // namespace chart_texts_test

#include "ChartTextsTest.moc"
