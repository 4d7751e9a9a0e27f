// Axis mapping between data values and page coordinates, with logarithmic axes, reversal and
// axis breaks (0.965 of the length shared by the two visible pieces, a 0.035 gap between them).
#include <cmath>
#include <limits>

#include "app/render/graph/renderer/PlotRenderer.hpp"

namespace lumetrax {

namespace {

constexpr double visibleShare = 0.965;
constexpr double gapShare = 0.035;
constexpr double clampLimit = 50;

// The body of map, inlined into the batch loop of mapAll.
inline std::optional<double> mapValue(const PlotRenderer::Mapper& m, double v) {
    const double lo = m.lo, hi = m.hi;
    const bool log = m.log;
    const auto& breakRange = m.breakRange;
    double t;
    if (breakRange && lo < hi) {
        double lower = breakRange->lower, upper = breakRange->upper;
        double L = lo, H = hi, A = lower, B = upper, V = v;
        if (log) {
            if (!(lo > 0 && hi > 0 && lower > 0 && upper > 0 && v > 0)) return std::nullopt;
            L = std::log10(lo), H = std::log10(hi), A = std::log10(lower), B = std::log10(upper), V = std::log10(v);
        }
        double visible = (H - L) - (B - A);
        if (!(visible > 0)) return std::nullopt;
        double k = visibleShare / visible;
        // The comparisons are made on the data values, not on their logarithms.
        if (v <= lower)
            t = (V - L) * k;
        else if (v >= upper)
            t = (A - L) * k + gapShare + (V - B) * k;
        else
            return std::nullopt;
    } else if (log) {
        if (!(v > 0 && lo > 0 && lo < hi)) return std::nullopt;
        t = (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo));
    } else {
        if (hi == lo) return std::nullopt;
        t = (v - lo) / (hi - lo);
    }
    if (m.reversed) t = 1 - t;
    if (!std::isfinite(t)) return std::nullopt;
    // Plain comparisons: t is finite here, and this runs for every drawn value.
    t = t < -clampLimit ? -clampLimit : (t > clampLimit ? clampLimit : t);
    return m.start + t * (m.end - m.start);
}

}  // namespace

std::optional<double> PlotRenderer::Mapper::map(double v) const {
    return mapValue(*this, v);
}

void PlotRenderer::Mapper::mapAll(std::span<const double> values, double* out) const {
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t i = 0; i < values.size(); ++i) out[i] = mapValue(*this, values[i]).value_or(none);
}

std::optional<double> PlotRenderer::Mapper::invert(double p) const {
    if (start == end) return std::nullopt;
    double t = (p - start) / (end - start);
    if (reversed) t = 1 - t;
    if (log && !(lo > 0 && hi > 0)) return std::nullopt;
    auto work = [this](double x) { return log ? std::log10(x) : x; };
    double L = work(lo), H = work(hi);
    double w;
    if (!breakRange) {
        w = L + t * (H - L);
    } else {
        double A = work(breakRange->lower), B = work(breakRange->upper);
        double visible = (H - L) - (B - A);
        if (!(visible > 0)) return std::nullopt;
        double k = visibleShare / visible;
        double d = (A - L) * k;
        if (t <= d)
            w = L + t / k;
        else if (t >= d + gapShare)
            w = B + (t - d - gapShare) / k;
        else
            return breakRange->lower;  // inside the gap
    }
    double value = log ? std::pow(10.0, w) : w;
    // A coordinate that is no number, or so far out that the value overflows, reads as nothing.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace lumetrax
