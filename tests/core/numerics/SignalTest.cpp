// Signal: even spacing, the FFT against a direct DFT, windowed spectra and the filters.
// Reference spectra and filter outputs were computed independently with a direct O(N²) DFT of the
// same definitions (window sums, one-sided scaling, Butterworth gains, end-to-end trend).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "core/numerics/Signal.hpp"

namespace signal_test {

using namespace lumetrax;
using V = std::vector<double>;

namespace {

// Compares Signal's resampling, FFT, spectra and filters with results obtained another way: values
// worked out by hand, tables, direct sums, or properties such as a line passing a low-pass
// unchanged. directDFT() is the slow reference, used whole for short lengths and replaced by sums
// over chosen bins for long ones. range() and noise() supply repeatable inputs, and expectNear()
// compares whole arrays. The references mirror the order of steps they check: for a spectrum
// remove the mean, weight, pad and scale; for a filter remove the trend, pad, apply the gain, go
// back and restore the trend where the type keeps it. Later tests check that earlier calls and
// parallel threads leave results unchanged.
constexpr double pi = std::numbers::pi;

// The textbook DFT in long double, X_k = Σ x_j·e^(−2πi·jk/n).
std::vector<std::complex<long double>> directDFT(const V& re, const V& im) {
    const std::size_t n = re.size();
    std::vector<std::complex<long double>> out(n);
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j) {
            // Whole turns change nothing, so j·k is reduced modulo n to keep the angle below one
            // turn and its sine and cosine accurate. For n = 4 and j = k = 3, 9 % 4 = 1 gives
            // -π/2.
            const long double a = -2.0L * std::numbers::pi_v<long double> * static_cast<long double>((j * k) % n) /
                                  static_cast<long double>(n);
            out[k] += std::complex<long double>(re[j], im[j]) * std::polar(1.0L, a);
        }
    return out;
}

// The size check stops this helper before it could index past the shorter array, but the calling
// test carries on. A tolerance of 0 asks for equal values, and a NaN on either side fails.
void expectNear(const V& actual, const V& expected, double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "at " << i;
}

V range(std::size_t n, double dt) {
    V x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<double>(i) * dt;
    return x;
}

}  // namespace

TEST(Signal, UniformKeepsEvenSamples) {
    // Samples that are already even come back untouched, with dt as their step and no resampling.
    auto u = Signal::uniform(V{0, 1, 2, 3}, V{5, 6, 7, 8});
    EXPECT_EQ(u.x, (V{0, 1, 2, 3}));
    EXPECT_EQ(u.y, (V{5, 6, 7, 8}));
    EXPECT_EQ(u.dt, 1);
    EXPECT_FALSE(u.resampled);

    // Unsorted with a duplicate x: prepared first, then found even.
    u = Signal::uniform(V{2, 0, 1, 2}, V{4, 0, 1, 6});
    // Sorting brings the two rows with x = 2 together and they merge into their mean, (4 + 6) / 2
    // = 5. Evenness is judged after that.
    EXPECT_EQ(u.x, (V{0, 1, 2}));
    EXPECT_EQ(u.y, (V{0, 1, 5}));
    EXPECT_FALSE(u.resampled);

    // Steps within 1 % of the mean step are even enough.
    u = Signal::uniform(V{0, 1.005, 2}, V{0, 1, 2});
    // The steps are 1.005 and 0.995 around a mean of 1, so each is off by 0.5 %. The x values are
    // then kept as given rather than moved to an exact grid.
    EXPECT_FALSE(u.resampled);
    EXPECT_EQ(u.x[1], 1.005);
}

TEST(Signal, UniformResamplesUnevenSamples) {
    // The steps 1 and 2 differ too much from their mean of 1.5. The new grid keeps the point count
    // and both ends, and y is interpolated linearly: 1.5 lies a quarter of the way from 1 to 3, so
    // 10 becomes 15.
    const auto u = Signal::uniform(V{0, 1, 3}, V{0, 10, 30});
    EXPECT_TRUE(u.resampled);
    EXPECT_DOUBLE_EQ(u.dt, 1.5);
    expectNear(u.x, V{0, 1.5, 3}, 0);
    expectNear(u.y, V{0, 15, 30}, 1e-12);

    // A single sample has no step to measure, so dt is reported as 1, which keeps later divisions
    // by it finite.
    const auto one = Signal::uniform(V{4}, V{2});
    EXPECT_EQ(one.dt, 1);
    EXPECT_EQ(one.x, (V{4}));
    EXPECT_FALSE(one.resampled);
}

TEST(Signal, FFTOfSmallSequencesByHand) {
    // A unit impulse at index 0 contributes 1 to every bin, whatever the twiddle factors are.
    // Exact equality can therefore be asked for.
    V re{1, 0, 0, 0}, im(4, 0.0);
    Signal::fft(re, im, false);
    EXPECT_EQ(re, (V{1, 1, 1, 1}));
    EXPECT_EQ(im, (V{0, 0, 0, 0}));

    // [1, 2, 3, 4] → [10, −2 + 2i, −2, −2 − 2i].
    re = {1, 2, 3, 4};
    im = {0, 0, 0, 0};
    Signal::fft(re, im, false);
    expectNear(re, V{10, -2, -2, -2}, 1e-15);
    expectNear(im, V{0, 2, 0, -2}, 1e-15);
    // The inverse includes the division by n. Without it the result would be four times the input.
    Signal::fft(re, im, true);
    expectNear(re, V{1, 2, 3, 4}, 1e-15);
    expectNear(im, V{0, 0, 0, 0}, 1e-15);
}

