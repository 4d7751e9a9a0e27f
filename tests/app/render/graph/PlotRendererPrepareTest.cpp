// The first phases of a graph's drawing pass through whole graphs: prepared records (boxes that
// close up over skipped columns, heat-map corners, offsets, bubble sizes, lower fill curves,
// missing and damaged references), dispatch to the 3D and special renderers, stacking, data
// extents and the three resolved axes, and the white page every pass starts with.
#include <map>

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <random>

#include <cairo.h>

#include "app/render/graph/PlotFixtures.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"
#include "app/render/output/CairoContext.hpp"
#include "app/render/output/RecordingContext.hpp"
#include "core/model/TaskControl.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace plot_renderer_prepare_test {

using namespace lumetrax;
using namespace lumetrax::testing;

using Values = std::vector<double>;
using Kinds = std::vector<PlotKind>;
}  // namespace plot_renderer_prepare_test
Q_DECLARE_METATYPE(plot_renderer_prepare_test::Kinds)
Q_DECLARE_METATYPE(lumetrax::PlotRenderer::Route::Kind)
namespace plot_renderer_prepare_test {

namespace {

using R = RecordingContext;
constexpr std::nullopt_t none = std::nullopt;

std::vector<PlotRenderer::Prepared> preparedAndStacked(const PlotRenderer& r) {
    std::vector<PlotRenderer::Prepared> p = r.prepare();
    PlotRenderer::stack(p);
    return p;
}

// Extents and axes of a renderer as the pass makes them.
PlotRenderer::Extents extentsOf(const PlotRenderer& r) {
    return r.extents(preparedAndStacked(r));
}
PlotRenderer::Axes axesOf(const PlotRenderer& r) {
    const auto p = preparedAndStacked(r);
    return r.resolveAxes(p, r.extents(p));
}

void near(std::optional<double> got, double expected, const char* what) {
    QVERIFY2(got.has_value(), what);
    QVERIFY2(std::abs(*got - expected) < 1e-12,
             qPrintable(QString("%1: %2 instead of %3").arg(what).arg(*got).arg(expected)));
}

}  // namespace

class PlotRendererPrepareTest : public QObject {
    Q_OBJECT
private slots:
    // ---- Preparation ----

    // Without box columns the Y column is the one box; whiskers and outliers are its points.
    void boxOfTheYColumn() {
        SheetBuilder b;
        Uuid y = b.add({1, 2, 3, 4, 100}, "Yield");
        auto r = rendererOf(b.sheet, {plotOf(PlotKind::box, b.sheet, none, y)});
        const auto p = r.prepare();
        QCOMPARE(p.size(), std::size_t(1));
        QVERIFY(p[0].boxes);
        QCOMPARE(p[0].boxes->size(), std::size_t(1));
        const BoxStats& s = p[0].boxes->front().stats;
        QCOMPARE(p[0].boxes->front().data, (Values{1, 2, 3, 4, 100}));
        QCOMPARE(p[0].series.x, (Values{1, 1, 1}));
        QCOMPARE(p[0].series.y, (Values{s.whiskerLow, s.whiskerHigh, 100}));
        QCOMPARE(*p[0].series.categories, (std::vector<std::string>{"Yield"}));
        QVERIFY(!p[0].heat && !p[0].stackBase && !p[0].lower && !p[0].sizes);
    }

    // A long column is read in stretches on a few threads: its finite numbers come in row order,
    // missing, NaN and infinite cells left out wherever they fall (first and last rows, the
    // edges of 4096-row runs, whole runs of them).
    void boxOfALongColumnWithGaps() {
        Cells_ cells(600'003);
        Values expected;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const bool gap = i == 0 || i + 1 == cells.size() || i % 4096 == 0 || i % 4096 == 4095 || i % 7 == 3 ||
                             (i >= 300'000 && i < 310'000);
            const double v = std::sin(static_cast<double>(i)) * 1000 + static_cast<double>(i % 97);
            if (!gap) {
                cells[i] = v;
                expected.push_back(v);
            } else if (i % 3 == 0) {
                cells[i] = i % 2 ? NAN : INFINITY;
            }
        }
        SheetBuilder b;
        Uuid y = b.add(cells, "Long");
        auto r = rendererOf(b.sheet, {plotOf(PlotKind::box, b.sheet, none, y)});
        const auto p = r.prepare();
        QCOMPARE(p.size(), std::size_t(1));
        QVERIFY(p[0].boxes && p[0].boxes->size() == 1);
        QCOMPARE(p[0].boxes->front().data.size(), expected.size());
        QVERIFY(p[0].boxes->front().data == expected);
        Values sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        const double rank = static_cast<double>(sorted.size() - 1) / 2;
        const double median = sorted[static_cast<std::size_t>(std::floor(rank))] +
                              (rank - std::floor(rank)) * (sorted[static_cast<std::size_t>(std::ceil(rank))] -
                                                           sorted[static_cast<std::size_t>(std::floor(rank))]);
        QVERIFY(std::abs(p[0].boxes->front().stats.median - median) < 1e-9);
    }

