// Box and violin plots: categories side by side at x = 1, 2, 3 …, as wide as a fraction of
// their spacing. A box shows the quartiles, median, whiskers with caps, the mean and the
// outliers; a violin the Gaussian kernel density of the values between their smallest and
// largest (bandwidth by Silverman's rule of thumb, B. W. Silverman, Density Estimation, 1986,
// eq. 3.31) with the interquartile bar and the median. Data points jitter by a fixed function of
// their index, so the same data always draw the same way. Where the picture may be reduced, many
// outliers or points go to the context as one set of marks, which a bitmap stamps and a screen
// thins per device pixel. A vector export leaves out the many points and outliers that no printer
// can show under the others.
#include <algorithm>
#include <cmath>

#include "app/render/base/ScreenOutput.hpp"
#include "app/render/base/VectorThinning.hpp"
#include "app/render/dense/BubbleCover.hpp"
#include "app/render/graph/PlotRenderer.hpp"

namespace lumetrax {

namespace {

constexpr double sqrtTwoPi = 2.5066282746310002;
constexpr int densityPoints = 81;
// A vector export tests the cover of its dots on cells this many to a dot's width (the inner disc
// counted as covered shrinks by a cell or two on each side), at most this many along the plot.
constexpr double coverCellsPerDot = 16;
constexpr double mostCoverCells = 4096;
// Up to this many values the density is summed term by term; beyond, from a table of the kernel.
constexpr std::size_t exactDensityLimit = 10000;
// The table's steps per bandwidth, and how far it reaches: at 9 bandwidths the kernel has fallen
// to 2.6e-18 of its peak, below what a sum of doubles keeps.
constexpr int kernelSteps = 128;
constexpr int kernelReach = 9;
// From this many marks on, a context that may reduce its picture gets them as one set.
constexpr std::size_t manyMarks = 10000;

// A fixed spread in −0.5 … 0.5 by index: 0, 41, 82, 22, 63 … hundredths, less a half.
double jitter(std::size_t index) {
    return static_cast<double>((index * 7919) % 101) / 100 - 0.5;
}

// Draws equal marks at the points as one set where the output may leave out what cannot be seen
// and there are enough of them for that to matter; false, having drawn nothing, otherwise: the
// caller then draws them one by one as always, so that exports keep their marks and small
// graphs draw exactly as they did.
bool drawnAsSet(const Path& mark, const std::vector<Point>& at, PathDrawingMode mode, const Color& fill,
                const Color& stroke, double lineWidth, DrawingContext& ctx) {
    if (at.size() < manyMarks || !std::isfinite(thinningGrid(ctx))) return false;
    return ctx.drawMarks(mark, at, mode, fill, stroke, lineWidth);
}

// On vector output, of many translucent dots of one colour those that the others cover everywhere
// they paint, so deeply that under half a level of 255 shows through, on cells of the printer's
// grid or coarser: one colour paints the same in any order, so such a dot changes nothing a
// printer shows. `clip` holds all that is drawn. Fewer dots stay as they are. Returns whether any
// was left out.
bool leaveOutBuried(std::vector<Point>& at, double diameter, const Color& fill, const Rect& clip,
                    const DrawingContext& ctx) {
    if (at.size() < DrawingContext::markDefinitionMinimum) return false;
    const double grid = vectorThinningGrid(ctx);
    if (!std::isfinite(grid)) return false;
    const std::vector<double> diameters(at.size(), diameter);
    const double cellsAlong =
        std::clamp(std::max(clip.width, clip.height) * coverCellsPerDot / diameter, 768.0, mostCoverCells);
    const std::vector<bool> out = BubbleCover::leftOut(at, diameters, clip, grid, fill.a, 0, cellsAlong);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < at.size(); ++k)
        if (!out[k]) at[kept++] = at[k];
    const bool thinned = kept < at.size();
    at.resize(kept);
    return thinned;
}

// Filled circles of one diameter at the points, translucent in the fill colour already set.
void fillCircles(std::vector<Point>& at, double diameter, const Color& fill, const Rect& clip, DrawingContext& ctx) {
    // Once some are left out the file differs anyway: the rest go as one set of marks, which a
    // vector file writes once and places at each point.
    const Path mark = Path::circle({0, 0}, diameter);
    if (leaveOutBuried(at, diameter, fill, clip, ctx) && ctx.drawMarks(mark, at, PathDrawingMode::fill, fill, fill, 1))
        return;
    if (drawnAsSet(mark, at, PathDrawingMode::fill, fill, fill, 1, ctx)) return;
    for (const Point& p : at) {
        ctx.addPath(Path::circle(p, diameter));
        ctx.drawPath(PathDrawingMode::fill);
    }
}

// The sum of the Gaussian kernel over the values at each of the points, each term read from a
// table of the kernel at steps of h / kernelSteps by linear interpolation: the interpolation
// strays from the kernel by at most (1 / kernelSteps)² / 8 of its peak, far below what the
// drawn outline can show, and no value costs more than the few points within its reach.
void tabulatedKernelSums(std::span<const double> values, double lo, double hi, double h, double* sums) {
    constexpr int half = kernelSteps * kernelReach;
    std::vector<double> table(2 * half + 2);
    for (int k = 0; k <= 2 * half + 1; ++k) {
        const double z = static_cast<double>(k - half) / kernelSteps;
        table[static_cast<std::size_t>(k)] = std::exp(-0.5 * z * z);
    }
    const double spacing = (hi - lo) / (densityPoints - 1), reach = kernelReach * h, perStep = kernelSteps / h;
    std::fill(sums, sums + densityPoints, 0.0);
    for (double value : values) {
        const int first = std::max(0, static_cast<int>(std::ceil((value - reach - lo) / spacing)));
        const int last = std::min(densityPoints - 1, static_cast<int>(std::floor((value + reach - lo) / spacing)));
        for (int j = first; j <= last; ++j) {
            const double y = lo + (hi - lo) * j / (densityPoints - 1);
            const double t = (y - value) * perStep + half;
            if (!(t >= 0 && t <= 2 * half)) continue;
            const auto k = static_cast<std::size_t>(t);
            const double f = t - static_cast<double>(k);
            sums[j] += table[k] + f * (table[k + 1] - table[k]);
        }
    }
}

}  // namespace

