// MarkRoad: the one road of marks. A drawer hands it what to draw with the context; the road cuts
// the marks at the window, thins them on the output's grid (bitmap pixels, the printer's cells of
// PDF and SVG; exact output keeps all, MarkCover finds what to leave out) and draws them.
#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "app/render/base/DrawingContext.hpp"
#include "app/render/base/Geometry.hpp"
#include "app/render/base/VectorThinning.hpp"

namespace lumetrax::MarkRoad {

// Leaves out the marks reaching `reach` about `points` that cannot show through `window` where
// the output cuts to it.
void cut(std::vector<Point>& points, const DrawingContext& ctx, const Rect& window, double reach);

// Where a plot's marks show (the output clips them to `area`): those that stay outside it (grown
// by `reach`, what a mark paints) are left out where the output cuts to it, unless `covered` (none
// cut); vector output leaves out the many opaque filled marks that others cover whole within it.
struct Window {
    Rect area;
    double reach = 0;
    bool covered = false;
};

// A drawer's symbol: its outline about the origin, stroked lineWidth wide and filled (in the
// colour, else white) or linesOnly; inner and outer the radii of the discs it fills whole and lies
// within (inner 0 where it fills none).
struct Symbol {
    Path outline;
    double lineWidth = 1, size = 0, inner = 0, outer = 0;
    bool filled = true, linesOnly = false;
};

// Draws `symbol` at each of `at` in turn; drawOne draws one in the colour given where the output
// draws no set.
void symbols(DrawingContext& ctx, const Symbol& symbol, std::span<const Point> at, const Color& color,
             const std::optional<Window>& window, const std::function<void(Point, const Color&)>& drawOne);

// Bubbles `diameters` across at `points`, filled translucent in `color` and outlined, in the
// order drawingOrder() gives (indices of points) where the output draws them in order.
void bubbles(DrawingContext& ctx, std::span<const Point> points, std::span<const double> diameters,
             const std::function<std::vector<std::size_t>()>& drawingOrder, const Color& color, const Rect& plotRect);

// Circles of `diameter` at `at`, filled or stroked `lineWidth` wide by `mode` in `color` (the
// colour the context holds), as boxes and violins draw their outliers and data points.
void circles(DrawingContext& ctx, std::span<const Point> at, double diameter, PathDrawingMode mode, const Color& color,
             double lineWidth);

// The data points of a plot's groups (categories of boxes and violins): discs of one diameter and
// alpha among white shapes. Where together(), all are added and thinned before any is filled.
class DiscGroups {
public:
    DiscGroups(const DrawingContext& ctx, std::size_t groups, double diameter, double alpha);
    bool together() const { return std::isfinite(grid_); }
    void add(std::size_t group, const std::vector<Point>& at);
    void white(const Rect& shape) { white_.push_back(shape); }
    // Leaves out the discs that others cover so deeply within `clip` that nothing shows.
    void thin(const Rect& clip);
    // Fills a group's discs in `fill`: those thin() kept, or else every one of all().
    void fill(std::size_t group, const std::function<std::vector<Point>()>& all, const Color& fill,
              DrawingContext& ctx) const;

private:
    double grid_, diameter_, alpha_;
    std::vector<LayeredMarks> marks_;  // per group; empty where its points are not drawn
    std::vector<Rect> white_;
    std::size_t total_ = 0;  // points before merging
    bool merged_ = false;
    std::optional<std::vector<LayeredMarks>> thinned_;
};

}  // namespace lumetrax::MarkRoad