    // Drawing a graph of an edited column (as the undo history leaves it: chunks of its own where
    // typed into, the rest shared with the version before) joins none of its cells into one block,
    // which would live on with the version: the next write still finds the untyped chunks shared.
    void drawnEditedColumnKeepsItsChunksShared_data() {
        QTest::addColumn<int>("kind");
        for (PlotKind kind : {PlotKind::line, PlotKind::scatter, PlotKind::column, PlotKind::area})
            QTest::newRow(std::string(enumString(kind)).c_str()) << static_cast<int>(kind);
    }
    void drawnEditedColumnKeepsItsChunksShared() {
        QFETCH(int, kind);
        constexpr std::size_t chunk = Cells::chunkSize, n = 5 * chunk + 7;
        Cells_ xs(n), ys(n);
        for (std::size_t i = 0; i < n; ++i) {
            xs[i] = static_cast<double>(i);
            ys[i] = std::sin(0.01 * static_cast<double>(i));
        }
        SheetBuilder b;
        const Uuid x = b.add(xs), y = b.add(ys);
        Project before;
        before.worksheets.push_back(b.sheet);
        Project edited = before;
        Cells& cells = edited.worksheets[0].columns[1].values;
        cells.set(3, 42.0);
        cells.set(2 * chunk + 1, 43.0);
        {
            const PlotRenderer r(graphOf({plotOf(static_cast<PlotKind>(kind), b.sheet, x, y)}), edited);
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
            cairo_t* cr = cairo_create(surface);
            {
                CairoContext ctx(cr);
                r.render(ctx, {400, 300});
            }
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
        cells.set(chunk + 5, 1.0);
        const Cells& old = before.worksheets[0].columns[1].values;
        for (std::size_t k : {std::size_t{3}, std::size_t{4}}) {
            QVERIFY(old.chunkPlace(k).at != nullptr);
            QCOMPARE(cells.chunkPlace(k).at, old.chunkPlace(k).at);
        }
        QCOMPARE(*cells[2 * chunk + 1], 43.0);
    }

    // A drawing let go of stops preparing its boxes (reading the cells, the summaries, gathering
    // the points shown) instead of finishing them for nobody; left alone, the same preparation
    // gives every point.
    void stoppedBoxPreparationStops_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("showPoints");
        QTest::newRow("box") << static_cast<int>(PlotKind::box) << false;
        QTest::newRow("box with points") << static_cast<int>(PlotKind::box) << true;
        QTest::newRow("violin") << static_cast<int>(PlotKind::violin) << false;
    }
    void stoppedBoxPreparationStops() {
        QFETCH(int, kind);
        QFETCH(bool, showPoints);
        Cells_ cells(200'000);
        const double seed = static_cast<double>(Uuid::random().bytes[0]);
        for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = std::sin(static_cast<double>(i) + seed);
        SheetBuilder b;
        const Uuid y = b.add(cells, "Long");
        PlotSpec spec = plotOf(static_cast<PlotKind>(kind), b.sheet, none, y);
        spec.showPoints = showPoints;
        const auto r = rendererOf(b.sheet, {spec});
        TaskControl::State state;
        state.cancel();
        bool stopped = false;
        {
            const TaskControl::Scope scope(state);
            try {
                r.prepare();
            } catch (const TaskControl::Cancelled&) {
                stopped = true;
            }
        }
        QVERIFY(stopped);
        const auto p = r.prepare();
        QCOMPARE(p.size(), std::size_t(1));
        QCOMPARE(p[0].series.y.size(), 2 + p[0].boxes->front().stats.outliers.size() + (showPoints ? cells.size() : 0));
    }

    // A missing column and one without a finite value are skipped; the third box closes up to
    // x = 2 with its name and points. Masked rows count; text cells do not.
    void boxesCloseUpOverSkippedColumns() {
        SheetBuilder b;
        Uuid c1 = b.add({1, 2, 3}, "", "first");
        Uuid c2 = b.add({none, NAN, INFINITY}, "empty");
        Column third = numberColumn({5, 6, none, 7}, "B\\-(2)");
        third.masked = std::vector<std::int64_t>{0};
        third.texts = TextCells(std::vector<std::optional<std::string>>{none, none, "x"});
        Uuid c3 = b.addColumn(third);
        PlotSpec box = plotOf(PlotKind::violin, b.sheet, none, c1);
        box.boxColumns = std::vector<Uuid>{c1, Uuid::random(), c2, c3};
        box.showPoints = true;
        auto r = rendererOf(b.sheet, {box});
        const auto p = r.prepare();
        QCOMPARE(p.size(), std::size_t(1));
        QCOMPARE(p[0].boxes->size(), std::size_t(2));
        QCOMPARE((*p[0].boxes)[1].data, (Values{5, 6, 7}));
        QCOMPARE(*p[0].series.categories, (std::vector<std::string>{"first", "B2"}));
        // Box 1: whiskers 1, 3 then the values 1, 2, 3; box 2: whiskers 5, 7, the values 5, 6, 7.
        QCOMPARE(p[0].series.x, (Values{1, 1, 1, 1, 1, 2, 2, 2, 2, 2}));
        QCOMPARE(p[0].series.y, (Values{1, 3, 1, 2, 3, 5, 7, 5, 6, 7}));
    }

    // The series of a box page holds, box after box at x = k, its whisker ends, its outliers and
    // (shown) its points in row order, however many boxes come before it.
    void boxSeriesBoxAfterBox_data() {
        QTest::addColumn<bool>("showPoints");
        QTest::newRow("points") << true;
        QTest::newRow("no points") << false;
    }
    void boxSeriesBoxAfterBox() {
        QFETCH(bool, showPoints);
        SheetBuilder b;
        const Values a{1, 2, 3, 4, 100}, c{10, 11, 12};
        const Uuid ca = b.add(Cells_(a.begin(), a.end()), "A"), cc = b.add(Cells_(c.begin(), c.end()), "C");
        PlotSpec box = plotOf(PlotKind::box, b.sheet, none, ca);
        const std::vector<Uuid> columns{ca, cc, ca, cc, ca, ca, cc};
        box.boxColumns = columns;
        box.showPoints = showPoints;
        const auto p = rendererOf(b.sheet, {box}).prepare();
        QCOMPARE(p.size(), std::size_t(1));
        QCOMPARE(p[0].boxes->size(), columns.size());
        Values x, y;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const BoxStats& s = (*p[0].boxes)[k].stats;
            const Values& data = columns[k] == ca ? a : c;
            QCOMPARE((*p[0].boxes)[k].data, data);
            Values own{s.whiskerLow, s.whiskerHigh};
            if (columns[k] == ca) own.push_back(100);  // A's one outlier
            if (showPoints) own.insert(own.end(), data.begin(), data.end());
            y.insert(y.end(), own.begin(), own.end());
            x.insert(x.end(), own.size(), static_cast<double>(k + 1));
        }
        QCOMPARE(p[0].series.x, x);
        QCOMPARE(p[0].series.y, y);
    }

    void plotsLeftOut_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("box plot of a missing worksheet") << 0;
        QTest::newRow("box plot whose columns all give no box") << 1;
        QTest::newRow("box plot with an empty column list") << 2;
        QTest::newRow("heat map without a grid") << 3;
    }
    void plotsLeftOut() {
        QFETCH(int, which);
        SheetBuilder b;
        Uuid y = b.add({1, 2, 3});
        Uuid empty = b.add({});
        PlotSpec p = plotOf(which == 3 ? PlotKind::heatmap : PlotKind::box, b.sheet, none, y);
        if (which == 0) p.worksheetID = Uuid::random();
        if (which == 1) p.boxColumns = std::vector<Uuid>{empty, Uuid::random()};
        if (which == 2) p.boxColumns = std::vector<Uuid>{};
        if (which == 3) p.heatmapColumns = std::vector<Uuid>{Uuid::random()};
        PlotSpec line = plotOf(PlotKind::line, b.sheet, none, y);
        auto r = rendererOf(b.sheet, {p, line});
        const auto prepared = r.prepare();
        QCOMPARE(prepared.size(), std::size_t(1));
        QCOMPARE(prepared[0].spec.id, line.id);
    }

