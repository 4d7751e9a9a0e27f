// Style transfer between graphs: page and font, axes, legend, top axis, 3D view, and plot looks
// paired by position.
#include "core/model/GraphStyle.hpp"

#include <algorithm>

namespace lumetrax::GraphStyle {

namespace {

// Lays one graph's look on another by merging copies. apply() starts from the target, so a member
// it does not name stays the target's; axis() starts from the source, so there an unnamed member
// follows the source. apply() merges the page settings and axes, then the 3D view, and last passes
// each plot to stylePlot(), which edits it in place. Optional plot settings go through
// takeWhenPresent(), so one the source leaves unset does not erase the target's.
template <class T>
void takeWhenPresent(std::optional<T>& target, const std::optional<T>& source) {
    if (source) target = source;
}

void stylePlot(PlotSpec& target, const PlotSpec& source) {
    const auto& kinds = interchangeable();
    // Settled before the kind comparison below, which sees the result: a line target with a column
    // source becomes a column and then takes the kind-specific settings too. If either kind is
    // outside the set, the target keeps its own.
    if (kinds.count(target.kind) && kinds.count(source.kind)) target.kind = source.kind;

    target.color = source.color;
    target.lineWidth = source.lineWidth;
    target.lineStyle = source.lineStyle;
    target.symbol = source.symbol;
    target.symbolSize = source.symbolSize;
    target.symbolFilled = source.symbolFilled;
    takeWhenPresent(target.barWidth, source.barWidth);
    takeWhenPresent(target.fillOpacity, source.fillOpacity);

    // Settings that mean something only for one kind travel only between plots of that kind.
    if (target.kind == source.kind) {
        takeWhenPresent(target.colorMap, source.colorMap);
        takeWhenPresent(target.contourLevels, source.contourLevels);
        takeWhenPresent(target.showPoints, source.showPoints);
        takeWhenPresent(target.innerRadius, source.innerRadius);
        takeWhenPresent(target.meshLines, source.meshLines);
        takeWhenPresent(target.dropLines, source.dropLines);
        takeWhenPresent(target.colorByZ, source.colorByZ);
    }
}

}  // namespace

const std::set<PlotKind>& interchangeable() {
    static const std::set<PlotKind> kinds{PlotKind::line, PlotKind::scatter, PlotKind::lineSymbol, PlotKind::column,
                                          PlotKind::area, PlotKind::stick,   PlotKind::step};
    return kinds;
}

AxisSpec axis(const AxisSpec& source, const AxisSpec& target, bool includeAxisRanges) {
    AxisSpec result = source;
    result.title = target.title.empty() ? source.title : target.title;
    // These eight move together, since a step suits only its own range: a source step of 1 on a
    // target range of 0 to 1000 would mean a thousand steps.
    if (!includeAxisRanges) {
        result.autoScale = target.autoScale;
        result.min = target.min;
        result.max = target.max;
        result.autoStep = target.autoStep;
        result.step = target.step;
        result.breakEnabled = target.breakEnabled;
        result.breakFrom = target.breakFrom;
        result.breakTo = target.breakTo;
    }
    return result;
}

Graph apply(const Graph& source, const Graph& target, bool includeAxisRanges) {
    Graph result = target;
    result.widthCM = source.widthCM;
    result.heightCM = source.heightCM;
    result.fontName = source.fontName;
    result.fontSize = source.fontSize;
    result.showTitle = source.showTitle;
    if (target.title.empty()) result.title = source.title;

    result.xAxis = axis(source.xAxis, target.xAxis, includeAxisRanges);
    result.yAxis = axis(source.yAxis, target.yAxis, includeAxisRanges);
    result.y2Axis = axis(source.y2Axis, target.y2Axis, includeAxisRanges);
    result.legend = source.legend;
    // Copied even when unset, so it can clear the target's value, unlike the top axis below.
    result.equalAspect = source.equalAspect;
    if (source.topAxis) result.topAxis = source.topAxis;

    // A 2D graph gains no 3D view from a 3D source; the Z title names the target's own data.
    const bool targetShows3D = target.view3D || std::any_of(target.plots.begin(), target.plots.end(),
                                                            [](const PlotSpec& p) { return is3D(p.kind); });
    if (source.view3D && targetShows3D) {
        View3D view = *source.view3D;
        // Without a Z title in the target, the source's stays.
        if (target.view3D && !target.view3D->zAxis.title.empty()) view.zAxis.title = target.view3D->zAxis.title;
        result.view3D = std::move(view);
    }

    if (!source.plots.empty()) {
        // Source plots repeat when the target has more: with two source plots, five target plots
        // take 0, 1, 0, 1, 0. Surplus source plots go unused, and the check above keeps the modulo
        // from dividing by zero.
        for (std::size_t i = 0; i < result.plots.size(); ++i)
            stylePlot(result.plots[i], source.plots[i % source.plots.size()]);
    }
    return result;
}

}  // namespace lumetrax::GraphStyle
