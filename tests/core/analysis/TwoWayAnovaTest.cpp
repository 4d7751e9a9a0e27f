// Two-way ANOVA against an independent exact computation: the effect-coded normal equations
// solved in rational arithmetic for every model and reduced model, 30-digit F and t tails, and
// an independent quadrature of the studentized range for the Tukey–Kramer comparisons.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/analysis/TwoWayAnova.hpp"

#include "support/RelativelyNear.hpp"

namespace two_way_anova_test {

using namespace lumetrax;
using lumetrax::testsupport::relativelyNear;

namespace {

// These two values mark observations that must be ignored. NaN is also the expected content of
// undefined results, which are tested with std::isnan because NaN never equals itself.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Observations are held as three parallel vectors: index k in each belongs to the same row.
// Filling them through add keeps their lengths equal.
struct Rows {
    std::vector<std::string> a, b;
    std::vector<double> y;
    void add(std::string la, std::string lb, double v) {
        a.push_back(std::move(la));
        b.push_back(std::move(lb));
        y.push_back(v);
    }
};

// An unbalanced 2 × 3 design (cell sizes 2, 3, 4 / 4, 3, 2), rows in mixed order.
Rows unbalanced() {
    // Row order matters, because levels are numbered by first appearance: drug is level 0 and ctrl
    // level 1 of A, and low, mid and high are 0, 1 and 2 of B. The indices in the reference tables
    // depend on it.
    Rows r;
    r.add("drug", "low", 12.1), r.add("ctrl", "low", 10.2), r.add("ctrl", "mid", 11.5);
    r.add("drug", "high", 16.8), r.add("ctrl", "high", 13.1), r.add("drug", "mid", 14.2);
    r.add("ctrl", "low", 9.8), r.add("drug", "low", 12.9), r.add("ctrl", "mid", 12.3);
    r.add("drug", "high", 17.5), r.add("ctrl", "high", 12.6), r.add("drug", "mid", 13.8);
    r.add("ctrl", "low", 10.9), r.add("drug", "high", 16.1), r.add("ctrl", "mid", 11.9);
    r.add("drug", "mid", 14.9), r.add("ctrl", "low", 10.4), r.add("drug", "high", 17.9);
    return r;
}

// Expected values for one line of the table. The mean square is not stored because expectTerms
// derives it as ss/df.
struct TermReference {
    const char* name;
    double df, ss, f, p;
};

// One comparison of levels i and j, with difference = mean of i − mean of j. Here p is the
// unadjusted t test, while tukey and the interval are adjusted for all pairs of the factor.
struct PairReference {
    int i, j;
    double difference, t, p, tukey, ciLow, ciHigh;
};

// Terms are matched by position, so the order of the wanted list counts. A failed size assertion
// leaves only this helper, and the calling test goes on; it still prevents indexing past the end.
void expectTerms(const Stats::TwoWayAnova& r, const std::vector<TermReference>& want) {
    ASSERT_EQ(r.terms.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(want[k].name);
        EXPECT_EQ(r.terms[k].name, want[k].name);
        EXPECT_EQ(r.terms[k].df, want[k].df);
        EXPECT_TRUE(relativelyNear(r.terms[k].ss, want[k].ss, 1e-10));
        EXPECT_TRUE(relativelyNear(r.terms[k].ms, want[k].ss / want[k].df, 1e-10));
        EXPECT_TRUE(relativelyNear(r.terms[k].f, want[k].f, 1e-10));
        EXPECT_TRUE(relativelyNear(r.terms[k].p, want[k].p, 1e-8));
    }
}

// Pairs are matched by position too, in the order (0,1), (0,2), (1,2).
void expectPairs(const std::vector<Stats::PairComparison>& got, const std::vector<PairReference>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "pair " << want[k].i << "," << want[k].j);
        EXPECT_EQ(got[k].i, want[k].i);
        EXPECT_EQ(got[k].j, want[k].j);
        EXPECT_NEAR(got[k].difference, want[k].difference, 1e-12);
        EXPECT_TRUE(relativelyNear(got[k].t, want[k].t, 1e-10));
        EXPECT_TRUE(relativelyNear(got[k].p, want[k].p, 1e-8));
        // The Tukey p-value gets an absolute tolerance, unlike p above, so for very small values
        // this limits the size of the error and not the number of correct digits.
        EXPECT_NEAR(got[k].tukey, want[k].tukey, 2e-8);
        EXPECT_NEAR(got[k].ciLow, want[k].ciLow, 1e-6);
        EXPECT_NEAR(got[k].ciHigh, want[k].ciHigh, 1e-6);
        // These comparisons carry only the Tukey adjustment; the other two fields of the shared
        // pair type must stay NaN.
        EXPECT_TRUE(std::isnan(got[k].bonferroni));
        EXPECT_TRUE(std::isnan(got[k].holm));
    }
}

}  // namespace

