// Generated projects whose values are valid in type but extreme: page sizes of 0, −1, 1e9 and
// ±DBL_MAX, ranges with min above max, logarithmic axes over negative data, steps of 1e-300,
// minor counts of 1e9, 6 × 6 layouts with missing and repeated graphs, inset cycles, deeply
// nested markup, formulas that read their own column and long names and titles. Every plot kind
// appears. What opens, draws and exports them is held to a time and a memory bound; the set is
// small enough for a sanitizer build. The large custom-tick project serves memory measurements.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/model/Project.hpp"

namespace lumetrax::testsupport {

struct ExtremeCase {
    std::string name;
    Project project;
};

namespace extreme {

inline constexpr double huge = std::numeric_limits<double>::max();

// Page and style sizes that break naive arithmetic; cycled through by index.
inline constexpr std::array<double, 8> sizes{0, -1, 1e9, huge, -huge, 1e-300, 12, 9};

inline Column column(std::string shortName, std::vector<std::optional<double>> values) {
    Column c;
    c.id = Uuid::random();
    c.shortName = std::move(shortName);
    c.longName = c.shortName;
    c.values = Cells(std::move(values));
    return c;
}

// One worksheet whose columns hold the extreme values every plot kind reads: X, Y, errors, Z,
// sizes, a third ternary component and a heat grid; the last two columns compute themselves
// from their own values, directly and through each other.
struct Sheet {
    Worksheet sheet;
    Uuid x, y, e, z, s, t;
    std::vector<Uuid> grid;

    Sheet() {
        sheet.id = Uuid::random();
        sheet.name = "Extremes";
        const std::vector<std::optional<double>> xs{0, -1, 1e9, huge, -huge, 1e-300, std::nullopt, 2, 3, 3, 3, 4};
        const std::vector<std::optional<double>> ys{-huge, huge, 0, -1, 1e-300, 5, 5, std::nullopt, 1e9, -1e9, 7, 0};
        const std::vector<std::optional<double>> es{huge, -1, 0, 1e9, std::nullopt, 1, 1, 1, 1, 1, 1, 1};
        const std::vector<std::optional<double>> zs{1, 0, -1, huge, -huge, 1e-300, 2, 3, std::nullopt, 4, 5, 6};
        const std::vector<std::optional<double>> ss{1e9, -1, 0, huge, 1, 2, 3, 4, 5, 6, 7, 8};
        auto add = [&](std::string name, std::vector<std::optional<double>> v) {
            sheet.columns.push_back(column(std::move(name), std::move(v)));
            return sheet.columns.back().id;
        };
        x = add("A", xs);
        y = add("B", ys);
        e = add("C", es);
        z = add("D", zs);
        s = add("E", ss);
        t = add("F", xs);
        for (int k = 0; k < 3; ++k) grid.push_back(add(std::string(1, static_cast<char>('G' + k)), zs));
        Column self = column("J", ys);
        self.formula = "col(J)+1";
        sheet.columns.push_back(self);
        Column mutualA = column("K", xs);
        mutualA.formula = "col(L)*2";
        Column mutualB = column("L", ys);
        mutualB.formula = "col(K)/0";
        sheet.columns.push_back(mutualA);
        sheet.columns.push_back(mutualB);
    }

