// Histogram binning, automatic bin counts (Freedman–Diaconis, Sturges), the shared quantile and the
// normal and log-normal curves over the bars.
#include "core/analysis/Histogram.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/model/AxisScale.hpp"
#include "core/model/TaskControl.hpp"
#include "core/numerics/Moments.hpp"

namespace lumetrax::Histogram {

namespace {

constexpr double kSqrt2Pi = 2.5066282746310002;
constexpr double kInf = std::numeric_limits<double>::infinity();

std::vector<double> finiteValues(std::span<const double> values) {
    std::vector<double> out;
    out.reserve(values.size());
    for (double v : values)
        if (std::isfinite(v)) out.push_back(v);
    return out;
}

// The gap between neighbouring doubles at magnitude m (m ≥ 0; beyond the largest double, there).
double spacingAt(double m) {
    m = std::min(m, std::numeric_limits<double>::max());
    const double up = std::nextafter(m, kInf) - m;
    return std::isfinite(up) ? up : m - std::nextafter(m, 0.0);
}

// The smallest step of the 1-2-5 series that is at least x (x > 0).
double niceAtLeast(double x) {
    const double p = std::pow(10.0, std::floor(std::log10(x)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (p * m >= x) return p * m;
    return 20 * p;
}

// Order statistics of the finite values in [lo, hi] at ascending ranks (all below n, the count of
// finite values), without copying every value: the values are counted into buckets of equal
// width, and only those of the buckets holding a wanted rank are gathered and selected. Buckets
// are intervals of values, so a rank within a bucket is its rank among the gathered values less
// the values of the buckets below that were not gathered. Heavily clustered data may gather
// almost everything; that costs what a full copy would.
std::vector<double> orderStatistics(std::span<const double> values, double lo, double hi,
                                    const std::vector<std::size_t>& ranks) {
    constexpr std::size_t buckets = 1 << 16;
    // Halves keep the differences finite across the whole range of doubles; rounding them keeps
    // the order, which is all the buckets need.
    double scale = static_cast<double>(buckets) / (0.5 * hi - 0.5 * lo);
    if (!std::isfinite(scale)) scale = 0;
    const auto bucketOf = [&](double x) {
        const double t = (0.5 * x - 0.5 * lo) * scale;
        return t >= static_cast<double>(buckets - 1) ? buckets - 1 : static_cast<std::size_t>(t);
    };
    std::vector<std::size_t> counts(buckets, 0);
    for (double x : values)
        if (std::isfinite(x)) ++counts[bucketOf(x)];

    // The bucket of every rank, and how many values lie in the buckets below it.
    std::vector<std::size_t> rankBucket(ranks.size()), below(ranks.size());
    std::size_t cumulative = 0, r = 0;
    for (std::size_t b = 0; b < buckets && r < ranks.size(); ++b) {
        while (r < ranks.size() && ranks[r] < cumulative + counts[b]) {
            rankBucket[r] = b;
            below[r] = cumulative;
            ++r;
        }
        cumulative += counts[b];
    }
    std::vector<char> wanted(buckets, 0);
    std::size_t gatheredCount = 0;
    for (std::size_t b : rankBucket)
        if (!wanted[b]) {
            wanted[b] = 1;
            gatheredCount += counts[b];
        }
    std::vector<double> gathered;
    gathered.reserve(gatheredCount);
    for (double x : values)
        if (std::isfinite(x) && wanted[bucketOf(x)]) gathered.push_back(x);

    std::vector<double> out(ranks.size());
    for (std::size_t k = 0; k < ranks.size(); ++k) {
        // Values of wanted buckets below this rank's bucket are among the gathered ones.
        std::size_t gatheredBelow = 0;
        for (std::size_t b = 0; b < rankBucket[k]; ++b) gatheredBelow += wanted[b] ? counts[b] : 0;
        const std::size_t local = ranks[k] - (below[k] - gatheredBelow);
        const auto at = gathered.begin() + static_cast<std::ptrdiff_t>(local);
        std::nth_element(gathered.begin(), at, gathered.end());
        out[k] = *at;
    }
    return out;
}

}  // namespace

std::vector<double> Bins::centers() const {
    std::vector<double> c;
    if (edges.size() < 2) return c;
    c.reserve(edges.size() - 1);
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) c.push_back((edges[i] + edges[i + 1]) * 0.5);
    return c;
}

double Bins::width() const {
    return edges.size() < 2 ? 1.0 : edges[1] - edges[0];
}

double quantile(std::span<const double> sorted, double q) {
    const std::size_t m = sorted.size();
    if (m == 0) return 0;
    const double h = static_cast<double>(m - 1) * q;
    const double fl = std::floor(h);
    // q outside [0, 1] stays on the data rather than reading past either end.
    if (!(fl >= 0)) return sorted.front();
    if (fl >= static_cast<double>(m - 1)) return sorted.back();
    const auto i = static_cast<std::size_t>(fl);
    const double f = h - fl;
    return (1 - f) * sorted[i] + f * sorted[i + 1];
}

double selectQuantile(std::vector<double>& v, double q) {
    const std::size_t m = v.size();
    const double h = static_cast<double>(m - 1) * q;
    const double fl = std::clamp(std::floor(h), 0.0, static_cast<double>(m - 1));
    const auto i = static_cast<std::size_t>(fl);
    const auto at = v.begin() + static_cast<std::ptrdiff_t>(i);
    std::nth_element(v.begin(), at, v.end());
    if (i + 1 >= m) return *at;
    const double pair[2] = {*at, *std::min_element(at + 1, v.end())};
    return quantile(pair, h - fl);
}

std::int64_t autoBinCount(std::span<const double> values) {
    double min = kInf, max = -kInf;
    std::size_t n = 0;
    for (double x : values) {
        if (!std::isfinite(x)) continue;
        ++n;
        min = std::min(min, x);
        max = std::max(max, x);
    }
    if (n <= 1 || !(min < max)) return 1;
    const double h1 = static_cast<double>(n - 1) * 0.25, h3 = static_cast<double>(n - 1) * 0.75;
    const auto i1 = static_cast<std::size_t>(h1), i3 = static_cast<std::size_t>(h3);
    std::vector<std::size_t> ranks{i1, std::min(i1 + 1, n - 1), i3, std::min(i3 + 1, n - 1)};
    std::sort(ranks.begin(), ranks.end());
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    const std::vector<double> order = orderStatistics(values, min, max, ranks);
    const auto at = [&](std::size_t rank) {
        return order[static_cast<std::size_t>(std::lower_bound(ranks.begin(), ranks.end(), rank) - ranks.begin())];
    };
    // The shared rule, applied to the two order statistics around each position.
    const auto quartile = [&](std::size_t i, double h) {
        const double pair[2] = {at(i), at(std::min(i + 1, n - 1))};
        return quantile(pair, h - static_cast<double>(i));
    };
    const double iqr = quartile(i3, h3) - quartile(i1, h1);
    const double sturges = std::ceil(std::log2(static_cast<double>(n)) + 1);
    if (!(iqr > 0)) return std::max<std::int64_t>(1, static_cast<std::int64_t>(sturges));
    const double h = 2 * iqr * std::pow(static_cast<double>(n), -1.0 / 3.0);
    const double count = std::ceil((max - min) / h);
    // A spread that overflows counts as wide; inf/inf (both overflowing) as undecided.
    if (std::isnan(count)) return 1;
    return static_cast<std::int64_t>(std::clamp(count, 1.0, 200.0));
}

Bins bin(std::span<const double> values, std::optional<std::int64_t> count) {
    TaskControl::check();
    // The values are read in place, once for the extremes and once for the counts, rather than
    // copied: a histogram of millions of values is bound by memory traffic.
    double lo = kInf, hi = -kInf;
    for (double x : values) {
        if (!std::isfinite(x)) continue;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    if (!(lo <= hi)) return {{0, 1}, {0}};
    const std::int64_t k = count ? std::min(*count, maxBinCount) : autoBinCount(values);

    double span = 1;
    if (hi > lo)
        span = hi - lo;
    else if (0.1 * std::fabs(lo) > 1)
        span = 0.1 * std::fabs(lo);
    // Values of opposite sign near the largest double: no width can be formed, so no bins.
    if (!std::isfinite(span)) return {};

    double w = AxisScale::niceStep(span, std::max<std::int64_t>(k, 1));
    // A width finer than the doubles at the data's magnitude would leave the edges standing still
    // (or stepping unevenly by whole ulps): widen it to a round width they can resolve.
    const double resolution = 8 * spacingAt(std::max(std::fabs(lo), std::fabs(hi)) + span);
    if (!(w >= resolution)) w = niceAtLeast(resolution);

    const double start = w * std::floor(lo / w);
    const double limit = hi + 1e-9 * w;
    Bins bins;
    if (!(start <= limit)) {
        bins.edges = {start, start + w};
    } else {
        // The number of bins the additions make in exact arithmetic: it bounds the loop.
        const double exactBins = std::floor((limit - start) / w) + 1;
        const double maxBins = 4.0 * static_cast<double>(maxBinCount);
        const auto nBins = static_cast<std::size_t>(std::min(exactBins, maxBins));
        bins.edges.reserve(nBins + 2);
        bins.edges.push_back(start);
        // Each addition rounds once; where the rounding could add up to a visible part of a bin
        // (a width close to the spacing of the doubles), every edge is formed directly instead.
        const double drift = static_cast<double>(nBins) * spacingAt(std::fabs(start) + (exactBins + 1) * w);
        if (drift <= 1e-6 * w) {
            double e = start;
            while (bins.edges.size() < nBins + 2) {
                e += w;
                bins.edges.push_back(e);
                if (e > limit) break;
            }
        } else {
            for (std::size_t i = 1; i <= nBins; ++i) bins.edges.push_back(start + static_cast<double>(i) * w);
        }
    }
    if (!std::isfinite(bins.edges.back())) return {};

    const std::size_t nb = bins.edges.size() - 1;
    bins.counts.assign(nb, 0);
    const double last = static_cast<double>(nb - 1);
    for (double x : values) {
        if (!std::isfinite(x)) continue;
        const double index = std::clamp(std::floor((x - start) / w), 0.0, last);
        ++bins.counts[static_cast<std::size_t>(index)];
    }
    return bins;
}

DistributionFit fit(std::span<const double> values) {
    const std::vector<double> v = finiteValues(values);
    DistributionFit f;
    f.n = static_cast<std::int64_t>(v.size());
    // An estimate that cannot be formed (no value; fewer than two for a spread) is 0.
    const auto estimate = [](const Moments& m, double& mean, double& sd) {
        mean = m.count > 0 ? m.mean() : 0;
        sd = m.count > 1 ? std::sqrt(m.variance()) : 0;
    };
    estimate(Moments::of(v), f.mean, f.sd);
    std::vector<double> logs;
    for (double x : v)
        if (x > 0) logs.push_back(std::log(x));
    estimate(Moments::of(logs), f.mu, f.sigma);
    return f;
}

std::optional<double> curve(Distribution d, const DistributionFit& fit, double binWidth, double x) {
    const double scale = static_cast<double>(fit.n) * binWidth;
    switch (d) {
        case Distribution::none:
            return std::nullopt;
        case Distribution::normal: {
            if (!(fit.sd > 0)) return std::nullopt;
            const double z = (x - fit.mean) / fit.sd;
            return scale * std::exp(-z * z / 2) / (fit.sd * kSqrt2Pi);
        }
        case Distribution::logNormal: {
            if (!(x > 0)) return 0.0;
            if (!(fit.sigma > 0)) return std::nullopt;
            const double z = (std::log(x) - fit.mu) / fit.sigma;
            return scale * std::exp(-z * z / 2) / (fit.sigma * x * kSqrt2Pi);
        }
    }
    return std::nullopt;
}

}  // namespace lumetrax::Histogram
