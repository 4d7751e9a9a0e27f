// Polyline runs: a curve's page polylines, broken where a value is missing or cannot be shown
// and cut exactly at the edges of axis breaks, so a curve ends on one side of a gap and resumes
// on the other.
#include <algorithm>
#include <cmath>

#include "app/render/graph/renderer/PlotRenderer.hpp"

namespace lumetrax {

namespace {

// Parameter tolerances at the ends of a segment: cuts closer than this to an end are no cuts.
constexpr double nearStart = 1e-12;
constexpr double nearEnd = 0.999999999999;

struct Interval {
    double from = 0;
    double to = 0;
};

// The part of the segment a0 → a1 (one coordinate) that lies inside a break, as an interval of
// the segment's parameter, or none.
std::optional<Interval> cutBy(const std::optional<AxisBreak>& range, double a0, double a1) {
    if (!range) return std::nullopt;
    const double lower = range->lower, upper = range->upper;
    if (a1 != a0) {
        const double ta = (upper - a0) / (a1 - a0), tb = (lower - a0) / (a1 - a0);
        const double from = std::max(std::min(ta, tb), 0.0), to = std::min(std::max(ta, tb), 1.0);
        if (from < to) return Interval{from, to};
        return std::nullopt;
    }
    if (lower < a0 && a0 < upper) return Interval{0, 1};
    return std::nullopt;
}

}  // namespace

std::vector<std::vector<Point>> PlotRenderer::lineRuns(std::span<const double> x, std::span<const double> y,
                                                       const Mapper& mx, const Mapper& my) {
    const std::size_t n = std::min(x.size(), y.size());
    std::vector<std::vector<Point>> runs;
    // The current run grows in a buffer reserved for every point still to come, so that a long
    // curve never reallocates; a run that fills most of it is handed over whole, a short one copied.
    std::vector<Point> run;
    run.reserve(n);
    std::size_t i = 0;
    auto flush = [&] {
        if (run.size() > 1) {
            if (2 * run.size() >= run.capacity()) {
                runs.push_back(std::move(run));
                run = {};
                run.reserve(n - i);
            } else {
                runs.emplace_back(run.begin(), run.end());
            }
        }
        run.clear();
    };
    auto mapPoint = [&](double px, double py) -> std::optional<Point> {
        std::optional<double> u = mx.map(px);
        if (!u) return std::nullopt;
        std::optional<double> v = my.map(py);
        if (!v) return std::nullopt;
        return Point{*u, *v};
    };

    bool havePrevious = false;
    double x0 = 0, y0 = 0;
    // The page point of the previous data point, when it has been mapped already: each point is
    // mapped once as the end of one segment and reused as the start of the next.
    bool previousMappedKnown = false;
    std::optional<Point> previousMapped;

    const bool unbroken = !mx.breakRange && !my.breakRange;
    for (; i < n; ++i) {
        const double x1 = x[i], y1 = y[i];
        if (!std::isfinite(x1) || !std::isfinite(y1)) {
            flush();
            havePrevious = false;
            continue;
        }
        if (!havePrevious) {
            previousMapped = mapPoint(x1, y1);
            previousMappedKnown = true;
            run.clear();
            if (previousMapped) run.push_back(*previousMapped);
            havePrevious = true;
            x0 = x1, y0 = y1;
            continue;
        }

        if (unbroken) {
            // Without breaks the whole segment is the one visible piece.
            std::optional<Point> start = previousMappedKnown ? previousMapped : mapPoint(x0, y0);
            std::optional<Point> end = mapPoint(x1, y1);
            if (!start || !end) {
                flush();
            } else {
                if (run.empty()) run.push_back(*start);
                run.push_back(*end);
            }
            x0 = x1, y0 = y1;
            previousMapped = end;
            previousMappedKnown = true;
            continue;
        }

        Interval cuts[2];
        int cutCount = 0;
        if (auto c = cutBy(mx.breakRange, x0, x1)) cuts[cutCount++] = *c;
        if (auto c = cutBy(my.breakRange, y0, y1)) cuts[cutCount++] = *c;
        if (cutCount == 2 && cuts[1].from < cuts[0].from) std::swap(cuts[0], cuts[1]);

        Interval visible[3];
        int visibleCount = 0;
        double g = 0;
        for (int c = 0; c < cutCount; ++c) {
            if (cuts[c].from > g + nearStart) visible[visibleCount++] = {g, cuts[c].from};
            g = std::max(g, cuts[c].to);
        }
        if (g < nearEnd) visible[visibleCount++] = {g, 1};

        // The segment's ends are the data points themselves, not a rounded interpolation of them.
        auto at = [&](double t) -> Point {
            if (t == 0) return {x0, y0};
            if (t == 1) return {x1, y1};
            return {x0 + t * (x1 - x0), y0 + t * (y1 - y0)};
        };

        bool currentMappedKnown = false;
        std::optional<Point> currentMapped;
        if (visibleCount == 0) {
            flush();
        } else {
            for (int v = 0; v < visibleCount; ++v) {
                const Interval piece = visible[v];
                std::optional<Point> start;
                if (piece.from == 0 && previousMappedKnown) {
                    start = previousMapped;
                } else {
                    Point p = at(piece.from);
                    start = mapPoint(p.x, p.y);
                }
                Point q = at(piece.to);
                std::optional<Point> end = mapPoint(q.x, q.y);
                if (piece.to == 1) {
                    currentMapped = end;
                    currentMappedKnown = true;
                }
                if (!start || !end) {
                    flush();
                    continue;
                }
                if (piece.from > nearStart || run.empty()) {
                    flush();
                    run.push_back(*start);
                }
                run.push_back(*end);
            }
            if (visible[visibleCount - 1].to < nearEnd) flush();
        }
        x0 = x1, y0 = y1;
        previousMapped = currentMapped;
        previousMappedKnown = currentMappedKnown;
    }
    flush();
    return runs;
}

}  // namespace lumetrax
