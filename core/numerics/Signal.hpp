// Frequency-domain work on one curve: the even-spacing check and resampling, an in-place FFT of
// power-of-two length (FFTW), the one-sided spectrum (amplitude, power density or phase) under a
// window, and a filter with Butterworth-shaped gains whose result is given back at the curve's own
// x values.
// Frequencies are in cycles per unit of x.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "core/model/AnalysisEnums.hpp"
#include "core/numerics/CurveCells.hpp"

namespace lumetrax::Signal {

// Evenly spaced samples with their spacing, and whether they had to be resampled.
struct Uniform {
    std::vector<double> x;
    std::vector<double> y;
    double dt = 1;
    bool resampled = false;
};

struct Spectrum {
    std::vector<double> frequency;
    std::vector<double> value;
};

// The prepared samples (finite, sorted, duplicate x merged) when every step is within 1 % of the
// mean step; otherwise the same number of points on the even grid, interpolated linearly.
// Fewer than two points give them back with dt 1.
Uniform uniform(std::span<const double> x, std::span<const double> y);

// The discrete Fourier transform in place, X_k = Σ x_j·e^(−2πi·jk/n) unscaled, or its inverse
// (scaled by 1/n). A length that is not a power of two, or arrays of different lengths, are left
// unchanged.
void fft(std::span<double> re, std::span<double> im, bool inverse);

// The one-sided spectrum: N/2 + 1 frequencies (N the samples rounded up to a power of two) and
// the amplitude, power spectral density or phase in degrees; empty for 3 or fewer samples.
Spectrum spectrum(std::span<const double> x, std::span<const double> y, FFTOutput output, FFTWindow window);

// The same from a complete, evenly spaced curve's cells, bit for bit, as the cells of two free
// columns (every entry present); none for any other curve.
struct CellSpectrum {
    CellColumn frequency;
    CellColumn value;
};
std::optional<CellSpectrum> spectrum(const CurveCells& curve, FFTOutput output, FFTWindow window);

// The curve filtered in the frequency domain with gains 1/sqrt(1 + r^(2·order)), one value per
// input point in input order. The straight line through the end samples is taken out first and
// given back to the filters that pass zero frequency. Three points or fewer come back unchanged.
std::vector<double> filter(std::span<const double> x, std::span<const double> y, FilterType type, double f1, double f2,
                           double order);

}  // namespace lumetrax::Signal