    void heatMapCorners() {
        SheetBuilder b;
        Uuid x = b.add({3, 1, 2});
        Uuid c1 = b.add({1, 2, 3}, "20"), c2 = b.add({4, 5, 6}, "10");
        PlotSpec heat = plotOf(PlotKind::heatmap, b.sheet, x, c1);
        heat.heatmapColumns = std::vector<Uuid>{c1, c2};
        auto r = rendererOf(b.sheet, {heat});
        const auto p = r.prepare();
        QCOMPARE(p.size(), std::size_t(1));
        QVERIFY(p[0].heat);
        QCOMPARE(p[0].series.x, (Values{1, 3}));
        QCOMPARE(p[0].series.y, (Values{10, 20}));
        QCOMPARE(*p[0].heat, *PlotRenderer::heatGrid(heat, *r.project));
    }

    void offsets_data() {
        QTest::addColumn<double>("offsetY");
        QTest::addColumn<double>("offsetX");  // NaN: unset
        QTest::addColumn<Values>("x");
        QTest::addColumn<Values>("y");
        QTest::newRow("none") << 0.0 << double(NAN) << Values{1, 2} << Values{10, 20};
        QTest::newRow("y only") << 1.5 << double(NAN) << Values{1, 2} << Values{11.5, 21.5};
        QTest::newRow("x zero") << 0.0 << 0.0 << Values{1, 2} << Values{10, 20};
        QTest::newRow("both") << -10.0 << 100.0 << Values{101, 102} << Values{0, 10};
    }
    void offsets() {
        QFETCH(double, offsetY);
        QFETCH(double, offsetX);
        QFETCH(Values, x);
        QFETCH(Values, y);
        SheetBuilder b;
        Uuid xs = b.add({1, 2});
        Uuid ys = b.add({10, 20});
        Uuid fill = b.add({0, 5});
        PlotSpec area = plotOf(PlotKind::area, b.sheet, xs, ys);
        area.offsetY = offsetY;
        if (!std::isnan(offsetX)) area.offsetX = offsetX;
        area.fillToColumnID = fill;
        auto r = rendererOf(b.sheet, {area});
        const auto p = r.prepare();
        QCOMPARE(p[0].series.x, x);
        QCOMPARE(p[0].series.y, y);
        // The lower curve: the plot's X against the fill-to column, shifted alike.
        QVERIFY(p[0].lower);
        QCOMPARE(p[0].lower->x, x);
        QCOMPARE(p[0].lower->y, (Values{0 + offsetY, 5 + offsetY}));
    }

    // Sizes follow the series' source rows: masked and empty rows are not points, a negative
    // cell counts by its size, a row past the size column's end is 0.
    void bubbleSizes() {
        SheetBuilder b;
        Column y = numberColumn({1, 2, none, 4, 5});
        y.masked = std::vector<std::int64_t>{1};
        Uuid ys = b.addColumn(y);
        Uuid sizes = b.add({-3, 7, 8, none});
        PlotSpec bubble = plotOf(PlotKind::bubble, b.sheet, none, ys);
        bubble.sizeColumnID = sizes;
        PlotSpec noColumn = bubble;
        noColumn.id = Uuid::random();
        noColumn.sizeColumnID = Uuid::random();
        auto r = rendererOf(b.sheet, {bubble, noColumn});
        const auto p = r.prepare();
        QCOMPARE(p[0].series.rows, (std::vector<std::int64_t>{0, 3, 4}));
        QCOMPARE(*p[0].sizes, (Values{3, 0, 0}));
        QVERIFY(!p[1].sizes);
    }

    // Plots whose columns are gone keep their record with an empty series.
    void damagedReferencesKeepTheRecord() {
        SheetBuilder b;
        Uuid y = b.add({1, 2});
        PlotSpec gone = plotOf(PlotKind::line, b.sheet, none, Uuid::random());
        PlotSpec noSheet = plotOf(PlotKind::scatter, b.sheet, none, y);
        noSheet.worksheetID = Uuid::random();
        PlotSpec area = plotOf(PlotKind::area, b.sheet, none, y);
        area.fillToColumnID = Uuid::random();
        auto r = rendererOf(b.sheet, {gone, noSheet, area});
        const auto p = r.prepare();
        QCOMPARE(p.size(), std::size_t(3));
        QVERIFY(p[0].series.isEmpty());
        QVERIFY(p[1].series.isEmpty());
        QCOMPARE(p[2].series.y, (Values{1, 2}));
        QVERIFY(p[2].lower && p[2].lower->isEmpty());
    }

    // Every kind over damaged references and awkward values: the pass runs to its end without
    // reading outside any list (the sanitizers watch), and what it prepares stays consistent.
    void damagedDocumentsOfEveryKind() {
        SheetBuilder b;
        Column text = numberColumn({});
        text.texts = TextCells(std::vector<std::optional<std::string>>{"a", none, "c", "d"});
        Uuid xText = b.addColumn(text);
        Uuid xNum = b.add({1, 1, none, 1e308, -1e308, NAN});
        Uuid y = b.add({1, -2, 3, none, 5, 6, 7});
        Uuid shortErr = b.add({0.5});
        Uuid sizes = b.add({none, -1, INFINITY});
        Uuid empty = b.add({});
        Column masked = numberColumn({1, 2, 3});
        masked.masked = std::vector<std::int64_t>{-5, 2, 99};
        Uuid maskedY = b.addColumn(masked);
        const Uuid gone = Uuid::random();
        for (int k = 0; k < 20; ++k) {
            for (int variant = 0; variant < 4; ++variant) {
                PlotSpec p =
                    plotOf(static_cast<PlotKind>(k), b.sheet, variant % 2 ? xNum : xText, variant == 3 ? maskedY : y);
                p.errorColumnID = variant == 0 ? shortErr : gone;
                p.xErrorColumnID = variant == 1 ? shortErr : gone;
                p.boxColumns = std::vector<Uuid>{gone, empty, y, maskedY};
                p.heatmapColumns = std::vector<Uuid>{gone, y, empty, maskedY};
                p.fillToColumnID = variant == 2 ? gone : shortErr;
                p.sizeColumnID = variant == 3 ? gone : sizes;
                p.offsetY = variant == 1 ? 1e308 : 0;
                p.offsetX = variant == 2 ? -1e308 : 0.5;
                p.pointLabels = true;
                p.contourLevels = 1000000;
                if (variant == 3) p.worksheetID = gone;
                auto r = rendererOf(b.sheet, {p, plotOf(PlotKind::stackedColumn, b.sheet, xNum, y)});
                r.graph.useY2 = variant % 2;
                r.graph.xAxis.logScale = variant == 2;
                r.graph.xAxis.autoScale = variant != 1;
                r.graph.xAxis.min = 5;
                r.graph.xAxis.max = -5;
                RecordingContext ctx;
                r.render(ctx, {200, 100});
                for (const auto& prepared : r.prepare()) {
                    QCOMPARE(prepared.series.x.size(), prepared.series.y.size());
                    if (prepared.sizes) QCOMPARE(prepared.sizes->size(), prepared.series.rows.size());
                }
                const auto prepared = preparedAndStacked(r);
                const auto axes = r.resolveAxes(prepared, r.extents(prepared));
                const auto groups = r.columnBars(prepared, axes, {0, 0, 200, 100});
                for (const auto& [id, group] : groups) QCOMPARE(group.rects.size(), group.footprint.size());
            }
        }
    }

