// Closed-form gradients of the built-in models. Every quotient is arranged so that a large scaled
// distance meets its exponential (or the Lorentzian's reciprocal) before it is squared, and an
// exponential or reciprocal that has underflowed to 0 gives 0 outright: a point far out in a peak's
// tail or a decay's end gives 0, never 0·∞.
#include "core/numerics/ModelGradients.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/numerics/ExpNonPositive.hpp"
#include "core/numerics/Fitting.hpp"
#include "core/numerics/MultiPeakFit.hpp"
#include "core/numerics/SurfaceFunction.hpp"

namespace lumetrax::Fitter {

namespace {
namespace model_gradients {

constexpr double kTwoFourLn2 = 2 * fourLn2;

// ∂/∂(y0, A, t) of y0 + A·exp(−x/t), given e = exp(−x/t).
inline void decay(double x, double a, double t, double e, double* g) {
    g[0] = 1;
    g[1] = e;
    g[2] = e == 0 ? 0 : a * (e * (x / t)) / t;
}

// ∂/∂(a, b) of a·(1 − exp(−b·x)), given e = exp(−b·x); 1 − e through expm1, which keeps its digits
// for b·x near 0.
inline void association(double x, double a, double b, double e, double* g) {
    g[0] = -std::expm1(-b * x);
    g[1] = a * x * e;
}

// ∂/∂(y0, xc, w, H) of y0 + H·exp(−4ln2·(x − xc)²/w²), given that exponential e.
inline void gaussian(double x, std::span<const double> p, double e, double* g) {
    const double u = (x - p[1]) / p[2];
    const double eu = e * u;
    g[0] = 1;
    g[1] = e == 0 ? 0 : kTwoFourLn2 * p[3] * eu / p[2];
    g[2] = e == 0 ? 0 : kTwoFourLn2 * p[3] * (eu * u) / p[2];
    g[3] = e;
}

// ∂/∂(y0, xc, w, H) of y0 + H/q with q = 1 + 4(x − xc)²/w², given q.
inline void lorentzian(double x, std::span<const double> p, double q, double* g) {
    const double u = (x - p[1]) / p[2];
    const double r = 1 / q;
    const double ur = r == 0 ? 0 : u * r;
    g[0] = 1;
    g[1] = 8 * p[3] * ur * r / p[2];
    g[2] = 8 * p[3] * ur * ur / p[2];
    g[3] = r;
}

void powers(double x, std::span<double> out) {
    double power = 1;
    for (double& o : out) {
        o = power;
        power *= x;
    }
}

}  // namespace model_gradients
}  // namespace

void gradient(FitModelKind model, double x, std::span<const double> p, std::span<double> out) {
    using namespace model_gradients;
    switch (model) {
        case FitModelKind::linear:
        case FitModelKind::polynomial:
            return powers(x, out);
        case FitModelKind::exponentialDecay:
            return decay(x, p[1], p[2], std::exp(-x / p[2]), out.data());
        case FitModelKind::expAssociation:
            return association(x, p[0], p[1], std::exp(-p[1] * x), out.data());
        case FitModelKind::gaussian: {
            const double d = x - p[1];
            return model_gradients::gaussian(x, p, expNonPositive(-(fourLn2 * d) * d / (p[2] * p[2])), out.data());
        }
        case FitModelKind::lorentzian: {
            const double d = x - p[1];
            return model_gradients::lorentzian(x, p, 1 + 4 * d * d / (p[2] * p[2]), out.data());
        }
    }
}

namespace {

// The Gaussian's values and derivatives over a run of points into buffers of their own. The loop
// is written out so that the compiler keeps the four columns in registers, and a column whose
// exponential has underflowed is cleared by a mask rather than a branch, so that it vectorises;
// built twice, the second for processors with four lanes of doubles, chosen when the program
// loads, both giving the bits of Fitter::evaluate.
[[gnu::target_clones("avx2", "default")]] void gaussianRun(std::span<const double> x, std::span<const double> p,
                                                           double* __restrict values, double* __restrict J,
                                                           std::size_t stride) {
    const double y0 = p[0], xc = p[1], w = p[2], h = p[3];
    const double w2 = w * w;
    const double slope = model_gradients::kTwoFourLn2 * h / w;
    // The exponentials a run at a time, in their own column, where eight lanes read their table
    // from registers.
    double* exponentials = J + 3 * stride;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double d = x[i] - xc;
        exponentials[i] = -(fourLn2 * d) * d / w2;
    }
    expNonPositiveRun(exponentials, exponentials, x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double d = x[i] - xc;
        const double e = exponentials[i];
        const double u = d / w;
        const double eu = e * u;
        // All ones where e is not 0 (it is never −0).
        const std::uint64_t kept = 0 - static_cast<std::uint64_t>(std::bit_cast<std::uint64_t>(e) != 0);
        values[i] = y0 + h * e;
        J[i] = 1;
        J[stride + i] = std::bit_cast<double>(std::bit_cast<std::uint64_t>(slope * eu) & kept);
        J[2 * stride + i] = std::bit_cast<double>(std::bit_cast<std::uint64_t>(slope * (eu * u)) & kept);
    }
}

}  // namespace