    PlotSpec plot(PlotKind kind, std::size_t k) const {
        PlotSpec p;
        p.id = Uuid::random();
        p.worksheetID = sheet.id;
        p.xColumnID = x;
        p.yColumnID = k % 3 == 2 ? sheet.columns[9].id : y;  // now and then the self-computing column
        p.errorColumnID = e;
        p.xErrorColumnID = e;
        p.kind = kind;
        p.lineWidth = k % 4 == 1 ? -1 : 1.5;
        p.symbolSize = k % 4 == 3 ? 0 : 6;
        p.offsetY = k % 5 == 4 ? huge : 0;
        p.boxColumns = std::vector<Uuid>{y, y, x, Uuid::random()};
        p.ternaryColumnID = t;
        p.zColumnID = z;
        p.sizeColumnID = s;
        p.heatmapColumns = grid;
        p.fillToColumnID = z;
        p.innerRadius = k % 2 ? -1.0 : 2.0;
        p.barWidth = k % 2 ? 0.0 : -huge;
        p.fillOpacity = k % 2 ? -1.0 : 2.0;
        p.zMin = 1;
        p.zMax = k % 2 ? -huge : 1.0;  // above or equal to the minimum
        p.contourLevels = k % 2 ? -5 : 1000000000;
        p.pointLabels = k % 3 == 0;
        p.legendName = k % 4 == 0 ? "" : "\\+(\\-(\\g(a)))^{_{x}}";
        return p;
    }
};

inline AxisSpec axis(std::size_t k) {
    AxisSpec a;
    switch (k % 6) {
        case 0:  // fixed range with min above max and a step far too fine
            a.autoScale = false;
            a.min = 10;
            a.max = -10;
            a.autoStep = false;
            a.step = 1e-300;
            break;
        case 1:  // logarithmic over negative data
            a.logScale = true;
            a.autoScale = false;
            a.min = -5;
            a.max = -1;
            break;
        case 2:  // the widest range there is, a billion minor ticks
            a.autoScale = false;
            a.min = -huge;
            a.max = huge;
            a.minorCount = 1000000000;
            a.showGrid = true;
            break;
        case 3:  // a break over everything, custom ticks at the extremes and repeated
            a.breakEnabled = true;
            a.breakFrom = -huge;
            a.breakTo = huge;
            a.customTicks = "1e308:a; -1e308:b; 0:\\b(c); 0:c; 0:c; 1e-300; nope; ;;";
            break;
        case 4:  // zero span, reversed, negative step
            a.autoScale = false;
            a.min = 1;
            a.max = 1;
            a.reversed = true;
            a.autoStep = false;
            a.step = -1;
            a.minorCount = -1;
            break;
        default:  // automatic over the data's own extremes
            a.showGrid = true;
            break;
    }
    a.title = k % 2 ? std::string(200, '^') + "{" : "\\i(\\b(" + std::string(300, '(') + "T))";
    return a;
}

// Markup nested far deeper than any label needs.
inline std::string nestedMarkup(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += i % 2 ? "\\+(" : "^{";
    text += "deep";
    for (std::size_t i = depth; i-- > 0;) text += i % 2 ? ")" : "}";
    return text;
}

inline Graph graph(std::string name, std::vector<PlotSpec> plots, std::size_t k) {
    Graph g;
    g.id = Uuid::random();
    g.name = std::move(name);
    g.title = k % 2 ? nestedMarkup(400) : std::string(2000, 'W');
    g.showTitle = true;
    g.widthCM = sizes[k % sizes.size()];
    g.heightCM = sizes[(k + 3) % sizes.size()];
    g.fontSize = k % 3 == 0 ? 0 : (k % 3 == 1 ? -1 : 12);
    g.xAxis = axis(k);
    g.yAxis = axis(k + 1);
    g.y2Axis = axis(k + 2);
    g.useY2 = k % 2 == 0;
    if (!plots.empty()) plots.back().onRightAxis = true;
    g.plots = std::move(plots);
    g.legend.position = k % 2 ? LegendPosition::custom : LegendPosition::automatic;
    g.legend.customX = k % 2 ? -huge : 0.5;
    g.legend.customY = huge;
    g.equalAspect = k % 4 == 0;
    if (k % 3 == 0) g.topAxis = TopAxis(static_cast<AxisTransform>(k % 3));
    g.annotations = std::vector<Annotation>{
        Annotation(Uuid::random(), AnnotationKind::arrow, -huge, huge, huge, -huge, nestedMarkup(50),
                   RGBAColor::black, -1, LineStyle::solid, 1e9),
        Annotation(Uuid::random(), AnnotationKind::verticalLine, huge, 0, 0, 0, "", RGBAColor::black, 1e-300,
                   LineStyle::solid, 0),
    };
    View3D view = View3D::standard();
    view.azimuth = huge;
    view.elevation = -huge;
    view.zAxis = axis(k + 3);
    view.aspectX = sizes[k % sizes.size()];
    view.aspectZ = sizes[(k + 5) % sizes.size()];
    g.view3D = view;
    return g;
}

}  // namespace extreme

// The small set: every plot kind alone on an extreme page, all kinds together, a graph page
// whose insets form cycles, and grid and free layouts of every awkward shape, the layouts on
// pages of 1e308 cm and of nothing at all.
inline std::vector<ExtremeCase> extremeProjects() {
    using namespace extreme;
    std::vector<ExtremeCase> cases;
    const Sheet sheet;
    constexpr std::size_t kinds = EnumStrings<PlotKind>::names.size();

    {
        Project p;
        p.worksheets.push_back(sheet.sheet);
        for (std::size_t k = 0; k < kinds; ++k) {
            const auto kind = static_cast<PlotKind>(k);
            p.graphs.push_back(graph(std::string(EnumStrings<PlotKind>::names[k]), {sheet.plot(kind, k)}, k));
        }
        cases.push_back({"every kind alone", std::move(p)});
    }
    {
        Project p;
        p.worksheets.push_back(sheet.sheet);
        // Ordinary kinds together, special and 3D kinds with one another: the graph is drawn by
        // whichever renderer its first such plot asks for.
        std::vector<PlotSpec> all;
        for (std::size_t k = 0; k < kinds; ++k) all.push_back(sheet.plot(static_cast<PlotKind>(k), k));
        Graph mixed = graph(std::string(5000, 'N'), all, 2);
        Graph host = graph("host", {sheet.plot(PlotKind::line, 0)}, 6);
        Graph guest = graph("guest", {sheet.plot(PlotKind::scatter, 1)}, 7);
        // Insets in a cycle, on themselves, repeated, missing, and framed beyond any plot area.
        host.insets = std::vector<Inset>{{Uuid::random(), guest.id, 0.1, 0.1, 0.5, 0.5},
                                         {Uuid::random(), host.id, 0, 0, 1, 1},
                                         {Uuid::random(), guest.id, -huge, huge, huge, huge},
                                         {Uuid::random(), Uuid::random(), 0, 0, 1, 1}};
        guest.insets = std::vector<Inset>{{Uuid::random(), host.id, 0.2, 0.2, 0.6, 0.6},
                                          {Uuid::random(), mixed.id, 0, 0, 1e-300, 1e-300}};
        mixed.insets = std::vector<Inset>{{Uuid::random(), host.id, 0.5, 0.5, 0.5, 0.5}};
        p.graphs = {mixed, host, guest};
        cases.push_back({"kinds together and inset cycles", std::move(p)});
    }
    {
        Project p;
        p.worksheets.push_back(sheet.sheet);
        p.graphs.push_back(graph("a", {sheet.plot(PlotKind::line, 5)}, 6));
        p.graphs.push_back(graph("b", {sheet.plot(PlotKind::heatmap, 8)}, 7));
        const Uuid a = p.graphs[0].id, b = p.graphs[1].id;
        std::vector<FigureLayout> layouts;
        // 6 × 6 of repeated, missing and empty cells, linked X, on a page of 1e308 cm.
        std::vector<std::optional<Uuid>> panels;
        for (int i = 0; i < 36; ++i)
            panels.push_back(i % 3 == 0 ? std::optional<Uuid>(a)
                                        : (i % 3 == 1 ? std::optional<Uuid>(Uuid::random()) : std::nullopt));
        FigureLayout grid(Uuid::random(), std::string(3000, 'L'), 6, 6, panels, 1e308, 1e308, 1e9,
                          PanelLabelStyle::parenLower, huge);
        grid.linkX = true;
        layouts.push_back(grid);
        // Damaged counts and a page of nothing.
        FigureLayout damaged(Uuid::random(), "damaged", 6, 6, panels, 0, -1, -1, PanelLabelStyle::upper, -huge);
        damaged.rows = 1000000000;
        damaged.columns = -3;
        layouts.push_back(damaged);
        // Free items over and beyond the page, repeated and missing, on the widest page there is.
        FigureLayout free(Uuid::random(), "free", 1, 1, {}, huge, -huge, 8, PanelLabelStyle::lower, 0.2);
        free.freeform = true;
        free.items = std::vector<LayoutItem>{{Uuid::random(), a, 0, 0, 8, 6},
                                             {Uuid::random(), a, -huge, huge, huge, huge},
                                             {Uuid::random(), b, 1e-300, 1e-300, 0, -1},
                                             {Uuid::random(), Uuid::random(), 1, 1, 5, 5},
                                             {Uuid::random(), b, 2, 2, 1e9, 1e9}};
        free.linkX = true;
        layouts.push_back(free);
        p.layouts = std::move(layouts);
        cases.push_back({"layouts", std::move(p)});
    }
    return cases;
}

// A project of `graphs` line graphs whose X and Y axes each carry `ticks` custom ticks with short
// labels: the document whose renders must not multiply it.
inline Project customTicksProject(std::size_t ticks, std::size_t graphs) {
    using namespace extreme;
    Project p;
    Worksheet sheet;
    sheet.id = Uuid::random();
    sheet.name = "Data";
    std::vector<std::optional<double>> xs, ys;
    for (int i = 0; i < 100; ++i) {
        xs.push_back(i);
        ys.push_back(i * 0.5);
    }
    sheet.columns = {column("A", xs), column("B", ys)};
    std::string text;
    text.reserve(ticks * 16);
    for (std::size_t i = 0; i < ticks; ++i)
        text += std::to_string(static_cast<double>(i % 100) + static_cast<double>(i) * 1e-6) + ":t" +
                std::to_string(i % 1000) + "; ";
    for (std::size_t g = 0; g < graphs; ++g) {
        Graph graph;
        graph.id = Uuid::random();
        graph.name = "Graph" + std::to_string(g + 1);
        PlotSpec plot;
        plot.id = Uuid::random();
        plot.worksheetID = sheet.id;
        plot.xColumnID = sheet.columns[0].id;
        plot.yColumnID = sheet.columns[1].id;
        graph.plots = {plot};
        graph.xAxis.customTicks = text;
        graph.yAxis.customTicks = text;
        p.graphs.push_back(std::move(graph));
    }
    p.worksheets.push_back(std::move(sheet));
    std::vector<std::optional<Uuid>> panels;
    for (const Graph& g : p.graphs) panels.emplace_back(g.id);
    p.layouts = std::vector<FigureLayout>{
        FigureLayout(Uuid::random(), "Figure1", static_cast<std::int64_t>(graphs), 1, panels, 17.8, 23, 8,
                     PanelLabelStyle::parenLower, 0.2)};
    return p;
}

}  // namespace lumetrax::testsupport
