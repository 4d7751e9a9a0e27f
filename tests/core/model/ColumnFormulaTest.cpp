// The formula language: values and precedence, parse errors and their messages, column and name
// resolution, row evaluation with missing values, identifiers, nesting limits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/model/ColumnFormula.hpp"

namespace column_formula_test {

using namespace lumetrax;

namespace {

using Kind = ColumnFormula::ParseError::Kind;

constexpr double kInf = std::numeric_limits<double>::infinity();
// As an expected value it stands for any NaN result; FormulaValue checks it with isnan, since NaN
// equals nothing, not even itself.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;

// Short name first, then long name; col() accepts either. The order matters, because cell()
// further down serves A as column 0 and B as column 1.
const std::vector<ColumnFormula::ColumnName> kColumns{{"A", "Wavelength"}, {"B", "Abs"}};

// The value of a formula parsed without columns or variables (none shows as NaN).
double valueOf(const std::string& text) {
    // An infinite result passes through this overload unchanged, as ln(0) shows, whereas
    // evaluating for a row gives no value for it.
    return ColumnFormula(text, {}).evaluate(std::span<const double>{});
}

// Builds the formula only to see whether its constructor throws, and gives no value when the text
// parses. An exception of another type is not caught and fails the calling test. Without variables
// the formula is one for worksheet rows, in which i is the row number.
std::optional<ColumnFormula::ParseError> errorOf(const std::string& text,
                                                 const std::vector<ColumnFormula::ColumnName>& columns = {},
                                                 const std::vector<std::string>& variables = {}) {
    try {
        ColumnFormula formula(text, columns, variables);
    } catch (const ColumnFormula::ParseError& error) {
        // Returned by value, because the caught object does not outlive the handler.
        return error;
    }
    return std::nullopt;
}

struct ValueCase {
    std::string text;
    double expected;
};

// gtest finds this overload through the argument's namespace and shows the formula in its messages
// instead of the raw bytes of the struct. The other case types below have one for the same reason.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.text;
}

class FormulaValue : public testing::TestWithParam<ValueCase> {};

TEST_P(FormulaValue, Evaluates) {
    const ValueCase& c = GetParam();
    double v = valueOf(c.text);
    if (std::isnan(c.expected)) {
        EXPECT_TRUE(std::isnan(v)) << v;
    } else if (std::isinf(c.expected) || c.expected == 0) {
        // Infinity and zero need an exact match: the difference of two equal infinities is NaN,
        // and a tolerance relative to zero is itself zero.
        EXPECT_EQ(v, c.expected);
    } else {
        // The tolerance is relative and leaves room for very little rounding. For an expected 1,
        // the next double above is 2.2e-16 away and passes, while the one after it, at 4.4e-16,
        // fails.
        EXPECT_NEAR(v, c.expected, 4e-16 * std::fabs(c.expected));
    }
}

// ^ groups from the right, so 2^3^2 is 2^9 = 512, and it binds tighter than a sign before it, so
// -2^2 is -4. && binds tighter than ||: 1 || 1 && 0 is 1, where the other grouping would give 0.
// NaN counts as true in both, though comparisons with it are false except for !=. Division by zero
// gives NaN and not infinity, whichever sign the zero has. A single word before = is dropped,
// hence 5 for "1 = 5".
INSTANTIATE_TEST_SUITE_P(
    PrecedenceAndOperators, FormulaValue,
    testing::Values(ValueCase{"1 + 2 * 3", 7}, ValueCase{"(1 + 2) * 3", 9}, ValueCase{"2^3^2", 512},
                    ValueCase{"-2^2", -4}, ValueCase{"2^-1", 0.5}, ValueCase{"10 - 4 - 3", 3},
                    ValueCase{"8 / 4 / 2", 1}, ValueCase{"2*-3", -6}, ValueCase{"--2", 2}, ValueCase{"+-2", -2},
                    ValueCase{"-(2)^2", -4}, ValueCase{"1 + 1 < 3", 1}, ValueCase{"1 == 1", 1}, ValueCase{"1 != 1", 0},
                    ValueCase{"2 <= 2", 1}, ValueCase{"2 >= 3", 0}, ValueCase{"2 > 1", 1}, ValueCase{"0 || 2", 1},
                    ValueCase{"1 && 0", 0}, ValueCase{"1 || 1 && 0", 1}, ValueCase{"0 && 1 || 1", 1},
                    ValueCase{"1 < 2 && 3 > 2", 1}, ValueCase{"1 = 5", 5}, ValueCase{"  y1_ = 2 * 3", 6},
                    ValueCase{"sqrt(-1) && 1", 1}, ValueCase{"sqrt(-1) || 0", 1}, ValueCase{"sqrt(-1) == sqrt(-1)", 0},
                    ValueCase{"sqrt(-1) != sqrt(-1)", 1}, ValueCase{"sqrt(-1) < 1", 0}, ValueCase{"1/0", kNaN},
                    ValueCase{"0/0", kNaN}, ValueCase{"1/-0", kNaN}));

// Typographic, full-width and alternative spellings of the operators.
INSTANTIATE_TEST_SUITE_P(Normalisation, FormulaValue,
                         testing::Values(ValueCase{"3 × 4 ÷ 2", 6}, ValueCase{"3 ** 2", 9}, ValueCase{"2 ≤ 3", 1},
                                         ValueCase{"2 ≥ 3", 0}, ValueCase{"2 ≠ 3", 1}, ValueCase{"5 − 2", 3},
                                         ValueCase{"（1 + 2）× 3", 9}, ValueCase{"max（1，2）", 2},
                                         ValueCase{"2\u3000+\u00A03", 5}, ValueCase{"1\n+\t2\r\n", 3}));

// A number too small for a double becomes 0, while one too large, such as 1e999 in the Syntax
// table, is an error. A leading zero does not mean octal.
INSTANTIATE_TEST_SUITE_P(Numbers, FormulaValue,
                         testing::Values(ValueCase{"2e-3", 0.002}, ValueCase{"2E+3", 2000}, ValueCase{"1E3", 1000},
                                         ValueCase{"5.", 5}, ValueCase{".5", 0.5}, ValueCase{"0.1", 0.1},
                                         ValueCase{"1e-400", 0}, ValueCase{"007", 7}));

// log is the decimal logarithm and ln the natural one. round takes halves away from zero;
// 0.49999999999999994 must give 0, where adding 0.5 and taking the floor would give 1. if picks
// its second argument only for a condition above 0, so -1 and NaN pick the third. min and max keep
// a NaN in first place but pass over one in second place. mod has the sign of the dividend. csc(0)
// is infinite while 1/sin(0) is NaN, because NaN for a zero divisor belongs to the / operator.
INSTANTIATE_TEST_SUITE_P(
    Functions, FormulaValue,
    testing::Values(
        ValueCase{"log(100)", 2}, ValueCase{"log10(100)", 2}, ValueCase{"ln(e)", 1}, ValueCase{"log2(8)", 3},
        ValueCase{"ln(0)", -kInf}, ValueCase{"ln(-1)", kNaN}, ValueCase{"sqrt(-1)", kNaN}, ValueCase{"sqrt(2)^2", 2},
        ValueCase{"exp(1)", 2.718281828459045}, ValueCase{"abs(-2.5)", 2.5}, ValueCase{"round(2.5)", 3},
        ValueCase{"round(-2.5)", -3}, ValueCase{"round(0.49999999999999994)", 0}, ValueCase{"floor(-1.5)", -2},
        ValueCase{"ceil(-1.5)", -1}, ValueCase{"sign(-3)", -1}, ValueCase{"sign(0)", 0}, ValueCase{"sign(2)", 1},
        ValueCase{"sign(sqrt(-1))", 0}, ValueCase{"step(0)", 1}, ValueCase{"step(-0.1)", 0},
        ValueCase{"step(sqrt(-1))", 0}, ValueCase{"if(-1, 10, 20)", 20}, ValueCase{"if(0.5, 10, 20)", 10},
        ValueCase{"if(0, 10, 20)", 20}, ValueCase{"if(sqrt(-1), 10, 20)", 20}, ValueCase{"min(2, 1)", 1},
        ValueCase{"max(1, 2)", 2}, ValueCase{"min(sqrt(-1), 1)", kNaN}, ValueCase{"min(1, sqrt(-1))", 1},
        ValueCase{"max(sqrt(-1), 1)", kNaN}, ValueCase{"max(1, sqrt(-1))", 1}, ValueCase{"atan2(1, 0)", kPi / 2},
        ValueCase{"atan2(0, -1)", kPi}, ValueCase{"mod(-7, 3)", -1}, ValueCase{"mod(7.5, 2)", 1.5},
        ValueCase{"mod(1, 0)", kNaN}, ValueCase{"hypot(3, 4)", 5}, ValueCase{"gamma(5)", 24},
        ValueCase{"gamma(0.5)^2", kPi}, ValueCase{"pow(2, 10)", 1024}, ValueCase{"pow(-8, 1/3)", kNaN},
        // Independent references: closed forms and tabulated values.
        ValueCase{"lgamma(10)", 12.801827480081469},    // ln 9!
        ValueCase{"lgamma(-0.5)", 1.2655121234846454},  // ln(2 sqrt(pi))
        ValueCase{"sinh(1)", (2.718281828459045 - 1 / 2.718281828459045) / 2},
        ValueCase{"cosh(1)", (2.718281828459045 + 1 / 2.718281828459045) / 2},
        ValueCase{"tanh(0.5)", 0.46211715726000974}, ValueCase{"erf(1)", 0.8427007929497149},
        ValueCase{"erfc(1)", 0.15729920705028513}, ValueCase{"sin(pi/6)", 0.5}, ValueCase{"cos(pi/3)", 0.5},
        ValueCase{"tan(pi/4)", 1}, ValueCase{"asin(1)", kPi / 2}, ValueCase{"acos(-1)", kPi},
        ValueCase{"atan(1)", kPi / 4}, ValueCase{"sec(pi/3)", 2}, ValueCase{"csc(pi/6)", 2}, ValueCase{"cot(pi/4)", 1},
        ValueCase{"csc(0)", kInf}, ValueCase{"1/sin(0)", kNaN}, ValueCase{"Sin(0)", 0}, ValueCase{"SQRT(4)", 2},
        ValueCase{"Log10(1000)", 3}));

// Names of constants depend on case, unlike those of functions: kB is known here, while KB and PI
// are unknown names in the Names table. The last case groups from the left, as ((h*c)/qe)/1e-9.
INSTANTIATE_TEST_SUITE_P(Constants, FormulaValue,
                         testing::Values(ValueCase{"pi", 3.141592653589793}, ValueCase{"e", 2.718281828459045},
                                         ValueCase{"h", 6.62607015e-34}, ValueCase{"c", 299792458},
                                         ValueCase{"kB", 1.380649e-23}, ValueCase{"NA", 6.02214076e23},
                                         ValueCase{"R", 8.314462618}, ValueCase{"F", 96485.33212},
                                         ValueCase{"qe", 1.602176634e-19},
                                         ValueCase{"h*c/qe/1e-9", 1239.8419843320025}));

// -0 equals 0 under ==, so the value tables cannot tell them apart. A minus sign worked out as 0 -
// x would give a positive zero here and fail.
TEST(ColumnFormula, SignsOfZero) {
    EXPECT_TRUE(std::signbit(valueOf("-0")));
    EXPECT_FALSE(std::signbit(valueOf("abs(-0)")));
    EXPECT_TRUE(std::isnan(valueOf("-sqrt(-1)")));
}

TEST(ColumnFormula, ConstantsAreExactDoubles) {
    // The nearest doubles to the decimals, so the printed values read back identically.
    EXPECT_EQ(valueOf("pi"), std::acos(-1.0));
    EXPECT_EQ(valueOf("e"), std::exp(1.0));
    // The nine names are those in the Constants cases above, so a constant added to the table
    // needs a new number here and a case there.
    EXPECT_EQ(ColumnFormula::constants().size(), 9u);
}

struct ErrorCase {
    std::string text;
    Kind kind;
    // What the error quotes: the refused token or the name as it was typed, so SIN(1, 2) carries
    // SIN. It is "end" when the text stops too early and empty for an empty formula.
    std::string carried;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.text;
}

class FormulaError : public testing::TestWithParam<ErrorCase> {};

TEST_P(FormulaError, FailsWithTheFirstProblem) {
    const ErrorCase& c = GetParam();
    // Columns are given but no variables, so col(A) resolves while a bare A or x is an unknown
    // name.
    auto error = errorOf(c.text, kColumns, {});
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, ColumnFormula::ParseError(c.kind, c.carried)) << error->description();
}

