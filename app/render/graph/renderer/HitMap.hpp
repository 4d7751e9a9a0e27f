// HitMap: what a graph drawing leaves for interaction: the rectangles of the plot area, axes,
// title and legend, the page points of every drawn curve, the annotation rectangles and the axis
// mappers. The canvas asks it what lies under a click and where to outline the edited element.
#pragma once

#include <optional>
#include <vector>

#include "app/render/base/Geometry.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/state/GraphTarget.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

struct HitMap {
    struct Curve {
        Uuid plotID;
        std::vector<Point> points;  // page points of the data points that map on both axes
    };
    struct AnnotationBox {
        Uuid annotationID;
        Rect rect;
    };

    Rect plotArea;
    Rect xAxis;
    Rect yAxis;
    std::optional<Rect> y2Axis;
    std::optional<Rect> zAxis;  // 3D graphs only
    std::optional<Rect> title;
    std::optional<Rect> legend;
    std::vector<Curve> curves;               // drawing order
    std::vector<AnnotationBox> annotations;  // drawing order
    std::optional<PlotRenderer::Mapper> xMap;
    std::optional<PlotRenderer::Mapper> yMap;
    std::optional<PlotRenderer::Mapper> y2Map;

    // Curves longer than this are tested on every n-th point only, so a click costs about this
    // many segment distances however long the data.
    static constexpr std::size_t curveSampleLimit = 4000;

    // In order: annotations (the topmost first), legend, title, curves within the tolerance (the
    // nearest, the earlier on a tie; only near the plot area), the Z, right Y, Y and X axes; else
    // the page. Containment is half-open.
    GraphTarget hit(Point point, double tolerance) const;

    // The rectangle to outline for an element; a plot's is the box of its points grown by 4
    // points and kept within the plot area grown by 4.
    std::optional<Rect> rect(const GraphTarget& target) const;
};

}  // namespace lumetrax
