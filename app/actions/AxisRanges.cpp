// The axis actions of the graph tools: zoom and pan ranges, rescaling to the data, and the angles
// of a 3D view.
#include <algorithm>
#include <cmath>
#include <utility>

#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// A logarithmic axis cannot show zero or less, so such a range is refused rather than clipped.
void takeRange(AxisSpec& axis, const std::optional<AppState::AxisRange>& range) {
    if (!range) return;
    const auto [lo, hi] = *range;
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo < hi)) return;
    if (axis.logScale && !(lo > 0)) return;
    axis.autoScale = false;
    axis.min = lo;
    axis.max = hi;
}

}  // namespace

void AppState::setAxisRanges(const Uuid& graphID, const std::optional<AxisRange>& x, const std::optional<AxisRange>& y,
                             const std::optional<AxisRange>& y2) {
    const auto index = project_.graphIndex(graphID);
    if (!index) return;
    Graph graph = project_.graphs[*index];
    takeRange(graph.xAxis, x);
    takeRange(graph.yAxis, y);
    takeRange(graph.y2Axis, y2);
    // Written even when nothing was taken: an unchanged document records no step, and the gesture
    // still counts as work on the document.
    setPendingCoalesceKey("zoom-" + graphID.string());
    updateProject([&](Project& p) { p.graphs[*index] = std::move(graph); });
    setPendingCoalesceKey(std::nullopt);
    setIsDirty(true);
}

void AppState::rescale(const std::optional<Uuid>& graphID) {
    const std::optional<Uuid> id = graphID ? graphID : activeGraphID();
    if (!id) return;
    const auto index = project_.graphIndex(*id);
    if (!index) return;
    // Separate writes in one turn of the event loop: one undo step.
    updateProject([&](Project& p) { p.graphs[*index].xAxis.autoScale = true; });
    updateProject([&](Project& p) { p.graphs[*index].yAxis.autoScale = true; });
    updateProject([&](Project& p) { p.graphs[*index].y2Axis.autoScale = true; });
    if (project_.graphs[*index].view3D)
        updateProject([&](Project& p) { p.graphs[*index].view3D->zAxis.autoScale = true; });
    setIsDirty(true);
}

void AppState::rotate3D(const Uuid& graphID, double azimuth, double elevation) {
    const EditingBinding<Graph> binding = graphBinding(graphID);
    Graph graph = binding.get();
    View3D view = graph.view3D.value_or(View3D::standard());
    // A non-finite angle would make the project unsavable; the drag step is dropped instead.
    if (std::isfinite(azimuth)) {
        double folded = std::fmod(azimuth, 360.0);  // takes the sign of the azimuth
        if (folded > 180) folded -= 360;
        if (folded < -180) folded += 360;
        view.azimuth = folded;
    }
    // std::clamp passes NaN through; a NaN elevation looks straight down instead.
    view.elevation = std::isnan(elevation) ? 89.0 : std::clamp(elevation, -89.0, 89.0);
    graph.view3D = view;
    binding.set(graph);
}

}  // namespace lumetrax