// Comparisons do not chain, so the second < is refused. Blanks alone are an empty formula, also
// after "y =", but a lone line break is an unexpected end. In 2e+ the number ends at 2 and the e
// is refused, whereas 1.2.3 and 2² are refused whole. In 2 *** 3 the first two stars make a power
// and the third is left over. Combining marks stay with the character before them in the error's
// text.
INSTANTIATE_TEST_SUITE_P(
    Syntax, FormulaError,
    testing::Values(ErrorCase{"1 < 2 < 3", Kind::unexpected, "<"}, ErrorCase{"1 & 1", Kind::unexpected, "&"},
                    ErrorCase{"1 | 1", Kind::unexpected, "|"}, ErrorCase{"1 ! 1", Kind::unexpected, "!"},
                    ErrorCase{"1 & & 1", Kind::unexpected, "&"}, ErrorCase{"=5", Kind::unexpected, "="},
                    ErrorCase{"col(A) = 3", Kind::unexpected, "="}, ErrorCase{"   ", Kind::empty, ""},
                    ErrorCase{"\t\u3000", Kind::empty, ""}, ErrorCase{"y =", Kind::empty, ""},
                    ErrorCase{"y = \u00A0", Kind::empty, ""}, ErrorCase{"\n", Kind::unexpected, "end"},
                    ErrorCase{"(1 + 2", Kind::unexpected, "end"}, ErrorCase{"1 +", Kind::unexpected, "end"},
                    ErrorCase{"1 )", Kind::unexpected, ")"}, ErrorCase{"(1 + 2]", Kind::unexpected, "]"},
                    ErrorCase{"1.2.3", Kind::unexpected, "1.2.3"}, ErrorCase{".", Kind::unexpected, "."},
                    ErrorCase{"2e", Kind::unexpected, "e"}, ErrorCase{"2e+", Kind::unexpected, "e"},
                    ErrorCase{"2x", Kind::unexpected, "x"}, ErrorCase{"2²", Kind::unexpected, "2²"},
                    ErrorCase{"\uFF11+1", Kind::unexpected, "\uFF11"}, ErrorCase{"1e999", Kind::unexpected, "1e999"},
                    ErrorCase{"1 + * 2", Kind::unexpected, "*"}, ErrorCase{"2 *** 3", Kind::unexpected, "*"},
                    ErrorCase{"#", Kind::unexpected, "#"},
                    ErrorCase{"1 + é\u0301\u0301", Kind::unknownName, "é\u0301\u0301"},
                    ErrorCase{"1 + \u00A8\u0301", Kind::unexpected, "\u00A8\u0301"}));