TEST(Signal, FFTIgnoresUnusableLengths) {
    // Three is not a power of two, and below the two parts differ in length. Both calls must leave
    // the arrays as they are. A length of 1 is unchanged for another reason: its transform is the
    // value itself.
    V re{1, 2, 3}, im{0, 0, 0};
    Signal::fft(re, im, false);
    EXPECT_EQ(re, (V{1, 2, 3}));
    V re2{1, 2}, im2{0};
    Signal::fft(re2, im2, false);
    EXPECT_EQ(re2, (V{1, 2}));
    V single{5}, singleIm{1};
    Signal::fft(single, singleIm, true);
    EXPECT_EQ(single, (V{5}));
    EXPECT_EQ(singleIm, (V{1}));
}

class FFTAgainstDFT : public testing::TestWithParam<std::size_t> {};

TEST_P(FFTAgainstDFT, ForwardAndInverse) {
    const std::size_t n = GetParam();
    // Seeding with n gives each length its own repeatable data. The distribution's output may
    // differ between standard libraries, so the reference is computed from the same values instead
    // of being stored.
    std::mt19937 rng(static_cast<unsigned>(n));
    std::uniform_real_distribution<double> u(-1, 1);
    V re(n), im(n);
    for (std::size_t i = 0; i < n; ++i) {
        re[i] = u(rng);
        im[i] = u(rng);
    }
    const auto reference = directDFT(re, im);
    V fr = re, fi = im;
    Signal::fft(fr, fi, false);
    // Rounding errors grow with the number of terms, so the allowance scales with n: 1e-10 or so
    // at 1024 points.
    const double tolerance = 1e-13 * static_cast<double>(n);
    for (std::size_t k = 0; k < n; ++k) {
        EXPECT_NEAR(fr[k], static_cast<double>(reference[k].real()), tolerance) << k;
        EXPECT_NEAR(fi[k], static_cast<double>(reference[k].imag()), tolerance) << k;
    }
    // This runs on the transformed arrays, so the comparison below is a round trip back to the
    // original input and needs no reference.
    Signal::fft(fr, fi, true);
    expectNear(fr, re, 1e-16 * static_cast<double>(n));
    expectNear(fi, im, 1e-16 * static_cast<double>(n));
}

// Both even and odd powers of two are included, so transforms that combine stages in pairs meet
// lengths with and without a stage left over.
INSTANTIATE_TEST_SUITE_P(Signal, FFTAgainstDFT, testing::Values(2, 4, 8, 16, 64, 512, 1024));

TEST(Signal, FFTOfALongSequenceAgainstDirectSums) {
    // Longer than the transform's cache blocks, so that its whole-array stages take part.
    const std::size_t n = std::size_t{1} << 14;
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> u(-1, 1);
    V re(n), im(n);
    for (std::size_t i = 0; i < n; ++i) {
        re[i] = u(rng);
        im[i] = u(rng);
    }
    V fr = re, fi = im;
    Signal::fft(fr, fi, false);
    // A full direct DFT here would take 2^28 terms, about 268 million. The chosen bins cover the
    // start, the surroundings of a quarter and a half of the length, and the last bin.
    for (std::size_t k : {0u, 1u, 2u, 3u, 1000u, 4095u, 4096u, 4097u, 8191u, 8192u, 8193u, 12345u, 16383u}) {
        std::complex<long double> sum = 0;
        for (std::size_t j = 0; j < n; ++j)
            sum += std::complex<long double>(re[j], im[j]) *
                   std::polar(1.0L, -2.0L * std::numbers::pi_v<long double> * static_cast<long double>((j * k) % n) /
                                        static_cast<long double>(n));
        EXPECT_NEAR(fr[k], static_cast<double>(sum.real()), 1e-10) << k;
        EXPECT_NEAR(fi[k], static_cast<double>(sum.imag()), 1e-10) << k;
    }
}

TEST(Signal, FFTRoundTripOfAMillionPoints) {
    const std::size_t n = std::size_t{1} << 20;  // the power of two that holds 10^6 samples
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1, 1);
    V re(n), im(n, 0.0);
    for (auto& v : re) v = u(rng);
    const V original = re;
    Signal::fft(re, im, false);
    Signal::fft(re, im, true);
    double worst = 0;
    // The input was purely real, so whatever is left in the imaginary part is error as well. One
    // running maximum replaces two million separate expectations.
    for (std::size_t i = 0; i < n; ++i) worst = std::max({worst, std::abs(re[i] - original[i]), std::abs(im[i])});
    EXPECT_LT(worst, 1e-9);  // the data's magnitude is 1
}

TEST(Signal, SpectrumOfTooFewPointsIsEmpty) {
    const auto s = Signal::spectrum(V{0, 1, 2}, V{1, 2, 3}, FFTOutput::amplitude, FFTWindow::hanning);
    EXPECT_TRUE(s.frequency.empty());
    EXPECT_TRUE(s.value.empty());
    // Four values, but only three usable pairs.
    EXPECT_TRUE(Signal::spectrum(V{0, 1, 2, 3}, V{1, 2, std::nan(""), 4}, FFTOutput::power, FFTWindow::rectangular)
                    .value.empty());
}

TEST(Signal, SpectrumOfAConstant) {
    for (auto window : allCases<FFTWindow>()) {
        // Eight samples at 0.25 give bins 1 / (8·0.25) = 0.5 apart. Bin 0 holds the size of the
        // mean, hence 3 for -3. The others stay 0 for each window because the mean is removed
        // before weighting; otherwise the window's own spectrum would leak into them.
        const auto s = Signal::spectrum(range(8, 0.25), V(8, -3.0), FFTOutput::amplitude, window);
        expectNear(s.frequency, V{0, 0.5, 1, 1.5, 2}, 1e-15);
        expectNear(s.value, V{3, 0, 0, 0, 0}, 1e-15);
    }
}

