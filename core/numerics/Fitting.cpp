// The built-in curve models and their fits.
#include "core/numerics/Fitting.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/numerics/ExpNonPositive.hpp"
#include "core/numerics/LevenbergMarquardt.hpp"
#include "core/numerics/ModelGradients.hpp"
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

// The Gaussian's exponential is expNonPositive, in the curve's own values as in the fit's passes
// over the data (below), which vectorise with it.
double gaussianAt(double x, std::span<const double> p) {
    const double d = x - p[1];
    return p[0] + p[3] * expNonPositive(-(fourLn2 * d) * d / (p[2] * p[2]));
}

// The Gaussian's values over a run of points, the exponential of each kept in the memo. Built twice,
// the second for processors with four lanes of doubles, chosen when the program loads; both give
// the bits of gaussianAt.
[[gnu::target_clones("avx2", "default")]] void gaussianValues(std::span<const double> x, std::span<const double> p,
                                                              std::span<double> out, std::span<double> memo) {
    const double y0 = p[0], xc = p[1], w2 = p[2] * p[2], h = p[3];
    // The exponentials a run at a time, in the memo, where eight lanes read their table from registers.
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double d = x[i] - xc;
        memo[i] = -(fourLn2 * d) * d / w2;
    }
    expNonPositiveRun(memo.data(), memo.data(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i) out[i] = y0 + h * memo[i];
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
                   Numerics::Matrix covariance, bool converged = true, bool stoppedShort = false) {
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
    r.converged = converged;
    r.stoppedShort = stoppedShort;
    return r;
}

// Double-double numbers (Dekker 1971): an unevaluated sum hi + lo carrying about 32 digits, enough to
// map the coefficients of powers of (x − m) onto powers of x when that sum cancels heavily.
struct DoubleDouble {
    double hi = 0;
    double lo = 0;
};

DoubleDouble twoSum(double a, double b) {
    const double s = a + b;
    const double v = s - a;
    return {s, (a - (s - v)) + (b - v)};
}

DoubleDouble operator+(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble s = twoSum(a.hi, b.hi);
    const DoubleDouble t = twoSum(a.lo, b.lo);
    DoubleDouble u = twoSum(s.hi, s.lo + t.hi);
    return twoSum(u.hi, u.lo + t.lo);
}

DoubleDouble operator*(DoubleDouble a, DoubleDouble b) {
    const double p = a.hi * b.hi;
    const double e = std::fma(a.hi, b.hi, -p);
    return twoSum(p, e + (a.hi * b.lo + a.lo * b.hi));
}

// QR by modified Gram-Schmidt on the design augmented with its right-hand side (Björck 1967), which
// is as stable for least squares as Householder's (Björck & Paige 1992) and, unlike reflections,
// gives exactly 0 where a column is exactly orthogonal to the earlier ones (a symmetric design's
// odd powers), so that a slope that is 0 comes out as 0. Overwrites the columns with Q, the
// right-hand side with its residual; R is filled row by row and Qᵀb goes to `qtb`.
// False when a column has nothing left outside the span of the earlier ones: |R_kk| at or below
// max(m, n)·ε, the numerical rank LAPACK's least-squares drivers use (the columns come in with unit
// norm, so R₀₀ is 1).
bool gramSchmidtQR(std::vector<std::vector<double>>& columns, std::vector<double>& b, Numerics::Matrix& r,
                   std::vector<double>& qtb) {
    const std::size_t n = columns.size();
    const std::size_t m = b.size();
    const double tolerance = static_cast<double>(std::max(m, n)) * std::numeric_limits<double>::epsilon();
    r.assign(n, std::vector<double>(n, 0.0));
    qtb.assign(n, 0.0);
    auto dot = [m](const double* u, const double* v) {
        double s = 0;
        for (std::size_t i = 0; i < m; ++i) s += u[i] * v[i];
        return s;
    };
    for (std::size_t k = 0; k < n; ++k) {
        double* q = columns[k].data();
        const double norm = std::sqrt(dot(q, q));
        if (!(norm > tolerance) || !std::isfinite(norm)) return false;
        r[k][k] = norm;
        // Projecting out a constant column q = v·1 is subtracting the mean, which is how it is done
        // here: constant data then leave an exact zero, so the higher coefficients of a flat line
        // come out exactly 0, and the mean of a symmetric design's odd powers is exactly 0.
        const double v0 = q[0];
        bool constant = true;
        for (std::size_t i = 1; i < m && constant; ++i) constant = q[i] == v0;
        for (std::size_t i = 0; i < m; ++i) q[i] /= norm;
        auto project = [&](double* w) {
            if (constant) {
                double sum = 0;
                for (std::size_t i = 0; i < m; ++i) sum += w[i];
                const double mean = sum / static_cast<double>(m);
                for (std::size_t i = 0; i < m; ++i) w[i] -= mean;
                return mean * static_cast<double>(m) * v0 / norm;
            }
            const double f = dot(q, w);
            for (std::size_t i = 0; i < m; ++i) w[i] -= f * q[i];
            return f;
        };
        for (std::size_t j = k + 1; j < n; ++j) r[k][j] = project(columns[j].data());
        qtb[k] = project(b.data());
    }
    return true;
}