    // ---- Dispatch ----

    void dispatch_data() {
        QTest::addColumn<Kinds>("kinds");
        QTest::addColumn<PlotRenderer::Route::Kind>("route");
        QTest::addColumn<PlotKind>("special");
        QTest::addColumn<std::vector<std::size_t>>("records");
        using K = PlotRenderer::Route::Kind;
        QTest::newRow("ordinary") << Kinds{PlotKind::line, PlotKind::column} << K::ordinary << PlotKind::pie
                                  << std::vector<std::size_t>{};
        QTest::newRow("a 3D plot takes the whole graph") << Kinds{PlotKind::line, PlotKind::surface3D, PlotKind::pie}
                                                         << K::threeD << PlotKind::pie << std::vector<std::size_t>{};
        QTest::newRow("pie with a scatter plot: the pie only")
            << Kinds{PlotKind::scatter, PlotKind::pie} << K::special << PlotKind::pie << std::vector<std::size_t>{1};
        QTest::newRow("radar first, then pie: the radar plots")
            << Kinds{PlotKind::radar, PlotKind::pie, PlotKind::radar} << K::special << PlotKind::radar
            << std::vector<std::size_t>{0, 2};
        QTest::newRow("polar") << Kinds{PlotKind::polar} << K::special << PlotKind::polar
                               << std::vector<std::size_t>{0};
        QTest::newRow("ternary") << Kinds{PlotKind::line, PlotKind::ternary} << K::special << PlotKind::ternary
                                 << std::vector<std::size_t>{1};
    }
    void dispatch() {
        QFETCH(Kinds, kinds);
        QFETCH(PlotRenderer::Route::Kind, route);
        QFETCH(PlotKind, special);
        QFETCH(std::vector<std::size_t>, records);
        SheetBuilder b;
        Uuid y = b.add({1, 2});
        std::vector<PlotSpec> plots;
        for (PlotKind k : kinds) plots.push_back(plotOf(k, b.sheet, none, y));
        auto r = rendererOf(b.sheet, plots);
        const auto p = r.prepare();
        const PlotRenderer::Route got = r.dispatch(p);
        QCOMPARE(got.kind, route);
        if (route == PlotRenderer::Route::Kind::special) QCOMPARE(got.special, special);
        QCOMPARE(got.records, records);
    }

    // A 3D plot counts even when preparation left it out; a special one only when prepared.
    void dispatchLooksAtEveryPlotFor3D() {
        SheetBuilder b;
        Uuid y = b.add({1, 2});
        PlotSpec bars = plotOf(PlotKind::bar3D, b.sheet, none, y);
        bars.worksheetID = Uuid::random();
        auto r = rendererOf(b.sheet, {plotOf(PlotKind::line, b.sheet, none, y), bars});
        QCOMPARE(r.dispatch(r.prepare()).kind, PlotRenderer::Route::Kind::threeD);
    }

    // Every pass starts with a white page; the graphs handed to the 3D and special renderers get
    // nothing more from the ordinary pass, and hit maps without its axis mappers (a 3D page has
    // no legend either).
    void whitePage_data() {
        QTest::addColumn<PlotKind>("kind");
        QTest::newRow("ordinary") << PlotKind::line;
        QTest::newRow("3D") << PlotKind::scatter3D;
        QTest::newRow("special") << PlotKind::pie;
    }
    void whitePage() {
        QFETCH(PlotKind, kind);
        SheetBuilder b;
        Uuid y = b.add({1, 2});
        auto r = rendererOf(b.sheet, {plotOf(kind, b.sheet, none, y)});
        RecordingContext ctx;
        const HitMap hits = r.render(ctx, {340, 255});
        const std::vector<R::Call> page{R::SaveGState{}, R::SetFillColor{Color::white()}, R::Fill{{0, 0, 340, 255}},
                                        R::RestoreGState{}};
        QVERIFY(ctx.calls().size() >= page.size());
        QVERIFY(std::equal(page.begin(), page.end(), ctx.calls().begin()));
        if (kind == PlotKind::line) return;
        QVERIFY(!hits.xMap && !hits.yMap && !hits.y2Map);
        if (kind == PlotKind::scatter3D) QVERIFY(!hits.legend);
    }

    // ---- Stacking ----

    void stacking_data() {
        QTest::addColumn<Values>("x1");
        QTest::addColumn<Values>("y1");
        QTest::addColumn<Values>("x2");
        QTest::addColumn<Values>("y2");
        QTest::addColumn<Values>("bases2");
        QTest::addColumn<Values>("tops2");
        QTest::newRow("positive parts stack up")
            << Values{1} << Values{2} << Values{1} << Values{3} << Values{2} << Values{5};
        QTest::newRow("negative parts stack down")
            << Values{1} << Values{-1} << Values{1} << Values{-4} << Values{-1} << Values{-5};
        QTest::newRow("signs keep apart")
            << Values{1, 2} << Values{2, -3} << Values{1, 2} << Values{-1, 4} << Values{0, 0} << Values{-1, 4};
        QTest::newRow("x equal to nine decimals share a stack")
            << Values{1} << Values{2} << Values{1 + 1e-10} << Values{3} << Values{2} << Values{5};
        QTest::newRow("1.00001 is another stack")
            << Values{1} << Values{2} << Values{1.00001} << Values{3} << Values{0} << Values{3};
    }
    void stacking() {
        QFETCH(Values, x1);
        QFETCH(Values, y1);
        QFETCH(Values, x2);
        QFETCH(Values, y2);
        QFETCH(Values, bases2);
        QFETCH(Values, tops2);
        std::vector<PlotRenderer::Prepared> p(3);
        p[0].spec.kind = PlotKind::stackedColumn;
        p[0].series.x = x1;
        p[0].series.y = y1;
        // A plain column plot in between takes no part.
        p[1].spec.kind = PlotKind::column;
        p[1].series.x = x1;
        p[1].series.y = y1;
        p[2].spec.kind = PlotKind::stackedColumn;
        p[2].series.x = x2;
        p[2].series.y = y2;
        PlotRenderer::stack(p);
        QCOMPARE(*p[0].stackBase, Values(x1.size(), 0));
        QCOMPARE(p[0].series.y, y1);
        QVERIFY(!p[1].stackBase);
        QCOMPARE(*p[2].stackBase, bases2);
        QCOMPARE(p[2].series.y, tops2);
    }

