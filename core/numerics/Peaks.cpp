// The peak search: preparation, candidates with prominence and half-width, selection by
// separation, refinement, and shoulders from the curvature.
//
// Every step that a literal reading would make quadratic in the curve length is answered by a
// structure with the same result: the bases by monotone stacks, the half-level crossings by a
// minimum tree, the separation by an ordered set, the quiet points by sorted x, and the wide
// smoothing windows by running moments.
#include "core/numerics/Peaks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numbers>
#include <set>

#include "core/numerics/Numerics.hpp"
#include "core/numerics/SlidingSavitzkyGolay.hpp"

namespace lumetrax::PeakFinder {

namespace {

using Values = std::vector<double>;
using Index = std::int64_t;

struct Cand {
    Index i = 0;
    double prom = 0;
    double fwhm = 0;
};

Values smooth(std::span<const double> v, Index window) {
    Index w = std::min<Index>(window, static_cast<Index>(v.size()));
    return SlidingSavitzkyGolay::quadratic(v, static_cast<int>(w));
}

// Odd-ised as the search wants it: the lowest bit set.
Index withLowBit(Index v) {
    return v | 1;
}

// For each index k, the minimum over the run of indices next to k (on one side) whose values stay
// ≤ v[k], and v[k] itself: the base of k on that side. The stack holds the chain of previous
// strictly greater values, each with the minimum of the stretch it ends.
Values basesFrom(const Values& v, bool leftward) {
    Index n = static_cast<Index>(v.size());
    Values base(v.size());
    std::vector<std::pair<Index, double>> stack;  // index, minimum of (previous greater, index]
    for (Index step = 0; step < n; ++step) {
        Index k = leftward ? step : n - 1 - step;
        double m = v[k];
        while (!stack.empty() && v[stack.back().first] <= v[k]) {
            m = std::min(m, stack.back().second);
            stack.pop_back();
        }
        base[k] = m;
        stack.emplace_back(k, m);
    }
    return base;
}

// Minimum tree over the smoothed signal for "nearest index at or below a level" queries.
class MinTree {
public:
    explicit MinTree(const Values& v) : size_(1) {
        while (size_ < v.size()) size_ *= 2;
        tree_.assign(2 * size_, std::numeric_limits<double>::infinity());
        for (std::size_t i = 0; i < v.size(); ++i) tree_[size_ + i] = v[i];
        for (std::size_t i = size_; i-- > 1;) tree_[i] = std::min(tree_[2 * i], tree_[2 * i + 1]);
    }

    // The largest index in [lo, hi] whose value is ≤ level, or −1.
    Index lastAtMost(Index lo, Index hi, double level) const { return last(1, 0, size_ - 1, lo, hi, level); }
    // The smallest index in [lo, hi] whose value is ≤ level, or −1.
    Index firstAtMost(Index lo, Index hi, double level) const { return first(1, 0, size_ - 1, lo, hi, level); }

private:
    Index last(std::size_t node, Index nl, Index nr, Index lo, Index hi, double level) const {
        if (nr < lo || nl > hi || !(tree_[node] <= level)) return -1;
        if (nl == nr) return nl;
        Index mid = (nl + nr) / 2;
        Index r = last(2 * node + 1, mid + 1, nr, lo, hi, level);
        return r >= 0 ? r : last(2 * node, nl, mid, lo, hi, level);
    }
    Index first(std::size_t node, Index nl, Index nr, Index lo, Index hi, double level) const {
        if (nr < lo || nl > hi || !(tree_[node] <= level)) return -1;
        if (nl == nr) return nl;
        Index mid = (nl + nr) / 2;
        Index l = first(2 * node, nl, mid, lo, hi, level);
        return l >= 0 ? l : first(2 * node + 1, mid + 1, nr, lo, hi, level);
    }

