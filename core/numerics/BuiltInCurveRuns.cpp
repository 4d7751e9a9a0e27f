// The closed forms of the built-in curves. Exponentials of arguments that cannot be positive are
// taken a run at a time by expNonPositiveRun, between a loop that writes their arguments and one
// that uses them; a decay's run whose arguments are all ≤ 0 (x ≥ 0 and positive time constants,
// the usual case) does too, any other through std::exp.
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
#include "core/numerics/VectorLanes.hpp"

namespace lumetrax::Fitter {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kLn2 = std::numbers::ln2;

// A double is infinite or NaN exactly when its eleven exponent bits are all set, so the test masks
// them out and compares. The verdicts are ORed together rather than returned early, which keeps
// the loop free of branches. An empty array counts as finite.
[[gnu::always_inline]] inline bool allFinite(const double* v, std::size_t count) {
    std::uint64_t bad = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(v[i]);
        bad |= static_cast<std::uint64_t>((bits & 0x7ff0000000000000) == 0x7ff0000000000000);
    }
    return bad == 0;
}

// 1 where v is infinite or NaN: allFinite's test, for a loop that checks what it writes as it
// writes it (no second pass over the run).
[[gnu::always_inline]] inline std::uint64_t notFinite(double v) {
    return static_cast<std::uint64_t>((std::bit_cast<std::uint64_t>(v) & 0x7ff0000000000000) == 0x7ff0000000000000);
}

// e[i] = exp(a[i]): the vectorised road where every argument is ≤ 0 (or NaN).
[[gnu::always_inline]] inline void exponentials(const double* a, std::size_t count, double* e) {
    // A NaN compares false with a[i] > 0 and so does not leave the vectorised road. One positive
    // argument sends the whole run through std::exp: with x = −1 and t = 2 the decay argument is
    // 0.5, and the other points of that run follow it.
    std::uint64_t positive = 0;
    for (std::size_t i = 0; i < count; ++i) positive |= static_cast<std::uint64_t>(a[i] > 0);
    if (positive) {
        for (std::size_t i = 0; i < count; ++i) e[i] = std::exp(a[i]);
    } else {
        expNonPositiveRun(a, e, count);
    }
}

}  // namespace

