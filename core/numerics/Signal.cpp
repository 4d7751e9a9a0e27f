// Signal: even spacing, the FFT (FFTW), windowed spectra and the frequency-domain filter.
#include "core/numerics/Signal.hpp"

#include <fftw3.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define LUMETRAX_AVX_PATHS 1
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <numeric>
#include <utility>

#include "core/model/HugePages.hpp"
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
class Butterworth {
public:
    explicit Butterworth(double p) : p_(p), flat_(p > 0 ? std::exp2(-60 / p) : 0) {}

    double operator()(double r) const {
        const double a = std::abs(r);
        // Below `flat`, r^p < 2^-60 by a wide margin whatever pow's last bit, so 1 + r^p rounds to 1
        // and the gain is exactly 1: most bins far from a cutoff are answered without pow.
        if (a < flat_) return 1;
        return 1 / std::sqrt(1 + std::pow(a, p_));
    }

private:
    double p_;
    double flat_;
};

double filterGain(FilterType type, double f, double f1, double lo, double hi, const Butterworth& butterworth) {
    const auto highPart = [&] { return f == 0 ? (lo <= 0 ? 1.0 : 0.0) : butterworth(lo / f); };
    const auto lowPart = [&] { return hi > 0 ? butterworth(f / hi) : 0.0; };
    switch (type) {
        case FilterType::lowPass:
            return f1 > 0 ? butterworth(f / f1) : 0;
        case FilterType::highPass:
            return f == 0 ? (f1 <= 0 ? 1 : 0) : butterworth(f1 / f);
        case FilterType::bandPass:
            return highPart() * lowPart();
        case FilterType::bandStop:
            return 1 - highPart() * lowPart();
    }
    return 1;
}

// Samples per block of the checks that run over a whole curve.
constexpr std::size_t kCheckBlock = 2048;

// The mean step of at least two sorted x, and whether every step lies within 1 % of it.
std::pair<double, bool> meanStep(std::span<const double> x) {
    const std::size_t n = x.size();
    const double dt = (x[n - 1] - x[0]) / static_cast<double>(n - 1);
    const double tolerance = 0.01 * std::abs(dt);
    // Block by block without an early exit inside, so that the compiler can vectorise the test.
    for (std::size_t begin = 0; begin + 1 < n; begin += kCheckBlock) {
        const std::size_t end = std::min(n - 1, begin + kCheckBlock);
        bool even = true;
        for (std::size_t i = begin; i < end; ++i) even &= !(std::abs((x[i + 1] - x[i]) - dt) > tolerance);
        if (!even) return {dt, false};
    }
    return {dt, true};
}

// One pass over n >= 2 samples: whether they are finite, strictly increasing in x and evenly
// spaced (every step within `tolerance` of dt), with the sum of y in index order if asked. The
// checks run two samples at a time with SSE2 beside the sum, whose chain of additions sets the
// pace: its order is that of a plain loop, so the mean is the same to the last bit.
struct Scan {
    bool even = false;
    double sumY = 0;
};

template <bool withSum>
Scan scanSamples(const double* x, const double* y, std::size_t n, double dt, double tolerance) {
    Scan out;
    if (!std::isfinite(x[0]) || !std::isfinite(y[0])) return out;
    double sum = 0;
    if constexpr (withSum) sum += y[0];
    std::size_t i = 1;
#if defined(__SSE2__)
    const __m128d zero = _mm_setzero_pd(), step = _mm_set1_pd(dt), limit = _mm_set1_pd(tolerance);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    while (i + 2 <= n) {
        const std::size_t end = std::min(n - 1, i + kCheckBlock);
        __m128d good = _mm_cmpeq_pd(zero, zero);
        for (; i + 2 <= end + 1; i += 2) {
            const __m128d xs = _mm_loadu_pd(x + i), before = _mm_loadu_pd(x + i - 1), ys = _mm_loadu_pd(y + i);
            // x − x is 0 for a finite x and NaN otherwise.
            const __m128d finite =
                _mm_and_pd(_mm_cmpeq_pd(_mm_sub_pd(xs, xs), zero), _mm_cmpeq_pd(_mm_sub_pd(ys, ys), zero));
            const __m128d deviation = _mm_and_pd(_mm_sub_pd(_mm_sub_pd(xs, before), step), magnitude);
            const __m128d ordered = _mm_and_pd(_mm_cmplt_pd(before, xs), _mm_cmpngt_pd(deviation, limit));
            good = _mm_and_pd(good, _mm_and_pd(finite, ordered));
            if constexpr (withSum) {
                sum += y[i];
                sum += y[i + 1];
            }
        }
        if (_mm_movemask_pd(good) != 3) return out;
    }
#endif
    for (; i < n; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || !(x[i - 1] < x[i]) ||
            std::abs((x[i] - x[i - 1]) - dt) > tolerance)
            return out;
        if constexpr (withSum) sum += y[i];
    }
    out.even = true;
    out.sumY = sum;
    return out;
}

