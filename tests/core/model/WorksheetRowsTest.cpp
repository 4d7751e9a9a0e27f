// Whole-row operations of a worksheet: permuting, sorting, finding and extracting rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "core/model/ColumnFormula.hpp"
#include "core/model/UnicodeText.hpp"
#include "core/model/Worksheet.hpp"

namespace worksheet_rows_test {

using namespace lumetrax;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
using Cell = std::optional<double>;
using Text = std::optional<std::string>;
using Rows = std::vector<std::int64_t>;

Column column(std::string shortName, std::vector<Cell> cells) {
    return Column(Uuid::random(), std::move(shortName), "", "", "", ColumnRole::y, Cells(std::move(cells)));
}

// Column A is the key under test; column R numbers the rows 0, 1, 2 ... so that where each row
// went can be read off after the operation.
Worksheet keyed(std::vector<Cell> values, std::optional<std::vector<Text>> texts, std::size_t rows) {
    Column key = column("A", std::move(values));
    if (texts) key.texts = TextCells(std::move(*texts));
    std::vector<Cell> ids;
    for (std::size_t r = 0; r < rows; ++r) ids.push_back(static_cast<double>(r));
    return Worksheet(Uuid::random(), "Sheet", "", {key, column("R", std::move(ids))});
}

Rows rowOrder(const Worksheet& w) {
    Rows order;
    for (const Cell& c : w.columns[1].values.vector()) order.push_back(static_cast<std::int64_t>(*c));
    return order;
}

}  // namespace

TEST(WorksheetPermuted, PicksRowsAndTrimsEmptyEnds) {
    Worksheet w(Uuid::random(), "S", "notes", {column("A", {10.0, 11.0, 12.0})});
    w.folderID = Uuid::random();
    w.columns[0].formula = "col(B)*2";
    w.columns[0].formulaAuto = false;

    Worksheet p = w.permuted({2, 0});
    EXPECT_EQ(p.columns[0].values.vector(), (std::vector<Cell>{12.0, 10.0}));
    EXPECT_FALSE(p.columns[0].formula);
    EXPECT_EQ(p.columns[0].formulaAuto, std::optional<bool>(false));
    EXPECT_FALSE(p.columns[0].texts);
    EXPECT_EQ(p.id, w.id);
    EXPECT_EQ(p.name, w.name);
    EXPECT_EQ(p.notes, w.notes);
    EXPECT_EQ(p.folderID, w.folderID);
    EXPECT_EQ(p.columns[0].id, w.columns[0].id);

    EXPECT_TRUE(w.permuted({5}).columns[0].values.empty());
    EXPECT_EQ(w.permuted({1, -1, 5, 1}).columns[0].values.vector(),
              (std::vector<Cell>{11.0, std::nullopt, std::nullopt, 11.0}));
    EXPECT_EQ(w.columns[0].values.size(), 3u);  // the source is unchanged
}

TEST(WorksheetPermuted, TextsKeepEmptyTextButTrimMissing) {
    Column c = column("A", {});
    c.texts = TextCells({"a", "", std::nullopt, "d"});
    Worksheet w(Uuid::random(), "S", "", {c});
    EXPECT_EQ(w.permuted({3, 2, 1}).columns[0].texts->vector(), (std::vector<Text>{"d", std::nullopt, ""}));
    EXPECT_EQ(w.permuted({3, 2, 7}).columns[0].texts->vector(), (std::vector<Text>{"d"}));
    EXPECT_TRUE(w.permuted({}).columns[0].texts->empty());
}

struct MaskMoveCase {
    const char* name;
    std::vector<std::int64_t> masked;
    Rows order;
    std::vector<std::int64_t> expected;
};

class WorksheetPermutedMask : public testing::TestWithParam<MaskMoveCase> {};