    // Stacks of many points, as plots of one X column give them, are summed in stretches on
    // several threads; the sums are those of one pass in plot order, a repeated key anywhere
    // (here in the last stretch) still stacks the repeated point onto the one before. Keys in
    // random order (a sorted sheet's), the last plot's reversed, stack through a table of every
    // key, with the same sums.
    void stackingManyPoints_data() {
        QTest::addColumn<bool>("repeatedKey");
        QTest::addColumn<bool>("unordered");
        QTest::newRow("keys rising") << false << false;
        QTest::newRow("one key repeated") << true << false;
        QTest::newRow("keys in random order") << true << true;
    }
    void stackingManyPoints() {
        QFETCH(bool, repeatedKey);
        QFETCH(bool, unordered);
        const std::size_t n = 300'000, repeated = n - 7;
        Values x(n);
        for (std::size_t i = 0; i < n; ++i) x[i] = 0.5 * static_cast<double>(i);
        if (repeatedKey) x[repeated] = x[repeated - 1];
        if (unordered) std::shuffle(x.begin(), x.end(), std::mt19937(5));
        std::vector<PlotRenderer::Prepared> p(3);
        std::vector<Values> xs(3, x), y(3, Values(n));
        if (unordered) std::reverse(xs[2].begin(), xs[2].end());
        for (std::size_t j = 0; j < 3; ++j) {
            for (std::size_t i = 0; i < n; ++i) {
                const double values[] = {1.5, -2.0, 0.0, -0.0, 3.25, -0.5};
                y[j][i] = values[(i + 2 * j) % 6] * static_cast<double>(1 + j);
            }
            p[j].spec.kind = PlotKind::stackedColumn;
            p[j].series.x = xs[j];
            p[j].series.y = y[j];
        }
        PlotRenderer::stack(p);
        // Each point on the running total of its sign at its key, over the plots in order and,
        // at a repeated key, over the points before it.
        std::map<double, std::pair<double, double>> totals;
        std::vector<Values> bases(3, Values(n)), tops(3, Values(n));
        for (std::size_t j = 0; j < 3; ++j)
            for (std::size_t i = 0; i < n; ++i) {
                auto& [up, down] = totals[xs[j][i]];
                double& total = y[j][i] >= 0 ? up : down;
                bases[j][i] = total;
                total += y[j][i];
                tops[j][i] = total;
            }
        for (std::size_t j = 0; j < 3; ++j) {
            QVERIFY(p[j].stackBase);
            QVERIFY(*p[j].stackBase == bases[j]);
            QVERIFY(p[j].series.y == tops[j]);
        }
    }

    // ---- Extents ----

    void boxExtentWithoutPoints() {
        SheetBuilder b;
        Uuid y = b.add({1, 2, 3, 4, 100});
        auto r = rendererOf(b.sheet, {plotOf(PlotKind::box, b.sheet, none, y)});
        const auto e = extentsOf(r);
        const BoxStats s = *BoxStats::make(Values{1, 2, 3, 4, 100});
        near(e.y.min, s.whiskerLow, "min");
        near(e.y.max, 100, "max (the outlier)");
        // The values between the whiskers are not points of the plot.
        QCOMPARE(preparedAndStacked(r)[0].series.y, (Values{s.whiskerLow, s.whiskerHigh, 100}));
    }

    // A fixed X range of 10 … 20 narrows the Y data to the points there, error bars included;
    // with no point there, every y counts (without errors).
    void fixedXRangeNarrowsY() {
        SheetBuilder b;
        Uuid x = b.add({5, 10, 15, 20, 25});
        Uuid y = b.add({100, 2, 3, 4, -100});
        Uuid err = b.add({1, 0.5, 1, 1, 1});
        PlotSpec line = plotOf(PlotKind::line, b.sheet, x, y);
        line.errorColumnID = err;
        auto r = rendererOf(b.sheet, {line});
        r.graph.xAxis.autoScale = false;
        r.graph.xAxis.min = 10;
        r.graph.xAxis.max = 20;
        auto e = extentsOf(r);
        near(e.y.min, 1.5, "min");
        near(e.y.max, 5, "max");
        near(e.x.min, 5, "x is not narrowed");

        r.graph.xAxis.min = 30;
        r.graph.xAxis.max = 40;
        e = extentsOf(r);
        near(e.y.min, -100, "all y");
        near(e.y.max, 100, "all y");
        // A fixed range that is no range leaves Y whole, error bars included.
        r.graph.xAxis.min = 40;
        r.graph.xAxis.max = 30;
        e = extentsOf(r);
        near(e.y.max, 101, "with errors");
    }

