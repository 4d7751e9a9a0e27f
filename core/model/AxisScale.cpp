// Axis range, tick and label resolution. Every loop here is bounded by the interval caps in the
// header or by the number of decades a double spans, so any setting resolves quickly; numbers
// are formatted through CFormat so the process locale never changes a label.
#include "core/model/AxisScale.hpp"

#include <locale.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "core/model/CFormat.hpp"
#include "core/model/CParse.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax::AxisScale {

namespace {

constexpr double largest = std::numeric_limits<double>::max();
constexpr int lowestDecade = -323;  // 1e-324 is no longer representable
constexpr int highestDecade = 308;

// 10^k rounded correctly. The library's pow and exp10 miss by an ulp for a few k (1e23 among
// them), which would turn a label like 10\+(23) into 10×10\+(22).
double powerOfTen(int k) {
    static const std::array<double, highestDecade - lowestDecade + 1> table = [] {
        std::array<double, highestDecade - lowestDecade + 1> t{};
        for (int i = lowestDecade; i <= highestDecade; ++i) {
            const std::string text = "1e" + std::to_string(i);
            std::from_chars(text.data(), text.data() + text.size(), t[i - lowestDecade]);
        }
        return t;
    }();
    if (k < lowestDecade) return 0;
    if (k > highestDecade) return std::numeric_limits<double>::infinity();
    return table[k - lowestDecade];
}

// A decade that can stand as an axis end: the nearest representable power of ten.
double clampedPowerOfTen(double k) {
    return powerOfTen(static_cast<int>(std::clamp(k, double(lowestDecade), double(highestDecade))));
}

// value / 10^k, also for k below the normal range, where 10^k itself is subnormal or zero.
double dividedByPowerOfTen(double value, std::int64_t k) {
    if (k < -300) return (value * 1e20) / powerOfTen(static_cast<int>(k) + 20);
    return value / powerOfTen(static_cast<int>(k));
}

double clampFinite(double v) {
    return std::clamp(v, -largest, largest);
}

bool regularPath(double lo, double hi, double step) {
    if (!(std::isfinite(lo) && std::isfinite(hi) && std::isfinite(step))) return false;
    if (!(step > 0 && lo < hi)) return false;
    return (hi - lo) / step <= maxIntervals && std::max(std::fabs(lo), std::fabs(hi)) / step < maxMagnitudeToStep;
}

std::string integerText(std::int64_t k) {
    return std::to_string(k);
}

std::string powerOfTenLabel(std::int64_t k) {
    return "10\\+(" + integerText(k) + ")";
}

void append(std::vector<double>& to, const std::vector<double>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

double niceStep(double range, std::int64_t target) {
    if (!(std::isfinite(range) && range > 0)) return 1;
    const double t = target < 1 ? 1.0 : static_cast<double>(target);
    const double x = range / t;
    // The smallest subnormal ranges divide down to zero or to a decade without a power of ten.
    const double decade = x > 0 ? std::floor(std::log10(x)) : double(lowestDecade);
    const double p = clampedPowerOfTen(decade);
    const double r = x / p;
    const double multiplier = r < 1.5 ? 1 : r < 3 ? 2 : r < 7 ? 5 : 10;
    const double step = p * multiplier;
    // Only ranges near the largest double get here: keep the top decade rather than infinity.
    return std::isfinite(step) ? step : p;
}

Range autoRange(double min, double max) {
    if (!std::isfinite(min) || !std::isfinite(max) || min > max) return {0, 1, 0.2};
    if (min == max) {
        const double d = min == 0 ? 1 : 0.1 * std::fabs(min);
        min = clampFinite(min - d);
        max = clampFinite(max + d);
    }
    const double step = niceStep(max - min, 5);
    double lo = step * std::floor(min / step + 1e-9);
    double hi = step * std::ceil(max / step - 1e-9);
    // Near the largest double a whole step beyond the data may not exist: stop at the data.
    if (!std::isfinite(lo)) lo = min;
    if (!std::isfinite(hi)) hi = max;
    if (hi == lo) {
        hi = lo + step;
        if (!std::isfinite(hi)) {
            hi = lo;
            lo = hi - step;
        }
    }
    // Data a few ulps apart at a large magnitude: the step vanishes in the rounding of the ends.
    // The data themselves still make a range.
    if (!(lo < hi)) {
        lo = min;
        hi = max;
        if (!(lo < hi)) {
            if (hi < largest)
                hi = std::nextafter(lo, largest);
            else
                lo = std::nextafter(hi, -largest);
        }
    }
    // Adding +0 turns a -0 end (ceil of a small negative) into 0.
    return {lo + 0.0, hi + 0.0, step};
}

std::vector<double> ticks(double lo, double hi, double step) {
    if (!regularPath(lo, hi, step)) return {lo, hi};
    const double e = step * 1e-9;
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>((hi - lo) / step) + 2);
    // Integer multiples, never a running sum, so no rounding error builds up along the axis.
    // Near the largest double hi + e overflows; the finiteness test then ends the walk.
    for (double k = std::ceil(lo / step - 1e-9); out.size() <= maxIntervals; k += 1) {
        double v = k * step;
        if (!(v <= hi + e) || !std::isfinite(v)) break;
        if (std::fabs(v) < e) v = 0;
        out.push_back(v);
    }
    return out;
}

std::vector<double> minorTicks(const std::vector<double>& major, double step, std::int64_t count, double lo,
                               double hi) {
    if (count < 1 || !regularPath(lo, hi, step)) return {};
    count = std::min(count, maxMinorCount);
    const double first = major.empty() ? lo : major.front();
    const double last = major.empty() ? hi : major.back();
    if (!std::isfinite(first) || !std::isfinite(last)) return {};
    const double sub = step / static_cast<double>(count + 1);
    const double t = std::fabs(step) * 1e-12;
    std::vector<double> out;
    // Majors that lie within lo...hi need at most maxIntervals + 2 passes; a list given from
    // elsewhere must not make the walk longer than the range.
    int passes = 0;
    for (double b = first - step; b <= last + step + 1e-12 && passes <= maxIntervals + 2; b += step, ++passes) {
        for (std::int64_t i = 1; i <= count; ++i) {
            const double v = b + static_cast<double>(i) * sub;
            if (lo - t <= v && v <= hi + t && std::isfinite(v)) out.push_back(v);
        }
    }
    return out;
}

LogTickLists logTicks(double lo, double hi, bool minor) {
    LogTickLists out;
    if (!(lo > 0 && lo < hi && std::isfinite(hi))) return out;
    // At most the 633 decades of a double are walked.
    const int first = static_cast<int>(std::floor(std::log10(lo) + 1e-9));
    const int last = static_cast<int>(std::ceil(std::log10(hi) - 1e-9));
    for (int k = first; k <= last; ++k) {
        const double p = powerOfTen(k);
        if (p == 0 || !std::isfinite(p)) continue;
        if (lo * 0.999999999 <= p && p <= hi * 1.000000001) out.major.push_back(p);
        if (!minor) continue;
        for (int j = 2; j <= 9; ++j) {
            const double v = p * j;
            if (lo < v && v < hi) out.minor.push_back(v);
        }
    }
    return out;
}

int decimals(double step) {
    if (!(std::isfinite(step) && step > 0)) return 0;
    for (int i = 0; i <= 10; ++i) {
        const double a = step * powerOfTen(i);
        const double e = std::fabs(a - std::round(a));
        // Absolute below 1: steps under 1e-6 need no decimals and reach labels scaled instead.
        if (a >= 1 ? e < a * 1e-6 : e < 1e-6) return i;
    }
    return 10;
}

std::string format(double value, double step) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "\u221E" : "-\u221E";
    if (value == 0) {
        const int d = (std::isfinite(step) && step > 0) ? decimals(step) : 0;
        return d == 0 ? "0" : CFormat::f(0.0, d);
    }
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e6 || magnitude < 1e-4) {
        std::int64_t e = static_cast<std::int64_t>(std::floor(std::log10(magnitude)));
        double m = dividedByPowerOfTen(value, e);
        // log10 of a subnormal can fall just short of its decade.
        if (std::fabs(m) >= 10) m = dividedByPowerOfTen(value, ++e);
        const std::string mantissa = CFormat::g(m, 2);
        if (mantissa == "1") return powerOfTenLabel(e);
        return mantissa + "\u00D7" + powerOfTenLabel(e);
    }
    return CFormat::f(value, decimals(step));
}