// Arguments are parsed before the function is judged, so foo(1 +) reports the parenthesis and not
// foo, and sin(foo(1), 1) reports foo before the wrong count for sin. A bare column name is
// trimmed, "C d", but a quoted one keeps its spaces, so " Abs" does not match Abs. A missing
// closing parenthesis is reported before an unknown column. An opening curly quote is not closed
// by a straight one.
INSTANTIATE_TEST_SUITE_P(
    Names, FormulaError,
    testing::Values(
        ErrorCase{"foo(1)", Kind::unknownFunction, "foo"}, ErrorCase{"FOO(1)", Kind::unknownFunction, "FOO"},
        ErrorCase{"sin(1, 2)", Kind::wrongArgumentCount, "sin"}, ErrorCase{"sin()", Kind::wrongArgumentCount, "sin"},
        ErrorCase{"SIN(1, 2)", Kind::wrongArgumentCount, "SIN"}, ErrorCase{"if(1, 2)", Kind::wrongArgumentCount, "if"},
        ErrorCase{"sin(foo(1), 1)", Kind::unknownFunction, "foo"}, ErrorCase{"foo(1 +)", Kind::unexpected, ")"},
        ErrorCase{"sin(1, 2", Kind::unexpected, "end"}, ErrorCase{"sin(1 2)", Kind::unexpected, "2"},
        ErrorCase{"A + 1", Kind::unknownName, "A"}, ErrorCase{"PI", Kind::unknownName, "PI"},
        ErrorCase{"Pi", Kind::unknownName, "Pi"}, ErrorCase{"KB", Kind::unknownName, "KB"},
        ErrorCase{"x", Kind::unknownName, "x"}, ErrorCase{"col(C)", Kind::unknownColumn, "C"},
        ErrorCase{"col(  C d )", Kind::unknownColumn, "C d"}, ErrorCase{"col(\" Abs\")", Kind::unknownColumn, " Abs"},
        ErrorCase{"col()", Kind::unknownColumn, ""}, ErrorCase{"col(A", Kind::unexpected, "end"},
        ErrorCase{"col(\"A", Kind::unexpected, "end"}, ErrorCase{"col(\u201CA\")", Kind::unexpected, "end"},
        ErrorCase{"col(\"A\" x)", Kind::unexpected, "x"}, ErrorCase{"col(C", Kind::unexpected, "end"}));

