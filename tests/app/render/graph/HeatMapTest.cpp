// Heat maps: grids from worksheets (deleted and damaged columns, X rows, Y positions from names
// and comments, colour-scale ends), the raster (size caps, nearest cells with ties to the lower
// one, reversed axes, clear empty cells), contour lines, the colour-bar gradient, and what the
// cairo back-end makes of empty cells.
#include <QtTest>

#include <cairo.h>

#include <cmath>
#include <functional>

#include "app/render/graph/PlotFixtures.hpp"
#include "app/render/output/CairoContext.hpp"
#include "app/render/output/RecordingContext.hpp"
#include "core/analysis/Contour.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace heat_map_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

using R = RecordingContext;
using Z = std::vector<std::vector<std::optional<double>>>;
// Stands for an absent optional throughout the table below: an empty cell, a plot without an X
// column, or an expected result of no grid.
constexpr std::nullopt_t none = std::nullopt;

// One row of the table for grids(). The inputs come from a function, so each run builds its own
// project and plot, and a case can change the plot after heatPlot() has made it.
struct GridCase {
    const char* name;
    // Builds the project and the plot; the plot's worksheet is the project's first one.
    std::function<std::pair<Project, PlotSpec>()> make;
    // Empty when heatGrid() must give no grid at all, which differs from a grid holding empty
    // cells.
    std::optional<HeatGrid> expected;
};

// Builds a plot over the given columns and a project holding a copy of the builder's sheet as it
// is now, so columns must be added before this call. The first column also serves as the plot's
// ordinary column; with an empty list a random id takes its place, as front() needs at least one
// element. The list is moved into the plot only after front() has been read.
std::pair<Project, PlotSpec> heatPlot(SheetBuilder& b, std::optional<Uuid> x, std::vector<Uuid> columns) {
    PlotSpec p = plotOf(PlotKind::heatmap, b.sheet, x, columns.empty() ? Uuid::random() : columns.front());
    p.heatmapColumns = std::move(columns);
    Project project;
    project.worksheets.push_back(b.sheet);
    return {project, p};
}

// Cells are indexed by X first, then Y: with x {1, 2}, y {1, 2} and z {{1, 3}, {2, 4}}, the 3
// belongs to x 1, y 2. Each worksheet column thus runs down the inner lists at one fixed position.
HeatGrid grid(std::vector<double> x, std::vector<double> y, Z z, double zLo, double zHi) {
    return HeatGrid{std::move(x), std::move(y), std::move(z), zLo, zHi};
}