TEST_P(WorksheetPermutedMask, MasksMoveWithTheirRows) {
    const MaskMoveCase& c = GetParam();
    Column col = column("A", {1.0, 2.0, 3.0, 4.0});
    col.masked = c.masked;
    Column unmasked = column("B", {1.0});
    Worksheet w(Uuid::random(), "S", "", {col, unmasked});
    Worksheet p = w.permuted(c.order);
    EXPECT_EQ(p.columns[0].masked, std::optional<std::vector<std::int64_t>>(c.expected));
    EXPECT_FALSE(p.columns[1].masked);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorksheetPermutedMask,
                         testing::Values(MaskMoveCase{"reversed", {0, 3}, {3, 2, 1, 0}, {0, 3}},
                                         MaskMoveCase{"dropped", {1, 2}, {2, 0}, {0}},
                                         MaskMoveCase{"lastPositionOfARepeat", {1}, {1, 0, 1, 2}, {2}},
                                         MaskMoveCase{"sortedAfterMoving", {0, 1, 2}, {2, 1, 0}, {0, 1, 2}},
                                         MaskMoveCase{"emptyStaysEmpty", {}, {1, 0}, {}},
                                         MaskMoveCase{"rowsThatNameNothingGo", {-1, 9}, {0, 1}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SortCase {
    const char* name;
    std::vector<Cell> values;
    std::optional<std::vector<Text>> texts;
    std::size_t rows;
    bool ascending;
    Rows order;
};

class WorksheetSort : public testing::TestWithParam<SortCase> {};

TEST_P(WorksheetSort, OrdersRowsByTheKeyColumn) {
    const SortCase& c = GetParam();
    Worksheet w = keyed(c.values, c.texts, c.rows);
    EXPECT_EQ(rowOrder(w.sorted(0, c.ascending)), c.order);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorksheetSort,
    testing::Values(
        // Numbers, then texts (one past the end of the values), then neither.
        SortCase{"classesAscending",
                 {3.0, std::nullopt, 1.0},
                 std::vector<Text>{std::nullopt, "b", std::nullopt, "a"},
                 4,
                 true,
                 {2, 0, 3, 1}},
        SortCase{"classesDescending",
                 {3.0, std::nullopt, 1.0},
                 std::vector<Text>{std::nullopt, "b", std::nullopt, "a"},
                 4,
                 false,
                 {0, 2, 1, 3}},
        SortCase{
            "neitherStaysLastInOrder", {std::nullopt, 2.0, std::nullopt, 1.0}, std::nullopt, 5, true, {3, 1, 0, 2, 4}},
        SortCase{"neitherStaysLastDescending",
                 {std::nullopt, 2.0, std::nullopt, 1.0},
                 std::nullopt,
                 5,
                 false,
                 {1, 3, 0, 2, 4}},
        SortCase{"equalNumbersKeepOrder", {2.0, 1.0, 2.0, 1.0, -0.0, 0.0}, std::nullopt, 6, true, {4, 5, 1, 3, 0, 2}},
        SortCase{"equalNumbersKeepOrderDescending",
                 {2.0, 1.0, 2.0, 1.0, -0.0, 0.0},
                 std::nullopt,
                 6,
                 false,
                 {0, 2, 1, 3, 4, 5}},
        // A number beats a text in the same row; the empty text is a text.
        SortCase{"numberBeforeText", {std::nullopt, 5.0}, std::vector<Text>{"", "z"}, 3, true, {1, 0, 2}},
        // Non-finite keys are no numbers: a NaN must not reach the sort.
        SortCase{"nonFiniteIsNoNumber",
                 {NaN, 2.0, Inf, -Inf, 1.0, NaN},
                 std::vector<Text>{std::nullopt, std::nullopt, "t"},
                 6,
                 true,
                 {4, 1, 2, 0, 3, 5}},
        SortCase{"nonFiniteIsNoNumberDescending",
                 {NaN, 2.0, Inf, -Inf, 1.0, NaN},
                 std::vector<Text>{std::nullopt, std::nullopt, "t"},
                 6,
                 false,
                 {1, 4, 2, 0, 3, 5}},
        // File-browser order: digit runs by value, case ignored.
        SortCase{"naturalText", {}, std::vector<Text>{"file10", "File2", "file1", "apple"}, 4, true, {3, 2, 1, 0}},
        SortCase{"naturalTextDescending",
                 {},
                 std::vector<Text>{"file10", "File2", "file1", "apple"},
                 4,
                 false,
                 {0, 1, 2, 3}},
        // Texts that compare the same (case, canonical equivalence) keep row order.
        SortCase{"sameTextsKeepOrder",
                 {},
                 std::vector<Text>{"b", "caf\u00E9", "B", "cafe\u0301", "a"},
                 5,
                 true,
                 {4, 0, 2, 1, 3}},
        SortCase{"sameTextsKeepOrderDescending",
                 {},
                 std::vector<Text>{"b", "caf\u00E9", "B", "cafe\u0301", "a"},
                 5,
                 false,
                 {1, 3, 0, 2, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorksheetSort, EveryColumnLosesItsFormulaAndMasksMove) {
    Worksheet w = keyed({3.0, 1.0, 2.0}, std::nullopt, 3);
    w.columns[0].masked = std::vector<std::int64_t>{0};
    w.columns[1].formula = "i";
    w.columns[0].formula = "col(R)";
    Worksheet s = w.sorted(0, true);
    EXPECT_EQ(rowOrder(s), (Rows{1, 2, 0}));
    EXPECT_EQ(s.columns[0].masked, std::optional<std::vector<std::int64_t>>(std::vector<std::int64_t>{2}));
    EXPECT_FALSE(s.columns[0].formula);
    EXPECT_FALSE(s.columns[1].formula);

    // Even when no row moves.
    Worksheet same = w.sorted(1, true);
    EXPECT_EQ(rowOrder(same), (Rows{0, 1, 2}));
    EXPECT_FALSE(same.columns[0].formula);
    EXPECT_FALSE(same.columns[1].formula);
}

TEST(WorksheetSort, IndexOutsideTheSheetChangesNothing) {
    Worksheet w = keyed({3.0, 1.0}, std::nullopt, 2);
    w.columns[0].formula = "col(R)";
    for (std::int64_t index : {std::int64_t{-1}, std::int64_t{2}, std::numeric_limits<std::int64_t>::max()})
        EXPECT_EQ(w.sorted(index, true), w) << index;
}

TEST(WorksheetSort, ManyRowsStayStable) {
    // Few distinct keys over many rows: ties must keep row order in both directions.
    std::vector<Cell> keys;
    for (int r = 0; r < 5000; ++r) keys.push_back(static_cast<double>((r * 7919) % 13));
    Worksheet w = keyed(keys, std::nullopt, keys.size());
    for (bool ascending : {true, false}) {
        Rows order = rowOrder(w.sorted(0, ascending));
        ASSERT_EQ(order.size(), keys.size());
        for (std::size_t k = 1; k < order.size(); ++k) {
            double a = *keys[static_cast<std::size_t>(order[k - 1])], b = *keys[static_cast<std::size_t>(order[k])];
            ASSERT_TRUE(ascending ? a <= b : a >= b);
            if (a == b) {
                ASSERT_LT(order[k - 1], order[k]);
            }
        }
    }
}

TEST(WorksheetSort, NumbersOfEveryKindAgainstAComparisonSort) {
    // Signs, zeros of both signs (equal, so in row order), subnormals, the extremes and keys that
    // differ only in their lowest bits, with empty and non-finite keys after them: the order must
    // be the one a stable comparison sort of the numbers gives.
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double big = std::numeric_limits<double>::max();
    const std::vector<double> pool{0.0,
                                   -0.0,
                                   1.0,
                                   -1.0,
                                   std::nextafter(1.0, 2.0),
                                   std::nextafter(1.0, 0.0),
                                   tiny,
                                   -tiny,
                                   big,
                                   -big,
                                   1e-300,
                                   -1e300,
                                   0.1,
                                   2.5,
                                   -2.5,
                                   1024.0};
    std::vector<Cell> keys;
    for (int r = 0; r < 3000; ++r) {
        if (r % 97 == 5)
            keys.push_back(std::nullopt);
        else if (r % 89 == 7)
            keys.push_back(r % 2 ? Inf : NaN);
        else
            keys.push_back(pool[static_cast<std::size_t>(r * 7919 % 16)]);
    }
    const Worksheet w = keyed(keys, std::nullopt, keys.size());
    for (bool ascending : {true, false}) {
        Rows numbers, rest;
        for (std::size_t r = 0; r < keys.size(); ++r)
            (keys[r] && std::isfinite(*keys[r]) ? numbers : rest).push_back(static_cast<std::int64_t>(r));
        std::stable_sort(numbers.begin(), numbers.end(), [&](std::int64_t a, std::int64_t b) {
            const double x = *keys[static_cast<std::size_t>(a)], y = *keys[static_cast<std::size_t>(b)];
            return ascending ? x < y : y < x;
        });
        numbers.insert(numbers.end(), rest.begin(), rest.end());
        EXPECT_EQ(rowOrder(w.sorted(0, ascending)), numbers) << ascending;
    }
}

TEST(WorksheetSort, TextsAgainstAComparisonSort) {
    // Repeated texts that differ in case, accents, digit runs and blanks, the empty text, and rows
    // with numbers or nothing between them: the texts must come in the order a stable comparison
    // sort by naturalCompare gives, in both directions, after the numbers and before the empty rows.
    const std::vector<std::string> pool{"Sample 10", "sample 9",  "Sample 010", "b",      "B",        "",
                                        "caf\u00E9", "cafe\u0301", "cafe",      "x 2",    "x  2",     "\u5B9F\u9A13",
                                        "file2",     "File10",     "10",        "9",      "\u00C4rger", "Zebra"};
    std::vector<Cell> values;
    std::vector<Text> texts;
    for (int r = 0; r < 4000; ++r) {
        values.push_back(r % 61 == 4 ? Cell(static_cast<double>(r % 3)) : std::nullopt);
        texts.push_back(r % 53 == 9 ? Text() : Text(pool[static_cast<std::size_t>(r * 7919 % 18)]));
    }
    const Worksheet w = keyed(values, texts, values.size());
    for (bool ascending : {true, false}) {
        Rows numbers, withText, neither;
        for (std::size_t r = 0; r < values.size(); ++r)
            (values[r] ? numbers : texts[r] ? withText : neither).push_back(static_cast<std::int64_t>(r));
        std::stable_sort(numbers.begin(), numbers.end(), [&](std::int64_t a, std::int64_t b) {
            const double x = *values[static_cast<std::size_t>(a)], y = *values[static_cast<std::size_t>(b)];
            return ascending ? x < y : y < x;
        });
        std::stable_sort(withText.begin(), withText.end(), [&](std::int64_t a, std::int64_t b) {
            const int c = UnicodeText::naturalCompare(*texts[static_cast<std::size_t>(a)],
                                                      *texts[static_cast<std::size_t>(b)]);
            return ascending ? c < 0 : c > 0;
        });
        Rows expected = numbers;
        expected.insert(expected.end(), withText.begin(), withText.end());
        expected.insert(expected.end(), neither.begin(), neither.end());
        EXPECT_EQ(rowOrder(w.sorted(0, ascending)), expected) << ascending;
    }
}

TEST(WorksheetSort, RowsInOrderAlreadyKeepSharingTheirCells) {
    Worksheet w = keyed({1.0, 2.0, 3.0}, std::nullopt, 3);
    w.columns.push_back(column("C", {5.0, std::nullopt}));  // ends empty: rebuilt and trimmed
    w.columns[1].texts = TextCells({"a", std::nullopt, ""});
    const Worksheet s = w.sorted(0, true);
    EXPECT_TRUE(s.columns[0].values.sharesStorageWith(w.columns[0].values));
    EXPECT_TRUE(s.columns[1].texts->sharesStorageWith(*w.columns[1].texts));
    EXPECT_EQ(s.columns[2].values.vector(), (std::vector<Cell>{5.0}));
    EXPECT_FALSE(w.sorted(0, false).columns[0].values.sharesStorageWith(w.columns[0].values));
}

// Sorts of a long sheet interleaved with edits: a column edited after a sort is partly a view of
// the rows before it, and sorting it again must not stack a view on that view (every read would
// walk one level more per sort). Each version must keep reading as it did (undo and redo hand the
// versions back), and a sort adds a row list per shape of column, not one per column.
TEST(WorksheetSort, SortsBetweenEditsKeepOneLevelOfViews) {
    constexpr std::size_t n = 16 * Cells::chunkSize + 123;
    constexpr std::size_t width = 4;
    std::vector<std::vector<Cell>> model(width);
    std::vector<Column> columns;
    unsigned seed = 11;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 500; };
    for (std::size_t c = 0; c < width; ++c) {
        for (std::size_t r = 0; r < n; ++r) model[c].push_back(static_cast<double>(next()) + 0.25 * c);
        columns.push_back(column(std::string(1, static_cast<char>('A' + c)), model[c]));
    }
    Worksheet sheet(Uuid::random(), "Sheet", "", columns);

    // The sort done over the plain cells: numbers first by value (ties in row order), then the
    // rows with none, each column cut after its last filled cell.
    const auto sortModel = [&model](std::size_t key, bool ascending) {
        std::size_t rows = 0;
        for (const auto& cells : model) rows = std::max(rows, cells.size());
        const auto cell = [](const std::vector<Cell>& cells, std::size_t r) {
            return r < cells.size() ? cells[r] : Cell();
        };
        std::vector<std::size_t> order(rows);
        for (std::size_t r = 0; r < rows; ++r) order[r] = r;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const Cell x = cell(model[key], a), y = cell(model[key], b);
            if (!x || !y) return x.has_value() && !y.has_value();
            return ascending ? *x < *y : *x > *y;
        });
        for (auto& cells : model) {
            std::vector<Cell> out;
            for (std::size_t r : order) out.push_back(cell(cells, r));
            while (!out.empty() && !out.back()) out.pop_back();
            cells = std::move(out);
        }
    };
    const auto heldBytes = [](const Worksheet& w, std::set<const void*>* seen) {
        std::size_t bytes = 0;
        for (const Column& c : w.columns)
            c.values.forEachBlock([&](const void* block, std::size_t size) {
                if (seen->insert(block).second) bytes += size;
            });
        return bytes;
    };

    struct Step {
        enum Kind { sort, edit, insert, erase } kind;
        std::size_t column;  // the key of a sort, the column edited
        std::size_t at;      // the first row edited, inserted or erased
        std::size_t count;
    };
    const std::vector<Step> steps{
        {Step::sort, 0, 0, 1},       {Step::edit, 1, 5000, 2},    {Step::sort, 1, 0, 0},
        {Step::edit, 2, 100, 3},     {Step::edit, 1, 9000, 1},    {Step::sort, 2, 0, 1},
        {Step::insert, 0, 700, 90},  {Step::sort, 3, 0, 0},       {Step::insert, 0, 4100, 5000},
        {Step::erase, 0, 30, 200},   {Step::edit, 0, 60000, 3},   {Step::sort, 0, 0, 1},
        {Step::edit, 3, 0, 4096},    {Step::sort, 3, 0, 0},       {Step::sort, 1, 0, 1},
    };
    std::vector<std::pair<Worksheet, std::vector<std::vector<Cell>>>> versions{{sheet, model}};
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const Step& step = steps[k];
        if (step.kind == Step::sort) {
            std::set<const void*> before;
            heldBytes(sheet, &before);
            const std::size_t rows = sheet.rowCount();
            sheet = sheet.sorted(static_cast<std::int64_t>(step.column), step.count == 1);
            sortModel(step.column, step.count == 1);
            // A row list per shape of column: columns edited alike (all of them, by rows inserted
            // or erased) or views through one list share one; a column edited alone has its own.
            // Lists of columns edited in a few rows share the chunks where they agree: never more
            // than three lists' worth among the four columns here (four without sharing).
            const std::size_t added = heldBytes(sheet, &before);
            EXPECT_LE(added, 3 * rows * sizeof(std::uint32_t)) << "step " << k;
        } else {
            for (std::size_t c = 0; c < width; ++c) {
                Cells& cells = sheet.columns[c].values;
                if (step.kind == Step::edit && c == step.column) {
                    for (std::size_t r = step.at; r < step.at + step.count; ++r) {
                        const Cell value = static_cast<double>(next()) - 0.5;
                        cells.set(r, value);
                        if (r >= model[c].size()) model[c].resize(r + 1);
                        model[c][r] = value;
                    }
                } else if (step.kind == Step::insert) {
                    cells.insert(step.at, step.count);
                    model[c].insert(model[c].begin() + static_cast<std::ptrdiff_t>(step.at), step.count, Cell());
                } else if (step.kind == Step::erase) {
                    cells.erase(step.at, step.count);
                    const auto from = model[c].begin() + static_cast<std::ptrdiff_t>(step.at);
                    model[c].erase(from, from + static_cast<std::ptrdiff_t>(step.count));
                }
            }
        }
        for (std::size_t c = 0; c < width; ++c) {
            EXPECT_LE(sheet.columns[c].values.viewDepth(), 1u) << "step " << k << " column " << c;
            ASSERT_EQ(sheet.columns[c].values.vector(), model[c]) << "step " << k << " column " << c;
        }
        versions.emplace_back(sheet, model);
    }
    // Every version, as undo and redo give it back, reads as it did when it was made.
    for (std::size_t v = 0; v < versions.size(); ++v)
        for (std::size_t c = 0; c < width; ++c) {
            EXPECT_EQ(versions[v].first.columns[c].values.vector(), versions[v].second[c]) << "version " << v;
            EXPECT_TRUE(versions[v].first.columns[c].values == Cells(versions[v].second[c])) << "version " << v;
        }
}

// An afternoon of a long sheet: cells typed here and there and a block pasted into some columns,
// rows inserted and erased in all, one column rewritten whole, and sorts by keys in no order, which
// scatter the rows where the columns' layouts differ over every chunk of the new order. Each sort
// adds one row list for the columns read through views and one for those stored plain, besides a
// copy of the rows where some column changed since the sort before; every version still reads as
// it did when it was made.
TEST(WorksheetSort, ColumnsEditedApartShareOneRowListPerSort) {
    constexpr std::size_t n = 8 * Cells::chunkSize + 77;
    constexpr std::size_t width = 5;
    unsigned seed = 5;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 100000; };
    std::vector<std::vector<Cell>> model(width);
    std::vector<Column> columns;
    for (std::size_t c = 0; c < width; ++c) {
        for (std::size_t r = 0; r < n; ++r) model[c].push_back(static_cast<double>(next()) + 0.5 * c);
        columns.push_back(column(std::string(1, static_cast<char>('A' + c)), model[c]));
    }
    Worksheet sheet(Uuid::random(), "Sheet", "", columns);
    const auto sortModel = [&model](std::size_t key, bool ascending) {
        std::size_t rows = 0;
        for (const auto& cells : model) rows = std::max(rows, cells.size());
        const auto cell = [](const std::vector<Cell>& cells, std::size_t r) {
            return r < cells.size() ? cells[r] : Cell();
        };
        std::vector<std::size_t> order(rows);
        for (std::size_t r = 0; r < rows; ++r) order[r] = r;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const Cell x = cell(model[key], a), y = cell(model[key], b);
            if (!x || !y) return x.has_value() && !y.has_value();
            return ascending ? *x < *y : *x > *y;
        });
        for (auto& cells : model) {
            std::vector<Cell> out;
            for (std::size_t r : order) out.push_back(cell(cells, r));
            while (!out.empty() && !out.back()) out.pop_back();
            cells = std::move(out);
        }
    };
    const auto heldBytes = [](const Worksheet& w, std::set<const void*>& seen) {
        std::size_t bytes = 0;
        for (const Column& c : w.columns)
            c.values.forEachBlock([&](const void* block, std::size_t size) {
                if (seen.insert(block).second) bytes += size;
            });
        return bytes;
    };
    const auto set = [&](std::size_t c, std::size_t r, Cell value) {
        sheet.columns[c].values.set(r, value);
        if (r >= model[c].size()) model[c].resize(r + 1);
        model[c][r] = value;
    };

    std::vector<std::pair<Worksheet, std::vector<std::vector<Cell>>>> versions{{sheet, model}};
    for (int round = 0; round < 3; ++round) {
        std::set<const void*> before;
        heldBytes(sheet, before);
        const std::size_t rows = sheet.rowCount();
        const std::size_t key = round % 2 ? 0 : 3;
        sheet = sheet.sorted(static_cast<std::int64_t>(key), round % 3 != 0);
        sortModel(key, round % 3 != 0);
        if (round > 0) {
            // Rows where a column changed since the last sort: typed cells, the pasted block and
            // the inserted rows, each copied once for every column read through a view.
            const std::size_t changed = 40 + 1000 + 50;
            const std::size_t added = heldBytes(sheet, before);
            EXPECT_LE(added, 2 * rows * sizeof(std::uint32_t) + changed * width * sizeof(double) + 64 * 1024)
                << "round " << round;
            EXPECT_GT(added, rows * sizeof(std::uint32_t)) << "round " << round;
        }
        versions.emplace_back(sheet, model);
        // Cells typed in three columns, spread over the rows, as a user corrects measurements.
        for (std::size_t k = 0; k < 40; ++k)
            set(1 + k % 3, next() % sheet.rowCount(), static_cast<double>(next()) - 0.25);
        versions.emplace_back(sheet, model);
        // A block pasted into one column.
        const std::size_t at = next() % (sheet.rowCount() - 1000);
        for (std::size_t r = at; r < at + 1000; ++r) set(2, r, static_cast<double>(r % 17));
        versions.emplace_back(sheet, model);
        // Rows inserted and erased in every column.
        const std::size_t in = next() % sheet.rowCount(), out = next() % (sheet.rowCount() - 30);
        for (std::size_t c = 0; c < width; ++c) {
            sheet.columns[c].values.insert(in, 50);
            if (in < model[c].size()) model[c].insert(model[c].begin() + static_cast<std::ptrdiff_t>(in), 50, Cell());
            sheet.columns[c].values.erase(out, 30);
            if (out < model[c].size()) {
                const auto from = model[c].begin() + static_cast<std::ptrdiff_t>(out);
                const auto count = static_cast<std::ptrdiff_t>(std::min<std::size_t>(30, model[c].size() - out));
                model[c].erase(from, from + count);
            }
        }
        versions.emplace_back(sheet, model);
        // One column rewritten whole, as a new formula does: stored plain.
        for (Cell& cell : model[4])
            if (cell) cell = *cell * 2;
        sheet.columns[4].values = Cells(model[4]);
        versions.emplace_back(sheet, model);
        for (std::size_t c = 0; c < width; ++c) {
            ASSERT_LE(sheet.columns[c].values.viewDepth(), 1u) << "round " << round << " column " << c;
            ASSERT_EQ(sheet.columns[c].values.vector(), model[c]) << "round " << round << " column " << c;
        }
    }
    for (std::size_t v = 0; v < versions.size(); ++v)
        for (std::size_t c = 0; c < width; ++c)
            ASSERT_EQ(versions[v].first.columns[c].values.vector(), versions[v].second[c])
                << "version " << v << " column " << c;
}

