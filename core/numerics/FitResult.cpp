// Fit result text, curve evaluation, band half-widths and the shared fit statistics.
#include "core/numerics/FitResult.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/numerics/Fitting.hpp"
#include "core/numerics/PointPasses.hpp"
#include "core/numerics/ModelGradients.hpp"
#include "core/numerics/StatsFormat.hpp"
#include "core/numerics/StudentT.hpp"

namespace lumetrax {

std::string FitResult::tableText() const {
    std::string text = "Model\t";
    text += modelLabel ? *modelLabel : std::string(enumString(model));
    text += "\nEquation\t" + formula;
    text += "\nParameter\tValue\tStandard Error";
    for (std::size_t k = 0; k < parameterNames.size(); ++k)
        text += "\n" + parameterNames[k] + "\t" + Stats::numberText(values[k]) + "\t" + Stats::numberText(errors[k]);
    for (const auto& d : derived) text += "\n" + d.name + "\t" + Stats::numberText(d.value) + "\t";
    text += "\nR\u00B2\t" + Stats::numberText(rSquared) + "\t";
    text += "\nAdj. R\u00B2\t" + Stats::numberText(adjustedRSquared) + "\t";
    text += "\nRSS\t" + Stats::numberText(residualSumOfSquares) + "\t";
    text += "\nN\t" + std::to_string(pointCount) + "\t";
    if (!converged) text.append("\n").append(notConvergedText(stoppedShort));
    return text;
}

namespace {

// The centred form of a polynomial result, when it describes the curve.
const FitResult::CentredPolynomial* centredCurve(const FitResult& r) {
    if (r.customEvaluator || !r.centred || r.centred->coefficients.size() != r.values.size()) return nullptr;
    return &*r.centred;
}

}  // namespace

double FitResult::evaluate(double x) const {
    if (customEvaluator) return customEvaluator(x);
    if (const CentredPolynomial* c = centredCurve(*this)) {
        const double t = x - c->origin;
        double v = 0;
        for (std::size_t j = c->coefficients.size(); j-- > 0;) v = v * t + c->coefficients[j];
        return v;
    }
    return Fitter::evaluate(model, x, values);
}

std::optional<ScaledMatrix> FitResult::covarianceForm() const {
    const std::size_t p = values.size();
    const auto square = [p](const Numerics::Matrix& m) {
        return m.size() == p && std::all_of(m.begin(), m.end(), [p](const auto& row) { return row.size() >= p; });
    };
    if (covarianceScaled && square(covarianceScaled->scaled) && covarianceScaled->scales.size() == p)
        return covarianceScaled;
    if (covariance && square(*covariance)) return ScaledMatrix::of(*covariance);
    return std::nullopt;
}

std::optional<double> FitResult::band(double x, double level, bool prediction) const {
    const std::size_t p = values.size();
    if (customEvaluator && !parametricModel) return std::nullopt;
    if (!covariance || covariance->size() != p) return std::nullopt;
    const long dof = static_cast<long>(pointCount) - static_cast<long>(p);
    if (dof < 1) return std::nullopt;

    double variance = 0;
    if (const CentredPolynomial* c = centredCurve(*this); c && c->covariance.size() == p) {
        // The model is linear in its coefficients: the gradient is exactly the powers of x − c.
        std::vector<double> powers(p);
        const double t = x - c->origin;
        double power = 1;
        for (std::size_t k = 0; k < p; ++k) {
            powers[k] = power;
            power *= t;
        }
        for (std::size_t j = 0; j < p; ++j)
            for (std::size_t k = 0; k < p; ++k) variance += powers[j] * c->covariance[j][k] * powers[k];
    } else {
        const std::optional<ScaledMatrix> form = covarianceForm();
        if (!form) return std::nullopt;
        auto g = [&](std::span<const double> q) {
            return parametricModel ? parametricModel(x, q) : Fitter::evaluate(model, x, q);
        };
        // Central differences, each side from a fresh copy of the fitted values, at the step h and
        // at h/2, combined by Richardson's extrapolation so that the error goes with h⁴ rather
        // than h²: far from x = 0 a decay's time constant has x/t of hundreds, where the plain
        // difference errs by 1e-8 of a gradient whose terms cancel by six decades in the variance.
        std::vector<double> gradient(p);
        std::vector<double> moved(p);
        // A built-in nonlinear curve has its derivatives in closed form.
        const bool builtInCurve =
            !parametricModel && !customEvaluator && model != FitModelKind::linear && model != FitModelKind::polynomial;
        const auto centralDifference = [&](std::size_t k, double h) {
            moved = values;
            moved[k] = values[k] + h;
            const double up = g(moved);
            moved[k] = values[k] - h;
            const double down = g(moved);
            return (up - down) / (2 * h);
        };
        // The step is relative to the larger of the parameter's value and its standard error, both in
        // the parameter's own units, so the band does not depend on the units of x or y; a
        // parameter at 0 with no variance (fixed) adds nothing to the band.
        const std::vector<double> deviations = form->rootsOfDiagonal(1);
        if (parametricGradient) {
            // The model's own derivatives (dual numbers over a formula): exact.
            parametricGradient(x, values, gradient);
        } else if (builtInCurve) {
            Fitter::gradient(model, x, values, gradient);
        } else {
            for (std::size_t k = 0; k < p; ++k) {
                const double deviation = k < deviations.size() && std::isfinite(deviations[k]) ? deviations[k] : 0.0;
                const double h = 1e-6 * std::max(std::fabs(values[k]), deviation);
                gradient[k] =
                    h > 0 && std::isfinite(h) ? (4 * centralDifference(k, h / 2) - centralDifference(k, h)) / 3 : 0;
            }
        }
        // From the scaled form: an entry of the covariance may be too large for a double (an
        // amplitude of 1e190) while its product with the gradient is not.
        variance = form->quadraticForm(gradient);
    }
    if (prediction) variance += residualSumOfSquares / static_cast<double>(dof);
    if (!(variance >= 0) || !std::isfinite(variance)) return std::nullopt;
    const double t = StudentT::quantile(1 - (1 - level) * 0.5, static_cast<double>(dof));
    return t * std::sqrt(variance);
}

double FitResult::rSquaredOf(std::span<const double> y, double rss) {
    if (y.empty()) return 1;
    const std::size_t n = y.size();
    const double mean = PointPasses::sum(n, [&](std::size_t i) { return y[i]; }) / static_cast<double>(n);
    const double sst = PointPasses::sum(n, [&](std::size_t i) { return (y[i] - mean) * (y[i] - mean); });
    return sst > 0 ? 1 - rss / sst : 1;
}

double FitResult::adjustedRSquaredOf(double rSquared, std::size_t pointCount, std::size_t parameterCount) {
    if (pointCount < parameterCount + 1) return rSquared;
    const double n = static_cast<double>(pointCount);
    const double p = static_cast<double>(parameterCount);
    return 1 - (1 - rSquared) * (n - 1) / (n - p);
}

FitResult::Interval FitResult::rangeOf(std::span<const double> x) {
    if (x.empty()) return {};
    // The extremes in lanes; where a value is not finite, or an extreme is a zero (whose sign the
    // order of comparisons decides), the first smallest and last largest as std::minmax_element
    // finds them.
    double least = 0, most = 0;
    if (!PointPasses::extremes(x.data(), x.size(), least, most) || least == 0 || most == 0) {
        const auto [first, last] = std::minmax_element(x.begin(), x.end());
        return {*first, std::max(*last, *first)};
    }
    return {least, std::max(most, least)};
}

std::vector<double> FitResult::standardErrors(const Numerics::Matrix& inverseNormal, double residualVariance) {
    std::vector<double> errors(inverseNormal.size(), 0.0);
    for (std::size_t k = 0; k < inverseNormal.size(); ++k) {
        const double v = residualVariance * inverseNormal[k][k];
        errors[k] = v >= 0 ? std::sqrt(v) : 0;
    }
    return errors;
}

std::vector<double> FitResult::standardErrors(const ScaledMatrix& inverseNormal, double residualVariance) {
    return inverseNormal.rootsOfDiagonal(residualVariance);
}

Numerics::Matrix FitResult::scaledCovariance(const Numerics::Matrix& inverseNormal, double residualVariance) {
    Numerics::Matrix c = inverseNormal;
    for (auto& row : c)
        for (double& v : row) v *= residualVariance;
    return c;
}

}  // namespace lumetrax
