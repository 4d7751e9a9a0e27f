#include "app/render/dense/stroke/CurveStroke.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

#include "app/render/base/ScreenOutput.hpp"
#include "app/render/base/StopCheck.hpp"
#include "app/render/base/VectorThinning.hpp"
#include "app/render/dense/stroke/Connectors.hpp"
#include "app/render/dense/stroke/PolylineReduction.hpp"
#include "core/model/HugePages.hpp"

namespace lumetrax {

namespace {

double gridOf(const DrawingContext& ctx, double resolution) {
    return std::isfinite(resolution) ? resolution : vectorThinningGrid(ctx);
}

// The window grown by what a stroke `width` wide reaches past its path (caps and round joins
// reach no further than the width), and `beyond` more.
Rect reachOf(const Rect& window, double width, double beyond = 0.5) {
    const double reach = (std::isfinite(width) ? std::abs(width) : 0) + beyond;
    return window.insetBy(-reach, -reach);
}

// Each segment a subpath of the path about to be stroked.
template <class Segments>
void addSegments(DrawingContext& ctx, const Segments& segments) {
    StopCheck::Counter added(StopCheck::shapes);
    for (const auto& [from, to] : segments) {
        added.step();
        ctx.move(from);
        ctx.addLine(to);
    }
}

StrokeCover::Polylines polylinesOf(std::span<const std::array<Point, 2>> segments) {
    StrokeCover::Polylines all;
    all.points.reserve(2 * segments.size());
    all.starts.reserve(segments.size());
    StopCheck::Counter copied(StopCheck::values);
    for (const std::array<Point, 2>& segment : segments) {
        copied.step();
        all.add(segment);
    }
    return all;
}

// Sticks on `base` cut per grid column to those making its extent (leftmost, rightmost, highest,
// lowest): the rest lie within a pixel of them, and one path paints overlaps once, so translucency
// holds. False where no column holds more than four. Sticks are cut at `within`: their heights are
// compared as cut there, and those beside it are left out.
bool thinSticks(std::span<const Point> tips, double base, double columnsPerUnit, const Rect& window, const Rect& within,
                std::vector<Point>& out) {
    if (!std::isfinite(columnsPerUnit) || !(columnsPerUnit > 0) || tips.size() <= 4) return false;
    const double left = window.minX();
    const double width = std::ceil(std::abs(window.width) * columnsPerUnit) + 1;
    if (!(width >= 1 && width < 1e7)) return false;
    struct Column {
        std::size_t count = 0, first = 0, last = 0, top = 0, bottom = 0;  // the others set by the first
    };
    std::vector<Column> columns(static_cast<std::size_t>(width));
    std::vector<std::size_t> outside;
    bool crowded = false;
    const double low = within.minY(), high = within.maxY();
    auto height = [&](double y) { return std::isfinite(y) ? std::clamp(y, low, high) : y; };
    const double foot = height(base);
    for (std::size_t k = 0; k < tips.size(); ++k) {
        StopCheck::at(k, StopCheck::values);
        const Point p = tips[k];
        const double c = std::floor((p.x - left) * columnsPerUnit);
        if (!(c >= 0 && c < width)) {
            if (p.x >= within.minX() && p.x <= within.maxX()) outside.push_back(k);
            continue;
        }
        Column& column = columns[static_cast<std::size_t>(c)];
        if (column.count++ == 0) {
            column.first = column.last = column.top = column.bottom = k;
            continue;
        }
        crowded = crowded || column.count > 4;
        if (p.x < tips[column.first].x) column.first = k;
        if (p.x >= tips[column.last].x) column.last = k;
        const double y = height(p.y);
        if (std::min(y, foot) < std::min(height(tips[column.top].y), foot)) column.top = k;
        if (std::max(y, foot) > std::max(height(tips[column.bottom].y), foot)) column.bottom = k;
    }
    if (!crowded) return false;
    out.clear();
    for (const Column& column : columns) {
        if (column.count == 0) continue;
        std::size_t kept[4] = {column.first, column.top, column.bottom, column.last};
        std::sort(std::begin(kept), std::end(kept));
        for (std::size_t i = 0; i < 4; ++i)
            if (i == 0 || kept[i] != kept[i - 1]) out.push_back(tips[kept[i]]);
    }
    for (std::size_t k : outside) out.push_back(tips[k]);
    return true;
}

// Energy levels (left, right) by x, thinned per pixel row: overlapping bars sharing a row come as
// one at their lowest and one at their highest height (off by under a pixel, which anti-aliasing
// blurs). False where that leaves more than half the bars. Bars beyond the window are kept.
bool thinLevels(std::span<const std::array<Point, 2>> levels, double cellsPerUnit, const Rect& window,
                std::vector<std::array<Point, 2>>& out) {
    const std::size_t count = levels.size();
    if (count < 16 || !std::isfinite(cellsPerUnit) || !(cellsPerUnit > 0)) return false;
    const double top = window.minY();
    const double rows = std::ceil(std::abs(window.height) * cellsPerUnit) + 1;
    if (!(rows >= 1 && rows < 1e7)) return false;
    struct Run {
        double lo = 0, hi = -1, low = 0, high = 0;
        std::size_t bars = 0;
    };
    std::vector<Run> runs(static_cast<std::size_t>(rows));
    std::vector<std::array<Point, 2>> kept;
    auto close = [&kept](const Run& run) {
        if (run.bars == 0) return;
        kept.push_back({Point{run.lo, run.low}, Point{run.hi, run.low}});
        if (run.high != run.low) kept.push_back({Point{run.lo, run.high}, Point{run.hi, run.high}});
    };
    StopCheck::Counter asked(StopCheck::values);
    for (const std::array<Point, 2>& level : levels) {
        asked.step();
        const double left = level[0].x, right = level[1].x, y = level[0].y;
        const double row = std::floor((y - top) * cellsPerUnit);
        if (!(row >= 0 && row < rows)) {
            kept.push_back(level);
            continue;
        }
        Run& run = runs[static_cast<std::size_t>(row)];
        if (run.bars > 0 && left <= run.hi) {
            run.hi = std::max(run.hi, right);
            run.low = std::min(run.low, y);
            run.high = std::max(run.high, y);
            ++run.bars;
            continue;
        }
        close(run);
        run = {left, right, y, y, 1};
    }
    for (const Run& run : runs) close(run);
    if (kept.size() * 2 > count) return false;
    out = std::move(kept);
    return true;
}

// Device pixels that opaque strokes paint whole: a later stroke of the same colour touching only
// those changes nothing.
class WholePixels {
public:
    // Those `bars` (levels `half` to either side of their height) paint whole.
    WholePixels(const Rect& window, double cellsPerUnit, std::span<const std::array<Point, 2>> bars, double half)
        : left_(window.minX()),
          top_(window.minY()),
          perUnit_(cellsPerUnit),
          columns_(static_cast<std::ptrdiff_t>(std::ceil(std::abs(window.width) * cellsPerUnit))),
          rows_(static_cast<std::ptrdiff_t>(std::ceil(std::abs(window.height) * cellsPerUnit))),
          sums_(static_cast<std::size_t>((columns_ + 1) * (rows_ + 1)), 0) {
        for (const auto& [from, to] : bars) {
            const auto [i0, i1] = inside(from.x, to.x, columns_, left_);
            const auto [j0, j1] = inside(from.y - half, from.y + half, rows_, top_);
            for (std::ptrdiff_t j = j0; j <= j1; ++j)
                for (std::ptrdiff_t i = i0; i <= i1; ++i) sums_[at(i + 1, j + 1)] = 1;
        }
        // The marks make way for sums of the pixels not whole, from the top-left corner.
        for (std::ptrdiff_t j = 0; j < rows_; ++j) {
            std::uint32_t row = 0;
            for (std::ptrdiff_t i = 0; i < columns_; ++i) {
                row += sums_[at(i + 1, j + 1)] ? 0 : 1;
                sums_[at(i + 1, j + 1)] = sums_[at(i + 1, j)] + row;
            }
        }
    }

