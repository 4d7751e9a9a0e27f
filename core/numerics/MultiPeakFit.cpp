// Multi-peak fits through the shared Levenberg-Marquardt core. The pseudo-Voigt mixing enters the
// parameter vector as u with η = (tanh u + 1)/2, so every step keeps η inside (0, 1) without
// bounds; its fit starts from a Gaussian pre-fit and keeps the best of three starting fractions.
#include "core/numerics/MultiPeakFit.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <numeric>
#include <optional>
#include <string>
#include <utility>

#include "core/model/CFormat.hpp"
#include "core/model/Coding.hpp"
#include "core/numerics/Baseline.hpp"
#include "core/numerics/LevenbergMarquardt.hpp"
#include "core/numerics/ModelGradients.hpp"

namespace lumetrax {

namespace {

constexpr int kMaxPeakFitIterations = 600;

std::size_t baselineCount(PeakFitBaseline baseline) {
    switch (baseline) {
        case PeakFitBaseline::none:
            return 0;
        case PeakFitBaseline::constant:
            return 1;
        case PeakFitBaseline::linear:
            return 2;
    }
    return 0;
}

std::size_t strideOf(PeakShape shape) {
    return shape == PeakShape::pseudoVoigt ? 4 : 3;
}

double etaOf(double u) {
    return (std::tanh(u) + 1) / 2;
}

double baselineAt(PeakFitBaseline baseline, std::span<const double> b, double xMid, double x) {
    switch (baseline) {
        case PeakFitBaseline::none:
            return 0;
        case PeakFitBaseline::constant:
            return b[0];
        case PeakFitBaseline::linear:
            return b[0] + b[1] * (x - xMid);
    }
    return 0;
}

// The packed model (baseline parameters, then (c, w, H[, u]) per peak) over runs of abscissae,
// with its derivatives in closed form. Every value is the one the curve's own evaluation gives: the
// baseline, then each peak's height times its profile, in order. Where the derivatives are taken
// anyway (a trial step's Jacobian comes with its sum), a Gaussian's or a Lorentzian's profile is
// read off them, the same expression of the same t, rather than computed a second time.
Fitter::RunModel packedRunModel(PeakShape shape, PeakFitBaseline baseline, double xMid) {
    const std::size_t nb = baselineCount(baseline);
    const std::size_t stride = strideOf(shape);
    // η depends on the parameters only, not on x: once per run.
    const auto etas = [=](std::span<const double> p, std::vector<double>& eta) {
        eta.assign(p.size() / stride, 0.0);
        if (shape != PeakShape::pseudoVoigt) return;
        for (std::size_t o = nb, j = 0; o + stride <= p.size(); o += stride, ++j) eta[j] = etaOf(p[o + 3]);
    };
    const auto values = [=](std::span<const double> x, std::span<const double> p, std::span<double> out,
                            std::span<double>) {
        thread_local std::vector<double> eta;
        etas(p, eta);
        for (std::size_t i = 0; i < x.size(); ++i) {
            double v = baselineAt(baseline, p.first(nb), xMid, x[i]);
            for (std::size_t o = nb, j = 0; o + stride <= p.size(); o += stride, ++j)
                v += p[o + 2] * MultiPeakFitter::profile(shape, x[i], p[o], p[o + 1], eta[j]);
            out[i] = v;
        }
    };
    // out[k·m + i] = ∂f(x_i)/∂p_k; the values as well where `valuesOut` is not empty.
    const auto both = [=](std::span<const double> x, std::span<const double> p, std::span<double> valuesOut,
                          std::span<double> out) {
        const std::size_t m = x.size(), n = p.size();
        thread_local std::vector<double> row, eta;
        row.resize(n);
        etas(p, eta);
        for (std::size_t i = 0; i < m; ++i) {
            Fitter::peakGradient(shape, baseline, xMid, x[i], p, row);
            for (std::size_t k = 0; k < n; ++k) out[k * m + i] = row[k];
            if (valuesOut.empty()) continue;
            double v = baselineAt(baseline, p.first(nb), xMid, x[i]);
            for (std::size_t o = nb, j = 0; o + stride <= n; o += stride, ++j) {
                // The derivative's profile is the value's where both take t = (x − c)/|w| alike.
                const bool same = shape != PeakShape::pseudoVoigt && std::fabs(p[o + 1]) >= 1e-300;
                v += p[o + 2] * (same ? row[o + 2] : MultiPeakFitter::profile(shape, x[i], p[o], p[o + 1], eta[j]));
            }
            valuesOut[i] = v;
        }
    };
    Fitter::RunModel run{values, {}};
    run.gradient = [both](std::span<const double> x, std::span<const double> p, std::span<double> out) {
        both(x, p, {}, out);
    };
    run.valuesAndGradient = both;
    return run;
}

std::string shapeFormula(PeakShape shape) {
    switch (shape) {
        case PeakShape::gaussian:
            return "y = baseline + Σ Hᵢ·exp(−4·ln2·(x−xcᵢ)²/wᵢ²)";
        case PeakShape::lorentzian:
            return "y = baseline + Σ Hᵢ / (1 + 4·(x−xcᵢ)²/wᵢ²)";
        case PeakShape::pseudoVoigt:
            return "y = baseline + Σ Hᵢ·[ηᵢ·L(x) + (1−ηᵢ)·G(x)]";
    }
    return {};
}

// Area of a unit-height peak of width |w| and fraction η, and its derivative in η.
double gaussianAreaFactor() {
    return std::sqrt(std::numbers::pi / MultiPeakFitter::fourLn2);
}
double lorentzianAreaFactor() {
    return std::numbers::pi * 0.5;
}

// The pairs whose values are both finite: the others carry no information and would turn every
// sum NaN.
void finitePairs(std::span<const double> x, std::span<const double> y, std::vector<double>& xs,
                 std::vector<double>& ys) {
    for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) continue;
        xs.push_back(x[i]);
        ys.push_back(y[i]);
    }
}

