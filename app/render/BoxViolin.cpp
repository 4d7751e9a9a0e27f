// Box and violin plots: categories side by side at x = 1, 2, 3 …, as wide as a fraction of
// their spacing. A box shows the quartiles, median, whiskers with caps, the mean and the
// outliers; a violin the Gaussian kernel density of the values between their smallest and
// largest (bandwidth by Silverman's rule of thumb, B. W. Silverman, Density Estimation, 1986,
// eq. 3.31) with the interquartile bar and the median. Data points jitter by a fixed function of
// their index, so the same data always draw the same way.
#include <algorithm>
#include <cmath>

#include "app/render/PlotRenderer.hpp"

namespace lumetrax {

namespace {

constexpr double sqrtTwoPi = 2.5066282746310002;
// Both ends count, so the 81 points make 80 equal steps; the number also sizes the density array
// in drawViolins.
constexpr int densityPoints = 81;

// A fixed spread in −0.5 … 0.5 by index: 0, 41, 82, 22, 63 … hundredths, less a half.
double jitter(std::size_t index) {
    // 7919 leaves 41 over 101, and 101 is prime, so the first 101 indices all get different places
    // before the pattern repeats. Index 1 gives 41 / 100 − 0.5 = −0.09, index 2 gives 0.32.
    return static_cast<double>((index * 7919) % 101) / 100 - 0.5;
}

}  // namespace

// Works out the width shared by all categories, then draws each box back to front: body, lines,
// mean, outliers, data points. Violins take the same width and are handed on to drawViolins. A
// category whose position cannot be mapped is skipped without shifting the others.
void PlotRenderer::drawBoxes(const std::vector<Prepared::Box>& boxes, const PlotSpec& plot, const Color& color,
                             const Mapper& mx, const Mapper& my, const Rect&, DrawingContext& ctx) {
    const std::optional<double> x1 = mx.map(1);
    if (!x1) return;
    // The spacing is the mapped distance between two neighbouring categories; where 2 has no
    // position, 0 stands in for it. The absolute value keeps it positive on a reversed axis.
    std::optional<double> x2 = mx.map(2);
    if (!x2) x2 = mx.map(0);
    if (!x2) return;
    const double spacing = std::abs(*x2 - *x1);
    double fraction = 0.5;
    // Held within 0.1 … 0.95: with a spacing of 80, a barWidth of 1.2 becomes 0.95 and gives boxes
    // 76 wide, leaving a gap between neighbours.
    if (plot.barWidth) fraction = *plot.barWidth <= 0.1 ? 0.1 : *plot.barWidth > 0.95 ? 0.95 : *plot.barWidth;
    const double w = spacing * fraction;
    const double lineWidth = std::max(plot.lineWidth, 0.75);

    ctx.saveGState();
    ctx.setLineWidth(lineWidth);
    if (plot.kind == PlotKind::violin) {
        drawViolins(boxes, plot, color, mx, my, w, ctx);
        // This early way out needs its own restore to balance the save above.
        ctx.restoreGState();
        return;
    }
    const bool showPoints = plot.showPoints.value_or(false);
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        const std::optional<double> xc = mx.map(static_cast<double>(k + 1));
        if (!xc) continue;
        const BoxStats& st = boxes[k].stats;
        const std::optional<double> q1 = my.map(st.q1), q3 = my.map(st.q3), median = my.map(st.median),
                                    low = my.map(st.whiskerLow), high = my.map(st.whiskerHigh);
        // A box needs all five positions; the mean is not among them, as its absence costs only
        // its marker.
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
        // With q1, q3, low and high mapped to 200, 120, 260 and 80, one whisker runs from 120 to
        // 80 and the other from 200 to 260.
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
        for (double value : st.outliers) {
            if (const std::optional<double> y = my.map(value)) {
                ctx.addPath(Path::circle({x, *y}, 5));
                ctx.strokePath();
            }
        }
        if (showPoints) {
            // Set again because the mean's square may have left the fill white.
            ctx.setFillColor(color.withAlpha(0.6));
            const std::vector<double>& data = boxes[k].data;
            for (std::size_t j = 0; j < data.size(); ++j) {
                if (const std::optional<double> y = my.map(data[j])) {
                    // Jitter reaches half either way, so centres stay within 0.35 w of the middle,
                    // inside the box.
                    ctx.addPath(Path::circle({x + w * jitter(j) * 0.7, *y}, 3.2));
                    ctx.drawPath(PathDrawingMode::fill);
                }
            }
        }
    }
    ctx.restoreGState();
}

