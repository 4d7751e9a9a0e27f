// Projects whose plot areas run out: graphs small for their font, legends longer than the page,
// axis ranges beside every value, layout panels a fraction of a millimetre tall and free items
// thinner still, over data that is empty, a single point, all NaN, thousands of points in any
// order, sweeps over the same X range, one X value for all, magnitudes near the largest double, or
// every row at one of three places; and area outlines that turn back at every row.
// Shared by the degenerate page table and the document tests that save and reopen such projects.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/model/FigureLayout.hpp"
#include "core/model/Project.hpp"

namespace lumetrax::testing {

enum class DataShape { empty, one, allNaN, sorted, unsorted, sweeps, sameX, huge, dense, alternating, nearLargest, repeated };

inline const char* shapeName(DataShape shape) {
    constexpr std::array<const char*, 12> names{"empty",          "one point",   "all NaN",      "sorted",
                                                "unsorted",       "sweeps",      "same X",       "huge",
                                                "dense unsorted", "alternating", "near largest", "repeated"};
    return names[static_cast<std::size_t>(shape)];
}

// The rows of a shape: two thousand, 10^5 for the dense one.
inline std::size_t shapeRows(DataShape shape) {
    switch (shape) {
        case DataShape::empty:
            return 0;
        case DataShape::one:
            return 1;
        case DataShape::dense:
            return 100'000;
        default:
            return 2000;
    }
}

// One worksheet of four columns in the shape: X, Y (either side of zero), Z and W (positive, for
// ternary components, 3D heights, bubble sizes); `rows` overrides the shape's count.
struct DegenerateData {
    Worksheet sheet;
    Uuid x, y, z, w;
};

inline DegenerateData degenerateData(DataShape shape, std::optional<std::size_t> rows = std::nullopt,
                                     unsigned seed = 7) {
    const std::size_t n = rows.value_or(shapeRows(shape));
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 1);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::vector<std::optional<double>> xs(n), ys(n), zs(n), ws(n);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 0; i < n; ++i) {
        const double t = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.5;
        double x = 100 * t, y = std::sin(12 * t) + 0.15 * noise(random);
        double z = 1 + std::abs(noise(random)), w = 1 + 0.5 * std::cos(0.01 * static_cast<double>(i));
        switch (shape) {
            case DataShape::allNaN:
                x = y = z = w = nan;
                break;
            case DataShape::sweeps:
                x = static_cast<double>(i % 100);
                break;
            case DataShape::sameX:
                x = 5;
                break;
            case DataShape::repeated:
                // Every row at one of three places, every column as well: marks drawn again and
                // again at one place (translucent where a case makes the plot so).
                x = 40 + 10 * static_cast<double>(i % 3);
                y = 0.25 * static_cast<double>(i % 3);
                z = 1 + static_cast<double>(i % 3), w = 2;
                break;
            case DataShape::huge:
                // Bars and curves reaching for the largest doubles, both signs, in no order.
                x = 1e307 * unit(random);
                y = 1e300 * unit(random);
                z = 1e300 * std::abs(unit(random));
                w = 1e307 * std::abs(unit(random));
                break;
            // Y alternating between 0 and 1: a radar's corners spike to the centre at every other axis.
            case DataShape::alternating:
                y = static_cast<double>(i % 2);
                break;
            // Y out to either side of the largest double: differences of values overflow.
            case DataShape::nearLargest:
                y = std::numeric_limits<double>::max() * unit(random);
                break;
            default:
                break;
        }
        xs[i] = x, ys[i] = y, zs[i] = z, ws[i] = w;
    }
    // Every row keeps its values; only the rows' order is lost.
    if (shape == DataShape::unsorted || shape == DataShape::dense) {
        std::vector<std::size_t> order(n);
        for (std::size_t i = 0; i < n; ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        auto permuted = [&](const std::vector<std::optional<double>>& v) {
            std::vector<std::optional<double>> out(n);
            for (std::size_t i = 0; i < n; ++i) out[i] = v[order[i]];
            return out;
        };
        xs = permuted(xs), ys = permuted(ys), zs = permuted(zs), ws = permuted(ws);
    }
    DegenerateData d;
    d.sheet.id = Uuid::random();
    d.sheet.name = "Book1";
    auto add = [&](const char* name, ColumnRole role, std::vector<std::optional<double>> values) {
        d.sheet.columns.emplace_back(Uuid::random(), name, name, "", "", role, Cells(std::move(values)));
        return d.sheet.columns.back().id;
    };
    d.x = add("A", ColumnRole::x, std::move(xs));
    d.y = add("B", ColumnRole::y, std::move(ys));
    d.z = add("C", ColumnRole::y, std::move(zs));
    d.w = add("D", ColumnRole::y, std::move(ws));
    return d;
}

