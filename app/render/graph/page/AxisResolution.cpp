// Axis resolution of a pass: category axes, heat maps locking the axes to their grid, the three
// axes resolved with their paddings (the right one falling back on the left one's data), the
// mappers of a plot rectangle built from them, and the window a graph shows.
#include <cmath>

#include "app/render/graph/renderer/PassRecords.hpp"

namespace lumetrax {

PlotRenderer::Axes PlotRenderer::resolveAxes(const std::vector<Prepared>& prepared, const Extents& e) const {
    AxisSpec xSpec = graph.xAxis, ySpec = graph.yAxis, y2Spec = graph.y2Axis;
    Axes axes;

    const std::vector<std::string>* categories = nullptr;
    for (const Prepared& p : prepared) {
        if (p.series.categories && !p.series.categories->empty()) {
            categories = &*p.series.categories;
            break;
        }
    }
    if (categories && xSpec.autoScale) {
        xSpec.autoScale = false;
        xSpec.min = 0.5;
        xSpec.max = static_cast<double>(categories->size()) + 0.5;
    }

    // The first heat map fills the plot exactly (and gives the colour bar) unless the graph has
    // a right axis.
    if (!graph.useY2) {
        for (std::size_t i = 0; i < prepared.size(); ++i) {
            if (!prepared[i].heat) continue;
            const HeatGrid& grid = *prepared[i].heat;
            axes.colorBar = i;
            if (xSpec.autoScale) {
                xSpec.autoScale = false;
                xSpec.min = grid.x.front();
                xSpec.max = grid.x.back();
            }
            if (ySpec.autoScale) {
                ySpec.autoScale = false;
                ySpec.min = grid.y.front();
                ySpec.max = grid.y.back();
            }
            break;
        }
    }

    axes.x = AxisScale::resolve(xSpec, e.x.min, e.x.max, e.x.positiveMin, 0);
    if (categories) {
        // One tick per category within the range, named after it.
        ResolvedAxis& x = axes.x;
        axes.xNames = true;
        x.major.clear();
        x.labels.clear();
        x.minor.clear();
        x.exponent = 0;
        for (std::size_t i = 1; i <= categories->size(); ++i) {
            const double v = static_cast<double>(i);
            if (x.lo - 1e-9 <= v && v <= x.hi + 1e-9) {
                x.major.push_back(v);
                x.labels.push_back((*categories)[i - 1]);
            }
        }
    }

    bool leftLabels = false, rightLabels = false, bubbles = false;
    for (const Prepared& p : prepared) {
        if (p.spec.pointLabels.value_or(false)) (onRight(p.spec) ? rightLabels : leftLabels) = true;
        if (p.spec.kind == PlotKind::bubble) bubbles = true;
    }
    // Value labels and bubbles stick out beyond their points: more room above and below.
    axes.y = AxisScale::resolve(ySpec, e.y.min, e.y.max, e.y.positiveMin, leftLabels ? 0.14 : bubbles ? 0.15 : 0.05);
    // Without data of its own the right axis shows the left axis' range, value by value.
    axes.y2 = AxisScale::resolve(y2Spec, e.y2.min ? e.y2.min : e.y.min, e.y2.max ? e.y2.max : e.y.max,
                                 e.y2.positiveMin ? e.y2.positiveMin : e.y.positiveMin, rightLabels ? 0.14 : 0.05);
    return axes;
}

std::optional<PlotRenderer::Window> PlotRenderer::window() const {
    std::vector<Prepared> prepared = prepare();
    if (dispatch(prepared).kind != Route::Kind::ordinary) return std::nullopt;
    stack(prepared);
    Axes axes = resolveAxes(prepared, extents(prepared));
    return Window{std::move(axes.x), std::move(axes.y)};
}

std::array<PlotRenderer::Mapper, 3> PlotRenderer::mappers(const Axes& axes, const Rect& plot) const {
    Mapper x{axes.x.lo, axes.x.hi, axes.x.log, graph.xAxis.reversed, plot.minX(), plot.maxX(), axes.x.breakRange};
    // Y runs from the bottom edge up.
    Mapper y{axes.y.lo, axes.y.hi, axes.y.log, graph.yAxis.reversed, plot.maxY(), plot.minY(), axes.y.breakRange};
    Mapper y2{axes.y2.lo,
              axes.y2.hi,
              axes.y2.log,
              graph.y2Axis.reversed,
              plot.maxY(),
              plot.minY(),
              graph.useY2 ? axes.y2.breakRange : std::nullopt};
    return {x, y, y2};
}

const PlotRenderer::Mapper& PlotRenderer::yMapper(const PlotSpec& plot, const std::array<Mapper, 3>& maps) const {
    return onRight(plot) ? maps[2] : maps[1];
}

}  // namespace lumetrax