    static bool fits(const Rect& window, double cellsPerUnit) {
        const double cells =
            std::ceil(std::abs(window.width) * cellsPerUnit) * std::ceil(std::abs(window.height) * cellsPerUnit);
        return cells >= 1 && cells <= 1 << 24;
    }

    // Cells per unit for vector output: the printer's grid, or a whole fraction of it where the
    // window holds too many of its cells (coarser cells are whole less often, never wrongly);
    // NaN where none serves.
    static double printerCells(const Rect& window, double printerPerUnit) {
        if (!std::isfinite(printerPerUnit) || !(printerPerUnit > 0)) return NAN;
        const double cells = std::abs(window.width) * std::abs(window.height) * printerPerUnit * printerPerUnit;
        if (!std::isfinite(cells)) return NAN;
        const double perUnit = printerPerUnit / std::max(1.0, std::ceil(std::sqrt(cells / mostPrinterCells)));
        return fits(window, perUnit) ? perUnit : NAN;
    }

    // Pixels beyond the window count as whole: a connector reaching past the plot's edge is
    // judged by what it paints inside.
    bool covers(Point a, Point b, double half) const {
        // A pixel more for what anti-aliasing reaches.
        const double ax = (a.x - left_) * perUnit_, ay = (a.y - top_) * perUnit_;
        const double bx = (b.x - left_) * perUnit_, by = (b.y - top_) * perUnit_;
        const double slope = bx != ax ? (by - ay) / (bx - ax) : 0;
        const double across = half * perUnit_;
        const double reach = bx != ax ? across * std::sqrt(1 + slope * slope) : across;
        const double x0 = std::min(ax, bx) - across, x1 = std::max(ax, bx) + across;
        const double y0 = std::min(ay, by) - across - (bx != ax ? reach : 0),
                     y1 = std::max(ay, by) + across + (bx != ax ? reach : 0);
        if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1))) return false;
        const double columns = static_cast<double>(columns_), rows = static_cast<double>(rows_);
        const double lastColumn = columns - 1, lastRow = rows - 1;
        if (x1 < 0 || y1 < 0 || x0 >= columns || y0 >= rows) return true;
        auto row = [lastRow](double y) { return static_cast<std::ptrdiff_t>(std::clamp(y, 0.0, lastRow)); };
        const auto i0 = static_cast<std::ptrdiff_t>(std::max(x0, 0.0)),
                   i1 = static_cast<std::ptrdiff_t>(std::min(x1, lastColumn));
        if (none(i0, i1, row(y0), row(y1))) return true;
        // Columns i0 … i1 taken together where what the segment paints over them is whole, halved
        // where it is not: a connector under the levels is passed in a few looks, not column by
        // column.
        auto spanWhole = [&](std::ptrdiff_t ia, std::ptrdiff_t ib) {
            double lo = y0, hi = y1;
            if (bx != ax) {
                const double from = std::clamp(static_cast<double>(ia) - across, std::min(ax, bx), std::max(ax, bx));
                const double to = std::clamp(static_cast<double>(ib + 1) + across, std::min(ax, bx), std::max(ax, bx));
                const double ya = ay + (from - ax) * slope, yb = ay + (to - ax) * slope;
                lo = std::min(ya, yb) - reach, hi = std::max(ya, yb) + reach;
            }
            return hi < 0 || lo >= rows || none(ia, ib, row(lo), row(hi));
        };
        std::pair<std::ptrdiff_t, std::ptrdiff_t> stack[64];
        std::size_t open = 0;
        stack[open++] = {i0, i1};
        while (open > 0) {
            const auto [ia, ib] = stack[--open];
            if (spanWhole(ia, ib)) continue;
            if (ia == ib) return false;
            const std::ptrdiff_t middle = ia + (ib - ia) / 2;
            stack[open++] = {middle + 1, ib};
            stack[open++] = {ia, middle};
        }
        return true;
    }