TEST(ColumnFormula, MessagesUseCurlyQuotes) {
    // The kind empty is left out because its message quotes nothing; it is checked on its own
    // after the loop.
    std::map<Kind, std::string> expected{
        {Kind::unexpected, "Unexpected \u201Cx\u201D"},
        {Kind::unknownFunction, "Unknown function \u201Cx\u201D"},
        {Kind::unknownName, "Unknown name \u201Cx\u201D"},
        {Kind::unknownColumn, "No column \u201Cx\u201D"},
        {Kind::wrongArgumentCount, "Wrong number of arguments for \u201Cx\u201D"},
    };
    for (const auto& [kind, message] : expected) {
        ColumnFormula::ParseError error(kind, "x");
        EXPECT_EQ(error.description(), message);
        // what() and description() must give the same text.
        EXPECT_STREQ(error.what(), message.c_str());
    }
    EXPECT_EQ(ColumnFormula::ParseError::empty().description(), "The formula is empty");
    EXPECT_EQ(errorOf("1 +")->description(), "Unexpected \u201Cend\u201D");
    EXPECT_EQ(errorOf("sin()")->description(), "Wrong number of arguments for \u201Csin\u201D");
    // The carried text is the same, so the kind alone has to make the two errors differ.
    EXPECT_NE(ColumnFormula::ParseError::unknownName("a"), ColumnFormula::ParseError::unknownFunction("a"));
}

// The byte FF cannot occur in UTF-8. It is turned into U+FFFD first and then refused like another
// stray character, so the error's text is valid UTF-8 itself.
TEST(ColumnFormula, InvalidUtf8IsReportedAsAReplacementCharacter) {
    auto error = errorOf("1 + \xff");
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, ColumnFormula::ParseError::unexpected("\uFFFD"));
}

struct ColumnCase {
    std::string text;
    // Position in the list of columns inside the test, counted from 0.
    std::size_t index;
};

void PrintTo(const ColumnCase& c, std::ostream* os) {
    *os << c.text;
}

class ColumnReference : public testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnReference, Resolves) {
    // C has a comma and a closing parenthesis in its long name, so it can be reached by that name
    // only in quotes. F has an empty long name, which is what col() without a name finds.
    const std::vector<ColumnFormula::ColumnName> columns{{"A", "Wavelength"}, {"B", "Abs"},         {"C", "a, b) x"},
                                                         {"D", "波长"},       {"E", "Température"}, {"F", ""}};
    ColumnFormula formula(GetParam().text, columns);
    EXPECT_EQ(formula.referencedColumns(), std::set<std::size_t>{GetParam().index});
    // 99 is no column of this list, so it remains visible if the formula never asks for a cell.
    std::size_t seen = 99;
    // Records which column evaluation asks for, so the test sees that it agrees with
    // referencedColumns().
    auto value = formula.evaluate(0, [&](std::size_t column, std::size_t) -> std::optional<double> {
        seen = column;
        return 1.0;
    });
    EXPECT_EQ(value, 1.0);
    EXPECT_EQ(seen, GetParam().index);
}

// Names match in any case, also beyond ASCII, and an accent may be composed or separate:
// TEMPÉRATURE and e with U+0301 both find Température. col itself may be in capitals and have a
// space before its parenthesis, and full-width parentheses work too.
INSTANTIATE_TEST_SUITE_P(Passes, ColumnReference,
                         testing::Values(ColumnCase{"col(a)", 0}, ColumnCase{"col(A)", 0}, ColumnCase{"col( A )", 0},
                                         ColumnCase{"col(wavelength)", 0}, ColumnCase{"col(Wavelength)", 0},
                                         ColumnCase{"COL(B)", 1}, ColumnCase{"Col (b)", 1},
                                         ColumnCase{"col(\"Wavelength\")", 0}, ColumnCase{"col('Abs')", 1},
                                         ColumnCase{"col(\u201CAbs\u201D)", 1}, ColumnCase{"col(\"a, b) x\")", 2},
                                         ColumnCase{"col(波长)", 3}, ColumnCase{"col(TEMPÉRATURE)", 4},
                                         ColumnCase{"col(Tempe\u0301rature)", 4}, ColumnCase{"col()", 5},
                                         ColumnCase{"col(  )", 5}, ColumnCase{"col\uFF08A\uFF09", 0}));

TEST(ColumnFormula, ShortNameWinsOverAnotherColumnsLongName) {
    // Column A stands first and has the long name B, so a search that tried both names column by
    // column would stop at 0; the short name at index 1 has to win.
    ColumnFormula formula("col(B)", {{"A", "B"}, {"B", "x"}});
    EXPECT_EQ(formula.referencedColumns(), std::set<std::size_t>{1});
    // Exact long name before case-insensitive long name.
    ColumnFormula exact("col(abs)", {{"A", "ABS"}, {"B", "abs"}});
    EXPECT_EQ(exact.referencedColumns(), std::set<std::size_t>{1});
}

TEST(ColumnFormula, BareColumnReferenceEndsAtTheFirstParenthesis) {
    // A bare name may hold commas and operators, but not ")".
    ColumnFormula formula("col(a, b) + 1", {{"A", "x"}, {"B", "a, b"}});
    EXPECT_EQ(formula.referencedColumns(), std::set<std::size_t>{1});
}

