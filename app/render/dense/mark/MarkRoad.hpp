// MarkRoad: the one road of marks from a drawer to the output. A drawer says what to draw (a
// plot's symbol at its points, bubbles of many sizes, the circles and discs of boxes and
// violins) and hands it to the road with the context; the road cuts the marks at the window,
// thins them on the output's own grid (a bitmap's pixels, the printer's cells of PDF and SVG;
// exact output keeps every mark) and draws them, stamped on bitmaps (MarkStamps) and defined once
// on vector output. Which marks are left out is found by MarkCover.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "app/render/base/DrawingContext.hpp"
#include "app/render/base/Geometry.hpp"
#include "app/render/base/VectorThinning.hpp"
#include "core/model/PlotSpec.hpp"

namespace lumetrax::MarkRoad {

// Of marks reaching `reach` about `points`, those that can show through `window` where the output
// cuts to it, in their order (in `kept` where some are left out); all of them elsewhere.
std::span<const Point> shown(std::span<const Point> points, const DrawingContext& ctx, const Rect& window, double reach,
                             std::vector<Point>& kept);
// As shown(), on the points themselves.
void cut(std::vector<Point>& points, const DrawingContext& ctx, const Rect& window, double reach);

// Where a plot's marks show: with `cut`, those that stay outside `area` (grown by `reach`, what a
// mark paints about its point) are left out where the output cuts to it; with `covered`, vector
// output leaves out the many opaque filled marks that others cover whole within `area`.
struct Window {
    Rect area;
    double reach = 0;
    bool cut = true;
    bool covered = false;
};

// Draws the symbol of `plot` at each of `at`, in drawing order: `mark` is its outline around the
// origin, stroked `lineWidth` wide (filled white inside where hollow), or stroked alone for
// crosses and pluses. Where the output draws no set of marks, `drawOne` draws one at a point in
// the colour given.
void symbols(DrawingContext& ctx, const PlotSpec& plot, std::span<const Point> at, const Color& color, const Path& mark,
             double lineWidth, const std::optional<Window>& window,
             const std::function<void(Point, const Color&)>& drawOne);

// Draws a bubble at each of `points`, of size sizes[rows[k]] (none beyond the sizes): its
// diameter 4 · symbolSize · √(size / largest size), at least 1.5, filled translucent in `color`
// and outlined in it, the largest first, within the clip of the plot `plotRect`.
void bubbles(DrawingContext& ctx, std::span<const Point> points, std::span<const std::size_t> rows,
             std::span<const double> sizes, double symbolSize, const Color& color, const Rect& plotRect);

// Circles of `diameter` at `at`, filled or stroked `lineWidth` wide by `mode` in `color` (the
// colour the context holds), as boxes and violins draw their outliers and data points.
void circles(DrawingContext& ctx, std::span<const Point> at, double diameter, PathDrawingMode mode, const Color& color,
             double lineWidth);

// The data points of the groups of a plot (the categories of boxes and violins): discs of one
// diameter in the plot's colour at one alpha, among shapes painted white. Where the output thins
// them (together()), every group's points and the white shapes are added and thinned before any
// group is filled.
class DiscGroups {
public:
    DiscGroups(const DrawingContext& ctx, std::size_t groups, double diameter, double alpha);
    bool together() const;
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