private:
    // The cells of vector output held at most: 16 MiB of sums.
    static constexpr double mostPrinterCells = 1 << 22;

    std::pair<std::ptrdiff_t, std::ptrdiff_t> inside(double lo, double hi, std::ptrdiff_t count, double origin) const {
        const double a = std::max(std::ceil((lo - origin) * perUnit_), 0.0);
        const double b = std::min(std::floor((hi - origin) * perUnit_) - 1, static_cast<double>(count - 1));
        if (!(a <= b)) return {0, -1};
        return {static_cast<std::ptrdiff_t>(a), static_cast<std::ptrdiff_t>(b)};
    }
    std::size_t at(std::ptrdiff_t i, std::ptrdiff_t j) const {
        return static_cast<std::size_t>(j * (columns_ + 1) + i);
    }
    bool none(std::ptrdiff_t i0, std::ptrdiff_t i1, std::ptrdiff_t j0, std::ptrdiff_t j1) const {
        return sums_[at(i1 + 1, j1 + 1)] + sums_[at(i0, j0)] == sums_[at(i0, j1 + 1)] + sums_[at(i1 + 1, j0)];
    }

    double left_, top_, perUnit_;
    std::ptrdiff_t columns_, rows_;
    std::vector<std::uint32_t> sums_;  // a mark per whole pixel, then sums (a row and column of 0 before)
};