// Many rows changed between many sorts: the cells kept for the columns' common layout outgrow
// twice the rows again and again, and the layout starts afresh each time. Every version reads
// exactly, through one level of views.
TEST(WorksheetSort, LayoutStartedAfreshKeepsEveryVersionExact) {
    constexpr std::size_t n = 2 * Cells::chunkSize + 5;
    std::vector<std::vector<Cell>> model(3);
    for (std::size_t r = 0; r < n; ++r) {
        model[0].push_back(static_cast<double>((r * 7919) % n));
        model[1].push_back(static_cast<double>(r) + 0.5);
        model[2].push_back(r % 3 ? Cell(static_cast<double>(r % 11)) : Cell());
    }
    model[2].back() = 1.0;
    Worksheet sheet(Uuid::random(), "Sheet", "",
                    {column("A", model[0]), column("B", model[1]), column("C", model[2])});
    std::vector<std::pair<Worksheet, std::vector<std::vector<Cell>>>> versions;
    for (std::size_t round = 0; round < 12; ++round) {
        // The sort by A, ascending or descending, done on the model.
        const bool ascending = round % 2 == 0;
        std::vector<std::size_t> order(n);
        for (std::size_t r = 0; r < n; ++r) order[r] = r;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return ascending ? *model[0][a] < *model[0][b] : *model[0][a] > *model[0][b];
        });
        sheet = sheet.sorted(0, ascending);
        for (auto& cells : model) {
            std::vector<Cell> out;
            for (std::size_t r : order) out.push_back(r < cells.size() ? cells[r] : Cell());
            while (!out.empty() && !out.back()) out.pop_back();
            cells = std::move(out);
        }
        versions.emplace_back(sheet, model);
        // Every other row of a window of a chunk's length changed in B and C, A left as it is:
        // the chunks it spans are copied, the others still read the sort's view.
        const std::size_t from = (round * 1500) % (n - Cells::chunkSize);
        for (std::size_t r = from + round % 2; r < from + Cells::chunkSize; r += 2)
            for (std::size_t c : {std::size_t{1}, std::size_t{2}}) {
                const Cell value = (r + round) % 5 ? Cell(static_cast<double>(round * n + r)) : Cell();
                sheet.columns[c].values.set(r, value);
                if (r >= model[c].size()) model[c].resize(r + 1);
                model[c][r] = value;
            }
        versions.emplace_back(sheet, model);
        for (std::size_t c = 0; c < 3; ++c) {
            ASSERT_LE(sheet.columns[c].values.viewDepth(), 1u) << "round " << round;
            ASSERT_EQ(sheet.columns[c].values.vector(), model[c]) << "round " << round << " column " << c;
        }
    }
    for (std::size_t v = 0; v < versions.size(); ++v)
        for (std::size_t c = 0; c < 3; ++c)
            ASSERT_EQ(versions[v].first.columns[c].values.vector(), versions[v].second[c]) << "version " << v;
}