// What uniform() gives, but viewing the input itself when it needs neither preparation nor
// resampling (finite, strictly increasing, evenly spaced: the usual measured curve), so that
// long curves are not copied.
class EvenSamples {
public:
    // With `sum`, sumY() gives the sum of the samples' y.
    EvenSamples(std::span<const double> x, std::span<const double> y, bool sum) {
        const std::size_t n = std::min(x.size(), y.size());
        if (n >= 2) {
            const double step = (x[n - 1] - x[0]) / static_cast<double>(n - 1);
            const double tolerance = 0.01 * std::abs(step);
            const Scan scan = sum ? scanSamples<true>(x.data(), y.data(), n, step, tolerance)
                                  : scanSamples<false>(x.data(), y.data(), n, step, tolerance);
            if (scan.even) {
                x_ = x.first(n);
                y_ = y.first(n);
                dt_ = step;
                sumY_ = scan.sumY;
                return;
            }
        }
        owned_ = uniform(x.first(n), y.first(n));
        x_ = owned_.x;
        y_ = owned_.y;
        dt_ = owned_.dt;
        resampled_ = owned_.resampled;
        if (sum) sumY_ = std::accumulate(y_.begin(), y_.end(), 0.0);
    }
    EvenSamples(const EvenSamples&) = delete;
    EvenSamples& operator=(const EvenSamples&) = delete;

    std::span<const double> x() const { return x_; }
    std::span<const double> y() const { return y_; }
    double dt() const { return dt_; }
    bool resampled() const { return resampled_; }
    // The sum of y in index order.
    double sumY() const { return sumY_; }

private:
    Uniform owned_;
    std::span<const double> x_, y_;
    double dt_ = 1;
    bool resampled_ = false;
    double sumY_ = 0;
};

// FFTW's arrays, aligned for its vector code.
struct FFTWFree {
    void operator()(void* p) const { fftw_free(p); }
};
using RealArray = std::unique_ptr<double[], FFTWFree>;

RealArray realArray(std::size_t n) {
    auto* p = fftw_alloc_real(n);
    if (!p) throw std::bad_alloc();
    return RealArray(p);
}

// The transform's working array. Each thread keeps one between calls, up to about 32 MiB: a fresh
// array of that size costs the kernel more to hand out (a page fault per 4 KiB) than the
// transform itself. Longer ones are made for the call. The array is used only within one call
// of fft(), spectrum() or filter(), which call nothing else that uses it.
class TransformArray {
public:
    explicit TransformArray(std::size_t count) {
        constexpr std::size_t keptLimit = (std::size_t{1} << 22) + 64;
        thread_local RealArray kept;
        thread_local std::size_t keptCount = 0;
        if (count > keptLimit) {
            owned_ = realArray(count);
            data_ = owned_.get();
            return;
        }
        if (count > keptCount) {
            kept.reset();
            keptCount = 0;
            kept = realArray(count);
            keptCount = count;
        }
        data_ = kept.get();
    }
    double* data() const { return data_; }

private:
    RealArray owned_;
    double* data_ = nullptr;
};

enum class PlanKind { realToComplex, complexToReal };