// Whether `bars`, `width` thick, paint (counted with their overlaps) a quarter of `window` or more:
// below that few connectors lie under them, and looking for those costs more than it saves.
bool paintMuchOf(std::span<const std::array<Point, 2>> bars, double width, const Rect& window) {
    const double area = std::abs(window.width * window.height);
    double painted = 0;
    for (const auto& [from, to] : bars) {
        painted += std::abs(to.x - from.x) * width;
        if (painted >= area / 4) return true;
    }
    return false;
}

// Error bars and caps joined once there are this many.
constexpr std::size_t fewestJoined = 3000;

}  // namespace

CurveStroke::CurveStroke(const DrawingContext& ctx, const Pen& pen, LineCap dashCap, const Curve& curve)
    : pen_(pen),
      window_(curve.window),
      resolution_(thinningGrid(ctx)),
      grid_(gridOf(ctx, resolution_)),
      retraces_(curve.retraced),
      wanders_(curve.wandering) {
    if (pen.dash.empty()) centre_ = curve.centre;
    if (curve.cut && cutsSeriesToWindow(ctx)) cutAt_ = reachOf(curve.window, pen.width);
    if (const std::optional<DashedStroke::Pattern> pattern = DashedStroke::Pattern::of(pen.dash)) {
        period_ = pattern->period;
        if (std::isfinite(grid_)) dashing_ = DashedStroke::Pen{pen.width, dashCap, *pattern};
    }
}

void CurveStroke::add(std::span<const Point> run) {
    // Solid, thinned first: a curve in and out of the window at every row (noise about a zoomed
    // level) then comes as a few pieces per column, not a piece per row. Dashed, cut first, its
    // stretches within the window kept one piece (joined along the edge, its dashes where they
    // were), then thinned keeping its dashes.
    const bool dashed = !pen_.dash.empty();
    if (!dashed && (centre_ ? PolylineReduction::reduceAround(run, *centre_, grid_, scratch_)
                            : PolylineReduction::reduce(run, grid_, scratch_)))
        run = scratch_;
    // Thinned per column, a wandering curve keeps nearly every point and its dense stretches come
    // as tens of thousands of solid pieces crossing one another, which cairo scan-converts for
    // seconds: on a bitmap its dashes go whole to the dash rasteriser (StrokeRaster), one mask.
    const bool whole = wanders_ && std::isfinite(resolution_);
    auto keep = [&](std::span<const Point> piece) {
        if (!dashed)
            thinned_.solid.add(piece);
        else if (whole || !(dashing_ && DashedStroke::thin(piece, *dashing_, grid_, thinned_)))
            thinned_.dashed.add(piece);
    };
    if (cutAt_ && (!dashed || period_ > 0) && WindowClip::polyline(run, *cutAt_, period_, pieces_, true)) {
        for (std::size_t k = 0; k < pieces_.size(); ++k) keep(pieces_[k]);
        return;
    }
    keep(run);
}