TEST(WorksheetPermuted, MasksOfRowsFarApartMove) {
    // Masked rows far beyond the list, repeated and negative ones, in two columns.
    Worksheet w = keyed({1.0, 2.0, 3.0, 4.0}, std::nullopt, 4);
    w.columns[0].masked = std::vector<std::int64_t>{3, 1, 3, -2, std::int64_t{1} << 40};
    w.columns[1].masked = std::vector<std::int64_t>{0, 2};
    const Worksheet p = w.permuted({3, 2, 1, 0, 3});
    EXPECT_EQ(p.columns[0].masked, std::optional<Rows>(Rows{2, 4, 4}));
    EXPECT_EQ(p.columns[1].masked, std::optional<Rows>(Rows{1, 3}));
}

TEST(UnicodeTextSortKey, AgreesWithNaturalCompare) {
    const std::vector<std::string> texts{"",       "a",         "A",          "b",           "file2",      "file10",
                                         "File10", "caf\u00E9", "cafe\u0301", "cafe",        "\u00C4rger", "Zebra",
                                         "x\xff",  "10",        "9",          "\u5B9F\u9A13"};
    for (const auto& a : texts) {
        for (const auto& b : texts) {
            const int byCompare = UnicodeText::naturalCompare(a, b);
            const int byKey = UnicodeText::naturalSortKey(a).compare(UnicodeText::naturalSortKey(b));
            EXPECT_EQ(byCompare, (byKey > 0) - (byKey < 0)) << a << " | " << b;
        }
    }
}