// Recognition goes by the formula's body and the ordered parameter names, not by function.name. A
// copy of a library model under another name still gets its closed form, while an edited formula
// or a renamed or reordered parameter does not. The order matters because the runs below read p by
// position.
std::optional<BuiltInCurve> builtInCurve(const CustomFitFunction& function) {
    static const std::pair<const char*, BuiltInCurve> kNames[] = {
        {"Gauss", BuiltInCurve::gauss},       {"GaussAmp", BuiltInCurve::gaussAmp},
        {"Lorentz", BuiltInCurve::lorentz},   {"PsdVoigt1", BuiltInCurve::pseudoVoigt},
        {"ExpDec1", BuiltInCurve::expDec1},   {"ExpDec2", BuiltInCurve::expDec2},
        {"ExpDec3", BuiltInCurve::expDec3},   {"Hill", BuiltInCurve::hill},
        {"Logistic", BuiltInCurve::logistic},
    };
    const std::string body = CustomFitter::bodyOf(function.formula);
    const std::vector<std::string> names = function.parameterNames();
    for (const CustomFitFunction& model : CustomFitFunction::library()) {
        if (CustomFitter::bodyOf(model.formula) != body || model.parameterNames() != names) continue;
        // A library model that matches but is not in kNames does not end the search; the loop
        // moves on to the remaining models, and only after the last one is the answer nullopt.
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

// Each model below writes its values and, with Partials, its partials, and answers whether all of
// them are finite. Without Partials the partials are still computed for that answer, only not
// stored: a run of values alone takes the closed form exactly where a run with partials does.

// y0 + A/(w·√(π/2))·exp(−2((x − xc)/w)²): (y0, xc, w, A).
template <bool Partials>
[[gnu::always_inline]] inline bool gauss(In x, std::span<const double> p, std::size_t count, Out values, Out d0, Out d1,
                                         Out d2, Out d3) {
    const double y0 = p[0], xc = p[1], w = p[2], a = p[3];
    // With w = 0, unit is infinite, so unit·e is infinite or NaN at each point and the run answers
    // false; no separate check of the width is needed.
    const double unit = 1 / (w * std::sqrt(kPi / 2)), height = a * unit, over = 1 / w;
    // The exponentials first, into the last partial's place, then all else from them.
    for (std::size_t i = 0; i < count; ++i) {
        const double u = (x[i] - xc) * over;
        // The arguments go into d3 even without Partials, so the caller must supply room for the
        // partial columns when it wants values alone. u is worked out again in the second loop
        // because only the exponentials are kept between the two.
        d3[i] = -2 * (u * u);
    }
    expNonPositiveRun(d3, d3, count);
    std::uint64_t bad = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double u = (x[i] - xc) * over;
        const double e = d3[i];
        const double he = height * e;
        // The width acts twice: through the height, giving −he/w, and through the exponent, giving
        // he·4u²/w; g2 is their sum. For w = 2 and x − xc = 1, u = 0.5, the exponent is −0.5, g1 =
        // he·4·0.5·0.5 = he and g2 = he·(1 − 1)·0.5 = 0.
        const double value = y0 + he, g1 = he * 4 * u * over, g2 = he * (4 * (u * u) - 1) * over, g3 = unit * e;
        values[i] = value;
        if constexpr (Partials) {
            d0[i] = 1;
            d1[i] = g1;
            d2[i] = g2;
            d3[i] = g3;
        }
        bad |= notFinite(value) | notFinite(g1) | notFinite(g2) | notFinite(g3);
    }
    return bad == 0;
}

// y0 + A·exp(−(x − xc)²/(2w²)): (y0, xc, w, A).
template <bool Partials>
[[gnu::always_inline]] inline bool gaussAmp(In x, std::span<const double> p, std::size_t count, Out values, Out d0,
                                            Out d1, Out d2, Out d3) {
    const double y0 = p[0], xc = p[1], w = p[2], a = p[3];
    // Here the height does not depend on w, so the width partial has a single term, ae·d²/w³. For
    // w = 2 and d = 2, rate is 1/8, the exponent is −0.5, and g1 and g2 both come to ae/2. Since w
    // enters rate only squared, a negative width still gives arguments that are not positive.
    const double over2 = 1 / (w * w), rate = 1 / (2 * (w * w)), over3 = over2 / w;
    for (std::size_t i = 0; i < count; ++i) {
        const double d = x[i] - xc;
        d3[i] = -(d * d) * rate;
    }
    expNonPositiveRun(d3, d3, count);
    std::uint64_t bad = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double d = x[i] - xc;
        const double e = d3[i];
        const double ae = a * e;
        const double value = y0 + ae, g1 = ae * d * over2, g2 = ae * (d * d) * over3;
        values[i] = value;
        if constexpr (Partials) {
            d0[i] = 1;
            d1[i] = g1;
            d2[i] = g2;
            d3[i] = e;
        }
        bad |= notFinite(value) | notFinite(g1) | notFinite(g2) | notFinite(e);
    }
    return bad == 0;
}

// y0 + 2A/π·w/(4(x − xc)² + w²): (y0, xc, w, A).
template <bool Partials>
[[gnu::always_inline]] inline bool lorentz(In x, std::span<const double> p, std::size_t count, Out values, Out d0,
                                           Out d1, Out d2, Out d3) {
    const double y0 = p[0], xc = p[1], w = p[2], a = p[3];
    const double c = 2 / kPi, w2 = w * w;
    std::uint64_t bad = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double d = x[i] - xc;
        // The width partial follows from d(w/q)/dw = (q − 2w²)/q². For w = 2 and d = 1, q is 8,
        // shape is c/4 and g2 is 0. With w = 0, a sample exactly at xc gives q = 0 and a shape of
        // 0·∞ = NaN, so the run answers false; samples away from the centre merely get a zero
        // shape.
        const double q = 4 * (d * d) + w2;
        const double inverse = 1 / q;
        const double shape = c * w * inverse;
        const double value = y0 + a * shape, g1 = a * shape * 8 * d * inverse,
                     g2 = a * c * (q - 2 * w2) * (inverse * inverse);
        values[i] = value;
        if constexpr (Partials) {
            d0[i] = 1;
            d1[i] = g1;
            d2[i] = g2;
            d3[i] = shape;
        }
        bad |= notFinite(value) | notFinite(g1) | notFinite(g2) | notFinite(shape);
    }
    return bad == 0;
}