// The table is built once and lives until the program ends, so grids_data() and grids() can refer
// to the same case by index.
const std::vector<GridCase>& gridCases() {
    static const std::vector<GridCase> cases{
        {"no heat-map columns set",
         [] {
             SheetBuilder b;
             b.add({1, 2});
             auto [project, p] = heatPlot(b, none, {});
             // Unset is a different state from the empty list of the next case; both must give no
             // grid.
             p.heatmapColumns.reset();
             return std::pair{project, p};
         },
         none},
        {"an empty list",
         [] {
             SheetBuilder b;
             b.add({1, 2});
             return heatPlot(b, none, {});
         },
         none},
        {"every column deleted",
         [] {
             SheetBuilder b;
             b.add({1, 2});
             return heatPlot(b, none, {Uuid::random(), Uuid::random()});
         },
         none},
        {"a missing worksheet",
         [] {
             SheetBuilder b;
             Uuid c = b.add({1, 2});
             auto [project, p] = heatPlot(b, none, {c});
             // Only the sheet's id is changed, after the plot is made: the column id is still one
             // that exists in the project, so the sheet lookup alone decides the result.
             p.worksheetID = Uuid::random();
             return std::pair{project, p};
         },
         none},
        {"one deleted column of three: the others close up at 1 and 2",
         [] {
             SheetBuilder b;
             Uuid c1 = b.add({1, 2}), c2 = b.add({3, 4});
             return heatPlot(b, none, {c1, Uuid::random(), c2});
         },
         grid({1, 2}, {1, 2}, {{1, 3}, {2, 4}}, 1, 4)},
        {"rows without a numeric X drop out; equal X keep their order",
         [] {
             SheetBuilder b;
             // Rows 1, 4 and 5 have a finite X (3, 1, 3) and carry 10, 40 and 50. Sorting by X
             // gives 1, 3, 3 with 40, 10, 50: the two rows at 3 stay in sheet order. The infinite
             // X drops its row as well, so its 60 does not raise the upper colour end above 50.
             Column x = numberColumn({3, none, none, 1, 3, INFINITY});
             // The third row's X is text without a number, the second row's X is simply empty;
             // both rows drop out.
             x.texts = TextCells(std::vector<std::optional<std::string>>{none, none, "abc"});
             Uuid xs = b.addColumn(x);
             Uuid c = b.add({10, 20, 30, 40, 50, 60});
             return heatPlot(b, xs, {c});
         },
         grid({1, 3, 3}, {0.5, 1.5}, {{40, 40}, {10, 10}, {50, 50}}, 10, 50)},
        {"an X column shorter than the data ends the rows",
         [] {
             SheetBuilder b;
             Uuid xs = b.add({5, 6});
             // The third value has no X and is left out, so the colour range ends at 2 and not at
             // 3. The name gives Y 7, widened to 6.5 and 7.5 as for a single column.
             Uuid c = b.add({1, 2, 3}, "7");
             return heatPlot(b, xs, {c});
         },
         grid({5, 6}, {6.5, 7.5}, {{1, 1}, {2, 2}}, 1, 2)},
        {"row numbers without an X column; a shorter column has empty cells",
         [] {
             SheetBuilder b;
             // The second column is empty in row 2 because NaN is not a finite value, and in row 3
             // because it has ended. Neither cell counts towards the colour range.
             Uuid c1 = b.add({1, 2, 3}), c2 = b.add({4, NAN});
             return heatPlot(b, none, {c1, c2});
         },
         grid({1, 2, 3}, {1, 2}, {{1, 4}, {2, none}, {3, none}}, 1, 4)},
        {"Y from long names, sorted",
         [] {
             SheetBuilder b;
             // Sorting by Y moves whole columns: the order becomes a, d, c, so the first row reads
             // 1, 5, 3.
             Uuid a = b.add({1, 2}, "300 K"), c = b.add({3, 4}, "310 K"), d = b.add({5, 6}, "305 K");
             return heatPlot(b, none, {a, c, d});
         },
         grid({1, 2}, {300, 305, 310}, {{1, 5, 3}, {2, 6, 4}}, 1, 6)},
        {"Y from comments, then from the position",
         [] {
             SheetBuilder b;
             // The first column has no number in its name and takes 5 from its comment; the second
             // has none in either and takes its place in the list, 2. Sorted, the second column
             // comes first, hence {3, 1}.
             Uuid a = b.add({1, 2}, "no digits", "t=5"), c = b.add({3, 4}, "none", "nor here");
             return heatPlot(b, none, {a, c});
         },
         grid({1, 2}, {2, 5}, {{3, 1}, {4, 2}}, 1, 4)},
        {"signs, exponents and decimal commas in names",
         [] {
             SheetBuilder b;
             // The hyphen in the first name counts as a minus sign, giving -3, and the exponent
             // makes 1.5e2 into 150. A decimal comma is not understood: "2,5" reads as 2, so that
             // column sorts between the other two.
             Uuid a = b.add({1, 2}, "Scan-3"), c = b.add({3, 4}, "T = 1.5e2 K"), d = b.add({5, 6}, "2,5");
             return heatPlot(b, none, {a, c, d});
         },
         grid({1, 2}, {-3, 2, 150}, {{1, 5, 3}, {2, 6, 4}}, 1, 6)},
        {"digits other than 0-9 and overflowing numbers are no number",
         [] {
             SheetBuilder b;
             // The first name also holds an ordinary 20, yet the expected Y is the 9 of the
             // comment: a name whose leading number cannot be used is given up as a whole. The
             // second column falls back to its position, 2, and therefore sorts first.
             Uuid a = b.add({1, 2}, "\xEF\xBC\x93\xEF\xBC\x90\xEF\xBC\x90 K 20", "9"), c = b.add({3, 4}, "1e999 K", "");
             return heatPlot(b, none, {a, c});
         },
         grid({1, 2}, {2, 9}, {{3, 1}, {4, 2}}, 1, 4)},
        {"equal Y keep list order",
         [] {
             SheetBuilder b;
             // Y is 2, 1, 2 in list order. The second column moves to the front and the two at 2
             // keep their order, so the first row is 3, 1, 5; an unstable sort could swap the 1
             // and the 5.
             Uuid a = b.add({1, 2}, "run 2"), c = b.add({3, 4}, "run 1"), d = b.add({5, 6}, "run 2");
             return heatPlot(b, none, {a, c, d});
         },
         grid({1, 2}, {1, 2, 2}, {{3, 1, 5}, {4, 2, 6}}, 1, 6)},
        {"a single column is widened to two",
         [] {
             SheetBuilder b;
             // One column has no extent in Y, so its cells are repeated half a unit below and
             // above its position: 4 becomes 3.5 and 4.5.
             Uuid c = b.add({1, 2, 3}, "4");
             return heatPlot(b, none, {c});
         },
         grid({1, 2, 3}, {3.5, 4.5}, {{1, 1}, {2, 2}, {3, 3}}, 1, 3)},
        {"only one row with a finite X",
         [] {
             SheetBuilder b;
             // The NaN leaves a single row, which has no extent in X. Unlike a single column, it
             // is not widened.
             Uuid xs = b.add({1, NAN});
             Uuid c = b.add({5, 6});
             return heatPlot(b, xs, {c});
         },
         none},
        {"no finite cell",
         [] {
             SheetBuilder b;
             Uuid c = b.add({none, INFINITY, NAN});
             return heatPlot(b, none, {c});
         },
         none},
        {"equal fixed ends: zHi = zLo + 1",
         [] {
             SheetBuilder b;
             Uuid c = b.add({1, 2});
             auto [project, p] = heatPlot(b, none, {c});
             // The fixed ends replace the data range 1 to 2 even though no value lies inside them,
             // and the cells keep their own values.
             p.zMin = 10;
             p.zMax = 10;
             return std::pair{project, p};
         },
         grid({1, 2}, {0.5, 1.5}, {{1, 1}, {2, 2}}, 10, 11)},
        {"a fixed upper end below the lower one",
         [] {
             SheetBuilder b;
             Uuid c = b.add({1, 2});
             auto [project, p] = heatPlot(b, none, {c});
             // The lower end is kept and the upper one is replaced by lower plus one, 6; the ends
             // are not swapped.
             p.zMin = 5;
             p.zMax = 3;
             return std::pair{project, p};
         },
         grid({1, 2}, {0.5, 1.5}, {{1, 1}, {2, 2}}, 5, 6)},
        {"equal data values without fixed ends",
         [] {
             SheetBuilder b;
             Uuid c = b.add({7, 7});
             return heatPlot(b, none, {c});
         },
         grid({1, 2}, {0.5, 1.5}, {{7, 7}, {7, 7}}, 7, 8)},
        // One more is lost on values this large: the upper end is the next double up.
        {"equal data values of 1e300",
         [] {
             SheetBuilder b;
             Uuid c = b.add({1e300, 1e300});
             return heatPlot(b, none, {c});
         },
         grid({1, 2}, {0.5, 1.5}, {{1e300, 1e300}, {1e300, 1e300}}, 1e300, std::nextafter(1e300, INFINITY))},
    };
    return cases;
}