void PlotRenderer::drawBoxes(const std::vector<Prepared::Box>& boxes, const PlotSpec& plot, const Color& color,
                             const Mapper& mx, const Mapper& my, const Rect& plotRect, DrawingContext& ctx) {
    const std::optional<double> x1 = mx.map(1);
    if (!x1) return;
    std::optional<double> x2 = mx.map(2);
    if (!x2) x2 = mx.map(0);
    if (!x2) return;
    const double spacing = std::abs(*x2 - *x1);
    double fraction = 0.5;
    if (plot.barWidth) fraction = *plot.barWidth <= 0.1 ? 0.1 : *plot.barWidth > 0.95 ? 0.95 : *plot.barWidth;
    const double w = spacing * fraction;
    const double lineWidth = std::max(plot.lineWidth, 0.75);

    ctx.saveGState();
    ctx.setLineWidth(lineWidth);
    if (plot.kind == PlotKind::violin) {
        drawViolins(boxes, plot, color, mx, my, w, plotRect, ctx);
        ctx.restoreGState();
        return;
    }
    const bool showPoints = plot.showPoints.value_or(false);
    // The series are clipped to the plot grown by a point.
    const Rect clip = plotRect.insetBy(-1, -1);
    std::vector<Point> kept;
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        const std::optional<double> xc = mx.map(static_cast<double>(k + 1));
        if (!xc) continue;
        const BoxStats& st = boxes[k].stats;
        const std::optional<double> q1 = my.map(st.q1), q3 = my.map(st.q3), median = my.map(st.median),
                                    low = my.map(st.whiskerLow), high = my.map(st.whiskerHigh);
        if (!q1 || !q3 || !median || !low || !high) continue;
        const double x = *xc;
        const double top = std::min(*q1, *q3), bottom = std::max(*q1, *q3);
        const Rect box{x - w / 2, top, w, bottom - top};
        ctx.setFillColor(color.withAlpha(0.25));
        ctx.fill(box);
        ctx.setStrokeColor(color);
        ctx.stroke(box);

        // Median, whiskers to the outer ends (right on reversed axes too) and caps, in one stroke.
        ctx.move({x - w / 2, *median});
        ctx.addLine({x + w / 2, *median});
        ctx.move({x, top});
        ctx.addLine({x, std::min(*low, *high)});
        ctx.move({x, bottom});
        ctx.addLine({x, std::max(*low, *high)});
        for (double end : {*low, *high}) {
            ctx.move({x - w / 4, end});
            ctx.addLine({x + w / 4, end});
        }
        ctx.strokePath();

        if (const std::optional<double> mean = my.map(st.mean)) {
            const Rect square{x - 2.5, *mean - 2.5, 5, 5};
            ctx.setFillColor(Color::white());
            ctx.fill(square);
            ctx.stroke(square);
        }
        std::vector<Point> at;
        for (double value : st.outliers)
            if (const std::optional<double> y = my.map(value)) at.push_back({x, *y});
        // On vector output, of many opaque rings only the last on each printer grid cell.
        if (color.a >= 1 && at.size() >= DrawingContext::markDefinitionMinimum &&
            lastMarkPerCell(at, vectorThinningGrid(ctx), kept))
            at.swap(kept);
        if (!drawnAsSet(Path::circle({0, 0}, 5), at, PathDrawingMode::stroke, color, color, lineWidth, ctx)) {
            for (const Point& p : at) {
                ctx.addPath(Path::circle(p, 5));
                ctx.strokePath();
            }
        }
        if (showPoints) {
            const Color fill = color.withAlpha(0.6);
            ctx.setFillColor(fill);
            const std::vector<double>& data = boxes[k].data;
            at.clear();
            for (std::size_t j = 0; j < data.size(); ++j)
                if (const std::optional<double> y = my.map(data[j])) at.push_back({x + w * jitter(j) * 0.7, *y});
            fillCircles(at, 3.2, fill, clip, ctx);
        }
    }
    ctx.restoreGState();
}