// A small worksheet: column A with an empty cell in row 2 and a zero in row 3.
std::optional<double> cell(std::size_t column, std::size_t row) {
    // Built once, on the first call. The outer index is the column, in the order of kColumns, and
    // the inner one the row.
    static const std::vector<std::vector<std::optional<double>>> cells{
        {400, 500, std::nullopt, 0, -2},
        {0.5, 1.5, 2.5, 3.5, 4.5},
    };
    // A position outside the table reads as an empty cell and not as an error.
    if (column >= cells.size() || row >= cells[column].size()) return std::nullopt;
    return cells[column][row];
}

TEST(ColumnFormula, EvaluatesRowsWithNoValuePropagation) {
    // Parses the text once and evaluates it for the five rows of cell(), as a worksheet column
    // would be filled.
    auto column = [](const std::string& text) {
        ColumnFormula formula(text, kColumns);
        std::vector<std::optional<double>> out;
        // Rows are counted from 0 here, while i in a formula starts at 1; the expected values for
        // "i" below are therefore 1 to 5.
        for (std::size_t row = 0; row < 5; ++row) out.push_back(formula.evaluate(row, cell));
        return out;
    };
    using V = std::vector<std::optional<double>>;
    const std::nullopt_t none = std::nullopt;
    // Row 2 has no cell and row 3 divides by zero, and both come out empty. The last row is 1240 /
    // -2 = -620.
    EXPECT_EQ(column("1240/col(A)"), (V{3.1, 2.48, none, none, -620}));
    // A missing cell stays missing even when multiplied by 0. The last row is -2 * 0, a negative
    // zero, which compares equal to 0.
    EXPECT_EQ(column("col(A) * 0"), (V{0, 0, none, 0, -0.0}));
    EXPECT_EQ(column("i"), (V{1, 2, 3, 4, 5}));
    EXPECT_EQ(column("col(B) + i"), (V{1.5, 3.5, 5.5, 7.5, 9.5}));
    // Every argument is evaluated: the branch not taken still makes the row empty.
    EXPECT_EQ(column("if(col(A) > 0, 1/col(A), 0)"), (V{1 / 400.0, 1 / 500.0, none, none, 0}));
    // Not finite results leave the cell empty.
    EXPECT_EQ(column("ln(col(A))"), (V{std::log(400.0), std::log(500.0), none, none, none}));
    // Only row 1 meets both conditions, with 500 > 450 and 1.5 < 4. Row 2 stays empty because A
    // has no cell there.
    EXPECT_EQ(column("col(A) > 450 && col(B) < 4"), (V{0, 1, none, 0, 0}));
    // Shows that a missing cell is not handled as NaN: sign would turn a NaN into 0 and || 1 would
    // then give 1, but row 2 has to stay empty.
    EXPECT_EQ(column("sign(col(A)) || 1"), (V{1, 1, none, 1, 1}));
}

TEST(ColumnFormula, EvaluateForVariables) {
    ColumnFormula model("y = a*exp(-b*x) + c", {}, {"x", "a", "b", "c"});
    EXPECT_EQ(model.source, "y = a*exp(-b*x) + c");
    EXPECT_EQ(model.variableNames, (std::vector<std::string>{"x", "a", "b", "c"}));
    // Values belong to the variables by position: x = 2, a = 3, b = 0.5 and c = 1, so the exponent
    // is -0.5 * 2 = -1.
    std::vector<double> values{2, 3, 0.5, 1};
    EXPECT_NEAR(model.evaluate(values), 3 * std::exp(-1.0) + 1, 1e-15);
    // Too few values: the missing variable has no value, shown as NaN.
    std::vector<double> short_{2, 3};
    EXPECT_TRUE(std::isnan(model.evaluate(short_)));
    EXPECT_TRUE(std::isnan(ColumnFormula("1/0", {}).evaluate(std::span<const double>{})));
    // The two ways to evaluate differ for an infinite result: it passes through here, but on the
    // next line, for a row, it leaves no value.
    EXPECT_EQ(ColumnFormula("ln(0)", {}).evaluate(std::span<const double>{}), -kInf);
    EXPECT_EQ(ColumnFormula("ln(0)", {}).evaluate(0, cell), std::nullopt);
    // Division by zero has no value for a row either, where the overload for variables showed NaN.
    EXPECT_EQ(ColumnFormula("1/0", {}).evaluate(0, cell), std::nullopt);
    // A column reference evaluated for variables has no cells.
    EXPECT_TRUE(std::isnan(ColumnFormula("col(A)", kColumns).evaluate(values)));
}

TEST(ColumnFormula, NamesResolveVariablesBeforeRowAndConstants) {
    std::vector<double> x3{3};
    EXPECT_EQ(ColumnFormula("y = 2*x", {}, {"x"}).evaluate(x3), 6);
    // To the left of = stands an expression and not one word, so nothing is dropped as a prefix
    // and the = itself is refused.
    EXPECT_EQ(errorOf("2*x = 4", {}, {"x"}), ColumnFormula::ParseError::unexpected("="));
    // A variable hides the constant of the same name.
    std::vector<double> e5{5};
    EXPECT_EQ(ColumnFormula("e", {}, {"e"}).evaluate(e5), 5);
    // Both names are constants as well; only the variables' values 1 and 2 add up to 3.
    EXPECT_EQ(ColumnFormula("c + R", {}, {"c", "R"}).evaluate(std::vector<double>{1, 2}), 3);
    // i is the row only without variables.
    std::vector<double> xi{1, 7};
    // The value 7 comes from the second variable; the row number would have given 1.
    EXPECT_EQ(ColumnFormula("i", {}, {"x", "i"}).evaluate(xi), 7);
    // Once there are variables, i has no meaning of its own and must be listed among them to be
    // known.
    EXPECT_EQ(errorOf("x + i", {}, {"x"}), ColumnFormula::ParseError::unknownName("i"));
    // Row 4 counted from 0 is the fifth row, so i is 5 and the result is 50.
    EXPECT_EQ(ColumnFormula("i * 10", {}).evaluate(4, cell), 50);
    // Evaluated without a row, i is that of the first row.
    EXPECT_EQ(ColumnFormula("i", {}).evaluate(std::span<const double>{}), 1);
    EXPECT_EQ(errorOf("I", kColumns), ColumnFormula::ParseError::unknownName("I"));
}