// The origin m of the powers: the middle of the data, when x − m is exact for every x, so that the
// powers of x − m are formed without any new rounding; otherwise 0. The middle itself qualifies when
// every x lies within a factor 2 of it (Sterbenz), the nearest whole number when the subtractions
// happen to be exact (whole-numbered x, such as years or channel numbers). Years 1970 … 2011 thus
// become −20.5 … 20.5, and a polynomial of order 9 over them is as well conditioned as one over
// −1 … 1 instead of numerically singular.
double exactOrigin(std::span<const double> x) {
    const auto [low, high] = std::minmax_element(x.begin(), x.end());
    const double lo = *low, hi = *high;
    const double middle = 0.5 * lo + 0.5 * hi;
    if ((lo > 0 && hi <= 3 * lo) || (hi < 0 && lo >= 3 * hi)) return middle;
    const double whole = std::round(middle);
    if (whole == 0 || !std::isfinite(whole)) return 0.0;
    for (double v : x) {
        // The rounding error of v − whole, by Knuth's two-sum; 0 means the difference is exact.
        const double d = v - whole;
        const double back = d - v;
        if ((v - (d - back)) + (-whole - back) != 0) return 0.0;
    }
    return whole;
}

// Least squares by an orthogonal factorisation of the column-scaled powers of x − m (m from
// exactOrigin), which never squares the conditioning as the normal equations do. The inverse normal
// matrix (VᵀV)⁻¹ = R⁻¹R⁻ᵀ comes from the triangular factor. With m ≠ 0 the coefficients and their
// covariance are mapped onto the powers of x in double-double arithmetic, because that map sums
// terms many decades larger than its result.
FitResult polynomialFitFinite(const Points& data, int order, FitModelKind model) {
    const std::size_t count = data.x.size();
    if (static_cast<long>(count) <= static_cast<long>(order) + 1) throw FitError::notEnoughPoints();
    if (order < 0) throw FitError::singular();  // no coefficient to solve for
    const std::size_t n = static_cast<std::size_t>(order) + 1;

    const double origin = exactOrigin(data.x);
    std::vector<double> t(count);
    for (std::size_t i = 0; i < count; ++i) t[i] = data.x[i] - origin;

    std::vector<std::vector<double>> columns(n, std::vector<double>(count));  // (x_i − m)^j
    for (std::size_t i = 0; i < count; ++i) {
        double power = 1;
        for (std::size_t j = 0; j < n; ++j) {
            columns[j][i] = power;
            power *= t[i];
        }
    }
    // Unit column norms keep x^9 of x in the thousands from swamping the constant column.
    std::vector<double> scale(n);
    for (std::size_t j = 0; j < n; ++j) {
        double s = 0;
        for (double v : columns[j]) s += v * v;
        scale[j] = s > 0 ? std::sqrt(s) : 1;
        for (double& v : columns[j]) v /= scale[j];
    }
    std::vector<double> residual(data.y.begin(), data.y.end());
    Numerics::Matrix rFactor;
    std::vector<double> qtb;
    if (!gramSchmidtQR(columns, residual, rFactor, qtb)) throw FitError::singular();
    auto r = [&](std::size_t row, std::size_t col) { return rFactor[row][col]; };

    // R·c = Qᵀy, and R⁻¹ column by column, both by back substitution.
    std::vector<double> c(n);
    for (std::size_t k = n; k-- > 0;) {
        double sum = qtb[k];
        for (std::size_t l = k + 1; l < n; ++l) sum -= r(k, l) * c[l];
        c[k] = sum / r(k, k);
    }
    Numerics::Matrix rInverse(n, std::vector<double>(n, 0.0));
    for (std::size_t col = 0; col < n; ++col) {
        rInverse[col][col] = 1 / r(col, col);
        for (std::size_t k = col; k-- > 0;) {
            double sum = 0;
            for (std::size_t l = k + 1; l <= col; ++l) sum -= r(k, l) * rInverse[l][col];
            rInverse[k][col] = sum / r(k, k);
        }
    }
    for (double v : c)
        if (!std::isfinite(v)) throw FitError::singular();

    std::vector<double> a(n);  // coefficients of the powers of x − m
    for (std::size_t j = 0; j < n; ++j) a[j] = c[j] / scale[j];
    double rss = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double e = data.y[i] - polynomialAt(t[i], a);
        rss += e * e;
    }
    const double s2 = rss / static_cast<double>(count - n);

    // The covariance of a: (VᵀV)⁻¹ of the scaled columns, then undone scaling.
    Numerics::Matrix centredCovariance(n, std::vector<double>(n));
    std::vector<double> centredErrors(n);
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t k = 0; k < n; ++k) {
            double inv = 0;
            for (std::size_t l = std::max(j, k); l < n; ++l) inv += rInverse[j][l] * rInverse[k][l];
            centredCovariance[j][k] = inv * s2 / (scale[j] * scale[k]);
            if (j == k) {
                const double v = inv * s2;
                centredErrors[j] = (v >= 0 ? std::sqrt(v) : 0) / scale[j];
            }
        }

    std::vector<double> beta(n);
    std::vector<double> errors(n);
    Numerics::Matrix covariance(n, std::vector<double>(n));
    if (origin == 0) {
        beta = a;
        errors = centredErrors;
        covariance = centredCovariance;
    } else {
        // β = T·a with T[j][k] = C(k, j)·(−m)^(k−j); the covariance T·W·Wᵀ·Tᵀ·s² with W = D⁻¹R⁻¹.
        std::vector<DoubleDouble> powers(n);  // (−m)^k
        powers[0] = {1, 0};
        for (std::size_t k = 1; k < n; ++k) powers[k] = powers[k - 1] * DoubleDouble{-origin, 0};
        std::vector<std::vector<double>> binomial(n, std::vector<double>(n, 0.0));
        for (std::size_t k = 0; k < n; ++k) {
            binomial[k][0] = binomial[k][k] = 1;
            for (std::size_t j = 1; j < k; ++j) binomial[k][j] = binomial[k - 1][j - 1] + binomial[k - 1][j];
        }
        auto mapEntry = [&](std::size_t j, std::size_t k) { return DoubleDouble{binomial[k][j], 0} * powers[k - j]; };
        std::vector<std::vector<DoubleDouble>> g(n, std::vector<DoubleDouble>(n));  // T·W
        for (std::size_t j = 0; j < n; ++j) {
            DoubleDouble b{0, 0};
            for (std::size_t k = j; k < n; ++k) {
                const DoubleDouble tjk = mapEntry(j, k);
                b = b + tjk * DoubleDouble{a[k], 0};
                for (std::size_t l = k; l < n; ++l)
                    g[j][l] = g[j][l] + tjk * DoubleDouble{rInverse[k][l] / scale[k], 0};
            }
            beta[j] = b.hi;
        }
        for (std::size_t j = 0; j < n; ++j)
            for (std::size_t k = 0; k < n; ++k) {
                DoubleDouble sum{0, 0};
                for (std::size_t l = 0; l < n; ++l) sum = sum + g[j][l] * g[k][l];
                covariance[j][k] = (sum * DoubleDouble{s2, 0}).hi;
            }
        for (std::size_t j = 0; j < n; ++j) {
            const double v = covariance[j][j];
            errors[j] = v >= 0 ? std::sqrt(v) : 0;
        }
    }

    std::vector<std::string> names;
    if (model == FitModelKind::linear) {
        names = parameterNames(FitModelKind::linear);
    } else {
        for (std::size_t j = 0; j < n; ++j) names.push_back(std::string("B").append(std::to_string(j)));
    }
    std::vector<NamedValue> derived;
    if (model == FitModelKind::linear && n == 2) derived = derivedQuantities(FitModelKind::linear, beta);
    FitResult result = assemble(model, order, data, std::move(names), std::move(beta), std::move(errors),
                                std::move(derived), rss, std::move(covariance));
    // The curve and its bands are drawn from the form that was solved for: summing the mapped
    // coefficients' powers of x would cancel by as many decades as the map gained.
    result.centred = FitResult::CentredPolynomial{origin, std::move(a), std::move(centredCovariance)};
    return result;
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
    const RunModel shifted{
        [x0](std::span<const double> x, std::span<const double> p, std::span<double> out, std::span<double> memo) {
            for (std::size_t i = 0; i < x.size(); ++i) {
                const double e = std::exp(-(x[i] - x0) / p[2]);
                memo[i] = e;
                out[i] = p[0] + p[1] * e;
            }
        },
        [](std::span<const double> x, std::span<const double> p, std::size_t k, double moved,
           std::span<const double> memo, std::span<double> out) {
            if (k == 0)
                for (std::size_t i = 0; i < x.size(); ++i) out[i] = moved + p[1] * memo[i];
            else if (k == 1)
                for (std::size_t i = 0; i < x.size(); ++i) out[i] = p[0] + moved * memo[i];
            return k <= 1;
        },
        // ∂/∂y0 = 1, ∂/∂A' = e, ∂/∂t = A'·e·(x − x0)/t², with e = exp(−(x − x0)/t).
        [x0](std::span<const double> x, std::span<const double> p, std::span<double> out) {
            const std::size_t count = x.size();
            for (std::size_t i = 0; i < count; ++i) {
                const double u = x[i] - x0;
                const double e = std::exp(-u / p[2]);
                out[i] = 1;
                out[count + i] = e;
                out[2 * count + i] = p[1] * e * u / (p[2] * p[2]);
            }
        }};
    LeastSquaresSolution s = levenbergMarquardt(data.x, data.y, p0, shifted, kMaxIterations);
    const double t = s.parameters[2];
    const double back = std::exp(x0 / t);
    const double a = s.parameters[1] * back;
    if (!std::isfinite(back) || !std::isfinite(a)) return std::nullopt;
    // d(y0, A, t)/d(y0, A', t): only the amplitude row differs from the identity. Mapped in the
    // scaled form: A's variance overflows a double far sooner than A itself does.
    const Numerics::Matrix jac{{1, 0, 0}, {0, back, -a * x0 / (t * t)}, {0, 0, 1}};
    s.scaledInverse = s.scaledInverse.mapped(jac);
    s.parameters[1] = a;
    s.inverseNormal = s.scaledInverse.unscaled();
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
                                   : levenbergMarquardt(data.x, data.y, p0, exactRunModel(model), kMaxIterations);
    std::vector<double>& p = solution.parameters;
    if ((model == FitModelKind::gaussian || model == FitModelKind::lorentzian) && p[2] < 0) {
        // The width enters squared, so -w draws the same peak; its covariances with the other
        // parameters change sign with it, or the bands of a peak that ended at a negative width
        // would lean the wrong way.
        Numerics::Matrix flip(n, std::vector<double>(n, 0.0));
        for (std::size_t i = 0; i < n; ++i) flip[i][i] = i == 2 ? -1.0 : 1.0;
        solution.scaledInverse = solution.scaledInverse.mapped(flip);
        solution.inverseNormal = solution.scaledInverse.unscaled();
        p[2] = -p[2];
    }

    const double s2 = solution.residualSum / static_cast<double>(count - n);
    auto errors = FitResult::standardErrors(solution.scaledInverse, s2);
    auto covariance = FitResult::scaledCovariance(solution.inverseNormal, s2);
    auto derived = derivedQuantities(model, p);
    FitResult r = assemble(model, 0, data, parameterNames(model), std::move(p), std::move(errors), std::move(derived),
                           solution.residualSum, std::move(covariance), solution.converged, solution.stoppedShort);
    r.covarianceScaled = solution.scaledInverse.times(s2);
    r.iterations = solution.iterations;
    r.modelPasses = solution.modelPasses;
    return r;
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