std::vector<double> PlotRenderer::violinDensity(std::span<const double> data, const BoxStats& st) {
    std::vector<double> v;
    v.reserve(data.size());
    for (double value : data)
        if (std::isfinite(value)) v.push_back(value);
    const std::size_t n = v.size();
    if (n < 2) return {};
    auto [lowest, highest] = std::minmax_element(v.begin(), v.end());
    if (*lowest == *highest) return {};
    const double count = static_cast<double>(n);
    // Values whose spread or sums overflow (near ±10^308) are worked on scaled down by a power
    // of two, exactly, and the density scaled back: it has the same shape in any unit. Otherwise
    // the bandwidth and the steps between the density's points are not finite.
    double scale = 1;
    if (!std::isfinite((std::abs(*lowest) + std::abs(*highest)) * count)) {
        scale = std::ldexp(1.0, -std::max(std::ilogb(*lowest), std::ilogb(*highest)) - std::ilogb(count) - 2);
        for (double& value : v) value *= scale;
    }
    const double lo = *lowest, hi = *highest;

    double sum = 0;
    for (double value : v) sum += value;
    const double mean = sum / count;
    double squares = 0;
    for (double value : v) squares += (value - mean) * (value - mean);
    const double s = std::sqrt(squares / (count - 1));
    const double iqr = st.q3 * scale - st.q1 * scale;
    const double a = iqr > 0 ? iqr / 1.34 : s;
    double h = std::min(a, s) * 0.9 * std::pow(count, -0.2);
    if (!(h > 0)) h = (hi - lo) / 10;

    // The density only between the smallest and the largest value: no tails beyond the data.
    std::vector<double> density(densityPoints);
    if (n <= exactDensityLimit) {
        for (int j = 0; j < densityPoints; ++j) {
            const double y = lo + (hi - lo) * j / (densityPoints - 1);
            double d = 0;
            for (double value : v) {
                const double z = (y - value) / h;
                d += std::exp(-0.5 * z * z);
            }
            density[static_cast<std::size_t>(j)] = d;
        }
    } else {
        tabulatedKernelSums(v, lo, hi, h, density.data());
    }
    for (double& d : density) d = d / (count * h * sqrtTwoPi) * scale;
    return density;
}

