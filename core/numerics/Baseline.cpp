// The five baseline methods, the banded solver behind asymmetric least squares, and the
// transmittance guess that presets the peaks-down option.
#include "core/numerics/Baseline.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "core/model/AnalysisParameters.hpp"
#include "core/model/HugePages.hpp"
#include "core/model/TaskControl.hpp"
#include "core/model/UnicodeText.hpp"
#include "core/numerics/Interpolation.hpp"
#include "core/numerics/Numerics.hpp"

namespace lumetrax {

namespace {

int clampedInt(std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

BaselineOptions baselineOptions(const AnalysisParameters& p) {
    BaselineOptions o(p.baselineMethod, std::pow(10.0, static_cast<double>(p.lambdaExponent)), p.asymmetry, 10,
                      clampedInt(p.baselineOrder), clampedInt(p.endpointCount), p.peaksDown);
    o.anchors = AnalysisParameters::parseNumbers(p.baselineAnchors);
    return o;
}

namespace Baseline {

namespace {

using Values = std::vector<double>;

Values prefix(std::span<const double> v, std::size_t n) {
    return Values(v.begin(), v.begin() + n);
}

double meanOf(std::span<const double> v, std::size_t from, std::size_t count) {
    double sum = 0;
    for (std::size_t i = from; i < from + count; ++i) sum += v[i];
    return sum / static_cast<double>(count);
}

// Scratch arrays of the banded solve, kept across the reweighting passes so that a long curve is
// not allocated again on every pass. The factors live on huge pages: filling fresh memory page by
// 4 KiB page cost more than the solve itself on a long curve.
struct BandedWork {
    std::vector<double, HugePageAllocator<double>> D, L1, L2;
    Values z;
};

// LDLᵀ of the symmetric pentadiagonal matrix whose bands and right side the accessor gives
// (d(i), e(i), f(i), b(i); m ≥ 3), then the two triangular substitutions; false on a pivot that is
// not positive and finite or a non-finite solution. The accessor lets the asymmetric least-squares
// passes form their bands on the fly instead of holding them as arrays.
//
// Each step of the factorisation waits on the previous pivot, so the loop is bound by latency, not
// arithmetic. Two choices shorten that chain: the products L1²·D and L2·L1·D are taken as L1·g and
// L2·g with g = L1·D the numerator already at hand (equal up to rounding), and the forward
// substitution runs in the factorisation loop, the division by the pivots in the backward one.
template <class Bands>
bool solveBanded(std::size_t m, const Bands& bands, BandedWork& work) {
    work.D.resize(m);
    work.L1.resize(m - 1);
    work.L2.resize(m - 2);
    work.z.resize(m);
    double* D = work.D.data();
    double* L1 = work.L1.data();
    double* L2 = work.L2.data();
    double* z = work.z.data();
    double gPrev = 0;  // L1[i − 1]·D[i − 1]
    for (std::size_t i = 0; i < m; ++i) {
        double di = bands.d(i);
        double zi = bands.b(i);
        if (i >= 2) {
            di -= L2[i - 2] * bands.f(i - 2);
            zi -= L2[i - 2] * z[i - 2];
        }
        if (i >= 1) {
            di -= L1[i - 1] * gPrev;
            zi -= L1[i - 1] * z[i - 1];
        }
        if (!(di > 0) || !std::isfinite(di)) return false;
        D[i] = di;
        z[i] = zi;
        if (i + 1 < m) {
            double g = bands.e(i);
            if (i >= 1) g -= L2[i - 1] * gPrev;
            L1[i] = g / di;
            gPrev = g;
        }
        if (i + 2 < m) L2[i] = bands.f(i) / di;
    }
    for (std::size_t k = m; k-- > 0;) {
        double zk = z[k] / D[k];
        if (k + 1 < m) zk -= L1[k] * z[k + 1];
        if (k + 2 < m) zk -= L2[k] * z[k + 2];
        if (!std::isfinite(zk)) return false;
        z[k] = zk;
    }
    return true;
}

struct SpanBands {
    std::span<const double> d_, e_, f_, b_;
    double d(std::size_t i) const { return d_[i]; }
    double e(std::size_t i) const { return e_[i]; }
    double f(std::size_t i) const { return f_[i]; }
    double b(std::size_t i) const { return b_[i]; }
};

// λ·DᵀD plus the weights, DᵀD of the second-difference operator having the bands
// 1, 5, 6, …, 6, 5, 1 (1, 4, 1 for three samples), −2, −4, …, −4, −2 and 1, …, 1. A weight is
// stored as its kind (0: the initial 1, 1: p, 2: 1 − p), a byte instead of a double per sample.
struct AlsBands {
    std::span<const double> y;
    const std::uint8_t* kind;
    double lambda, p;
    std::size_t last;  // m − 1

    // By kind: the initial 1, p, 1 − p; looked up rather than branched on, as the kinds of a noisy
    // curve follow no pattern a branch predictor could learn.
    std::array<double, 3> weights;

    double weight(std::size_t i) const { return weights[kind[i]]; }
    double mainBand(std::size_t i) const {
        if (i == 0 || i == last) return 1;
        if (last == 2) return 4;
        return (i == 1 || i + 1 == last) ? 5 : 6;
    }
    double d(std::size_t i) const { return weight(i) + lambda * mainBand(i); }
    double e(std::size_t i) const { return lambda * ((i == 0 || i + 1 == last) ? -2.0 : -4.0); }
    double f(std::size_t) const { return lambda * 1.0; }
    double b(std::size_t i) const { return weight(i) * y[i]; }
};

Values dispatch(const Values& x, const Values& y, const BaselineOptions& o) {
    switch (o.method) {
        case BaselineMethod::asymmetricLeastSquares:
            return als(y, o.lambda, o.asymmetry, o.iterations);
        case BaselineMethod::iterativePolynomial:
            return modPoly(x, y, o.polynomialOrder, 200, 1e-4);
        case BaselineMethod::endpoints:
            return endpoints(x, y, o.endpointCount);
        case BaselineMethod::shirley:
            return shirley(x, y, o.endpointCount, 100);
        case BaselineMethod::anchors:
            return anchored(x, y, o.anchors, std::max(0, o.endpointCount / 2));
    }
    return y;
}

Values computeFinite(const Values& x, const Values& y, const BaselineOptions& options) {
    std::size_t n = y.size();
    if (n < 3) return y;
    double s = options.peaksDown ? -1.0 : 1.0;
    Values ys(n);
    for (std::size_t i = 0; i < n; ++i) ys[i] = s * y[i];
    Values result = dispatch(x, ys, options);
    for (double& v : result) v *= s;
    return result;
}

}  // namespace

std::vector<double> compute(std::span<const double> x, std::span<const double> y, const BaselineOptions& options) {
    std::size_t n = std::min(x.size(), y.size());
    std::vector<std::size_t> kept;
    kept.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i])) kept.push_back(i);
    if (kept.size() == n) return computeFinite(prefix(x, n), prefix(y, n), options);