// A plot of the kind over the data with every column a kind may read filled in: box and heat map
// columns, the ternary component, the 3D height, the bubble size.
inline PlotSpec degeneratePlot(PlotKind kind, const DegenerateData& d, std::size_t index = 0) {
    PlotSpec p;
    p.id = Uuid::random();
    p.worksheetID = d.sheet.id;
    p.xColumnID = d.x;
    p.yColumnID = d.y;
    p.kind = kind;
    const double hue = static_cast<double>(index % 7) / 7;
    p.color = RGBAColor{0.9 * hue, 0.3, 0.9 - 0.8 * hue, 1};
    p.legendName = "Curve " + std::to_string(index + 1);
    p.boxColumns = std::vector<Uuid>{d.y, d.z, d.w};
    p.heatmapColumns = std::vector<Uuid>{d.y, d.z, d.w};
    p.ternaryColumnID = d.z;
    p.zColumnID = d.z;
    p.sizeColumnID = d.w;
    return p;
}

// How a graph page is made beyond its plots: page size, font, number of plots (each its own
// legend entry), and fixed axis ranges.
struct GraphGeometry {
    double widthCM = 12;
    double heightCM = 9;
    double fontSize = 12;
    std::size_t plots = 1;
    std::optional<std::pair<double, double>> xRange;
    std::optional<std::pair<double, double>> yRange;
    bool reversedX = false;
    bool logY = false;
};

using Range = std::pair<double, double>;

inline GraphGeometry pageOf(double widthCM, double heightCM, double fontSize, std::size_t plots = 1) {
    GraphGeometry g;
    g.widthCM = widthCM, g.heightCM = heightCM, g.fontSize = fontSize, g.plots = plots;
    return g;
}

// A 12 × 9 cm graph at 12 points with fixed ranges where given.
inline GraphGeometry rangesOf(std::optional<Range> x, std::optional<Range> y, bool reversedX = false,
                              bool logY = false) {
    GraphGeometry g;
    g.xRange = x, g.yRange = y, g.reversedX = reversedX, g.logY = logY;
    return g;
}

inline Graph degenerateGraph(PlotKind kind, const DegenerateData& d, const GraphGeometry& g, std::string name) {
    Graph graph;
    graph.id = Uuid::random();
    graph.name = std::move(name);
    graph.widthCM = g.widthCM;
    graph.heightCM = g.heightCM;
    graph.fontSize = g.fontSize;
    graph.xAxis.title = "Time (s)";
    graph.yAxis.title = "Signal (mV)";
    if (g.xRange) {
        graph.xAxis.autoScale = false;
        graph.xAxis.min = g.xRange->first;
        graph.xAxis.max = g.xRange->second;
    }
    if (g.yRange) {
        graph.yAxis.autoScale = false;
        graph.yAxis.min = g.yRange->first;
        graph.yAxis.max = g.yRange->second;
    }
    graph.xAxis.reversed = g.reversedX;
    graph.yAxis.logScale = g.logY;
    for (std::size_t k = 0; k < g.plots; ++k) graph.plots.push_back(degeneratePlot(kind, d, k));
    return graph;
}

inline constexpr std::array<PlotKind, 20> everyKind{
    PlotKind::line,        PlotKind::scatter, PlotKind::lineSymbol, PlotKind::column,    PlotKind::stackedColumn,
    PlotKind::area,        PlotKind::stick,   PlotKind::step,       PlotKind::heatmap,   PlotKind::box,
    PlotKind::pie,         PlotKind::polar,   PlotKind::ternary,    PlotKind::surface3D, PlotKind::scatter3D,
    PlotKind::waterfall3D, PlotKind::bubble,  PlotKind::violin,     PlotKind::radar,     PlotKind::bar3D};

// Layouts holding one graph of every kind over the same data.
struct LayoutProject {
    Project project;
    FigureLayout layout;
};

inline std::vector<std::optional<Uuid>> graphPanels(const Project& project, std::size_t cells) {
    std::vector<std::optional<Uuid>> panels(cells);
    for (std::size_t i = 0; i < cells && i < project.graphs.size(); ++i) panels[i] = project.graphs[i].id;
    return panels;
}

inline Project everyKindProject(const DegenerateData& d) {
    Project project;
    project.worksheets.push_back(d.sheet);
    for (PlotKind kind : everyKind)
        project.graphs.push_back(
            degenerateGraph(kind, d, {}, std::string(EnumStrings<PlotKind>::names[static_cast<std::size_t>(kind)])));
    return project;
}

