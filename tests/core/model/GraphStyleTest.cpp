// Style transfer: graph-level fields, the axis merge, plot pairing and kinds, the 3D view rule.
#include <gtest/gtest.h>

#include "core/model/GraphStyle.hpp"

namespace graph_style_test {

using namespace lumetrax;

namespace {

// The position drives the style values, so plots at different positions can be told apart:
// position 3 gives line width 4, symbol size 8 and an unfilled symbol, position 4 gives 5, 9 and a
// filled one. The identifiers are random, so a data reference taken from the wrong plot shows up
// as inequality.
PlotSpec plotOf(PlotKind kind, std::int64_t position) {
    return PlotSpec(Uuid::random(), Uuid::random(), Uuid::random(), Uuid::random(), Uuid::random(), kind,
                    RGBAColor::palette(position), 1 + static_cast<double>(position), LineStyle::solid,
                    symbolCycle(position), 5 + static_cast<double>(position), position % 2 == 0, false, "", 0);
}

// Positions run on from firstPosition: three kinds starting at 3 get the positions 3, 4 and 5,
// hence the line widths 4, 5 and 6. Give source and target different starting positions, or their
// styles come out alike and a transfer can't be seen.
Graph graphOf(std::vector<PlotKind> kinds, std::int64_t firstPosition) {
    // A copy of the shared placeholder; it needs its own identifier because the placeholder
    // returns the same one on every call.
    Graph g = Graph::placeholder();
    g.id = Uuid::random();
    g.name = "G" + std::to_string(firstPosition);
    for (std::size_t i = 0; i < kinds.size(); ++i)
        g.plots.push_back(plotOf(kinds[i], firstPosition + static_cast<std::int64_t>(i)));
    return g;
}

// A source whose every graph-level setting differs from the placeholder's.
Graph styledSource(std::vector<PlotKind> kinds) {
    // Position 5 keeps these plots clear of the targets that start at 0: the first has line width
    // 6 against 1 and symbol size 10 against 5.
    Graph s = graphOf(std::move(kinds), 5);
    s.title = "Source title";
    s.showTitle = true;
    s.widthCM = 8.5;
    s.heightCM = 6;
    s.fontName = "Times";
    s.fontSize = 7;
    s.legend = LegendSpec(false, LegendPosition::custom, true, 0.3, 0.4);
    s.equalAspect = true;
    s.topAxis = TopAxis(AxisTransform::nmToEV);
    // The second Y axis, the insets and the folder must stay behind in a transfer. They are set
    // here so that a wrongly copied one would be noticed.
    s.useY2 = true;
    s.insets = std::vector<Inset>{Inset(Uuid::random(), Uuid::random(), 0.1, 0.1, 0.3, 0.3)};
    s.folderID = Uuid::random();
    return s;
}

// Compares the six style fields that travel whatever the kinds are. The kind itself is left to the
// callers, because it follows a rule of its own.
void expectStyledLike(const PlotSpec& result, const PlotSpec& source) {
    EXPECT_EQ(result.color, source.color);
    EXPECT_EQ(result.lineWidth, source.lineWidth);
    EXPECT_EQ(result.lineStyle, source.lineStyle);
    EXPECT_EQ(result.symbol, source.symbol);
    EXPECT_EQ(result.symbolSize, source.symbolSize);
    EXPECT_EQ(result.symbolFilled, source.symbolFilled);
}

}  // namespace

TEST(GraphStyle, InterchangeableKinds) {
    EXPECT_EQ(GraphStyle::interchangeable(),
              (std::set<PlotKind>{PlotKind::line, PlotKind::scatter, PlotKind::lineSymbol, PlotKind::column,
                                  PlotKind::area, PlotKind::stick, PlotKind::step}));
    // Compares addresses, not contents: both calls must return the same set object, not a new one
    // built per call.
    EXPECT_EQ(&GraphStyle::interchangeable(), &GraphStyle::interchangeable());
}

// The source has no plots here, so whatever changes in the result comes from the graph-level
// fields alone.
TEST(GraphStyle, GraphLevelFields) {
    const Graph source = styledSource({});
    Graph target = graphOf({PlotKind::line}, 0);
    // The source has no annotations, so a transfer that copied them would wipe this one out.
    target.annotations = std::vector<Annotation>{
        Annotation(Uuid::random(), AnnotationKind::arrow, 1, 2, 3, 4, "A", RGBAColor::black, 1, LineStyle::solid, 1)};
    // An empty list rather than none. The source has one inset, so the later comparison fails both
    // if that is copied and if the empty list turns into none.
    target.insets = std::vector<Inset>{};
    target.folderID = Uuid::random();
    // A stored false, so the true expected below can only come from the source.
    target.equalAspect = false;

    const Graph r = GraphStyle::apply(source, target, true);
    EXPECT_EQ(r.widthCM, 8.5);
    EXPECT_EQ(r.heightCM, 6);
    EXPECT_EQ(r.fontName, "Times");
    EXPECT_EQ(r.fontSize, 7);
    EXPECT_TRUE(r.showTitle);
    EXPECT_EQ(r.title, "Source title");  // the target had none
    EXPECT_EQ(r.legend, source.legend);
    EXPECT_EQ(r.equalAspect, std::optional<bool>(true));
    EXPECT_EQ(r.topAxis, source.topAxis);
    // Kept from the target; a source without plots leaves the plots alone.
    EXPECT_EQ(r.id, target.id);
    EXPECT_EQ(r.name, target.name);
    // The source has this switched on and the target has it off, so false shows that the target's
    // setting was kept.
    EXPECT_FALSE(r.useY2);
    EXPECT_EQ(r.insets, target.insets);
    EXPECT_EQ(r.annotations, target.annotations);
    EXPECT_EQ(r.folderID, target.folderID);
    EXPECT_EQ(r.plots, target.plots);

    // The source's title only fills an empty one; once the target has its own title, it wins.
    target.title = "Mine";
    EXPECT_EQ(GraphStyle::apply(source, target, false).title, "Mine");

    // A source without equalAspect clears it; one without a top axis keeps the target's.
    Graph plain = graphOf({}, 0);
    // Both fields need a value in the target first, otherwise clearing the one and keeping the
    // other could not be told from doing nothing.
    target.equalAspect = true;
    target.topAxis = TopAxis(AxisTransform::wavenumberToNm);
    const Graph cleared = GraphStyle::apply(plain, target, false);
    // This tests the optional itself, so a stored false would fail as well: the field must be
    // absent.
    EXPECT_FALSE(cleared.equalAspect);
    EXPECT_EQ(cleared.topAxis, target.topAxis);
}

// The reverse of a source without plots: the source's plot is not added to an empty target, while
// the page settings still arrive.
TEST(GraphStyle, TargetWithoutPlotsGetsGraphStyleOnly) {
    const Graph source = styledSource({PlotKind::line});
    Graph target = graphOf({}, 0);
    const Graph r = GraphStyle::apply(source, target, false);
    EXPECT_TRUE(r.plots.empty());
    EXPECT_EQ(r.widthCM, 8.5);
}

// The parameter says whether the axis ranges travel along with the style.
class GraphStyleAxis : public testing::TestWithParam<bool> {};

TEST_P(GraphStyleAxis, MergesByTheAxisRule) {
    const bool ranges = GetParam();
    // Each of the eleven arguments differs from the target's below, so every assertion can tell
    // which side a value came from.
    AxisSpec source("Source", true, -5, 5, true, 1, 4, true, true, true, false);
    // The break belongs to the range group: its three fields follow the parameter just as the
    // limits and the step do.
    source.breakEnabled = true;
    source.breakFrom = 1;
    source.breakTo = 2;
    source.customTicks = "0, 1";
    source.labelsHidden = true;
    AxisSpec target("", false, 0, 10, false, 2.5, 1, false, false, false, true);

    const AxisSpec r = GraphStyle::axis(source, target, ranges);
    // Picks the side that must supply the range fields. With true the expected limits are -5 to 5
    // with step 1, with false they are 0 to 10 with step 2.5.
    const AxisSpec& range = ranges ? source : target;
    EXPECT_EQ(r.title, "Source");
    EXPECT_EQ(r.autoScale, range.autoScale);
    EXPECT_EQ(r.min, range.min);
    EXPECT_EQ(r.max, range.max);
    EXPECT_EQ(r.autoStep, range.autoStep);
    EXPECT_EQ(r.step, range.step);
    EXPECT_EQ(r.breakEnabled, range.breakEnabled);
    EXPECT_EQ(r.breakFrom, range.breakFrom);
    EXPECT_EQ(r.breakTo, range.breakTo);
    // From here on the source's values are expected in both runs, for example 4 minor ticks and
    // not the target's 1, because these fields are style and not range.
    EXPECT_EQ(r.minorCount, 4);
    EXPECT_TRUE(r.reversed);
    EXPECT_TRUE(r.logScale);
    EXPECT_TRUE(r.showGrid);
    EXPECT_FALSE(r.ticksInward);
    EXPECT_EQ(r.customTicks, source.customTicks);
    EXPECT_EQ(r.labelsHidden, source.labelsHidden);

    target.title = "Mine";
    EXPECT_EQ(GraphStyle::axis(source, target, ranges).title, "Mine");

    // The graph's three axes all follow the rule.
    Graph s = graphOf({}, 0), t = graphOf({}, 1);
    // One source axis and one target axis serve all three places, so a single expected value is
    // enough to check x, y and y2.
    s.xAxis = s.yAxis = s.y2Axis = source;
    t.xAxis = t.yAxis = t.y2Axis = target;
    const Graph g = GraphStyle::apply(s, t, ranges);
    // Worked out after the target's title became "Mine", so that title is part of what each of the
    // three axes must show.
    const AxisSpec expected = GraphStyle::axis(source, target, ranges);
    EXPECT_EQ(g.xAxis, expected);
    EXPECT_EQ(g.yAxis, expected);
    EXPECT_EQ(g.y2Axis, expected);
}

// Runs the test body twice, once with false and once with true.
INSTANTIATE_TEST_SUITE_P(Ranges, GraphStyleAxis, testing::Bool());

// Target plot i takes its style from source plot i modulo the number of source plots. With two
// sources and three targets, the third target goes back to source 0 and gets line width 4, not the
// 6 of the plot that was cut off.
TEST(GraphStyle, PlotsPairByPositionReusingTheSourceInTurn) {
    const Graph source = graphOf({PlotKind::line, PlotKind::scatter, PlotKind::step}, 3);
    Graph shortSource = source;
    // Cuts only the copy, so the full source stays available for the comparisons and for the
    // second half of the test.
    shortSource.plots.resize(2);
    const Graph target = graphOf({PlotKind::line, PlotKind::line, PlotKind::line}, 0);

    const Graph r = GraphStyle::apply(shortSource, target, false);
    ASSERT_EQ(r.plots.size(), 3u);
    expectStyledLike(r.plots[0], source.plots[0]);
    expectStyledLike(r.plots[1], source.plots[1]);
    expectStyledLike(r.plots[2], source.plots[0]);
    EXPECT_EQ(r.plots[1].kind, PlotKind::scatter);
    // The kind follows the same pairing as the style: source 0 is a line, so the third plot
    // remains one.
    EXPECT_EQ(r.plots[2].kind, PlotKind::line);

    // Extra source plots are ignored.
    Graph one = graphOf({PlotKind::area}, 0);
    const Graph r1 = GraphStyle::apply(source, one, false);
    ASSERT_EQ(r1.plots.size(), 1u);
    // The area plot becomes a line because its partner is the first source plot and both kinds are
    // interchangeable.
    EXPECT_EQ(r1.plots[0].kind, PlotKind::line);
}

TEST(GraphStyle, PlotKeepsItsDataAndOwnSettings) {
    Graph source = graphOf({PlotKind::line}, 4);
    // A reference into the source, so the later write to fillOpacity still reaches the graph being
    // applied. Adding plots to the source after this could leave it dangling.
    PlotSpec& s = source.plots[0];
    // None of the values from here to the size column may arrive in the result; they are set so
    // that a leak would break the final comparison.
    s.onRightAxis = true;
    s.legendName = "source legend";
    s.offsetY = 3;
    s.offsetX = 4;
    s.zMin = -1;
    s.zMax = 1;
    s.colorBarTitle = "z";
    s.pointLabels = true;
    s.labelsBelow = true;
    s.sizeColumnID = Uuid::random();

    Graph target = graphOf({PlotKind::scatter}, 0);
    PlotSpec& t = target.plots[0];
    t.legendName = "mine";
    t.fillToColumnID = Uuid::random();
    t.barWidth = 0.5;
    t.fillOpacity = 0.2;
    s.fillOpacity = 0.9;  // present in the source: taken; barWidth absent there: kept

    // Ranges are switched on, and still zMin and zMax stay behind: that switch does not cover a
    // plot's own Z limits.
    const PlotSpec r = GraphStyle::apply(source, target, true).plots[0];
    // Starts from the target and changes only what should travel. Comparing whole plots then also
    // proves that nothing else moved, including the identifiers, the legend name and the bar width
    // of 0.5. A new plot field that travels has to be added here.
    PlotSpec expected = t;
    expected.kind = PlotKind::line;
    expected.color = s.color;
    expected.lineWidth = s.lineWidth;
    expected.lineStyle = s.lineStyle;
    expected.symbol = s.symbol;
    expected.symbolSize = s.symbolSize;
    expected.symbolFilled = s.symbolFilled;
    expected.fillOpacity = 0.9;
    EXPECT_EQ(r, expected);
}

// One pairing of kinds with its expected outcome. In each case listed below, the kind settings
// travel exactly when the resulting kind equals the source's.
struct KindCase {
    const char* name;
    PlotKind target;
    PlotKind source;
    PlotKind result;
    bool kindSettingsTravel;
};

class GraphStyleKind : public testing::TestWithParam<KindCase> {};

TEST_P(GraphStyleKind, KindAndKindSettings) {
    const KindCase& c = GetParam();
    Graph source = graphOf({c.source}, 2);
    PlotSpec& s = source.plots[0];
    // These settings are given to every source, even to a line, so that only the kind rule decides
    // whether they arrive.
    s.colorMap = ColorMap::inferno;
    s.contourLevels = 12;
    s.showPoints = true;
    s.innerRadius = 0.4;
    s.meshLines = false;
    s.dropLines = true;
    s.colorByZ = false;
    // Not part of the kind settings: the bar width is expected to travel in every case, even from
    // a line to a heatmap.
    s.barWidth = 0.6;
    Graph target = graphOf({c.target}, 0);
    // The target has a colour map and none of the other kind settings, so the branch without
    // travel can check both a value that is kept and fields that stay absent.
    target.plots[0].colorMap = ColorMap::grayscale;

    const PlotSpec r = GraphStyle::apply(source, target, false).plots[0];
    EXPECT_EQ(r.kind, c.result);
    expectStyledLike(r, s);
    EXPECT_EQ(r.barWidth, std::optional<double>(0.6));
    if (c.kindSettingsTravel) {
        EXPECT_EQ(r.colorMap, s.colorMap);
        EXPECT_EQ(r.contourLevels, s.contourLevels);
        EXPECT_EQ(r.showPoints, s.showPoints);
        EXPECT_EQ(r.innerRadius, s.innerRadius);
        EXPECT_EQ(r.meshLines, s.meshLines);
        EXPECT_EQ(r.dropLines, s.dropLines);
        EXPECT_EQ(r.colorByZ, s.colorByZ);
    } else {
        EXPECT_EQ(r.colorMap, std::optional<ColorMap>(ColorMap::grayscale));
        EXPECT_FALSE(r.contourLevels);
        EXPECT_FALSE(r.showPoints);
        EXPECT_FALSE(r.innerRadius);
        // The source holds false here. Since the optional itself is tested, a copied false would
        // count as present and fail, so this does catch a leak.
        EXPECT_FALSE(r.meshLines);
        EXPECT_FALSE(r.dropLines);
        EXPECT_FALSE(r.colorByZ);
    }
}

// Heatmap and stacked column lie outside the interchangeable set, so a pairing with them leaves
// the target's kind alone in either direction. Equal kinds such as surface or pie need not be in
// the set for their settings to travel. The case names become part of the test names, so keep them
// to letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, GraphStyleKind,
    testing::Values(KindCase{"scatterFromLine", PlotKind::scatter, PlotKind::line, PlotKind::line, true},
                    KindCase{"heatmapFromLine", PlotKind::heatmap, PlotKind::line, PlotKind::heatmap, false},
                    KindCase{"lineFromHeatmap", PlotKind::line, PlotKind::heatmap, PlotKind::line, false},
                    KindCase{"stackedFromColumn", PlotKind::stackedColumn, PlotKind::column, PlotKind::stackedColumn,
                             false},
                    KindCase{"columnFromStacked", PlotKind::column, PlotKind::stackedColumn, PlotKind::column, false},
                    KindCase{"surfaceFromSurface", PlotKind::surface3D, PlotKind::surface3D, PlotKind::surface3D, true},
                    KindCase{"pieFromPie", PlotKind::pie, PlotKind::pie, PlotKind::pie, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A setting missing from the source does not erase the target's, and a stored false counts as a
// setting of its own.
TEST(GraphStyle, SameKindKeepsOwnSettingsWhereSourceHasNone) {
    Graph source = graphOf({PlotKind::surface3D}, 1);
    Graph target = graphOf({PlotKind::surface3D}, 0);
    target.plots[0].colorMap = ColorMap::plasma;
    target.plots[0].meshLines = false;
    const PlotSpec r = GraphStyle::apply(source, target, false).plots[0];
    EXPECT_EQ(r.colorMap, std::optional<ColorMap>(ColorMap::plasma));
    EXPECT_EQ(r.meshLines, std::optional<bool>(false));
}

TEST(GraphStyle, View3DRule) {
    // The Z axis has a fixed range of -2 to 2, which lets the checks below see whether the range
    // came along with the view.
    View3D sourceView(30, 40, AxisSpec("Source Z", false, -2, 2, true, 1, 1, false, false, true, true), 2, 1, 0.5,
                      false, false);
    Graph source = graphOf({PlotKind::surface3D}, 0);
    source.view3D = sourceView;

    // Only 2D plots and no view: nothing added.
    Graph flat = graphOf({PlotKind::line}, 0);
    EXPECT_FALSE(GraphStyle::apply(source, flat, true).view3D);

    // A 3D plot without a view takes the source's whole view, range included even without ranges.
    Graph bars = graphOf({PlotKind::bar3D}, 0);
    EXPECT_EQ(GraphStyle::apply(source, bars, false).view3D, std::optional<View3D>(sourceView));

    // A target view with a Z title keeps that title only.
    Graph titled = graphOf({PlotKind::line}, 0);
    // The plot is only 2D, but a view that already exists is enough for the source's view to be
    // taken over.
    titled.view3D = View3D::standard();
    titled.view3D->zAxis.title = "Mine";
    View3D expected = sourceView;
    expected.zAxis.title = "Mine";
    EXPECT_EQ(GraphStyle::apply(source, titled, false).view3D, std::optional<View3D>(expected));

    // An empty target Z title takes the source's.
    titled.view3D->zAxis.title = "";
    EXPECT_EQ(GraphStyle::apply(source, titled, false).view3D, std::optional<View3D>(sourceView));

    // A source without a view leaves the target's.
    titled.view3D->azimuth = 10;
    // Only the graph's copy of the view goes; titled must then keep its azimuth of 10, even with
    // ranges switched on.
    source.view3D.reset();
    EXPECT_EQ(GraphStyle::apply(source, titled, true).view3D, titled.view3D);
}

}  // namespace graph_style_test
