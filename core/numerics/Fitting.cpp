// The built-in curve models and their fits.
#include "core/numerics/Fitting.hpp"

#include <optional>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/numerics/LevenbergMarquardt.hpp"
#include "core/numerics/Numerics.hpp"
#include "core/numerics/StartingValues.hpp"

namespace lumetrax::Fitter {

namespace {

constexpr int kMaxIterations = 400;
constexpr int kMaxPolynomialOrder = 9;
constexpr double kPi = 3.141592653589793;
constexpr double kLn2 = 0.6931471805599453;
constexpr double kFwhmPerSigma = 2.3548200450309493;

struct Points {
    std::vector<double> x;
    std::vector<double> y;
};

// The first min(|x|, |y|) pairs, without those holding a value that is not finite.
Points finitePairs(std::span<const double> x, std::span<const double> y) {
    const std::size_t n = std::min(x.size(), y.size());
    Points p;
    p.x.reserve(n);
    p.y.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) continue;
        p.x.push_back(x[i]);
        p.y.push_back(y[i]);
    }
    return p;
}

double gaussianAt(double x, std::span<const double> p) {
    const double d = x - p[1];
    return p[0] + p[3] * std::exp(-(fourLn2 * d) * d / (p[2] * p[2]));
}

double lorentzianAt(double x, std::span<const double> p) {
    const double d = x - p[1];
    return p[0] + p[3] / (1 + 4 * d * d / (p[2] * p[2]));
}

double decayAt(double x, std::span<const double> p) {
    return p[0] + p[1] * std::exp(-x / p[2]);
}

double associationAt(double x, std::span<const double> p) {
    return p[0] * (1 - std::exp(-p[1] * x));
}

double polynomialAt(double x, std::span<const double> p) {
    double v = 0;
    for (std::size_t j = p.size(); j-- > 0;) v = v * x + p[j];
    return v;
}

ModelFunction modelFunction(FitModelKind model) {
    switch (model) {
        case FitModelKind::linear:
        case FitModelKind::polynomial:
            return polynomialAt;
        case FitModelKind::exponentialDecay:
            return decayAt;
        case FitModelKind::expAssociation:
            return associationAt;
        case FitModelKind::gaussian:
            return gaussianAt;
        case FitModelKind::lorentzian:
            return lorentzianAt;
    }
    return polynomialAt;
}

std::vector<std::string> parameterNames(FitModelKind model) {
    switch (model) {
        case FitModelKind::linear:
            return {"Intercept", "Slope"};
        case FitModelKind::polynomial:
            return {};
        case FitModelKind::exponentialDecay:
            return {"y0", "A", "t"};
        case FitModelKind::expAssociation:
            return {"a", "b"};
        case FitModelKind::gaussian:
        case FitModelKind::lorentzian:
            return {"y0", "xc", "w (FWHM)", "H (height)"};
    }
    return {};
}

std::vector<NamedValue> derivedQuantities(FitModelKind model, const std::vector<double>& p) {
    switch (model) {
        case FitModelKind::linear:
            if (p[1] != 0) return {{"x-intercept", -p[0] / p[1]}};
            return {};
        case FitModelKind::polynomial:
            return {};
        case FitModelKind::exponentialDecay:
            return {{"t\u00BD = t\u00B7ln2", p[2] * kLn2}};
        case FitModelKind::expAssociation:
            if (p[1] != 0) return {{"1/b", 1 / p[1]}};
            return {};
        case FitModelKind::gaussian:
            return {{"Area", p[3] * p[2] * std::sqrt(kPi / fourLn2)}, {"\u03C3", p[2] / kFwhmPerSigma}};
        case FitModelKind::lorentzian:
            return {{"Area", p[3] * kPi * p[2] * 0.5}};
    }
    return {};
}

// The fields every built-in fit fills the same way.
FitResult assemble(FitModelKind model, int order, const Points& data, std::vector<std::string> names,
                   std::vector<double> values, std::vector<double> errors, std::vector<NamedValue> derived, double rss,
                   Numerics::Matrix covariance) {
    FitResult r;
    r.model = model;
    r.formula = formula(model, order);
    r.parameterNames = std::move(names);
    r.rSquared = FitResult::rSquaredOf(data.y, rss);
    r.adjustedRSquared = FitResult::adjustedRSquaredOf(r.rSquared, data.x.size(), values.size());
    r.values = std::move(values);
    r.errors = std::move(errors);
    r.derived = std::move(derived);
    r.residualSumOfSquares = rss;
    r.pointCount = static_cast<int>(data.x.size());
    r.xRange = FitResult::rangeOf(data.x);
    r.covariance = std::move(covariance);
    return r;
}

