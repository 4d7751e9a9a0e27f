// Descriptive statistics, t tests and the F test of two variances. Means, differences of means
// and central sums come from Moments, so that values with a large common part keep their digits.
// Adjusted skewness and excess kurtosis: the G1 and G2 estimators of Joanes & Gill (1998).
#include "core/analysis/Statistics.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/analysis/Histogram.hpp"
#include "core/model/TaskControl.hpp"
#include "core/numerics/Distributions.hpp"
#include "core/numerics/Moments.hpp"
#include "core/numerics/NotANumber.hpp"
#include "core/numerics/StatsFormat.hpp"
#include "core/numerics/StudentT.hpp"

namespace lumetrax::Stats {

namespace {

// Two-sided 95% critical value: the 0.975 quantile leaves 2.5% in each tail, about 2.23 for 10
// degrees of freedom. Multiplied by a standard error it gives the half-width of a confidence
// interval.
double tStar(double dof) {
    return StudentT::quantile(0.975, dof);
}

// t, p and the interval of a mean difference with standard error se and dof degrees of freedom.
TTest tResult(double difference, double se, double dof) {
    TTest r;
    // A standard error of 0 is not screened out here: t becomes infinite, or NaN when the
    // difference is 0 too.
    r.t = difference / se;
    r.dof = dof;
    r.p = Distributions::tTwoSided(r.t, dof);
    r.meanDifference = difference;
    // The interval surrounds the difference, not a mean, so it excludes 0 when |t| exceeds the
    // critical value.
    const double margin = se * tStar(dof);
    r.ciLow = difference - margin;
    r.ciHigh = difference + margin;
    return r;
}

}  // namespace

// Does not filter: callers with possible NaN or infinite entries pass them through clean() first.
double mean(std::span<const double> values) {
    return Moments::of(values).mean();
}

double variance(std::span<const double> values) {
    return Moments::of(values).variance();
}

// Keeps the order of the finite values but closes the gaps, so row numbers are lost; pairedT
// therefore checks both cells of a row itself.
std::vector<double> clean(std::span<const double> values) {
    std::vector<double> out;
    out.reserve(values.size());
    for (double v : values)
        if (std::isfinite(v)) out.push_back(v);
    return out;
}

Descriptive describe(std::span<const std::optional<double>> values) {
    // Each pass below is one sweep over a column that may hold millions of values: a cancelled
    // run is noticed between them.
    TaskControl::check();
    std::vector<double> v;
    v.reserve(values.size());
    for (const auto& cell : values)
        if (cell && std::isfinite(*cell)) v.push_back(*cell);

    Descriptive d;
    d.n = static_cast<std::int64_t>(v.size());
    // Empty cells and non-finite numbers count alike: 10 cells with 2 empty and 1 NaN give n = 7
    // and missing = 3.
    d.missing = static_cast<std::int64_t>(values.size()) - d.n;
    // Must return before the extremes and quantiles below, which need at least one value. The sum
    // of nothing is 0; the other statistics are undefined.
    if (v.empty()) {
        d.mean = d.sd = d.se = d.ciLow = d.ciHigh = kNaN;
        d.min = d.q1 = d.median = d.q3 = d.max = d.range = kNaN;
        d.variance = d.cv = d.skewness = d.kurtosis = kNaN;
        d.sum = 0;
        return d;
    }
    const double n = static_cast<double>(v.size());
    TaskControl::check();
    const Moments moments = Moments::of(v, true);
    d.sum = moments.sum();
    d.mean = moments.mean();
    d.variance = moments.variance();
    d.sd = std::sqrt(d.variance);
    d.se = d.sd / std::sqrt(n);
    // A single value leaves 0 degrees of freedom, so there is no interval.
    if (v.size() >= 2) {
        const double margin = d.se * tStar(n - 1);
        d.ciLow = d.mean - margin;
        d.ciHigh = d.mean + margin;
    } else {
        d.ciLow = d.ciHigh = kNaN;
    }
    // Relative to the magnitude of the mean, so a negative mean still gives a positive percentage:
    // sd 2 and mean −50 give 4.
    d.cv = d.mean != 0 ? 100 * d.sd / std::fabs(d.mean) : kNaN;

    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    d.min = *lo;
    d.max = *hi;
    d.range = d.max - d.min;

    d.skewness = d.kurtosis = kNaN;
    if (v.size() >= 3) {
        // m2 divides by n, unlike the sample variance, because the factors below correct for the
        // sample size. They divide by n − 2 and n − 3, hence the minimum of 3 and 4 values. For 0,
        // 0, 3: m2 = 2, s3 = 6 and the skewness is 1.732; for 1, 2, 3, 4 the excess kurtosis is
        // −1.2.
        const double m2 = moments.squares / n, s3 = moments.cubes, s4 = moments.fourthPowers;
        // Equal values have no spread at all (their central sums are exactly 0): no shape.
        if (m2 > 0) {
            d.skewness = (s3 / n) / std::pow(m2, 1.5) * std::sqrt(n * (n - 1)) / (n - 2);
            if (v.size() >= 4) d.kurtosis = (n - 1) * ((n + 1) * ((s4 / n) / (m2 * m2) - 3) + 6) / ((n - 2) * (n - 3));
        }
    }

    TaskControl::check();
    // Each selection reorders v, which is harmless because only quantiles are still to be read.
    // For 1, 2, 3, 4 the median is 2.5 and the quartiles are 1.75 and 3.25.
    d.median = Histogram::selectQuantile(v, 0.5);
    TaskControl::check();
    d.q1 = Histogram::selectQuantile(v, 0.25);
    TaskControl::check();
    d.q3 = Histogram::selectQuantile(v, 0.75);
    return d;
}

// One table column per data column, one row per statistic. Header, ds and every row follow the
// order of `columns`, which keeps the cells under their names.
StatTable descriptiveTable(const std::vector<std::pair<std::string, std::vector<std::optional<double>>>>& columns) {
    StatTable table;
    table.title = "Descriptive Statistics";
    table.header.push_back("Statistic");
    std::vector<Descriptive> ds;
    ds.reserve(columns.size());
    for (const auto& [name, values] : columns) {
        table.header.push_back(name);
        ds.push_back(describe(values));
    }
    // The member pointer selects the statistic, so one lambda serves every integer field; valueRow
    // does the same for doubles, formatted by fmt.
    auto countRow = [&](const char* label, std::int64_t Descriptive::*field) {
        std::vector<std::string> row{label};
        for (const auto& d : ds) row.push_back(std::to_string(d.*field));
        table.rows.push_back(std::move(row));
    };
    auto valueRow = [&](const char* label, double Descriptive::*field) {
        std::vector<std::string> row{label};
        for (const auto& d : ds) row.push_back(fmt(d.*field));
        table.rows.push_back(std::move(row));
    };
    // The order of these calls is the order of the table rows.
    countRow("N", &Descriptive::n);
    countRow("Missing", &Descriptive::missing);
    valueRow("Mean", &Descriptive::mean);
    valueRow("SD", &Descriptive::sd);
    valueRow("SE of mean", &Descriptive::se);
    valueRow("95% CI lower", &Descriptive::ciLow);
    valueRow("95% CI upper", &Descriptive::ciHigh);
    valueRow("Minimum", &Descriptive::min);
    valueRow("Q1 (25%)", &Descriptive::q1);
    valueRow("Median", &Descriptive::median);
    valueRow("Q3 (75%)", &Descriptive::q3);
    valueRow("Maximum", &Descriptive::max);
    valueRow("Range", &Descriptive::range);
    valueRow("Sum", &Descriptive::sum);
    valueRow("Variance", &Descriptive::variance);
    valueRow("CV (%)", &Descriptive::cv);
    valueRow("Skewness", &Descriptive::skewness);
    valueRow("Kurtosis (excess)", &Descriptive::kurtosis);
    return table;
}

// Tests the mean against mu; the reported difference and interval are those of mean − mu. Fewer
// than two finite values have no sample variance, hence no result.
std::optional<TTest> oneSampleT(std::span<const double> values, double mu) {
    const std::vector<double> v = clean(values);
    if (v.size() < 2) return std::nullopt;
    const double n = static_cast<double>(v.size());
    const Moments moments = Moments::of(v);
    const double se = std::sqrt(moments.variance() / n);
    return tResult(moments.meanMinus(mu), se, n - 1);
}

std::optional<TTest> twoSampleT(std::span<const double> a, std::span<const double> b, bool equalVariance) {
    const std::vector<double> x = clean(a), y = clean(b);
    if (x.size() < 2 || y.size() < 2) return std::nullopt;
    const double n1 = static_cast<double>(x.size()), n2 = static_cast<double>(y.size());
    const Moments mx = Moments::of(x), my = Moments::of(y);
    const double s1 = mx.variance(), s2 = my.variance();
    const double difference = mx.meanMinus(my);
    if (equalVariance) {
        // Each variance is weighted by its degrees of freedom: sizes 3 and 5 with variances 2 and
        // 5 give (4 + 20) / 6 = 4.
        const double pooled = ((n1 - 1) * s1 + (n2 - 1) * s2) / (n1 + n2 - 2);
        return tResult(difference, std::sqrt((1 / n1 + 1 / n2) * pooled), n1 + n2 - 2);
    }
    // Welch–Satterthwaite degrees of freedom.
    const double w1 = s1 / n1, w2 = s2 / n2;
    // Usually fractional. Two samples of 10 with equal variances give 18, as in the pooled test;
    // if one variance is 0, only the other sample's n − 1 remains.
    const double dof = (w1 + w2) * (w1 + w2) / (w1 * w1 / (n1 - 1) + w2 * w2 / (n2 - 1));
    return tResult(difference, std::sqrt(w1 + w2), dof);
}

std::optional<TTest> pairedT(std::span<const std::optional<double>> a, std::span<const std::optional<double>> b) {
    std::vector<double> differences;
    // Rows beyond the shorter column have no partner and are ignored.
    const std::size_t rows = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < rows; ++i)
        if (a[i] && b[i] && std::isfinite(*a[i]) && std::isfinite(*b[i])) differences.push_back(*a[i] - *b[i]);
    // A paired test is a one-sample test of the differences against 0. That call also returns no
    // result for fewer than two pairs, and drops a difference that overflowed to infinity.
    return oneSampleT(differences, 0);
}

std::optional<FTest> varianceFTest(std::span<const double> a, std::span<const double> b) {
    const std::vector<double> x = clean(a), y = clean(b);
    if (x.size() < 2 || y.size() < 2) return std::nullopt;
    FTest r;
    // Variance of a over variance of b: swapping the samples inverts f and exchanges the tails,
    // while p takes the smaller tail either way.
    r.f = variance(x) / variance(y);
    const double d1 = static_cast<double>(x.size() - 1), d2 = static_cast<double>(y.size() - 1);
    // Both tails are taken as themselves: 1 − upper would round a lower tail below 1e-16 to 0.
    const double upper = Distributions::fUpper(r.f, d1, d2), lower = Distributions::fLower(r.f, d1, d2);
    // An undefined f (both variances 0) has an undefined p-value, not a significant one.
    r.p = std::isnan(upper) ? std::numeric_limits<double>::quiet_NaN() : std::min(2 * std::min(upper, lower), 1.0);
    return r;
}

}  // namespace lumetrax::Stats