// y0 + A·(μ·2/π·w/(4(x − xc)² + w²) + (1 − μ)·√(4 ln 2)/(√π·w)·exp(−4 ln 2/w²·(x − xc)²)):
// (y0, xc, w, A, μ).
template <bool Partials>
[[gnu::always_inline]] inline bool pseudoVoigt(In x, std::span<const double> p, std::size_t count, Out values, Out d0,
                                               Out d1, Out d2, Out d3, Out d4) {
    const double y0 = p[0], xc = p[1], w = p[2], a = p[3], mu = p[4];
    // k and rate give the Gaussian part unit area and the same full width at half maximum as the
    // Lorentzian. For w = 2 and d = 1, rate·d² = ln 2 halves the exponential, while q grows from 4
    // at the centre to 8 and halves the Lorentzian.
    const double c = 2 / kPi, w2 = w * w, k = std::sqrt(4 * kLn2) / (std::sqrt(kPi) * w), rate = 4 * kLn2 / w2,
                 over = 1 / w;
    for (std::size_t i = 0; i < count; ++i) {
        const double d = x[i] - xc;
        d4[i] = -rate * (d * d);
    }
    expNonPositiveRun(d4, d4, count);
    std::uint64_t bad = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double d = x[i] - xc;
        const double q = 4 * (d * d) + w2;
        const double inverse = 1 / q;
        const double lorentz = c * w * inverse;
        // d4 still holds the exponentials at this point; the entry must be read before d4[i]
        // receives the partial of μ further down.
        const double gauss = k * d4[i];
        // μ is not limited to 0…1 here. A value outside that range extrapolates the mix, and the
        // formulas for the partials hold just the same.
        const double shape = mu * lorentz + (1 - mu) * gauss;
        const double value = y0 + a * shape;
        const double g1 = a * (mu * lorentz * 8 * d * inverse + (1 - mu) * gauss * 2 * rate * d);
        const double g2 =
            a * (mu * c * (q - 2 * w2) * (inverse * inverse) + (1 - mu) * gauss * (2 * rate * (d * d) - 1) * over);
        const double g4 = a * (lorentz - gauss);
        values[i] = value;
        if constexpr (Partials) {
            d0[i] = 1;
            d1[i] = g1;
            d2[i] = g2;
            d3[i] = shape;
            d4[i] = g4;
        }
        bad |= notFinite(value) | notFinite(g1) | notFinite(g2) | notFinite(shape) | notFinite(g4);
    }
    return bad == 0;
}

// y0 + Σ A_j·exp(−x/t_j): (y0, A1, t1, …); `arguments`: count entries of scratch.
[[gnu::always_inline]] inline void decays(std::size_t terms, In x, std::span<const double> p, std::size_t count,
                                          Out values, double* partials, Out arguments) {
    // Unlike the other models, this one has no Partials switch: it fills all its partial columns
    // in either case and leaves the test for finite results to curveRun. The sum starts from y0,
    // whose partial is 1, and each term is then added in turn.
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = p[0];
        partials[i] = 1;
    }
    for (std::size_t j = 0; j < terms; ++j) {
        const double a = p[1 + 2 * j], t = p[2 + 2 * j];
        // Column k starts at partials + k·count and has the index of its parameter in p. The
        // second term (j = 1) of a run of 1024 points thus puts the partial of A2 at 3072 and that
        // of t2 at 4096.
        Out de = partials + (1 + 2 * j) * count;
        Out dt = partials + (2 + 2 * j) * count;
        const double rate = 1 / t;
        for (std::size_t i = 0; i < count; ++i) arguments[i] = -x[i] * rate;
        exponentials(arguments, count, de);
        // The exponentials in de are themselves the partials of the amplitude and also feed the
        // value and the partial of t. For A = 2, t = 2 and x = 2, e = exp(−1) ≈ 0.368, the value
        // gains 0.736 and dt is 0.5·0.368·2 ≈ 0.368. With t = 0, over is infinite or NaN, and so
        // is each entry of dt.
        const double over = a / (t * t);
        for (std::size_t i = 0; i < count; ++i) {
            values[i] += a * de[i];
            dt[i] = over * de[i] * x[i];
        }
    }
}