    std::size_t size_;
    Values tree_;
};

// Second difference with zero ends, the middle step of the curvature filter.
Values secondDifference(const Values& d1) {
    std::size_t n = d1.size();
    Values dd(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) dd[i] = d1[i + 1] - 2 * d1[i] + d1[i - 1];
    return dd;
}

// The value of Numerics::median by selection instead of a full sort (the sort dominated the search
// on long curves); `values` is reordered. Anything not finite goes to the shared kernel, whose
// order places NaN last.
double medianInPlace(Values& values) {
    std::size_t n = values.size();
    for (double v : values)
        if (!std::isfinite(v)) return Numerics::median(values);
    if (n == 0) return 0;
    auto mid = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(values.begin(), mid, values.end());
    if (n % 2 == 1) return *mid;
    double below = *std::max_element(values.begin(), mid);
    return 0.5 * (below + *mid);
}

double medianAbsolute(Values v) {
    for (double& a : v) a = std::fabs(a);
    return medianInPlace(v);
}

// The usable pairs (both members finite) and where they came from; when every pair is usable the
// input itself is used and `source` stays empty (the identity).
struct Working {
    Values x, y;
    std::vector<Index> source;
    std::span<const double> xs, ys;

    Index original(Index i) const { return source.empty() ? i : source[static_cast<std::size_t>(i)]; }
};

void usablePairs(std::span<const double> x, std::span<const double> y, Working& w) {
    std::size_t n = std::min(x.size(), y.size());
    std::size_t usable = 0;
    for (std::size_t i = 0; i < n; ++i) usable += std::isfinite(x[i]) && std::isfinite(y[i]);
    if (usable == n) {
        w.xs = x.first(n);
        w.ys = y.first(n);
        return;
    }
    w.x.reserve(usable);
    w.y.reserve(usable);
    w.source.reserve(usable);
    for (std::size_t i = 0; i < n; ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i])) {
            w.x.push_back(x[i]);
            w.y.push_back(y[i]);
            w.source.push_back(static_cast<Index>(i));
        }
    w.xs = w.x;
    w.ys = w.y;
}

struct Search {
    std::span<const double> x, y;
    Index n;
    std::span<const double> s;  // the working signal: y, or its negation for dips
    Values negated, sm;
    Index w = 0;
    double lo = 0, hi = 0, mad = 0, threshold = 0, dx = 0;
};

std::vector<Cand> candidates(const Search& S) {
    const Values& sm = S.sm;
    Index n = S.n;
    Values leftBase = basesFrom(sm, true), rightBase = basesFrom(sm, false);
    MinTree tree(sm);
    std::vector<Cand> kept;
    Index i = 1;
    while (i < n - 1) {
        if (!(sm[i - 1] < sm[i])) {
            ++i;
            continue;
        }
        Index j = i;
        while (j + 1 < n && sm[j + 1] == sm[i]) ++j;
        if (j + 1 < n && sm[j + 1] < sm[i]) {
            Index k = (i + j) / 2;
            double v = sm[k];
            double p = v - std::max(leftBase[k], rightBase[k]);
            if (p >= S.threshold && p > 0) {
                double h = v - 0.5 * p;
                Index L = tree.lastAtMost(1, k, h);
                if (L < 0) L = 0;
                Index R = tree.firstAtMost(k, n - 2, h);
                if (R < 0) R = n - 1;
                double leftX =
                    sm[L + 1] == sm[L] ? S.x[L] : S.x[L] + (h - sm[L]) / (sm[L + 1] - sm[L]) * (S.x[L + 1] - S.x[L]);
                double rightX =
                    sm[R - 1] == sm[R] ? S.x[R] : S.x[R] + (h - sm[R]) / (sm[R - 1] - sm[R]) * (S.x[R - 1] - S.x[R]);
                double width = std::fabs(rightX - leftX);
                if (width >= 2 * S.dx) kept.push_back({k, p, width});
            }
        }
        if (j + 1 >= n) break;
        i = j + 1;
    }
    return kept;
}

