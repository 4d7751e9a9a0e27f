// The multi-peak analysis: which peaks seed the fit (found automatically, at most maxPeaks of
// them, or typed centres), the fit itself, and its curves on a common 1000-point grid.
#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "core/analysis/AnalysisEngine.hpp"
#include "core/numerics/FitError.hpp"
#include "core/numerics/MultiPeakFit.hpp"
#include "core/numerics/Numerics.hpp"
#include "core/numerics/Peaks.hpp"

namespace lumetrax::AnalysisEngine {

namespace {

// The found peaks cut down to the most prominent `maxPeaks`, in ascending x again. A negative
// count keeps none, like 0.
std::vector<Peak> mostProminent(std::vector<Peak> found, std::int64_t maxPeaks) {
    const std::size_t keep = maxPeaks < 0 ? 0 : static_cast<std::size_t>(maxPeaks);
    if (keep >= found.size()) return found;
    std::stable_sort(found.begin(), found.end(),
                     [](const Peak& a, const Peak& b) { return a.prominence > b.prominence; });
    found.resize(keep);
    std::stable_sort(found.begin(), found.end(), [](const Peak& a, const Peak& b) { return a.x < b.x; });
    return found;
}

// Peaks at the typed centres inside the data, each with the median width of the found peaks.
std::vector<Peak> typedPeaks(const std::vector<double>& centres, const Limited& d, const std::vector<Peak>& found) {
    double xmin = 0, xmax = 1;
    if (!d.x.empty()) {
        const auto [lo, hi] = std::minmax_element(d.x.begin(), d.x.end());
        xmin = *lo;
        xmax = *hi;
    }
    double width = (xmax - xmin) / 15;
    if (!found.empty()) {
        std::vector<double> widths;
        for (const Peak& p : found) widths.push_back(p.fwhm);
        width = Numerics::median(widths);
    }
    std::vector<Peak> peaks;
    const std::size_t n = std::min(d.x.size(), d.y.size());
    // Without any point there is no height to read, so no centre can be used.
    if (n == 0) return peaks;
    for (double c : centres) {
        if (!(xmin <= c && c <= xmax)) continue;
        std::size_t k = 0;
        for (std::size_t i = 1; i < n; ++i)
            if (std::fabs(d.x[i] - c) < std::fabs(d.x[k] - c)) k = i;
        peaks.emplace_back(static_cast<int>(k), c, d.y[k], std::fabs(d.y[k]), width, false);
    }
    return peaks;
}

}  // namespace

void multiPeak(const Series& series, const AnalysisParameters& params, AnalysisOutput& output) {
    const Limited d = rangeLimited(series, params);
    // Shoulders are always offered: a fit separates overlapping peaks better than the search does.
    const PeakSearchOptions options(params.prominencePercent / 100, std::nullopt, params.peaksDown, std::nullopt, true);
    const std::vector<Peak> found = mostProminent(PeakFinder::find(d.x, d.y, options), params.maxPeaks);

    std::vector<Peak> peaks = found;
    const std::vector<double> centres = AnalysisParameters::parseNumbers(params.manualCenters);
    if (!centres.empty()) {
        peaks = typedPeaks(centres, d, found);
        if (peaks.empty()) throw AnalysisError::peaksOutOfRange();
    } else if (peaks.empty()) {
        throw AnalysisError::noPeaks();
    }

    std::vector<MultiPeakFitter::PeakStart> seeds;
    seeds.reserve(peaks.size());
    for (const Peak& p : peaks) seeds.push_back({p.x, p.fwhm, p.y});

    MultiPeakResult r;
    try {
        r = MultiPeakFitter::fit(d.x, d.y, params.peakShape, params.peakBaseline, seeds);
    } catch (const FitError& e) {
        throw AnalysisError::fitFailed(FitError::caseName(e.errorCase()));
    } catch (const std::exception& e) {
        throw AnalysisError::fitFailed(e.what());
    }

    double gmin = 0, gmax = 1;
    if (!d.x.empty()) {
        const auto [lo, hi] = std::minmax_element(d.x.begin(), d.x.end());
        gmin = *lo;
        gmax = *hi;
    }
    const int n = multiPeakGridPoints;
    std::vector<double> grid(n), base(n);
    for (int k = 0; k < n; ++k) {
        grid[k] = gmin + (gmax - gmin) * k / (n - 1);
        base[k] = r.baselineValue(grid[k]);
    }
    std::vector<std::vector<std::optional<double>>> columns;
    columns.reserve(r.peaks.size() + 3);
    columns.emplace_back(grid.begin(), grid.end());
    auto& total = columns.emplace_back(n);
    for (int k = 0; k < n; ++k) total[k] = r.evaluate(grid[k]);
    for (std::size_t j = 0; j < r.peaks.size(); ++j) {
        auto& peak = columns.emplace_back(n);
        for (int k = 0; k < n; ++k) peak[k] = base[k] + r.component(j, grid[k]);
    }
    if (r.baseline != PeakFitBaseline::none) columns.emplace_back(base.begin(), base.end());

    output.columns = std::move(columns);
    output.notes = r.summary.tableText();
    output.fit = r.summary;
    output.multi = std::move(r);
}

}  // namespace lumetrax::AnalysisEngine
