// The closed forms of the built-in curves. Exponentials of arguments that cannot be positive go
// through expNonPositive, which vectorises; a decay's run whose arguments are all ≤ 0 (x ≥ 0 and
// positive time constants, the usual case) does too, any other through std::exp.
#include "core/numerics/BuiltInCurveRuns.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "core/model/CustomFitFunction.hpp"
#include "core/numerics/CustomFit.hpp"
#include "core/numerics/ExpNonPositive.hpp"

namespace lumetrax::Fitter {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kLn2 = std::numbers::ln2;

[[gnu::always_inline]] inline bool allFinite(const double* v, std::size_t count) {
    std::uint64_t bad = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(v[i]);
        bad |= static_cast<std::uint64_t>((bits & 0x7ff0000000000000) == 0x7ff0000000000000);
    }
    return bad == 0;
}

// e[i] = exp(a[i]): the vectorised road where every argument is ≤ 0 (or NaN).
[[gnu::always_inline]] inline void exponentials(const double* a, std::size_t count, double* e) {
    std::uint64_t positive = 0;
    for (std::size_t i = 0; i < count; ++i) positive |= static_cast<std::uint64_t>(a[i] > 0);
    if (positive) {
        for (std::size_t i = 0; i < count; ++i) e[i] = std::exp(a[i]);
    } else {
        const double floor = expArgumentFloor();
        for (std::size_t i = 0; i < count; ++i) e[i] = expNonPositive(a[i], floor);
    }
}

}  // namespace

std::optional<BuiltInCurve> builtInCurve(const CustomFitFunction& function) {
    static const std::pair<const char*, BuiltInCurve> kNames[] = {
        {"Gauss", BuiltInCurve::gauss},         {"GaussAmp", BuiltInCurve::gaussAmp},
        {"Lorentz", BuiltInCurve::lorentz},     {"PsdVoigt1", BuiltInCurve::pseudoVoigt},
        {"ExpDec1", BuiltInCurve::expDec1},     {"ExpDec2", BuiltInCurve::expDec2},
        {"ExpDec3", BuiltInCurve::expDec3},     {"Hill", BuiltInCurve::hill},
        {"Logistic", BuiltInCurve::logistic},
    };
    const std::string body = CustomFitter::bodyOf(function.formula);
    const std::vector<std::string> names = function.parameterNames();
    for (const CustomFitFunction& model : CustomFitFunction::library()) {
        if (CustomFitter::bodyOf(model.formula) != body || model.parameterNames() != names) continue;
        for (const auto& [name, curve] : kNames)
            if (model.name == name) return curve;
    }
    return std::nullopt;
}