// One FFTW plan per transform kind and length, made on first use and kept for the
// life of the process: the planner costs far more than a transform, and a program meets few
// lengths. FFTW's planner is not thread-safe, so planning and the look-up hold one lock; running
// a plan on new arrays (fftw_execute_dft_r2c and its kin) is thread-safe and runs unlocked. Plans
// are made with FFTW_ESTIMATE, which picks an algorithm without timing trial transforms, so the
// first transform of a length costs no more than a few transforms. Every array a plan runs on
// comes from fftw_malloc, so it has the alignment the plan was made for.
fftw_plan plan(PlanKind kind, std::size_t n) {
    static std::mutex lock;
    // Never destroyed: a plan may be running on another thread while the program exits.
    static auto& plans = *new std::map<std::pair<PlanKind, std::size_t>, fftw_plan>;
    const std::lock_guard<std::mutex> guard(lock);
    fftw_plan& p = plans[{kind, n}];
    if (p) return p;
    // FFTW's basic interface counts in int; such a length would need 16 GiB of samples anyway.
    if (n > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw std::bad_alloc();
    const unsigned flags = FFTW_ESTIMATE | FFTW_DESTROY_INPUT;
    const int length = static_cast<int>(n);
    // Planned on arrays of its own, as every run gives its arrays; FFTW_ESTIMATE leaves them unread.
    RealArray data = realArray(2 * (n / 2 + 1));
    auto* bins = reinterpret_cast<fftw_complex*>(data.get());
    p = kind == PlanKind::realToComplex ? fftw_plan_dft_r2c_1d(length, data.get(), bins, flags)
                                        : fftw_plan_dft_c2r_1d(length, bins, data.get(), flags);
    if (!p) throw std::bad_alloc();  // FFTW fails to plan only when it runs out of memory
    return p;
}

// Real transforms in place, which FFTW runs markedly faster than out of place for long arrays
// when it plans without measuring. `data` holds 2·(n/2 + 1) values, aligned as fftw_malloc
// aligns. realForward: on entry the n real samples x_j, on return X_k = Σ x_j·e^(−2πi·jk/n) for
// k = 0 … n/2 as (re, im) pairs. realInverseUnscaled: the reverse, giving n·x_j.
void realForward(double* data, std::size_t n) {
    fftw_execute_dft_r2c(plan(PlanKind::realToComplex, n), data, reinterpret_cast<fftw_complex*>(data));
}

void realInverseUnscaled(double* data, std::size_t n) {
    fftw_execute_dft_c2r(plan(PlanKind::complexToReal, n), reinterpret_cast<fftw_complex*>(data), data);
}

// value[k] = 2·|X_k| / s1 for k = first … nyquist − 1, X_k the (re, im) pairs of `bins`.
void amplitudesPlain(const double* bins, double* value, std::size_t first, std::size_t nyquist, double s1) {
    for (std::size_t k = first; k < nyquist; ++k) {
        const double re = bins[2 * k], im = bins[2 * k + 1];
        value[k] = 2 * std::sqrt(re * re + im * im) / s1;
    }
}

// frequency[j] = (first + j) / span for j = from … count − 1: cycles per unit of x of bin first + j.
void frequenciesPlain(double* frequency, std::size_t first, std::size_t from, std::size_t count, double span) {
    for (std::size_t j = from; j < count; ++j) frequency[j] = static_cast<double>(first + j) / span;
}

// The same with vector instructions, chosen while running: the compiler leaves std::sqrt scalar
// because of errno, and the square roots and divisions are most of the work after the transform.
// Same operations on the same operands, so the same results to the last bit. Counting k in
// doubles is exact up to 2^53.
#if defined(LUMETRAX_AVX_PATHS)
__attribute__((target("avx"))) void amplitudesAVX(const double* bins, double* value, std::size_t nyquist, double s1) {
    const __m256d two = _mm256_set1_pd(2), divisor = _mm256_set1_pd(s1);
    std::size_t k = 1;
    for (; k + 4 <= nyquist; k += 4) {
        const __m256d a = _mm256_loadu_pd(bins + 2 * k), b = _mm256_loadu_pd(bins + 2 * k + 4);
        const __m256d low = _mm256_permute2f128_pd(a, b, 0x20), high = _mm256_permute2f128_pd(a, b, 0x31);
        const __m256d re = _mm256_unpacklo_pd(low, high), im = _mm256_unpackhi_pd(low, high);
        const __m256d squared = _mm256_add_pd(_mm256_mul_pd(re, re), _mm256_mul_pd(im, im));
        _mm256_storeu_pd(value + k, _mm256_div_pd(_mm256_mul_pd(two, _mm256_sqrt_pd(squared)), divisor));
    }
    amplitudesPlain(bins, value, k, nyquist, s1);
}

__attribute__((target("avx"))) void frequenciesAVX(double* frequency, std::size_t first, std::size_t count,
                                                     double span) {
    const __m256d divisor = _mm256_set1_pd(span), step = _mm256_set1_pd(4);
    const double f = static_cast<double>(first);
    __m256d index = _mm256_set_pd(f + 3, f + 2, f + 1, f);
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        _mm256_storeu_pd(frequency + k, _mm256_div_pd(index, divisor));
        index = _mm256_add_pd(index, step);
    }
    frequenciesPlain(frequency, first, k, count, span);
}