// START + (END − START)·xⁿ/(kⁿ + xⁿ): (START, END, k, n).
template <bool Partials>
[[gnu::always_inline]] inline bool hill(In x, std::span<const double> p, std::size_t count, Out values, Out d0, Out d1,
                                        Out d2, Out d3) {
    const double start = p[0], end = p[1], k = p[2], n = p[3];
    const double kn = std::pow(k, n), logK = std::log(k), span = end - start, nOverK = n / k;
    std::uint64_t bad = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double xn = std::pow(x[i], n);
        const double h = xn / (kn + xn);
        const double slope = span * h * (1 - h);
        // With h = xⁿ/(kⁿ + xⁿ), h·(1 − h) is the derivative of h by n·ln(x/k), hence the common
        // factor slope. For START = 0, END = 8, k = n = x = 2: h = 0.5, the value is 4, slope is
        // 2, g2 is −2 and g3 is 0. The logarithm makes g3 infinite or NaN for x ≤ 0, so a run
        // holding such a sample answers false, even when only values are wanted.
        const double value = start + span * h, g0 = 1 - h, g2 = -slope * nOverK, g3 = slope * (std::log(x[i]) - logK);
        values[i] = value;
        if constexpr (Partials) {
            d0[i] = g0;
            d1[i] = h;
            d2[i] = g2;
            d3[i] = g3;
        }
        bad |= notFinite(value) | notFinite(g0) | notFinite(h) | notFinite(g2) | notFinite(g3);
    }
    return bad == 0;
}

// A2 + (A1 − A2)/(1 + (x/x0)^p): (A1, A2, x0, p).
template <bool Partials>
[[gnu::always_inline]] inline bool logistic(In x, std::span<const double> p, std::size_t count, Out values, Out d0,
                                            Out d1, Out d2, Out d3) {
    const double a1 = p[0], a2 = p[1], x0 = p[2], power = p[3];
    const double span = a1 - a2, powerOverX0 = power / x0;
    std::uint64_t bad = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double ratio = x[i] / x0;
        const double q = std::pow(ratio, power);
        const double h = 1 / (1 + q);
        const double slope = span * q * h * h;
        // With h = 1/(1 + q), dh/dq is −h², which gives slope its factor q·h². At x = x0, q is 1,
        // h is 0.5, the value lies midway between A1 and A2, slope is a quarter of the span and g3
        // is 0. What counts is the ratio: negative x with negative x0 works, whereas a ratio of
        // zero or below makes g3 NaN or infinite and the run answers false.
        const double value = a2 + span * h, g1 = 1 - h, g2 = slope * powerOverX0, g3 = -slope * std::log(ratio);
        values[i] = value;
        if constexpr (Partials) {
            d0[i] = h;
            d1[i] = g1;
            d2[i] = g2;
            d3[i] = g3;
        }
        bad |= notFinite(value) | notFinite(h) | notFinite(g1) | notFinite(g2) | notFinite(g3);
    }
    return bad == 0;
}

// The default covers the four-parameter curves: both Gaussians, the Lorentzian, Hill and the
// logistic. A curve added with another count needs its own case, since curveRun uses this number
// to decide how many columns to check.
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

// With Partials, partials[k·count + i]; without, `partials` is scratch that only the decays use.
template <bool Partials>
[[gnu::always_inline]] inline bool curveRun(BuiltInCurve curve, const double* x, std::span<const double> p,
                                            std::size_t count, double* values, double* partials, double* arguments) {
    // Five columns suffice because pseudoVoigt, with five parameters, is the largest model that
    // takes its columns one by one; the decays, with up to seven, receive the undivided array.
    double* d[5];
    for (std::size_t k = 0; k < 5; ++k) d[k] = partials + k * count;
    switch (curve) {
        case BuiltInCurve::gauss:
            return gauss<Partials>(x, p, count, values, d[0], d[1], d[2], d[3]);
        case BuiltInCurve::gaussAmp:
            return gaussAmp<Partials>(x, p, count, values, d[0], d[1], d[2], d[3]);
        case BuiltInCurve::lorentz:
            return lorentz<Partials>(x, p, count, values, d[0], d[1], d[2], d[3]);
        case BuiltInCurve::pseudoVoigt:
            return pseudoVoigt<Partials>(x, p, count, values, d[0], d[1], d[2], d[3], d[4]);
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
            return hill<Partials>(x, p, count, values, d[0], d[1], d[2], d[3]);
        case BuiltInCurve::logistic:
            return logistic<Partials>(x, p, count, values, d[0], d[1], d[2], d[3]);
    }
    // Only the decays arrive here, as the other models checked their results while writing them.
    return allFinite(values, count) && allFinite(partials, parameterCount(curve) * count);
}