void CurveStroke::strokeSolid(DrawingContext& ctx, const Color& color) {
    // Vector output leaves out repeated segments (round caps and joins keep the outline); a bitmap
    // leaves out what the rest paints over, which takes in repeats at a fraction of the memory,
    // and looks up repeats first only for curves known to retrace (an area's outline). A curve
    // round a centre keeps its joins on vector output; elsewhere repeats are not passed over
    // first, as that would leave out the joins they made.
    const StrokeCover::Polylines& lines = thinned_.solid;
    const Pen pen{pen_.width, pen_.cap, pen_.join};
    StrokeCover::Polylines once;
    const bool vector = !std::isfinite(resolution_);
    Path joins;
    if (centre_ && vector && lines.size() == 1 && RetracedSegments::reduceKeepingJoins(lines[0], grid_, once, joins)) {
        StrokeCover::addTo(ctx, once);
        ctx.addPath(joins);
    } else if (const bool fewer = !centre_ && vector && RetracedSegments::reduce(lines, grid_, false, once);
               centre_ ? !vector : retraces_ && !fewer) {
        RetracedSegments::add(ctx, lines, pen, color, resolution_, window_);
    } else {
        StrokeCover::add(ctx, fewer ? once : lines, pen, color, centre_ ? grid_ : resolution_, window_);
    }
    ctx.strokePath();
}

void CurveStroke::stroke(DrawingContext& ctx, Color color) {
    using Polylines = StrokeCover::Polylines;
    if (pen_.dash.empty()) return strokeSolid(ctx, color);
    // A thinned curve cut at the window that lies wholly beyond it (dashes of a way round its
    // edge) paints nothing there.
    if (cutAt_) {
        // A square cap reaches half the width times √2 past a point.
        const Rect area = reachOf(window_, 0.75 * pen_.width, 0);
        for (Polylines* lines : {&thinned_.solid, &thinned_.dashed}) {
            Polylines shown;
            for (std::size_t k = 0, read = 0; k < lines->size(); ++k) {
                const std::span<const Point> line = (*lines)[k];
                if ((read += line.size()) >= StopCheck::values) {
                    read = 0;
                    TaskControl::check();
                }
                double x0 = line[0].x, x1 = x0, y0 = line[0].y, y1 = y0;
                for (const Point& p : line) {
                    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
                    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
                }
                // NaN bounds compare false and keep the line.
                if (!(x1 < area.minX() || x0 > area.maxX() || y1 < area.minY() || y0 > area.maxY())) shown.add(line);
            }
            if (shown.size() < lines->size()) *lines = std::move(shown);
        }
    }
    const Polylines& dashed = thinned_.dashed;
    const double alpha = color.a;
    const bool grouped = alpha < 1 && dashed.size() > 0 && thinned_.solid.size() > 0;
    if (grouped) {
        ctx.beginGroup();
        color = color.withAlpha(1);
        ctx.setStrokeColor(color);
    }
    if (dashed.size() > 0) {
        StrokeCover::add(ctx, dashed, pen_, color, resolution_, window_);
        ctx.strokePath();
    }
    if (thinned_.solid.size() > 0) {
        ctx.setLineDash(0, {});
        strokeSolid(ctx, color);
        ctx.setLineDash(0, pen_.dash);
    }
    if (grouped) {
        ctx.endGroup(alpha);
        ctx.setStrokeColor(color.withAlpha(alpha));
    }
}

void CurveStroke::sticks(DrawingContext& ctx, std::span<const Point> tips, double base, double width,
                         const Rect& window) {
    // Thinned first (those of a column reach its extent just as well once cut), then the sticks
    // outside the window are left out and the rest cut at its edge grown by their butt ends' reach,
    // at both ends, as the baseline may lie beyond it where Y is zoomed.
    const double grid = gridOf(ctx, thinningGrid(ctx));  // none on exact output, which cuts nothing
    const Rect area = reachOf(window, width);
    std::vector<Point> thinned;
    if (thinSticks(tips, base, grid, window, area, thinned)) tips = thinned;
    for (const Point& at : tips) {
        Point foot{at.x, base}, tip = at;
        if (std::isfinite(grid) && !WindowClip::segment(foot, tip, area, foot, tip)) continue;
        ctx.move(foot);
        ctx.addLine(tip);
    }
    ctx.strokePath();
}

