// Peak search on one curve: smoothing, a robust noise estimate, local maxima that clear a
// prominence threshold, their full width at half prominence, a minimum separation, refinement on
// the raw data and, on request, shoulders found as minima of the smoothed curvature.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace lumetrax {

struct PeakSearchOptions {
    double minProminence = 0.05;      // fraction of the smoothed signal's range; below 0 counts as 0
    std::optional<int> minDistance;   // points between accepted peaks; none: from the smoothing window
    bool peaksDown = false;           // search for dips
    std::optional<int> smoothWindow;  // Savitzky-Golay window in points; none: automatic
    bool includeShoulders = false;

    PeakSearchOptions() = default;
    PeakSearchOptions(double minProminence, std::optional<int> minDistance, bool peaksDown,
                      std::optional<int> smoothWindow, bool includeShoulders)
        : minProminence(minProminence),
          minDistance(minDistance),
          peaksDown(peaksDown),
          smoothWindow(smoothWindow),
          includeShoulders(includeShoulders) {}
};

struct Peak {
    int index = 0;          // position in the input arrays
    double x = 0;           // input x at index
    double y = 0;           // input y at index (not negated for dips)
    double prominence = 0;  // a shoulder: its height above the smoothed signal's minimum
    double fwhm = 0;        // full width at half prominence, in x units (a shoulder: from its curvature)
    bool isShoulder = false;

    Peak() = default;
    Peak(int index, double x, double y, double prominence, double fwhm, bool isShoulder = false)
        : index(index), x(x), y(y), prominence(prominence), fwhm(fwhm), isShoulder(isShoulder) {}

    bool operator==(const Peak&) const = default;
};

namespace PeakFinder {

// The peaks of the first min(|x|, |y|) pairs, sorted by ascending x; x may run either way. Pairs
// with a non-finite member are left out (indices still refer to the input). Fewer than 5 usable
// points or a flat curve give no peaks. Deterministic: repeated calls give identical results.
std::vector<Peak> find(std::span<const double> x, std::span<const double> y, const PeakSearchOptions& options);

// The fixed pseudo-random standard-normal sequence (64-bit LCG, Box-Muller) that calibrates the
// shoulder threshold against the noise gain of the curvature filter.
std::vector<double> noiseSequence(std::size_t n);

}  // namespace PeakFinder
}  // namespace lumetrax

template <>
struct std::hash<lumetrax::Peak> {
    std::size_t operator()(const lumetrax::Peak& p) const noexcept {
        std::size_t h = std::hash<int>{}(p.index);
        for (double v : {p.x, p.y, p.prominence, p.fwhm}) h = h * 1000003u ^ std::hash<double>{}(v);
        return h * 1000003u ^ std::hash<bool>{}(p.isShoulder);
    }
};