    Values xs, ys;
    xs.reserve(kept.size());
    ys.reserve(kept.size());
    for (std::size_t i : kept) {
        xs.push_back(x[i]);
        ys.push_back(y[i]);
    }
    Values partial = computeFinite(xs, ys, options);
    Values result(n, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t k = 0; k < kept.size() && k < partial.size(); ++k) result[kept[k]] = partial[k];
    return result;
}

std::optional<CellBaseline> compute(const CurveCells& curve, const BaselineOptions& options) {
    const std::size_t n = curve.rows();
    // The routine's own copies of x and y, read from the cells.
    Values xs = reservedForFilling<double>(n), ys = reservedForFilling<double>(n);
    bool whole = true;
    for (std::size_t r = 0; r < n; ++r) {
        const double x = curve.x(r), y = curve.y(r);
        whole &= std::isfinite(x) && std::isfinite(y);
        xs.push_back(x);
        ys.push_back(y);
    }
    if (!whole) return std::nullopt;
    const Values b = computeFinite(xs, ys, options);
    CellBaseline out;
    out.baseline = reservedForFilling<std::optional<double>>(n);
    out.corrected = reservedForFilling<std::optional<double>>(n);
    const std::size_t m = std::min(n, b.size());
    for (std::size_t i = 0; i < m; ++i) {
        out.baseline.push_back(resultCell(b[i]));
        out.corrected.push_back(resultCell(ys[i] - b[i]));
    }
    out.baseline.resize(n);
    out.corrected.resize(n);
    return out;
}

std::vector<double> als(std::span<const double> y, double lambda, double p, int iterations) {
    std::size_t m = y.size();
    Values z = reservedForFilling<double>(m);
    z.assign(y.begin(), y.end());
    if (m < 3) return z;
    double lam = std::max(lambda, 0.0);
    double asym = std::clamp(p, 1e-6, 0.5);

    std::vector<std::uint8_t> kind(m, 0);
    AlsBands bands{y, kind.data(), lam, asym, m - 1, {1.0, asym, 1 - asym}};
    BandedWork work;
    work.z = reservedForFilling<double>(m);
    int passes = std::max(iterations, 1);
    for (int pass = 1;; ++pass) {
        TaskControl::check();
        if (!solveBanded(m, bands, work)) break;
        std::swap(z, work.z);
        bool changed = false;
        for (std::size_t i = 0; i < m; ++i) {
            double nw = z[i] < y[i] ? asym : 1 - asym;
            std::uint8_t nk = z[i] < y[i] ? 1 : 2;
            if (nw != bands.weight(i)) changed = true;
            kind[i] = nk;
        }
        if (!changed || pass >= passes) break;
    }
    return z;
}

std::optional<std::vector<double>> solvePentadiagonal(std::span<const double> d, std::span<const double> e,
                                                      std::span<const double> f, std::span<const double> b) {
    std::size_t m = d.size();
    if (m <= 2 || e.size() != m - 1 || f.size() != m - 2 || b.size() != m) return std::nullopt;
    BandedWork work;
    if (!solveBanded(m, SpanBands{d, e, f, b}, work)) return std::nullopt;
    return std::move(work.z);
}

std::vector<double> modPoly(std::span<const double> x, std::span<const double> y, int order, int maxIterations,
                            double tolerance) {
    std::size_t n = std::min(x.size(), y.size());
    if (static_cast<std::int64_t>(order) + 1 >= static_cast<std::int64_t>(n)) return Values(y.begin(), y.end());

    auto [minIt, maxIt] = std::minmax_element(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
    double xmin = *minIt, span = *maxIt - xmin;
    Values t(n);
    for (std::size_t i = 0; i < n; ++i)
        t[i] = span > 0 ? 2 * (x[i] - xmin) / span - 1 : 2 * static_cast<double>(i) / static_cast<double>(n - 1) - 1;

    Values w = prefix(y, n), r = w;
    int k = std::clamp(order, 0, 8);
    for (int pass = 1; pass <= maxIterations; ++pass) {
        TaskControl::check();
        auto c = Numerics::polyFitNormal(t, w, k);
        if (!c) break;
        for (std::size_t i = 0; i < n; ++i) {
            double v = 0;
            for (std::size_t j = c->size(); j-- > 0;) v = v * t[i] + (*c)[j];
            r[i] = v;
        }
        double s = 0, total = 0;
        for (std::size_t i = 0; i < n; ++i) {
            double old = w[i];
            w[i] = std::min(w[i], r[i]);
            s += (w[i] - old) * (w[i] - old);
            total += old * old;
        }
        if (total == 0 || std::sqrt(s / total) < tolerance) break;
    }
    return r;
}

std::vector<double> endpoints(std::span<const double> x, std::span<const double> y, int count) {
    std::size_t n = std::min(x.size(), y.size());
    if (n < 2) return Values(y.begin(), y.end());
    std::size_t k = static_cast<std::size_t>(std::max<std::int64_t>(1, std::min<std::int64_t>(n / 2, count)));
    double x1 = meanOf(x, 0, k), y1 = meanOf(y, 0, k);
    double x2 = meanOf(x, n - k, k), y2 = meanOf(y, n - k, k);
    if (x1 == x2) return Values(n, (y1 + y2) / 2);
    Values out(n);
    double slope = (y2 - y1) / (x2 - x1);
    for (std::size_t i = 0; i < n; ++i) out[i] = y1 + slope * (x[i] - x1);
    return out;
}

std::vector<double> shirley(std::span<const double> x, std::span<const double> y, int count, int maxIterations) {
    std::size_t n = std::min(x.size(), y.size());
    if (n < 3) return prefix(y, n);
    std::size_t k = static_cast<std::size_t>(std::max<std::int64_t>(1, std::min<std::int64_t>(n / 4, count)));
    double a = meanOf(y, 0, k), b = meanOf(y, n - k, k);

    // Work in processing order (from the lower end), so that the walk is always ascending here.
    Values xs = prefix(x, n), ys = prefix(y, n);
    bool reversed = !(a <= b);
    if (reversed) {
        std::reverse(xs.begin(), xs.end());
        std::reverse(ys.begin(), ys.end());
    }
    double lo = std::min(a, b), hi = std::max(a, b);
    double stopBelow = std::fabs(hi) >= 1 ? 1e-9 * std::fabs(hi) : 1e-9;
    Values background(n, lo), area(n);
    for (int pass = 0; pass < maxIterations; ++pass) {
        TaskControl::check();
        area[0] = 0;
        for (std::size_t j = 1; j < n; ++j)
            area[j] = area[j - 1] +
                      std::fabs(xs[j] - xs[j - 1]) *
                          (std::max(ys[j] - background[j], 0.0) + std::max(ys[j - 1] - background[j - 1], 0.0)) / 2;
        double total = area[n - 1];
        if (!(total > 0)) break;
        double delta = 0;
        for (std::size_t j = 0; j < n; ++j) {
            double nb = lo + (hi - lo) * area[j] / total;
            delta = std::max(delta, std::fabs(nb - background[j]));
            background[j] = nb;
        }
        if (delta < stopBelow) break;
    }
    if (reversed) std::reverse(background.begin(), background.end());
    return background;
}

std::vector<double> anchored(std::span<const double> x, std::span<const double> y, std::span<const double> anchors,
                             int halfWidth) {
    std::size_t n = std::min(x.size(), y.size());
    if (n == 0) return {};
    auto [minIt, maxIt] = std::minmax_element(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
    double xmin = *minIt, xmax = *maxIt;

    Values sorted;
    for (double a : anchors)
        if (xmin <= a && a <= xmax) sorted.push_back(a);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

    std::size_t half = static_cast<std::size_t>(std::max(halfWidth, 0));
    Values px, py;
    for (double a : sorted) {
        std::size_t nearest = 0;
        double best = std::fabs(x[0] - a);
        for (std::size_t i = 1; i < n; ++i) {
            double dist = std::fabs(x[i] - a);
            if (dist < best) {
                best = dist;
                nearest = i;
            }
        }
        std::size_t from = nearest > half ? nearest - half : 0;
        std::size_t to = std::min(n - 1, nearest + std::min(half, n));
        px.push_back(x[nearest]);
        py.push_back(meanOf(y, from, to - from + 1));
    }

    // Stable by x, then the first of each run of equal x (two anchors nearest the same sample).
    std::vector<std::size_t> order(px.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return px[a] < px[b]; });
    Values kx, ky;
    for (std::size_t i : order) {
        if (!kx.empty() && kx.back() == px[i]) continue;
        kx.push_back(px[i]);
        ky.push_back(py[i]);
    }

    std::size_t count = kx.size();
    if (count == 0) return prefix(y, n);
    if (count == 1) return Values(n, ky[0]);
    auto line = [&](std::size_t i, std::size_t j, double at) {
        return ky[i] + (ky[j] - ky[i]) / (kx[j] - kx[i]) * (at - kx[i]);
    };
    std::optional<Interpolation::Spline> spline;
    if (count >= 3) spline = Interpolation::naturalSpline(kx, ky);
    Values out(n);
    for (std::size_t i = 0; i < n; ++i) {
        double at = x[i];
        if (at < kx.front()) {
            out[i] = line(0, 1, at);
        } else if (at > kx.back()) {
            out[i] = line(count - 2, count - 1, at);
        } else if (spline) {
            out[i] = spline->value(at);
        } else {
            out[i] = line(0, 1, at);
        }
    }
    return out;
}

bool looksLikeTransmittance(std::string_view name, std::string_view units) {
    std::string text(name);
    text += ' ';
    text += units;
    std::string lower = UnicodeText::lowercased(text);
    for (std::string_view key : {"transmit", "%t", "透过", "透過"})
        if (lower.find(key) != std::string::npos) return true;
    return false;
}

}  // namespace Baseline
}  // namespace lumetrax