TEST(TwoWayAnova, UnbalancedWithInteractionGivesTypeThreeSums) {
    Rows rows = unbalanced();
    auto r = Stats::twoWayAnova(rows.a, rows.b, rows.y, true);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->interaction);
    EXPECT_EQ(r->levelsA, (std::vector<std::string>{"drug", "ctrl"}));
    EXPECT_EQ(r->levelsB, (std::vector<std::string>{"low", "mid", "high"}));
    // 18 observations minus one mean for each of the 6 cells leave 12.
    EXPECT_EQ(r->dfError, 12);
    EXPECT_TRUE(relativelyNear(r->ssError, 3.9, 1e-11));
    EXPECT_TRUE(relativelyNear(r->msError, 0.325, 1e-11));
    // In an unbalanced design the type III sums do not add up to the total: 35.74 + 33.64 + 3.42 +
    // 3.9 is about 76.7, not 106.86. The total must therefore not be checked or computed as their
    // sum.
    EXPECT_TRUE(relativelyNear(r->ssTotal, 106.8561111111111, 1e-12));
    EXPECT_EQ(r->dfTotal, 17);
    // Each f is the term's mean square over the error mean square: for A, 35.7415/0.325 = 109.974.
    expectTerms(*r, {{"A", 1, 35.74153846153846, 109.97396449704142, 2.1377399305763007e-7},
                     {"B", 2, 33.636066666666665, 51.74779487179487, 1.2580418005701944e-6},
                     {"A × B", 2, 3.4160666666666666, 5.255487179487179, 0.022946778130652618}});
    // The sequential (type I) sum of squares of A, entered first, would be 62.3472.
    EXPECT_GT(std::fabs(r->terms[0].ss - 62.34722222222222), 20);
    // The difference is between the raw level means, 136.2/9 − 102.7/9 = 3.7222; averaging the
    // cell means first would give 2.9333. The standard error is √(0.325·(1/9 + 1/9)) = 0.26874, so
    // t = 13.85. With only two levels the Tukey p-value equals the plain t test apart from
    // quadrature error.
    expectPairs(r->tukeyA, {{0, 1, 3.7222222222222223, 13.850545362461611, 9.637104723205464e-09, 9.637104891879744e-09,
                             3.1366838682863256, 4.307760576158119}});
    // Each B level has 6 observations, so the three pairs share one standard error and their
    // intervals have the same width.
    expectPairs(r->tukeyB, {{0, 1, -2.05, -6.22834710756455, 4.395001173397724e-05, 0.00012050093270166151,
                             -2.9281014290916794, -1.1718985709083207},
                            {0, 2, -4.616666666666666, -14.026440234108783, 8.350917773342479e-09,
                             2.3464959642005567e-08, -5.494768095758346, -3.7385652375749876},
                            {1, 2, -2.566666666666667, -7.798093126544233, 4.8798312297196984e-06,
                             1.3527547879865764e-05, -3.444768095758346, -1.6885652375749876}});
}