bool hasAVX() {
    static const bool yes = __builtin_cpu_supports("avx");
    return yes;
}
#endif

void amplitudes(const double* bins, double* value, std::size_t nyquist, double s1) {
#if defined(LUMETRAX_AVX_PATHS)
    if (hasAVX()) return amplitudesAVX(bins, value, nyquist, s1);
#endif
    std::size_t k = 1;
#if defined(__SSE2__)
    const __m128d two = _mm_set1_pd(2), divisor = _mm_set1_pd(s1);
    for (; k + 2 <= nyquist; k += 2) {
        const __m128d a = _mm_loadu_pd(bins + 2 * k), b = _mm_loadu_pd(bins + 2 * k + 2);
        const __m128d re = _mm_unpacklo_pd(a, b), im = _mm_unpackhi_pd(a, b);
        const __m128d squared = _mm_add_pd(_mm_mul_pd(re, re), _mm_mul_pd(im, im));
        _mm_storeu_pd(value + k, _mm_div_pd(_mm_mul_pd(two, _mm_sqrt_pd(squared)), divisor));
    }
#endif
    amplitudesPlain(bins, value, k, nyquist, s1);
}

// frequency[j] = (first + j) / span for j below count.
void frequencies(double* frequency, std::size_t first, std::size_t count, double span) {
#if defined(LUMETRAX_AVX_PATHS)
    if (hasAVX()) return frequenciesAVX(frequency, first, count, span);
#endif
    std::size_t k = 0;
#if defined(__SSE2__)
    const __m128d divisor = _mm_set1_pd(span), step = _mm_set1_pd(2);
    const double f = static_cast<double>(first);
    __m128d index = _mm_set_pd(f + 1, f);
    for (; k + 2 <= count; k += 2) {
        _mm_storeu_pd(frequency + k, _mm_div_pd(index, divisor));
        index = _mm_add_pd(index, step);
    }
#endif
    frequenciesPlain(frequency, first, k, count, span);
}

// The weights of a window over n samples with their sum and sum of squares, computed once for
// each window and length: the cosines cost more than the transform. The last length of each window
// is kept, up to 2^22 samples (32 MiB); longer ones are made for the call.
struct WindowWeights {
    std::vector<double> w;
    double s1 = 0, s2 = 0;
};

std::shared_ptr<const WindowWeights> windowWeights(FFTWindow window, std::size_t n) {
    static std::mutex lock;
    static auto& latest = *new std::map<FFTWindow, std::shared_ptr<const WindowWeights>>;  // never destroyed, as plans
    {
        const std::lock_guard<std::mutex> guard(lock);
        auto found = latest.find(window);
        if (found != latest.end() && found->second->w.size() == n) return found->second;
    }
    auto made = std::make_shared<WindowWeights>();
    made->w.resize(n);
    for (std::size_t j = 0; j < n; ++j) {
        const double w = windowWeight(window, j, n);
        made->w[j] = w;
        made->s1 += w;
        made->s2 += w * w;
    }
    if (n > (std::size_t{1} << 22)) return made;
    const std::lock_guard<std::mutex> guard(lock);
    latest[window] = made;
    return made;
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
    // Two real transforms give the complex one, Z_k = X_k + i·Y_k for z = x + i·y, with
    // X_(n−k) = conj X_k: FFTW runs two real transforms of long arrays faster than one complex
    // transform as it plans them without measuring. The inverse is conj(DFT(conj Z)) / n.
    // (FFTW's split-array plans, which would read re and im where they are, cannot be run safely
    // on arrays other than those they were made with.)
    const std::size_t half = n / 2;
    const std::size_t stride = (2 * (half + 1) + 7) / 8 * 8;  // keeps the second array aligned as the first
    const TransformArray buffer(2 * stride);
    double* x = buffer.data();
    double* y = x + stride;
    const double sign = inverse ? -1 : 1;
    for (std::size_t k = 0; k < n; ++k) {
        x[k] = re[k];
        y[k] = sign * im[k];
    }
    realForward(x, n);
    realForward(y, n);
    const double scale = inverse ? static_cast<double>(n) : 1;
    for (std::size_t k = 0; k <= half; ++k) {
        const double xr = x[2 * k], xi = x[2 * k + 1], yr = y[2 * k], yi = y[2 * k + 1];
        re[k] = (xr - yi) / scale;
        im[k] = sign * (xi + yr) / scale;
        if (k != 0 && k != half) {
            re[n - k] = (xr + yi) / scale;
            im[n - k] = sign * (yr - xi) / scale;
        }
    }
}

