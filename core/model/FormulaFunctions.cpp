// The vocabulary of the formula language: its 35 functions and 9 named constants. Both tables
// are built once, on first use, and only read afterwards.
#include <cmath>

#include "core/model/ColumnFormula.hpp"

namespace lumetrax {

namespace {

using Arguments = std::span<const double>;

// glibc's lgamma writes the sign to a process-wide variable; the reentrant form keeps evaluation
// free of shared state.
double logGamma(double a) {
    int sign = 0;
    return ::lgamma_r(a, &sign);
}

}  // namespace

const std::map<std::string, ColumnFormula::Function, std::less<>>& ColumnFormula::functions() {
    static const std::map<std::string, Function, std::less<>> table = [] {
        std::map<std::string, Function, std::less<>> t;
        auto add = [&t](const char* name, int arity, Implementation implementation) {
            t.emplace(name, Function{arity, implementation});
        };
        add("ln", 1, [](Arguments a) { return std::log(a[0]); });
        add("log", 1, [](Arguments a) { return std::log10(a[0]); });
        add("log10", 1, [](Arguments a) { return std::log10(a[0]); });
        add("log2", 1, [](Arguments a) { return std::log2(a[0]); });
        add("exp", 1, [](Arguments a) { return std::exp(a[0]); });
        add("sqrt", 1, [](Arguments a) { return std::sqrt(a[0]); });
        add("abs", 1, [](Arguments a) { return std::fabs(a[0]); });
        add("sin", 1, [](Arguments a) { return std::sin(a[0]); });
        add("cos", 1, [](Arguments a) { return std::cos(a[0]); });
        add("tan", 1, [](Arguments a) { return std::tan(a[0]); });
        add("asin", 1, [](Arguments a) { return std::asin(a[0]); });
        add("acos", 1, [](Arguments a) { return std::acos(a[0]); });
        add("atan", 1, [](Arguments a) { return std::atan(a[0]); });
        add("sinh", 1, [](Arguments a) { return std::sinh(a[0]); });
        add("cosh", 1, [](Arguments a) { return std::cosh(a[0]); });
        add("tanh", 1, [](Arguments a) { return std::tanh(a[0]); });
        add("round", 1, [](Arguments a) { return std::round(a[0]); });  // halves away from zero
        add("floor", 1, [](Arguments a) { return std::floor(a[0]); });
        add("ceil", 1, [](Arguments a) { return std::ceil(a[0]); });
        add("pow", 2, [](Arguments a) { return std::pow(a[0], a[1]); });
        // Whenever the comparison fails (a NaN on either side) the first argument is the result.
        add("min", 2, [](Arguments a) { return a[1] < a[0] ? a[1] : a[0]; });
        add("max", 2, [](Arguments a) { return a[0] <= a[1] ? a[1] : a[0]; });
        add("atan2", 2, [](Arguments a) { return std::atan2(a[0], a[1]); });
        add("erf", 1, [](Arguments a) { return std::erf(a[0]); });
        add("erfc", 1, [](Arguments a) { return std::erfc(a[0]); });
        add("sign", 1, [](Arguments a) { return a[0] > 0 ? 1.0 : a[0] < 0 ? -1.0 : 0.0; });
        add("step", 1, [](Arguments a) { return a[0] >= 0 ? 1.0 : 0.0; });
        add("gamma", 1, [](Arguments a) { return std::tgamma(a[0]); });
        add("lgamma", 1, [](Arguments a) { return logGamma(a[0]); });
        // Floating-point division: a zero denominator gives an infinity, unlike the "/" operator.
        add("sec", 1, [](Arguments a) { return 1.0 / std::cos(a[0]); });
        add("csc", 1, [](Arguments a) { return 1.0 / std::sin(a[0]); });
        add("cot", 1, [](Arguments a) { return 1.0 / std::tan(a[0]); });
        add("mod", 2, [](Arguments a) { return std::fmod(a[0], a[1]); });
        add("hypot", 2, [](Arguments a) { return std::hypot(a[0], a[1]); });
        // a > 0, not a != 0: a negative or NaN condition selects c.
        add("if", 3, [](Arguments a) { return a[0] > 0 ? a[1] : a[2]; });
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