TEST(TwoWayAnova, UnbalancedWithoutInteraction) {
    Rows rows = unbalanced();
    auto r = Stats::twoWayAnova(rows.a, rows.b, rows.y, false);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->interaction);
    // Without the interaction its 2 degrees of freedom move to the error, 12 + 2 = 14, and so does
    // its sum of squares, 3.9 + 3.41607 = 7.31607.
    EXPECT_EQ(r->dfError, 14);
    EXPECT_TRUE(relativelyNear(r->ssError, 7.316066666666667, 1e-11));
    expectTerms(*r, {{"A", 1, 35.33226666666667, 67.61170392105048, 9.934626532540866e-7},
                     {"B", 2, 37.19282222222222, 35.58602831515417, 3.2420246342219752e-6}});
    // The level means and their difference are the same as with the interaction. The error mean
    // square grows from 0.325 to 0.52258, which lowers t from 13.85 to 10.92 and widens the
    // interval.
    expectPairs(r->tukeyA, {{0, 1, 3.7222222222222223, 10.92279405272858, 3.0974239768832295e-08,
                             3.0974243503401055e-08, 2.9913311486420224, 4.453113295802422}});
    expectPairs(r->tukeyB, {{0, 1, -2.05, -4.911788739324009, 0.00022919785922790415, 0.0006284576666497621,
                             -3.142356640600351, -0.957643359399649},
                            {0, 2, -4.616666666666666, -11.061507973924801, 2.6408751952449237e-08,
                             7.527647594152143e-08, -5.709023307267017, -3.5243100260663156},
                            {1, 2, -2.566666666666667, -6.149719234600792, 2.520011665128389e-05, 7.031646545796466e-05,
                             -3.6590233072670175, -1.4743100260663156}});
}

TEST(TwoWayAnova, CellTable) {
    Rows rows = unbalanced();
    auto r = Stats::twoWayAnova(rows.a, rows.b, rows.y, true);
    ASSERT_TRUE(r);
    struct Want {
        std::size_t i, j;
        std::int64_t n;
        double mean, sd;
    };
    // The first index is the A level and the second the B level. The standard deviations use n −
    // 1: 12.1 and 12.9 give 0.8/√2 = 0.5657. Summing (n − 1)·sd² over the six cells gives back the
    // error sum of 3.9.
    for (const Want& w : {Want{0, 0, 2, 12.5, 0.5656854249492386}, Want{0, 1, 3, 14.3, 0.5567764362830021},
                          Want{0, 2, 4, 17.075, 0.7932002689527183}, Want{1, 0, 4, 10.325, 0.45734742446707477},
                          Want{1, 1, 3, 11.9, 0.4}, Want{1, 2, 2, 12.85, 0.3535533905932738}}) {
        const auto& cell = r->cells[w.i][w.j];
        EXPECT_EQ(cell.n, w.n);
        EXPECT_NEAR(cell.mean, w.mean, 1e-12);
        EXPECT_NEAR(cell.sd, w.sd, 1e-12);
    }
}

// Each cell of the first A level holds 1 and 2, each of the second 3 and 4: only A has an effect.
Rows twoByTwo() {
    // The level means of A are 1.5 and 3.5 around 2.5, so SS(A) = 8·1² = 8. Each of the four cells
    // adds 0.5 to the error sum, 2 in total on 4 degrees of freedom, and f = 8/0.5 = 16.
    Rows r;
    r.add("a1", "b1", 1), r.add("a1", "b1", 2), r.add("a1", "b2", 1), r.add("a1", "b2", 2);
    r.add("a2", "b1", 3), r.add("a2", "b1", 4), r.add("a2", "b2", 3), r.add("a2", "b2", 4);
    return r;
}

TEST(TwoWayAnova, BalancedTwoByTwo) {
    Rows rows = twoByTwo();
    auto r = Stats::twoWayAnova(rows.a, rows.b, rows.y, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->dfError, 4);
    ASSERT_EQ(r->terms.size(), 3u);
    EXPECT_NEAR(r->terms[0].ss, 8, 1e-12);
    EXPECT_EQ(r->terms[0].df, 1);
    EXPECT_NEAR(r->terms[0].f, 16, 1e-11);
    // B and the interaction have no effect, but rounding may leave a trace, hence an upper limit
    // instead of an exact 0. The lower limit rules out a negative sum, which would make f
    // negative.
    for (std::size_t k = 1; k < 3; ++k) {
        EXPECT_EQ(r->terms[k].df, 1);
        EXPECT_GE(r->terms[k].ss, 0);
        EXPECT_LT(r->terms[k].ss, 1e-12);
    }
    EXPECT_NEAR(r->ssError, 2, 1e-12);
    EXPECT_NEAR(r->msError, 0.5, 1e-12);
    EXPECT_NEAR(r->ssTotal, 10, 1e-12);
    EXPECT_EQ(r->dfTotal, 7);
    // F(1, 4) = 16: p = 1 − I(16/20; ½, 2) = 0.01613009...
    EXPECT_NEAR(r->terms[0].p, 0.016130089900092459, 1e-10);
}