namespace {

// The runs themselves, compiled twice below: for any x86-64 processor and for those with AVX2,
// whose wider lanes take the same operations (no fused multiply-add), so both give the same bits.
// Every array its own (restrict), so that the loops vectorise without checks of overlap.
using In = const double* __restrict;
using Out = double* __restrict;

// y0 + A/(w·√(π/2))·exp(−2((x − xc)/w)²): (y0, xc, w, A).
[[gnu::always_inline]] inline void gauss(In x, std::span<const double> p, std::size_t count, Out values, Out d0,
                                         Out d1, Out d2, Out d3) {
    const double y0 = p[0], xc = p[1], w = p[2], a = p[3];
    const double unit = 1 / (w * std::sqrt(kPi / 2)), height = a * unit, over = 1 / w;
    const double floor = expArgumentFloor();
    for (std::size_t i = 0; i < count; ++i) {
        const double u = (x[i] - xc) * over;
        const double e = expNonPositive(-2 * (u * u), floor);
        const double he = height * e;
        values[i] = y0 + he;
        d0[i] = 1;
        d1[i] = he * 4 * u * over;
        d2[i] = he * (4 * (u * u) - 1) * over;
        d3[i] = unit * e;
    }
}

// y0 + A·exp(−(x − xc)²/(2w²)): (y0, xc, w, A).
[[gnu::always_inline]] inline void gaussAmp(In x, std::span<const double> p, std::size_t count, Out values, Out d0,
                                            Out d1, Out d2, Out d3) {
    const double y0 = p[0], xc = p[1], w = p[2], a = p[3];
    const double over2 = 1 / (w * w), rate = 1 / (2 * (w * w)), over3 = over2 / w;
    const double floor = expArgumentFloor();
    for (std::size_t i = 0; i < count; ++i) {
        const double d = x[i] - xc;
        const double e = expNonPositive(-(d * d) * rate, floor);
        const double ae = a * e;
        values[i] = y0 + ae;
        d0[i] = 1;
        d1[i] = ae * d * over2;
        d2[i] = ae * (d * d) * over3;
        d3[i] = e;
    }
}

// y0 + 2A/π·w/(4(x − xc)² + w²): (y0, xc, w, A).
[[gnu::always_inline]] inline void lorentz(In x, std::span<const double> p, std::size_t count, Out values, Out d0,
                                           Out d1, Out d2, Out d3) {
    const double y0 = p[0], xc = p[1], w = p[2], a = p[3];
    const double c = 2 / kPi, w2 = w * w;
    for (std::size_t i = 0; i < count; ++i) {
        const double d = x[i] - xc;
        const double q = 4 * (d * d) + w2;
        const double inverse = 1 / q;
        const double shape = c * w * inverse;
        values[i] = y0 + a * shape;
        d0[i] = 1;
        d1[i] = a * shape * 8 * d * inverse;
        d2[i] = a * c * (q - 2 * w2) * (inverse * inverse);
        d3[i] = shape;
    }
}

// y0 + A·(μ·2/π·w/(4(x − xc)² + w²) + (1 − μ)·√(4 ln 2)/(√π·w)·exp(−4 ln 2/w²·(x − xc)²)):
// (y0, xc, w, A, μ).
[[gnu::always_inline]] inline void pseudoVoigt(In x, std::span<const double> p, std::size_t count, Out values,
                                               Out d0, Out d1, Out d2, Out d3, Out d4) {
    const double y0 = p[0], xc = p[1], w = p[2], a = p[3], mu = p[4];
    const double c = 2 / kPi, w2 = w * w, k = std::sqrt(4 * kLn2) / (std::sqrt(kPi) * w), rate = 4 * kLn2 / w2,
                 over = 1 / w;
    const double floor = expArgumentFloor();
    for (std::size_t i = 0; i < count; ++i) {
        const double d = x[i] - xc;
        const double q = 4 * (d * d) + w2;
        const double inverse = 1 / q;
        const double lorentz = c * w * inverse;
        const double gauss = k * expNonPositive(-rate * (d * d), floor);
        const double shape = mu * lorentz + (1 - mu) * gauss;
        values[i] = y0 + a * shape;
        d0[i] = 1;
        d1[i] = a * (mu * lorentz * 8 * d * inverse + (1 - mu) * gauss * 2 * rate * d);
        d2[i] = a * (mu * c * (q - 2 * w2) * (inverse * inverse) + (1 - mu) * gauss * (2 * rate * (d * d) - 1) * over);
        d3[i] = shape;
        d4[i] = a * (lorentz - gauss);
    }
}

// y0 + Σ A_j·exp(−x/t_j): (y0, A1, t1, …); `arguments`: count entries of scratch.
[[gnu::always_inline]] inline void decays(std::size_t terms, In x, std::span<const double> p, std::size_t count,
                                          Out values, double* partials, Out arguments) {
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = p[0];
        partials[i] = 1;
    }
    for (std::size_t j = 0; j < terms; ++j) {
        const double a = p[1 + 2 * j], t = p[2 + 2 * j];
        Out de = partials + (1 + 2 * j) * count;
        Out dt = partials + (2 + 2 * j) * count;
        const double rate = 1 / t;
        for (std::size_t i = 0; i < count; ++i) arguments[i] = -x[i] * rate;
        exponentials(arguments, count, de);
        const double over = a / (t * t);
        for (std::size_t i = 0; i < count; ++i) {
            values[i] += a * de[i];
            dt[i] = over * de[i] * x[i];
        }
    }
}

// START + (END − START)·xⁿ/(kⁿ + xⁿ): (START, END, k, n).
[[gnu::always_inline]] inline void hill(In x, std::span<const double> p, std::size_t count, Out values, Out d0,
                                        Out d1, Out d2, Out d3) {
    const double start = p[0], end = p[1], k = p[2], n = p[3];
    const double kn = std::pow(k, n), logK = std::log(k), span = end - start, nOverK = n / k;
    for (std::size_t i = 0; i < count; ++i) {
        const double xn = std::pow(x[i], n);
        const double h = xn / (kn + xn);
        const double slope = span * h * (1 - h);
        values[i] = start + span * h;
        d0[i] = 1 - h;
        d1[i] = h;
        d2[i] = -slope * nOverK;
        d3[i] = slope * (std::log(x[i]) - logK);
    }
}