void CurveStroke::steps(DrawingContext& ctx, std::size_t count, const std::function<Point(std::size_t)>& at,
                        double half, double levelWidth, double connectorWidth, const std::vector<double>& dash,
                        const Color& given, const Rect& window) {
    // Levels and connectors are one curve: a translucent one is drawn opaque in a group at its
    // alpha and takes the opaque road.
    const bool grouped = given.a < 1;
    const Color color = grouped ? given.withAlpha(1) : given;
    if (grouped) ctx.beginGroup();
    const double resolution = thinningGrid(ctx);
    const double grid = gridOf(ctx, resolution);
    // Cut as other strokes are (a connector starting a whole number of dash periods before it
    // enters, so its dashes fall where they did): a zoomed view costs what it shows, and no file
    // holds what it hides.
    const bool cuts = cutsSeriesToWindow(ctx);
    const Rect levelArea = reachOf(window, levelWidth), connectorArea = reachOf(window, connectorWidth);
    auto levels = reservedForFilling<std::array<Point, 2>>(count);
    for (std::size_t k = 0; k < count; ++k) {
        StopCheck::at(k, StopCheck::values);
        const Point p = at(k);
        Point a{p.x - half, p.y}, b{p.x + half, p.y};
        if (!cuts || WindowClip::segment(a, b, levelArea, a, b)) levels.push_back({a, b});
    }
    ctx.saveGState();
    ctx.setStrokeColor(color);
    ctx.setLineCap(LineCap::butt);
    ctx.setLineWidth(levelWidth);
    std::vector<std::array<Point, 2>> bars;
    // Opaque: a connector on pixels (or printer cells) the levels paint whole would paint them the
    // same colour; a dense diagram's connectors lie mostly under its levels.
    std::optional<WholePixels> whole;
    StrokeCover::Polylines fewer;
    if (thinLevels(levels, grid, window, bars)) {
        addSegments(ctx, bars);
        if (color.a >= 1 && std::isfinite(resolution) && WholePixels::fits(window, resolution))
            whole.emplace(window, resolution, bars, levelWidth / 2);
        else if (const double cells = WholePixels::printerCells(window, grid);
                 color.a >= 1 && !std::isfinite(resolution) && std::isfinite(cells) &&
                 paintMuchOf(bars, levelWidth, window))
            whole.emplace(window, cells, bars, levelWidth / 2);
    } else if (std::isfinite(resolution) && RetracedSegments::reduce(polylinesOf(levels), resolution, false, fewer)) {
        StrokeCover::addTo(ctx, fewer);
    } else {
        addSegments(ctx, levels);
    }
    ctx.strokePath();
    // Made once the levels' room is freed: on a dense page each list takes tens of megabytes.
    std::vector<std::array<Point, 2>>().swap(levels);
    if (count >= 2) {
        ctx.setLineWidth(connectorWidth);
        ctx.setLineDash(0, dash);
        const Connectors::Pen bandPen{connectorWidth, dash[0], dash[1]};
        // A connector repeating one met already (rows retraced) is passed over before the pixel
        // lookup: only the others are listed.
        std::vector<std::array<Point, 2>> connectors;
        // On a bitmap the levels hide nearly all of them; on vector output, where their cover is
        // judged on coarser cells, often not.
        if (!whole || !std::isfinite(resolution)) connectors = reservedForFilling<std::array<Point, 2>>(count);
        std::optional<RetracedSegments::Seen> seen;
        if (whole && std::isfinite(resolution)) seen.emplace(resolution, true);
        for (std::size_t k = 0; k + 1 < count; ++k) {
            StopCheck::at(k, StopCheck::values);
            const Point a = at(k), b = at(k + 1);
            const std::array<Point, 2> line{Point{a.x + half, a.y}, Point{b.x - half, b.y}};
            if (cuts && !WindowClip::meets(line[0], line[1], connectorArea)) continue;
            if (whole &&
                ((seen && seen->repeats(line[0], line[1])) || whole->covers(line[0], line[1], connectorWidth / 2)))
                continue;
            connectors.push_back(line);
        }
        seen.reset();
        if (cuts) {
            Connectors::Thinned thinned;
            std::vector<std::array<Point, 2>> strips;
            auto cutTo = [&](const std::array<Point, 2>& line, std::array<Point, 2>& part) {
                // The pattern's period: `on` and `off`, as Connectors::Pen dashes.
                return WindowClip::segment(line[0], line[1], connectorArea, part[0], part[1], dash[0] + dash[1]);
            };
            // In place: the k-th kept is written at or before k.
            std::size_t shown = 0;
            auto keep = [&](std::size_t k) {
                if (cutTo(connectors[k], connectors[shown])) ++shown;
            };
            StopCheck::Counter asked(StopCheck::values);
            if (Connectors::bands(connectors, bandPen, grid, thinned)) {
                for (const auto& [first, last] : thinned.bands) {
                    asked.step();
                    Connectors::bandStrips(connectors[first], connectors[last], bandPen, grid, connectorArea, strips);
                }
                for (std::size_t k : thinned.kept) {
                    asked.step();
                    keep(k);
                }
            } else {
                for (std::size_t k = 0; k < connectors.size(); ++k) {
                    asked.step();
                    keep(k);
                }
            }
            connectors.resize(shown);
            // By height across the page: a writer cutting a long path into pieces (SVG) then cuts
            // between strips along few lines, where pieces anti-aliased apart leave faint seams.
            std::size_t compared = 0;
            std::sort(strips.begin(), strips.end(),
                      StopCheck::checked(
                          [](const auto& a, const auto& b) {
                              const double ya = a[0].y + a[1].y, yb = b[0].y + b[1].y;
                              return ya < yb || (ya == yb && a[0].x + a[1].x < b[0].x + b[1].x);
                          },
                          compared));
            for (const std::array<Point, 2>& strip : strips)
                if (std::array<Point, 2> part; cutTo(strip, part)) connectors.push_back(part);
        }
        // Vector output: dense connectors as those that print something the rest do not, plus
        // short solid pieces where their dashes cover solidly (see Connectors).
        const StrokeCover::Pen pen{connectorWidth, LineCap::butt, LineJoin::round, dash};
        if (Connectors::Covered covered;
            !std::isfinite(resolution) && cuts && Connectors::cover(connectors, bandPen, grid, window, covered)) {
            addSegments(ctx, covered.kept);
            addSegments(ctx, covered.solid);
        } else if (!(std::isfinite(resolution) &&
                     RetracedSegments::addReduced(ctx, polylinesOf(connectors), pen, color, resolution, window))) {
            addSegments(ctx, connectors);
        }
        ctx.strokePath();
    }
    ctx.restoreGState();
    if (grouped) ctx.endGroup(given.a);
}

