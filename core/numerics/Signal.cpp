// Signal: even spacing, the radix-2 FFT, windowed spectra and the frequency-domain filter.
#include "core/numerics/Signal.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>

#include "core/numerics/Interpolation.hpp"

namespace lumetrax::Signal {

namespace {

constexpr double pi = std::numbers::pi;

double windowWeight(FFTWindow window, std::size_t j, std::size_t n) {
    const double a = 2 * pi * static_cast<double>(j) / static_cast<double>(n - 1);
    switch (window) {
        case FFTWindow::rectangular:
            return 1;
        case FFTWindow::hanning:
            return 0.5 - 0.5 * std::cos(a);
        case FFTWindow::hamming:
            return 0.54 - 0.46 * std::cos(a);
        case FFTWindow::blackman:
            return 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2 * a);
    }
    return 1;
}

// Butterworth-shaped gain 1/sqrt(1 + r^p). Cutoffs are meant to be positive; the magnitude keeps a
// negative one from turning a fractional power into NaN.
double butterworth(double r, double p) {
    return 1 / std::sqrt(1 + std::pow(std::abs(r), p));
}

double filterGain(FilterType type, double f, double f1, double lo, double hi, double p) {
    const auto highPart = [&] { return f == 0 ? (lo <= 0 ? 1.0 : 0.0) : butterworth(lo / f, p); };
    const auto lowPart = [&] { return hi > 0 ? butterworth(f / hi, p) : 0.0; };
    switch (type) {
        case FilterType::lowPass:
            return f1 > 0 ? butterworth(f / f1, p) : 0;
        case FilterType::highPass:
            return f == 0 ? (f1 <= 0 ? 1 : 0) : butterworth(f1 / f, p);
        case FilterType::bandPass:
            return highPart() * lowPart();
        case FilterType::bandStop:
            return 1 - highPart() * lowPart();
    }
    return 1;
}

}  // namespace

Uniform uniform(std::span<const double> x, std::span<const double> y) {
    Interpolation::Prepared data = Interpolation::prepared(x, y);
    const std::size_t n = data.x.size();
    if (n < 2) return Uniform{std::move(data.x), std::move(data.y), 1, false};

    const double first = data.x.front();
    const double dt = (data.x.back() - first) / static_cast<double>(n - 1);
    bool even = true;
    for (std::size_t i = 0; i + 1 < n && even; ++i)
        even = !(std::abs((data.x[i + 1] - data.x[i]) - dt) > 0.01 * std::abs(dt));
    if (even) return Uniform{std::move(data.x), std::move(data.y), dt, false};

    std::vector<double> grid(n);
    for (std::size_t k = 0; k < n; ++k) grid[k] = first + static_cast<double>(k) * dt;
    std::vector<double> values = Interpolation::evaluate(InterpolationMethod::linear, data.x, data.y, grid);
    return Uniform{std::move(grid), std::move(values), dt, true};
}

void fft(std::span<double> re, std::span<double> im, bool inverse) {
    const std::size_t n = re.size();
    if (n <= 1 || im.size() != n || !std::has_single_bit(n)) return;

    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }

    // Cooley-Tukey, decimation in time. Each stage's twiddles come from one rotation recurrence,
    // gathered once per stage so that every block of the stage reuses them.
    std::vector<double> wr(n / 2), wi(n / 2);
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const std::size_t half = length / 2;
        const double theta = (inverse ? 2 : -2) * pi / static_cast<double>(length);
        const double cr = std::cos(theta), ci = std::sin(theta);
        double a = 1, b = 0;
        for (std::size_t k = 0; k < half; ++k) {
            wr[k] = a;
            wi[k] = b;
            const double next = a * cr - b * ci;
            b = a * ci + b * cr;
            a = next;
        }
        for (std::size_t start = 0; start < n; start += length) {
            double* ra = re.data() + start;
            double* ia = im.data() + start;
            double* rb = ra + half;
            double* ib = ia + half;
            for (std::size_t k = 0; k < half; ++k) {
                const double tr = wr[k] * rb[k] - wi[k] * ib[k];
                const double ti = wr[k] * ib[k] + wi[k] * rb[k];
                rb[k] = ra[k] - tr;
                ib[k] = ia[k] - ti;
                ra[k] += tr;
                ia[k] += ti;
            }
        }
    }

    if (inverse) {
        const double scale = static_cast<double>(n);
        for (std::size_t k = 0; k < n; ++k) {
            re[k] /= scale;
            im[k] /= scale;
        }
    }
}