TEST(ColumnFormula, UnicodeIdentifiers) {
    std::vector<double> values{2, 3, 4};
    // With x = 2, α = 3 and β = 4 this is 3 * 2 + 4 = 10.
    EXPECT_EQ(ColumnFormula("α*x + β", {}, {"x", "α", "β"}).evaluate(values), 10);
    // Only the first of the three values is needed; the surplus ones do no harm.
    EXPECT_EQ(ColumnFormula("温度 * 2", {}, {"温度"}).evaluate(values), 4);
    EXPECT_EQ(ColumnFormula("_k1 + Ж", {}, {"_k1", "Ж"}).evaluate(values), 5);
    // A letter with a combining mark is one character, and canonically equivalent spellings
    // name the same variable.
    EXPECT_EQ(ColumnFormula("e\u0301 + 1", {}, {"\u00E9"}).evaluate(values), 3);
    // The same pair the other way round: here the variable is the one spelled with a separate
    // accent.
    EXPECT_EQ(ColumnFormula("\u00E9 + 1", {}, {"e\u0301"}).evaluate(values), 3);
    // Full-width operators between Unicode names.
    EXPECT_EQ(ColumnFormula("α×β−x", {}, {"x", "α", "β"}).evaluate(values), 10);
    EXPECT_EQ(errorOf("ω", {}, {"x"}), ColumnFormula::ParseError::unknownName("ω"));
}

TEST(ColumnFormula, SourceKeepsTheTextAsGiven) {
    ColumnFormula formula("C = col(A)*2", kColumns);
    EXPECT_EQ(formula.source, "C = col(A)*2");
    EXPECT_EQ(formula.referencedColumns(), std::set<std::size_t>{0});
    // Row 1 of column A holds 500. The prefix "C =" has no part in the value, though source still
    // shows it.
    EXPECT_EQ(formula.evaluate(1, cell), 1000);
    // The prefix must be a plain name: "a b = 1" stays whole and fails at the name b.
    EXPECT_EQ(errorOf("a b = 1"), ColumnFormula::ParseError::unknownName("a"));
    // The = belongs to the comparison >=, so it is not taken as the end of a prefix and the text
    // parses.
    EXPECT_EQ(errorOf("x >= 0", {}, {"x"}), std::nullopt);
}

TEST(ColumnFormula, ReferencedColumnsWalkTheWholeTree) {
    const std::vector<ColumnFormula::ColumnName> columns{{"A", ""}, {"B", ""}, {"C", ""}};
    // Column A occurs twice, once in the condition and once in a branch, and is listed once.
    EXPECT_EQ(ColumnFormula("if(col(A) > 0, col(B), col(A))", columns).referencedColumns(),
              (std::set<std::size_t>{0, 1}));
    // The references sit below a sign, a power, a sum and a logical operator, so the walk has to
    // go down through both kinds of operator node.
    EXPECT_EQ(ColumnFormula("-col(C)^2 + 1 || col(A)", columns).referencedColumns(), (std::set<std::size_t>{0, 2}));
    EXPECT_TRUE(ColumnFormula("i + pi", columns).referencedColumns().empty());
}

TEST(ColumnFormula, TreesCompareByStructure) {
    // Spaces and the choice between * and × leave no trace in the tree.
    EXPECT_EQ(ColumnFormula("1+2*x", {}, {"x"}).root, ColumnFormula(" 1 + 2 × x", {}, {"x"}).root);
    EXPECT_FALSE(ColumnFormula("1+2*x", {}, {"x"}).root == ColumnFormula("(1+2)*x", {}, {"x"}).root);
    // Whole formulas differ here although only the spacing does, so comparing them takes in more
    // than the tree.
    EXPECT_FALSE(ColumnFormula("1+2", {}) == ColumnFormula("1 + 2", {}));
    ColumnFormula original("sin(x) + -x^2", {}, {"x"});
    ColumnFormula copy = original;
    EXPECT_EQ(copy, original);
    // The root is the sum and its left side is the call. std::get throws if a node is of another
    // kind, so a tree of the wrong shape fails the test here.
    const auto& call =
        std::get<ColumnFormula::Node::Call>(std::get<ColumnFormula::Node::Binary>(original.root.value).left->value);
    EXPECT_EQ(call.name, "sin");
    // The tree keeps the name in lower case, although an error about the same call would quote it
    // as typed.
    EXPECT_EQ(std::get<ColumnFormula::Node::Call>(ColumnFormula("SIN(1)", {}).root.value).name, "sin");
}

TEST(ColumnFormula, StoredOperatorCharacters) {
    std::vector<std::pair<std::string, char>> cases{{"1<2", '<'},  {"1<=2", 'l'}, {"1>2", '>'},  {"1>=2", 'g'},
                                                    {"1==2", '='}, {"1!=2", 'n'}, {"1&&2", '&'}, {"1||2", '|'},
                                                    {"1^2", '^'},  {"1/2", '/'},  {"1 ≤ 2", 'l'}};
    for (const auto& [text, op] : cases)
        EXPECT_EQ(std::get<ColumnFormula::Node::Binary>(ColumnFormula(text, {}).root.value).op, op) << text;
    EXPECT_EQ(std::get<ColumnFormula::Node::Unary>(ColumnFormula("-1", {}).root.value).op, '-');
    EXPECT_EQ(std::get<ColumnFormula::Node::Unary>(ColumnFormula("+1", {}).root.value).op, '+');
}

