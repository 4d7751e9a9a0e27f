// Baseline correction: the slowly varying background under a measured curve, by asymmetric least
// squares, iterative polynomial fitting, a line through the averaged ends, the Shirley background or
// a curve through user-placed anchors. Every routine is pure and returns one value per sample;
// unusable input gives a defined fallback (usually the data itself), never an error.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/model/AnalysisEnums.hpp"
#include "core/numerics/CurveCells.hpp"

namespace lumetrax {

// The defaults are those of the stored analysis parameters.
struct BaselineOptions {
    BaselineMethod method = BaselineMethod::asymmetricLeastSquares;
    double lambda = 1e7;
    double asymmetry = 0.001;
    int iterations = 10;
    int polynomialOrder = 3;
    int endpointCount = 5;
    bool peaksDown = false;
    std::vector<double> anchors;

    BaselineOptions() = default;
    BaselineOptions(BaselineMethod method, double lambda, double asymmetry, int iterations, int polynomialOrder,
                    int endpointCount, bool peaksDown)
        : method(method),
          lambda(lambda),
          asymmetry(asymmetry),
          iterations(iterations),
          polynomialOrder(polynomialOrder),
          endpointCount(endpointCount),
          peaksDown(peaksDown) {}
};

struct AnalysisParameters;

// The baseline options of a stored analysis: lambda = 10^lambdaExponent, 10 reweighting passes,
// the anchors read from their typed list. Counts beyond the range of int are clamped to it.
BaselineOptions baselineOptions(const AnalysisParameters& parameters);

namespace Baseline {

// The baseline of the first n = min(|x|, |y|) samples by options.method, length n. With peaksDown
// the method runs on the negated curve and its result is negated back. Pairs with a non-finite
// member take no part in the computation and get a NaN baseline.
std::vector<double> compute(std::span<const double> x, std::span<const double> y, const BaselineOptions& options);

// The same from a complete curve's cells, bit for bit, with the corrected curve y − baseline, both
// as aligned result cells; none when a row has no point.
struct CellBaseline {
    CellColumn baseline;
    CellColumn corrected;
};
std::optional<CellBaseline> compute(const CurveCells& curve, const BaselineOptions& options);

// Asymmetric least squares (Eilers & Boelens 2005) with a second-difference penalty; each
// reweighting pass is one banded LDLᵀ solve, linear in the number of samples.
std::vector<double> als(std::span<const double> y, double lambda, double p, int iterations);

// Solution of the symmetric pentadiagonal system with main diagonal d (m values), first band e
// (m − 1), second band f (m − 2) and right side b (m); no value for mismatched lengths, m ≤ 2,
// a pivot that is not positive and finite, or a non-finite solution.
std::optional<std::vector<double>> solvePentadiagonal(std::span<const double> d, std::span<const double> e,
                                                      std::span<const double> f, std::span<const double> b);

// Iterative polynomial ("modified polyfit", Lieber & Mahadevan-Jansen 2003): the curve is clipped
// to each fit in turn until the clipping settles. The order is capped at 8; x is mapped to [−1, 1].
std::vector<double> modPoly(std::span<const double> x, std::span<const double> y, int order, int maxIterations,
                            double tolerance);

// The straight line through the means of the first and the last `count` samples.
std::vector<double> endpoints(std::span<const double> x, std::span<const double> y, int count);

// Shirley's iterative background (Shirley 1972): rises from the lower end level to the higher in
// proportion to the peak area accumulated from the lower end.
std::vector<double> shirley(std::span<const double> x, std::span<const double> y, int count, int maxIterations);

// A natural cubic spline through the anchors (the data averaged over ±halfWidth samples at the
// sample nearest each anchor), continued as straight lines beyond the outer anchors.
std::vector<double> anchored(std::span<const double> x, std::span<const double> y, std::span<const double> anchors,
                             int halfWidth);

// Whether a column's name and units suggest transmittance data, whose peaks point down.
bool looksLikeTransmittance(std::string_view name, std::string_view units);

}  // namespace Baseline
}  // namespace lumetrax