FitResult polynomialFitFinite(const Points& data, int order, FitModelKind model) {
    const std::size_t count = data.x.size();
    if (static_cast<long>(count) <= static_cast<long>(order) + 1) throw FitError::notEnoughPoints();
    if (order < 0) throw FitError::singular();  // no coefficient to solve for
    const std::size_t n = static_cast<std::size_t>(order) + 1;

    std::vector<double> design(count * n);  // x_i^j, row by row
    for (std::size_t i = 0; i < count; ++i) {
        double power = 1;
        for (std::size_t j = 0; j < n; ++j) {
            design[i * n + j] = power;
            power *= data.x[i];
        }
    }
    // Unit column norms keep x^9 of x in the thousands from swamping the constant column.
    std::vector<double> scale(n, 0.0);
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = 0; j < n; ++j) scale[j] += design[i * n + j] * design[i * n + j];
    for (double& s : scale) s = s > 0 ? std::sqrt(s) : 1;

    Numerics::Matrix a(n, std::vector<double>(n, 0.0));
    std::vector<double> r(n, 0.0);
    for (std::size_t i = 0; i < count; ++i) {
        const double* row = design.data() + i * n;
        for (std::size_t j = 0; j < n; ++j) {
            const double vj = row[j] / scale[j];
            r[j] += data.y[i] * vj;
            for (std::size_t k = 0; k < n; ++k) a[j][k] += vj * (row[k] / scale[k]);
        }
    }
    const auto c = Numerics::solve(a, r);
    if (!c) throw FitError::singular();
    const auto inverse = Numerics::invert(a);
    if (!inverse) throw FitError::singular();

    std::vector<double> beta(n);
    for (std::size_t j = 0; j < n; ++j) beta[j] = (*c)[j] / scale[j];
    double rss = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double e = data.y[i] - polynomialAt(data.x[i], beta);
        rss += e * e;
    }
    const double s2 = rss / static_cast<double>(count - n);
    std::vector<double> errors(n);
    Numerics::Matrix covariance(n, std::vector<double>(n));
    for (std::size_t j = 0; j < n; ++j) {
        const double v = (*inverse)[j][j] * s2;
        errors[j] = (v >= 0 ? std::sqrt(v) : 0) / scale[j];
        for (std::size_t k = 0; k < n; ++k) covariance[j][k] = (*inverse)[j][k] * s2 / (scale[j] * scale[k]);
    }

    std::vector<std::string> names;
    if (model == FitModelKind::linear) {
        names = parameterNames(FitModelKind::linear);
    } else {
        for (std::size_t j = 0; j < n; ++j) names.push_back(std::string("B").append(std::to_string(j)));
    }
    std::vector<NamedValue> derived;
    if (model == FitModelKind::linear && n == 2) derived = derivedQuantities(FitModelKind::linear, beta);
    return assemble(model, order, data, std::move(names), std::move(beta), std::move(errors), std::move(derived), rss,
                    std::move(covariance));
}

// An exponential decay observed far from x = 0 ties its amplitude so tightly to its time constant
// that the damped steps shrink to nothing and the iteration stops well short of the minimum. The
// same model written about x0, the smallest x, as y0 + A'·exp(−(x − x0)/t) with A' = A·exp(−x0/t),
// has no such tie; the amplitude and the inverse normal matrix are mapped back afterwards.
std::optional<LeastSquaresSolution> decayAboutSmallestX(const Points& data, std::vector<double> p0) {
    const double x0 = *std::min_element(data.x.begin(), data.x.end());
    if (x0 == 0) return std::nullopt;
    const double toShifted = std::exp(-x0 / p0[2]);
    if (!std::isfinite(toShifted) || toShifted == 0) return std::nullopt;
    p0[1] *= toShifted;
    auto shifted = [x0](double x, std::span<const double> p) { return p[0] + p[1] * std::exp(-(x - x0) / p[2]); };
    LeastSquaresSolution s = levenbergMarquardt(data.x, data.y, p0, shifted, kMaxIterations);
    const double t = s.parameters[2];
    const double back = std::exp(x0 / t);
    const double a = s.parameters[1] * back;
    if (!std::isfinite(back) || !std::isfinite(a)) return std::nullopt;
    // d(y0, A, t)/d(y0, A', t): only the amplitude row differs from the identity.
    const double jac[3][3] = {{1, 0, 0}, {0, back, -a * x0 / (t * t)}, {0, 0, 1}};
    Numerics::Matrix mapped(3, std::vector<double>(3, 0));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) sum += jac[i][k] * s.inverseNormal[k][l] * jac[j][l];
            mapped[i][j] = sum;
        }
    s.parameters[1] = a;
    s.inverseNormal = std::move(mapped);
    return s;
}