// A grid of nx × ny cells at x = 0, 1, 2 … and y = 0, 1, 2 …, each cell holding its x index.
HeatGrid ramp(std::size_t nx, std::size_t ny) {
    HeatGrid g;
    for (std::size_t i = 0; i < nx; ++i) g.x.push_back(static_cast<double>(i));
    for (std::size_t j = 0; j < ny; ++j) g.y.push_back(static_cast<double>(j));
    // All cells exist as empties first, so the loops below can assign by index.
    g.z.assign(nx, std::vector<std::optional<double>>(ny));
    for (std::size_t i = 0; i < nx; ++i)
        for (std::size_t j = 0; j < ny; ++j) g.z[i][j] = static_cast<double>(i);
    g.zLo = 0;
    // At least 1, so that a grid with a single X still has a colour range that is not empty; 40 X
    // values give 39.
    g.zHi = std::max<double>(static_cast<double>(nx) - 1, 1);
    return g;
}

// In grayscale red, green and blue are equal, so the expected pixel follows by hand from a value's
// place in the colour range. No contour levels are set; tests that want lines add them.
PlotSpec grayPlot() {
    PlotSpec p;
    p.kind = PlotKind::heatmap;
    p.colorMap = ColorMap::grayscale;
    return p;
}

// The pixel at (column, row) of a recorded image.
std::array<int, 4> pixel(const RGBAImage& image, int column, int row) {
    // Rows follow each other from the top without padding, four bytes per pixel. Nothing checks
    // the range, so column and row must lie inside the image. The cast makes the offset a
    // std::size_t product instead of an int one.
    const std::uint8_t* d = image.data() + (static_cast<std::size_t>(row) * image.width() + column) * 4;
    return {d[0], d[1], d[2], d[3]};
}

