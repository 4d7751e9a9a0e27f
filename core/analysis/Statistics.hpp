// One-column summaries and two-group tests: the descriptive statistics of a column and their
// table, the one-sample, two-sample (pooled or Welch) and paired t tests, the F test of two
// variances, and the small mean, variance and clean helpers the other tests share.
// Nothing throws: too few values give no result or NaN fields.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/numerics/StatTable.hpp"

namespace lumetrax::Stats {

// Eighteen statistics in the row order of the descriptive table.
struct Descriptive {
    std::int64_t n = 0;        // finite values used
    std::int64_t missing = 0;  // empty cells plus values that are not finite
    double mean = 0;
    double sd = 0;  // n − 1 denominator
    double se = 0;  // sd/√n
    double ciLow = 0;
    double ciHigh = 0;  // 95 % interval of the mean
    double min = 0;
    double q1 = 0;
    double median = 0;
    double q3 = 0;
    double max = 0;
    double range = 0;
    double sum = 0;
    double variance = 0;  // n − 1 denominator
    double cv = 0;        // per cent: 100·sd/|mean|
    double skewness = 0;  // adjusted (G1)
    double kurtosis = 0;  // adjusted excess (G2)
};

struct TTest {
    double t = 0;
    double dof = 0;  // fractional for Welch
    double p = 0;    // two-sided
    double meanDifference = 0;
    double ciLow = 0;
    double ciHigh = 0;  // 95 % interval of the mean difference
};

struct FTest {
    double f = 0;
    double p = 0;
};

// NaN for an empty list.
double mean(std::span<const double> values);
// Two-pass sample variance (n − 1); NaN for fewer than two values.
double variance(std::span<const double> values);
// The finite values, in their order.
std::vector<double> clean(std::span<const double> values);

// A column: no value is an empty cell.
Descriptive describe(std::span<const std::optional<double>> values);

// "Descriptive Statistics": one row per statistic, one column per (name, values) pair.
StatTable descriptiveTable(const std::vector<std::pair<std::string, std::vector<std::optional<double>>>>& columns);

// The interval is that of the difference from mu. No result for fewer than two finite values.
std::optional<TTest> oneSampleT(std::span<const double> values, double mu);
// mean(a) − mean(b); pooled variance when equalVariance, else Welch–Satterthwaite.
std::optional<TTest> twoSampleT(std::span<const double> a, std::span<const double> b, bool equalVariance);
// Row by row: rows where either entry is empty or not finite are left out.
std::optional<TTest> pairedT(std::span<const std::optional<double>> a, std::span<const std::optional<double>> b);
// variance(a)/variance(b) with its two-sided p-value.
std::optional<FTest> varianceFTest(std::span<const double> a, std::span<const double> b);

}  // namespace lumetrax::Stats