TEST(Signal, SpectrumOfASineOnABin) {
    // 64 samples at dt = 0.1 of 2·sin(2π·f·t) with f on bin 5: f = 5 / (64·0.1).
    const std::size_t n = 64;
    // f is 0.78125, so the 64 samples hold exactly five periods. The sine then falls on one bin
    // and nothing leaks into its neighbours, which is why they can be required to be 0.
    const double dt = 0.1, f = 5 / (64 * dt);
    V x = range(n, dt), y(n);
    for (std::size_t i = 0; i < n; ++i) y[i] = 2 * std::sin(2 * pi * f * x[i]);
    const auto s = Signal::spectrum(x, y, FFTOutput::amplitude, FFTWindow::rectangular);
    ASSERT_EQ(s.value.size(), 33u);
    EXPECT_NEAR(s.frequency[5], f, 1e-15);
    // A real sine splits its energy between a positive and a negative frequency. The one-sided
    // spectrum doubles the bin to show the full amplitude of 2.
    EXPECT_NEAR(s.value[5], 2, 1e-12);
    for (std::size_t k = 0; k < s.value.size(); ++k)
        if (k != 5) {
            EXPECT_NEAR(s.value[k], 0, 1e-12) << k;
        }

    // A sine starts at phase −90° against the cosine of its bin.
    const auto phase = Signal::spectrum(x, y, FFTOutput::phase, FFTWindow::rectangular);
    EXPECT_NEAR(phase.value[5], -90, 1e-9);
}

TEST(Signal, SpectrumNyquistBinIsNotDoubled) {
    // cos(π·j), amplitude 1, sits entirely in the Nyquist bin.
    V y(8);
    // The alternating signal is the highest frequency eight samples can hold. Bin 4 has no mirror
    // image, so doubling it like the inner bins would report 2.
    for (std::size_t j = 0; j < 8; ++j) y[j] = j % 2 == 0 ? 1 : -1;
    const auto s = Signal::spectrum(range(8, 1), y, FFTOutput::amplitude, FFTWindow::rectangular);
    EXPECT_NEAR(s.value[4], 1, 1e-15);
}

TEST(Signal, PowerSpectrumObeysParseval) {
    // Rectangular window, no padding: Σ PSD·Δf equals the variance of the samples.
    const std::size_t n = 256;
    // 256 is a power of two, so no zeros are added and the sum over the bins can match the
    // samples' variance directly.
    const double dt = 0.02;
    std::mt19937 rng(3);
    std::normal_distribution<double> g(1, 2);
    V y(n);
    for (auto& v : y) v = g(rng);
    double mean = 0;
    for (double v : y) mean += v / n;
    // The variance divides by n, not n - 1, because that is the form the identity gives.
    double variance = 0;
    for (double v : y) variance += (v - mean) * (v - mean) / n;
    const auto s = Signal::spectrum(range(n, dt), y, FFTOutput::power, FFTWindow::rectangular);
    // The first frequency is 0, so the second is the bin spacing, here 1 / (256·0.02), about
    // 0.195.
    const double df = s.frequency[1];
    double total = 0;
    for (double p : s.value) total += p * df;
    EXPECT_NEAR(total, variance, 1e-12 * variance);
}

// One row of the table: what to compute, the window, and the five one-sided values expected for
// bins 0 to 4.
struct SpectrumCase {
    FFTOutput output;
    FFTWindow window;
    V expected;
};

class SpectrumTable : public testing::TestWithParam<SpectrumCase> {};

TEST_P(SpectrumTable, SevenSamplesPaddedToEight) {
    const auto c = GetParam();
    // Seven samples are padded to eight, so the spacing is 1 / (8·0.5) = 0.25. The frequencies
    // follow the padded length, while the mean and the window use the seven real samples.
    const auto s = Signal::spectrum(range(7, 0.5), V{1, 3, 2, 5, 4, 0, 2}, c.output, c.window);
    expectNear(s.frequency, V{0, 0.25, 0.5, 0.75, 1}, 1e-15);
    expectNear(s.value, c.expected, 1e-12);
}

// The samples average 17 / 7 = 2.428571…, which both amplitude rows show in bin 0 whatever the
// window. The power rows hold something else there: what the window leaves of the centred samples.
INSTANTIATE_TEST_SUITE_P(Signal, SpectrumTable,
                         testing::Values(SpectrumCase{FFTOutput::amplitude,
                                                      FFTWindow::hanning,
                                                      {2.4285714285714284, 2.12844687418788, 2.257388975932622,
                                                       1.7815149554277967, 0.4166666666666665}},
                                         SpectrumCase{FFTOutput::power,
                                                      FFTWindow::hanning,
                                                      {1.9526643990929715, 4.530286096240157, 5.095804988662132,
                                                       3.1737955364129036, 0.34722222222222193}},
                                         SpectrumCase{
                                             FFTOutput::phase,
                                             FFTWindow::rectangular,
                                             {0.0, -127.96598759058703, 63.43494882292203, -105.6597825356794, 0}},
                                         SpectrumCase{FFTOutput::amplitude,
                                                      FFTWindow::blackman,
                                                      {2.4285714285714284, 2.476993631053459, 2.4461658165674582,
                                                       1.926786365572885, 0.6388888888888886}},
                                         SpectrumCase{FFTOutput::power,
                                                      FFTWindow::hamming,
                                                      {1.5554015733782232, 4.570905513508069, 5.034343384333825,
                                                       3.224246309978565, 0.33428525333506315}}));

TEST(Signal, SpectrumOfTheShortestCurves) {
    expectNear(Signal::spectrum(range(4, 0.1), V{2, -1, 4, 3}, FFTOutput::amplitude, FFTWindow::hanning).value,
               V{2.0, 3.6055512754639896, 2.5}, 1e-13);
    // The centred samples are 0, -3, 2, 1. Bin 1 is -2 + 4i with squared size 20, so its density
    // is 20·2·0.1 / 4 = 1. Bin 2 is 4, not doubled: 16·0.1 / 4 = 0.4.
    expectNear(Signal::spectrum(range(4, 0.1), V{2, -1, 4, 3}, FFTOutput::power, FFTWindow::rectangular).value,
               V{0.0, 0.9999999999999997, 0.4}, 1e-13);
    expectNear(Signal::spectrum(range(5, 0.1), V{2, -1, 4, 3, 1}, FFTOutput::phase, FFTWindow::hamming).value,
               V{0.0, -106.90039005972808, 150.12400730831058, 63.588281192526416, 0}, 1e-11);
}

