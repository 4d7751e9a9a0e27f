// MultiPeakFitter: several overlapping peaks of one shape (Gaussian, Lorentzian or pseudo-Voigt)
// over no, a constant or a linear baseline, fitted together to one curve from approximate starts;
// FittedPeak and MultiPeakResult, the fitted peaks with areas and standard errors and the summary
// FitResult of the fit report.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/model/AnalysisEnums.hpp"
#include "core/numerics/FitError.hpp"
#include "core/numerics/FitResult.hpp"

namespace lumetrax {

struct FittedPeak {
    double center = 0;
    double fwhm = 0;  // never negative
    double height = 0;
    double eta = 0;  // Lorentz fraction: 1 for Lorentzian peaks, 0 for Gaussian ones
    double area = 0;
    double centerError = 0;
    double fwhmError = 0;
    double heightError = 0;
    double etaError = 0;  // 0 unless pseudo-Voigt
    // Standard error of the area, propagated from the covariance of height, width and η.
    double areaError = 0;

    friend bool operator==(const FittedPeak&, const FittedPeak&) = default;
};

struct MultiPeakResult {
    PeakShape shape = PeakShape::gaussian;
    PeakFitBaseline baseline = PeakFitBaseline::none;
    // b₀ (the level at xMid), then b₁ (the slope): as many as the baseline kind has parameters.
    std::vector<double> baselineCoefficients;
    double xMid = 0;
    std::vector<FittedPeak> peaks;  // by ascending centre
    FitResult summary;

    // The baseline plus every peak.
    double evaluate(double x) const;
    double baselineValue(double x) const;
    // Peak `index` alone, without the baseline; the index must be valid.
    double component(std::size_t index, double x) const;
};

namespace MultiPeakFitter {

inline constexpr double fourLn2 = 2.772588722239781;

// An approximate peak: a width ≤ 0 means none is known; `top` is the curve's value at the centre,
// baseline included.
struct PeakStart {
    double center = 0;
    double fwhm = 0;
    double top = 0;
};

// Uses the first min(|x|, |y|) pairs, leaving out those with a value that is not finite. Throws FitError:
// notEnoughPoints without starts or with no more points than parameters; for Gaussian and Lorentzian peaks whatever the
// minimiser throws; for pseudo-Voigt peaks didNotConverge only when every start of the Lorentz fraction fails.
MultiPeakResult fit(std::span<const double> x, std::span<const double> y, PeakShape shape, PeakFitBaseline baseline,
                    std::span<const PeakStart> initial);

// The packed starting vector of a fit of these starts (baseline parameters, then centre, width and
// height per peak), over pairs whose values are finite, as `fit` starts from it for Gaussian and
// Lorentzian peaks and for the Gaussian pre-fit of pseudo-Voigt ones.
std::vector<double> startingParameters(std::span<const double> x, std::span<const double> y, PeakFitBaseline baseline,
                                       std::span<const PeakStart> initial);

// The unit-height profile at x (1 at the centre, 0.5 at half the width from it); η is read only
// for pseudo-Voigt.
double profile(PeakShape shape, double x, double center, double fwhm, double eta);

// The area under height × profile over the whole line.
double area(PeakShape shape, double height, double fwhm, double eta);

}  // namespace MultiPeakFitter

}  // namespace lumetrax