namespace {

// Each tick of non-empty custom tick text in the order written, as visit(value, label) with the
// label a view into the text (none for a tick without one); pieces that are no number are
// skipped. Reads the text once and keeps nothing of its own, so that tens of thousands of ticks
// cost a pass over the text.
template <typename Visit>
void forEachCustomTick(std::string_view whole, Visit visit) {
    const char separator = whole.find(';') != std::string_view::npos ? ';' : ',';
    std::size_t start = 0;
    while (start <= whole.size()) {
        std::size_t stop = whole.find(separator, start);
        if (stop == std::string_view::npos) stop = whole.size();
        const std::string_view piece = UnicodeText::trimBlanks(whole.substr(start, stop - start));
        start = stop + 1;
        if (piece.empty()) continue;
        std::string_view valueText = piece;
        std::optional<std::string_view> label;
        if (const std::size_t colon = piece.find(':'); colon != std::string_view::npos) {
            valueText = UnicodeText::trimBlanks(piece.substr(0, colon));
            label = UnicodeText::trimBlanks(piece.substr(colon + 1));
        }
        const auto value = CParse::number(valueText);
        if (!value) continue;
        visit(*value, label);
    }
}

}  // namespace

std::optional<std::vector<CustomTick>> parseCustomTicks(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string_view whole = UnicodeText::trimBlanks(*text);
    if (whole.empty()) return std::nullopt;
    std::vector<CustomTick> out;
    forEachCustomTick(whole, [&](double value, std::optional<std::string_view> label) {
        CustomTick tick;
        tick.value = value;
        if (label) tick.label = std::string(*label);
        out.push_back(std::move(tick));
    });
    return out;
}

