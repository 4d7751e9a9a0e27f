// Column formulas evaluated over a worksheet, and the columns they read.
#include <gtest/gtest.h>

#include "core/model/ColumnFormula.hpp"
#include "core/model/Worksheet.hpp"

namespace worksheet_formula_test {

using namespace lumetrax;

namespace {

using Values = std::vector<std::optional<double>>;

// Each call draws a fresh random id, so a test that compares ids has to keep the Column it built
// and read the id from it.
Column column(std::string shortName, Values values, std::string longName = "") {
    return Column(Uuid::random(), std::move(shortName), std::move(longName), "", "", ColumnRole::y,
                  Cells(std::move(values)));
}

Values filled(std::size_t n, double v) { return Values(n, v); }

}  // namespace

TEST(WorksheetFormula, ReadsCellsRowByRow) {
    Worksheet w(Uuid::random(), "S", "", {column("A", {1.0, 2.0, std::nullopt, 4.0}), column("B", {10.0, 20.0, 30.0})});
    // Row 0 gives 1 * 2 + 10 = 12 and row 1 gives 2 * 2 + 20 = 24.
    EXPECT_EQ(w.evaluate("col(A) * 2 + col(B)"), (Values{12.0, 24.0}));  // row 2 lacks A, row 3 lacks B
}

// A formula that reads no column takes its length from the longest column, here the 10 rows of A
// and not the 3 of B.
TEST(WorksheetFormula, ConstantsFillTheLongestColumn) {
    Worksheet w(Uuid::random(), "S", "", {column("A", filled(10, 1.0)), column("B", filled(3, 1.0))});
    EXPECT_EQ(w.evaluate("2.5"), filled(10, 2.5));
}

TEST(WorksheetFormula, ConstantsOnEmptySheetsGiveOneRow) {
    Worksheet empty(Uuid::random(), "S", "", {column("A", {}), column("B", {})});
    EXPECT_EQ(empty.evaluate("3"), filled(1, 3.0));
    Worksheet noColumns(Uuid::random(), "S", "", {});
    EXPECT_EQ(noColumns.evaluate("3"), filled(1, 3.0));
}

// B has 20 rows but is not read, so it must not stretch the result past the five rows of A.
TEST(WorksheetFormula, RowsFollowTheColumnsRead) {
    Values five{1.0, 2.0, 3.0, 4.0, 5.0};
    Worksheet w(Uuid::random(), "S", "", {column("A", five), column("B", filled(20, 7.0))});
    EXPECT_EQ(w.evaluate("col(A) + 1"), (Values{2.0, 3.0, 4.0, 5.0, 6.0}));
}

TEST(WorksheetFormula, TrailingEmptyAndNonFiniteResultsAreCut) {
    Worksheet w(Uuid::random(), "S", "", {column("A", {4.0, 1.0, 0.0, 0.0})});
    // 1/0 gives no value; the two trailing ones are removed, a middle one stays empty.
    Worksheet v(Uuid::random(), "S", "", {column("A", {4.0, 0.0, 2.0, 0.0})});
    EXPECT_EQ(w.evaluate("1 / col(A)"), (Values{0.25, 1.0}));
    EXPECT_EQ(v.evaluate("1 / col(A)"), (Values{0.25, std::nullopt, 0.5}));
    // 4e308 and 1e308 * 10 both overflow to infinity and become empty cells. They stay because
    // only the end is trimmed, and the zeros after them are real values.
    EXPECT_EQ(w.evaluate("col(A) * 1e308 * 10"), (Values{std::nullopt, std::nullopt, 0.0, 0.0}));
}

// A has one number but three texts. Even a constant, which fills the longest column, counts only
// the numeric cells.
TEST(WorksheetFormula, TextCellsDoNotLengthenTheResult) {
    Column a = column("A", {1.0});
    a.texts = TextCells({std::string("x"), std::string("y"), std::string("z")});
    Worksheet w(Uuid::random(), "S", "", {a});
    EXPECT_EQ(w.evaluate("col(A)"), (Values{1.0}));
    EXPECT_EQ(w.evaluate("1"), (Values{1.0}));
}

TEST(WorksheetFormula, ParseErrorsReachTheCaller) {
    Worksheet w(Uuid::random(), "S", "", {column("A", {1.0})});
    EXPECT_THROW(w.evaluate("col(Q)"), ColumnFormula::ParseError);
    EXPECT_THROW(w.evaluate(""), ColumnFormula::ParseError);
}

TEST(WorksheetFormula, DependenciesByIdAndNames) {
    Column a = column("A", {1.0}, "time");
    Column b = column("B", {1.0});
    Column c = column("C", {1.0});
    Worksheet w(Uuid::random(), "S", "", {a, b, c});
    // A column is found by its long name as well as its short one, and C, read twice, appears once
    // in the set.
    EXPECT_EQ(w.formulaDependencies("col(time) + col(C) * col(C)"), (std::set<Uuid>{a.id, c.id}));
    // The name left of the equals sign is the target, not a column that is read.
    EXPECT_EQ(w.formulaDependencies("C = col(B)"), (std::set<Uuid>{b.id}));
    EXPECT_TRUE(w.formulaDependencies("42").empty());
    // Unlike evaluate, which throws for an unknown column, this gives an empty set, as it does for
    // a formula that cannot be parsed.
    EXPECT_TRUE(w.formulaDependencies("col(nothing)").empty());
    EXPECT_TRUE(w.formulaDependencies("(").empty());
}

}  // namespace worksheet_formula_test