// A 5 × 4 grid on a page 3 cm tall with 0.3 cm between rows: each cell is held at its least
// height (10 points), of which the letter band takes most, leaving every panel under 0.1 cm.
inline LayoutProject thinGridLayout(const DegenerateData& d) {
    LayoutProject out{everyKindProject(d), {}};
    out.layout = FigureLayout(Uuid::random(), "Thin panels", 5, 4, graphPanels(out.project, 20), 8, 3, 10,
                              PanelLabelStyle::parenLower, 0.3);
    out.project.setFigureLayouts({out.layout});
    return out;
}

// Free items a hundredth of a millimetre wide or less, of no or negative height, one far off the page.
inline LayoutProject tinyItemsLayout(const DegenerateData& d) {
    LayoutProject out{everyKindProject(d), {}};
    FigureLayout& layout = out.layout;
    layout = FigureLayout(Uuid::random(), "Tiny items", 1, 1, {}, 10, 6, 8, PanelLabelStyle::upper, 0.2);
    layout.freeform = true;
    std::vector<LayoutItem> items;
    constexpr std::array<double, 4> widths{0.001, 1e-9, 0.1, 0.01};
    constexpr std::array<double, 4> heights{0, -1, 0.1, 0.001};
    for (std::size_t i = 0; i < out.project.graphs.size(); ++i) {
        LayoutItem item;
        item.id = Uuid::random();
        item.graphID = out.project.graphs[i].id;
        item.x = 0.45 * static_cast<double>(i);
        item.y = i == 19 ? 1e6 : 0.3 * static_cast<double>(i % 5);
        item.width = widths[i % 4];
        item.height = heights[(i / 4) % 4];
        items.push_back(item);
    }
    layout.items = items;
    out.project.setFigureLayouts({layout});
    return out;
}

// The pages users sent that took the application down, in one project: an unsorted line of
// 2500 points in a 4 × 3 cm graph at 36 points, 200 curves whose legend fills the page, a radar
// graph in a 0.1 cm tall panel, a polar curve of radii up to 1e300 in a fixed radial range,
// 5000 bars spanning ±1e307 in a fixed X range, and a dense layout of them all in thin panels.
inline Project reproductionsProject() {
    const DegenerateData unsorted = degenerateData(DataShape::unsorted, 2500, 11);
    const DegenerateData curves = degenerateData(DataShape::sorted, 40, 17);
    const DegenerateData huge = degenerateData(DataShape::huge, 5000, 13);
    Project project;
    project.worksheets = {unsorted.sheet, curves.sheet, huge.sheet};
    project.graphs = {
        degenerateGraph(PlotKind::line, unsorted, pageOf(4, 3, 36), "Unsorted line"),
        degenerateGraph(PlotKind::line, curves, pageOf(12, 9, 12, 200), "Two hundred curves"),
        degenerateGraph(PlotKind::radar, curves, {}, "Radar"),
        degenerateGraph(PlotKind::polar, huge, rangesOf(std::nullopt, Range{0, 10}), "Polar"),
        degenerateGraph(PlotKind::column, huge, rangesOf(Range{-10, 10}, std::nullopt), "Bars of 1e307"),
    };
    // Sixteen panels about 0.1 cm tall, each graph in three or four of them.
    std::vector<std::optional<Uuid>> panels(16);
    for (std::size_t i = 0; i < panels.size(); ++i) panels[i] = project.graphs[i % project.graphs.size()].id;
    FigureLayout grid(Uuid::random(), "Dense layout", 4, 4, panels, 6, 2, 10, PanelLabelStyle::parenLower, 0.25);
    FigureLayout thin(Uuid::random(), "Thin radar", 6, 1, {project.graphs[2].id}, 8, 2, 10, PanelLabelStyle::parenLower,
                      0.3);
    project.setFigureLayouts({grid, thin});
    return project;
}


// Outlines that turn back at every row, as area plots meet them: a cyclic scan plotted as it runs
// (X going back and forth between two values as Y rises row by row) and measurements in random X
// order (Y following X). The other columns are those of the sorted shape.
enum class TurningShape { backAndForth, randomX };

inline const char* turningName(TurningShape shape) {
    return shape == TurningShape::backAndForth ? "back and forth" : "random X order";
}

inline DegenerateData turningData(TurningShape shape, std::size_t rows, unsigned seed = 7) {
    DegenerateData d = degenerateData(DataShape::sorted, rows, seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    std::normal_distribution<double> noise(0, 1);
    std::vector<std::optional<double>> xs(rows), ys(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        if (shape == TurningShape::backAndForth) {
            xs[i] = static_cast<double>(i % 2), ys[i] = static_cast<double>(i);
        } else {
            const double u = unit(random);
            xs[i] = 100 * u, ys[i] = std::sin(12 * u) + 0.15 * noise(random);
        }
    }
    for (Column& column : d.sheet.columns) {
        if (column.id == d.x) column.values = Cells(xs);
        if (column.id == d.y) column.values = Cells(ys);
    }
    return d;
}

}  // namespace lumetrax::testing
