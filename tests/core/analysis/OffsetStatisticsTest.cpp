// Statistics of values with a large common part (offsets 10^6 to 10^13, spreads 0.1 to 1, groups
// of 2 to 2,001 values, and the NIST StRD one-way ANOVA sets SmLs01–09) against their exact values
// on the binary doubles of the data. The references, and the digits SciPy (or NumPy, where SciPy
// reports no such statistic) keeps on the same data, come from OffsetStatisticsReference.py, which
// builds the data the same way as dataOf and nistGroups below.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/analysis/Anova.hpp"
#include "core/analysis/Correlation.hpp"
#include "core/analysis/Statistics.hpp"
#include "core/analysis/TwoWayAnova.hpp"

namespace offset_statistics_test {

using namespace lumetrax;

namespace {

struct OffsetCase {
    const char* name;
    double offset;
    int exponent;  // the step of the values is 2^exponent
    int range;     // k is drawn from 0 … range − 1
    std::uint64_t seed;
    std::vector<int> sizes;
};

struct NistCase {
    const char* name;
    const char* base;  // the digits before the decimal point
    int size;          // values per group
};

struct StatisticReference {
    const char* caseName;
    const char* statistic;
    double exact;
    double peerDigits;
};

#include "OffsetStatisticsReference.inc"

struct Data {
    std::vector<std::vector<double>> groups;
    std::vector<double> partner;  // correlated with group 0
    double mu = 0;                // for the one-sample test of group 0
};

std::uint64_t next(std::uint64_t state) {
    return state * 6364136223846793005ULL + 1442695040888963407ULL;
}

// offset + (centre + k)·2^e with k drawn by the generator: the second term is exact, so the value
// is the one rounding of the sum, the same as in the script.
Data dataOf(const OffsetCase& c) {
    Data d;
    std::uint64_t state = c.seed;
    std::vector<std::int64_t> codes;
    for (std::size_t g = 0; g < c.sizes.size(); ++g) {
        const std::int64_t centre = static_cast<std::int64_t>(g) * (c.range / 4);
        std::vector<double> values;
        for (int i = 0; i < c.sizes[g]; ++i) {
            state = next(state);
            const std::int64_t k = centre + static_cast<std::int64_t>((state >> 33) % c.range);
            values.push_back(c.offset + std::ldexp(static_cast<double>(k), c.exponent));
            if (g == 0) codes.push_back(k);
        }
        d.groups.push_back(std::move(values));
    }
    for (std::int64_t k : codes) {
        state = next(state);
        const std::int64_t code = 2 * k + static_cast<std::int64_t>((state >> 33) % c.range);
        d.partner.push_back(3 * c.offset + std::ldexp(static_cast<double>(code), c.exponent));
    }
    d.mu = c.offset + std::ldexp(static_cast<double>(c.range / 3), c.exponent);
    return d;
}

double decimal(const std::string& text) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// Nine groups centred on .4, .3, .5, .3, .5, .3, .5, .3, .5 after the base: each its centre, then
// pairs centre − 0.1, centre + 0.1.
std::vector<std::vector<double>> nistGroups(const NistCase& c) {
    std::vector<std::vector<double>> groups;
    for (int centre : {4, 3, 5, 3, 5, 3, 5, 3, 5}) {
        const auto text = [&](int digit) { return decimal(std::string(c.base) + "." + std::to_string(digit)); };
        std::vector<double> values{text(centre)};
        for (int i = 0; i < (c.size - 1) / 2; ++i) {
            values.push_back(text(centre - 1));
            values.push_back(text(centre + 1));
        }
        groups.push_back(std::move(values));
    }
    return groups;
}

std::vector<std::optional<double>> cells(const std::vector<double>& values) {
    return {values.begin(), values.end()};
}

void putAnova(std::map<std::string, double>& out, const std::vector<std::vector<double>>& groups) {
    const auto a = Stats::oneWayAnova(groups);
    if (!a) return;
    out["anova.ssBetween"] = a->ssBetween;
    out["anova.ssWithin"] = a->ssWithin;
    out["anova.f"] = a->f;
    out["levene.f"] = a->leveneF;
    for (const auto& pair : a->pairs) {
        const std::string name = "pair" + std::to_string(pair.i) + std::to_string(pair.j);
        out[name + ".difference"] = pair.difference;
        out[name + ".t"] = pair.t;
    }
}

// Every statistic the table names, as this program computes it from the case's data.
std::map<std::string, double> statisticsOf(const Data& d) {
    std::map<std::string, double> out;
    const auto& g0 = d.groups[0];
    const auto& g1 = d.groups[1];
    putAnova(out, d.groups);
    if (const auto t = Stats::oneSampleT(g0, d.mu)) {
        out["t1.difference"] = t->meanDifference;
        out["t1.t"] = t->t;
    }
    if (const auto t = Stats::twoSampleT(g0, g1, true)) out["t2.t"] = t->t;
    if (const auto t = Stats::twoSampleT(g0, g1, false)) {
        out["welch.t"] = t->t;
        out["welch.dof"] = t->dof;
    }
    if (const auto f = Stats::varianceFTest(g0, g1)) out["ftest.f"] = f->f;
    if (const auto t = Stats::pairedT(cells(g0), cells(g1))) out["paired.t"] = t->t;

    const Stats::Descriptive s = Stats::describe(cells(g0));
    out["describe.mean"] = s.mean;
    out["describe.sum"] = s.sum;
    out["describe.variance"] = s.variance;
    out["describe.sd"] = s.sd;
    out["describe.se"] = s.se;
    out["describe.cv"] = s.cv;
    out["describe.skewness"] = s.skewness;
    out["describe.kurtosis"] = s.kurtosis;

    if (const auto r = Stats::correlation(cells(g0), cells(d.partner), false)) out["pearson.r"] = r->r;

    // Factor A is the group, factor B the row's place in its group modulo 3.
    std::vector<std::string> a, b;
    std::vector<double> y;
    for (std::size_t g = 0; g < d.groups.size(); ++g)
        for (std::size_t r = 0; r < d.groups[g].size(); ++r) {
            a.push_back("g" + std::to_string(g));
            b.push_back("b" + std::to_string(r % 3));
            y.push_back(d.groups[g][r]);
        }
    for (bool interaction : {true, false}) {
        const auto two = Stats::twoWayAnova(a, b, y, interaction);
        if (!two) continue;
        const std::string prefix = interaction ? "twoway." : "additive.";
        out[prefix + "ssError"] = two->ssError;
        out[prefix + "ssTotal"] = two->ssTotal;
        out[prefix + "fA"] = two->terms[0].f;
        out[prefix + "ssA"] = two->terms[0].ss;
        out[prefix + "ssB"] = two->terms[1].ss;
        if (interaction) out[prefix + "ssAB"] = two->terms[2].ss;
    }
    return out;
}

// Correct significant digits of a value against the exact one, capped at 16.
double digits(double value, double exact) {
    if (value == exact) return 16;
    if (!std::isfinite(value)) return 0;
    const double error = std::fabs(value - exact) / std::fabs(exact);
    return std::clamp(-std::log10(error), 0.0, 16.0);
}

// Every statistic of a case keeps at least the peer's digits, and never fewer than `floor`. Digits
// count up to 14.5 (an error of 3e-15, about fourteen units in the last place): there both are at
// the limit of a double, a few roundings of the formula's own steps, and which of two results a
// few units apart lands nearer the exact value is chance.
void expectDigits(const char* caseName, const std::map<std::string, double>& ours, double floor) {
    constexpr double full = 14.5;
    int checked = 0;
    for (const auto& ref : kReferences) {
        if (std::string(ref.caseName) != caseName) continue;
        ++checked;
        SCOPED_TRACE(::testing::Message() << caseName << " " << ref.statistic);
        const auto it = ours.find(ref.statistic);
        ASSERT_NE(it, ours.end()) << "not computed";
        const double got = digits(it->second, ref.exact);
        EXPECT_GE(got, std::min(ref.peerDigits, full)) << "value " << it->second << " exact " << ref.exact;
        EXPECT_GE(got, floor) << "value " << it->second << " exact " << ref.exact;
    }
    EXPECT_GT(checked, 0);
}

class OffsetStatistics : public ::testing::TestWithParam<OffsetCase> {};
class NistAnova : public ::testing::TestWithParam<NistCase> {};

}  // namespace

TEST_P(OffsetStatistics, KeepTheDigitsOfTheData) {
    const OffsetCase& c = GetParam();
    // The floor: the smallest sums of squares of the two-way analysis (a term with F near 0) come
    // from fits of cell means a thousand times larger, and keep a little under 14 digits.
    expectDigits(c.name, statisticsOf(dataOf(c)), 13);
}

INSTANTIATE_TEST_SUITE_P(Table, OffsetStatistics, ::testing::ValuesIn(kOffsetCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_P(NistAnova, KeepsTheDigitsOfTheData) {
    const NistCase& c = GetParam();
    std::map<std::string, double> ours;
    const auto groups = nistGroups(c);
    putAnova(ours, groups);
    expectDigits(c.name, ours, 13);
    // Near the certified values of the decimal data (F = values per group; between 0.08 and
    // within 0.09·(values per group − 1)): the binary doubles of 1000000000000.4 and its kin
    // are off by up to 6e-5, which moves them by up to a few parts in 10^4.
    const double n = c.size;
    EXPECT_NEAR(ours["anova.f"], n, 2e-3 * n);
    EXPECT_NEAR(ours["anova.ssBetween"], 0.08 * n, 2e-3 * 0.08 * n);
    EXPECT_NEAR(ours["anova.ssWithin"], 0.09 * (n - 1), 2e-3 * 0.09 * (n - 1));
}

INSTANTIATE_TEST_SUITE_P(Table, NistAnova, ::testing::ValuesIn(kNistCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace offset_statistics_test