CurveStroke::Lines::Lines(const DrawingContext& ctx, double width, const Rect& window, std::size_t)
    : grid_(gridOf(ctx, thinningGrid(ctx))) {
    if (cutsSeriesToWindow(ctx)) cut_ = reachOf(window, width, 1);
}

namespace {

constexpr double mostQuarters = 1 << 20;

// Sorts a quarter's spans and joins those overlapping or closer than `slack`.
void joinSpans(std::vector<CurveStroke::Lines::Span>& spans, double slack) {
    using Span = CurveStroke::Lines::Span;
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
    std::size_t kept = 0;
    for (std::size_t i = 1; i < spans.size(); ++i) {
        Span& run = spans[kept];
        const Span& s = spans[i];
        if (s.from > run.to + slack) {
            spans[++kept] = s;
            continue;
        }
        run.to = std::max(run.to, s.to);
        run.low = std::min(run.low, s.low), run.high = std::max(run.high, s.high);
    }
    spans.resize(spans.empty() ? 0 : kept + 1);
}

}  // namespace

// Lines of one direction sharing a quarter device pixel across are joined where their spans
// overlap or lie closer than that: the joined stroke loses at most a quarter pixel at the sides.
// A quarter is joined whenever its spans have doubled since it last was, so it holds at most
// twice the stretches it shows.
bool CurveStroke::Lines::addSpan(Quarters& quarters, double at, double a, double b) {
    const double q = std::floor(at * 4 * grid_) - quarters.first;
    if (!(q >= 0 && q < static_cast<double>(quarters.spans.size()))) return false;
    const auto k = static_cast<std::size_t>(q);
    std::vector<Span>& spans = quarters.spans[k];
    const double from = std::min(a, b), to = std::max(a, b);
    // Most lines of a dense plot fall within a stretch already joined (its spans up to `joined`
    // are sorted): that stretch takes them without a copy each.
    const auto joined = spans.begin() + static_cast<std::ptrdiff_t>(quarters.joined[k]);
    if (auto after = std::upper_bound(spans.begin(), joined, from, [](double v, const Span& s) { return v < s.from; });
        after != spans.begin() && std::prev(after)->to >= to) {
        Span& s = *std::prev(after);
        s.low = std::min(s.low, at), s.high = std::max(s.high, at);
        return true;
    }
    spans.push_back({from, to, at, at});
    if (spans.size() >= std::max<std::size_t>(16, 2 * quarters.joined[k])) {
        joinSpans(spans, 0.25 / grid_);
        quarters.joined[k] = spans.size();
    }
    return true;
}