// The helpers above are forced inline, and flatten inlines further calls where it can, so the
// loops are compiled for the instruction set of this enclosing function. The variants below depend
// on the same mechanism.
template <bool Partials>
[[gnu::flatten]] bool runPlain(BuiltInCurve curve, const double* x, std::span<const double> p, std::size_t count,
                               double* values, double* partials, double* arguments) {
    return curveRun<Partials>(curve, x, p, count, values, partials, arguments);
}

// May be entered only on a processor with AVX2, because the compiler is free to use those
// instructions anywhere in it; run makes that choice.
template <bool Partials>
[[gnu::target("avx2"), gnu::flatten]] bool runWide(BuiltInCurve curve, const double* x, std::span<const double> p,
                                                   std::size_t count, double* values, double* partials,
                                                   double* arguments) {
    return curveRun<Partials>(curve, x, p, count, values, partials, arguments);
}

// Eight lanes where the processor has them. AVX-512 brings fused multiply-adds, which contraction
// would put in place of a product and a sum: kept off, so that these runs too give the bits of the
// plain ones.
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")
template <bool Partials>
[[gnu::target("avx512f"), gnu::flatten]] bool runWidest(BuiltInCurve curve, const double* x, std::span<const double> p,
                                                        std::size_t count, double* values, double* partials,
                                                        double* arguments) {
    return curveRun<Partials>(curve, x, p, count, values, partials, arguments);
}
#pragma GCC pop_options

// Picks the variant by the processor's lane count and supplies the scratch that the decays need.
// The scratch belongs to the thread, so fits on several threads do not disturb one another. When
// the answer is false, the output arrays have already been written to and hold nothing to rely on.
template <bool Partials>
bool run(BuiltInCurve curve, const double* x, std::span<const double> p, std::size_t count, double* values,
         double* partials) {
    const int lanes = vectorLanes();
    thread_local std::vector<double> arguments;
    // Grown only: a shorter run after a longer one would clear the entries again.
    if (arguments.size() < count) arguments.resize(count);
    if (lanes == 8) return runWidest<Partials>(curve, x, p, count, values, partials, arguments.data());
    return lanes == 4 ? runWide<Partials>(curve, x, p, count, values, partials, arguments.data())
                      : runPlain<Partials>(curve, x, p, count, values, partials, arguments.data());
}

#if defined(__x86_64__)
// The sums of a peak with a baseline (partial 1 for p[0]) and three more partials, eight points at
// a time, each sum's eight lanes in one register. The peak's values and partials are those of its
// run above, the same products in the same order.
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")
typedef double Eight __attribute__((vector_size(64)));

// gauss<true>'s value and partials g1 … g3.
struct GaussPoint {
    double y0, xc, height, over, unit;
    // One value repeated in eight lanes, so that the vector form passes the whole register to its
    // exponential and the scalar form passes lane 0.
    Eight floor;
    [[gnu::target("avx512f,avx512vl"), gnu::always_inline]] GaussPoint(std::span<const double> p) {
        const double w = p[2];
        y0 = p[0];
        xc = p[1];
        unit = 1 / (w * std::sqrt(kPi / 2));
        height = p[3] * unit;
        over = 1 / w;
        floor = Eight{} + expArgumentFloor();
    }
    // These steps mirror the second loop of gauss operation by operation. Regrouping a product
    // here or there would change the rounding, and the sums would no longer agree bit for bit with
    // those formed from the run's output.
    [[gnu::target("avx512f,avx512vl"), gnu::always_inline]] void at(const Eight& x, Eight& value, Eight& g1, Eight& g2,
                                                                    Eight& g3) const {
        const Eight u = (x - xc) * over;
        const Eight e = expNonPositive8(-2 * (u * u), floor);
        const Eight he = height * e;
        value = y0 + he;
        g1 = he * 4 * u * over;
        g2 = he * (4 * (u * u) - 1) * over;
        g3 = unit * e;
    }
    // The same point for a single sample, used for the remainder that does not fill a register. It
    // is a separate overload because the exponential has different functions for one and for eight
    // lanes.
    [[gnu::target("avx512f,avx512vl"), gnu::always_inline]] void at(double x, double& value, double& g1, double& g2,
                                                                    double& g3) const {
        const double u = (x - xc) * over;
        const double e = expNonPositive(-2 * (u * u), floor[0]);
        const double he = height * e;
        value = y0 + he;
        g1 = he * 4 * u * over;
        g2 = he * (4 * (u * u) - 1) * over;
        g3 = unit * e;
    }
};