std::int64_t commonExponent(double lo, double hi) {
    if (std::isnan(lo) || std::isnan(hi)) return 0;
    const double m = std::max(std::fabs(lo), std::fabs(hi));
    if (m == 0 || !std::isfinite(m)) return 0;
    if (m >= 1e-3 && m < 1e5) return 0;
    return static_cast<std::int64_t>(std::floor(std::log10(m) + 1e-9));
}

namespace {

ResolvedAxis resolveLog(const AxisSpec& spec, std::optional<double> dataMax, std::optional<double> positiveMin) {
    double lo = 0;
    double hi = 0;
    if (!spec.autoScale && spec.min > 0 && spec.max > spec.min && std::isfinite(spec.max)) {
        lo = spec.min;
        hi = spec.max;
    } else {
        const double p = positiveMin && std::isfinite(*positiveMin) && *positiveMin > 0 ? *positiveMin : 1;
        const double q = dataMax && std::isfinite(*dataMax) ? *dataMax : 10;
        lo = clampedPowerOfTen(std::floor(std::log10(p)));
        hi = clampedPowerOfTen(std::ceil(std::log10(std::max(p, q))));
        if (hi <= lo) {
            if (std::isfinite(lo * 10)) {
                hi = lo * 10;
            } else {
                hi = lo;
                lo = hi / 10;
            }
        }
    }
    const bool wantMinor = spec.minorCount > 0;
    ResolvedAxis out;
    out.lo = lo;
    out.hi = hi;
    out.step = 1;
    out.log = true;
    const auto cut = spec.activeBreak();
    if (cut && lo < cut->lower && cut->upper < hi) {
        auto below = logTicks(lo, cut->lower, wantMinor);
        auto above = logTicks(cut->upper, hi, wantMinor);
        out.major = std::move(below.major);
        append(out.major, above.major);
        out.minor = std::move(below.minor);
        append(out.minor, above.minor);
        out.breakRange = *cut;
    } else {
        auto all = logTicks(lo, hi, wantMinor);
        out.major = std::move(all.major);
        out.minor = std::move(all.minor);
    }
    out.labels.reserve(out.major.size());
    for (double v : out.major)
        out.labels.push_back(powerOfTenLabel(static_cast<std::int64_t>(std::round(std::log10(v)))));
    out.exponent = 0;
    return out;
}

Range linearAutoRange(std::optional<double> dataMin, std::optional<double> dataMax, double padding) {
    const double m = dataMin.value_or(0);
    const double n = dataMax.value_or(1);
    const double span = n - m;
    // A span beyond the largest double leaves no room for padding.
    if (!(padding > 0) || !std::isfinite(padding) || m >= n || !std::isfinite(span)) return autoRange(m, n);
    const double pad = span * padding;
    const double small = span * 0.05;
    if (m >= 0 && m - pad < 0) return autoRange(0, clampFinite(n + pad));
    if (n <= 0 && n + pad > 0) return autoRange(clampFinite(m - pad), 0);
    if (m < 0 && 0 < n && -m < small) {
        // A small negative part: snap the low end to the fifth of a step below the data
        // instead of padding it a whole step further.
        Range r = autoRange(m, clampFinite(n + pad));
        const double q = r.step / 5;
        const double snapped = std::min(q * std::floor(m / q - 1e-9), 0.0);
        if (std::isfinite(snapped)) r.lo = snapped;
        return r;
    }
    if (m < 0 && 0 < n && n < small) {
        Range r = autoRange(clampFinite(m - pad), n);
        const double q = r.step / 5;
        const double snapped = std::max(q * std::ceil(n / q + 1e-9), 0.0);
        if (std::isfinite(snapped)) r.hi = snapped;
        return r;
    }
    return autoRange(clampFinite(m - pad), clampFinite(n + pad));
}

ResolvedAxis resolveLinear(const AxisSpec& spec, std::optional<double> dataMin, std::optional<double> dataMax,
                           double padding) {
    Range range;
    if (!spec.autoScale && spec.max > spec.min && std::isfinite(spec.min) && std::isfinite(spec.max)) {
        range = {spec.min, spec.max, niceStep(spec.max - spec.min, 5)};
    } else {
        range = linearAutoRange(dataMin, dataMax, padding);
    }
    const double lo = range.lo;
    const double hi = range.hi;
    double step = range.step;
    if (!spec.autoStep && spec.step > 0 && std::isfinite(spec.step) && (hi - lo) / spec.step <= maxManualIntervals)
        step = spec.step;

    ResolvedAxis out;
    out.lo = lo;
    out.hi = hi;
    out.log = false;
    const auto cut = spec.activeBreak();
    if (cut && lo < cut->lower && cut->upper < hi) {
        // The ticks should read as if the gap were not there.
        if (spec.autoStep || !(spec.step > 0)) step = niceStep((hi - lo) - (cut->upper - cut->lower), 5);
        const auto below = ticks(lo, cut->lower, step);
        const auto above = ticks(cut->upper, hi, step);
        out.major = below;
        append(out.major, above);
        out.minor = minorTicks(below, step, spec.minorCount, lo, cut->lower);
        append(out.minor, minorTicks(above, step, spec.minorCount, cut->upper, hi));
        out.breakRange = *cut;
    } else {
        out.major = ticks(lo, hi, step);
        out.minor = minorTicks(out.major, step, spec.minorCount, lo, hi);
    }
    out.step = step;
    out.exponent = commonExponent(lo, hi);
    out.labels.reserve(out.major.size());
    if (out.exponent != 0) {
        const double scaledStep = dividedByPowerOfTen(step, out.exponent);
        for (double v : out.major) out.labels.push_back(format(dividedByPowerOfTen(v, out.exponent), scaledStep));
    } else {
        for (double v : out.major) out.labels.push_back(format(v, step));
    }
    return out;
}

}  // namespace