// A2 + (A1 − A2)/(1 + (x/x0)^p): (A1, A2, x0, p).
[[gnu::always_inline]] inline void logistic(In x, std::span<const double> p, std::size_t count, Out values, Out d0,
                                            Out d1, Out d2, Out d3) {
    const double a1 = p[0], a2 = p[1], x0 = p[2], power = p[3];
    const double span = a1 - a2, powerOverX0 = power / x0;
    for (std::size_t i = 0; i < count; ++i) {
        const double ratio = x[i] / x0;
        const double q = std::pow(ratio, power);
        const double h = 1 / (1 + q);
        const double slope = span * q * h * h;
        values[i] = a2 + span * h;
        d0[i] = h;
        d1[i] = 1 - h;
        d2[i] = slope * powerOverX0;
        d3[i] = -slope * std::log(ratio);
    }
}

std::size_t parameterCount(BuiltInCurve curve) {
    switch (curve) {
        case BuiltInCurve::pseudoVoigt:
        case BuiltInCurve::expDec2:
            return 5;
        case BuiltInCurve::expDec1:
            return 3;
        case BuiltInCurve::expDec3:
            return 7;
        default:
            return 4;
    }
}

[[gnu::always_inline]] inline bool curveRun(BuiltInCurve curve, const double* x, std::span<const double> p,
                                            std::size_t count, double* values, double* partials, double* arguments) {
    double* d[5];
    for (std::size_t k = 0; k < 5; ++k) d[k] = partials + k * count;
    switch (curve) {
        case BuiltInCurve::gauss:
            gauss(x, p, count, values, d[0], d[1], d[2], d[3]);
            break;
        case BuiltInCurve::gaussAmp:
            gaussAmp(x, p, count, values, d[0], d[1], d[2], d[3]);
            break;
        case BuiltInCurve::lorentz:
            lorentz(x, p, count, values, d[0], d[1], d[2], d[3]);
            break;
        case BuiltInCurve::pseudoVoigt:
            pseudoVoigt(x, p, count, values, d[0], d[1], d[2], d[3], d[4]);
            break;
        case BuiltInCurve::expDec1:
            decays(1, x, p, count, values, partials, arguments);
            break;
        case BuiltInCurve::expDec2:
            decays(2, x, p, count, values, partials, arguments);
            break;
        case BuiltInCurve::expDec3:
            decays(3, x, p, count, values, partials, arguments);
            break;
        case BuiltInCurve::hill:
            hill(x, p, count, values, d[0], d[1], d[2], d[3]);
            break;
        case BuiltInCurve::logistic:
            logistic(x, p, count, values, d[0], d[1], d[2], d[3]);
            break;
    }
    return allFinite(values, count) && allFinite(partials, parameterCount(curve) * count);
}

[[gnu::flatten]] bool runPlain(BuiltInCurve curve, const double* x, std::span<const double> p, std::size_t count, double* values,
              double* partials, double* arguments) {
    return curveRun(curve, x, p, count, values, partials, arguments);
}

[[gnu::target("avx2"), gnu::flatten]] bool runWide(BuiltInCurve curve, const double* x, std::span<const double> p,
                                     std::size_t count, double* values, double* partials, double* arguments) {
    return curveRun(curve, x, p, count, values, partials, arguments);
}

// Eight lanes where the processor has them. AVX-512 brings fused multiply-adds, which contraction
// would put in place of a product and a sum: kept off, so that these runs too give the bits of the
// plain ones.
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")
[[gnu::target("avx512f"), gnu::flatten]] bool runWidest(BuiltInCurve curve, const double* x, std::span<const double> p,
                                                        std::size_t count, double* values, double* partials,
                                                        double* arguments) {
    return curveRun(curve, x, p, count, values, partials, arguments);
}
#pragma GCC pop_options

}  // namespace

bool builtInCurveRun(BuiltInCurve curve, const double* x, std::span<const double> p, std::size_t count,
                     double* values, double* partials) {
    static const int lanes = __builtin_cpu_supports("avx512f") ? 8 : __builtin_cpu_supports("avx2") ? 4 : 2;
    thread_local std::vector<double> arguments;
    arguments.resize(count);
    if (lanes == 8) return runWidest(curve, x, p, count, values, partials, arguments.data());
    return lanes == 4 ? runWide(curve, x, p, count, values, partials, arguments.data())
                      : runPlain(curve, x, p, count, values, partials, arguments.data());
}

bool builtInCurveValues(BuiltInCurve curve, std::span<const double> x, std::span<const double> p,
                        std::span<double> values) {
    constexpr std::size_t kRun = 1024;
    thread_local std::vector<double> partials;
    partials.resize(kRun * p.size());
    for (std::size_t at = 0; at < x.size(); at += kRun) {
        const std::size_t count = std::min(kRun, x.size() - at);
        if (!builtInCurveRun(curve, x.data() + at, p, count, values.data() + at, partials.data())) return false;
    }
    return true;
}

}  // namespace lumetrax::Fitter