void CurveStroke::Lines::join() {
    // Only where the quarters the window spans are few enough to keep a list each.
    if (!cut_ || !std::isfinite(grid_)) return;
    const double quarters = 4 * grid_;
    auto ready = [&](Quarters& q, double lo, double hi) {
        q.first = std::floor(lo * quarters);
        const double count = std::floor(hi * quarters) - q.first + 1;
        if (!(count >= 1 && count <= mostQuarters)) return false;
        q.spans.resize(static_cast<std::size_t>(count));
        q.joined.assign(static_cast<std::size_t>(count), 0);
        return true;
    };
    if (!ready(upright_, cut_->minX(), cut_->maxX()) || !ready(level_, cut_->minY(), cut_->maxY())) {
        upright_ = {}, level_ = {};
        return;
    }
    joining_ = true;
    std::vector<std::array<Point, 2>> lines;
    lines.swap(lines_);
    for (const auto& [a, b] : lines) add(a, b);
}

void CurveStroke::Lines::add(Point a, Point b) {
    if (cut_ && !WindowClip::segment(a, b, *cut_, a, b)) return;
    if (joining_) {
        if (a.x == b.x ? addSpan(upright_, a.x, a.y, b.y) : a.y == b.y && addSpan(level_, a.y, a.x, b.x)) return;
    } else if (lines_.size() + 1 == fewestJoined) {
        lines_.push_back({a, b});
        join();
        return;
    }
    lines_.push_back({a, b});
}

void CurveStroke::Lines::stroke(DrawingContext& ctx) {
    addSegments(ctx, lines_);
    const double slack = 0.25 / grid_;
    auto addJoined = [&](Quarters& q, bool upright) {
        for (std::size_t k = 0; k < q.spans.size(); ++k) {
            StopCheck::at(k, StopCheck::shapes);
            std::vector<Span>& spans = q.spans[k];
            if (spans.size() > q.joined[k]) joinSpans(spans, slack);
            for (const Span& s : spans) {
                const double at = (s.low + s.high) / 2;
                ctx.move(upright ? Point{at, s.from} : Point{s.from, at});
                ctx.addLine(upright ? Point{at, s.to} : Point{s.to, at});
            }
        }
    };
    if (joining_) {
        addJoined(upright_, true);
        addJoined(level_, false);
    }
    ctx.strokePath();
}

bool CurveStroke::thinOutline(std::span<const Point> ring, Point centre, double grid, std::vector<Point>& out) {
    if (PolylineReduction::reduceAround(ring, centre, grid, out)) return true;
    out.assign(ring.begin(), ring.end());
    return false;
}

void CurveStroke::strokeOutline(DrawingContext& ctx, std::span<const Point> outline, const Pen& pen, const Color& color,
                                double grid, const Rect& window) {
    StrokeCover::Polylines edge;
    edge.add(outline);
    StrokeCover::add(ctx, edge, pen, color, grid, window);
}

}  // namespace lumetrax