    void extents_data() {
        QTest::addColumn<PlotKind>("kind");
        QTest::addColumn<Values>("x");
        QTest::addColumn<Values>("y");
        QTest::addColumn<double>("xMin");
        QTest::addColumn<double>("xMax");
        QTest::addColumn<double>("yMin");
        QTest::addColumn<double>("yMax");
        QTest::newRow("columns at 1, 2, 4: half a unit more each side; zero included")
            << PlotKind::column << Values{1, 2, 4} << Values{3, 4, 5} << 0.5 << 4.5 << 0.0 << 5.0;
        QTest::newRow("a single column at 5: max(1, 1) / 2")
            << PlotKind::column << Values{5} << Values{3} << 4.5 << 5.5 << 0.0 << 3.0;
        QTest::newRow("a single column at 100: 20 / 2")
            << PlotKind::stackedColumn << Values{100} << Values{3} << 90.0 << 110.0 << 0.0 << 3.0;
        QTest::newRow("bubbles over 0 … 10: a tenth of the span")
            << PlotKind::bubble << Values{0, 10} << Values{1, 2} << -1.0 << 11.0 << 1.0 << 2.0;
        QTest::newRow("bubbles over 0 … 2: at least 0.5")
            << PlotKind::bubble << Values{0, 2} << Values{1, 2} << -0.5 << 2.5 << 1.0 << 2.0;
        QTest::newRow("area reaches zero")
            << PlotKind::area << Values{1, 2} << Values{3, 4} << 1.0 << 2.0 << 0.0 << 4.0;
        QTest::newRow("sticks reach zero from below")
            << PlotKind::stick << Values{1, 2} << Values{-3, -4} << 1.0 << 2.0 << -4.0 << 0.0;
        QTest::newRow("lines do not") << PlotKind::line << Values{1, 2} << Values{3, 4} << 1.0 << 2.0 << 3.0 << 4.0;
        QTest::newRow("columns at 1, 1, 3: a repeated position is no spacing")
            << PlotKind::column << Values{1, 1, 3} << Values{3, 4, 5} << 0.0 << 4.0 << 0.0 << 5.0;
        QTest::newRow("columns at 4, 2, 1: falling positions are sorted first")
            << PlotKind::column << Values{4, 2, 1} << Values{3, 4, 5} << 0.5 << 4.5 << 0.0 << 5.0;
        QTest::newRow("columns all at 5: max(1, 1) / 2")
            << PlotKind::column << Values{5, 5} << Values{3, 4} << 4.5 << 5.5 << 0.0 << 4.0;
        Values dense(20001), level(20001, 2.0);
        for (std::size_t i = 0; i < dense.size(); ++i) dense[i] = 0.1 * static_cast<double>(i);
        QTest::newRow("columns 0.1 apart over 2000: no pad to push the axis out")
            << PlotKind::column << dense << level << 0.0 << 2000.0 << 0.0 << 2.0;
        Values spread(201), flat(201, 2.0);
        for (std::size_t i = 0; i < spread.size(); ++i) spread[i] = 10.0 * static_cast<double>(i);
        QTest::newRow("columns 10 apart over 2000: half a spacing each side")
            << PlotKind::column << spread << flat << -5.0 << 2005.0 << 0.0 << 2.0;
    }

    // The closest spacing of bar positions over every plot of the graph: plots sharing their X
    // count once, other plots' positions (lines too) and error bars along X add theirs.
    void barSpacingOverPlots_data() {
        QTest::addColumn<Values>("secondX");
        QTest::addColumn<PlotKind>("secondKind");
        QTest::addColumn<bool>("xErrors");
        QTest::addColumn<double>("xMin");
        QTest::addColumn<double>("xMax");
        QTest::newRow("the same X") << Values{1, 2, 4} << PlotKind::column << false << 0.5 << 4.5;
        QTest::newRow("the same X, stacked") << Values{1, 2, 4} << PlotKind::stackedColumn << false << 0.5 << 4.5;
        QTest::newRow("another X closer") << Values{1, 2.5} << PlotKind::column << false << 0.75 << 4.25;
        QTest::newRow("a line's X counts") << Values{3.8} << PlotKind::line << false << 0.9 << 4.1;
        QTest::newRow("error bars along X") << Values{1, 2, 4} << PlotKind::column << true << 0.5 << 4.5;
    }
    void barSpacingOverPlots() {
        QFETCH(Values, secondX);
        QFETCH(PlotKind, secondKind);
        QFETCH(bool, xErrors);
        QFETCH(double, xMin);
        QFETCH(double, xMax);
        SheetBuilder b;
        const Uuid x = b.add({1.0, 2.0, 4.0}), y = b.add({3.0, 4.0, 5.0});
        const bool shared = secondX == Values{1, 2, 4};
        std::vector<std::optional<double>> x2(secondX.begin(), secondX.end());
        const Uuid secondXColumn = shared ? x : b.add(x2);
        PlotSpec first = plotOf(PlotKind::column, b.sheet, x, y);
        PlotSpec second = plotOf(secondKind, b.sheet, secondXColumn, b.add(std::vector<std::optional<double>>(secondX.size(), 2.0)));
        // Error bars along X of ±0.3 give positions 0.7, 1.3, 1.7, 2.3, 3.7 and 4.3 too: the
        // closest spacing is then 0.3, and the outermost positions 0.7 and 4.3.
        if (xErrors) {
            second.xErrorColumnID = b.add({0.3, 0.3, 0.3});
            xMin = 0.7 - 0.15;
            xMax = 4.3 + 0.15;
        }
        auto r = rendererOf(b.sheet, {first, second});
        const auto e = extentsOf(r);
        near(e.x.min, xMin, "x min");
        near(e.x.max, xMax, "x max");
    }
    void extents() {
        QFETCH(PlotKind, kind);
        QFETCH(Values, x);
        QFETCH(Values, y);
        QFETCH(double, xMin);
        QFETCH(double, xMax);
        QFETCH(double, yMin);
        QFETCH(double, yMax);
        std::vector<std::optional<double>> xs(x.begin(), x.end()), ys(y.begin(), y.end());
        SheetBuilder b;
        Uuid xc = b.add(xs), yc = b.add(ys);
        auto r = rendererOf(b.sheet, {plotOf(kind, b.sheet, xc, yc)});
        const auto e = extentsOf(r);
        near(e.x.min, xMin, "x min");
        near(e.x.max, xMax, "x max");
        near(e.y.min, yMin, "y min");
        near(e.y.max, yMax, "y max");
    }

    // Error bars widen both axes; the smallest positive value is kept for logarithmic axes; plots
    // on the right axis count there only while the graph uses it; stack bases count.
    void errorsSidesAndBases() {
        SheetBuilder b;
        Uuid x = b.add({1, 2});
        Uuid y = b.add({5, 6});
        Uuid e = b.add({1, 2});
        Uuid xe = b.add({0.5, 0.5});
        Uuid y2 = b.add({-50, 50});
        PlotSpec left = plotOf(PlotKind::scatter, b.sheet, x, y);
        left.errorColumnID = e;
        left.xErrorColumnID = xe;
        PlotSpec right = plotOf(PlotKind::line, b.sheet, x, y2);
        right.onRightAxis = true;
        auto r = rendererOf(b.sheet, {left, right});
        auto ex = extentsOf(r);
        near(ex.x.min, 0.5, "x error");
        near(ex.x.max, 2.5, "x error");
        near(ex.y.min, -50, "right plot on the left axis");
        QVERIFY(!ex.y2.min);
        r.graph.useY2 = true;
        ex = extentsOf(r);
        near(ex.y.min, 4, "y error");
        near(ex.y.max, 8, "y error");
        near(ex.y.positiveMin, 4, "positive min");
        near(ex.y2.min, -50, "right");
        near(ex.y2.positiveMin, 50, "right positive min");

        std::vector<PlotRenderer::Prepared> stacked(2);
        for (auto& p : stacked) {
            p.spec.kind = PlotKind::stackedColumn;
            p.series.x = {1};
        }
        stacked[0].series.y = {-2};
        stacked[1].series.y = {-3};
        PlotRenderer::stack(stacked);
        const auto se = r.extents(stacked);
        near(se.y.min, -5, "stack");
        near(se.y.max, 0, "stack base and zero");
    }

