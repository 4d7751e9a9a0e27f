// The drawers of the four 3D plot kinds: surface, waterfall, bars and scatter. Each paints its own
// primitives inside the fitted box, far to near (a stable sort, larger depth first, so equal
// depths keep data order), and returns the page points by which a click finds the plot.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/render/base/DrawingContext.hpp"
#include "app/render/graph/renderer/HeatGrid.hpp"
#include "app/render3d/Axis3D.hpp"
#include "app/render3d/Projector3D.hpp"
#include "app/render3d/Scatter3DData.hpp"
#include "core/model/ColorMap.hpp"
#include "core/model/PlotSpec.hpp"

namespace lumetrax {

// A grid of four-cornered cells lifted to their values, shaded by tilt; thinned to about 24,000
// cells. Values beyond the axis ranges are flattened onto the box faces.
std::vector<Point> drawSurface(const HeatGrid& grid, const PlotSpec& spec, const PlotRenderer::Axis3D& ax,
                               const PlotRenderer::Axis3D& ay, const PlotRenderer::Axis3D& az,
                               const PlotRenderer::Projector3D& proj, DrawingContext& ctx);

// One curve of z against x per y value, each backed by a white band down to the floor (box z 0 or
// 1). Points beyond the X range are dropped; values beyond the Z range are flattened.
std::vector<Point> drawWaterfall(const HeatGrid& grid, const PlotSpec& spec, const PlotRenderer::Axis3D& ax,
                                 const PlotRenderer::Axis3D& ay, const PlotRenderer::Axis3D& az,
                                 const PlotRenderer::Projector3D& proj, double floor, DrawingContext& ctx);

// A column per value on at most 30 × 30 grid positions, its three faces turned to the viewer.
// Positions beyond the X or Y range are dropped; values beyond the Z range are clamped.
std::vector<Point> drawBars3D(const HeatGrid& grid, const PlotSpec& spec, const PlotRenderer::Axis3D& ax,
                              const PlotRenderer::Axis3D& ay, const PlotRenderer::Axis3D& az,
                              const PlotRenderer::Projector3D& proj, DrawingContext& ctx);

// A marker per point, optionally with drop lines to the floor, all lines beneath all markers.
// Points outside the box in any axis are dropped. Returns the marker centres in painted order.
std::vector<Point> drawScatter3D(const Scatter3DData& data, const PlotSpec& spec, const PlotRenderer::Axis3D& ax,
                                 const PlotRenderer::Axis3D& ay, const PlotRenderer::Axis3D& az,
                                 const PlotRenderer::Projector3D& proj, double floor, DrawingContext& ctx);

// The depth a drawer sorts by: the projector's depth rounded to 1e-12 box units, so that
// primitives the view puts at one depth (every row at an azimuth of ±90°, say) tie exactly and
// keep their data order instead of being ordered by the rounding noise of the angle's cosine.
inline double sortDepth(double depth) {
    return std::round(depth * 1e12) / 1e12;
}

// The colour a shaded face is painted in: the base colour times the factor, each component kept
// within 0…1 (a factor a hair above 1 must not reach the back-ends as an out-of-range colour).
inline Color shadedColor(double r, double g, double b, double factor) {
    auto c = [factor](double v) { return std::clamp(v * factor, 0.0, 1.0); };
    return {c(r), c(g), c(b), 1};
}

// The fraction of a raw value between the Z range's ends, linear in the value on any Z axis;
// outside values give fractions outside 0…1, which the colour map clamps.
inline double zFraction(double value, const PlotRenderer::Axis3D& az) {
    return (value - az.resolved.lo) / std::max(az.resolved.hi - az.resolved.lo, 1e-300);
}

}  // namespace lumetrax