namespace {

// The one-sided spectrum of n > 3 evenly spaced samples read through y(j), their sum and their
// step: the windowed, zero-padded samples are transformed, and write(bins, nyquist, mean, s1, s2,
// spacing, span) makes the output from the transform's (re, im) pairs.
template <class Y, class Write>
void transformed(std::size_t n, const Y& y, double sumY, double dt, FFTOutput output, FFTWindow window,
                 const Write& write) {
    const double mean = sumY / static_cast<double>(n);
    const std::size_t size = std::bit_ceil(n);
    const std::size_t nyquist = size / 2;
    // The windowed samples, zero-padded to `size`.
    const std::shared_ptr<const WindowWeights> weights = windowWeights(window, n);
    const double* w = weights->w.data();
    const double offset = output == FFTOutput::phase ? 0 : mean;
    const TransformArray transform(2 * (nyquist + 1));
    double* in = transform.data();
    for (std::size_t j = 0; j < n; ++j) in[j] = (y(j) - offset) * w[j];
    std::fill(in + n, in + size, 0.0);
    realForward(in, size);
    const double spacing = std::abs(dt);
    write(static_cast<const double*>(transform.data()), nyquist, mean, weights->s1, weights->s2, spacing,
          static_cast<double>(size) * spacing);
}

double squaredBin(const double* bins, std::size_t k) {
    return bins[2 * k] * bins[2 * k] + bins[2 * k + 1] * bins[2 * k + 1];
}

}  // namespace

Spectrum spectrum(std::span<const double> x, std::span<const double> y, FFTOutput output, FFTWindow window) {
    const EvenSamples samples(x, y, true);
    const std::span<const double> values = samples.y();
    const std::size_t n = values.size();
    if (n <= 3 || samples.dt() == 0) return {};

    Spectrum out;
    const auto write = [&](const double* bins, std::size_t nyquist, double mean, double s1, double s2,
                           double spacing, double span) {
        const double sampleRate = 1 / spacing;
        out.value.resize(nyquist + 1);
        out.frequency.resize(nyquist + 1);
        double* value = out.value.data();
        // One loop per output without branches inside, so that the compiler can vectorise the square
        // roots and divisions. Zero frequency and the Nyquist bin have no mirror image among the
        // negative frequencies, so the one-sided spectrum does not double them.
        switch (output) {
            case FFTOutput::amplitude:
                value[0] = std::abs(mean);
                amplitudes(bins, value, nyquist, s1);
                value[nyquist] = std::sqrt(squaredBin(bins, nyquist)) / s1;
                break;
            case FFTOutput::power: {
                const double density = sampleRate * s2;
                value[0] = squaredBin(bins, 0) / density;
                for (std::size_t k = 1; k < nyquist; ++k) value[k] = squaredBin(bins, k) * 2 / density;
                value[nyquist] = squaredBin(bins, nyquist) / density;
                break;
            }
            case FFTOutput::phase:
                for (std::size_t k = 0; k <= nyquist; ++k)
                    value[k] = std::atan2(bins[2 * k + 1], bins[2 * k]) * 180 / pi;
                break;
        }
        frequencies(out.frequency.data(), 0, nyquist + 1, span);
    };
    transformed(n, [values](std::size_t j) { return values[j]; }, samples.sumY(), samples.dt(), output, window, write);
    return out;
}