// Whether a point lies within 1.5 half-widths of some peak, for every point: each peak covers a
// contiguous stretch of the points sorted by x, since x − peak x rounds monotonically in x.
std::vector<bool> nearSomePeak(std::span<const double> x, const std::vector<Peak>& peaks) {
    std::size_t n = x.size();
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    // Only the x values matter below, so equal x may come in any order.
    if (std::is_sorted(x.begin(), x.end(), std::greater<>())) {
        std::reverse(order.begin(), order.end());
    } else if (!std::is_sorted(x.begin(), x.end())) {
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return x[a] < x[b]; });
    }
    std::vector<int> cover(n + 1, 0);
    for (const Peak& p : peaks) {
        double r = 1.5 * p.fwhm;
        auto lo = std::partition_point(order.begin(), order.end(), [&](std::size_t i) { return x[i] - p.x < -r; });
        auto hi = std::partition_point(lo, order.end(), [&](std::size_t i) { return x[i] - p.x <= r; });
        cover[static_cast<std::size_t>(lo - order.begin())] += 1;
        cover[static_cast<std::size_t>(hi - order.begin())] -= 1;
    }
    std::vector<bool> near(n, false);
    int running = 0;
    for (std::size_t k = 0; k < n; ++k) {
        running += cover[k];
        near[order[k]] = running > 0;
    }
    return near;
}

void addShoulders(const Search& S, Index D, std::vector<Peak>& peaks, const Working& work) {
    Index n = S.n;
    double dx = S.dx;
    double minW = dx * static_cast<double>(S.w);
    if (!peaks.empty()) {
        minW = peaks[0].fwhm;
        for (const Peak& p : peaks) minW = std::min(minW, p.fwhm);
    }
    // With most x repeated the spacing is 0 and the ratio has no bound: the window then takes its
    // largest allowed size, a third of the curve.
    double ratio = std::round(minW * 0.25 / std::max(dx, 1e-300));
    Index L = ratio < static_cast<double>(n) ? static_cast<Index>(ratio) : n;
    Index m1 = std::max(L, S.w);
    m1 = m1 < 6 ? 5 : withLowBit(m1);
    Index m2 = std::max<Index>(5, withLowBit(n / 3));
    Index M = std::min(m1, m2);

    Values d1 = smooth(S.s, M);
    Values c2 = smooth(secondDifference(d1), M);
    Values g = noiseSequence(static_cast<std::size_t>(n));
    double G = medianAbsolute(smooth(secondDifference(smooth(g, M)), M));

    double c = 0;
    {
        std::vector<bool> near = nearSomePeak(S.x, peaks);
        Values quiet;
        for (Index m = 0; m < n; ++m)
            if (!near[m]) quiet.push_back(c2[m]);
        if (quiet.size() >= 20) {
            Values scratch = quiet;
            double centre = medianInPlace(scratch);
            for (double& q : quiet) q = std::fabs(q - centre);
            c = 1.4826 * medianInPlace(quiet);
        }
    }
    double sigma = std::max(c, ((S.mad * 1.4826) * G) * 1.4826);
    double minC2 = *std::min_element(c2.begin(), c2.end());
    double t = std::min(-6 * sigma, 0.08 * minC2);

    // Peaks already listed, by x, with the distance inside which they suppress a shoulder.
    std::multimap<double, double> listed;
    double reach = 0;
    auto list = [&](const Peak& p) {
        double r = std::max(dx * static_cast<double>(D), 0.5 * p.fwhm);
        listed.emplace(p.x, r);
        reach = std::max(reach, r);
    };
    for (const Peak& p : peaks) list(p);
    auto tooClose = [&](double xi) {
        if (!(reach > 0)) return false;
        double margin = 2 * reach + 1e-12 * std::fabs(xi);
        for (auto it = listed.lower_bound(xi - margin); it != listed.end() && it->first <= xi + margin; ++it)
            if (std::fabs(xi - it->first) < it->second) return true;
        return false;
    };

    Index E = std::max<Index>(2, M / 2);
    double dx2 = std::max(dx * dx, 1e-300);
    for (Index i = E; i <= n - E - 1; ++i) {
        if (!(c2[i] < 0 && c2[i] <= c2[i - 1] && c2[i] <= c2[i + 1] && c2[i] <= t)) continue;
        double a = d1[i] - S.lo;
        if (!(a >= S.threshold)) continue;
        double kappa = std::max(std::fabs(c2[i]) / dx2, 1e-300);
        double width = std::sqrt(a * 5.545177444479562 / kappa);
        if (tooClose(S.x[i])) continue;
        if (width >= 2 * dx) {
            Index src = work.original(i);
            Peak p(static_cast<int>(src), S.x[i], S.y[i], a, width, true);
            peaks.push_back(p);
            list(p);
        }
    }
}

}  // namespace