TEST(WorksheetRowsWhere, SelectsRowsWithAFiniteNonZeroResult) {
    Worksheet w(Uuid::random(), "S", "",
                {column("A", {1.0, 2.0, 3.0, 4.0, std::nullopt, 6.0}), column("B", {0.0, 1.0, 0.0, 2.0, 1.0})});
    w.columns[1].longName = "Count";
    EXPECT_EQ(w.rows("col(A) > 2"), (Rows{2, 3, 5}));
    EXPECT_EQ(w.rows("col(B) == 1"), (Rows{1, 4}));
    EXPECT_EQ(w.rows("col(Count) == 1 && col(A) > 1"), (Rows{1}));  // row 4 has no A
    // Dividing by a zero cell gives no value; a value of 0 or none never selects.
    EXPECT_EQ(w.rows("col(A) / col(B)"), (Rows{1, 3}));
    EXPECT_EQ(w.rows("col(B)"), (Rows{1, 3, 4}));
    EXPECT_EQ(w.rows("i >= 5"), (Rows{4, 5}));          // i counts rows from 1
    EXPECT_EQ(w.rows("sqrt(0 - col(A))"), (Rows{}));    // NaN does not select
    EXPECT_EQ(w.rows("exp(1000 * col(A))"), (Rows{}));  // nor does an infinity
}

