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

// The mean step of at least two sorted x, and whether every step lies within 1 % of it.
std::pair<double, bool> meanStep(std::span<const double> x) {
    const std::size_t n = x.size();
    const double dt = (x[n - 1] - x[0]) / static_cast<double>(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (std::abs((x[i + 1] - x[i]) - dt) > 0.01 * std::abs(dt)) return {dt, false};
    return {dt, true};
}

// What uniform() gives, but viewing the input itself when it needs neither preparation nor
// resampling (finite, strictly increasing, evenly spaced: the usual measured curve), so that
// long curves are not copied.
class EvenSamples {
public:
    EvenSamples(std::span<const double> x, std::span<const double> y) {
        const std::size_t n = std::min(x.size(), y.size());
        bool clean = n >= 2;
        for (std::size_t i = 0; i < n && clean; ++i)
            clean = std::isfinite(x[i]) && std::isfinite(y[i]) && (i == 0 || x[i - 1] < x[i]);
        if (clean) {
            const auto [step, even] = meanStep(x.first(n));
            if (even) {
                x_ = x.first(n);
                y_ = y.first(n);
                dt_ = step;
                return;
            }
        }
        owned_ = uniform(x.first(n), y.first(n));
        x_ = owned_.x;
        y_ = owned_.y;
        dt_ = owned_.dt;
        resampled_ = owned_.resampled;
    }
    EvenSamples(const EvenSamples&) = delete;
    EvenSamples& operator=(const EvenSamples&) = delete;

    std::span<const double> x() const { return x_; }
    std::span<const double> y() const { return y_; }
    double dt() const { return dt_; }
    bool resampled() const { return resampled_; }

private:
    Uniform owned_;
    std::span<const double> x_, y_;
    double dt_ = 1;
    bool resampled_ = false;
};

// The bits of `value` below `bits` in reverse order.
std::size_t reverseBits(std::size_t value, int bits) {
    std::size_t out = 0;
    for (int b = 0; b < bits; ++b, value >>= 1) out = (out << 1) | (value & 1);
    return out;
}

// Puts the n = 2^k values in bit-reversed order of their index. Long arrays go tile by tile: an
// index is split into high, middle and low bits, and the 2^t × 2^t values that share the middle
// bits trade places with the tile of the reversed middle bits, so the accesses stay within a few
// cache lines instead of roaming the whole array (the plain swap loop misses the cache on nearly
// every swap once the data outgrow it).
void bitReverse(double* v, std::size_t n) {
    const int bits = std::countr_zero(n);
    constexpr int t = 3;
    if (bits < 2 * t + 1) {
        for (std::size_t i = 1, j = 0; i < n; ++i) {
            std::size_t bit = n >> 1;
            for (; j & bit; bit >>= 1) j ^= bit;
            j ^= bit;
            if (i < j) std::swap(v[i], v[j]);
        }
        return;
    }
    constexpr std::size_t side = std::size_t{1} << t;
    std::size_t reversedLow[side];
    for (std::size_t c = 0; c < side; ++c) reversedLow[c] = reverseBits(c, t);
    const int middleBits = bits - 2 * t;
    const int highShift = middleBits + t;
    for (std::size_t middle = 0; middle < (std::size_t{1} << middleBits); ++middle) {
        const std::size_t reversedMiddle = reverseBits(middle, middleBits);
        if (reversedMiddle < middle) continue;  // that pair of tiles was handled from its other side
        for (std::size_t high = 0; high < side; ++high)
            for (std::size_t low = 0; low < side; ++low) {
                const std::size_t i = (high << highShift) | (middle << t) | low;
                const std::size_t j = (reversedLow[low] << highShift) | (reversedMiddle << t) | reversedLow[high];
                if (reversedMiddle != middle || i < j) std::swap(v[i], v[j]);
            }
    }
}

// Points per block of the FFT's early stages: 64 KiB of real and imaginary parts.
constexpr std::size_t kCacheBlock = 4096;

// The twiddles of one FFT stage, e^(±2πi·k/length) for k = 0, 1, …, by the rotation recurrence
// w ← w·(cos θ + i sin θ) from w = 1.
class Rotation {
public:
    Rotation(double sign, std::size_t length) {
        const double theta = sign * 2 * pi / static_cast<double>(length);
        cr_ = std::cos(theta);
        ci_ = std::sin(theta);
    }
    // The current twiddle; then steps to the next.
    void next(double& wr, double& wi) {
        wr = a_;
        wi = b_;
        const double following = a_ * cr_ - b_ * ci_;
        b_ = a_ * ci_ + b_ * cr_;
        a_ = following;
    }
    // The next `count` twiddles.
    void fill(double* wr, double* wi, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) next(wr[k], wi[k]);
    }

private:
    double cr_, ci_;
    double a_ = 1, b_ = 0;
};