TEST(Signal, SpectrumOfNoiseAgainstDirectDFT) {
    // 300 samples pad to 512: every bin pairing of the transform is exercised.
    const std::size_t n = 300, size = 512;
    const double dt = 0.25;
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> u(-5, 5);
    V y(n);
    for (auto& v : y) v = u(rng);
    double mean = 0;
    for (double v : y) mean += v / n;
    // Both arrays are 512 long and filled with zeros, so the entries after the 300 samples are the
    // padding.
    V w(n), centred(size, 0.0), raw(size, 0.0);
    double s1 = 0, s2 = 0;
    for (std::size_t j = 0; j < n; ++j) {
        // Blackman weights with n - 1 in the denominator, so the first and last weights are both
        // 0.42 - 0.5 + 0.08 = 0. Dividing by n instead would shift every weight and miss the
        // tolerances below.
        w[j] = 0.42 - 0.5 * std::cos(2 * pi * j / (n - 1)) + 0.08 * std::cos(4 * pi * j / (n - 1));
        // Amplitudes are divided by the sum of the weights and powers by the sum of their squares,
        // so both sums are needed.
        s1 += w[j];
        s2 += w[j] * w[j];
        centred[j] = (y[j] - mean) * w[j];
        // The phase is taken from the weighted samples with their mean still in, unlike amplitude
        // and power. Swapping the two arrays would change the low bins.
        raw[j] = y[j] * w[j];
    }
    const auto x1 = directDFT(centred, V(size, 0.0));
    const auto x2 = directDFT(raw, V(size, 0.0));
    const auto amplitude = Signal::spectrum(range(n, dt), y, FFTOutput::amplitude, FFTWindow::blackman);
    const auto power = Signal::spectrum(range(n, dt), y, FFTOutput::power, FFTWindow::blackman);
    const auto phase = Signal::spectrum(range(n, dt), y, FFTOutput::phase, FFTWindow::blackman);
    ASSERT_EQ(amplitude.value.size(), size / 2 + 1);
    // Bin 0 is left out because it does not follow this formula: the amplitude spectrum puts the
    // mean there, which centring has removed from the reference.
    for (std::size_t k = 1; k <= size / 2; ++k) {
        // Bin 256 is the Nyquist bin and counts once; the inner bins count twice.
        const double c = k == size / 2 ? 1 : 2;
        EXPECT_NEAR(amplitude.value[k], c * static_cast<double>(std::abs(x1[k])) / s1, 1e-12) << k;
        EXPECT_NEAR(power.value[k], static_cast<double>(std::norm(x1[k])) * c * dt / s2, 1e-11) << k;
        EXPECT_NEAR(phase.value[k], static_cast<double>(std::arg(x2[k])) * 180 / pi, 1e-9) << k;
        EXPECT_DOUBLE_EQ(amplitude.frequency[k], k / (size * dt));
    }
}

TEST(Signal, SpectrumPadsSixSamplesToEight) {
    // Six samples are padded to eight, giving 8 / 2 + 1 = 5 bins spaced 1 / 8 apart.
    const auto s = Signal::spectrum(range(6, 1), V{1, 2, 1, 2, 1, 2}, FFTOutput::power, FFTWindow::hanning);
    ASSERT_EQ(s.frequency.size(), 5u);
    EXPECT_DOUBLE_EQ(s.frequency[1], 1.0 / 8);
}

TEST(Signal, FilterOfTheShortestUsableCurves) {
    // Rows with a missing y leave two to five samples; the rows beyond the samples get no value.
    const double none = std::nan("");
    // Two samples lie exactly on the line between them, so nothing is left after the trend is
    // removed, and a high-pass does not put the trend back. The rows at x = 5 and 7 lie beyond the
    // last sample at 1.
    V out = Signal::filter(V{0, 1, 5, 7}, V{1, 3, none, none}, FilterType::highPass, 0.1, 0, 4);
    expectNear(V(out.begin(), out.begin() + 2), V{0, 0}, 1e-15);
    EXPECT_TRUE(std::isnan(out[2]) && std::isnan(out[3]));

    // The order may be fractional. The last row, at x = 3, lies past the last usable sample at 2
    // and stays without a value.
    out = Signal::filter(V{0, 1, 2, 3}, V{1, 3, 2, none}, FilterType::lowPass, 0.2, 0, 2.5);
    expectNear(V(out.begin(), out.begin() + 3), V{1.3680506316575163, 2.327249707479996, 2.368050631657516}, 1e-13);
    EXPECT_TRUE(std::isnan(out[3]));

    out = Signal::filter(V{0, 1, 2, 3, 4}, V{1, 3, 2, 5, none}, FilterType::bandPass, 0.1, 0.3, 2);
    expectNear(V(out.begin(), out.begin() + 4),
               V{0.2736565876284662, 0.3757364922609551, -0.9720359142745255, -0.12254050850024177}, 1e-13);

    expectNear(Signal::filter(range(5, 1), V{1, 3, 2, 5, 0}, FilterType::bandStop, 0.2, 0, 3),
               V{1.3366110930473771, 2.995231546769549, 1.6322408519394447, 4.219229079028542, 0.21094332438246716},
               1e-13);
}

