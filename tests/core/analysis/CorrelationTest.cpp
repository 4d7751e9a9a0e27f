// Average ranks and Pearson/Spearman correlation against exact rational sums and 30-digit
// incomplete-beta p-values computed independently.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/analysis/Correlation.hpp"

#include "support/RelativelyNear.hpp"

namespace correlation_test {

using namespace lumetrax;
using lumetrax::testsupport::relativelyNear;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

using Column = std::vector<std::optional<double>>;

// Every entry becomes a present value, so a missing cell has to be written as std::nullopt in a
// Column directly.
Column column(std::initializer_list<double> values) {
    return Column(values.begin(), values.end());
}

struct RankCase {
    std::vector<double> values, ranks;
};

class AverageRanks : public ::testing::TestWithParam<RankCase> {};

}  // namespace

// Exact equality works here because each expected rank is a whole number or a half, which a double
// holds without rounding.
TEST_P(AverageRanks, TiesShareTheMeanOfTheirPlaces) {
    EXPECT_EQ(Stats::ranks(GetParam().values), GetParam().ranks);
}

INSTANTIATE_TEST_SUITE_P(Table, AverageRanks,
                         ::testing::Values(RankCase{{10, 20, 20, 30}, {1, 2.5, 2.5, 4}}, RankCase{{3, 1, 2}, {3, 1, 2}},
                                           RankCase{{}, {}}, RankCase{{7}, {1}}, RankCase{{5, 5, 5}, {2, 2, 2}},
                                           RankCase{{3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5},
                                                    {4.5, 1.5, 6, 1.5, 8, 11, 3, 10, 8, 4.5, 8}},
                                           RankCase{{-0.0, 0.0, -1}, {2.5, 2.5, 1}}));

TEST(Correlation, PearsonMatchesReference) {
    auto c = Stats::correlation(column({2.1, 3.4, 1.9, 5.6, 4.4, 3.8, 6.1, 2.9, 5.0, 4.1}),
                                column({1.8, 2.9, 2.5, 4.9, 3.6, 3.9, 5.8, 2.2, 4.1, 4.6}), false);
    // Stops the test before an empty result is dereferenced below.
    ASSERT_TRUE(c);
    EXPECT_EQ(c->n, 10);
    EXPECT_TRUE(relativelyNear(c->r, 0.92441767057376016, 1e-13));
    EXPECT_TRUE(relativelyNear(c->p, 0.00013023098344738157, 1e-9));
}

TEST(Correlation, SpearmanWithTiesRanksEachColumnOnItsOwn) {
    Column x = column({3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5});
    Column y = column({2, 7, 1, 8, 2, 8, 1, 8, 2, 8, 4});
    auto s = Stats::correlation(x, y, true);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->n, 11);
    EXPECT_TRUE(relativelyNear(s->r, 0.13845676514676949, 1e-12));
    EXPECT_TRUE(relativelyNear(s->p, 0.68475030481089979, 1e-10));
    // The same data without ranking gives a clearly different r, 0.094 against 0.138, so a call
    // that ignored the flag would fail here.
    auto p = Stats::correlation(x, y, false);
    ASSERT_TRUE(p);
    EXPECT_TRUE(relativelyNear(p->r, 0.09422924859889797, 1e-12));
    EXPECT_TRUE(relativelyNear(p->p, 0.78287210221833299, 1e-10));
}

TEST(Correlation, PerfectLinesHaveNoChanceOfBeingAccidental) {
    Column x = column({1, 2, 3, 4});
    auto up = Stats::correlation(x, column({2, 4, 6, 8}), false);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->r, 1);
    EXPECT_EQ(up->p, 0);
    EXPECT_EQ(up->n, 4);
    // Reversing y flips only the sign of r; p stays 0 because it measures strength in either
    // direction.
    auto down = Stats::correlation(x, column({8, 6, 4, 2}), false);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->r, -1);
    EXPECT_EQ(down->p, 0);
    // The squares do not lie on a line, but both columns rank as 1, 2, 3, 4, so the rank
    // correlation is exactly 1.
    auto monotone = Stats::correlation(x, column({1, 4, 9, 16}), true);
    ASSERT_TRUE(monotone);
    EXPECT_EQ(monotone->r, 1);
    EXPECT_EQ(monotone->p, 0);
}

TEST(Correlation, IncompleteRowsAreDroppedPairwise) {
    Column x{1.0, std::nullopt, 2.0, kNaN, 3.0, 4.0, 5.0, 6.0};
    Column y{2.0, 9.0, 4.1, 1.0, kInf, 7.9, 10.2};  // shorter: the last x has no partner
    auto c = Stats::correlation(x, y, false);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->n, 4);  // rows 0, 2, 5, 6
    // The four surviving pairs typed out directly must give identical r and p, which shows that
    // dropped rows leave no trace in the sums.
    auto same = Stats::correlation(column({1, 2, 4, 5}), column({2.0, 4.1, 7.9, 10.2}), false);
    ASSERT_TRUE(same);
    EXPECT_EQ(c->r, same->r);
    EXPECT_EQ(c->p, same->p);
}

TEST(Correlation, TooFewRowsOrNoSpreadGiveNoResult) {
    EXPECT_FALSE(Stats::correlation(column({1, 2}), column({3, 4}), false));
    // Three rows are given, but the missing x leaves two complete pairs, too few for a result.
    EXPECT_FALSE(Stats::correlation(Column{1.0, 2.0, std::nullopt}, column({3, 4, 5}), true));
    EXPECT_FALSE(Stats::correlation(column({1, 2, 3}), column({5, 5, 5}), false));
    // All the 7s tie at rank 2.5, so the ranks have no spread either.
    EXPECT_FALSE(Stats::correlation(column({7, 7, 7, 7}), column({1, 2, 3, 4}), true));
    EXPECT_FALSE(Stats::correlation(Column{}, Column{}, false));
}

}  // namespace correlation_test
