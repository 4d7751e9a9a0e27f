// The data extents of a pass: what the X, left Y and right Y axes must show of the prepared
// plots (error bars, the zero line of bars and of areas filled to it, stack bases, a fixed X range
// narrowing the Y data), with room for the outermost bars and bubbles on X.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "app/render/base/StopCheck.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"
#include "core/model/OnThreads.hpp"

namespace lumetrax {

namespace {

// The running minimum, maximum and smallest positive value of finite values taken in order:
// what Extent::of gives for the values one after another, without gathering them first.
struct ExtentScan {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    double positiveMin = std::numeric_limits<double>::infinity();
    bool any = false;

    void add(double v) {
        if (!std::isfinite(v)) return;
        any = true;
        if (v < min) min = v;
        if (v > max) max = v;
        if (v > 0 && v < positiveMin) positiveMin = v;
    }
    // A long run in stretches on a few threads, each scanned apart and taken in order: the
    // same values as one scan, the first of equal extremes (0 or −0) kept.
    void add(std::span<const double> values) {
        const std::size_t threads = threadsFor(values.size(), 1 << 17);
        if (threads == 1) {
            for (double v : values) add(v);
            return;
        }
        std::vector<ExtentScan> parts(threads);
        onThreads(threads, [&](std::size_t t) {
            const std::size_t n = values.size();
            for (double v : values.subspan(n * t / threads, n * (t + 1) / threads - n * t / threads)) parts[t].add(v);
        });
        for (const ExtentScan& part : parts) {
            if (part.any) {
                any = true;
                if (part.min < min) min = part.min;
                if (part.max > max) max = part.max;
            }
            if (part.positiveMin < positiveMin) positiveMin = part.positiveMin;
        }
    }
    PlotRenderer::Extent extent() const {
        PlotRenderer::Extent e;
        if (any) {
            e.min = min;
            e.max = max;
        }
        if (positiveMin != std::numeric_limits<double>::infinity()) e.positiveMin = positiveMin;
        return e;
    }
};

// The closest spacing of distinct values that rise or stay (infinite with fewer than two
// distinct values), read where they lie; none where one falls or is not finite.
std::optional<double> closestOfRising(const std::vector<double>& values) {
    double closest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i])) return std::nullopt;
        if (i == 0) continue;
        const double step = values[i] - values[i - 1];
        if (step < 0) return std::nullopt;
        if (step > 0 && step < closest) closest = step;
    }
    return closest;
}

}  // namespace

PlotRenderer::Extent PlotRenderer::Extent::of(std::span<const double> values) {
    ExtentScan scan;
    scan.add(values);
    return scan.extent();
}