TEST(Signal, FilterOfNoiseAgainstDirectDFT) {
    // 150 samples would fit into 256, but the reference transforms 512 values. The length sets the
    // frequencies at which the gain is applied, so agreement to 1e-11 needs the filter to use the
    // same one.
    const std::size_t m = 150, size = 512;
    const double dt = 0.5, f1 = 0.15, order = 3;
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-2, 2);
    V y(m), detrended(size, 0.0);
    for (std::size_t j = 0; j < m; ++j) y[j] = u(rng) + 0.1 * j;
    // The line from the first sample to the last. Subtracting it makes both ends 0, so the curve
    // joins the zero padding without a jump that would ring through the result.
    const auto trend = [&](std::size_t j) { return y[0] + (y[m - 1] - y[0]) * j / (m - 1.0); };
    for (std::size_t j = 0; j < m; ++j) detrended[j] = y[j] - trend(j);
    auto spectrum = directDFT(detrended, V(size, 0.0));
    for (std::size_t k = 0; k < size; ++k) {
        // Bins above the middle stand for negative frequencies, so they are folded: bin 511 has
        // the same frequency as bin 1, 1 / 256. The gain must be the same for both or the output
        // would not be real.
        const double f = std::min(k, size - k) / (size * dt);
        // A real, positive gain changes sizes but not phases, so the filter shifts nothing along
        // x. At f = f1 it is 1/√2, about 0.707, whatever the order.
        spectrum[k] *= 1 / std::sqrt(1 + std::pow(f / f1, 2 * order));
    }
    // The inverse DFT by conjugation: x = conj(DFT(conj X)) / N.
    V re(size), im(size);
    for (std::size_t k = 0; k < size; ++k) {
        re[k] = static_cast<double>(spectrum[k].real());
        im[k] = -static_cast<double>(spectrum[k].imag());
    }
    const auto back = directDFT(re, im);
    V expected(m);
    // The final conjugate affects the imaginary part alone, so it can be skipped when the real
    // part is read. A low-pass gets its trend back here.
    for (std::size_t j = 0; j < m; ++j) expected[j] = static_cast<double>(back[j].real()) / size + trend(j);
    expectNear(Signal::filter(range(m, dt), y, FilterType::lowPass, f1, 0, order), expected, 1e-11);
}

TEST(Signal, FilterOfThreePointsIsUnchanged) {
    // Fewer than four pairs come back as they were, even for a high-pass. Rows count, not usable
    // samples, so four rows with a missing y are still filtered. In the second call, four x with
    // two y make two pairs.
    EXPECT_EQ(Signal::filter(V{0, 1, 2}, V{5, -1, 7}, FilterType::highPass, 0.1, 0, 4), (V{5, -1, 7}));
    EXPECT_EQ(Signal::filter(V{0, 1, 2, 3}, V{5, -1}, FilterType::lowPass, 0.1, 0, 4), (V{5, -1}));
}

// One row: the filter type, its two cutoffs with 0 where there is no second one, the order, and
// the ten outputs expected.
struct FilterCase {
    FilterType type;
    double f1, f2, order;
    V expected;
};

class FilterTable : public testing::TestWithParam<FilterCase> {};

TEST_P(FilterTable, TenSamplesAgainstDirectDFT) {
    const auto c = GetParam();
    // The samples climb from 0.5 to 5.5, so a trend wrongly kept or dropped would show clearly in
    // the output.
    const V y{0.5, 2, 1, 3, 2.5, 4, 3, 6, 5, 5.5};
    expectNear(Signal::filter(range(10, 1), y, c.type, c.f1, c.f2, c.order), c.expected, 1e-12);
}

// The low-pass and band-stop rows still climb with the data, while the high-pass and band-pass
// rows vary around 0 because their trend stays removed. The band-pass row gives its cutoffs in
// falling order, with a fractional order of 1.5.
INSTANTIATE_TEST_SUITE_P(
    Signal, FilterTable,
    testing::Values(
        FilterCase{FilterType::lowPass,
                   0.2,
                   0,
                   4,
                   {0.7181392413488181, 1.3754787450823194, 1.7997358272795543, 2.388477041164013, 2.895829033739549,
                    3.4029589347301616, 4.054744987453029, 4.9819808061640405, 5.378671202410347, 5.5799100190755375}},
        FilterCase{
            FilterType::highPass,
            0.15,
            0,
            2,
            {-0.1577136922937936, 0.7390169800695138, -0.8128748128393537, 0.6184122629422639, -0.4415032671765437,
             0.48822397662385947, -1.10459960317443, 1.2795363394081978, -0.22011392808427072, -0.1608495978098038}},
        FilterCase{
            FilterType::bandPass,
            0.3,
            0.1,
            1.5,
            {0.009311984316697186, 0.44405626362913503, -0.39527408446083107, 0.2845553842588654, -0.1369807553560954,
             0.13964121225143247, -0.5394092966431745, 0.8591441243442167, 0.07210611855830164, -0.18129132683054686}},
        FilterCase{FilterType::bandStop,
                   0.1,
                   0.3,
                   4,
                   {0.3774278831980853, 1.6950777847024527, 1.254266512992956, 2.9379818497631858, 2.4816313734036997,
                    4.173142672860979, 3.3651907446903553, 5.3318790100741325, 4.770075466693879, 5.780853698827986}}));

