// Box and violin plots: categories side by side at x = 1, 2, 3 …, as wide as a fraction of
// their spacing. A box shows the quartiles, median, whiskers with caps, the mean and the
// outliers; a violin the Gaussian kernel density of the values between their smallest and
// largest (bandwidth by Silverman's rule of thumb, B. W. Silverman, Density Estimation, 1986,
// eq. 3.31) with the interquartile bar and the median. Data points jitter by a fixed function of
// their index, so the same data always draw the same way. Where the picture may be reduced, many
// outliers or points go to the context as one set of marks, which a bitmap stamps and a screen
// thins per device pixel. A vector export leaves out the many points and outliers that no printer
// can show under the others, and writes points repeated on one printer cell once, in the alpha of
// their layers.
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/render/base/StopCheck.hpp"
#include "app/render/base/VectorThinning.hpp"
#include "app/render/dense/mark/MarkRoad.hpp"
#include "app/render/dense/window/WindowClip.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"

namespace lumetrax {

namespace {

constexpr double sqrtTwoPi = 2.5066282746310002;
constexpr int densityPoints = 81;
// Up to this many values the density is summed term by term; beyond, from a table of the kernel.
constexpr std::size_t exactDensityLimit = 10000;
// The table's steps per bandwidth, and how far it reaches: at 9 bandwidths the kernel has fallen
// to 2.6e-18 of its peak, below what a sum of doubles keeps.
constexpr int kernelSteps = 128;
constexpr int kernelReach = 9;
// A fixed spread in −0.5 … 0.5 by index: 0, 41, 82, 22, 63 … hundredths, less a half.
double jitter(std::size_t index) {
    return static_cast<double>((index * 7919) % 101) / 100 - 0.5;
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
    StopCheck::Counter summed(StopCheck::values / 4);
    for (double value : values) {
        summed.step();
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
                             const Mapper& mx, const Mapper& my, const Rect& plotRect, DrawingContext& ctx,
                             double marks) {
    const std::optional<double> x1 = mx.map(1);
    if (!x1) return;
    std::optional<double> x2 = mx.map(2);
    if (!x2) x2 = mx.map(0);
    if (!x2) return;
    const double spacing = std::abs(*x2 - *x1);
    double fraction = 0.5;
    if (plot.barWidth) fraction = *plot.barWidth <= 0.1 ? 0.1 : *plot.barWidth > 0.95 ? 0.95 : *plot.barWidth;
    const double w = spacing * fraction;
    // An inset's marks are smaller, and so is their least line width.
    if (!(marks > 0 && marks <= 1)) marks = 1;
    const double lineWidth = std::max(plot.lineWidth, 0.75 * marks);

    ctx.saveGState();
    ctx.setLineWidth(lineWidth);
    if (plot.kind == PlotKind::violin) {
        drawViolins(boxes, plot, color, mx, my, w, plotRect, ctx, marks);
        ctx.restoreGState();
        return;
    }
    const bool showPoints = plot.showPoints.value_or(false);
    // The series are clipped to the plot grown by a point.
    const Rect clip = plotRect.insetBy(-1, -1);
    // A category is drawn where its place and its box all map.
    auto drawnAt = [&](std::size_t k) -> std::optional<double> {
        const std::optional<double> xc = mx.map(static_cast<double>(k + 1));
        const BoxStats& st = boxes[k].stats;
        if (!xc || !my.map(st.q1) || !my.map(st.q3) || !my.map(st.median) || !my.map(st.whiskerLow) ||
            !my.map(st.whiskerHigh))
            return std::nullopt;
        return xc;
    };
    constexpr double pointAlpha = 0.6;
    // Outliers are rings 5 points across, and mean squares as wide, stroked `lineWidth` wide;
    // data points are discs 3.2 points across.
    const double pointDiameter = 3.2 * marks, ring = 5 * marks, half = ring / 2;
    const double outlierReach = half + lineWidth / 2;
    // The points and outliers that stay outside the clip are left out, and boxes, whiskers and
    // caps cut where they cross its edge, grown by what their strokes reach: what lies beyond is
    // no part of the picture, and a whisker's end is a row's value.
    const bool cuts = cutsSeriesToWindow(ctx);
    const Rect area = clip.insetBy(-(lineWidth + 1), -(lineWidth + 1));
    auto line = [&](Point a, Point b) {
        if (cuts && !WindowClip::segment(a, b, area, a, b)) return;
        ctx.move(a);
        ctx.addLine(b);
    };
    auto pointsOf = [&](std::size_t k, double x) {
        std::vector<Point> at;
        const std::vector<double>& data = boxes[k].data;
        at.reserve(data.size());
        for (std::size_t j = 0; j < data.size(); ++j) {
            StopCheck::at(j, StopCheck::values);
            if (const std::optional<double> y = my.map(data[j])) at.push_back({x + w * jitter(j) * 0.7, *y});
        }
        MarkRoad::cut(at, ctx, clip, pointDiameter / 2 + 0.5);
        return at;
    };
    // Where the output thins them, the points of all categories are thinned together first.
    MarkRoad::DiscGroups points(ctx, boxes.size(), pointDiameter, pointAlpha);
    if (showPoints && points.together()) {
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            const std::optional<double> x = drawnAt(k);
            if (!x) continue;
            if (const std::optional<double> mean = my.map(boxes[k].stats.mean))
                points.white(Rect{*x - half, *mean - half, ring, ring}.insetBy(-lineWidth / 2, -lineWidth / 2));
            points.add(k, pointsOf(k, *x));
        }
        points.thin(clip);
    }
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        const std::optional<double> xc = drawnAt(k);
        if (!xc) continue;
        const BoxStats& st = boxes[k].stats;
        const std::optional<double> q1 = my.map(st.q1), q3 = my.map(st.q3), median = my.map(st.median),
                                    low = my.map(st.whiskerLow), high = my.map(st.whiskerHigh);
        const double x = *xc;
        const double top = std::min(*q1, *q3), bottom = std::max(*q1, *q3);
        Rect box{x - w / 2, top, w, bottom - top};
        if (!cuts || WindowClip::rect(box, area)) {
            ctx.setFillColor(color.withAlpha(0.25));
            ctx.fill(box);
            ctx.setStrokeColor(color);
            ctx.stroke(box);
        } else {
            ctx.setStrokeColor(color);
        }

        // Median, whiskers to the outer ends (right on reversed axes too) and caps, in one stroke.
        line({x - w / 2, *median}, {x + w / 2, *median});
        line({x, top}, {x, std::min(*low, *high)});
        line({x, bottom}, {x, std::max(*low, *high)});
        for (double end : {*low, *high}) line({x - w / 4, end}, {x + w / 4, end});
        ctx.strokePath();

        if (const std::optional<double> mean = my.map(st.mean);
            mean && (!cuts || WindowClip::meets({x, *mean}, half + lineWidth / 2, clip))) {
            const Rect square{x - half, *mean - half, ring, ring};
            ctx.setFillColor(Color::white());
            ctx.fill(square);
            ctx.stroke(square);
        }
        std::vector<Point> at;
        for (double value : st.outliers)
            if (const std::optional<double> y = my.map(value)) at.push_back({x, *y});
        MarkRoad::cut(at, ctx, clip, outlierReach);
        MarkRoad::circles(ctx, at, ring, PathDrawingMode::stroke, color, lineWidth);
        if (showPoints)
            points.fill(
                k, [&] { return pointsOf(k, x); }, color.withAlpha(pointAlpha), ctx);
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
                               const Mapper& mx, const Mapper& my, double w, const Rect& plotRect, DrawingContext& ctx,
                               double marks) {
    if (!(marks > 0 && marks <= 1)) marks = 1;
    const bool showPoints = plot.showPoints.value_or(false);
    const Rect clip = plotRect.insetBy(-1, -1);
    // Per category its density where not remembered, worked out once for both passes below.
    std::vector<std::vector<double>> computed(boxes.size());
    for (std::size_t k = 0; k < boxes.size(); ++k)
        if (!boxes[k].density && mx.map(static_cast<double>(k + 1)))
            computed[k] = violinDensity(boxes[k].data, boxes[k].stats);
    // The two sides of a category's outline at x; none where the category is not drawn.
    auto sidesOf = [&](std::size_t k, double x, std::vector<Point>& right, std::vector<Point>& left) {
        right.clear(), left.clear();
        const std::vector<double>& density = boxes[k].density ? *boxes[k].density : computed[k];
        if (density.size() != densityPoints) return false;
        double lo = INFINITY, hi = -INFINITY;
        for (double value : boxes[k].data)
            if (std::isfinite(value)) lo = std::min(lo, value), hi = std::max(hi, value);
        double dmax = *std::max_element(density.begin(), density.end());
        if (dmax <= 1e-300) dmax = 1e-300;
        for (int j = 0; j < densityPoints; ++j) {
            const std::optional<double> py = my.map(lo + (hi - lo) * j / (densityPoints - 1));
            if (!py) continue;
            const double u = w / 2 * density[j] / dmax;
            right.push_back({x + u, *py});
            left.push_back({x - u, *py});
        }
        return right.size() >= 2;
    };
    constexpr double pointAlpha = 0.6;
    // Data points are discs 2.8 points across, the median a white disc of 5.
    const double pointDiameter = 2.8 * marks, ring = 5 * marks, half = ring / 2;
    // The points that stay outside the clip are left out, and outlines and bars cut where they
    // cross its edge, grown by what their strokes reach.
    const bool cuts = cutsSeriesToWindow(ctx);
    const double lineWidth = std::max(plot.lineWidth, 0.75 * marks), bar = std::max(w * 0.08, 2.5 * marks);
    const Rect area = clip.insetBy(-(lineWidth + 1), -(lineWidth + 1)), barArea = clip.insetBy(-(bar + 1), -(bar + 1));
    auto pointsOf = [&](std::size_t k, double x) {
        // The jitter counts the finite values only.
        std::vector<Point> at;
        std::size_t j = 0;
        for (double value : boxes[k].data) {
            if (!std::isfinite(value)) continue;
            if (const std::optional<double> y = my.map(value)) at.push_back({x + jitter(j) * w * 0.25, *y});
            ++j;
        }
        MarkRoad::cut(at, ctx, clip, pointDiameter / 2 + 0.5);
        return at;
    };
    std::vector<Point> right, left, outlined, cutOutline;
    // Where the output thins them, the points of all categories are thinned together first.
    MarkRoad::DiscGroups points(ctx, boxes.size(), pointDiameter, pointAlpha);
    if (showPoints && points.together()) {
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            const std::optional<double> x = mx.map(static_cast<double>(k + 1));
            if (!x || !sidesOf(k, *x, right, left)) continue;
            const BoxStats& st = boxes[k].stats;
            const std::optional<double> median = my.map(st.median);
            if (median && my.map(st.q1) && my.map(st.q3))
                points.white(Rect{*x - half, *median - half, ring, ring}.insetBy(-lineWidth / 2, -lineWidth / 2));
            points.add(k, pointsOf(k, *x));
        }
        points.thin(clip);
    }
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        const std::optional<double> xc = mx.map(static_cast<double>(k + 1));
        if (!xc) continue;
        const double x = *xc;
        const BoxStats& st = boxes[k].stats;
        if (!sidesOf(k, x, right, left)) continue;
        outlined.assign(right.begin(), right.end());
        outlined.insert(outlined.end(), left.rbegin(), left.rend());
        if (!cuts || !WindowClip::polygon(outlined, area, cutOutline) || cutOutline.size() >= 3) {
            const std::vector<Point>& corners = cuts && cutOutline.size() >= 3 ? cutOutline : outlined;
            Path::Builder outline;
            outline.move(corners.front());
            for (std::size_t j = 1; j < corners.size(); ++j) outline.addLine(corners[j]);
            outline.closeSubpath();
            ctx.setFillColor(color.withAlpha(0.3));
            ctx.setStrokeColor(color);
            ctx.addPath(outline.build());
            ctx.drawPath(PathDrawingMode::fillStroke);
        }
        cutOutline.clear();

        const std::optional<double> q1 = my.map(st.q1), q3 = my.map(st.q3), median = my.map(st.median);
        if (q1 && q3 && median) {
            ctx.setLineWidth(bar);
            ctx.setStrokeColor(color.withAlpha(0.85));
            Point from{x, *q1}, to{x, *q3};
            if (!cuts || WindowClip::segment(from, to, barArea, from, to)) {
                ctx.move(from);
                ctx.addLine(to);
                ctx.strokePath();
            }
            ctx.setLineWidth(lineWidth);
            if (!cuts || WindowClip::meets({x, *median}, half + lineWidth / 2, clip)) {
                ctx.setFillColor(Color::white());
                ctx.addPath(Path::circle({x, *median}, ring));
                ctx.drawPath(PathDrawingMode::fillStroke);
            }
        }
        if (showPoints)
            points.fill(
                k, [&] { return pointsOf(k, x); }, color.withAlpha(pointAlpha), ctx);
    }
}

}  // namespace lumetrax