PlotRenderer::Extents PlotRenderer::extents(const std::vector<Prepared>& prepared) const {
    // Every value is scanned where it lies, in the order the axes have always taken them; only
    // the spacing of column bars needs the X values gathered.
    ExtentScan xs, ys, y2s;
    const AxisSpec& xAxis = graph.xAxis;
    const bool fixedX = !xAxis.autoScale && xAxis.min < xAxis.max;
    auto inRange = [&](double x) { return xAxis.min <= x && x <= xAxis.max; };
    auto any = [&](PlotKind kind) {
        return std::any_of(prepared.begin(), prepared.end(), [&](const Prepared& p) { return p.spec.kind == kind; });
    };
    const bool padsForBars = !xAxis.logScale && (any(PlotKind::column) || any(PlotKind::stackedColumn));
    std::vector<double> barXs;
    // The X values of plots that share them (the columns of one worksheet) count once: only
    // distinct values set the spacing. While a single rising run is all there is, it is read
    // where it lies.
    std::vector<const std::vector<double>*> xRuns;
    bool gathered = false;
    auto gather = [&] {
        if (gathered) return;
        gathered = true;
        for (const std::vector<double>* run : xRuns) barXs.insert(barXs.end(), run->begin(), run->end());
    };

    for (const Prepared& p : prepared) {
        const Series& s = p.series;
        xs.add(s.x);
        if (padsForBars && std::none_of(xRuns.begin(), xRuns.end(), [&](const std::vector<double>* run) {
                return *run == s.x;
            })) {
            xRuns.push_back(&s.x);
            if (gathered)
                barXs.insert(barXs.end(), s.x.begin(), s.x.end());
            else if (xRuns.size() > 1)
                gather();
        }
        if (s.xError) {
            const std::size_t n = std::min(s.x.size(), s.xError->size());
            for (std::size_t i = 0; i < n; ++i) {
                const double hi = s.x[i] + (*s.xError)[i], lo = s.x[i] - (*s.xError)[i];
                xs.add(hi);
                xs.add(lo);
                if (padsForBars) {
                    gather();
                    barXs.insert(barXs.end(), {hi, lo});
                }
            }
        }

        ExtentScan& values = onRight(p.spec) ? y2s : ys;
        const std::size_t n = std::min(s.x.size(), s.y.size());
        if (fixedX && p.spec.kind != PlotKind::box && !p.heat) {
            // Only what lies within the fixed X range scales Y, error bars included.
            bool anyInRange = false;
            for (std::size_t i = 0; i < n; ++i) {
                if (!inRange(s.x[i])) continue;
                anyInRange = true;
                values.add(s.y[i]);
                if (s.error && i < s.error->size()) {
                    values.add(s.y[i] + (*s.error)[i]);
                    values.add(s.y[i] - (*s.error)[i]);
                }
            }
            if (p.lower) {
                const std::size_t m = std::min(p.lower->x.size(), p.lower->y.size());
                for (std::size_t i = 0; i < m; ++i)
                    if (inRange(p.lower->x[i])) {
                        anyInRange = true;
                        values.add(p.lower->y[i]);
                    }
            }
            // Nothing there: the whole curve scales Y rather than an empty range.
            if (!anyInRange) values.add(s.y);
        } else {
            values.add(s.y);
            if (p.lower) values.add(p.lower->y);
            if (s.error) {
                const std::size_t m = std::min(s.y.size(), s.error->size());
                for (std::size_t i = 0; i < m; ++i) {
                    values.add(s.y[i] + (*s.error)[i]);
                    values.add(s.y[i] - (*s.error)[i]);
                }
            }
        }
        const PlotKind k = p.spec.kind;
        // Bars, fills and sticks start at zero; an area filled to another column (a fit's band)
        // lies between its two curves, which were both taken above, and does not reach zero.
        const bool startsAtZero = k == PlotKind::column || k == PlotKind::stackedColumn || k == PlotKind::stick ||
                                  (k == PlotKind::area && !p.lower);
        if (startsAtZero) values.add(0.0);
        if (p.stackBase) values.add(*p.stackBase);
    }

    Extents e;
    e.x = xs.extent();
    e.y = ys.extent();
    e.y2 = y2s.extent();

    if (padsForBars && e.x.min && e.x.max) {
        // Half the closest spacing of the X values on each side, so the outermost bars fit.
        std::optional<double> closest;
        if (xRuns.size() == 1 && !gathered) closest = closestOfRising(*xRuns.front());
        if (!closest) {
            gather();
            std::vector<double>& sorted = barXs;
            sorted.erase(std::remove_if(sorted.begin(), sorted.end(), [](double v) { return !std::isfinite(v); }),
                         sorted.end());
            // Plots with rising X come as a few rising runs, merged in turn instead of sorted.
            std::vector<std::size_t> runs{0};
            for (std::size_t i = 1; i < sorted.size() && runs.size() <= 8; ++i)
                if (sorted[i] < sorted[i - 1]) runs.push_back(i);
            if (runs.size() <= 8) {
                for (std::size_t r = 1; r < runs.size(); ++r)
                    std::inplace_merge(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(runs[r]),
                                       r + 1 < runs.size() ? sorted.begin() + static_cast<std::ptrdiff_t>(runs[r + 1])
                                                           : sorted.end());
            } else {
                std::size_t compared = 0;
                std::sort(sorted.begin(), sorted.end(), StopCheck::checked(std::less<double>(), compared));
            }
            sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
            closest = std::numeric_limits<double>::infinity();
            for (std::size_t i = 1; i < sorted.size(); ++i) closest = std::min(*closest, sorted[i] - sorted[i - 1]);
        }
        double g = *closest;
        if (!(std::isfinite(g) && g > 0)) g = std::max(std::abs(*e.x.min) * 0.2, 1.0);
        // Bars packed under a thousandth of the span apart show no edge to keep whole, and a pad
        // that small only pushed the axis a whole tick step out (a column of 2 x 10^5 rows from 0
        // to 2000 drew its axis from -500).
        if (g / 2 >= (*e.x.max - *e.x.min) * 1e-3) {
            *e.x.min -= g / 2;
            *e.x.max += g / 2;
        }
    }
    if (!xAxis.logScale && any(PlotKind::bubble) && e.x.min && e.x.max) {
        const double pad = std::max({(*e.x.max - *e.x.min) * 0.1, std::abs(*e.x.min) * 0.05, 0.5});
        *e.x.min -= pad;
        *e.x.max += pad;
    }
    return e;
}

}  // namespace lumetrax