namespace {

// Sines of frequency 1, 20 and 45 (per unit x) sampled at 200 per unit over 10 units.
struct ThreeSines {
    // All three lie below the Nyquist frequency of 100 for this sampling, and each completes whole
    // periods in 10 units: 10, 200 and 450.
    static constexpr double frequencies[3] = {1, 20, 45};
    static constexpr double amplitudes[3] = {1, 0.5, 0.3};
    // x must stay declared ahead of the constructor's use of it and keep 2000 entries, the same
    // count as sum.
    V x = range(2000, 0.005);
    V sum = V(2000, 0.0);
    ThreeSines() {
        // The phase c, in radians, gives each tone a different starting point, so a filter that
        // shifts phases cannot go unnoticed.
        for (std::size_t i = 0; i < x.size(); ++i)
            for (int c = 0; c < 3; ++c) sum[i] += amplitudes[c] * std::sin(2 * pi * frequencies[c] * x[i] + c);
    }
    // Each tone scaled by the gain the filter has at its frequency: a zero-phase filter's steady
    // response to a sinusoid.
    template <class Gain>
    V response(Gain gain) const {
        // The frequencies, amplitudes and phases are those of the constructor, so a gain of 1
        // everywhere would give back sum.
        V out(x.size(), 0.0);
        for (std::size_t i = 0; i < x.size(); ++i)
            for (int c = 0; c < 3; ++c)
                out[i] += gain(frequencies[c]) * amplitudes[c] * std::sin(2 * pi * frequencies[c] * x[i] + c);
        return out;
    }
};

// Textbook Butterworth magnitude of order n at f for cutoff fc, low-pass form.
double butterworthLow(double f, double fc, double n) {
    // With fc = 5 and n = 4, a tone at 20 is scaled by 1 / sqrt(1 + 4^8), about 0.0039. Swapping f
    // and fc gives the high-pass form, which is how the callers get it.
    return 1 / std::sqrt(1 + std::pow(f / fc, 2 * n));
}

// Largest deviation away from the ends, where the finite record rings.
double interiorError(const V& actual, const V& expected) {
    double worst = 0;
    // The first and last tenth are skipped. For 2000 samples the comparison runs from index 200 to
    // 1799.
    for (std::size_t i = actual.size() / 10; i < actual.size() * 9 / 10; ++i)
        worst = std::max(worst, std::abs(actual[i] - expected[i]));
    return worst;
}

}  // namespace

TEST(Signal, FiltersSeparateKnownFrequencies) {
    const ThreeSines s;
    const auto low = [](double f) { return butterworthLow(f, 5, 4); };
    const auto high = [](double f) { return butterworthLow(5, f, 4); };
    // A band-pass is a high-pass at the lower edge times a low-pass at the upper one. At 20 that
    // is about 0.998·0.981 = 0.979, so even the middle tone loses some height. The band-stop is 1
    // minus this gain.
    const auto pass = [](double f) { return butterworthLow(10, f, 4) * butterworthLow(f, 30, 4); };
    const auto stop = [&](double f) { return 1 - pass(f); };

    EXPECT_LT(interiorError(Signal::filter(s.x, s.sum, FilterType::lowPass, 5, 0, 4), s.response(low)), 1e-5);
    EXPECT_LT(interiorError(Signal::filter(s.x, s.sum, FilterType::highPass, 5, 0, 4), s.response(high)), 1e-5);
    EXPECT_LT(interiorError(Signal::filter(s.x, s.sum, FilterType::bandPass, 10, 30, 4), s.response(pass)), 1e-5);
    // The edges are given from high to low on purpose, while the expected gain uses 10 and 30 in
    // order. Either order must give the same band.
    EXPECT_LT(interiorError(Signal::filter(s.x, s.sum, FilterType::bandStop, 30, 10, 4), s.response(stop)), 1e-5);

    // The stop band is really gone: the low-pass output is the slow tone to within 1 %.
    const V only = s.response([](double f) { return f < 5 ? 1.0 : 0.0; });
    // What remains of the other tones is about 0.5·0.0039 = 0.002 at 20 and far less at 45, well
    // inside the limit. The slow tone itself loses about one part in a million.
    EXPECT_LT(interiorError(Signal::filter(s.x, s.sum, FilterType::lowPass, 5, 0, 4), only), 0.01);
}

TEST(Signal, LowPassAboveNyquistKeepsTheInput) {
    V x = range(50, 0.1), y(50);
    // A slope, a sine and a jump on every third sample give the curve content up to high
    // frequencies. The highest, 5, is so far below the cutoff of 1e6 that the gain rounds to 1.
    for (std::size_t i = 0; i < y.size(); ++i) y[i] = 3 + 2 * x[i] + std::sin(7 * x[i]) + (i % 3 == 0 ? 0.4 : 0);
    expectNear(Signal::filter(x, y, FilterType::lowPass, 1e6, 0, 4), y, 1e-12);
}

TEST(Signal, HighPassOfALineIsZero) {
    V x = range(40, 0.5), y(40);
    // A straight line equals its own end-to-end trend, so the part that gets filtered is 0
    // throughout and the trend is not added back.
    for (std::size_t i = 0; i < y.size(); ++i) y[i] = -4 + 3 * x[i];
    expectNear(Signal::filter(x, y, FilterType::highPass, 0.2, 0, 4), V(40, 0.0), 1e-12);
}

TEST(Signal, FilterReturnsToInputOrder) {
    // Shuffled but even samples: the result follows the input order exactly.
    const V y{0.5, 2, 1, 3, 2.5, 4, 3, 6, 5, 5.5};
    // A permutation of 0 to 9. Each number serves as the x value and also picks the matching y, so
    // the rows are the sorted ones in another order.
    const std::vector<std::size_t> shuffle{3, 0, 9, 5, 1, 7, 2, 8, 4, 6};
    V sx, sy;
    for (auto i : shuffle) {
        sx.push_back(static_cast<double>(i));
        sy.push_back(y[i]);
    }
    const V sorted = Signal::filter(range(10, 1), y, FilterType::lowPass, 0.2, 0, 4);
    const V shuffled = Signal::filter(sx, sy, FilterType::lowPass, 0.2, 0, 4);
    // Output row k belongs to x = shuffle[k]. Row 0, for example, has x = 3 and must equal entry 3
    // of the sorted result.
    for (std::size_t k = 0; k < shuffle.size(); ++k) EXPECT_DOUBLE_EQ(shuffled[k], sorted[shuffle[k]]);
}

