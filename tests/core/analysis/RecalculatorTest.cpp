// Recalculation after edits: the changed-column set, formula chains with their pass cap, and the
// re-run of automatic stored analyses.
#include <gtest/gtest.h>

#include "core/analysis/Recalculator.hpp"

namespace recalculator_test {

using namespace lumetrax;

namespace {

using Values = std::vector<std::optional<double>>;

// Builds a column with a fresh random id, so two calls with the same arguments still give
// different columns. `formulaAuto` keeps its default, and the tests below rely on that default
// being on: they set it to false only where a formula has to stay still.
Column column(std::string shortName, Values values, std::optional<std::string> formula = std::nullopt) {
    Column c(Uuid::random(), std::move(shortName), "", "", "", ColumnRole::y, Cells(std::move(values)));
    c.formula = std::move(formula);
    return c;
}

// Puts all columns into one worksheet at index 0, the sheet that `col` and `values` use by
// default. A test builds `old` once and copies it to get `edited`: the copy keeps the ids by which
// the two states are matched, which a second call would not.
Project project(std::vector<Column> columns) {
    Project p;
    p.worksheets.emplace_back(Uuid::random(), "Data", "", std::move(columns));
    return p;
}

// Gives a reference into the project, so a test edits the column in place. The indices are not
// checked and must exist.
Column& col(Project& p, std::size_t i, std::size_t sheet = 0) { return p.worksheets[sheet].columns[i]; }
Values values(const Project& p, std::size_t i, std::size_t sheet = 0) {
    return p.worksheets[sheet].columns[i].values.vector();
}

// A normalisation (to the largest magnitude) of column `in`, written into column `out`.
AnalysisOperation normalizeOperation(const Project& p, std::size_t in, std::size_t out, bool isAuto = true) {
    // The source and output ids are read from `p`, so the operation fits only `p` and copies of
    // it. The caller still has to store it in `operations`.
    const Worksheet& w = p.worksheets[0];
    AnalysisSource source(w.id, std::nullopt, w.columns[in].id);
    return AnalysisOperation(Uuid::random(), AnalysisOp::normalize, source, AnalysisParameters{}, w.id,
                             {w.columns[out].id}, isAuto);
}

}  // namespace

// B would become 10 if its formula ran. With its automation off in both states the edit of A
// reaches nothing, and an update that writes nothing returns no project at all.
TEST(Recalculator, NothingAutomaticGivesNothing) {
    Project old = project({column("A", {1.0}), column("B", {2.0}, "col(A) * 2")});
    col(old, 1).formulaAuto = false;
    Project edited = old;
    // The arguments are value, row, column.
    edited.worksheets[0].setValue(5.0, 0, 0);
    EXPECT_FALSE(Recalculator::update(old, edited));
}

TEST(Recalculator, ChangesOutsideWorksheetsAndOperationsGiveNothing) {
    Project old = project({column("A", {1.0}), column("B", {2.0}, "col(A) * 2")});
    Project edited = old;
    edited.graphs.push_back(Graph{});
    EXPECT_FALSE(Recalculator::update(old, edited));
}

// B stands before C, so C already reads the new B within the same pass: 10 · 2 = 20, then 20 + 1 =
// 21. Row 0 comes out as it was.
TEST(Recalculator, ChainInColumnOrderFollowsInOnePass) {
    Project old = project({column("A", {1.0, 2.0}), column("B", {2.0, 4.0}, "col(A) * 2"),
                           column("C", {3.0, 5.0}, "col(B) + 1")});
    Project edited = old;
    edited.worksheets[0].setValue(10.0, 1, 0);
    auto result = Recalculator::update(old, edited);
    ASSERT_TRUE(result);
    EXPECT_EQ(values(*result, 1), (Values{2.0, 20.0}));
    EXPECT_EQ(values(*result, 2), (Values{3.0, 21.0}));
}

// C stands before B here, so index 1 is C and index 2 is B. When C's turn comes in pass 0, B has
// not been written yet; B then becomes 7 · 2 = 14, and only pass 1 brings C to 15.
TEST(Recalculator, ChainAgainstColumnOrderCatchesUpInTheNextPass) {
    Project old = project({column("A", {1.0}), column("C", {3.0}, "col(B) + 1"), column("B", {2.0}, "col(A) * 2")});
    Project edited = old;
    edited.worksheets[0].setValue(7.0, 0, 0);
    auto result = Recalculator::update(old, edited);
    ASSERT_TRUE(result);
    EXPECT_EQ(values(*result, 2), (Values{14.0}));
    EXPECT_EQ(values(*result, 1), (Values{15.0}));
}

TEST(Recalculator, CycleStopsAfterEightPasses) {
    // A = B + 1 and B = A + 1: each pass raises both by 2, from the first evaluation of A.
    Project old = project({column("A", {0.0}, "col(B) + 2"), column("B", {0.0}, "col(A) + 1")});
    Project edited = old;
    // No value differs between the two states, so this change of text is what starts the cycle.
    // Pass 0 gives A = 0 + 1 = 1 and B = 2, pass 1 gives 3 and 4, and pass k gives 2k + 1 and 2k +
    // 2.
    col(edited, 0).formula = "col(B) + 1";
    auto result = Recalculator::update(old, edited);
    ASSERT_TRUE(result);
    EXPECT_EQ(values(*result, 0), (Values{15.0}));  // 2·7 + 1 after passes 0 … 7
    EXPECT_EQ(values(*result, 1), (Values{16.0}));
}

// B reads A and itself. If its own write counted as a changed input, B would run again in each of
// the eight passes and end at 5 + 8 = 13 instead of 6.
TEST(Recalculator, OwnColumnIsNoDependency) {
    Project old = project({column("A", {1.0}), column("B", {5.0}, "col(A) * 0 + col(B) + 1")});
    Project edited = old;
    edited.worksheets[0].setValue(2.0, 0, 0);
    auto result = Recalculator::update(old, edited);
    ASSERT_TRUE(result);
    EXPECT_EQ(values(*result, 1), (Values{6.0}));  // once, not once per pass
}

// A is the same in both states, so the differing formula text alone has to trigger the evaluation.
TEST(Recalculator, EditedFormulaTextIsEvaluatedWithoutSourceChange) {
    Project old = project({column("A", {1.0, 2.0}), column("B", {2.0, 4.0}, "col(A) * 2")});
    Project edited = old;
    col(edited, 1).formula = "col(A) * 3";
    auto result = Recalculator::update(old, edited);
    ASSERT_TRUE(result);
    EXPECT_EQ(values(*result, 1), (Values{3.0, 6.0}));
}

TEST(Recalculator, SwitchingAutomationOnEvaluatesAndOffStops) {
    // The 9 is deliberately not 1 · 2, so that the evaluation on switching on shows as a written
    // value.
    Project manual = project({column("A", {1.0}), column("B", {9.0}, "col(A) * 2")});
    col(manual, 1).formulaAuto = false;
    Project on = manual;
    col(on, 1).formulaAuto = true;
    auto result = Recalculator::update(manual, on);
    ASSERT_TRUE(result);
    EXPECT_EQ(values(*result, 1), (Values{2.0}));

    // One edit both switches B off and changes its source. The setting in the edited state
    // decides, although B was still automatic in the old one.
    Project off = on;
    col(off, 1).formulaAuto = false;
    off.worksheets[0].setValue(4.0, 0, 0);
    EXPECT_FALSE(Recalculator::update(on, off));
}

// A formula column that the old state lacks is not evaluated merely for being new, unlike one
// whose text was edited. It stays empty until a column it reads changes.
TEST(Recalculator, NewFormulaColumnWaitsForItsSources) {
    Project old = project({column("A", {1.0})});
    Project added = old;
    added.worksheets[0].columns.push_back(column("B", {}, "col(A) * 2"));
    EXPECT_FALSE(Recalculator::update(old, added));

    // Adding the column and changing its source in the same edit is enough: B goes from no rows to
    // 3 · 2 = 6.
    Project both = old;
    both.worksheets[0].columns.push_back(column("B", {}, "col(A) * 2"));
    both.worksheets[0].setValue(3.0, 0, 0);
    auto result = Recalculator::update(old, both);
    ASSERT_TRUE(result);
    EXPECT_EQ(values(*result, 1), (Values{6.0}));
}

// B is evaluated because A changed, but 5 · 0 gives the zero it already holds. Equal values are
// not written, so there is no result.
TEST(Recalculator, SameValuesWriteNothing) {
    Project old = project({column("A", {1.0, 2.0}), column("B", {0.0, 0.0}, "col(A) * 0")});
    Project edited = old;
    edited.worksheets[0].setValue(5.0, 0, 0);
    EXPECT_FALSE(Recalculator::update(old, edited));
}

// The formula of B ends after the operator and cannot be evaluated. B keeps its 7, and the failure
// does not stop the pass: C after it still becomes 4 · 2 = 8.
TEST(Recalculator, BrokenFormulaIsSkipped) {
    Project old = project({column("A", {1.0}), column("B", {7.0}, "col(A) *"), column("C", {2.0}, "col(A) * 2")});
    Project edited = old;
    edited.worksheets[0].setValue(4.0, 0, 0);
    auto result = Recalculator::update(old, edited);
    ASSERT_TRUE(result);
    EXPECT_EQ(values(*result, 1), (Values{7.0}));
    EXPECT_EQ(values(*result, 2), (Values{8.0}));
}

// `edit` is a plain function pointer, so the lambdas in the table must not capture anything.
// `counts` tells whether the edit puts column A into the changed set. `name` becomes part of the
// test's name and has to be unique and free of spaces and punctuation.
struct MetadataCase {
    const char* name;
    void (*edit)(Column&);
    bool counts;
};

class ChangedColumnsByField : public testing::TestWithParam<MetadataCase> {};

TEST_P(ChangedColumnsByField, OnlyDataAndNamesCount) {
    Project old = project({column("A", {1.0, 2.0}), column("B", {2.0, 4.0}, "col(A) * 2")});
    Project edited = old;
    GetParam().edit(col(edited, 0));
    const auto changed = Recalculator::changedColumns(old, edited);
    // The key is built from the old state but also fits the edited one, since the copy kept both
    // ids.
    const ColumnKey key(old.worksheets[0].id, col(old, 0).id);
    // Comparing whole sets also shows that B, which only depends on A, is not listed: the set
    // holds edited columns, not those that follow from them.
    EXPECT_EQ(changed, GetParam().counts ? std::unordered_set<ColumnKey>{key} : std::unordered_set<ColumnKey>{});
    // B is re-evaluated only after a counted change, and then writes only new values.
    if (!GetParam().counts) {
        // This includes the mask: masking a point of A leaves formulas alone, while an automatic
        // analysis reading A does run again, as MaskingASourcePointReRunsTheAnalysis shows.
        EXPECT_FALSE(Recalculator::update(old, edited));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ChangedColumnsByField,
    testing::Values(MetadataCase{"units", [](Column& c) { c.units = "nm"; }, false},
                    MetadataCase{"comments", [](Column& c) { c.comments = "raw"; }, false},
                    MetadataCase{"role", [](Column& c) { c.role = ColumnRole::x; }, false},
                    MetadataCase{"masked", [](Column& c) { c.masked = std::vector<std::int64_t>{1}; }, false},
                    MetadataCase{"formulaAuto", [](Column& c) { c.formulaAuto = false; }, false},
                    MetadataCase{"longName", [](Column& c) { c.longName = "time"; }, true},
                    MetadataCase{"texts", [](Column& c) { c.texts = TextCells({std::string("t")}); }, true},
                    MetadataCase{"values", [](Column& c) { c.values = Cells(Values{1.0, 3.0}); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The renamed column keeps its id and its values, so the short name is the only difference that
// can make it count. This matters for a formula that already said col(Q): its text is the same
// before and after, and only the rename gives that name a column.
TEST(Recalculator, RenameCountsAsChange) {
    Project old = project({column("A", {1.0}), column("B", {2.0}, "col(A) * 2")});
    Project edited = old;
    col(edited, 0).shortName = "Q";
    col(edited, 1).formula = "col(Q) * 2";
    col(old, 1).formula = "col(Q) * 2";  // formula text unchanged across the edit
    const auto changed = Recalculator::changedColumns(old, edited);
    EXPECT_TRUE(changed.contains(ColumnKey(old.worksheets[0].id, col(old, 0).id)));
}

TEST(Recalculator, NewWorksheetCountsWhole) {
    Project old = project({column("A", {1.0})});
    Project edited = old;
    edited.worksheets.emplace_back(Uuid::random(), "New", "", std::vector<Column>{column("A", {}), column("B", {})});
    // This reference points into the vector of worksheets and must not be used after the erase
    // below, which moves the elements.
    const Worksheet& added = edited.worksheets[1];
    EXPECT_EQ(Recalculator::changedColumns(old, edited),
              (std::unordered_set<ColumnKey>{ColumnKey(added.id, added.columns[0].id),
                                             ColumnKey(added.id, added.columns[1].id)}));
    edited.worksheets.erase(edited.worksheets.begin());
    EXPECT_EQ(Recalculator::changedColumns(old, edited).size(), 2u);  // the removed sheet adds nothing
}

// The new value goes into row 3 of a three-row column, so the source grows. The largest magnitude
// becomes 8, and the output is rewritten with four rows: 1/8, 2/8, 4/8 and 8/8.
TEST(Recalculator, AutomaticAnalysisFollowsItsSource) {
    Project old = project({column("A", {1.0, 2.0, 4.0}), column("N", {0.25, 0.5, 1.0})});
    old.operations = std::vector<AnalysisOperation>{normalizeOperation(old, 0, 1)};
    Project edited = old;
    edited.worksheets[0].setValue(8.0, 3, 0);
    auto result = Recalculator::update(old, edited);
    ASSERT_TRUE(result);
    EXPECT_EQ(values(*result, 1), (Values{0.125, 0.25, 0.5, 1.0}));
}

TEST(Recalculator, AnalysisAndFormulasChainAcrossPasses) {
    // D (reads the analysis output C) comes before the analysis in pass order: it follows in pass 1.
    Project old = project({column("A", {1.0, 2.0, 4.0}), column("B", {2.0, 4.0, 8.0}, "col(A) * 2"),
                           column("D", {}, "col(C) + 1"), column("C", {})});
    // The analysis reads B (index 1) and writes C (index 3). With A = −16 in row 1, B holds 2,
    // −32, 8; dividing by the magnitude 32 keeps the sign and gives 0.0625, −1, 0.25, to which D
    // adds 1.
    old.operations = std::vector<AnalysisOperation>{normalizeOperation(old, 1, 3)};
    Project edited = old;
    edited.worksheets[0].setValue(-16.0, 1, 0);
    auto result = Recalculator::update(old, edited);
    ASSERT_TRUE(result);
    EXPECT_EQ(values(*result, 1), (Values{2.0, -32.0, 8.0}));
    EXPECT_EQ(values(*result, 3), (Values{0.0625, -1.0, 0.25}));
    EXPECT_EQ(values(*result, 2), (Values{1.0625, 0.0, 1.25}));
}

// Without the masked 8 the largest magnitude is 4. The output shrinks from four rows to three, so
// no old value is left behind at its end.
TEST(Recalculator, MaskingASourcePointReRunsTheAnalysis) {
    Project old = project({column("A", {1.0, 2.0, 4.0, 8.0}), column("N", {0.125, 0.25, 0.5, 1.0})});
    old.operations = std::vector<AnalysisOperation>{normalizeOperation(old, 0, 1)};
    Project edited = old;
    col(edited, 0).masked = std::vector<std::int64_t>{3};
    auto result = Recalculator::update(old, edited);
    ASSERT_TRUE(result);
    EXPECT_EQ(values(*result, 1), (Values{0.25, 0.5, 1.0}));
}

TEST(Recalculator, AnalysisRunsOnSwitchOnAndNewOptionsButNotWhenNew) {
    Project manual = project({column("A", {1.0, 2.0, 4.0}), column("N", {})});
    manual.operations = std::vector<AnalysisOperation>{normalizeOperation(manual, 0, 1, false)};

    // Switching an existing operation on runs it at once, though its source is unchanged.
    Project on = manual;
    (*on.operations)[0].isAuto = true;
    auto result = Recalculator::update(manual, on);
    ASSERT_TRUE(result);
    EXPECT_EQ(values(*result, 1), (Values{0.25, 0.5, 1.0}));

    // A copy of the result serves as the next old state, because `result` is assigned again below.
    const Project running = *result;
    Project options = running;
    (*options.operations)[0].params.normalizeMode = NormalizeMode::minMax;
    result = Recalculator::update(running, options);
    ASSERT_TRUE(result);
    // Min–max scaling of 1, 2, 4 subtracts 1 and divides by 3.
    EXPECT_EQ(values(*result, 1), (Values{0.0, 1.0 / 3.0, 1.0}));

    // An operation that the old state lacks does not run just because it was added, even with
    // `isAuto` true; its output column stays empty.
    Project none = project({column("A", {1.0, 2.0, 4.0}), column("N", {})});
    Project added = none;
    added.operations = std::vector<AnalysisOperation>{normalizeOperation(added, 0, 1)};
    EXPECT_FALSE(Recalculator::update(none, added));
}

// Source and output are the same column. Running would replace 8, 2, 4 with 1, 0.25, 0.5 and
// destroy the data, so the operation is passed over.
TEST(Recalculator, AnalysisNeverOverwritesItsInput) {
    Project old = project({column("A", {1.0, 2.0, 4.0})});
    old.operations = std::vector<AnalysisOperation>{normalizeOperation(old, 0, 0)};
    Project edited = old;
    edited.worksheets[0].setValue(8.0, 0, 0);
    EXPECT_FALSE(Recalculator::update(old, edited));
}

// Two values are too few for this normalisation, whereas three suffice in the tests above. N is
// neither cleared nor partly rewritten, and with nothing else to write there is no result.
TEST(Recalculator, FailedAnalysisKeepsItsOldResult) {
    Project old = project({column("A", {1.0, 2.0, 4.0}), column("N", {0.25, 0.5, 1.0})});
    old.operations = std::vector<AnalysisOperation>{normalizeOperation(old, 0, 1)};
    Project edited = old;
    edited.worksheets[0].setValue(std::nullopt, 2, 0);  // two points left
    EXPECT_FALSE(Recalculator::update(old, edited));
}

// The limit counts a formula's rows and an analysis's source cells eight times over; work that
// would pass it is not begun, and within it the answer is update()'s.
TEST(Recalculator, WorkPastTheLimitIsNotBegun) {
    Project old = project({column("A", {1.0, 2.0, 3.0}), column("B", {2.0, 4.0, 6.0}, "col(A) * 2"),
                           column("C", {}), column("D", {3.0, 5.0, 7.0}, "col(B) + 1")});
    old.operations = std::vector<AnalysisOperation>{normalizeOperation(old, 0, 2)};
    Project edited = old;
    edited.worksheets[0].setValue(10.0, 1, 0);
    // The unlimited run is the reference for the limits that suffice.
    const auto full = Recalculator::update(old, edited);
    ASSERT_TRUE(full);
    struct Case {
        std::size_t limit;
        bool tooLong;
    };
    // Two formulas of 3 rows, then the analysis over 3 cells counted as 24; the pass after it
    // finds the formulas' inputs written and evaluates D again.
    for (const Case& c : {Case{2, true}, Case{5, true}, Case{29, true}, Case{33, false}, Case{1000, false}}) {
        SCOPED_TRACE(c.limit);
        // Limit 2 is below the 3 rows of B; 5 holds B but not D (3 + 3 = 6); 29 is one short of
        // the analysis (6 + 24 = 30); 33 just holds the second evaluation of D, so reaching the
        // limit exactly is allowed.
        const Recalculator::Bounded bounded = Recalculator::updateWithin(old, edited, c.limit);
        EXPECT_EQ(bounded.tooLong, c.tooLong);
        if (c.tooLong) {
            // A run that is cut off hands back no project, not even the columns it had finished:
            // with limit 29 both formulas fitted.
            EXPECT_FALSE(bounded.project);
        } else {
            ASSERT_TRUE(bounded.project);
            EXPECT_TRUE(bounded.project->worksheets == full->worksheets);
        }
    }
}

}  // namespace recalculator_test