void gradientRun(FitModelKind model, std::span<const double> x, std::span<const double> p, std::span<double> values,
                 std::span<double> jacobian, std::size_t stride) {
    using namespace model_gradients;
    const std::size_t m = x.size();
    const std::size_t n = p.size();
    double* J = jacobian.data();
    // The values spell out the formulas of Fitter::evaluate, so that they agree bit for bit.
    switch (model) {
        case FitModelKind::exponentialDecay:
            for (std::size_t i = 0; i < m; ++i) {
                const double e = std::exp(-x[i] / p[2]);
                values[i] = p[0] + p[1] * e;
                double g[3];
                decay(x[i], p[1], p[2], e, g);
                for (std::size_t k = 0; k < 3; ++k) J[k * stride + i] = g[k];
            }
            break;
        case FitModelKind::expAssociation:
            for (std::size_t i = 0; i < m; ++i) {
                const double e = std::exp(-p[1] * x[i]);
                values[i] = p[0] * (1 - e);
                double g[2];
                association(x[i], p[0], p[1], e, g);
                for (std::size_t k = 0; k < 2; ++k) J[k * stride + i] = g[k];
            }
            break;
        case FitModelKind::gaussian:
            gaussianRun(x, p, values.data(), J, stride);
            break;
        case FitModelKind::lorentzian:
            for (std::size_t i = 0; i < m; ++i) {
                const double d = x[i] - p[1];
                const double q = 1 + 4 * d * d / (p[2] * p[2]);
                values[i] = p[0] + p[3] / q;
                double g[4];
                model_gradients::lorentzian(x[i], p, q, g);
                for (std::size_t k = 0; k < 4; ++k) J[k * stride + i] = g[k];
            }
            break;
        case FitModelKind::linear:
        case FitModelKind::polynomial:
            for (std::size_t i = 0; i < m; ++i) {
                values[i] = evaluate(model, x[i], p);
                double power = 1;
                for (std::size_t k = 0; k < n; ++k) {
                    J[k * stride + i] = power;
                    power *= x[i];
                }
            }
            break;
    }
}