TEST(Signal, FilterOfUnevenSamplesAnswersAtTheInputX) {
    // A line passes a low-pass unchanged, whatever the grid; the values must be at the input x.
    const V x{0, 0.5, 3, 1, 4, 2.2, 6};
    // The x values are uneven and out of order, so the samples are sorted and resampled before
    // filtering, then read back at each original x. A value left at a grid position would not
    // match 1 + 2x.
    V y;
    for (double v : x) y.push_back(1 + 2 * v);
    expectNear(Signal::filter(x, y, FilterType::lowPass, 0.3, 0, 4), y, 1e-12);

    // Duplicate x merge into one sample: both rows get the same value.
    const V dx{0, 1, 1, 2, 3, 4};
    const V dy{0, 1, 3, 4, 6, 8};
    const V out = Signal::filter(dx, dy, FilterType::lowPass, 100, 0, 4);
    // The rows with x = 1 average to (1 + 3) / 2 = 2, which puts all the samples on the line y =
    // 2x. With a cutoff far above Nyquist that line must come back.
    EXPECT_DOUBLE_EQ(out[1], out[2]);
    EXPECT_NEAR(out[1], 2, 1e-12);
    EXPECT_NEAR(out[5], 8, 1e-12);
}

TEST(Signal, FilterWithDroppedPoints) {
    // A non-finite pair is left out of the filtering; its x still receives the interpolated curve,
    // and a non-finite x gets no value.
    const V x{0, 1, 2, 3, 4, std::nan(""), 6};
    const V y{0, 2, 4, std::nan(""), 8, 10, 12};
    const V out = Signal::filter(x, y, FilterType::lowPass, 100, 0, 4);
    ASSERT_EQ(out.size(), 7u);
    // The usable samples all lie on y = 2x, so the gap at x = 3 is filled with 6.
    EXPECT_NEAR(out[3], 6, 1e-12);
    EXPECT_NEAR(out[6], 12, 1e-12);
    EXPECT_TRUE(std::isnan(out[5]));

    // With no usable x there is nothing to filter, but the output keeps the input's length so that
    // rows still line up.
    const V none = Signal::filter(V(5, std::nan("")), V(5, 1.0), FilterType::lowPass, 1, 0, 4);
    ASSERT_EQ(none.size(), 5u);
    for (double v : none) EXPECT_TRUE(std::isnan(v));
}

TEST(Signal, BandStopWithoutSecondCutoffUsesTheFirstForBothEdges) {
    const V y{0.5, 2, 1, 3, 2.5, 4, 3, 6, 5, 5.5};
    // A second cutoff of 0 means none was given. The tolerance of 0 requires both calls to return
    // the same numbers.
    expectNear(Signal::filter(range(10, 1), y, FilterType::bandStop, 0.2, 0, 4),
               Signal::filter(range(10, 1), y, FilterType::bandStop, 0.2, 0.2, 4), 0);
}

namespace {

V noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    V y(n);
    // The address difference recovers the sample's index inside the range loop. The slow sine
    // gives the noise a smooth part, so a low-pass has something to keep.
    for (auto& v : y) v = u(rng) + std::sin(0.05 * static_cast<double>(&v - y.data()));
    return y;
}

}  // namespace

TEST(Signal, SpectraAndFiltersDoNotDependOnWhatRanBefore) {
    // Transforms, window weights and working arrays are kept between calls: a short curve after a
    // long one, another window or another length must give exactly what it gives alone.
    const V shortY = noise(300, 1), longY = noise(5000, 2);
    // These results are taken before the longer curves run and serve as the reference for the
    // repeats at the end.
    const auto first = Signal::spectrum(range(300, 0.5), shortY, FFTOutput::amplitude, FFTWindow::hanning);
    const V firstFilter = Signal::filter(range(300, 0.5), shortY, FilterType::lowPass, 0.1, 0, 3);
    Signal::spectrum(range(5000, 0.5), longY, FFTOutput::power, FFTWindow::hanning);
    // 301 samples pad to 512 just as 300 do but need different window weights. Weights looked up
    // by the transform's length instead of the sample count would spoil the repeat below.
    Signal::spectrum(range(301, 0.5), noise(301, 3), FFTOutput::amplitude, FFTWindow::hanning);
    Signal::filter(range(5000, 0.5), longY, FilterType::bandPass, 0.1, 0.3, 2);
    const auto again = Signal::spectrum(range(300, 0.5), shortY, FFTOutput::amplitude, FFTWindow::hanning);
    // Exact equality is intended: a leftover value from the 5000-point run would show even if it
    // changed just the last digit.
    EXPECT_EQ(again.value, first.value);
    EXPECT_EQ(again.frequency, first.frequency);
    EXPECT_EQ(Signal::filter(range(300, 0.5), shortY, FilterType::lowPass, 0.1, 0, 3), firstFilter);
}

