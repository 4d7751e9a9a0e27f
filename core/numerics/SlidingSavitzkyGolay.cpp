// Order-2 Savitzky-Golay by running window moments, re-anchored to bound the rounding drift.
#include "core/numerics/SlidingSavitzkyGolay.hpp"

#include <algorithm>
#include <cmath>

#include "core/numerics/Numerics.hpp"

namespace lumetrax::SlidingSavitzkyGolay {

namespace {

// Below this window the direct convolution is as cheap as the running sums.
constexpr std::size_t kDirectWindow = 63;

struct Moments {
    double s0 = 0, s1 = 0, s2 = 0;  // Σ v, Σ j·v, Σ j²·v over offsets j = −h … h
};

Moments momentsAt(std::span<const double> v, std::size_t centre, std::size_t half) {
    Moments m;
    for (std::size_t k = centre - half; k <= centre + half; ++k) {
        double j = static_cast<double>(k) - static_cast<double>(centre);
        m.s0 += v[k];
        m.s1 += j * v[k];
        m.s2 += j * j * v[k];
    }
    return m;
}

// The least-squares parabola through values[start, start + w), evaluated at positions `from` …
// `to` − 1; the window's abscissae are mapped to [−1, 1] for conditioning.
void fitEnd(std::span<const double> values, std::size_t start, std::size_t w, std::size_t from, std::size_t to,
            std::vector<double>& out) {
    double h = static_cast<double>(w / 2);
    std::vector<double> t(w);
    for (std::size_t k = 0; k < w; ++k) t[k] = (static_cast<double>(k) - h) / h;
    auto c = Numerics::polyFitNormal(t, values.subspan(start, w), 2);
    if (!c) return;  // a failed fit keeps the input values, as the direct kernel does
    for (std::size_t i = from; i < to; ++i) {
        double u = (static_cast<double>(i - start) - h) / h;
        out[i] = (*c)[0] + u * ((*c)[1] + u * (*c)[2]);
    }
}

}  // namespace

std::vector<double> quadratic(std::span<const double> values, int window) {
    std::size_t n = values.size();
    std::vector<double> out(values.begin(), values.end());
    if (n <= 2) return out;
    std::size_t w = static_cast<std::size_t>(std::max(window, 3)) | 1u;
    if (n < w) w = (n % 2 == 1) ? n : n - 1;
    if (w <= 2) return out;

    double largest = 0;
    for (double v : values) largest = std::max(largest, std::fabs(v));
    double cube = static_cast<double>(w) * static_cast<double>(w) * static_cast<double>(w);
    if (w <= kDirectWindow || !std::isfinite(largest) || largest * cube > 1e300)
        return Numerics::savitzkyGolay(values, static_cast<int>(w), 2);

    // Centred windows: the order-2 smoothing weights are (3(3h² + 3h − 1) − 15 j²) / ((2h − 1)(2h + 1)(2h + 3))
    // for offsets j = −h … h, so each value needs only Σ v and Σ j²·v; Σ j·v carries the update.
    std::size_t half = w / 2;
    double h = static_cast<double>(half);
    double a = 3 * (3 * h * h + 3 * h - 1);
    double norm = (2 * h - 1) * (2 * h + 1) * (2 * h + 3);
    double head = h + 1, tail = h * h, headSq = (h + 1) * (h + 1);
    Moments m;
    std::size_t sinceAnchor = w;
    for (std::size_t i = half; i + half < n; ++i) {
        if (sinceAnchor >= w) {
            m = momentsAt(values, i, half);
            sinceAnchor = 0;
        }
        out[i] = (a * m.s0 - 15 * m.s2) / norm;
        if (i + half + 1 < n) {
            double leaving = values[i - half], entering = values[i + half + 1];
            Moments next;
            next.s0 = m.s0 - leaving + entering;
            next.s1 = m.s1 - m.s0 + head * leaving + h * entering;
            next.s2 = m.s2 - 2 * m.s1 + m.s0 - headSq * leaving + tail * entering;
            m = next;
            ++sinceAnchor;
        }
    }
    fitEnd(values, 0, w, 0, half, out);
    fitEnd(values, n - w, w, n - half, n, out);
    return out;
}

}  // namespace lumetrax::SlidingSavitzkyGolay