// Opaque gray. The expected level is 255 times the place in the colour range, cut to a whole
// number: one half gives 127, two thirds give 170.
std::array<int, 4> gray(int v) {
    return {v, v, v, 255};
}

// Draws into a recording context and returns the first image. If nothing was drawn the result is a
// default DrawImage, so nothingDrawn() inspects the recorded calls itself instead of using this
// helper.
R::DrawImage drawnImage(const HeatGrid& g, const PlotSpec& p, const PlotRenderer::Mapper& mx,
                        const PlotRenderer::Mapper& my) {
    RecordingContext ctx;
    PlotRenderer::drawHeatmap(g, p, mx, my, ctx);
    auto images = ctx.callsOf<R::DrawImage>();
    return images.empty() ? R::DrawImage{} : images.front();
}

}  // namespace

// Qt Test runs each private slot as a test; a slot with a partner ending in _data runs once per
// row of that partner's table. Apart from the constant case table the tests share no state, so
// their order does not matter.
class HeatMapTest : public QObject {
    Q_OBJECT
private slots:
    void grids_data() {
        // Only the index passes through Qt's table, so GridCase needs no registration as a meta
        // type.
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < gridCases().size(); ++i) QTest::newRow(gridCases()[i].name) << static_cast<int>(i);
    }
    void grids() {
        QFETCH(int, index);
        const GridCase& c = gridCases()[index];
        auto [project, plot] = c.make();
        std::optional<HeatGrid> got = PlotRenderer::heatGrid(plot, project);
        // This comes first because the fields below are read from both optionals; when both are
        // empty, there is nothing left to compare.
        QCOMPARE(got.has_value(), c.expected.has_value());
        if (!got) return;
        QCOMPARE(got->x, c.expected->x);
        QCOMPARE(got->y, c.expected->y);
        QCOMPARE(got->z, c.expected->z);
        QCOMPARE(got->zLo, c.expected->zLo);
        QCOMPARE(got->zHi, c.expected->zHi);
        // (QCOMPARE of doubles allows a relative 10^-12: the upper end must lie above the lower.)
        QVERIFY(got->zHi > got->zLo);
    }

    // The width is one pixel per X value up to 1600. The height is four rows per Y value, but at
    // least 64 and at most 800: 16 values give 64, 17 give 68, and 300 would give 1200 and are
    // capped.
    void rasterSize_data() {
        QTest::addColumn<int>("nx");
        QTest::addColumn<int>("ny");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("3 × 2 cells") << 3 << 2 << 3 << 64;
        QTest::newRow("16 Y values still 64 rows") << 2 << 16 << 2 << 64;
        QTest::newRow("17 Y values: four rows each") << 40 << 17 << 40 << 68;
        QTest::newRow("capped at 1600 × 800") << 5000 << 300 << 1600 << 800;
    }
    void rasterSize() {
        QFETCH(int, nx);
        QFETCH(int, ny);
        QFETCH(int, width);
        QFETCH(int, height);
        const HeatGrid g = ramp(nx, ny);
        // The Y mapper runs from 300 up the page to 20, as page coordinates grow downwards. The
        // image rectangle must still have a positive height, 300 - 20 = 280.
        const auto mx = linear(0, nx - 1, 10, 410), my = linear(0, ny - 1, 300, 20);
        const R::DrawImage d = drawnImage(g, grayPlot(), mx, my);
        QCOMPARE(d.image.width(), width);
        QCOMPARE(d.image.height(), height);
        QVERIFY(d.smooth);
        // From the centre of the first cell to the centre of the last.
        QCOMPARE(d.rect, (Rect{10, 20, 400, 280}));
    }

    // x = 0, 2, 3 in three pixel columns sampled at 0.5, 1.5, 2.5: 1.5 is nearer to 2, and 2.5
    // lies halfway between 2 and 3 and goes to the lower index.
    void nearestCellsAndTies() {
        // Both Y values of each column hold the same number, so any pixel row shows the choice of
        // X cell alone.
        HeatGrid g{{0, 2, 3}, {0, 1}, {{0.0, 0.0}, {1.0, 1.0}, {2.0, 2.0}}, 0, 2};
        const R::DrawImage d = drawnImage(g, grayPlot(), linear(0, 3, 0, 300), linear(0, 1, 100, 0));
        QCOMPARE(d.image.width(), 3);
        QCOMPARE(pixel(d.image, 0, 0), gray(0));
        QCOMPARE(pixel(d.image, 1, 0), gray(127));  // t = 0.5 truncates to 127
        // A tie that went to the upper index would pick value 2, the top of the range, and give
        // 255.
        QCOMPARE(pixel(d.image, 2, 0), gray(127));
    }

    // The top pixel row holds the last Y; a reversed axis turns the raster the other way.
    void orientationFollowsTheAxes() {
        // The values 0, 1, 2 and 3 over the range 0 to 3 become grays 0, 85, 170 and 255, so a
        // single pixel tells which cell it came from. The raster is 2 × 64 pixels, which makes row
        // 63 the bottom one.
        HeatGrid g{{0, 1}, {0, 1}, {{0.0, 1.0}, {2.0, 3.0}}, 0, 3};
        const auto mx = linear(0, 1, 0, 100), my = linear(0, 1, 100, 0);
        const R::DrawImage plain = drawnImage(g, grayPlot(), mx, my);
        QCOMPARE(pixel(plain.image, 0, 0), gray(85));    // x 0, y 1: value 1
        QCOMPARE(pixel(plain.image, 1, 63), gray(170));  // x 1, y 0: value 2
        auto rx = mx;
        rx.reversed = true;
        const R::DrawImage reversed = drawnImage(g, grayPlot(), rx, my);
        QCOMPARE(pixel(reversed.image, 0, 0), gray(255));  // x 1, y 1: value 3
        auto ry = my;
        ry.reversed = true;
        const R::DrawImage upside = drawnImage(g, grayPlot(), mx, ry);
        QCOMPARE(pixel(upside.image, 0, 0), gray(0));
        // The rectangle is the same as for an axis that is not reversed: the flip is made in the
        // pixels, not through a negative height.
        QCOMPARE(upside.rect, (Rect{0, 0, 100, 100}));
    }

    void emptyCellsAreClear() {
        // The cell at x 0, y 1 is explicitly empty; the resize below removes the one at x 1, y 1.
        // Both lie at the top, so pixel row 0 must be clear in both columns while row 63 shows the
        // values 0 and 2.
        HeatGrid g{{0, 1}, {0, 1}, {{0.0, std::nullopt}, {2.0, 3.0}}, 0, 3};
        // A row shorter than the Y list counts as empty cells as well.
        g.z[1].resize(1);
        const R::DrawImage d = drawnImage(g, grayPlot(), linear(0, 1, 0, 100), linear(0, 1, 100, 0));
        QCOMPARE(pixel(d.image, 0, 0), (std::array<int, 4>{255, 255, 255, 0}));
        QCOMPARE(pixel(d.image, 1, 0), (std::array<int, 4>{255, 255, 255, 0}));
        QCOMPARE(pixel(d.image, 0, 63), gray(0));
        QCOMPARE(pixel(d.image, 1, 63), gray(170));
    }

    // Values beyond the colour range take the end colours.
    void valuesOutsideTheRangeClamp() {
        HeatGrid g{{0, 1}, {0, 1}, {{-5.0, -5.0}, {9.0, 9.0}}, 0, 4};
        const R::DrawImage d = drawnImage(g, grayPlot(), linear(0, 1, 0, 100), linear(0, 1, 100, 0));
        QCOMPARE(pixel(d.image, 0, 10), gray(0));
        QCOMPARE(pixel(d.image, 1, 10), gray(255));
    }

    void nothingDrawn_data() {
        QTest::addColumn<PlotRenderer::Mapper>("mx");
        QTest::addColumn<PlotRenderer::Mapper>("my");
        QTest::addColumn<bool>("emptyGrid");
        // The grid starts at x 0, which has no logarithm, so the left edge of the image has no
        // position on the page.
        QTest::newRow("an end that does not map") << logarithmic(1, 10, 0, 100) << linear(0, 1, 100, 0) << false;
        QTest::newRow("half a point wide") << linear(0, 1, 0, 0.5) << linear(0, 1, 100, 0) << false;
        QTest::newRow("half a point high") << linear(0, 1, 0, 100) << linear(0, 1, 0.5, 0) << false;
        QTest::newRow("an empty grid") << linear(0, 1, 0, 100) << linear(0, 1, 100, 0) << true;
        QTest::newRow("fewer rows of cells than x values") << linear(0, 1, 0, 100) << linear(0, 1, 100, 0) << false;
    }
    void nothingDrawn() {
        QFETCH(PlotRenderer::Mapper, mx);
        QFETCH(PlotRenderer::Mapper, my);
        QFETCH(bool, emptyGrid);
        HeatGrid g{{0, 1}, {0, 1}, {{0.0, 1.0}, {2.0, 3.0}}, 0, 3};
        if (emptyGrid) g = HeatGrid{};
        // The row is recognised by the start of its name in nothingDrawn_data(), so the two must
        // be changed together. Dropping the last list leaves two X values with one list of cells.
        if (QByteArray(QTest::currentDataTag()).startsWith("fewer")) g.z.pop_back();
        PlotSpec p = grayPlot();
        // With levels set, the empty call list also proves that no contour lines or saved states
        // are left behind when the image is skipped.
        p.contourLevels = 3;
        RecordingContext ctx;
        PlotRenderer::drawHeatmap(g, p, mx, my, ctx);
        QVERIFY(ctx.calls().empty());
    }

    // Three levels over 0...4 lie at 1, 2 and 3; every segment of the three goes into one path
    // stroked once in translucent black.
    void contourLines() {
        // Each cell holds the sum of its two indices. The levels 1, 2 and 3 therefore pass exactly
        // through grid points, and the lines run diagonally across the map.
        HeatGrid g{{0, 1, 2}, {0, 1, 2}, {{0.0, 1.0, 2.0}, {1.0, 2.0, 3.0}, {2.0, 3.0, 4.0}}, 0, 4};
        PlotSpec p = grayPlot();
        p.contourLevels = 3;
        const auto mx = linear(0, 2, 0, 200), my = linear(0, 2, 200, 0);
        RecordingContext ctx;
        PlotRenderer::drawHeatmap(g, p, mx, my, ctx);
        std::vector<Contour::Segment> expected;
        QCOMPARE(Contour::levels(0, 4, 3), (std::vector<double>{1, 2, 3}));
        // The segments are gathered in rising level order because the comparison below goes by
        // index: the drawing must emit them in this same order, one move and one line each.
        for (double level : {1.0, 2.0, 3.0})
            for (const Contour::Segment& s : Contour::segments(g.x, g.y, g.z, level)) expected.push_back(s);
        QVERIFY(!expected.empty());
        const auto moves = ctx.callsOf<R::Move>();
        const auto lines = ctx.callsOf<R::AddLine>();
        QCOMPARE(moves.size(), expected.size());
        QCOMPARE(lines.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(moves[i].to, (Point{*mx.map(expected[i].x1), *my.map(expected[i].y1)}));
            QCOMPARE(lines[i].to, (Point{*mx.map(expected[i].x2), *my.map(expected[i].y2)}));
        }
        QCOMPARE(ctx.callsOf<R::StrokePath>().size(), std::size_t(1));
        QCOMPARE(ctx.callsOf<R::SetStrokeColor>().front().color, (Color{0, 0, 0, 0.65}));
        QCOMPARE(ctx.callsOf<R::SetLineWidth>().front().width, 0.5);
        // Image first, then the lines inside one saved state.
        QVERIFY(std::holds_alternative<R::DrawImage>(ctx.calls()[0]));
        QVERIFY(std::holds_alternative<R::SaveGState>(ctx.calls()[1]));
        QVERIFY(std::holds_alternative<R::RestoreGState>(ctx.calls().back()));
    }

    void contourLevelsFollowAFixedColourRange() {
        HeatGrid g{{0, 1}, {0, 1}, {{0.0, 1.0}, {1.0, 2.0}}, 0, 20};
        PlotSpec p = grayPlot();
        p.contourLevels = 1;  // at 10: above every value, so no segment
        RecordingContext ctx;
        PlotRenderer::drawHeatmap(g, p, linear(0, 1, 0, 100), linear(0, 1, 100, 0), ctx);
        QVERIFY(ctx.callsOf<R::Move>().empty());
        // The stroke is still issued once, on an empty path. Only a level count that is unset,
        // zero or negative leaves the line drawing out altogether, as noContourLevels() checks.
        QCOMPARE(ctx.callsOf<R::StrokePath>().size(), std::size_t(1));
    }

    // The level count comes from the project file: a huge one draws 200 levels, not billions.
    void contourLevelsAreBounded() {
        HeatGrid g{{0, 1}, {0, 1}, {{0.0, 0.0}, {1.0, 1.0}}, 0, 1};
        PlotSpec p = grayPlot();
        // This is more than a 32-bit signed int can hold. Narrowed to one it would typically
        // become -294967296, which draws no lines like any negative count, and the test would fail
        // with 0 moves.
        p.contourLevels = 4'000'000'000;
        RecordingContext ctx;
        PlotRenderer::drawHeatmap(g, p, linear(0, 1, 0, 100), linear(0, 1, 100, 0), ctx);
        // Every level strictly inside 0 … 1 crosses the ramp once.
        QCOMPARE(ctx.callsOf<R::Move>().size(), std::size_t(200));
    }

    void noContourLevels_data() {
        // The number is ignored in the row where "set" is false; there the field keeps its
        // default.
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("set");
        QTest::newRow("unset") << 0 << false;
        QTest::newRow("zero") << 0 << true;
        QTest::newRow("negative") << -2 << true;
    }
    void noContourLevels() {
        QFETCH(int, levels);
        QFETCH(bool, set);
        HeatGrid g{{0, 1, 2}, {0, 1, 2}, {{0.0, 1.0, 2.0}, {1.0, 2.0, 3.0}, {2.0, 3.0, 4.0}}, 0, 4};
        PlotSpec p = grayPlot();
        if (set) p.contourLevels = levels;
        RecordingContext ctx;
        PlotRenderer::drawHeatmap(g, p, linear(0, 2, 0, 100), linear(0, 2, 100, 0), ctx);
        // Exactly one call means that not even a saved state follows the image.
        QCOMPARE(ctx.calls().size(), std::size_t(1));
        QVERIFY(std::holds_alternative<R::DrawImage>(ctx.calls()[0]));
    }

    // Without a colour map a heat map is drawn in viridis.
    void viridisByDefault() {
        HeatGrid g{{0, 1}, {0, 1}, {{0.0, 0.0}, {1.0, 1.0}}, 0, 1};
        // Left at its defaults on purpose, with no colour map chosen.
        PlotSpec p;
        const R::DrawImage d = drawnImage(g, p, linear(0, 1, 0, 100), linear(0, 1, 100, 0));
        const ColorMapRGB hi = rgb(ColorMap::viridis, 1.0);
        QCOMPARE(pixel(d.image, 1, 0),
                 (std::array<int, 4>{int(std::floor(255 * hi.red)), int(std::floor(255 * hi.green)),
                                     int(std::floor(255 * hi.blue)), 255}));
    }

    void colourBar_data() {
        QTest::addColumn<ColorMap>("map");
        QTest::newRow("grayscale") << ColorMap::grayscale;
        QTest::newRow("inferno") << ColorMap::inferno;
        QTest::newRow("coolwarm") << ColorMap::coolwarm;
    }
    void colourBar() {
        QFETCH(ColorMap, map);
        std::optional<RGBAImage> image = PlotRenderer::colorBarImage(map);
        QVERIFY(image);
        QCOMPARE(image->width(), 1);
        QCOMPARE(image->height(), 256);
        for (int k : {0, 100, 255}) {
            // Row 0 is the top of the bar and takes the high end of the map; row 255 takes the low
            // end. Row 100 lies at 155/255.
            const ColorMapRGB c = rgb(map, (255.0 - k) / 255.0);
            QCOMPARE(pixel(*image, 0, k),
                     (std::array<int, 4>{int(std::floor(255 * c.red)), int(std::floor(255 * c.green)),
                                         int(std::floor(255 * c.blue)), 255}));
        }
        // The loop above takes its expected colours from rgb() itself. These fixed numbers check
        // the direction of the bar and the rounding without it.
        if (map == ColorMap::grayscale) {
            QCOMPARE(pixel(*image, 0, 0), gray(255));
            QCOMPARE(pixel(*image, 0, 255), gray(0));
            QCOMPARE(pixel(*image, 0, 128), gray(127));  // 127/255 of white, truncated
        }
    }

    // Through cairo an empty cell shows what lies beneath: clear on a clear surface, the red page
    // under it on a red one; no white and no white fringe at the edges of its neighbours.
    void emptyCellsAreClearThroughCairo() {
        // 3 × 3 cells, the middle one empty, drawn 300 × 300 points from cell centre to centre.
        HeatGrid g{{0, 1, 2}, {0, 1, 2}, {}, 0, 8};
        // The three raster columns are each 100 points wide and centred at 60, 160 and 260,
        // although the cell centres map to 10, 160 and 310. The points probed below are chosen by
        // these pixel centres.
        g.z = {{0.0, 1.0, 2.0}, {3.0, std::nullopt, 5.0}, {6.0, 7.0, 8.0}};
        PlotSpec p;
        p.colorMap = ColorMap::viridis;
        for (bool redPage : {false, true}) {
            // A new cairo image surface starts fully transparent, so without the red page any
            // colour found comes from the heat map.
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 320, 320);
            cairo_t* cr = cairo_create(surface);
            {
                // The inner block ends the context before the pixels are read and before the
                // cairo_t it draws on is destroyed.
                CairoContext ctx(cr);
                if (redPage) {
                    ctx.setFillColor({1, 0, 0, 1});
                    ctx.fill({0, 0, 320, 320});
                }
                PlotRenderer::drawHeatmap(g, p, linear(0, 2, 10, 310), linear(0, 2, 310, 10), ctx);
            }
            // Cairo requires a flush before the pixel memory is read directly, as drawing may
            // still be pending.
            cairo_surface_flush(surface);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            auto argb = [&](int x, int y) {
                // Cairo stores ARGB32 as a 32-bit word in the machine's byte order, so reading
                // whole words puts alpha in the top eight bits on any machine. The stride is in
                // bytes and may exceed four times the width.
                return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
            };
            // The middle cell's centre shows only what lies beneath.
            QCOMPARE(argb(160, 160), redPage ? 0xFFFF0000u : 0u);
            // Between it and its left neighbour (value 1, a dark violet) the smoothing blends the
            // violet into clear, never into white: green stays low, straight or over red.
            const std::uint32_t between = argb(125, 160);
            const double alpha = (between >> 24) / 255.0, green = ((between >> 8) & 0xFF) / 255.0;
            // On the clear surface this shows that the neighbour's colour does reach this point,
            // and it guards the division below. On the red page the result is opaque anyway.
            QVERIFY(alpha > 0);
            // Cairo's colours are premultiplied by alpha, so on the clear surface green is divided
            // by alpha to get the straight colour. The red page adds no green and needs no
            // division. White mixed in would raise green in both cases.
            QVERIFY2((redPage ? green : green / alpha) < 0.3, qPrintable(QString::number(between, 16)));
            // A filled cell is opaque.
            QCOMPARE(argb(60, 60) >> 24, 0xFFu);
            // For looking at the result by eye: the variable names the directory for the two PNG
            // files. No check depends on it.
            if (qEnvironmentVariableIsSet("LUMETRAX_RENDER_OUT")) {
                const QByteArray out = qgetenv("LUMETRAX_RENDER_OUT") + (redPage ? "/heatmap-red.png" : "/heatmap.png");
                cairo_surface_write_to_png(surface, out.constData());
            }
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
    }
};

// The class with Q_OBJECT is defined in a source file, so its meta-object code arrives through the
// .moc include at the end, which has to follow the class definition.
LUMETRAX_TEST_GUILESS_MAIN(HeatMapTest)

}  // namespace heat_map_test

#include "HeatMapTest.moc"