struct BadCondition {
    const char* name;
    const char* text;
    ColumnFormula::ParseError error;
};

class WorksheetRowsWhereFails : public testing::TestWithParam<BadCondition> {};

TEST_P(WorksheetRowsWhereFails, WithTheParseError) {
    const BadCondition& c = GetParam();
    Worksheet w(Uuid::random(), "S", "", {column("A", {1.0, 2.0}), column("B", {1.0, 5.0})});
    for (const Worksheet& sheet : {w, Worksheet(Uuid::random(), "Empty", "", {column("A", {}), column("B", {})})}) {
        try {
            (void)sheet.rows(c.text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const ColumnFormula::ParseError& e) {
            EXPECT_EQ(e, c.error) << e.what();
        }
        EXPECT_THROW((void)sheet.filtered(c.text, "X"), ColumnFormula::ParseError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorksheetRowsWhereFails,
    testing::Values(BadCondition{"empty", "", ColumnFormula::ParseError::empty()},
                    BadCondition{"blank", "  ", ColumnFormula::ParseError::empty()},
                    // A single "=" is no assignment in a condition: it must not select every row.
                    BadCondition{"singleEqualsAfterName", "B = 1", ColumnFormula::ParseError::unknownName("B")},
                    BadCondition{"singleEqualsAfterI", "i = 1", ColumnFormula::ParseError::unexpected("=")},
                    BadCondition{"singleEqualsAfterColumn", "col(B) = 1", ColumnFormula::ParseError::unexpected("=")},
                    BadCondition{"unknownColumn", "col(Z) > 1", ColumnFormula::ParseError::unknownColumn("Z")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorksheetRowsWhere, EmptySheetWithAGoodCondition) {
    Worksheet w = Worksheet::empty("S");
    EXPECT_EQ(w.rows("col(A) > 0"), (Rows{}));
}

TEST(WorksheetFiltered, NewSheetOfTheFoundRows) {
    Column a = column("A", {1.0, 5.0, 2.0, 7.0});
    a.masked = std::vector<std::int64_t>{1};
    a.formula = "i";
    a.formulaAuto = false;
    a.units = "nm";
    Column label = column("L", {});
    label.role = ColumnRole::label;
    label.texts = TextCells({"one", "five", "two", "seven"});
    Worksheet w(Uuid::random(), "Run 3", "notes", {a, label});
    w.folderID = Uuid::random();

    Worksheet f = w.filtered("col(A) >= 5", "Run 3_1");
    EXPECT_NE(f.id, w.id);
    EXPECT_EQ(f.name, "Run 3_1");
    EXPECT_EQ(f.notes, "Rows of Run 3 where col(A) >= 5");
    EXPECT_EQ(f.folderID, w.folderID);
    ASSERT_EQ(f.columns.size(), 2u);
    EXPECT_EQ(f.columns[0].values.vector(), (std::vector<Cell>{5.0, 7.0}));
    EXPECT_EQ(f.columns[1].texts->vector(), (std::vector<Text>{"five", "seven"}));
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NE(f.columns[i].id, w.columns[i].id);
        EXPECT_FALSE(f.columns[i].masked);
        EXPECT_FALSE(f.columns[i].formula);
        EXPECT_EQ(f.columns[i].shortName, w.columns[i].shortName);
        EXPECT_EQ(f.columns[i].role, w.columns[i].role);
    }
    EXPECT_EQ(f.columns[0].formulaAuto, std::optional<bool>(false));
    EXPECT_EQ(f.columns[0].units, "nm");
    EXPECT_NE(f.columns[0].id, f.columns[1].id);
}

TEST(WorksheetFiltered, NoMatchingRow) {
    Column label = column("L", {});
    label.texts = TextCells({"x"});
    Worksheet w(Uuid::random(), "S", "", {column("A", {1.0, 2.0}), label});
    Worksheet f = w.filtered("col(A) > 10", "S_1");
    EXPECT_TRUE(f.columns[0].values.empty());
    ASSERT_TRUE(f.columns[1].texts);
    EXPECT_TRUE(f.columns[1].texts->empty());
    EXPECT_EQ(f.notes, "Rows of S where col(A) > 10");
    EXPECT_EQ(f.rowCount(), 0u);
}

}  // namespace worksheet_rows_test