void peakGradient(PeakShape shape, PeakFitBaseline baseline, double xMid, double x, std::span<const double> p,
                  std::span<double> out) {
    std::fill(out.begin(), out.end(), 0.0);
    const std::size_t nb = baseline == PeakFitBaseline::none ? 0 : baseline == PeakFitBaseline::constant ? 1 : 2;
    const std::size_t stride = shape == PeakShape::pseudoVoigt ? 4 : 3;
    if (nb >= 1 && p.size() >= 1) out[0] = 1;
    if (nb == 2 && p.size() >= 2) out[1] = x - xMid;
    for (std::size_t o = nb; o + stride <= p.size(); o += stride) {
        const double c = p[o], w = p[o + 1], h = p[o + 2];
        const double width = std::max(std::fabs(w), 1e-300);
        const double t = (x - c) / width;
        // The profile P(t) and its slope P'(t) and t·P'(t): ∂/∂c = −H·P'/W, and ∂/∂w = −H·t·P'/w
        // (t = (x − c)/|w| moves as −t/w) while |w| is above the floor that keeps W positive.
        double gaussian = 0, gaussianSlope = 0, gaussianMoment = 0;
        double lorentzian = 0, lorentzianSlope = 0, lorentzianMoment = 0;
        if (shape != PeakShape::lorentzian) {
            gaussian = std::exp(-MultiPeakFitter::fourLn2 * t * t);
            if (gaussian != 0) {
                gaussianSlope = -2 * MultiPeakFitter::fourLn2 * (gaussian * t);
                gaussianMoment = gaussianSlope * t;
            }
        }
        if (shape != PeakShape::gaussian) {
            lorentzian = 1 / (1 + 4 * t * t);
            if (lorentzian != 0) {
                const double tl = t * lorentzian;  // at most 1/4
                lorentzianSlope = -8 * tl * lorentzian;
                lorentzianMoment = -8 * tl * tl;
            }
        }
        double profile = 0, slope = 0, moment = 0;
        switch (shape) {
            case PeakShape::gaussian:
                profile = gaussian;
                slope = gaussianSlope;
                moment = gaussianMoment;
                break;
            case PeakShape::lorentzian:
                profile = lorentzian;
                slope = lorentzianSlope;
                moment = lorentzianMoment;
                break;
            case PeakShape::pseudoVoigt: {
                const double eta = (std::tanh(p[o + 3]) + 1) / 2;
                profile = eta * lorentzian + (1 - eta) * gaussian;
                slope = eta * lorentzianSlope + (1 - eta) * gaussianSlope;
                moment = eta * lorentzianMoment + (1 - eta) * gaussianMoment;
                // dη/du = (1 − tanh²u)/2, as 1/(2cosh²u), which keeps its digits where tanh rounds to ±1.
                const double ch = std::cosh(p[o + 3]);
                out[o + 3] = h * (lorentzian - gaussian) / (2 * ch * ch);
                break;
            }
        }
        out[o] = -h * slope / width;
        out[o + 1] = std::fabs(w) > 1e-300 ? -h * moment / w : 0.0;
        out[o + 2] = profile;
    }
}

std::optional<SurfaceModel> builtInSurfaceModel(const SurfaceFunction& function) {
    const auto& library = SurfaceFunction::library();
    static constexpr SurfaceModel kModels[] = {SurfaceModel::plane, SurfaceModel::poly2D, SurfaceModel::gauss2D,
                                               SurfaceModel::lorentz2D};
    for (std::size_t k = 0; k < library.size() && k < std::size(kModels); ++k) {
        const SurfaceFunction& model = library[k];
        if (model.formula != function.formula || model.parameters.size() != function.parameters.size()) continue;
        bool same = true;
        for (std::size_t j = 0; j < model.parameters.size(); ++j)
            same = same && model.parameters[j].name == function.parameters[j].name;
        if (same) return kModels[k];
    }
    return std::nullopt;
}

void surfaceGradient(SurfaceModel model, double x, double y, std::span<const double> p, std::span<double> out) {
    switch (model) {
        case SurfaceModel::plane:
            out[0] = 1;
            out[1] = x;
            out[2] = y;
            return;
        case SurfaceModel::poly2D:
            out[0] = 1;
            out[1] = x;
            out[2] = y;
            out[3] = x * x;
            out[4] = y * y;
            out[5] = x * y;
            return;
        case SurfaceModel::gauss2D: {
            const double a = p[1], ux = (x - p[2]) / p[4], uy = (y - p[3]) / p[5];
            const double e = std::exp(-(ux * ux) / 2 - (uy * uy) / 2);
            const bool under = e == 0;
            out[0] = 1;
            out[1] = e;
            out[2] = under ? 0 : a * (e * ux) / p[4];
            out[3] = under ? 0 : a * (e * uy) / p[5];
            out[4] = under ? 0 : a * (e * ux * ux) / p[4];
            out[5] = under ? 0 : a * (e * uy * uy) / p[5];
            return;
        }
        case SurfaceModel::lorentz2D: {
            const double a = p[1], ux = (x - p[2]) / p[4], uy = (y - p[3]) / p[5];
            const double r = 1 / (1 + ux * ux + uy * uy);
            const double rx = r == 0 ? 0 : ux * r, ry = r == 0 ? 0 : uy * r;
            out[0] = 1;
            out[1] = r;
            out[2] = 2 * a * rx * r / p[4];
            out[3] = 2 * a * ry * r / p[5];
            out[4] = 2 * a * rx * rx / p[4];
            out[5] = 2 * a * ry * ry / p[5];
            return;
        }
    }
}

}  // namespace lumetrax::Fitter
