// FitResult: the outcome of every curve fit (built-in models, user models, the summary of a
// multi-peak fit), its tab-separated text, the fitted curve and the half-width of its confidence
// and prediction bands; NamedValue, one derived quantity; and the fit statistics every producer
// fills in the same way.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/AnalysisEnums.hpp"
#include "core/numerics/Numerics.hpp"
#include "core/numerics/ScaledMatrix.hpp"

namespace lumetrax {

struct NamedValue {
    std::string name;
    double value = 0;

    friend bool operator==(const NamedValue&, const NamedValue&) = default;
};

struct FitResult {
    // Lowest and highest x fitted; never reversed.
    struct Interval {
        double lowerBound = 0;
        double upperBound = 0;
        friend bool operator==(const Interval&, const Interval&) = default;
    };

    // A producer whose curve is not a built-in model still sets a case here and fills
    // `customEvaluator`, which then decides the curve.
    FitModelKind model = FitModelKind::linear;
    std::string formula;
    std::vector<std::string> parameterNames;
    std::vector<double> values;
    std::vector<double> errors;
    std::vector<NamedValue> derived;
    double rSquared = 0;
    double adjustedRSquared = 0;
    double residualSumOfSquares = 0;
    int pointCount = 0;
    Interval xRange;
    // Empty when the curve is the built-in model.
    std::function<double(double)> customEvaluator;
    std::optional<std::string> modelLabel;
    // p × p, already scaled by the residual variance. An entry too large for a double (the
    // variance of an amplitude of 1e190 fitted far from x = 0) is infinite here; `covarianceScaled`
    // holds it.
    std::optional<Numerics::Matrix> covariance;
    // The model for any parameter vector; lets a curve given by `customEvaluator` have bands.
    std::function<double(double, std::span<const double>)> parametricModel;
    // (x, parameters, out): out[k] = ∂parametricModel(x, parameters)/∂parameters[k] exactly, where the
    // model has its derivatives (a formula whose every function has a derivative rule); the band
    // then uses it rather than differences. Absent by default.
    std::function<void(double, std::span<const double>, std::span<double>)> parametricGradient;
    // False when the fit did not end at a first-order minimum; the parameters are then the last
    // accepted ones. `stoppedShort` tells a search that stopped before its iteration cap (no step
    // could lower the sum) from one the cap ended.
    bool converged = true;
    bool stoppedShort = false;
    // What the minimiser's search cost (0 for the linear fits): accepted steps, and passes of the
    // model over the data.
    int iterations = 0;
    int modelPasses = 0;
    // The same covariance with a power of two per parameter, every entry finite: set by the
    // nonlinear fits, whose covariance may hold entries beyond the range of doubles while the
    // standard errors and bands do not. Absent where `covariance` holds every entry.
    std::optional<ScaledMatrix> covarianceScaled;

    // A polynomial (or straight line) written about an origin c inside the data: coefficients of the
    // powers of (x − c) and their covariance, scaled like `covariance`. Over x far from 0, such as
    // years, the plain powers of x cancel by many decades when summed, so the curve and its bands
    // are computed from this form, which is what the fit solved for.
    struct CentredPolynomial {
        double origin = 0;
        std::vector<double> coefficients;
        Numerics::Matrix covariance;
    };
    // Set by the polynomial fits; when present (and no `customEvaluator`), `evaluate` and `band`
    // use it instead of `values` and `covariance`.
    std::optional<CentredPolynomial> centred;

    // The last row of a fit's table when it did not converge (translated by the application): the
    // cap ended the search, or it stopped before its cap at a point that is no minimum.
    static constexpr std::string_view iterationLimitText = "The fit stopped at its iteration limit before converging.";
    static constexpr std::string_view notAMinimumText =
        "The fit stopped before reaching a minimum. Try other starting values.";
    // The text of a fit that did not converge, by how it ended.
    static std::string_view notConvergedText(bool stoppedShort) {
        return stoppedShort ? notAMinimumText : iterationLimitText;
    }

    // "Model", "Equation", the parameter table, the derived quantities and the statistics, one
    // line each, cells separated by tabs, numbers in their shortest round-trip form; then, for a
    // fit that did not converge, notConvergedText on a line of its own.
    std::string tableText() const;

    // The fitted curve at x.
    double evaluate(double x) const;

    // The covariance in scaled form: `covarianceScaled` when it has a row per value, otherwise
    // `covariance` with unit scales when that has; none without either.
    std::optional<ScaledMatrix> covarianceForm() const;

    // Half-width at x of the confidence band (or, with `prediction`, the prediction band) at the
    // given confidence level, such as 0.95. No value when the curve cannot be re-evaluated with
    // other parameters, without a matching covariance, with no degree of freedom left, or when
    // the variance comes out negative or not finite.
    std::optional<double> band(double x, double level, bool prediction) const;

    // The shared statistics. R² = 1 − RSS/SST, exactly 1 when the y values have no spread.
    static double rSquaredOf(std::span<const double> y, double rss);
    // 1 − (1 − R²)(N − 1)/(N − p) while N − p ≥ 1, otherwise R² itself.
    static double adjustedRSquaredOf(double rSquared, std::size_t pointCount, std::size_t parameterCount);
    // min … max of x, 0 … 0 for no points.
    static Interval rangeOf(std::span<const double> x);
    // √(s²·Cₖₖ), 0 where that product is negative or NaN.
    static std::vector<double> standardErrors(const Numerics::Matrix& inverseNormal, double residualVariance);
    // The same from the inverse in scaled form, finite wherever the error is.
    static std::vector<double> standardErrors(const ScaledMatrix& inverseNormal, double residualVariance);
    static Numerics::Matrix scaledCovariance(const Numerics::Matrix& inverseNormal, double residualVariance);
};

}  // namespace lumetrax

template <>
struct std::hash<lumetrax::NamedValue> {
    std::size_t operator()(const lumetrax::NamedValue& v) const noexcept {
        const std::size_t a = std::hash<std::string>{}(v.name);
        const std::size_t b = std::hash<double>{}(v.value);
        return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};
