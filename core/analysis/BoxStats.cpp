// Box-plot statistics: Tukey's fences at 1.5 × IQR from the shared quartiles. The quartiles need
// six order statistics, not the whole order, so they are selected instead of sorting: linear
// time, which matters for columns of millions of values drawn on every repaint. Short lists are
// copied and selected in place (C. A. R. Hoare's FIND, as std::nth_element does it); long ones are
// counted into buckets of their range first, and only the few buckets holding a wanted rank are
// copied and selected in (distribution selection), so that neither a copy of the whole list nor
// repeated passes over it are made. Only the outliers are sorted.
#include "core/analysis/BoxStats.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/numerics/Moments.hpp"

namespace lumetrax {

namespace {

// From this many values on, order statistics are counted out. Below, a copy is cheap and the
// statistics stay exactly what they always were, the mean included (summed in the copy's order).
constexpr std::size_t countedFrom = std::size_t{1} << 15;
// 2^16 counts of 4 bytes stay in a core's second-level cache; a million values put about 15 in a
// bucket on average.
constexpr std::size_t bucketCount = std::size_t{1} << 16;

// Puts the elements of `values` that sorting would put at each of the `ranks` (ascending, within
// the range) there, the smaller ones before and the larger ones after each.
void select(std::vector<double>::iterator first, std::vector<double>::iterator last,
            std::span<const std::size_t> ranks, std::size_t offset) {
    if (ranks.empty() || last - first < 2) return;
    const std::size_t middle = ranks.size() / 2;
    const auto at = first + static_cast<std::ptrdiff_t>(ranks[middle] - offset);
    std::nth_element(first, at, last);
    select(first, at, ranks.first(middle), offset);
    select(at + 1, last, ranks.subspan(middle + 1), ranks[middle] + 1);
}

// The values at `ranks` (ascending, distinct) of `values` (all finite, lo and hi their least and
// greatest) in sorted order, one per rank, without copying or reordering the list. A value's
// bucket grows with the value (each step of (v − lo) · scale rounds monotonically), so every value
// of a bucket sorts after those of the buckets below it and a rank's value is a rank within its
// bucket. None when the range is too wide for its width to be a double.
std::optional<std::vector<double>> countedOut(std::span<const double> values, double lo, double hi,
                                              std::span<const std::size_t> ranks) {
    const double scale = static_cast<double>(bucketCount) / (hi - lo);
    if (!(scale > 0 && std::isfinite(scale))) return std::nullopt;
    if (values.size() >= std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    auto bucketOf = [&](double v) {
        return std::min(bucketCount - 1, static_cast<std::size_t>((v - lo) * scale));
    };
    std::vector<std::uint32_t> counts(bucketCount);
    for (double v : values) ++counts[bucketOf(v)];

    // Each rank's bucket and how many values lie in the buckets below it.
    std::vector<std::size_t> bucketOfRank(ranks.size()), below(ranks.size());
    std::size_t b = 0, before = 0;
    for (std::size_t r = 0; r < ranks.size(); ++r) {
        while (before + counts[b] <= ranks[r]) before += counts[b++];
        bucketOfRank[r] = b;
        below[r] = before;
    }
    // The wanted buckets' values, gathered in one pass; part k + 1 of a bucket is marked k + 1.
    std::vector<std::uint8_t> part(bucketCount);
    std::vector<std::vector<double>> parts;
    for (std::size_t r = 0; r < ranks.size(); ++r) {
        std::uint8_t& mark = part[bucketOfRank[r]];
        if (mark != 0) continue;
        parts.emplace_back().reserve(counts[bucketOfRank[r]]);
        mark = static_cast<std::uint8_t>(parts.size());
    }
    for (double v : values)
        if (const std::uint8_t mark = part[bucketOf(v)]) parts[mark - 1].push_back(v);

    std::vector<double> found(ranks.size());
    for (std::size_t r = 0; r < ranks.size();) {
        std::size_t end = r;
        std::vector<std::size_t> within;
        for (; end < ranks.size() && bucketOfRank[end] == bucketOfRank[r]; ++end) within.push_back(ranks[end] - below[r]);
        std::vector<double>& gathered = parts[part[bucketOfRank[r]] - 1u];
        select(gathered.begin(), gathered.end(), within, 0);
        for (std::size_t k = 0; k < within.size(); ++k) found[r + k] = gathered[within[k]];
        r = end;
    }
    return found;
}

}  // namespace

std::optional<BoxStats> BoxStats::make(std::span<const double> values) {
    std::size_t n = 0;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (double v : values)
        if (std::isfinite(v)) ++n, lo = std::min(lo, v), hi = std::max(hi, v);
    if (n == 0) return std::nullopt;

    // The order statistics the three quartiles interpolate between, as Histogram::quantile reads
    // them from the sorted values.
    std::vector<std::size_t> ranks;
    for (double q : {0.25, 0.5, 0.75}) {
        const auto i = static_cast<std::size_t>(std::floor(static_cast<double>(n - 1) * q));
        ranks.push_back(i);
        if (i + 1 < n) ranks.push_back(i + 1);
    }
    std::sort(ranks.begin(), ranks.end());
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());

    // Either the whole list, all finite, or a copy of its finite values (selected in place).
    std::span<const double> finite = values;
    std::vector<double> copy;
    std::optional<std::vector<double>> ranked;
    if (n == values.size() && n >= countedFrom) ranked = countedOut(values, lo, hi, ranks);
    if (!ranked) {
        copy.reserve(n);
        for (double v : values)
            if (std::isfinite(v)) copy.push_back(v);
        select(copy.begin(), copy.end(), ranks, 0);
        ranked.emplace();
        for (std::size_t r : ranks) ranked->push_back(copy[r]);
        finite = copy;
    }
    auto atRank = [&](std::size_t rank) {
        return (*ranked)[static_cast<std::size_t>(std::lower_bound(ranks.begin(), ranks.end(), rank) - ranks.begin())];
    };
    // Histogram::quantile's interpolation, reading the two order statistics it would read from
    // the sorted values: the same quartiles bit for bit.
    auto quartile = [&](double q) {
        const double h = static_cast<double>(n - 1) * q;
        const double fl = std::floor(h);
        const auto i = static_cast<std::size_t>(fl);
        if (i + 1 >= n) return atRank(i);
        const double f = h - fl;
        return (1 - f) * atRank(i) + f * atRank(i + 1);
    };

    BoxStats b;
    b.n = static_cast<std::int64_t>(n);
    b.q1 = quartile(0.25);
    b.median = quartile(0.5);
    b.q3 = quartile(0.75);
    b.mean = Moments::of(finite).mean();

    const double iqr = b.q3 - b.q1;
    const double lowFence = b.q1 - 1.5 * iqr, highFence = b.q3 + 1.5 * iqr;
    bool low = false, high = false;
    for (double v : finite) {
        if (v >= lowFence && (!low || v < b.whiskerLow)) b.whiskerLow = v, low = true;
        if (v <= highFence && (!high || v > b.whiskerHigh)) b.whiskerHigh = v, high = true;
        if (v < lowFence || v > highFence) b.outliers.push_back(v);
    }
    if (!low) b.whiskerLow = b.q1;
    if (!high) b.whiskerHigh = b.q3;
    std::sort(b.outliers.begin(), b.outliers.end());
    return b;
}

}  // namespace lumetrax