    // A fit's graph as the fit report makes it: the data (monthly values of 313 to 416, a rising
    // seasonal wave), its 95 % confidence and prediction bands (areas filled to their lower
    // columns) and the fitted curve. Y spans the data and the bands' outer curves alone and is
    // resolved round them, nowhere near zero; the same values drawn as an area filled to zero
    // keep zero in their range. Also over a fixed X range, and with a band whose lower column is
    // gone (its fill is not drawn, and zero is no part of it either).
    void bandRangeFollowsItsCurves_data() {
        QTest::addColumn<bool>("toZero");
        QTest::addColumn<bool>("fixedX");
        QTest::addColumn<bool>("lowerGone");
        QTest::newRow("bands") << false << false << false;
        QTest::newRow("bands in a fixed X range") << false << true << false;
        QTest::newRow("a band whose lower column is gone") << false << false << true;
        QTest::newRow("an area filled to zero") << true << false << false;
    }
    void bandRangeFollowsItsCurves() {
        QFETCH(bool, toZero);
        QFETCH(bool, fixedX);
        QFETCH(bool, lowerGone);
        const int months = 600;
        Cells_ xs, data, fit, confidenceUp, confidenceDown, predictionUp, predictionDown;
        for (int i = 0; i < months; ++i) {
            const double t = i / 12.0;
            const double trend = 315.5 + 0.08 * i + 1.46e-4 * i * i;
            xs.push_back(1960 + t);
            data.push_back(trend + 2.5 * std::sin(2 * M_PI * t));
            fit.push_back(trend);
            confidenceUp.push_back(trend + 0.4), confidenceDown.push_back(trend - 0.4);
            predictionUp.push_back(trend + 2.8), predictionDown.push_back(trend - 2.8);
        }
        SheetBuilder b;
        const Uuid x = b.add(xs), y = b.add(data), curve = b.add(fit);
        const Uuid cUp = b.add(confidenceUp), cDown = b.add(confidenceDown);
        const Uuid pUp = b.add(predictionUp), pDown = b.add(predictionDown);
        PlotSpec confidence = plotOf(PlotKind::area, b.sheet, x, cUp),
                 prediction = plotOf(PlotKind::area, b.sheet, x, pUp);
        if (!toZero) {
            confidence.fillToColumnID = cDown;
            prediction.fillToColumnID = lowerGone ? Uuid::random() : pDown;
        }
        auto r = rendererOf(b.sheet, {plotOf(PlotKind::scatter, b.sheet, x, y), confidence, prediction,
                                      plotOf(PlotKind::line, b.sheet, x, curve)});
        // From the values themselves: the lowest and highest curve drawn within the X range.
        const double from = fixedX ? 1990 : 1960, to = fixedX ? 2000 : 2100;
        double lowest = INFINITY, highest = -INFINITY;
        for (int i = 0; i < months; ++i) {
            if (*xs[i] < from || *xs[i] > to) continue;
            for (const Cells_* c : {&data, &confidenceUp, &confidenceDown, &predictionUp})
                lowest = std::min(lowest, *(*c)[i]), highest = std::max(highest, *(*c)[i]);
            if (!toZero && !lowerGone) lowest = std::min(lowest, *predictionDown[i]);
        }
        if (fixedX) {
            r.graph.xAxis.autoScale = false;
            r.graph.xAxis.min = from;
            r.graph.xAxis.max = to;
        }
        // The data span 313 … 416.
        QVERIFY(*std::ranges::min(data) < 314 && *std::ranges::max(data) > 415);
        if (toZero) lowest = 0;

        const auto e = extentsOf(r);
        near(e.y.min, lowest, "y min");
        near(e.y.max, highest, "y max");
        const auto a = axesOf(r);
        QVERIFY2(a.y.lo <= lowest && a.y.hi >= highest, qPrintable(QString("%1 … %2").arg(a.y.lo).arg(a.y.hi)));
        QVERIFY(!a.y.major.empty());
        if (toZero) {
            QCOMPARE(a.y.lo, 0.0);
        } else {
            // Resolved round the curves: the smallest label well above zero, the range not much
            // wider than the curves' own.
            QVERIFY2(a.y.major.front() >= (fixedX ? 340 : 300), qPrintable(QString::number(a.y.major.front())));
            QVERIFY2(a.y.hi - a.y.lo < 2 * (highest - lowest), qPrintable(QString("%1 … %2").arg(a.y.lo).arg(a.y.hi)));
        }
    }

    // ---- Axes ----

    void categoryAxisOfBoxes() {
        SheetBuilder b;
        std::vector<Uuid> columns;
        for (const char* name : {"a", "b", "c", "d"}) columns.push_back(b.add({1, 2, 3}, name));
        PlotSpec box = plotOf(PlotKind::box, b.sheet, none, columns[0]);
        box.boxColumns = columns;
        auto r = rendererOf(b.sheet, {box});
        auto a = axesOf(r);
        QCOMPARE(a.x.lo, 0.5);
        QCOMPARE(a.x.hi, 4.5);
        QCOMPARE(a.x.major, (Values{1, 2, 3, 4}));
        QCOMPARE(a.x.labels, (std::vector<std::string>{"a", "b", "c", "d"}));
        QVERIFY(a.x.minor.empty());
        QCOMPARE(a.x.exponent, std::int64_t(0));

        r.graph.xAxis.autoScale = false;
        r.graph.xAxis.min = 1.5;
        r.graph.xAxis.max = 3.5;
        a = axesOf(r);
        QCOMPARE(a.x.major, (Values{2, 3}));
        QCOMPARE(a.x.labels, (std::vector<std::string>{"b", "c"}));
    }

    void categoryAxisOfTextX() {
        SheetBuilder b;
        Column x = numberColumn({});
        x.texts = TextCells(std::vector<std::optional<std::string>>{"A", "B", "C"});
        Uuid xs = b.addColumn(x);
        Uuid y = b.add({4, 5, 6});
        auto r = rendererOf(b.sheet, {plotOf(PlotKind::line, b.sheet, xs, y)});
        const auto a = axesOf(r);
        QCOMPARE(a.x.lo, 0.5);
        QCOMPARE(a.x.hi, 3.5);
        QCOMPARE(a.x.major, (Values{1, 2, 3}));
        QCOMPARE(a.x.labels, (std::vector<std::string>{"A", "B", "C"}));
    }

