// AnalysisParameters: the one options record of every analysis. Each operation reads only the
// fields that concern it. Stored inside each stored analysis, it reads forgivingly: a missing or
// unreadable key keeps its default, so that a project written by another version still opens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/AnalysisEnums.hpp"
#include "core/model/Coding.hpp"
#include "core/model/CustomFitFunction.hpp"

namespace lumetrax {

struct AnalysisParameters {
    SmoothMethod smoothMethod = SmoothMethod::savitzkyGolay;
    std::int64_t window = 11;  // points, both smoothing methods
    std::int64_t sgOrder = 2;
    NormalizeMode normalizeMode = NormalizeMode::maximum;
    FitModelKind fitModel = FitModelKind::gaussian;
    std::int64_t polyOrder = 2;
    // Only points with X between the two bounds (inclusive, either order) are used, by the
    // operations that make a result sheet.
    bool limitRange = false;
    double rangeMin = 0;
    double rangeMax = 0;
    BaselineMethod baselineMethod = BaselineMethod::asymmetricLeastSquares;
    std::int64_t lambdaExponent = 7;  // smoothness lambda = 10^lambdaExponent
    double asymmetry = 0.001;
    std::int64_t baselineOrder = 3;
    std::int64_t endpointCount = 5;
    bool peaksDown = false;
    double prominencePercent = 5;
    PeakShape peakShape = PeakShape::gaussian;
    PeakFitBaseline peakBaseline = PeakFitBaseline::linear;
    std::int64_t maxPeaks = 8;
    bool includeShoulders = false;
    std::string manualCenters;  // a number list (parseNumbers); when not empty, replaces the peak search
    bool extendToXAxis = false;
    bool confidenceBand = false;
    bool predictionBand = false;
    std::optional<CustomFitFunction> customFunction;
    bool weightByErrors = false;
    bool autoRecalc = true;
    std::string baselineAnchors;  // a number list (parseNumbers)
    bool residuals = false;
    FFTOutput fftOutput = FFTOutput::amplitude;
    FFTWindow fftWindow = FFTWindow::hanning;
    FilterType filterType = FilterType::lowPass;
    double cutoff1 = 0;
    double cutoff2 = 0;
    InterpolationMethod interpolation = InterpolationMethod::cubicSpline;
    std::int64_t interpPoints = 500;
    double interpStep = 0;
    bool useStep = false;

    // The numbers of a list typed by the user ("1200, 1350; 1600"): separated by commas
    // (also full-width and ideographic ones), semicolons and white space; pieces that are not
    // numbers are skipped. Never fails.
    static std::vector<double> parseNumbers(std::string_view text);

    // Fails only when the value is not an object; every key inside is optional and forgiving.
    static AnalysisParameters fromJSON(const Json& json);
    // Every field, except customFunction when there is none.
    Json toJSON() const;

    friend bool operator==(const AnalysisParameters&, const AnalysisParameters&) = default;
};

}  // namespace lumetrax

template <>
struct std::hash<lumetrax::AnalysisParameters> {
    std::size_t operator()(const lumetrax::AnalysisParameters& p) const noexcept;
};
