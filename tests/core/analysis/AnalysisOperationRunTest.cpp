// Writing analysis outputs into the result columns of a stored analysis, and its re-run.
#include <gtest/gtest.h>

#include "core/analysis/AnalysisOperationRun.hpp"

#include <cmath>

namespace analysis_operation_run_test {

using namespace lumetrax;

namespace {

using Values = std::vector<std::optional<double>>;
// Stands for an empty cell, so the expected lists can show gaps between numbers.
constexpr std::optional<double> none = std::nullopt;

struct Fixture {
    Project project;
    AnalysisOperation operation;
};

// Sheet "Data" with the source A and three result columns R1 … R3, all named by the operation.
Fixture fixture(AnalysisOp op) {
    Fixture f;
    std::vector<Column> columns;
    for (const char* name : {"A", "R1", "R2", "R3"}) {
        // Every column starts with the single value 9.0, so a result column that a write passed
        // over can be told from one that was filled.
        columns.emplace_back(Uuid::random(), name, "", "", "", ColumnRole::y, Cells(Values{9.0}));
    }
    // Only the source gets real data. This has to precede building the worksheet, which takes its
    // own columns from this list.
    columns[0].values = Cells(Values{1.0, 2.0, 4.0});
    f.project.worksheets.emplace_back(Uuid::random(), "Data", "by hand", columns);
    const Worksheet& w = f.project.worksheets[0];
    // The operation refers to sheet and columns by id, so it still fits after the fixture is
    // returned or the project copied. The order of the three ids decides which output list goes to
    // which column.
    f.operation = AnalysisOperation(Uuid::random(), op, AnalysisSource(w.id, std::nullopt, w.columns[0].id),
                                    AnalysisParameters{}, w.id, {columns[1].id, columns[2].id, columns[3].id}, true);
    return f;
}

// Index 0 is the source A, so the results sit at 1 to 3.
Values values(const Project& p, std::size_t i) { return p.worksheets[0].columns[i].values.vector(); }
// Looks the id up by current position, so the same index gives another key once a column has been
// erased.
ColumnKey key(const Fixture& f, std::size_t i) {
    return ColumnKey(f.project.worksheets[0].id, f.project.worksheets[0].columns[i].id);
}

}  // namespace

TEST(AnalysisOperationWrite, TrimsTrailingEmptiesAndReportsChanges) {
    Fixture f = fixture(AnalysisOp::smooth);
    AnalysisOutput out;
    // The first list shrinks from five cells to three, keeping its inner gap. The second holds
    // only gaps and ends up empty, which still counts as a change from 9.0.
    out.columns = {Values{1.0, none, 3.0, none, none}, Values{none, none}};
    const auto changed = write(f.operation, out, f.project);
    EXPECT_EQ(changed, (std::unordered_set<ColumnKey>{key(f, 1), key(f, 2)}));
    EXPECT_EQ(values(f.project, 1), (Values{1.0, none, 3.0}));
    EXPECT_EQ(values(f.project, 2), Values{});
    EXPECT_EQ(values(f.project, 3), (Values{9.0}));  // listed id beyond the output keeps its values
}

TEST(AnalysisOperationWrite, EqualValuesChangeNothing) {
    Fixture f = fixture(AnalysisOp::smooth);
    AnalysisOutput out;
    // The first list equals the stored 9.0 only once its trailing gap is trimmed, so the
    // comparison must follow the trimming. The fourth list has no listed id and is dropped.
    out.columns = {Values{9.0, none}, Values{9.0}, Values{9.0}, Values{1.0}};
    const Project before = f.project;
    EXPECT_TRUE(write(f.operation, out, f.project).empty());
    EXPECT_EQ(f.project.worksheets, before.worksheets);
}

TEST(AnalysisOperationWrite, MissingColumnIsPassedOver) {
    Fixture f = fixture(AnalysisOp::smooth);
    // Taken before the erase, which moves R3 from index 3 to index 2.
    const ColumnKey third = key(f, 3);
    // Removes R2 while the operation still lists its id. Its 2.0 is dropped and 3.0 still reaches
    // R3, because outputs pair with the listed ids and not with sheet positions.
    f.project.worksheets[0].columns.erase(f.project.worksheets[0].columns.begin() + 2);
    AnalysisOutput out;
    out.columns = {Values{1.0}, Values{2.0}, Values{3.0}};
    const auto changed = write(f.operation, out, f.project);
    EXPECT_EQ(changed, (std::unordered_set<ColumnKey>{key(f, 1), third}));
    EXPECT_EQ(values(f.project, 1), (Values{1.0}));
    EXPECT_EQ(values(f.project, 2), (Values{3.0}));
}

TEST(AnalysisOperationWrite, NotesOnlyForResultSheets) {
    Fixture smooth = fixture(AnalysisOp::smooth);
    AnalysisOutput out;
    out.notes = "FFT magnitude";
    write(smooth.operation, out, smooth.project);
    EXPECT_EQ(smooth.project.worksheets[0].notes, "by hand");

    Fixture fft = fixture(AnalysisOp::fft);
    EXPECT_TRUE(write(fft.operation, out, fft.project).empty());  // a notes change adds no key
    EXPECT_EQ(fft.project.worksheets[0].notes, "FFT magnitude");
}

TEST(AnalysisOperationWrite, MissingWorksheetWritesNothing) {
    Fixture f = fixture(AnalysisOp::fft);
    // A fresh id matches no sheet. The operation is fft, so the notes would be replaced too if a
    // sheet were found.
    f.operation.outputWorksheetID = Uuid::random();
    AnalysisOutput out;
    out.columns = {Values{1.0}};
    out.notes = "n";
    const Project before = f.project;
    EXPECT_TRUE(write(f.operation, out, f.project).empty());
    EXPECT_EQ(f.project.worksheets, before.worksheets);
}

TEST(AnalysisOperationRecalculate, WritesTheFreshResult) {
    Fixture f = fixture(AnalysisOp::normalize);
    EXPECT_EQ(recalculate(f.operation, f.project), (std::unordered_set<ColumnKey>{key(f, 1)}));
    // The source 1, 2, 4 comes out as fractions of its largest value, 4.
    EXPECT_EQ(values(f.project, 1), (Values{0.25, 0.5, 1.0}));
    const Project before = f.project;
    EXPECT_TRUE(recalculate(f.operation, f.project).empty());  // unchanged data: nothing to write
    EXPECT_EQ(f.project.worksheets, before.worksheets);
}

TEST(AnalysisOperationRecalculate, FailedRunKeepsOldResults) {
    Fixture f = fixture(AnalysisOp::fit);
    // Two points are too few for this fit, so the run gives no result and the 9.0 cells must
    // survive.
    f.project.worksheets[0].columns[0].values = Cells(Values{1.0, 2.0});
    const Project before = f.project;
    EXPECT_TRUE(recalculate(f.operation, f.project).empty());
    EXPECT_EQ(f.project.worksheets, before.worksheets);
}

TEST(AnalysisOperationWrite, NonFiniteResultsBecomeEmptyCellsSoTheProjectStillSaves) {
    Fixture f = fixture(AnalysisOp::fit);
    AnalysisOutput out;
    // Non-finite values turn into gaps before trimming: the inner NaN stays as a gap, the final
    // infinity disappears, and the lone negative infinity leaves an empty column. Comparing after
    // this step lets a repeated write count as unchanged, although NaN never equals itself.
    out.columns = {Values{1.0, std::nan(""), 3.0, INFINITY}, Values{-INFINITY}};
    write(f.operation, out, f.project);
    EXPECT_EQ(values(f.project, 1), (Values{1.0, none, 3.0}));
    EXPECT_EQ(values(f.project, 2), Values{});
    EXPECT_NO_THROW(Coding::encode(f.project));
    // Writing the same output again changes nothing.
    EXPECT_TRUE(write(f.operation, out, f.project).empty());
}

}  // namespace analysis_operation_run_test