std::vector<double> noiseSequence(std::size_t n) {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    auto draw = [&state] {
        state = state * 0x5851F42D4C957F2Dull + 0x14057B7EF767814Full;
        return static_cast<double>(state >> 11) * 0x1.0p-53;
    };
    std::vector<double> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        double u1 = draw();
        double u2 = draw();
        out[k] = std::cos(2 * std::numbers::pi * u2) * std::sqrt(-2 * std::log(std::max(u1, 1e-12)));
    }
    return out;
}

std::vector<Peak> find(std::span<const double> xIn, std::span<const double> yIn, const PeakSearchOptions& options) {
    Working work;
    usablePairs(xIn, yIn, work);
    Index n = static_cast<Index>(work.xs.size());
    if (n < 5) return {};
    Search S{work.xs, work.ys, n, work.ys, {}, {}};

    if (options.peaksDown) {
        S.negated.resize(static_cast<std::size_t>(n));
        for (Index i = 0; i < n; ++i) S.negated[i] = -S.y[i];
        S.s = S.negated;
    }
    Index w = options.smoothWindow ? *options.smoothWindow : std::max<Index>(5, withLowBit(n / 300));
    if (w > 0 && w % 2 == 0) w += 1;
    S.w = w;
    if (w < 3) {
        S.sm.assign(S.s.begin(), S.s.end());
    } else {
        S.sm = smooth(S.s, w);
    }

    auto [minIt, maxIt] = std::minmax_element(S.sm.begin(), S.sm.end());
    S.lo = *minIt;
    S.hi = *maxIt;
    if (!(S.lo < S.hi)) return {};

    Values r(static_cast<std::size_t>(n)), scratch;
    for (Index i = 0; i < n; ++i) r[i] = S.s[i] - S.sm[i];
    scratch = r;
    double rMedian = medianInPlace(scratch);
    for (double& v : r) v = std::fabs(v - rMedian);
    S.mad = medianInPlace(r);
    double noise = 1.4826 * S.mad;
    S.threshold = std::max(4 * noise, (S.hi - S.lo) * std::max(options.minProminence, 0.0));

    r.resize(static_cast<std::size_t>(n - 1));
    for (Index i = 0; i + 1 < n; ++i) r[i] = std::fabs(S.x[i + 1] - S.x[i]);
    S.dx = medianInPlace(r);

    std::vector<Cand> kept = candidates(S);
    std::stable_sort(kept.begin(), kept.end(), [](const Cand& a, const Cand& b) { return a.prom > b.prom; });
    Index D = options.minDistance ? *options.minDistance : (w >= 2 ? w : 1);
    std::set<Index> accepted;
    std::vector<Peak> peaks;
    Index K = std::max<Index>(1, w / 2);
    for (const Cand& cand : kept) {
        auto next = accepted.lower_bound(cand.i);
        if (next != accepted.end() && *next - cand.i < D) continue;
        if (next != accepted.begin() && cand.i - *std::prev(next) < D) continue;
        accepted.insert(cand.i);
        Index best = cand.i;
        double bestValue = S.s[best];
        Index from = std::max<Index>(0, cand.i - K), to = std::min<Index>(cand.i + K, n - 1);
        for (Index j = from; j <= to; ++j)
            if (S.s[j] > bestValue) {
                bestValue = S.s[j];
                best = j;
            }
        peaks.emplace_back(static_cast<int>(work.original(best)), S.x[best], S.y[best], cand.prom, cand.fwhm, false);
    }

    if (options.includeShoulders && n > 8) addShoulders(S, D, peaks, work);

    std::stable_sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) { return a.x < b.x; });
    return peaks;
}

}  // namespace lumetrax::PeakFinder