// lorentz<true>'s value and partials g1 … g3.
struct LorentzPoint {
    double y0, xc, w, a, c, w2;
    [[gnu::target("avx512f,avx512vl"), gnu::always_inline]] LorentzPoint(std::span<const double> p)
        : y0(p[0]), xc(p[1]), w(p[2]), a(p[3]), c(2 / kPi), w2(p[2] * p[2]) {}
    // Only plain arithmetic is involved, so one template serves both a double and a register of
    // eight.
    template <class T>
    [[gnu::target("avx512f,avx512vl"), gnu::always_inline]] void at(const T& x, T& value, T& g1, T& g2, T& g3) const {
        const T d = x - xc;
        const T q = 4 * (d * d) + w2;
        const T inverse = 1 / q;
        const T shape = c * w * inverse;
        value = y0 + a * shape;
        g1 = a * shape * 8 * d * inverse;
        g2 = a * c * (q - 2 * w2) * (inverse * inverse);
        g3 = shape;
    }
};

// Adds count points to running sums held by the caller: 15 sums of eight lanes in lanes (120
// doubles) and one more of eight in roundingLanes. The work is done on local copies that are
// written back only if everything stayed finite, so an answer of false leaves the caller's sums as
// they were.
template <class Point>
[[gnu::target("avx512f,avx512vl"), gnu::always_inline]] inline bool peakSums(const Point& point, In x, In y,
                                                                             std::size_t count, double* lanes,
                                                                             double* roundingLanes) {
    // One sum for r², then for each of the four partials its product with r followed by its
    // products with itself and the later partials: 1 + 5 + 4 + 3 + 2 = 15.
    constexpr int kEntries = 15;
    Eight acc[kEntries + 1];
    for (int e = 0; e < kEntries; ++e) __builtin_memcpy(&acc[e], lanes + 8 * e, sizeof(Eight));
    __builtin_memcpy(&acc[kEntries], roundingLanes, sizeof(Eight));
    std::size_t i = 0;
    // Point i is added to lane i mod 8, starting from lane 0 at each call. With count = 19, two
    // passes take points 0 to 15, and the scalar loop adds points 16, 17 and 18 to lanes 0, 1 and
    // 2.
    for (; i + 8 <= count; i += 8) {
        Eight vx, vy, value, g1, g2, g3;
        __builtin_memcpy(&vx, x + i, sizeof vx);
        __builtin_memcpy(&vy, y + i, sizeof vy);
        point.at(vx, value, g1, g2, g3);
        const Eight r = vy - value;
        // NormalSums' order with g0 = 1 (whose products are the other factor itself).
        acc[0] += r * r;
        acc[1] += r;
        acc[2] += Eight{} + 1.0;
        acc[3] += g1;
        acc[4] += g2;
        acc[5] += g3;
        acc[6] += g1 * r;
        acc[7] += g1 * g1;
        acc[8] += g1 * g2;
        acc[9] += g1 * g3;
        acc[10] += g2 * r;
        acc[11] += g2 * g2;
        acc[12] += g2 * g3;
        acc[13] += g3 * r;
        acc[14] += g3 * g3;
        // The conditionals choose lane by lane and so form |r|·|value|, the counterpart of the two
        // std::fabs calls in the scalar loop.
        acc[15] += (r < 0 ? -r : r) * (value < 0 ? -value : value);
    }
    double tail[kEntries + 1][8];
    __builtin_memcpy(tail, acc, sizeof tail);
    for (; i < count; ++i) {
        const std::size_t q = i % 8;
        double value, g1, g2, g3;
        point.at(x[i], value, g1, g2, g3);
        const double r = y[i] - value;
        const double products[kEntries + 1] = {r * r,   r,       1.0,     g1,      g2,      g3,      g1 * r,  g1 * g1,
                                               g1 * g2, g1 * g3, g2 * r,  g2 * g2, g2 * g3, g3 * r,  g3 * g3,
                                               std::fabs(r) * std::fabs(value)};
        for (int s = 0; s <= kEntries; ++s) tail[s][q] += products[s];
    }
    // Checking the sums once is enough: an infinite or NaN term leaves its lane infinite or NaN
    // whatever is added later. This also catches finite terms whose sum overflows.
    std::uint64_t bad = 0;
    for (int s = 0; s <= kEntries; ++s)
        for (int q = 0; q < 8; ++q) bad |= notFinite(tail[s][q]);
    if (bad) return false;
    for (int e = 0; e < kEntries; ++e) __builtin_memcpy(lanes + 8 * e, tail[e], sizeof tail[e]);
    __builtin_memcpy(roundingLanes, tail[kEntries], sizeof tail[kEntries]);
    return true;
}