TEST(TwoWayAnova, ATermWithoutEffectHasPOne) {
    // Every value under u has an equal one under v, so the sum of squares of B is 0. Its f is then
    // practically 0, and the upper tail beyond it is the whole distribution.
    std::vector<std::string> a{"x", "x", "y", "y", "x", "x", "y", "y"};
    std::vector<std::string> b{"u", "v", "u", "v", "u", "v", "u", "v"};
    std::vector<double> y{1, 1, 5, 5, 2, 2, 6, 6};
    auto r = Stats::twoWayAnova(a, b, y, false);
    ASSERT_TRUE(r);
    EXPECT_GE(r->terms[1].ss, 0);
    EXPECT_LT(r->terms[1].ss, 1e-12);
    EXPECT_NEAR(r->terms[1].p, 1, 1e-9);
}

TEST(TwoWayAnova, EmptyCellRefusesTheInteractionModelOnly) {
    Rows rows = twoByTwo();
    Rows pruned;
    for (std::size_t k = 0; k < rows.y.size(); ++k)
        if (!(rows.a[k] == "a2" && rows.b[k] == "b2")) pruned.add(rows.a[k], rows.b[k], rows.y[k]);
    // The interaction model needs a mean for every cell, and a2/b2 has no data. The additive model
    // has only three parameters (the overall mean and one for each factor), so the six remaining
    // rows still determine it.
    EXPECT_FALSE(Stats::twoWayAnova(pruned.a, pruned.b, pruned.y, true));
    auto r = Stats::twoWayAnova(pruned.a, pruned.b, pruned.y, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->dfError, 6 - 3);
    // The empty cell keeps its place in the table with a count of 0, so cells can be indexed by
    // level without a gap.
    EXPECT_EQ(r->cells[1][1].n, 0);
    EXPECT_TRUE(std::isnan(r->cells[1][1].mean));
    EXPECT_TRUE(std::isnan(r->cells[1][1].sd));
}

TEST(TwoWayAnova, OneObservationPerCell) {
    std::vector<std::string> a{"p", "p", "p", "q", "q", "q"};
    std::vector<std::string> b{"r", "s", "t", "r", "s", "t"};
    std::vector<double> y{4, 6, 9, 5, 8, 10};
    // Six rows and six cell means leave no degrees of freedom for the error, so nothing could be
    // tested. The additive model uses four parameters and leaves 2.
    EXPECT_FALSE(Stats::twoWayAnova(a, b, y, true));
    auto r = Stats::twoWayAnova(a, b, y, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->dfError, 2);
    // Balanced: SS(A) = 3·(mean difference)²/2 = 3·(4/3)²/2 = 8/3, SS(B) = 2·Σ(column mean − 7)².
    EXPECT_NEAR(r->terms[0].ss, 8.0 / 3, 1e-12);
    EXPECT_NEAR(r->terms[1].ss, 2 * (2.5 * 2.5 + 0 + 2.5 * 2.5), 1e-12);
    // A cell with one observation has a mean but no standard deviation.
    EXPECT_TRUE(std::isnan(r->cells[0][0].sd));
}