// Baseline parameters from the averaged ends of the curve, then centre, width and height per peak
// (stride 3), over finite pairs of which there is at least one.
std::vector<double> packedStart(std::span<const double> xs, std::span<const double> ys, PeakFitBaseline baseline,
                                std::span<const MultiPeakFitter::PeakStart> initial) {
    const std::size_t n = xs.size();
    const auto [lowest, highest] = std::minmax_element(xs.begin(), xs.end());
    const double xMin = *lowest, xMax = *highest;
    const double xMid = (xMin + xMax) / 2;

    const std::vector<double> ends = Baseline::endpoints(xs, ys, n < 20 ? 1 : static_cast<int>(n / 20));
    const auto baseAt = [&](double v) {
        std::size_t nearest = 0;
        for (std::size_t i = 1; i < n; ++i)
            if (std::fabs(xs[i] - v) < std::fabs(xs[nearest] - v)) nearest = i;
        return ends[nearest];
    };

    std::vector<double> start;
    if (baseline == PeakFitBaseline::constant) start.push_back((ends.front() + ends.back()) / 2);
    if (baseline == PeakFitBaseline::linear) {
        const double run = xs[n - 1] - xs[0];
        const double slope = run != 0 ? (ends.back() - ends.front()) / run : 0;
        start.push_back(baseAt(xMid));
        start.push_back(slope);
    }
    // In the units of x: where every x is the same, a twentieth of that x's size (1 only for x = 0).
    const double xSpan = xMax - xMin > 0 ? xMax - xMin : std::max(std::fabs(xMax), std::fabs(xMin));
    const double defaultWidth = (xSpan > 0 && std::isfinite(xSpan) ? xSpan : 1.0) / 20;
    double ySize = 0;
    for (double v : ys) ySize = std::max(ySize, std::fabs(v));
    if (!(ySize > 0) || !std::isfinite(ySize)) ySize = 1;
    for (const MultiPeakFitter::PeakStart& peak : initial) {
        double height = baseline == PeakFitBaseline::none ? peak.top : peak.top - baseAt(peak.center);
        // Where top and baseline are both 0, the data's own size in y (1 only for data all 0).
        if (height == 0) height = peak.top != 0 ? peak.top : ySize;
        start.push_back(peak.center);
        start.push_back(peak.fwhm > 0 ? peak.fwhm : defaultWidth);
        start.push_back(height);
    }
    return start;
}

}  // namespace

std::vector<double> MultiPeakFitter::startingParameters(std::span<const double> x, std::span<const double> y,
                                                        PeakFitBaseline baseline, std::span<const PeakStart> initial) {
    std::vector<double> xs, ys;
    finitePairs(x, y, xs, ys);
    if (xs.empty()) return {};
    return packedStart(xs, ys, baseline, initial);
}

double MultiPeakFitter::profile(PeakShape shape, double x, double center, double fwhm, double eta) {
    // A width of 0 is a peak with no breadth: 1 at its centre, 0 elsewhere, in any units of x.
    const double width = std::fabs(fwhm);
    const double t = width > 0 ? (x - center) / width : x == center ? 0.0 : INFINITY;
    switch (shape) {
        case PeakShape::gaussian:
            return std::exp(-fourLn2 * t * t);
        case PeakShape::lorentzian:
            return 1 / (1 + 4 * t * t);
        case PeakShape::pseudoVoigt:
            return eta / (1 + 4 * t * t) + (1 - eta) * std::exp(-fourLn2 * t * t);
    }
    return 0;
}

