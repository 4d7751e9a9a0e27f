/*
 * Pins the rules of the worksheet's column model: how short names are generated, how a column's
 * cells grow and shrink, how copies share storage, how role strings convert and how x, y and error
 * columns pair up. Sheets come from Worksheet::empty, which gives an x and a y column, or from
 * sheetWithRoles, where a column's index is its position in the role list. setValue and value take
 * the row first, then the column. A lookup that finds nothing tests false, which keeps a miss
 * distinct from a valid index 0.
 */
#include <gtest/gtest.h>

#include "core/model/Worksheet.hpp"

namespace worksheet_test {

using namespace lumetrax;

namespace {

Worksheet sheetWithRoles(std::initializer_list<ColumnRole> roles) {
    Worksheet w(Uuid::random(), "S", "", {});
    for (auto r : roles) w.appendColumn(r, "", "", {});
    return w;
}

}  // namespace

TEST(Worksheet, ShortNamesAreBijectiveBase26) {
    // There is no zero digit, so 26 one-letter names are followed by 676 two-letter ones: index
    // 701 is the last of those 702, ZZ, and 702 starts AAA.
    const std::vector<std::pair<std::size_t, std::string>> cases{
        {0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
    for (const auto& [index, name] : cases) EXPECT_EQ(Worksheet::shortName(index), name) << index;
}

TEST(Worksheet, NextShortNameFillsGaps) {
    Worksheet w(Uuid::random(), "S", "", {});
    // Built directly so the names can be chosen; appendColumn would pick them itself and leave no
    // gap at C.
    for (const char* n : {"A", "B", "D"}) w.columns.emplace_back(Uuid::random(), n, "", "", "", ColumnRole::y, Cells{});
    EXPECT_EQ(w.nextShortName(), "C");
    w.appendColumn(ColumnRole::y, "", "", {});
    EXPECT_EQ(w.columns.back().shortName, "C");
    // C is now filled and D was there from the start, so the next free name is E.
    w.appendColumn(ColumnRole::y, "", "", {});
    EXPECT_EQ(w.columns.back().shortName, "E");
}

TEST(Worksheet, EmptySheet) {
    Worksheet w = Worksheet::empty("Book1");
    EXPECT_EQ(w.rowCount(), 0u);
    EXPECT_TRUE(w.isEmpty());
    ASSERT_EQ(w.columns.size(), 2u);
    EXPECT_EQ(w.columns[0].shortName, "A");
    EXPECT_EQ(w.columns[0].role, ColumnRole::x);
    EXPECT_EQ(w.columns[1].shortName, "B");
    EXPECT_EQ(w.columns[1].role, ColumnRole::y);
    EXPECT_FALSE(w.columns[0].texts.has_value());
    EXPECT_NE(w.columns[0].id, w.columns[1].id);
}

TEST(Worksheet, SetValueTrimsTrailingEmptyCells) {
    Worksheet w = Worksheet::empty("S");
    // Writing row 3 of an empty column fills rows 0 to 2 with empty cells, giving four in all.
    w.setValue(5.0, 3, 0);
    ASSERT_EQ(w.columns[0].values.size(), 4u);
    EXPECT_FALSE(w.columns[0].values[0]);
    EXPECT_EQ(w.columns[0].values[3], 5.0);
    EXPECT_EQ(w.rowCount(), 4u);
    // Clearing the only filled cell also drops the three empty ones before it, so the size falls
    // from 4 to 0.
    w.setValue(std::nullopt, 3, 0);
    EXPECT_EQ(w.columns[0].values.size(), 0u);

    w.setValue(1.0, 0, 1);
    w.setValue(2.0, 2, 1);
    w.setValue(std::nullopt, 7, 1);  // past the end: nothing changes
    EXPECT_EQ(w.columns[1].values.size(), 3u);
    w.setValue(std::nullopt, 2, 1);  // shortens past the empty middle row
    EXPECT_EQ(w.columns[1].values.size(), 1u);

    // Out of range does nothing.
    w.setValue(9.0, -1, 0);
    w.setValue(9.0, 0, 2);
    w.setValue(9.0, 0, -1);
    EXPECT_EQ(w.columns[0].values.size(), 0u);
    EXPECT_FALSE(w.value(0, 5));
    EXPECT_FALSE(w.value(-1, 1));
    EXPECT_EQ(w.value(0, 1), 1.0);
}

TEST(Worksheet, SetValueDoesNotTouchOtherCopies) {
    Worksheet a = Worksheet::empty("S");
    a.setValue(1.0, 0, 1);
    Worksheet b = a;
    // Cells stay shared until a write; setValue on b must detach its storage first, or a would
    // read 2.0 as well.
    EXPECT_TRUE(b.columns[1].values.sharesStorageWith(a.columns[1].values));
    b.setValue(2.0, 0, 1);
    EXPECT_EQ(a.value(0, 1), 1.0);
    EXPECT_EQ(b.value(0, 1), 2.0);
    EXPECT_NE(a, b);
}

TEST(Column, TextAndEmptiness) {
    Column c(Uuid::random(), "A", "", "", "", ColumnRole::label, Cells{std::nullopt});
    // A column counts as text when it holds at least one non-empty string and no number; a lone
    // empty string leaves it empty.
    c.texts = TextCells{std::string("a"), std::string("")};
    EXPECT_TRUE(c.isText());
    EXPECT_FALSE(c.isEmpty());
    c.texts = TextCells{std::string("")};
    EXPECT_FALSE(c.isText());
    EXPECT_TRUE(c.isEmpty());
    // One number makes the column numeric, yet its strings stay readable by row.
    c.values = Cells{1.0};
    c.texts = TextCells{std::string("x")};
    EXPECT_FALSE(c.isText());
    EXPECT_EQ(c.text(0), "x");
    EXPECT_FALSE(c.text(1));
}

TEST(Column, NamesAndTitles) {
    Column c(Uuid::random(), "B", "Time", "s", "", ColumnRole::x, {});
    EXPECT_EQ(c.axisTitle(), "Time (s)");
    EXPECT_EQ(c.legendText(), "Time");
    c.longName.clear();
    EXPECT_EQ(c.axisTitle(), "B (s)");
    c.units.clear();
    EXPECT_EQ(c.axisTitle(), "B");
    c.comments = "run 2";
    EXPECT_EQ(c.legendText(), "run 2");
    // Entries are single rows, not the ends of a range: 5 lies between 4 and 9 but is not masked.
    c.masked = std::vector<std::int64_t>{4, 9};
    EXPECT_TRUE(c.isMasked(9));
    EXPECT_FALSE(c.isMasked(5));
}

TEST(Worksheet, RoleTagsAndStrings) {
    const std::vector<std::tuple<ColumnRole, std::string, std::string>> cases{
        {ColumnRole::x, "x", "X"},           {ColumnRole::y, "y", "Y"},
        {ColumnRole::yError, "yError", "yEr"}, {ColumnRole::label, "label", "L"},
        {ColumnRole::disregard, "disregard", "N"}, {ColumnRole::xError, "xError", "xEr"}};
    auto all = allCases<ColumnRole>();
    ASSERT_EQ(all.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto [role, stored, tag] = cases[i];
        EXPECT_EQ(all[i], role);
        EXPECT_EQ(enumString(role), stored);
        EXPECT_EQ(columnRoleTag(role), tag);
        EXPECT_EQ(enumFromString<ColumnRole>(stored), role);
    }
    // Parsing accepts only the stored form, case included, so the display tag X is refused.
    EXPECT_FALSE(enumFromString<ColumnRole>("X"));
    EXPECT_FALSE(enumFromString<ColumnRole>("yerror"));
}

TEST(Worksheet, PairingOfErrorColumns) {
    using R = ColumnRole;
    // Each y takes the x to its left and the yError that follows it, so column 4 gets 5 and not 3.
    Worksheet w = sheetWithRoles({R::x, R::xError, R::y, R::yError, R::y, R::yError});
    EXPECT_EQ(w.xColumnIndex(2), 0u);
    EXPECT_EQ(w.errorColumnIndex(2), 3u);
    EXPECT_EQ(w.xErrorColumnIndex(0), 1u);
    EXPECT_EQ(w.xColumnIndex(4), 0u);
    EXPECT_EQ(w.errorColumnIndex(4), 5u);
    EXPECT_FALSE(w.errorColumnIndex(5));
    EXPECT_FALSE(w.xColumnIndex(6));

    // A label between y and yError breaks the pairing, while the xError in the next sheet is
    // skipped over.
    Worksheet broken = sheetWithRoles({R::x, R::y, R::label, R::yError});
    EXPECT_FALSE(broken.errorColumnIndex(1));

    Worksheet skipped = sheetWithRoles({R::x, R::y, R::xError, R::yError});
    EXPECT_EQ(skipped.errorColumnIndex(1), 3u);

    // With no x on the left, the search turns to the right.
    Worksheet xRight = sheetWithRoles({R::y, R::x});
    EXPECT_EQ(xRight.xColumnIndex(0), 1u);
    EXPECT_EQ(xRight.xColumnIndex(1), 1u);  // column i itself when nothing lies left of it

    EXPECT_FALSE(sheetWithRoles({R::y, R::y}).xColumnIndex(1));

    // The xError belongs to the nearer x at 2, and looking left from 3 also finds 2 before 0.
    Worksheet twoX = sheetWithRoles({R::x, R::y, R::x, R::xError});
    EXPECT_FALSE(twoX.xErrorColumnIndex(0));
    EXPECT_EQ(twoX.xErrorColumnIndex(2), 3u);
    EXPECT_EQ(twoX.xColumnIndex(3), 2u);
}

TEST(Worksheet, InsertColumnClampsIndex) {
    Worksheet w = sheetWithRoles({ColumnRole::x, ColumnRole::y, ColumnRole::y});
    Uuid last = w.insertColumn(99, ColumnRole::label, "L", "", "c", {});
    EXPECT_EQ(w.columns.back().id, last);
    EXPECT_EQ(w.columns.back().comments, "c");
    EXPECT_EQ(w.columns.back().shortName, "D");
    // Names follow what is free, not position: the new front column becomes E and pushes the label
    // column from index 3 to 4, where its id still finds it.
    Uuid first = w.insertColumn(-1, ColumnRole::y, "", "", "", {});
    EXPECT_EQ(w.columns.front().id, first);
    EXPECT_EQ(w.columns.front().shortName, "E");
    EXPECT_EQ(w.columnIndex(last), 4u);
    EXPECT_FALSE(w.columnIndex(Uuid::random()));
}

}  // namespace worksheet_test