// The butterflies of one stage over n points, for the positions first … first + count − 1 of
// every block of `length`, with their twiddles wr/wi[0 … count − 1].
void butterflies(double* re, double* im, std::size_t n, std::size_t length, std::size_t first, std::size_t count,
                 const double* wr, const double* wi) {
    const std::size_t half = length / 2;
    for (std::size_t start = first; start < n; start += length) {
        double* ra = re + start;
        double* ia = im + start;
        double* rb = ra + half;
        double* ib = ia + half;
        for (std::size_t k = 0; k < count; ++k) {
            const double tr = wr[k] * rb[k] - wi[k] * ib[k];
            const double ti = wr[k] * ib[k] + wi[k] * rb[k];
            rb[k] = ra[k] - tr;
            ib[k] = ia[k] - ti;
            ra[k] += tr;
            ia[k] += ti;
        }
    }
}

}  // namespace

Uniform uniform(std::span<const double> x, std::span<const double> y) {
    Interpolation::Prepared data = Interpolation::prepared(x, y);
    const std::size_t n = data.x.size();
    if (n < 2) return Uniform{std::move(data.x), std::move(data.y), 1, false};

    const double first = data.x.front();
    const auto [dt, even] = meanStep(data.x);
    if (even) return Uniform{std::move(data.x), std::move(data.y), dt, false};

    std::vector<double> grid(n);
    for (std::size_t k = 0; k < n; ++k) grid[k] = first + static_cast<double>(k) * dt;
    std::vector<double> values = Interpolation::evaluate(InterpolationMethod::linear, data.x, data.y, grid);
    return Uniform{std::move(grid), std::move(values), dt, true};
}