struct IdentifierCase {
    std::string text;
    // In the order of first appearance and without repeats: "y = m*x + m" gives m, then x.
    std::vector<std::string> expected;
};

void PrintTo(const IdentifierCase& c, std::ostream* os) {
    *os << c.text;
}

class Identifiers : public testing::TestWithParam<IdentifierCase> {};

// Takes the bare text and throws no parse error, so it also works on a formula that is still being
// typed, such as "col(A".
TEST_P(Identifiers, AreFoundWithoutParsing) {
    EXPECT_EQ(ColumnFormula::identifiers(GetParam().text), GetParam().expected);
}

// Names followed by a parenthesis are functions and left out, as is everything inside col();
// constants and i are kept. A single word before the first = is dropped, also in "a == b", but the
// two words in "a b = c" are kept. In 1e5e the number takes 1e5 and leaves e as a name.
INSTANTIATE_TEST_SUITE_P(Texts, Identifiers,
                         testing::Values(IdentifierCase{"A1*exp(-x/t1) + y0", {"A1", "x", "t1", "y0"}},
                                         IdentifierCase{"2.5e-3*k + col(Temp)", {"k"}},
                                         IdentifierCase{"sin(w*x)", {"w", "x"}}, IdentifierCase{"a == b", {"b"}},
                                         IdentifierCase{"y = m*x + m", {"m", "x"}},
                                         IdentifierCase{"x + i + pi", {"x", "i", "pi"}},
                                         IdentifierCase{"sin (x) + col (a b) + k", {"x", "k"}},
                                         IdentifierCase{"1e5e", {"e"}}, IdentifierCase{"col(A", {}},
                                         IdentifierCase{"", {}}, IdentifierCase{"α×β + α", {"α", "β"}},
                                         IdentifierCase{"=x", {"x"}}, IdentifierCase{"a b = c", {"a", "b", "c"}}));

TEST(ColumnFormula, FunctionTable) {
    const auto& functions = ColumnFormula::functions();
    EXPECT_EQ(functions.size(), 35u);
    std::map<std::string, int> arities;
    for (const auto& [name, function] : functions) arities[name] = function.arity;
    // Indexing the map gives 0 for a name it lacks, so a function that was removed fails here as
    // well.
    for (const char* name : {"pow", "min", "max", "atan2", "mod", "hypot"}) EXPECT_EQ(arities[name], 2) << name;
    EXPECT_EQ(arities["if"], 3);
    int unary = 0;
    // The comparison adds 1 for a function of one argument and 0 otherwise.
    for (const auto& [name, arity] : arities) unary += arity == 1;
    // 28 with one argument, the six above with two and if with three make 35, so no function has
    // another number of arguments.
    EXPECT_EQ(unary, 28);
    const double args[] = {3, 4};
    // Calls the implementation without a parser in between: the root of 9 + 16 is 5.
    EXPECT_EQ(functions.at("hypot").implementation(std::span<const double>(args)), 5);
}

// Deep nesting from a file must give a parse error, never exhaust the stack.
class DeepNesting : public testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(DeepNesting, IsRefused) {
    const auto& [text, carried] = GetParam();
    // The carried text shows at which token the parser gave up. Had the text been accepted,
    // errorOf would give no value and the comparison would fail.
    EXPECT_EQ(errorOf(text), ColumnFormula::ParseError::unexpected(carried));
}

std::string repeated(const std::string& piece, int count) {
    std::string out;
    for (int k = 0; k < count; ++k) out += piece;
    return out;
}

// Each text grows deep in its own way. Parentheses, signs, powers and calls nest in the text
// itself; chains such as 1+1+1 look flat but make a tree like (1+1)+1, one level deeper for each
// operator. The last text stays below the limit for nested calls and for operators in a row at
// each level, yet is refused, because the depth adds up across the levels.
INSTANTIATE_TEST_SUITE_P(
    Texts, DeepNesting,
    testing::Values(std::pair{repeated("(", 100000), std::string("(")},
                    std::pair{repeated("-", 100000) + "1", std::string("-")},
                    std::pair{repeated("+-", 50000) + "1", std::string("+")},
                    std::pair{repeated("2^", 100000) + "2", std::string("^")},
                    std::pair{repeated("sin(", 100000) + "1" + repeated(")", 100000), std::string("(")},
                    std::pair{"1" + repeated("+1", 100000), std::string("+")},
                    std::pair{"1" + repeated("*1", 100000), std::string("*")},
                    std::pair{"1" + repeated(" || 1", 100000), std::string("||")},
                    std::pair{repeated("abs(1" + repeated("+1", 900) + "+", 100) + "1" + repeated(")", 100),
                              std::string(")")}));

// 256 open parentheses pass and the 257th is the one refused. In a chain, 999 additions pass and
// the thousandth is refused at its operator. A change to either limit has to be made here too.
TEST(ColumnFormula, NestingLimitsAreExact) {
    EXPECT_EQ(valueOf(repeated("(", 256) + "1" + repeated(")", 256)), 1);
    EXPECT_EQ(errorOf(repeated("(", 257) + "1" + repeated(")", 257)), ColumnFormula::ParseError::unexpected("("));
    EXPECT_EQ(valueOf("0" + repeated("+1", 999)), 999);
    EXPECT_EQ(errorOf("0" + repeated("+1", 1000)), ColumnFormula::ParseError::unexpected("+"));
}

TEST(ColumnFormula, HandBuiltCallsAreLookedUp) {
    using Node = ColumnFormula::Node;
    // Put together without the parser, so nobody has checked the name or the number of arguments
    // before eval sees the call.
    Node hypot{Node::Call{"hypot", {Node{Node::Number{3}}, Node{Node::Number{4}}}}};
    EXPECT_EQ(ColumnFormula::eval(hypot, 0, {}, cell), 5);
    Node wrongCount{Node::Call{"hypot", {Node{Node::Number{3}}}}};
    // A call with too few arguments has no value; it must not reach an implementation that expects
    // two.
    EXPECT_EQ(ColumnFormula::eval(wrongCount, 0, {}, cell), std::nullopt);
    Node unknown{Node::Call{"nope", {}}};
    // An unknown name gives no value either, where the parser would have thrown.
    EXPECT_EQ(ColumnFormula::eval(unknown, 0, {}, cell), std::nullopt);
}

