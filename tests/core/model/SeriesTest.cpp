/*
 * Checks how a project turns worksheet columns into plot points, held as parallel lists of x, y
 * and source row, with optional error and category lists. The helpers build columns, Fixture puts
 * them in a one-sheet project, and tests ask for a series by column index, which Fixture maps to
 * ids. Y decides which rows can make points; its mask and a missing X then remove some, and the
 * lists must stay in step. One test also edits cells between readings to check which storage
 * chunks remain shared with an earlier copy.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/model/Project.hpp"

namespace series_test {

using namespace lumetrax;

namespace {

// NaN and the infinities are cells that hold a value which still cannot be plotted, as opposed to
// nullopt, an empty cell.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
using Cell = std::optional<double>;
using Text = std::optional<std::string>;

// A column without a mask and one with an empty mask are different inputs here, hence the optional
// around the list.
Column numbers(std::vector<Cell> cells, std::optional<std::vector<std::int64_t>> masked = std::nullopt) {
    Column c(Uuid::random(), "", "", "", "", ColumnRole::y, Cells(std::move(cells)));
    c.masked = std::move(masked);
    return c;
}

// The numeric cells stay empty, which is what makes this a pure text column. The x role does not
// stop a test from using it as Y.
Column texts(std::vector<Text> cells) {
    Column c(Uuid::random(), "", "", "", "", ColumnRole::x, Cells{});
    c.texts = TextCells(std::move(cells));
    return c;
}

// A project of one sheet holding the given columns; column i is named by ids[i].
struct Fixture {
    Project project;
    std::vector<Uuid> ids;
    Uuid sheet;

    explicit Fixture(std::vector<Column> columns) {
        // The ids are copied before the columns are moved into the worksheet. The sheet's id is
        // likewise taken before w is moved into the project.
        for (const auto& c : columns) ids.push_back(c.id);
        Worksheet w(Uuid::random(), "Data", "", std::move(columns));
        sheet = w.id;
        project.worksheets.push_back(std::move(w));
    }

    // A negative index stands for "no column", which is how the tests leave out X or an error
    // column.
    std::optional<Uuid> id(int i) const { return i < 0 ? std::nullopt : std::optional<Uuid>(ids[i]); }

    // Y is required, so it is looked up in ids directly: y must be a valid index, and -1 is not
    // allowed for it.
    Series series(int x, int y, int error = -1, int xError = -1, bool onlyMasked = false) const {
        return project.series(sheet, id(x), ids[y], id(error), id(xError), onlyMasked);
    }
};

}  // namespace

// The optional lists are absent here, not merely empty. That tells "no error column" apart from
// "an error column but no points".
TEST(Series, EmptySeries) {
    Series s;
    EXPECT_TRUE(s.isEmpty());
    EXPECT_TRUE(s.y.empty());
    EXPECT_TRUE(s.rows.empty());
    EXPECT_FALSE(s.error);
    EXPECT_FALSE(s.xError);
    EXPECT_FALSE(s.categories);
}

// Without X, a point's x is its own row number counted from 1, while rows counts from 0. The
// fourth cell therefore gives x 4 and row 3, even though it is only the second point.
TEST(Series, RowNumbersWithoutXAndUnusableYDropped) {
    Fixture f({numbers({1.0, std::nullopt, NaN, 4.0, Inf, -Inf})});
    Series s = f.series(-1, 0);
    EXPECT_EQ(s.x, (std::vector<double>{1, 4}));
    EXPECT_EQ(s.y, (std::vector<double>{1, 4}));
    EXPECT_EQ(s.rows, (std::vector<std::int64_t>{0, 3}));
    EXPECT_FALSE(s.error);
    EXPECT_FALSE(s.categories);
}

// An X that is empty or NaN drops the row even when Y is good, and so does an X column that has
// already ended, as in row 4.
TEST(Series, NumericXDropsRowsWithoutUsableX) {
    Fixture f({numbers({10.0, std::nullopt, NaN, 13.0}), numbers({1.0, 2.0, 3.0, 4.0, 5.0})});
    Series s = f.series(0, 1);
    EXPECT_EQ(s.x, (std::vector<double>{10, 13}));
    EXPECT_EQ(s.y, (std::vector<double>{1, 4}));
    EXPECT_EQ(s.rows, (std::vector<std::int64_t>{0, 3}));

    Fixture shortX({numbers({7.0, 8.0}), numbers({1.0, 2.0, 3.0, 4.0})});
    EXPECT_EQ(shortX.series(0, 1).x, (std::vector<double>{7, 8}));
    EXPECT_EQ(shortX.series(0, 1).rows, (std::vector<std::int64_t>{0, 1}));
}

// The X and error column has four cells but Y only two, so rows 2 and 3 make no points.
TEST(Series, RowsPastTheEndOfYMakeNoPoints) {
    Fixture f({numbers({1.0, 2.0, 3.0, 4.0}), numbers({5.0, 6.0})});
    Series s = f.series(0, 1, 0, 0);
    EXPECT_EQ(s.rows, (std::vector<std::int64_t>{0, 1}));
}

// With a text X, x is the position among the points made, not the row. Rows 1 and 2 have blank or
// missing text and row 4 has no Y, so t2 in row 3 becomes x 2.
TEST(Series, TextXCountsOnlyPointsMade) {
    Column x = texts({"t1", "", std::nullopt, "t2", "t3"});
    Fixture f({x, numbers({1.0, 2.0, 3.0, 4.0, std::nullopt})});
    Series s = f.series(0, 1);
    EXPECT_EQ(s.x, (std::vector<double>{1, 2}));
    EXPECT_EQ(s.y, (std::vector<double>{1, 4}));
    ASSERT_TRUE(s.categories);
    EXPECT_EQ(*s.categories, (std::vector<std::string>{"t1", "t2"}));
    EXPECT_EQ(s.rows, (std::vector<std::int64_t>{0, 3}));
}

// One number is enough to make this X column numeric. Rows 0 and 2 hold only text, so they are
// dropped rather than turned into categories.
TEST(Series, MixedXColumnIsNumeric) {
    Column x = numbers({std::nullopt, 2.0, std::nullopt});
    x.texts = TextCells({"a", std::nullopt, "c"});
    Fixture f({x, numbers({1.0, 2.0, 3.0})});
    Series s = f.series(0, 1);
    EXPECT_FALSE(s.categories);
    EXPECT_EQ(s.x, (std::vector<double>{2}));
    EXPECT_EQ(s.rows, (std::vector<std::int64_t>{1}));
}

// A text X still yields a category list when no point is made, but an empty one. Without X there
// is no such list, and the result equals a default Series.
TEST(Series, TextYGivesNoPoints) {
    Fixture f({texts({"a", "b"}), texts({"c", "d"})});
    Series s = f.series(0, 1);
    EXPECT_TRUE(s.isEmpty());
    ASSERT_TRUE(s.categories);
    EXPECT_TRUE(s.categories->empty());
    EXPECT_EQ(Fixture({texts({"c", "d"})}).series(-1, 0), Series());
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. rows lists the Y rows expected to remain, in ascending order whatever the order of
// the mask.
struct MaskCase {
    const char* name;
    std::optional<std::vector<std::int64_t>> masked;
    bool onlyMasked;
    std::vector<std::int64_t> rows;
};

class SeriesMask : public testing::TestWithParam<MaskCase> {};

TEST_P(SeriesMask, KeepsOrDropsMaskedRowsOfY) {
    const MaskCase& c = GetParam();
    // The X column's own mask is never consulted.
    Fixture f(
        {numbers({1.0, 2.0, 3.0, 4.0}, std::vector<std::int64_t>{0, 3}), numbers({1.0, 2.0, 3.0, 4.0}, c.masked)});
    Series s = f.series(0, 1, -1, -1, c.onlyMasked);
    EXPECT_EQ(s.rows, c.rows);
    EXPECT_EQ(s.x.size(), c.rows.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeriesMask,
    testing::Values(MaskCase{"row1Unmasked", std::vector<std::int64_t>{1}, false, {0, 2, 3}},
                    MaskCase{"row1Only", std::vector<std::int64_t>{1}, true, {1}},
                    MaskCase{"noMaskOnly", std::nullopt, true, {}},
                    MaskCase{"emptyMaskOnly", std::vector<std::int64_t>{}, true, {}},
                    MaskCase{"noMask", std::nullopt, false, {0, 1, 2, 3}},
                    // Masks read from a file need not be sorted, and may repeat or name no row.
                    MaskCase{"unsortedOnly", std::vector<std::int64_t>{3, -1, 0, 3, 9}, true, {0, 3}},
                    MaskCase{"unsorted", std::vector<std::int64_t>{3, -1, 0, 3, 9}, false, {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// Numbering follows the points kept, so c and d in rows 2 and 3 get x 1 and 2, just as a and b do
// when the masked rows are left out.
TEST(Series, OnlyMaskedCategoriesNumberFromOne) {
    Fixture f({texts({"a", "b", "c", "d"}), numbers({1.0, 2.0, 3.0, 4.0}, std::vector<std::int64_t>{2, 3})});
    Series s = f.series(0, 1, -1, -1, true);
    EXPECT_EQ(s.x, (std::vector<double>{1, 2}));
    EXPECT_EQ(*s.categories, (std::vector<std::string>{"c", "d"}));
    Series unmasked = f.series(0, 1);
    EXPECT_EQ(unmasked.x, (std::vector<double>{1, 2}));
    EXPECT_EQ(*unmasked.categories, (std::vector<std::string>{"a", "b"}));
}

// An edited column (a copy of the undo history's, chunks of its own where typed into) is read
// from its chunks: every point as typed, and no block of its cells joined for the reading, which
// would live on with the version. Seen by the next write, which then finds the column's cells in
// chunks still shared with the earlier version wherever they were not typed into.
TEST(Series, EditedColumnsAreReadFromTheirChunks) {
    // Five full chunks and 123 further rows leave room for chunks that are typed into and chunks
    // that are not.
    constexpr std::size_t chunk = Cells::chunkSize, n = 5 * chunk + 123;
    std::vector<Cell> xs(n), ys(n), es(n);
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = 0.5 * static_cast<double>(i);
        ys[i] = std::sin(static_cast<double>(i));
        // Every third error is empty and the rest are zero or negative, so the reading must supply
        // both the 0 for a gap and the absolute value: row 1 holds -0.25 and should give 0.25.
        es[i] = i % 3 == 0 ? Cell() : Cell(-0.25 * static_cast<double>(i % 7));
    }
    struct Case {
        const char* name;
        int x, error;
        bool masked;
    };
    for (const Case& c : {Case{"plain", 0, -1, false}, Case{"row numbers", -1, -1, false},
                          Case{"error bars", 0, 2, false}, Case{"masked", 0, -1, true}}) {
        SCOPED_TRACE(c.name);
        Fixture f({numbers(xs),
                   numbers(ys, c.masked ? std::optional(std::vector<std::int64_t>{7, chunk + 1}) : std::nullopt),
                   numbers(es)});
        // This copy plays the earlier version. It must be taken before the first write, or it
        // would already contain the typed values and the comparison of chunks would mean nothing.
        const Project before = f.project;
        std::vector<Column>& columns = f.project.worksheets[0].columns;
        // The typed rows lie near the start, in chunk 2 and at the very end, so chunks 3 and 4 are
        // left untouched.
        const std::vector<std::size_t> typed{3, 2 * chunk + 5, n - 1};
        std::vector<Cell> want = ys;
        for (std::size_t k = 0; k < typed.size(); ++k) {
            want[typed[k]] = 100.0 + static_cast<double>(k);
            columns[1].values.set(typed[k], want[typed[k]]);
            columns[2].values.set(typed[k], -2.0);
        }
        const Series s = f.series(c.x, 1, c.error);
        std::size_t point = 0;
        for (std::size_t r = 0; r < n; ++r) {
            // A masked row is skipped without advancing point. After row 7 the two counters differ
            // by one: point 7 is then row 8.
            if (c.masked && (r == 7 || r == chunk + 1)) continue;
            // This stops the test before the lists are indexed past their end if the series is too
            // short.
            ASSERT_LT(point, s.y.size());
            EXPECT_EQ(s.rows[point], static_cast<std::int64_t>(r));
            EXPECT_EQ(s.x[point], c.x < 0 ? static_cast<double>(r) + 1 : *xs[r]);
            EXPECT_EQ(s.y[point], *want[r]);
            if (c.error >= 0) {
                const bool wasTyped = std::find(typed.begin(), typed.end(), r) != typed.end();
                // Typed errors were all set to -2, so their magnitude is 2. Other rows fall back
                // to the original cell, or to 0 where it was empty.
                EXPECT_EQ((*s.error)[point], wasTyped ? 2.0 : es[r] ? std::fabs(*es[r]) : 0.0);
            }
            ++point;
        }
        // The loop would not notice surplus points at the end, so the length is compared as well.
        EXPECT_EQ(point, s.y.size());
        // The next write: the chunks not typed into are still those of the earlier version.
        columns[1].values.set(chunk + 9, 1.0);
        // The write goes to chunk 1 and must come after the reading, since only then can it reveal
        // whether the reading changed how the cells are stored.
        columns[2].values.set(chunk + 9, 1.0);
        const std::vector<Column>& old = before.worksheets[0].columns;
        for (std::size_t k : {std::size_t{3}, std::size_t{4}})
            for (int col : {1, 2}) {
                // Two null pointers would compare equal and prove nothing, so the old place is
                // first shown to exist.
                EXPECT_NE(old[col].values.chunkPlace(k).at, nullptr) << "column " << col << ", chunk " << k;
                EXPECT_EQ(columns[col].values.chunkPlace(k).at, old[col].values.chunkPlace(k).at)
                    << "column " << col << ", chunk " << k;
            }
    }
}

// A bad error value does not cost a point. Empty, NaN, infinite and missing cells all count as 0,
// and negative values lose their sign, so five Y values still give five points.
TEST(Series, ErrorMagnitudes) {
    Fixture f(
        {numbers({1.0, 2.0, 3.0, 4.0, 5.0}), numbers({-0.5, std::nullopt, NaN, 0.25}), numbers({-Inf, 2.0, -0.0})});
    Series s = f.series(-1, 0, 1, 2);
    ASSERT_TRUE(s.error);
    ASSERT_TRUE(s.xError);
    EXPECT_EQ(*s.error, (std::vector<double>{0.5, 0, 0, 0.25, 0}));
    EXPECT_EQ(*s.xError, (std::vector<double>{0, 2, 0, 0, 0}));
    // Negative zero compares equal to zero, so the list comparison above cannot tell whether its
    // sign was removed.
    EXPECT_FALSE(std::signbit((*s.xError)[2]));
    EXPECT_EQ(s.rows.size(), 5u);
}

// The empty column serves as Y, so there are no points, yet the list exists because an error
// column was asked for.
TEST(Series, PresentErrorListMayBeEmpty) {
    Fixture f({numbers({}), numbers({1.0})});
    Series s = f.series(-1, 0, 1);
    ASSERT_TRUE(s.error);
    EXPECT_TRUE(s.error->empty());
}

TEST(Series, ColumnsAreLookedUpInTheNamedSheetOnly) {
    Fixture f({numbers({1.0, 2.0}), numbers({5.0, 6.0})});
    Worksheet other(Uuid::random(), "Other", "", {numbers({9.0, 9.0}), numbers({0.1, 0.2})});
    f.project.worksheets.push_back(other);
    // This refers to the local worksheet, not to the copy inside the project, but both carry the
    // same column ids.
    const Uuid& foreign = other.columns[1].id;

    // X and error ids from another sheet are treated as if no column had been given, although the
    // project does contain them.
    Series s = f.project.series(f.sheet, foreign, f.ids[1], foreign, foreign, false);
    EXPECT_EQ(s.x, (std::vector<double>{1, 2}));  // foreign X: row numbers
    EXPECT_FALSE(s.error);
    EXPECT_FALSE(s.xError);

    // A missing sheet or Y column gives the empty series whatever else exists.
    EXPECT_EQ(f.project.series(Uuid::random(), f.ids[0], f.ids[1], f.ids[0], f.ids[0], false), Series());
    // Y cannot be left out in this way: a foreign or unknown Y id gives the whole empty series.
    EXPECT_EQ(f.project.series(f.sheet, f.ids[0], foreign, f.ids[0], f.ids[0], false), Series());
    EXPECT_EQ(f.project.series(f.sheet, f.ids[0], Uuid::random(), std::nullopt, std::nullopt, false), Series());
}

// One column may serve as both axes; its empty cell removes the row once, from both lists.
TEST(Series, XEqualToY) {
    Fixture f({numbers({3.0, std::nullopt, -2.5})});
    Series s = f.series(0, 0);
    EXPECT_EQ(s.x, s.y);
    EXPECT_EQ(s.x, (std::vector<double>{3, -2.5}));
}

// Row 1 is masked in Y, leaving rows 0 and 2. The error column has a single cell, -1, so row 0
// gets 1 and row 2, past its end, gets 0.
TEST(Series, ForPlotUsesItsColumnsAndLeavesMaskedOut) {
    Fixture f({numbers({1.0, 2.0, 3.0}), numbers({4.0, 5.0, 6.0}, std::vector<std::int64_t>{1}), numbers({-1.0}),
               numbers({2.0, 2.0, 2.0})});
    PlotSpec plot;
    plot.worksheetID = f.sheet;
    plot.xColumnID = f.ids[0];
    plot.yColumnID = f.ids[1];
    plot.errorColumnID = f.ids[2];
    plot.xErrorColumnID = f.ids[3];
    Series s = f.project.series(plot);
    EXPECT_EQ(s, f.series(0, 1, 2, 3, false));
    EXPECT_EQ(s.x, (std::vector<double>{1, 3}));
    EXPECT_EQ(*s.error, (std::vector<double>{1, 0}));
    EXPECT_EQ(*s.xError, (std::vector<double>{2, 2}));

    // A plot may outlive its sheet, and its series is then empty rather than an error.
    plot.worksheetID = Uuid::random();  // the sheet was deleted
    EXPECT_TRUE(f.project.series(plot).isEmpty());
}

}  // namespace series_test