// Expects the caller to have saved the graphics state and set the line width. The density comes
// from the finite values in data, while the quartiles and the median come from the stored stats.
void PlotRenderer::drawViolins(const std::vector<Prepared::Box>& boxes, const PlotSpec& plot, const Color& color,
                               const Mapper& mx, const Mapper& my, double w, DrawingContext& ctx) {
    const bool showPoints = plot.showPoints.value_or(false);
    for (std::size_t k = 0; k < boxes.size(); ++k) {
        const std::optional<double> xc = mx.map(static_cast<double>(k + 1));
        if (!xc) continue;
        const double x = *xc;
        std::vector<double> v;
        v.reserve(boxes[k].data.size());
        for (double value : boxes[k].data)
            if (std::isfinite(value)) v.push_back(value);
        const std::size_t n = v.size();
        // The standard deviation below divides by count − 1, so a single value would divide by
        // zero.
        if (n < 2) continue;
        const auto [lowest, highest] = std::minmax_element(v.begin(), v.end());
        const double lo = *lowest, hi = *highest;
        // Equal values have no range to spread a density over; such a category gets no points
        // either.
        if (lo == hi) continue;

        const double count = static_cast<double>(n);
        double sum = 0;
        for (double value : v) sum += value;
        const double mean = sum / count;
        double squares = 0;
        for (double value : v) squares += (value - mean) * (value - mean);
        const double s = std::sqrt(squares / (count - 1));
        const BoxStats& st = boxes[k].stats;
        const double iqr = st.q3 - st.q1;
        const double a = iqr > 0 ? iqr / 1.34 : s;
        // With 32 values, s = 2 and iqr = 2.01, a is 1.5 and the count factor 0.5, so h = 1.5 ·
        // 0.9 · 0.5 = 0.675.
        double h = std::min(a, s) * 0.9 * std::pow(count, -0.2);
        // Written as a negation so that NaN also falls back to a tenth of the range, which is
        // above zero here.
        if (!(h > 0)) h = (hi - lo) / 10;

        // The density only between the smallest and the largest value: no tails beyond the data.
        double density[densityPoints];
        double dmax = 0;
        for (int j = 0; j < densityPoints; ++j) {
            const double y = lo + (hi - lo) * j / (densityPoints - 1);
            double d = 0;
            for (double value : v) {
                const double z = (y - value) / h;
                d += std::exp(-0.5 * z * z);
            }
            density[j] = d / (count * h * sqrtTwoPi);
            dmax = std::max(dmax, density[j]);
        }
        // Keeps the division by dmax below from dividing by zero.
        if (dmax <= 1e-300) dmax = 1e-300;
        std::vector<Point> right, left;
        for (int j = 0; j < densityPoints; ++j) {
            // Must be the same height formula as in the density loop, since density[j] belongs to
            // it.
            const std::optional<double> py = my.map(lo + (hi - lo) * j / (densityPoints - 1));
            if (!py) continue;
            // Scaled to the violin's own peak, so each is w wide at its densest sampled point
            // whatever its count. With w = 40, half the peak density gives 10 to each side.
            const double u = w / 2 * density[j] / dmax;
            right.push_back({x + u, *py});
            left.push_back({x - u, *py});
        }
        if (right.size() < 2) continue;
        Path::Builder outline;
        outline.move(right.front());
        for (std::size_t j = 1; j < right.size(); ++j) outline.addLine(right[j]);
        // Back along the left side in reverse, so the outline is one loop that does not cross
        // itself.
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
            // Undoes the thick bar's width for the median's ring and for the next violin's
            // outline.
            ctx.setLineWidth(std::max(plot.lineWidth, 0.75));
            ctx.setFillColor(Color::white());
            ctx.addPath(Path::circle({x, *median}, 5));
            ctx.drawPath(PathDrawingMode::fillStroke);
        }
        if (showPoints) {
            ctx.setFillColor(color.withAlpha(0.6));
            for (std::size_t j = 0; j < n; ++j) {
                if (const std::optional<double> y = my.map(v[j])) {
                    // Indexed over the finite values only, and kept within w / 8 of the middle,
                    // closer than in a box.
                    ctx.addPath(Path::circle({x + jitter(j) * w * 0.25, *y}, 2.8));
                    ctx.drawPath(PathDrawingMode::fill);
                }
            }
        }
    }
}

}  // namespace lumetrax