[[gnu::target("avx512f,avx512vl")]] bool gaussSums(In x, In y, std::span<const double> p, std::size_t count,
                                                   double* lanes, double* roundingLanes) {
    return peakSums(GaussPoint(p), x, y, count, lanes, roundingLanes);
}

[[gnu::target("avx512f,avx512vl")]] bool lorentzSums(In x, In y, std::span<const double> p, std::size_t count,
                                                     double* lanes, double* roundingLanes) {
    return peakSums(LorentzPoint(p), x, y, count, lanes, roundingLanes);
}
#pragma GCC pop_options
#endif

}  // namespace

// An answer of false means either that there is no direct road for this curve or processor, or
// that a sum was not finite. In both cases the lanes are unchanged, so the caller can form the
// same sums from the values and partials of builtInCurveRun.
bool builtInCurveSums(BuiltInCurve curve, const double* x, const double* y, std::span<const double> p, std::size_t count,
                      double* lanes, double* roundingLanes) {
#if defined(__x86_64__)
    if (vectorLanes() == 8 && curve == BuiltInCurve::gauss) return gaussSums(x, y, p, count, lanes, roundingLanes);
    if (vectorLanes() == 8 && curve == BuiltInCurve::lorentz) return lorentzSums(x, y, p, count, lanes, roundingLanes);
#endif
    (void)x, (void)y, (void)p, (void)count, (void)lanes, (void)roundingLanes, (void)curve;
    return false;
}

// partials must have room for one column of count entries per parameter, laid end to end in the
// order of p. False means that at least one value or partial is infinite or NaN.
bool builtInCurveRun(BuiltInCurve curve, const double* x, std::span<const double> p, std::size_t count, double* values,
                     double* partials) {
    return run<true>(curve, x, p, count, values, partials);
}

// Looks at the time constants, which sit at p[2], p[4] and p[6]; a zero there makes −x/t
// meaningless for the whole curve. Entries beyond the end of p are skipped, and curves other than
// the decays answer false.
bool builtInCurveHasNoValue(BuiltInCurve curve, std::span<const double> p) {
    std::size_t terms = 0;
    if (curve == BuiltInCurve::expDec1) terms = 1;
    if (curve == BuiltInCurve::expDec2) terms = 2;
    if (curve == BuiltInCurve::expDec3) terms = 3;
    for (std::size_t j = 0; j < terms && 2 + 2 * j < p.size(); ++j)
        if (p[2 + 2 * j] == 0) return true;
    return false;
}

// Works through x in runs of at most 1024 points, so the scratch stays the same size for any
// length: 2500 samples become runs of 1024, 1024 and 452. It stops at the first run that is not
// finite, leaving the later values unwritten. values must be at least as long as x, and p must
// hold all the curve's parameters, since the scratch is sized from it. An empty x gives true.
bool builtInCurveValues(BuiltInCurve curve, std::span<const double> x, std::span<const double> p,
                        std::span<double> values) {
    constexpr std::size_t kRun = 1024;
    thread_local std::vector<double> partials;
    partials.resize(kRun * p.size());
    for (std::size_t at = 0; at < x.size(); at += kRun) {
        const std::size_t count = std::min(kRun, x.size() - at);
        if (!run<false>(curve, x.data() + at, p, count, values.data() + at, partials.data())) return false;
    }
    return true;
}

}  // namespace lumetrax::Fitter