double MultiPeakFitter::area(PeakShape shape, double height, double fwhm, double eta) {
    const double g = std::fabs(fwhm) * height * gaussianAreaFactor();
    const double l = height * std::fabs(fwhm) * lorentzianAreaFactor();
    switch (shape) {
        case PeakShape::gaussian:
            return g;
        case PeakShape::lorentzian:
            return l;
        case PeakShape::pseudoVoigt:
            return eta * l + (1 - eta) * g;
    }
    return 0;
}

double MultiPeakResult::baselineValue(double x) const {
    return baselineAt(baseline, baselineCoefficients, xMid, x);
}

double MultiPeakResult::component(std::size_t index, double x) const {
    const FittedPeak& p = peaks[index];
    return p.height * MultiPeakFitter::profile(shape, x, p.center, p.fwhm, p.eta);
}

double MultiPeakResult::evaluate(double x) const {
    double v = baselineValue(x);
    for (std::size_t i = 0; i < peaks.size(); ++i) v += component(i, x);
    return v;
}

MultiPeakResult MultiPeakFitter::fit(std::span<const double> x, std::span<const double> y, PeakShape shape,
                                     PeakFitBaseline baseline, std::span<const PeakStart> initial) {
    std::vector<double> xs, ys;
    finitePairs(x, y, xs, ys);
    const std::size_t n = xs.size();
    if (initial.empty()) throw FitError::notEnoughPoints();
    const std::size_t nb = baselineCount(baseline);
    const std::size_t stride = strideOf(shape);
    const std::size_t count = nb + initial.size() * stride;
    if (n <= count) throw FitError::notEnoughPoints();

    const auto [lowest, highest] = std::minmax_element(xs.begin(), xs.end());
    const double xMid = (*lowest + *highest) / 2;
    // Starting values in the stride-3 layout shared by the direct runs and the Gaussian pre-fit.
    const std::vector<double> start = packedStart(xs, ys, baseline, initial);

    Fitter::LeastSquaresSolution solution;
    // What the runs cost together: their accepted steps and passes of the model over the data.
    int iterations = 0, modelPasses = 0;
    const auto counted = [&](Fitter::LeastSquaresSolution run) {
        iterations += run.iterations;
        modelPasses += run.modelPasses;
        return run;
    };
    if (shape != PeakShape::pseudoVoigt) {
        solution = counted(
            Fitter::levenbergMarquardt(xs, ys, start, packedRunModel(shape, baseline, xMid), kMaxPeakFitIterations));
    } else {
        std::vector<double> prefit = start;
        try {
            prefit =
                counted(Fitter::levenbergMarquardt(xs, ys, start, packedRunModel(PeakShape::gaussian, baseline, xMid),
                                                   kMaxPeakFitIterations))
                    .parameters;
        } catch (const FitError&) {
        }
        const auto model = packedRunModel(PeakShape::pseudoVoigt, baseline, xMid);
        std::optional<Fitter::LeastSquaresSolution> best;
        for (const double eta0 : {0.1, 0.5, 0.9}) {
            std::vector<double> p0(prefit.begin(), prefit.begin() + static_cast<std::ptrdiff_t>(nb));
            for (std::size_t j = 0; j < initial.size(); ++j) {
                const std::size_t o = nb + 3 * j;
                p0.insert(p0.end(), {prefit[o], prefit[o + 1], prefit[o + 2], std::atanh(2 * eta0 - 1)});
            }
            try {
                auto run = counted(Fitter::levenbergMarquardt(xs, ys, p0, model, kMaxPeakFitIterations));
                if (!best || run.residualSum < best->residualSum) best = std::move(run);
            } catch (const FitError&) {
            }
        }
        if (!best) throw FitError::didNotConverge();
        solution = std::move(*best);
    }

    const std::vector<double>& p = solution.parameters;
    const std::size_t dof = n - count;
    const double s2 = solution.residualSum / static_cast<double>(std::max<std::size_t>(dof, 1));
    // From the scaled inverse, whose entries stay finite where a variance would not.
    const std::vector<double> errors = FitResult::standardErrors(solution.scaledInverse, s2);
    const ScaledMatrix covariance = solution.scaledInverse.times(s2);

    std::vector<FittedPeak> peaks;
    for (std::size_t j = 0; j < initial.size(); ++j) {
        const std::size_t o = nb + j * stride;
        FittedPeak peak;
        peak.center = p[o];
        peak.fwhm = std::fabs(p[o + 1]);
        peak.height = p[o + 2];
        peak.centerError = errors[o];
        peak.fwhmError = errors[o + 1];
        peak.heightError = errors[o + 2];
        peak.eta = shape == PeakShape::lorentzian ? 1 : 0;
        if (shape == PeakShape::pseudoVoigt) {
            const double th = std::tanh(p[o + 3]);
            peak.eta = (th + 1) / 2;
            peak.etaError = errors[o + 3] * (1 - th * th) / 2;
        }
        peak.area = area(shape, peak.height, peak.fwhm, peak.eta);

        // Delta method: A = H·|w|·k(η), so ∂A/∂H = |w|k, ∂A/∂w = sign(w)·H·k and
        // ∂A/∂u = H|w|·(π/2 − √(π/4ln2))·(1 − tanh²u)/2.
        const double k = shape == PeakShape::gaussian ? gaussianAreaFactor()
                         : shape == PeakShape::lorentzian
                             ? lorentzianAreaFactor()
                             : peak.eta * lorentzianAreaFactor() + (1 - peak.eta) * gaussianAreaFactor();
        std::vector<std::pair<std::size_t, double>> gradient{{o + 1, std::copysign(1.0, p[o + 1]) * peak.height * k},
                                                             {o + 2, peak.fwhm * k}};
        if (shape == PeakShape::pseudoVoigt) {
            const double th = std::tanh(p[o + 3]);
            gradient.emplace_back(
                o + 3, peak.height * peak.fwhm * (lorentzianAreaFactor() - gaussianAreaFactor()) * (1 - th * th) / 2);
        }
        std::vector<double> full(covariance.size(), 0.0);
        for (const auto& [a, ga] : gradient) full[a] = ga;
        const double variance = covariance.quadraticForm(full);
        peak.areaError = variance >= 0 ? std::sqrt(variance) : 0;
        peaks.push_back(peak);
    }
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const FittedPeak& a, const FittedPeak& b) { return a.center < b.center; });

    MultiPeakResult result;
    result.shape = shape;
    result.baseline = baseline;
    result.baselineCoefficients.assign(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(nb));
    result.xMid = xMid;
    result.peaks = peaks;

    FitResult& summary = result.summary;
    summary.model = shape == PeakShape::lorentzian ? FitModelKind::lorentzian : FitModelKind::gaussian;
    summary.formula = shapeFormula(shape);
    if (baseline == PeakFitBaseline::constant) {
        summary.parameterNames.push_back("Baseline y0");
        summary.values.push_back(p[0]);
        summary.errors.push_back(errors[0]);
    } else if (baseline == PeakFitBaseline::linear) {
        summary.parameterNames.push_back("Baseline y0 (at x = " + CFormat::g(xMid) + ")");
        summary.parameterNames.push_back("Baseline slope");
        summary.values.insert(summary.values.end(), {p[0], p[1]});
        summary.errors.insert(summary.errors.end(), {errors[0], errors[1]});
    }
    double absoluteAreas = 0;
    for (const FittedPeak& peak : peaks) absoluteAreas += std::fabs(peak.area);
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        const FittedPeak& peak = peaks[i];
        const std::string label = "Peak " + std::to_string(i + 1);
        summary.parameterNames.insert(summary.parameterNames.end(),
                                      {label + " xc", label + " w (FWHM)", label + " H (height)"});
        summary.values.insert(summary.values.end(), {peak.center, peak.fwhm, peak.height});
        summary.errors.insert(summary.errors.end(), {peak.centerError, peak.fwhmError, peak.heightError});
        if (shape == PeakShape::pseudoVoigt) {
            summary.parameterNames.push_back(label + " η (Lorentz fraction)");
            summary.values.push_back(peak.eta);
            summary.errors.push_back(peak.etaError);
        }
    }
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        const std::string label = "Peak " + std::to_string(i + 1);
        summary.derived.push_back({label + " Area", peaks[i].area});
        if (absoluteAreas > 0)
            summary.derived.push_back({label + " Area %", std::fabs(peaks[i].area) / absoluteAreas * 100});
    }
    summary.rSquared = FitResult::rSquaredOf(ys, solution.residualSum);
    summary.adjustedRSquared = FitResult::adjustedRSquaredOf(summary.rSquared, n, count);
    summary.residualSumOfSquares = solution.residualSum;
    summary.converged = solution.converged;
    summary.stoppedShort = solution.stoppedShort;
    summary.iterations = iterations;
    summary.modelPasses = modelPasses;
    summary.pointCount = static_cast<int>(n);
    summary.xRange = FitResult::rangeOf(xs);
    summary.modelLabel = "Multi-peak (" + std::to_string(initial.size()) + " × " + std::string(enumString(shape)) +
                         ", baseline: " + std::string(enumString(baseline)) + ")";

    MultiPeakResult curve = result;  // the summary's curve needs no summary of its own
    curve.summary = {};
    summary.customEvaluator = [curve = std::move(curve)](double at) { return curve.evaluate(at); };
    return result;
}

}  // namespace lumetrax