void PlotRenderer::drawViolins(const std::vector<Prepared::Box>& boxes, const PlotSpec& plot, const Color& color,
                               const Mapper& mx, const Mapper& my, double w, const Rect& plotRect,
                               DrawingContext& ctx) {
    const bool showPoints = plot.showPoints.value_or(false);
    const Rect clip = plotRect.insetBy(-1, -1);
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        const std::optional<double> xc = mx.map(static_cast<double>(k + 1));
        if (!xc) continue;
        const double x = *xc;
        const BoxStats& st = boxes[k].stats;
        const std::vector<double> computed = boxes[k].density ? std::vector<double>() : violinDensity(boxes[k].data, st);
        const std::vector<double>& density = boxes[k].density ? *boxes[k].density : computed;
        if (density.size() != densityPoints) continue;
        double lo = INFINITY, hi = -INFINITY;
        for (double value : boxes[k].data)
            if (std::isfinite(value)) lo = std::min(lo, value), hi = std::max(hi, value);

        double dmax = *std::max_element(density.begin(), density.end());
        if (dmax <= 1e-300) dmax = 1e-300;
        std::vector<Point> right, left;
        for (int j = 0; j < densityPoints; ++j) {
            const std::optional<double> py = my.map(lo + (hi - lo) * j / (densityPoints - 1));
            if (!py) continue;
            const double u = w / 2 * density[j] / dmax;
            right.push_back({x + u, *py});
            left.push_back({x - u, *py});
        }
        if (right.size() < 2) continue;
        Path::Builder outline;
        outline.move(right.front());
        for (std::size_t j = 1; j < right.size(); ++j) outline.addLine(right[j]);
        for (std::size_t j = left.size(); j-- > 0;) outline.addLine(left[j]);
        outline.closeSubpath();
        ctx.setFillColor(color.withAlpha(0.3));
        ctx.setStrokeColor(color);
        ctx.addPath(outline.build());
        ctx.drawPath(PathDrawingMode::fillStroke);

        const std::optional<double> q1 = my.map(st.q1), q3 = my.map(st.q3), median = my.map(st.median);
        if (q1 && q3 && median) {
            ctx.setLineWidth(std::max(w * 0.08, 2.5));
            ctx.setStrokeColor(color.withAlpha(0.85));
            ctx.move({x, *q1});
            ctx.addLine({x, *q3});
            ctx.strokePath();
            ctx.setLineWidth(std::max(plot.lineWidth, 0.75));
            ctx.setFillColor(Color::white());
            ctx.addPath(Path::circle({x, *median}, 5));
            ctx.drawPath(PathDrawingMode::fillStroke);
        }
        if (showPoints) {
            const Color fill = color.withAlpha(0.6);
            ctx.setFillColor(fill);
            // The jitter counts the finite values only.
            std::vector<Point> at;
            std::size_t j = 0;
            for (double value : boxes[k].data) {
                if (!std::isfinite(value)) continue;
                if (const std::optional<double> y = my.map(value)) at.push_back({x + jitter(j) * w * 0.25, *y});
                ++j;
            }
            fillCircles(at, 2.8, fill, clip, ctx);
        }
    }
}

}  // namespace lumetrax