std::optional<CellSpectrum> spectrum(const CurveCells& curve, FFTOutput output, FFTWindow window) {
    const std::size_t n = curve.rows();
    if (n <= 3) return std::nullopt;
    // The even-spacing check of EvenSamples, on the cells: finite, increasing, every step within
    // 1 % of the mean step, with the sum of y in index order. Any other curve takes the series road,
    // which leaves out the rows without a point and resamples uneven ones.
    const double step = (curve.x(n - 1) - curve.x(0)) / static_cast<double>(n - 1);
    const double tolerance = 0.01 * std::abs(step);
    double before = curve.x(0), sum = 0;
    if (!std::isfinite(before) || !std::isfinite(curve.y(0))) return std::nullopt;
    sum += curve.y(0);
    bool even = true;
    for (std::size_t i = 1; i < n; ++i) {
        const double xi = curve.x(i), yi = curve.y(i);
        even &= std::isfinite(xi) && std::isfinite(yi) && before < xi && !(std::abs((xi - before) - step) > tolerance);
        sum += yi;
        before = xi;
    }
    if (!even || step == 0) return std::nullopt;

    CellSpectrum out;
    const auto write = [&](const double* bins, std::size_t nyquist, double mean, double s1, double s2,
                           double spacing, double span) {
        const double sampleRate = 1 / spacing;
        out.value = reservedForFilling<std::optional<double>>(nyquist + 1);
        out.frequency = reservedForFilling<std::optional<double>>(nyquist + 1);
        // Free columns keep every entry, finite or not. The amplitudes and frequencies are made a
        // block at a time by the vector routines, into a buffer that stays in the cache.
        constexpr std::size_t block = 2048;
        double buffer[block + 1];
        switch (output) {
            case FFTOutput::amplitude:
                out.value.emplace_back(std::abs(mean));
                for (std::size_t k = 1; k < nyquist; k += block) {
                    const std::size_t count = std::min(block, nyquist - k);
                    // Bins k … k + count − 1 as bins 1 … count of the shifted array.
                    amplitudes(bins + 2 * (k - 1), buffer, count + 1, s1);
                    for (std::size_t j = 1; j <= count; ++j) out.value.emplace_back(buffer[j]);
                }
                out.value.emplace_back(std::sqrt(squaredBin(bins, nyquist)) / s1);
                break;
            case FFTOutput::power: {
                const double density = sampleRate * s2;
                out.value.emplace_back(squaredBin(bins, 0) / density);
                for (std::size_t k = 1; k < nyquist; ++k) out.value.emplace_back(squaredBin(bins, k) * 2 / density);
                out.value.emplace_back(squaredBin(bins, nyquist) / density);
                break;
            }
            case FFTOutput::phase:
                for (std::size_t k = 0; k <= nyquist; ++k)
                    out.value.emplace_back(std::atan2(bins[2 * k + 1], bins[2 * k]) * 180 / pi);
                break;
        }
        for (std::size_t k = 0; k <= nyquist; k += block) {
            const std::size_t count = std::min(block, nyquist + 1 - k);
            frequencies(buffer, k, count, span);
            for (std::size_t j = 0; j < count; ++j) out.frequency.emplace_back(buffer[j]);
        }
    };
    transformed(n, [&curve](std::size_t j) { return curve.y(j); }, sum, step, output, window, write);
    return out;
}

std::vector<double> filter(std::span<const double> x, std::span<const double> y, FilterType type, double f1, double f2,
                           double order) {
    const std::size_t n = std::min(x.size(), y.size());
    if (n <= 3) return {y.begin(), y.begin() + n};

    const EvenSamples samples(x.first(n), y.first(n), false);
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
    const TransformArray transform(2 * (half + 1));
    double* data = transform.data();
    for (std::size_t j = 0; j < m; ++j) data[j] = values[j] - trend(j);
    std::fill(data + m, data + size, 0.0);
    realForward(data, size);

    const double lo = f2 > 0 ? std::min(f1, f2) : f1;
    const double hi = std::max(f1, f2);
    const Butterworth butterworth(2 * order);
    const double binWidth = 1 / (static_cast<double>(size) * std::abs(samples.dt()));
    // Bins 0 … size/2; the negative frequencies mirror them and take the same gain, which the real
    // inverse transform assumes.
    for (std::size_t k = 0; k <= half; ++k) {
        const double g = filterGain(type, static_cast<double>(k) * binWidth, f1, lo, hi, butterworth);
        data[2 * k] *= g;
        data[2 * k + 1] *= g;
    }
    realInverseUnscaled(data, size);

    const bool restoreTrend = type == FilterType::lowPass || type == FilterType::bandStop;
    const double scale = static_cast<double>(size);
    std::vector<double> filtered(m);
    for (std::size_t j = 0; j < m; ++j) filtered[j] = data[j] / scale + (restoreTrend ? trend(j) : 0);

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