ResolvedAxis resolveAuto(const AxisSpec& spec, std::optional<double> dataMin, std::optional<double> dataMax,
                         std::optional<double> positiveMin, double padding) {
    if (spec.logScale) return resolveLog(spec, dataMax, positiveMin);
    return resolveLinear(spec, dataMin, dataMax, padding);
}

namespace {

// The window of values a custom tick must lie in: the resolved range with a billionth of its
// magnitude (at least of 1) of slack, so that a tick typed at an end survives the rounding of
// that end.
struct Window {
    double a, b;
    explicit Window(const ResolvedAxis& r) {
        const double low = std::min(r.lo, r.hi);
        const double high = std::max(r.lo, r.hi);
        a = low - std::max(std::fabs(low), 1.0) * 1e-9;
        b = high + std::max(std::fabs(high), 1.0) * 1e-9;
    }
    bool contains(double value) const { return a <= value && value <= b; }
};

}  // namespace

bool customTicksOn(const ResolvedAxis& automatic, const std::optional<std::string>& text,
                   const std::function<void(double, std::optional<std::string_view>)>& visit) {
    if (!text) return false;
    const std::string_view whole = UnicodeText::trimBlanks(*text);
    if (whole.empty()) return false;
    const Window window(automatic);
    bool any = false;
    forEachCustomTick(whole, [&](double value, std::optional<std::string_view> label) {
        any = true;
        if (window.contains(value)) visit(value, label);
    });
    return any;
}

std::string customTickLabel(double value, const ResolvedAxis& automatic) {
    return format(value, automatic.step > 1e-12 ? automatic.step : 1e-12);
}

ResolvedAxis resolve(const AxisSpec& spec, std::optional<double> dataMin, std::optional<double> dataMax,
                     std::optional<double> positiveMin, double padding) {
    ResolvedAxis r = resolveAuto(spec, dataMin, dataMax, positiveMin, padding);
    std::vector<double> major;
    std::vector<std::string> labels;
    // A value typed over and over is formatted once; the first few thousand values are
    // remembered, which bounds the memory this takes.
    constexpr std::size_t remembered = 4096;
    std::unordered_map<double, std::size_t> made;
    const bool any = customTicksOn(r, spec.customTicks, [&](double value, std::optional<std::string_view> label) {
        major.push_back(value);
        if (label) {
            labels.emplace_back(*label);
            return;
        }
        if (auto found = made.find(value); found != made.end()) {
            labels.push_back(labels[found->second]);
            return;
        }
        labels.push_back(customTickLabel(value, r));
        if (made.size() < remembered) made.emplace(value, labels.size() - 1);
    });
    if (!any) return r;
    r.major = std::move(major);
    r.labels = std::move(labels);
    r.minor.clear();
    r.exponent = 0;
    return r;
}

}  // namespace lumetrax::AxisScale
