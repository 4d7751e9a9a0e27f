// ScreenPoints: the page positions of every data point the reader and the mask tool can pick,
// made once per render of the graph canvas. Records come plot by plot in the graph's order, within
// a plot the unmasked points before the masked ones, each in series order. A uniform grid over the
// positions answers the nearest-point and rectangle questions exactly as a scan of the list would
// (the first of equally near points wins), without touching every point on each mouse movement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/render/base/Geometry.hpp"
#include "app/state/PointRef.hpp"

namespace lumetrax {

struct Graph;
struct HitMap;
struct PlotSpec;
struct Project;

struct ScreenPoint {
    PointRef ref;           // worksheet, Y column and source row of the point
    Point position;         // page point
    std::size_t plotIndex;  // the plot in Graph::plots that draws it
    double x = 0;           // stored data values, without the plot's offsets
    double y = 0;
    bool masked = false;
};

class ScreenPoints {
public:
    ScreenPoints() = default;
    // Empty when the hit map lacks an X or a Y mapper. Heat maps, box, violin and the special and
    // 3D kinds have no points; a point either mapper cannot place is left out.
    static ScreenPoints build(const Graph& graph, const Project& project, const HitMap& hitMap);

    // The records in their designed order; without includeMasked the masked rows are left out.
    std::vector<ScreenPoint> list(bool includeMasked) const;
    const std::vector<ScreenPoint>& all() const { return points_; }
    bool empty() const { return points_.empty(); }

    // The point nearest to p by straight-line distance when that distance is below `radius`; the
    // earliest of equally near points. An index into all().
    std::optional<std::size_t> nearest(Point p, double radius, bool includeMasked) const;
    // Linear-scan form of nearest(), the reference the index must agree with.
    std::optional<std::size_t> nearestByScan(Point p, double radius, bool includeMasked) const;
    // The points whose position lies inside `rect` (half-open), in list order. Indices into all().
    std::vector<std::size_t> inside(const Rect& rect, bool includeMasked) const;

private:
    void buildGrid();
    std::int64_t cellX(double x) const;
    std::int64_t cellY(double y) const;

    std::vector<ScreenPoint> points_;
    // Grid in compressed rows: the indices of cell c are cellIndices_[cellStart_[c] .. cellStart_[c + 1]),
    // ascending.
    double originX_ = 0, originY_ = 0, cellWidth_ = 1, cellHeight_ = 1;
    std::int64_t columns_ = 0, rows_ = 0;
    std::vector<std::uint32_t> cellStart_;
    std::vector<std::uint32_t> cellIndices_;
};

}  // namespace lumetrax
