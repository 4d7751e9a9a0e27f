// The vocabulary of the formula language: its 35 functions, each with the rule of its partial
// derivatives, and 9 named constants. Both tables are built once, on first use, and only read
// afterwards.
#include <cmath>
#include <limits>
#include <numbers>

#include "core/model/ColumnFormula.hpp"

namespace lumetrax {

namespace {

using Arguments = std::span<const double>;
using Wanted = unsigned;
using Partials = double*;

// glibc's lgamma writes the sign to a process-wide variable; the reentrant form keeps evaluation
// free of shared state.
double logGamma(double a) {
    int sign = 0;
    return ::lgamma_r(a, &sign);
}

// ψ(a) = Γ'(a)/Γ(a): the recurrence ψ(a) = ψ(a + 1) − 1/a up to a ≥ 10, then the asymptotic
// series (Abramowitz & Stegun 6.3.18) to the x^-14 term, whose first omitted term is below
// 1e-17 there; reflection ψ(a) = ψ(1 − a) − π/tan(πa) for negative a. Poles give NaN.
double digamma(double a) {
    if (std::isnan(a)) return a;
    if (a <= 0 && a == std::floor(a)) return std::numeric_limits<double>::quiet_NaN();
    if (a < 0) return digamma(1 - a) - std::numbers::pi / std::tan(std::numbers::pi * a);
    double shift = 0;
    while (a < 10) {
        shift -= 1 / a;
        a += 1;
    }
    const double r = 1 / (a * a);
    const double series =
        r * (1.0 / 12 -
             r * (1.0 / 120 - r * (1.0 / 252 - r * (1.0 / 240 - r * (1.0 / 132 - r * (691.0 / 32760 - r / 12))))));
    return shift + std::log(a) - 0.5 / a - series;
}

constexpr double kLn10 = 2.302585092994046;
constexpr double kLn2 = 0.6931471805599453;
constexpr double kTwoOverSqrtPi = 1.1283791670955126;

// Partials of a^b. In the base b·a^(b−1), taken as b·(a^b)/a while a^b is a normal number (no
// second pow) and from pow where it is not (a = 0, underflow); 0 for b = 0, where a^b is 1
// whatever a. In the exponent a^b·ln a, and 0 at a = 0, where a^b is flat in b (0 for b > 0).
void powPartials(Arguments x, double value, Wanted wanted, Partials d) {
    const double a = x[0], b = x[1];
    if (wanted & 1u) {
        if (b == 0)
            d[0] = 0;
        else if (a != 0 && std::isnormal(value))
            d[0] = b * value / a;
        else
            d[0] = b * std::pow(a, b - 1);
    }
    if (wanted & 2u) d[1] = a == 0 ? 0 : value * std::log(a);
}

}  // namespace

const std::map<std::string, ColumnFormula::Function, std::less<>>& ColumnFormula::functions() {
    static const std::map<std::string, Function, std::less<>> table = [] {
        std::map<std::string, Function, std::less<>> t;
        auto add = [&t](const char* name, int arity, Implementation implementation, Derivative derivative) {
            t.emplace(name, Function{arity, implementation, derivative});
        };
        // Functions that are constant between their jumps: derivative 0 everywhere they have one.
        constexpr Derivative flat = [](Arguments x, double, Wanted, Partials d) {
            for (std::size_t k = 0; k < x.size(); ++k) d[k] = 0;
        };
        add(
            "ln", 1, [](Arguments a) { return std::log(a[0]); },
            [](Arguments a, double, Wanted, Partials d) { d[0] = 1 / a[0]; });
        add(
            "log", 1, [](Arguments a) { return std::log10(a[0]); },
            [](Arguments a, double, Wanted, Partials d) { d[0] = 1 / (a[0] * kLn10); });
        add(
            "log10", 1, [](Arguments a) { return std::log10(a[0]); },
            [](Arguments a, double, Wanted, Partials d) { d[0] = 1 / (a[0] * kLn10); });
        add(
            "log2", 1, [](Arguments a) { return std::log2(a[0]); },
            [](Arguments a, double, Wanted, Partials d) { d[0] = 1 / (a[0] * kLn2); });
        add(
            "exp", 1, [](Arguments a) { return std::exp(a[0]); },
            [](Arguments, double v, Wanted, Partials d) { d[0] = v; });
        add(
            "sqrt", 1, [](Arguments a) { return std::sqrt(a[0]); },
            [](Arguments, double v, Wanted, Partials d) { d[0] = 0.5 / v; });
        // From the right at 0 (and at -0).
        add(
            "abs", 1, [](Arguments a) { return std::fabs(a[0]); },
            [](Arguments a, double, Wanted, Partials d) { d[0] = a[0] >= 0 ? 1.0 : -1.0; });
        add(
            "sin", 1, [](Arguments a) { return std::sin(a[0]); },
            [](Arguments a, double, Wanted, Partials d) { d[0] = std::cos(a[0]); });
        add(
            "cos", 1, [](Arguments a) { return std::cos(a[0]); },
            [](Arguments a, double, Wanted, Partials d) { d[0] = -std::sin(a[0]); });
        add(
            "tan", 1, [](Arguments a) { return std::tan(a[0]); },
            [](Arguments, double v, Wanted, Partials d) { d[0] = 1 + v * v; });
        // 1 − a² as (1 − a)(1 + a): exact near |a| = 1, where the derivative grows without bound.
        add(
            "asin", 1, [](Arguments a) { return std::asin(a[0]); },
            [](Arguments a, double, Wanted, Partials d) { d[0] = 1 / std::sqrt((1 - a[0]) * (1 + a[0])); });
        add(
            "acos", 1, [](Arguments a) { return std::acos(a[0]); },
            [](Arguments a, double, Wanted, Partials d) { d[0] = -1 / std::sqrt((1 - a[0]) * (1 + a[0])); });
        add(
            "atan", 1, [](Arguments a) { return std::atan(a[0]); },
            [](Arguments a, double, Wanted, Partials d) { d[0] = 1 / (1 + a[0] * a[0]); });
        add(
            "sinh", 1, [](Arguments a) { return std::sinh(a[0]); },
            [](Arguments a, double, Wanted, Partials d) { d[0] = std::cosh(a[0]); });
        add(
            "cosh", 1, [](Arguments a) { return std::cosh(a[0]); },
            [](Arguments a, double, Wanted, Partials d) { d[0] = std::sinh(a[0]); });
        // 1/cosh² rather than 1 − tanh², which is 0 once tanh rounds to 1 (from |a| ≈ 19 on).
        add(
            "tanh", 1, [](Arguments a) { return std::tanh(a[0]); },
            [](Arguments a, double, Wanted, Partials d) {
                const double c = std::cosh(a[0]);
                d[0] = 1 / (c * c);
            });
        add(
            "round", 1, [](Arguments a) { return std::round(a[0]); }, flat);  // halves away from zero
        add(
            "floor", 1, [](Arguments a) { return std::floor(a[0]); }, flat);
        add(
            "ceil", 1, [](Arguments a) { return std::ceil(a[0]); }, flat);
        add(
            "pow", 2, [](Arguments a) { return ColumnFormula::power(a[0], a[1]); }, powPartials);
        // Whenever the comparison fails (a NaN on either side) the first argument is the result;
        // the derivative is that of the argument returned, so a tie takes min's first and max's second.
        add(
            "min", 2, [](Arguments a) { return a[1] < a[0] ? a[1] : a[0]; },
            [](Arguments a, double, Wanted, Partials d) {
                const bool second = a[1] < a[0];
                d[0] = second ? 0.0 : 1.0;
                d[1] = second ? 1.0 : 0.0;
            });
        add(
            "max", 2, [](Arguments a) { return a[0] <= a[1] ? a[1] : a[0]; },
            [](Arguments a, double, Wanted, Partials d) {
                const bool second = a[0] <= a[1];
                d[0] = second ? 0.0 : 1.0;
                d[1] = second ? 1.0 : 0.0;
            });
        // Divided by the hypotenuse twice rather than by a² + b², which overflows from 1e154 on.
        add(
            "atan2", 2, [](Arguments a) { return std::atan2(a[0], a[1]); },
            [](Arguments a, double, Wanted, Partials d) {
                const double h = std::hypot(a[0], a[1]);
                d[0] = h == 0 ? 0 : a[1] / h / h;
                d[1] = h == 0 ? 0 : -a[0] / h / h;
            });
        add(
            "erf", 1, [](Arguments a) { return std::erf(a[0]); },
            [](Arguments a, double, Wanted, Partials d) { d[0] = kTwoOverSqrtPi * std::exp(-a[0] * a[0]); });
        add(
            "erfc", 1, [](Arguments a) { return std::erfc(a[0]); },
            [](Arguments a, double, Wanted, Partials d) { d[0] = -kTwoOverSqrtPi * std::exp(-a[0] * a[0]); });
        add(
            "sign", 1, [](Arguments a) { return a[0] > 0   ? 1.0
                                                : a[0] < 0 ? -1.0
                                                           : 0.0; }, flat);
        add(
            "step", 1, [](Arguments a) { return a[0] >= 0 ? 1.0 : 0.0; }, flat);
        add(
            "gamma", 1, [](Arguments a) { return std::tgamma(a[0]); },
            [](Arguments a, double v, Wanted, Partials d) { d[0] = v * digamma(a[0]); });
        // d/da ln|Γ(a)| = ψ(a) on both sides of 0.
        add(
            "lgamma", 1, [](Arguments a) { return logGamma(a[0]); },
            [](Arguments a, double, Wanted, Partials d) { d[0] = digamma(a[0]); });
        // Floating-point division: a zero denominator gives an infinity, unlike the "/" operator.
        add(
            "sec", 1, [](Arguments a) { return 1.0 / std::cos(a[0]); },
            [](Arguments a, double v, Wanted, Partials d) { d[0] = v * std::tan(a[0]); });
        add(
            "csc", 1, [](Arguments a) { return 1.0 / std::sin(a[0]); },
            [](Arguments a, double v, Wanted, Partials d) { d[0] = -v * v * std::cos(a[0]); });
        add(
            "cot", 1, [](Arguments a) { return 1.0 / std::tan(a[0]); },
            [](Arguments, double v, Wanted, Partials d) { d[0] = -(1 + v * v); });
        // fmod(a, b) = a − n·b with n the quotient truncated toward zero; n is taken from the exact
        // remainder, not from a/b, which can round up to the next integer just below it.
        add(
            "mod", 2, [](Arguments a) { return std::fmod(a[0], a[1]); },
            [](Arguments a, double v, Wanted, Partials d) {
                d[0] = 1;
                d[1] = -std::round((a[0] - v) / a[1]);
            });
        add(
            "hypot", 2, [](Arguments a) { return std::hypot(a[0], a[1]); },
            [](Arguments a, double v, Wanted, Partials d) {
                d[0] = v == 0 ? 0 : a[0] / v;
                d[1] = v == 0 ? 0 : a[1] / v;
            });
        // a > 0, not a != 0: a negative or NaN condition selects c.
        add(
            "if", 3, [](Arguments a) { return a[0] > 0 ? a[1] : a[2]; },
            [](Arguments a, double, Wanted, Partials d) {
                d[0] = 0;
                d[1] = a[0] > 0 ? 1.0 : 0.0;
                d[2] = a[0] > 0 ? 0.0 : 1.0;
            });
        return t;
    }();
    return table;
}

const std::map<std::string, double, std::less<>>& ColumnFormula::constants() {
    static const std::map<std::string, double, std::less<>> table{
        {"pi", 3.141592653589793},  // π
        {"e", 2.718281828459045},   // base of the natural logarithm
        {"h", 6.62607015e-34},      // Planck constant, J·s
        {"c", 299792458},           // speed of light, m/s
        {"kB", 1.380649e-23},       // Boltzmann constant, J/K
        {"NA", 6.02214076e+23},     // Avogadro constant, 1/mol
        {"R", 8.314462618},         // molar gas constant, J/(mol·K)
        {"F", 96485.33212},         // Faraday constant, C/mol
        {"qe", 1.602176634e-19},    // elementary charge, C
    };
    return table;
}

}  // namespace lumetrax