TEST(Signal, SpectraOnManyThreadsMatchOneThread) {
    // Plans are made under a lock and run unlocked; each thread has its own working array.
    const std::vector<std::size_t> lengths{100, 256, 1000, 3000, 4096, 777};
    std::vector<Signal::Spectrum> expected;
    std::vector<V> expectedFilters;
    // The expected results are finished on this thread before the others start, and are only read
    // from then on, so they need no lock.
    for (std::size_t n : lengths) {
        expected.push_back(Signal::spectrum(range(n, 1), noise(n, 7), FFTOutput::amplitude, FFTWindow::blackman));
        expectedFilters.push_back(Signal::filter(range(n, 1), noise(n, 7), FilterType::highPass, 0.05, 0, 4));
    }
    std::vector<std::thread> threads;
    // Each thread writes to its own slot, so the counters need no lock either. They are checked
    // once all threads have been joined.
    std::vector<int> mismatches(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                // The offset t starts the threads on different lengths, so several sizes are in
                // use at once. In 20 rounds each thread meets all six lengths at least three
                // times.
                const std::size_t i = static_cast<std::size_t>(t + round) % lengths.size();
                const std::size_t n = lengths[i];
                const auto s = Signal::spectrum(range(n, 1), noise(n, 7), FFTOutput::amplitude, FFTWindow::blackman);
                const V f = Signal::filter(range(n, 1), noise(n, 7), FilterType::highPass, 0.05, 0, 4);
                if (s.value != expected[i].value || f != expectedFilters[i]) ++mismatches[static_cast<std::size_t>(t)];
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}

TEST(Signal, LongSpectrumAgainstDirectSums) {
    // 2^16 windowed samples: chosen bins against the direct sum in long double, to a relative
    // 1e-12 of the largest amplitude.
    const std::size_t n = std::size_t{1} << 16;
    const double dt = 0.001;
    V y(n);
    // The record lasts 65.536, so the tones fall at bins 50·65.536 = 3276.8 and 123.4·65.536 =
    // 8087.1, neither of them exactly on a bin.
    for (std::size_t j = 0; j < n; ++j)
        y[j] = std::sin(2 * pi * 50 * static_cast<double>(j) * dt) +
               0.25 * std::cos(2 * pi * 123.4 * static_cast<double>(j) * dt);
    const auto s = Signal::spectrum(range(n, dt), y, FFTOutput::amplitude, FFTWindow::hanning);
    ASSERT_EQ(s.value.size(), n / 2 + 1);
    long double mean = 0;
    for (double v : y) mean += v;
    mean /= n;
    long double s1 = 0;
    std::vector<long double> centred(n);
    for (std::size_t j = 0; j < n; ++j) {
        // Hanning weights in long double, again with n - 1 so that both ends are 0. Their sum
        // divides the amplitudes below.
        const long double w = 0.5L - 0.5L * std::cos(2 * std::numbers::pi_v<long double> * j / (n - 1));
        s1 += w;
        centred[j] = (y[j] - mean) * w;
    }
    // Bin 0 holds the mean and is skipped, so the error scale comes from the tones.
    const double largest = *std::max_element(s.value.begin() + 1, s.value.end());
    EXPECT_NEAR(largest, 1.0, 0.2);  // the unit sine, between bins 3276 and 3277
    // The bins cover the low end, both sides of the main tone, the weaker tone at 8087, an empty
    // stretch, and the last two, where the doubling stops.
    for (std::size_t k : {std::size_t{1}, std::size_t{2}, std::size_t{3277}, std::size_t{3276}, std::size_t{8087},
                          std::size_t{20000}, n / 2 - 1, n / 2}) {
        std::complex<long double> sum = 0;
        for (std::size_t j = 0; j < n; ++j)
            sum += centred[j] *
                   std::polar(1.0L, -2 * std::numbers::pi_v<long double> * static_cast<long double>((j * k) % n) / n);
        const long double c = k == n / 2 ? 1 : 2;
        EXPECT_NEAR(s.value[k], static_cast<double>(c * std::abs(sum) / s1), 1e-12 * largest) << k;
    }
}

TEST(Signal, SpectrumOfAFlawedLongCurveIsThatOfItsPreparedSamples) {
    // The one-pass check of long curves must notice a flaw wherever it sits (in a vector pair, at a
    // block edge, at the very end) and hand the curve to uniform() as before.
    struct Flaw {
        const char* name;
        std::size_t at;
        int kind;  // 0 NaN y, 1 infinite x, 2 step 5 % long, 3 x repeated, 4 x going back
    };
    // The positions include the first and last samples and places around 2048 and 4096. The last
    // flaw alone sits at index 0, where there is no previous sample to compare with.
    const Flaw flaws[] = {{"nanY", 3001, 0},   {"infiniteX", 2049, 1},    {"longStep", 4097, 2}, {"repeatedX", 2048, 3},
                          {"backwards", 1, 4}, {"lastLongStep", 4999, 2}, {"firstNaN", 0, 0}};
    for (const Flaw& flaw : flaws) {
        V x = range(5000, 0.01), y = noise(5000, 4);
        switch (flaw.kind) {
            case 0:
                y[flaw.at] = std::nan("");
                break;
            case 1:
                x[flaw.at] = std::numeric_limits<double>::infinity();
                break;
            case 2:
                // Shifting all later points makes one step 0.0105 and leaves the rest at 0.01.
                // Moving a single point would also have shortened the step after it.
                for (std::size_t i = flaw.at; i < x.size(); ++i) x[i] += 0.0005;
                break;
            case 3:
                x[flaw.at] = x[flaw.at - 1];
                break;
            case 4:
                // For the flaw at index 1 this puts x at -0.001, ahead of the first sample, so
                // sorting has to change the order.
                x[flaw.at] = x[flaw.at - 1] - 0.001;
                break;
        }
        const Signal::Uniform u = Signal::uniform(x, y);
        const auto direct = Signal::spectrum(x, y, FFTOutput::amplitude, FFTWindow::hamming);
        const auto prepared = Signal::spectrum(u.x, u.y, FFTOutput::amplitude, FFTWindow::hamming);
        // The samples from uniform() are already even, so preparing them once more inside spectrum
        // must change nothing, and the two paths can be compared exactly.
        EXPECT_EQ(direct.value, prepared.value) << flaw.name;
        EXPECT_EQ(direct.frequency, prepared.frequency) << flaw.name;
    }
    // Steps within 1 % of the mean are even: the samples are used as they are, not resampled.
    V x = range(5000, 0.01);
    // Steps now alternate between 0.01009 and 0.00991, each about 0.9 % away from the mean and
    // just inside the limit.
    for (std::size_t i = 1; i < x.size(); i += 2) x[i] += 0.00009;
    EXPECT_FALSE(Signal::uniform(x, noise(5000, 4)).resampled);
    const auto s = Signal::spectrum(x, noise(5000, 4), FFTOutput::amplitude, FFTWindow::hamming);
    // The step used is the whole span divided by the 4999 intervals, and 5000 samples pad to 8192.
    // Taking the first step alone would put the frequencies about 0.9 % too low.
    EXPECT_DOUBLE_EQ(s.frequency[1], 1 / (8192 * ((x.back() - x.front()) / 4999)));
}

}  // namespace signal_test