RunModel exactRunModel(FitModelKind model) {
    RunModel run = runModel(model);
    if (model == FitModelKind::linear || model == FitModelKind::polynomial) return run;
    run.gradient = [model](std::span<const double> x, std::span<const double> p, std::span<double> out) {
        // The values come along with the derivatives (each point's exponential serves both); the
        // minimiser already holds them. Per thread, so that a pass allocates nothing.
        thread_local std::vector<double> values;
        values.resize(x.size());
        gradientRun(model, x, p, values, out, x.size());
    };
    run.valuesAndGradient = [model](std::span<const double> x, std::span<const double> p, std::span<double> values,
                                    std::span<double> out) { gradientRun(model, x, p, values, out, x.size()); };
    return run;
}

// Each loop spells out the one-point formula of the model so that every value is bit for bit the one
// `evaluate` gives. The memo holds the part of the value
// that the additive and the multiplying parameter leave alone (the exponential, the Lorentzian's
// denominator), so their Jacobian columns need no exponential of their own: the shifted value is
// the formula with that one parameter replaced, on the same memo.
RunModel runModel(FitModelKind model) {
    using In = std::span<const double>;
    using Out = std::span<double>;
    switch (model) {
        case FitModelKind::gaussian:
            return {[](In x, In p, Out out, Out memo) { gaussianValues(x, p, out, memo); },
                    [](In x, In p, std::size_t k, double moved, In memo, Out out) {
                        if (k == 0)
                            for (std::size_t i = 0; i < x.size(); ++i) out[i] = moved + p[3] * memo[i];
                        else if (k == 3)
                            for (std::size_t i = 0; i < x.size(); ++i) out[i] = p[0] + moved * memo[i];
                        return k == 0 || k == 3;
                    }};
        case FitModelKind::lorentzian:
            return {[](In x, In p, Out out, Out memo) {
                        for (std::size_t i = 0; i < x.size(); ++i) {
                            const double d = x[i] - p[1];
                            const double q = 1 + 4 * d * d / (p[2] * p[2]);
                            memo[i] = q;
                            out[i] = p[0] + p[3] / q;
                        }
                    },
                    [](In x, In p, std::size_t k, double moved, In memo, Out out) {
                        if (k == 0)
                            for (std::size_t i = 0; i < x.size(); ++i) out[i] = moved + p[3] / memo[i];
                        else if (k == 3)
                            for (std::size_t i = 0; i < x.size(); ++i) out[i] = p[0] + moved / memo[i];
                        return k == 0 || k == 3;
                    }};
        case FitModelKind::exponentialDecay:
            return {[](In x, In p, Out out, Out memo) {
                        for (std::size_t i = 0; i < x.size(); ++i) {
                            const double e = std::exp(-x[i] / p[2]);
                            memo[i] = e;
                            out[i] = p[0] + p[1] * e;
                        }
                    },
                    [](In x, In p, std::size_t k, double moved, In memo, Out out) {
                        if (k == 0)
                            for (std::size_t i = 0; i < x.size(); ++i) out[i] = moved + p[1] * memo[i];
                        else if (k == 1)
                            for (std::size_t i = 0; i < x.size(); ++i) out[i] = p[0] + moved * memo[i];
                        return k <= 1;
                    }};
        case FitModelKind::expAssociation:
            return {[](In x, In p, Out out, Out memo) {
                        for (std::size_t i = 0; i < x.size(); ++i) {
                            const double rise = 1 - std::exp(-p[1] * x[i]);
                            memo[i] = rise;
                            out[i] = p[0] * rise;
                        }
                    },
                    [](In x, In, std::size_t k, double moved, In memo, Out out) {
                        if (k == 0)
                            for (std::size_t i = 0; i < x.size(); ++i) out[i] = moved * memo[i];
                        return k == 0;
                    }};
        case FitModelKind::linear:
        case FitModelKind::polynomial:
            break;
    }
    return {[](In x, In p, Out out, Out) {
                for (std::size_t i = 0; i < x.size(); ++i) out[i] = polynomialAt(x[i], p);
            },
            {}};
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