Spectrum spectrum(std::span<const double> x, std::span<const double> y, FFTOutput output, FFTWindow window) {
    const Uniform samples = uniform(x, y);
    const std::size_t n = samples.y.size();
    if (n <= 3 || samples.dt == 0) return {};

    const double mean = std::accumulate(samples.y.begin(), samples.y.end(), 0.0) / static_cast<double>(n);
    const std::size_t size = std::bit_ceil(n);
    std::vector<double> re(size, 0.0), im(size, 0.0);
    double s1 = 0, s2 = 0;
    const double offset = output == FFTOutput::phase ? 0 : mean;
    for (std::size_t j = 0; j < n; ++j) {
        const double w = windowWeight(window, j, n);
        s1 += w;
        s2 += w * w;
        re[j] = (samples.y[j] - offset) * w;
    }
    fft(re, im, false);

    const double spacing = std::abs(samples.dt);
    const double sampleRate = 1 / spacing;
    const std::size_t nyquist = size / 2;
    Spectrum out;
    out.frequency.resize(nyquist + 1);
    out.value.resize(nyquist + 1);
    for (std::size_t k = 0; k <= nyquist; ++k) {
        out.frequency[k] = static_cast<double>(k) / (static_cast<double>(size) * spacing);
        const double squared = re[k] * re[k] + im[k] * im[k];
        // Zero frequency and the Nyquist bin have no mirror image among the negative frequencies,
        // so the one-sided spectrum does not double them.
        const bool unpaired = k == 0 || k == nyquist;
        switch (output) {
            case FFTOutput::amplitude:
                out.value[k] = k == 0 ? std::abs(mean) : (unpaired ? 1 : 2) * std::sqrt(squared) / s1;
                break;
            case FFTOutput::power:
                out.value[k] = squared * (unpaired ? 1 : 2) / (sampleRate * s2);
                break;
            case FFTOutput::phase:
                out.value[k] = std::atan2(im[k], re[k]) * 180 / pi;
                break;
        }
    }
    return out;
}

std::vector<double> filter(std::span<const double> x, std::span<const double> y, FilterType type, double f1, double f2,
                           double order) {
    const std::size_t n = std::min(x.size(), y.size());
    if (n <= 3) return {y.begin(), y.begin() + n};

    const Uniform samples = uniform(x.first(n), y.first(n));
    const std::size_t m = samples.y.size();
    // Fewer than two usable samples describe no curve: every point is left without a value.
    if (m < 2) return std::vector<double>(n, std::numeric_limits<double>::quiet_NaN());

    const double y0 = samples.y.front();
    const double rise = samples.y.back() - y0;
    std::vector<double> trend(m);
    for (std::size_t j = 0; j < m; ++j) trend[j] = y0 + rise * static_cast<double>(j) / static_cast<double>(m - 1);

    // At least twice the samples, so that the circular transform does not wrap one end into the other.
    const std::size_t size = std::bit_ceil(2 * m);
    std::vector<double> re(size, 0.0), im(size, 0.0);
    for (std::size_t j = 0; j < m; ++j) re[j] = samples.y[j] - trend[j];
    fft(re, im, false);

    const double lo = f2 > 0 ? std::min(f1, f2) : f1;
    const double hi = std::max(f1, f2);
    const double p = 2 * order;
    const double binWidth = 1 / (static_cast<double>(size) * std::abs(samples.dt));
    // Bin k and bin size − k lie at the same frequency (positive and negative) and share one gain.
    for (std::size_t k = 0; k <= size / 2; ++k) {
        const double g = filterGain(type, static_cast<double>(k) * binWidth, f1, lo, hi, p);
        re[k] *= g;
        im[k] *= g;
        if (k != 0 && k != size / 2) {
            re[size - k] *= g;
            im[size - k] *= g;
        }
    }
    fft(re, im, true);

    const bool restoreTrend = type == FilterType::lowPass || type == FilterType::bandStop;
    std::vector<double> filtered(m);
    for (std::size_t j = 0; j < m; ++j) filtered[j] = re[j] + (restoreTrend ? trend[j] : 0);

    if (!samples.resampled && m == n) {
        // The samples are the input sorted by x: scatter them back to the input order.
        std::vector<std::size_t> byX(n);
        std::iota(byX.begin(), byX.end(), std::size_t{0});
        std::stable_sort(byX.begin(), byX.end(), [&](std::size_t a, std::size_t b) { return x[a] < x[b]; });
        std::vector<double> result(n);
        for (std::size_t j = 0; j < n; ++j) result[byX[j]] = filtered[j];
        return result;
    }
    return Interpolation::evaluate(InterpolationMethod::linear, samples.x, filtered, x.first(n));
}

}  // namespace lumetrax::Signal