FitResult nonlinearFitFinite(FitModelKind model, const Points& data) {
    const std::vector<double> p0 = initialGuess(model, data.x, data.y);
    const std::size_t n = p0.size();
    const std::size_t count = data.x.size();
    if (n >= count) throw FitError::notEnoughPoints();

    std::optional<LeastSquaresSolution> aboutSmallestX;
    if (model == FitModelKind::exponentialDecay) {
        try {
            aboutSmallestX = decayAboutSmallestX(data, p0);
        } catch (const FitError&) {
            // The direct fit below gets its own chance and reports its own failure.
        }
    }
    auto solution = aboutSmallestX ? std::move(*aboutSmallestX)
                                   : levenbergMarquardt(data.x, data.y, p0, modelFunction(model), kMaxIterations);
    std::vector<double>& p = solution.parameters;
    if (model == FitModelKind::gaussian || model == FitModelKind::lorentzian) p[2] = std::fabs(p[2]);

    const double s2 = solution.residualSum / static_cast<double>(count - n);
    auto errors = FitResult::standardErrors(solution.inverseNormal, s2);
    auto covariance = FitResult::scaledCovariance(solution.inverseNormal, s2);
    auto derived = derivedQuantities(model, p);
    return assemble(model, 0, data, parameterNames(model), std::move(p), std::move(errors), std::move(derived),
                    solution.residualSum, std::move(covariance));
}

}  // namespace

FitResult fit(FitModelKind model, std::span<const double> x, std::span<const double> y, int polynomialOrder) {
    const Points data = finitePairs(x, y);
    if (data.x.size() < 2) throw FitError::notEnoughPoints();
    switch (model) {
        case FitModelKind::exponentialDecay:
        case FitModelKind::expAssociation:
        case FitModelKind::gaussian:
        case FitModelKind::lorentzian:
            return nonlinearFitFinite(model, data);
        case FitModelKind::linear:
            return polynomialFitFinite(data, 1, model);
        case FitModelKind::polynomial:
            return polynomialFitFinite(data, std::max(std::min(polynomialOrder, kMaxPolynomialOrder), 1), model);
    }
    throw FitError::singular();
}

FitResult polynomialFit(std::span<const double> x, std::span<const double> y, int order, FitModelKind model) {
    return polynomialFitFinite(finitePairs(x, y), order, model);
}

FitResult nonlinearFit(FitModelKind model, std::span<const double> x, std::span<const double> y) {
    return nonlinearFitFinite(model, finitePairs(x, y));
}

double evaluate(FitModelKind model, double x, std::span<const double> p) {
    switch (model) {
        case FitModelKind::linear:
        case FitModelKind::polynomial:
            return polynomialAt(x, p);
        case FitModelKind::exponentialDecay:
            return decayAt(x, p);
        case FitModelKind::expAssociation:
            return associationAt(x, p);
        case FitModelKind::gaussian:
            return gaussianAt(x, p);
        case FitModelKind::lorentzian:
            return lorentzianAt(x, p);
    }
    return polynomialAt(x, p);
}

std::string formula(FitModelKind model, int order) {
    switch (model) {
        case FitModelKind::linear:
            return "y = Intercept + Slope\u00B7x";
        case FitModelKind::polynomial: {
            std::string text = "y = B0";
            if (order >= 1) text += " + B1\u00B7x";
            for (int j = 2; j <= order; ++j) text += " + B" + std::to_string(j) + "\u00B7x^" + std::to_string(j);
            return text;
        }
        case FitModelKind::exponentialDecay:
            return "y = y0 + A\u00B7exp(\u2212x/t)";
        case FitModelKind::expAssociation:
            return "y = a\u00B7(1 \u2212 exp(\u2212b\u00B7x))";
        case FitModelKind::gaussian:
            return "y = y0 + H\u00B7exp(\u22124\u00B7ln2\u00B7(x\u2212xc)\u00B2/w\u00B2)";
        case FitModelKind::lorentzian:
            return "y = y0 + H / (1 + 4\u00B7(x\u2212xc)\u00B2/w\u00B2)";
    }
    return {};
}

}  // namespace lumetrax::Fitter