    // Without a right axis the first heat map locks both automatic axes to its grid's ends and
    // gives the colour bar; with one, the axes stay automatic and there is no colour bar.
    void heatMapLocksTheAxes() {
        SheetBuilder b;
        Uuid y = b.add({1, 2, 3});
        Uuid c1 = b.add({1, 2, 3}, "2"), c2 = b.add({4, 5, 6}, "7");
        PlotSpec line = plotOf(PlotKind::line, b.sheet, none, y);
        PlotSpec heat = plotOf(PlotKind::heatmap, b.sheet, none, c1);
        heat.heatmapColumns = std::vector<Uuid>{c1, c2};
        auto r = rendererOf(b.sheet, {line, heat});
        auto a = axesOf(r);
        QCOMPARE(a.colorBar, std::optional<std::size_t>(1));
        QCOMPARE(a.x.lo, 1.0);
        QCOMPARE(a.x.hi, 3.0);
        QCOMPARE(a.y.lo, 2.0);
        QCOMPARE(a.y.hi, 7.0);

        r.graph.useY2 = true;
        a = axesOf(r);
        QVERIFY(!a.colorBar);
        QCOMPARE(a.y, AxisScale::resolve(r.graph.yAxis, 1, 7, 1, 0.05));

        // A fixed axis keeps its own range.
        r.graph.useY2 = false;
        r.graph.yAxis.autoScale = false;
        r.graph.yAxis.min = 0;
        r.graph.yAxis.max = 10;
        a = axesOf(r);
        QCOMPARE(a.y.lo, 0.0);
        QCOMPARE(a.y.hi, 10.0);
        QCOMPARE(a.x.hi, 3.0);
    }

    void paddings_data() {
        QTest::addColumn<bool>("useY2");
        QTest::addColumn<bool>("labels");
        QTest::addColumn<bool>("labelsRight");
        QTest::addColumn<PlotKind>("kind");
        QTest::addColumn<double>("leftPadding");
        QTest::addColumn<double>("rightPadding");
        QTest::newRow("plain") << false << false << false << PlotKind::line << 0.05 << 0.05;
        QTest::newRow("labels on the left") << false << true << false << PlotKind::scatter << 0.14 << 0.05;
        QTest::newRow("labels on the right axis") << true << true << true << PlotKind::scatter << 0.05 << 0.14;
        QTest::newRow("right-axis flag without a right axis")
            << false << true << true << PlotKind::scatter << 0.14 << 0.05;
        QTest::newRow("bubbles") << false << false << false << PlotKind::bubble << 0.15 << 0.05;
        QTest::newRow("labels win over bubbles") << false << true << false << PlotKind::bubble << 0.14 << 0.05;
    }
    void paddings() {
        QFETCH(bool, useY2);
        QFETCH(bool, labels);
        QFETCH(bool, labelsRight);
        QFETCH(PlotKind, kind);
        QFETCH(double, leftPadding);
        QFETCH(double, rightPadding);
        SheetBuilder b;
        Uuid y = b.add({1.3, 7.9});
        PlotSpec p = plotOf(kind, b.sheet, none, y);
        p.pointLabels = labels;
        p.onRightAxis = labelsRight;
        PlotSpec other = plotOf(PlotKind::line, b.sheet, none, b.add({2.2, 3.1}));
        other.onRightAxis = !labelsRight;
        auto r = rendererOf(b.sheet, {p, other});
        r.graph.useY2 = useY2;
        const auto prep = preparedAndStacked(r);
        const auto e = r.extents(prep);
        const auto a = r.resolveAxes(prep, e);
        QCOMPARE(a.y, AxisScale::resolve(r.graph.yAxis, e.y.min, e.y.max, e.y.positiveMin, leftPadding));
        if (useY2)
            QCOMPARE(a.y2, AxisScale::resolve(r.graph.y2Axis, e.y2.min, e.y2.max, e.y2.positiveMin, rightPadding));
    }

    // A right axis without plots shows the left axis' range.
    void rightAxisFallsBackOnTheLeft() {
        SheetBuilder b;
        Uuid y = b.add({3, 17});
        auto r = rendererOf(b.sheet, {plotOf(PlotKind::line, b.sheet, none, y)});
        r.graph.useY2 = true;
        const auto a = axesOf(r);
        QCOMPARE(a.y2.lo, a.y.lo);
        QCOMPARE(a.y2.hi, a.y.hi);
        QCOMPARE(a.y2.major, a.y.major);
        QCOMPARE(a.x, AxisScale::resolve(r.graph.xAxis, 1, 2, 1, 0));
    }

    // Each of the three values falls back on its own: a right axis without positive data takes
    // the left axis' smallest positive value, but keeps its own ends.
    void rightAxisFallsBackValueByValue() {
        SheetBuilder b;
        Uuid left = b.add({2, 8}), right = b.add({-5, -1});
        PlotSpec r2 = plotOf(PlotKind::line, b.sheet, none, right);
        r2.onRightAxis = true;
        auto r = rendererOf(b.sheet, {plotOf(PlotKind::line, b.sheet, none, left), r2});
        r.graph.useY2 = true;
        const auto a = axesOf(r);
        QCOMPARE(a.y2, AxisScale::resolve(r.graph.y2Axis, -5, -1, 2, 0.05));
        r.graph.y2Axis.logScale = true;
        QCOMPARE(axesOf(r).y2, AxisScale::resolve(r.graph.y2Axis, -5, -1, 2, 0.05));
        QVERIFY(axesOf(r).y2.lo > 0);
    }

    // The mappers of a plot rectangle: X left to right, Y bottom to top, the right axis' break
    // only while the graph uses it.
    void mappers() {
        SheetBuilder b;
        auto r = rendererOf(b.sheet, {});
        r.graph.yAxis.reversed = true;
        PlotRenderer::Axes a;
        a.x.lo = 1;
        a.x.hi = 5;
        a.y.lo = 0;
        a.y.hi = 10;
        a.y2 = a.y;
        a.y2.breakRange = AxisBreak{2, 3};
        const auto m = r.mappers(a, {10, 20, 100, 50});
        QCOMPARE(m[0].start, 10.0);
        QCOMPARE(m[0].end, 110.0);
        QCOMPARE(m[1].start, 70.0);
        QCOMPARE(m[1].end, 20.0);
        QVERIFY(m[1].reversed);
        QVERIFY(!m[2].breakRange);
        r.graph.useY2 = true;
        QCOMPARE(r.mappers(a, {10, 20, 100, 50})[2].breakRange, std::optional<AxisBreak>(AxisBreak{2, 3}));
    }
};

LUMETRAX_TEST_GUILESS_MAIN(PlotRendererPrepareTest)

}  // namespace plot_renderer_prepare_test

#include "PlotRendererPrepareTest.moc"
