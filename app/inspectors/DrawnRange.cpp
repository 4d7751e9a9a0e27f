// The drawn range of an axis, resolved as the renderer resolves it for drawing.
#include "app/inspectors/DrawnRange.hpp"

#include <cmath>

#include "app/render/graph/renderer/PassRecords.hpp"
#include "app/render3d/Scene3D.hpp"

namespace lumetrax::DrawnRange {

namespace {

// Finds the range an axis is drawn with by running the renderer's own preparation steps without
// painting. of() follows the route the renderer picks for the graph, 3D or ordinary, and passes
// the resolved axis through finite(), which lets only a usable range out. Callers get nothing for
// an axis the route does not have.
std::optional<AxisEditor::Range> finite(const ResolvedAxis& axis) {
    // Equal ends fail as well, so an axis resolved to 3 and 3 gives no range.
    if (!std::isfinite(axis.lo) || !std::isfinite(axis.hi) || !(axis.lo < axis.hi)) return std::nullopt;
    return AxisEditor::Range{axis.lo, axis.hi};
}

}  // namespace

std::optional<AxisEditor::Range> of(const Project& project, const Graph& graph, AxisEditor::Axis axis) {
    const PlotRenderer renderer(graph, project);
    std::vector<PlotRenderer::Prepared> prepared = renderer.prepare();
    const PlotRenderer::Route route = renderer.dispatch(prepared);
    switch (route.kind) {
        case PlotRenderer::Route::Kind::threeD: {
            // The axes come from the data alone; the page size plays no part in them.
            Scene3D scene(renderer, Size{100, 100});
            // The data has to be gathered first, as the axes are resolved from it.
            scene.gatherData();
            scene.resolveAxes();
            switch (axis) {
                case AxisEditor::Axis::x:
                    return finite(scene.ax.resolved);
                case AxisEditor::Axis::y:
                    return finite(scene.ay.resolved);
                case AxisEditor::Axis::z:
                    return finite(scene.az.resolved);
                case AxisEditor::Axis::y2:
                    return std::nullopt;
            }
            return std::nullopt;
        }
        case PlotRenderer::Route::Kind::special:
            return std::nullopt;
        case PlotRenderer::Route::Kind::ordinary:
            break;
    }
    // Only the 3D route has a Z axis, so the work below is skipped.
    if (axis == AxisEditor::Axis::z) return std::nullopt;
    // Changes the prepared data in place and must come before extents(), so that the extents are
    // taken from the stacked data.
    PlotRenderer::stack(prepared);
    const PlotRenderer::Axes axes = renderer.resolveAxes(prepared, renderer.extents(prepared));
    switch (axis) {
        case AxisEditor::Axis::x:
            return finite(axes.x);
        case AxisEditor::Axis::y:
            return finite(axes.y);
        case AxisEditor::Axis::y2:
            return finite(axes.y2);
        case AxisEditor::Axis::z:
            break;
    }
    return std::nullopt;
}

}  // namespace lumetrax::DrawnRange