TEST(TwoWayAnova, UnusableRowsAreIgnoredAndLevelsFollowFirstAppearance) {
    // An empty label marks a missing factor value. Rows 1 and 6 drop out for that reason, row 3
    // for its NaN and row 4 for its infinity. Levels are collected from the remaining rows only,
    // so "mid" must not appear.
    std::vector<std::string> a{"high", "", "low", "high", "mid", "low", "low", "high", "high"};
    std::vector<std::string> b{"m", "f", "f", "f", "m", "m", "", "m", "f"};
    std::vector<double> y{1.0, 2.0, 3.5, kNaN, 9.0, 4.0, 5.0, 1.6, 2.2};
    y[4] = kInf;  // "mid" appears only on an unusable row
    auto r = Stats::twoWayAnova(a, b, y, false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->levelsA, (std::vector<std::string>{"high", "low"}));
    EXPECT_EQ(r->levelsB, (std::vector<std::string>{"m", "f"}));
    EXPECT_EQ(r->dfTotal, 4);  // rows 0, 2, 5, 7, 8
    std::vector<double> longer = y;
    longer.push_back(100);  // no labels for it: the shortest input decides
    auto same = Stats::twoWayAnova(a, b, longer, false);
    ASSERT_TRUE(same);
    // Exact equality is intended: the extra value has to be left out entirely, not merely have
    // little influence.
    EXPECT_EQ(same->ssTotal, r->ssTotal);
}

TEST(TwoWayAnova, RefusesDesignsItCannotAnalyse) {
    std::vector<std::string> one{"x", "x", "x", "x"};
    std::vector<std::string> two{"u", "v", "u", "v"};
    std::vector<double> y{1, 2, 3, 4};
    // A factor with a single level has nothing to compare, and the refusal must not depend on
    // which of the two factors it is.
    EXPECT_FALSE(Stats::twoWayAnova(one, two, y, false));
    EXPECT_FALSE(Stats::twoWayAnova(two, one, y, false));
    // Levels that never meet: A = x only with B = u, A = z only with B = v, so the effects of A
    // and B cannot be told apart.
    std::vector<std::string> a{"x", "x", "z", "z", "x", "z"};
    std::vector<std::string> b{"u", "u", "v", "v", "u", "v"};
    std::vector<double> v{1, 2, 3, 4, 1.5, 3.2};
    EXPECT_FALSE(Stats::twoWayAnova(a, b, v, false));
    // Empty input has no levels and is refused in the same way, without reading a first row.
    EXPECT_FALSE(Stats::twoWayAnova({}, {}, {}, false));
}

TEST(TwoWayAnova, OneErrorDegreeOfFreedomLeavesTukeyUndefined) {
    std::vector<std::string> a{"p", "p", "q", "q", "q"};
    std::vector<std::string> b{"r", "s", "r", "s", "s"};
    // Five rows in four cells: only q/s holds two values, 5 and 4.5, which gives the single error
    // degree of freedom.
    std::vector<double> y{1, 2, 3, 5, 4.5};
    auto r = Stats::twoWayAnova(a, b, y, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->dfError, 1);
    ASSERT_EQ(r->tukeyA.size(), 1u);
    // The studentized range is undefined for fewer than 2 degrees of freedom, so the Tukey p-value
    // and the interval are NaN, while the t distribution still gives the plain p. The analysis
    // itself is not refused.
    EXPECT_TRUE(std::isnan(r->tukeyA[0].tukey));
    EXPECT_TRUE(std::isnan(r->tukeyA[0].ciLow));
    EXPECT_FALSE(std::isnan(r->tukeyA[0].p));
}

// A large common offset must not eat the digits of the sums of squares.
TEST(TwoWayAnova, LargeOffsetKeepsTheSums) {
    Rows rows = unbalanced();
    // With the offset the raw squares sum to about 1.8e13, where neighbouring doubles are 0.004
    // apart. Subtracting sums of that size would ruin an error sum of 3.9, so the data have to be
    // centred before squaring.
    for (double& v : rows.y) v += 1e6;
    auto r = Stats::twoWayAnova(rows.a, rows.b, rows.y, true);
    ASSERT_TRUE(r);
    EXPECT_TRUE(relativelyNear(r->ssError, 3.9, 1e-7));
    EXPECT_TRUE(relativelyNear(r->terms[0].ss, 35.74153846153846, 1e-7));
    // Shifted values are themselves rounded when stored, so the tolerances are wider than in the
    // unshifted test. The interaction, the smallest of the three sums, gets the widest.
    EXPECT_TRUE(relativelyNear(r->terms[2].ss, 3.4160666666666666, 1e-6));
}

}  // namespace two_way_anova_test