TEST(ColumnFormula, ReasonableNestingIsAccepted) {
    // These depths lie well inside the limits that NestingLimitsAreExact pins down, so this test
    // still holds if the limits move a little.
    EXPECT_EQ(valueOf(repeated("(", 100) + "1" + repeated(")", 100)), 1);
    // An even number of signs cancels out, which leaves 1.
    EXPECT_EQ(valueOf(repeated("-", 100) + "1"), 1);
    EXPECT_EQ(valueOf("0" + repeated("+1", 500)), 500);
    EXPECT_EQ(valueOf(repeated("abs(", 100) + "-2" + repeated(")", 100)), 2);
}

}  // namespace

// Long formulas: each of these takes far too long when names are compared pairwise or the text
// is rewritten in place, and well under a second when every name is composed once and hashed.

namespace {

// A balanced tree of the leaves joined by `op`, so that its height stays small.
std::string balanced(const std::vector<std::string>& leaves, std::size_t from, std::size_t to, const std::string& op) {
    // The range has to hold at least one leaf: an empty one never has the length 1, and the
    // recursion would not end.
    if (to - from == 1) return leaves[from];
    // Halving keeps the parentheses shallow: 30,000 leaves need 15 levels, far below 256, whereas
    // the same leaves in one flat chain would break the limit of 999 operators.
    const std::size_t middle = from + (to - from) / 2;
    return "(" + balanced(leaves, from, middle, op) + op + balanced(leaves, middle, to, op) + ")";
}

}  // namespace

TEST(ColumnFormulaLongTexts, IdentifiersOfAHundredThousandNames) {
    // Half the names spelled with a precomposed é, each followed later by its decomposed twin,
    // which is the same name.
    constexpr int n = 100'000;
    std::string text;
    std::vector<std::string> expected;
    for (int k = 0; k < n; ++k) {
        // Odd numbers get the accented letter and even ones p; the number makes each name unique.
        const std::string name = (k % 2 ? "\u00E9" : "p") + std::to_string(k);
        // The names form one flat chain with far more operators than the parser would accept. That
        // does not matter here, as identifiers() does not parse.
        text += name + "+";
        // A name is expected in the spelling that appeared first, which is the composed one.
        expected.push_back(name);
    }
    // For k = 1 this adds the decomposed twin of é1 times p0. Both names have been seen already,
    // so the expected list does not grow.
    for (int k = 1; k < n; k += 2) text += "e\u0301" + std::to_string(k) + "*p" + std::to_string(k - 1) + "-";
    // sin is left out as a function, and x is new, so it comes last.
    text += "sin(x)";
    expected.push_back("x");
    EXPECT_EQ(ColumnFormula::identifiers(text), expected);
}

TEST(ColumnFormulaLongTexts, ManyOperatorSpellingsAreRewritten) {
    // Every leaf is x**2÷x÷2 (= 1 at x = 2) and the leaves are joined by ×.
    std::vector<std::string> leaves(30'000, "x**2\u00F7x\u00F72");
    const ColumnFormula f(balanced(leaves, 0, leaves.size(), "\u00D7"), {}, {"x"});
    const double x = 2;
    // Each leaf is 4 / 2 / 2, which is exactly 1 without rounding, so the product can be compared
    // exactly.
    EXPECT_EQ(f.evaluate(std::span<const double>(&x, 1)), 1.0);
}

TEST(ColumnFormulaLongTexts, ManyVariablesAndColumnsResolve) {
    // 3×10^4 variables, each used once; of two equivalent spellings the first variable wins.
    constexpr std::size_t n = 30'000;
    std::vector<std::string> variables, leaves;
    for (std::size_t k = 0; k < n; ++k) {
        // Variable and leaf share the number k, so each name is looked up once and sits at index
        // k.
        variables.push_back("v" + std::to_string(k));
        leaves.push_back("v" + std::to_string(k));
    }
    variables.push_back("\u00E9");
    variables.push_back("e\u0301");
    // The formula uses the decomposed spelling, which matches both of the last two variables.
    leaves.push_back("e\u0301");
    const ColumnFormula f(balanced(leaves, 0, leaves.size(), "+"), {}, variables);
    std::vector<double> values(variables.size(), 1.0);
    values[n] = 1000;  // the precomposed é, first of the two equivalent names
    values[n + 1] = -1e9;
    // The sum is 30,000 ones plus 1000. Had the second spelling won, it would be close to -1e9.
    EXPECT_EQ(f.evaluate(values), static_cast<double>(n) + 1000);

    std::vector<ColumnFormula::ColumnName> columns;
    std::vector<std::string> references;
    for (std::size_t k = 0; k < 10'000; ++k) {
        columns.push_back({"S" + std::to_string(k), "Long " + std::to_string(k)});
        // Takes turns among three ways to name a column: the short name in lower case, the exact
        // long name in quotes, and the long name with capitals and no quotes.
        references.push_back(k % 3 == 0   ? "col(s" + std::to_string(k) + ")"
                             : k % 3 == 1 ? "col(\"Long " + std::to_string(k) + "\")"
                                          : "col(LONG " + std::to_string(k) + ")");
    }
    const ColumnFormula g(balanced(references, 0, references.size(), "+"), columns);
    // The set holds a column once, so two references that resolved to the same column would make
    // it smaller than the list.
    EXPECT_EQ(g.referencedColumns().size(), columns.size());
}

}  // namespace column_formula_test