void fft(std::span<double> re, std::span<double> im, bool inverse) {
    const std::size_t n = re.size();
    if (n <= 1 || im.size() != n || !std::has_single_bit(n)) return;

    bitReverse(re.data(), n);
    bitReverse(im.data(), n);

    // Cooley-Tukey, decimation in time. The stages up to `block` points run block by block while
    // the block sits in cache; only the longer stages sweep the whole array. The order of the
    // butterflies changes, not their operands, so the result is the same as stage by stage.
    const double sign = inverse ? 1 : -1;
    const std::size_t block = std::min(n, kCacheBlock);
    std::vector<double> wr(block), wi(block);  // stage L's twiddles at L/2 … L − 1
    for (std::size_t length = 4; length <= block; length <<= 1) {
        Rotation rotation(sign, length);
        rotation.fill(wr.data() + length / 2, wi.data() + length / 2, length / 2);
    }
    for (std::size_t begin = 0; begin < n; begin += block) {
        double* r = re.data() + begin;
        double* i = im.data() + begin;
        for (std::size_t a = 0; a < block; a += 2) {  // the first stage's twiddle is exactly 1
            const double tr = r[a + 1], ti = i[a + 1];
            r[a + 1] = r[a] - tr;
            i[a + 1] = i[a] - ti;
            r[a] += tr;
            i[a] += ti;
        }
        for (std::size_t length = 4; length <= block; length <<= 1)
            butterflies(r, i, block, length, 0, length / 2, wr.data() + length / 2, wi.data() + length / 2);
    }
    // Longer stages: the twiddles are gathered a chunk at a time, so that every block of the stage
    // reuses them while the table stays small.
    for (std::size_t length = 2 * block; length <= n; length <<= 1) {
        Rotation rotation(sign, length);
        for (std::size_t first = 0; first < length / 2; first += block) {
            const std::size_t count = std::min(block, length / 2 - first);
            rotation.fill(wr.data(), wi.data(), count);
            butterflies(re.data(), im.data(), n, length, first, count, wr.data(), wi.data());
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

namespace {

// A real sequence x of even length N = 2h is transformed through one complex transform of length
// h ("two for one", as in Numerical Recipes' realft): z_j = x_{2j} + i·x_{2j+1} holds the even and
// the odd samples, whose transforms E and O are separated again by the symmetry of real data,
// E_k = (Z_k + conj Z_{h−k}) / 2 and O_k = (Z_k − conj Z_{h−k}) / 2i, and X_k = E_k + W^k·O_k with
// W = e^(−2πi/N). Half the arithmetic and half the memory of the full complex transform.

// On entry re[j] = x_{2j} and im[j] = x_{2j+1} for j < h (both arrays hold h + 1 entries); on
// return re[k] + i·im[k] = X_k for k = 0 … h.
void realForward(std::vector<double>& re, std::vector<double>& im) {
    const std::size_t h = re.size() - 1;
    fft(std::span(re).first(h), std::span(im).first(h), false);
    const double r0 = re[0], i0 = im[0];
    re[0] = r0 + i0;
    im[0] = 0;
    re[h] = r0 - i0;
    im[h] = 0;
    Rotation rotation(-1, 2 * h);
    double wr, wi;
    rotation.next(wr, wi);
    for (std::size_t k = 1; 2 * k <= h; ++k) {
        rotation.next(wr, wi);
        const std::size_t q = h - k;
        const double er = (re[k] + re[q]) / 2, ei = (im[k] - im[q]) / 2;
        const double orr = (im[k] + im[q]) / 2, oi = (re[q] - re[k]) / 2;
        const double tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;  // W^k·O_k
        // X_{h−k} = conj(E_k − W^k·O_k), since E_{h−k} = conj E_k, O_{h−k} = conj O_k, W^{h−k} = −conj W^k.
        re[q] = er - tr;
        im[q] = -(ei - ti);
        re[k] = er + tr;
        im[k] = ei + ti;
    }
}

// The inverse of realForward: on entry X_k for k = 0 … h (the half of a spectrum with the
// symmetry of real data); on return re[j] = x_{2j} and im[j] = x_{2j+1} for j < h.
void realInverse(std::vector<double>& re, std::vector<double>& im) {
    const std::size_t h = re.size() - 1;
    Rotation rotation(-1, 2 * h);
    double wr, wi;
    for (std::size_t k = 0; 2 * k <= h; ++k) {
        rotation.next(wr, wi);
        const std::size_t q = h - k;
        // E_k = (X_k + conj X_{h−k}) / 2, O_k = (X_k − conj X_{h−k})·conj(W^k) / 2, Z_k = E_k + i·O_k,
        // and Z_{h−k} = conj E_k + i·conj O_k.
        const double er = (re[k] + re[q]) / 2, ei = (im[k] - im[q]) / 2;
        const double dr = (re[k] - re[q]) / 2, di = (im[k] + im[q]) / 2;
        const double orr = dr * wr + di * wi, oi = di * wr - dr * wi;
        if (k != 0) {
            re[q] = er + oi;
            im[q] = orr - ei;
        }
        re[k] = er - oi;
        im[k] = ei + orr;
    }
    fft(std::span(re).first(h), std::span(im).first(h), true);
}

}  // namespace

Spectrum spectrum(std::span<const double> x, std::span<const double> y, FFTOutput output, FFTWindow window) {
    const EvenSamples samples(x, y);
    const std::span<const double> values = samples.y();
    const std::size_t n = values.size();
    if (n <= 3 || samples.dt() == 0) return {};

    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(n);
    const std::size_t size = std::bit_ceil(n);
    const std::size_t nyquist = size / 2;
    // The windowed samples, zero-padded to `size`, packed two to a complex entry.
    std::vector<double> re(nyquist + 1, 0.0), im(nyquist + 1, 0.0);
    double s1 = 0, s2 = 0;
    const double offset = output == FFTOutput::phase ? 0 : mean;
    for (std::size_t j = 0; j < n; ++j) {
        const double w = windowWeight(window, j, n);
        s1 += w;
        s2 += w * w;
        (j % 2 == 0 ? re : im)[j / 2] = (values[j] - offset) * w;
    }
    realForward(re, im);

    const double spacing = std::abs(samples.dt());
    const double sampleRate = 1 / spacing;
    // Each bin's value and frequency replace its transform in place: no further memory for long curves.
    for (std::size_t k = 0; k <= nyquist; ++k) {
        const double squared = re[k] * re[k] + im[k] * im[k];
        // Zero frequency and the Nyquist bin have no mirror image among the negative frequencies,
        // so the one-sided spectrum does not double them.
        const bool unpaired = k == 0 || k == nyquist;
        double value = 0;
        switch (output) {
            case FFTOutput::amplitude:
                value = k == 0 ? std::abs(mean) : (unpaired ? 1 : 2) * std::sqrt(squared) / s1;
                break;
            case FFTOutput::power:
                value = squared * (unpaired ? 1 : 2) / (sampleRate * s2);
                break;
            case FFTOutput::phase:
                value = std::atan2(im[k], re[k]) * 180 / pi;
                break;
        }
        re[k] = value;
        im[k] = static_cast<double>(k) / (static_cast<double>(size) * spacing);
    }
    return Spectrum{std::move(im), std::move(re)};
}

std::vector<double> filter(std::span<const double> x, std::span<const double> y, FilterType type, double f1, double f2,
                           double order) {
    const std::size_t n = std::min(x.size(), y.size());
    if (n <= 3) return {y.begin(), y.begin() + n};

    const EvenSamples samples(x.first(n), y.first(n));
    const std::span<const double> values = samples.y();
    const std::size_t m = values.size();
    // Fewer than two usable samples describe no curve: every point is left without a value.
    if (m < 2) return std::vector<double>(n, std::numeric_limits<double>::quiet_NaN());

    const double y0 = values.front();
    const double rise = values.back() - y0;
    const auto trend = [&](std::size_t j) { return y0 + rise * static_cast<double>(j) / static_cast<double>(m - 1); };

    // At least twice the samples, so that the circular transform does not wrap one end into the other.
    const std::size_t size = std::bit_ceil(2 * m);
    const std::size_t half = size / 2;
    std::vector<double> re(half + 1, 0.0), im(half + 1, 0.0);  // packed two samples to an entry
    for (std::size_t j = 0; j < m; ++j) (j % 2 == 0 ? re : im)[j / 2] = values[j] - trend(j);
    realForward(re, im);

    const double lo = f2 > 0 ? std::min(f1, f2) : f1;
    const double hi = std::max(f1, f2);
    const double p = 2 * order;
    const double binWidth = 1 / (static_cast<double>(size) * std::abs(samples.dt()));
    // Bins 0 … size/2; the negative frequencies mirror them and take the same gain, which the real
    // inverse transform assumes.
    for (std::size_t k = 0; k <= half; ++k) {
        const double g = filterGain(type, static_cast<double>(k) * binWidth, f1, lo, hi, p);
        re[k] *= g;
        im[k] *= g;
    }
    realInverse(re, im);

    const bool restoreTrend = type == FilterType::lowPass || type == FilterType::bandStop;
    std::vector<double> filtered(m);
    for (std::size_t j = 0; j < m; ++j) filtered[j] = (j % 2 == 0 ? re : im)[j / 2] + (restoreTrend ? trend(j) : 0);

    if (!samples.resampled() && m == n) {
        // The samples are the input sorted by x: scatter them back to the input order.
        if (std::is_sorted(x.begin(), x.begin() + n)) return filtered;
        std::vector<std::size_t> byX(n);
        std::iota(byX.begin(), byX.end(), std::size_t{0});
        std::stable_sort(byX.begin(), byX.end(), [&](std::size_t a, std::size_t b) { return x[a] < x[b]; });
        std::vector<double> result(n);
        for (std::size_t j = 0; j < n; ++j) result[byX[j]] = filtered[j];
        return result;
    }
    return Interpolation::evaluate(InterpolationMethod::linear, samples.x(), filtered, x.first(n));
}

}  // namespace lumetrax::Signal
