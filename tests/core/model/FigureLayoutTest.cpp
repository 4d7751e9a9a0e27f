/*
 * Checks how a figure layout arranges graphs on a page, either in a grid of cells or as freely
 * placed items. Construction normalises the grid, so tests that need out-of-range values write the
 * fields afterwards and then call normalize() or leave the layout as it is. Cell frames are
 * computed from page size and spacing in centimetres, and conversion to free placement turns the
 * occupied cells into items. From then on the items, not the panels, decide which graphs the
 * layout reports. Reading order, panel labels and JSON coding are checked separately.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/model/FigureLayout.hpp"

namespace figure_layout_test {

using namespace lumetrax;

namespace {

FigureLayout make(std::int64_t rows, std::int64_t columns, std::vector<std::optional<Uuid>> panels,
                  double width = 17.8, double height = 13.0, double spacing = 0.2) {
    return FigureLayout(Uuid::random(), "Figure1", rows, columns, std::move(panels), width, height, 8,
                        PanelLabelStyle::parenLower, spacing);
}

// All items have the same size, so only position can affect their order, and the random ids let
// equality tell them apart.
LayoutItem item(double x, double y) { return LayoutItem{Uuid::random(), Uuid::random(), x, y, 5, 4}; }

}  // namespace

TEST(FigureLayout, GridShapes) {
    // Each entry is graph count, rows, columns. Counts below one still get one cell, up to three
    // graphs share a single row, and the grid stops at 4 by 4, so 100 graphs get only 16 cells.
    const std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> cases{
        {-3, 1, 1}, {0, 1, 1}, {1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 2, 2}, {5, 2, 3}, {6, 2, 3},
        {7, 3, 3},  {9, 3, 3}, {10, 3, 4}, {12, 3, 4}, {13, 4, 4}, {100, 4, 4}};
    for (auto [k, r, c] : cases) EXPECT_EQ(FigureLayout::grid(k), std::make_pair(r, c)) << k;
}

TEST(FigureLayout, NormalisingLimitsTheGrid) {
    // Rows and columns are held between 1 and 6, and the panel list is padded with empty cells to
    // rows times columns: 0 by 9 becomes 1 by 6 with six empty panels.
    FigureLayout a = make(0, 9, {});
    EXPECT_EQ(a.rows, 1);
    EXPECT_EQ(a.columns, 6);
    EXPECT_EQ(a.panels, std::vector<std::optional<Uuid>>(6));

    std::vector<std::optional<Uuid>> nine;
    for (int i = 0; i < 9; ++i) nine.push_back(Uuid::random());
    FigureLayout b = make(3, 3, nine);
    // Writing a field does not resize the panels; normalize() does, and it drops from the end: 2
    // rows of 3 keep the first six of nine.
    b.rows = 2;
    b.normalize();
    EXPECT_EQ(b.panels, std::vector<std::optional<Uuid>>(nine.begin(), nine.begin() + 6));

    std::vector<std::optional<Uuid>> eight(nine.begin(), nine.begin() + 8);
    FigureLayout stack = make(8, 1, eight);
    EXPECT_EQ(stack.rows, 6);
    EXPECT_EQ(stack.panels, std::vector<std::optional<Uuid>>(eight.begin(), eight.begin() + 6));

    // Huge counts from a file are clamped before anything is sized from them.
    FigureLayout huge = make(1, 1, {});
    huge.rows = std::numeric_limits<std::int64_t>::max();
    huge.columns = std::numeric_limits<std::int64_t>::max();
    huge.normalize();
    EXPECT_EQ(huge.panels.size(), 36u);
}

TEST(FigureLayout, CellFrames) {
    Uuid g[4] = {Uuid::random(), Uuid::random(), Uuid::random(), Uuid::random()};
    auto frames = make(2, 2, {g[0], g[1], g[2], g[3]}).gridItemFrames();
    ASSERT_EQ(frames.size(), 4u);
    // Cells measure (17.8 - 0.2) / 2 = 8.8 by (13.0 - 0.2) / 2 = 6.4, so the second column starts
    // at 8.8 + 0.2 = 9.0 and the second row at 6.6.
    const double expected[4][2] = {{0, 0}, {9.0, 0}, {0, 6.6}, {9.0, 6.6}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(frames[i].graphID, g[i]);
        EXPECT_NEAR(frames[i].x, expected[i][0], 1e-12);
        EXPECT_NEAR(frames[i].y, expected[i][1], 1e-12);
        EXPECT_NEAR(frames[i].width, 8.8, 1e-12);
        EXPECT_NEAR(frames[i].height, 6.4, 1e-12);
    }

    std::vector<std::optional<Uuid>> six(6, g[0]);
    // Six columns in 2.0 cm would leave (2.0 - 5 * 0.2) / 6, about 0.17 each. The minimum of 0.5
    // applies instead, and the next cell starts at 0.5 + 0.2 = 0.7, so the row runs past the page
    // width.
    auto narrow = make(1, 6, six, 2.0, 13.0).gridItemFrames();
    EXPECT_DOUBLE_EQ(narrow[0].width, 0.5);
    EXPECT_NEAR(narrow[1].x, 0.7, 1e-12);

    // Negative or NaN spacing counts as zero, giving 10 / 2 = 5; a NaN width falls back to the
    // minimum cell size.
    auto negative = make(1, 2, {g[0], g[1]}, 10, 5, -1).gridItemFrames();
    EXPECT_DOUBLE_EQ(negative[1].x, 5.0);
    auto nanSpacing = make(1, 2, {g[0], g[1]}, 10, 5, std::nan("")).gridItemFrames();
    EXPECT_DOUBLE_EQ(nanSpacing[1].x, 5.0);
    auto nanSize = make(1, 1, {g[0]}, std::nan(""), 5).gridItemFrames();
    EXPECT_DOUBLE_EQ(nanSize[0].width, 0.5);

    // A stored layout with a zero column count still answers.
    FigureLayout stored = make(1, 2, {g[0], g[1]});
    // Zero columns count as one, so only the first of the two panels gets a frame.
    stored.columns = 0;
    EXPECT_EQ(stored.gridItemFrames().size(), 1u);
}

TEST(FigureLayout, ConversionToFreePlacement) {
    Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random();
    FigureLayout layout = make(2, 2, {a, std::nullopt, b, c});
    EXPECT_EQ(layout.gridItemFrames().size(), 3u);
    layout.convertToFreeform();
    EXPECT_TRUE(layout.isFreeform());
    ASSERT_EQ(layout.items->size(), 3u);
    // The empty second cell yields no item, so b moves from panel index 2 to item index 1.
    EXPECT_EQ((*layout.items)[1].graphID, b);
    EXPECT_NE((*layout.items)[0].id, (*layout.items)[1].id);
    EXPECT_EQ(layout.rows, 2);
    EXPECT_EQ(layout.graphIDs(), (std::vector<Uuid>{a, b, c}));

    auto kept = *layout.items;
    // Switching back to the grid keeps the items, and converting again reuses them, so positions
    // set by hand would survive.
    layout.freeform = false;
    layout.convertToFreeform();
    EXPECT_EQ(*layout.items, kept);

    FigureLayout freeNone = make(1, 1, {a});
    // With the flag set and no items, the panels are not used as a substitute.
    freeNone.freeform = true;
    EXPECT_TRUE(freeNone.graphIDs().empty());
}

TEST(FigureLayout, ReadingOrder) {
    FigureLayout layout = make(1, 1, {});
    // Tops at most 0.6 cm apart count as one row, ordered by x; otherwise the higher item comes
    // first.
    LayoutItem low = item(0, 7), right = item(9, 0.5), origin = item(0, 0);
    layout.items = std::vector<LayoutItem>{low, right, origin};
    auto order = layout.itemsInReadingOrder();
    EXPECT_EQ(order, (std::vector<LayoutItem>{origin, right, low}));

    LayoutItem a = item(9, 0.5), b = item(0, 0.2);
    layout.items = std::vector<LayoutItem>{a, b};
    EXPECT_EQ(layout.itemsInReadingOrder(), (std::vector<LayoutItem>{b, a}));

    // Tops spread over 1.2 cm in steps of 0.6: the comparison is not transitive. The insertion
    // sort over stored order gives one defined answer.
    LayoutItem p = item(5, 1.2), q = item(10, 0.6), r = item(0, 0), s = item(2, 0.3);
    // The double for 1.2 is exactly twice the one for 0.6, so p and q lie exactly on the limit,
    // which still counts as the same row.
    layout.items = std::vector<LayoutItem>{p, q, r, s};
    // p; q before p (same row, x 10 > 5? no) -> p, q; r: before q? |0.6|<=0.6, x 0<10 yes; before p?
    // |1.2|>0.6 and 0<1.2 yes -> r, p, q; s: before q (x 2 < 10) yes; before p (|0.9|>0.6, 0.3<1.2) yes;
    // before r (x 2 < 0) no -> r, s, p, q.
    EXPECT_EQ(layout.itemsInReadingOrder(), (std::vector<LayoutItem>{r, s, p, q}));

    layout.items.reset();
    EXPECT_TRUE(layout.itemsInReadingOrder().empty());
}

TEST(FigureLayout, PanelLabels) {
    EXPECT_EQ(panelLabel(PanelLabelStyle::parenLower, 0), "(a)");
    EXPECT_EQ(panelLabel(PanelLabelStyle::upper, 25), "Z");
    // Indices start at zero, and after 26 letters the labels start again at a.
    EXPECT_EQ(panelLabel(PanelLabelStyle::lower, 26), "a");
    EXPECT_EQ(panelLabel(PanelLabelStyle::none, 3), "");
}

TEST(FigureLayout, PlaceholderAndCoding) {
    const auto& p = FigureLayout::placeholder();
    // The id must be the same on each call, not freshly drawn.
    EXPECT_EQ(p.id, FigureLayout::placeholder().id);
    EXPECT_EQ(p.panels.size(), 1u);
    EXPECT_DOUBLE_EQ(p.widthCM, 17.8);

    // The two missing cells are padded with empty ones, so conversion produces a single item.
    // Setting linkX and folderID as well brings the optional fields into the round trip.
    FigureLayout layout = make(2, 2, {Uuid::random(), std::nullopt});
    layout.convertToFreeform();
    layout.linkX = true;
    layout.folderID = Uuid::random();
    EXPECT_EQ(Coding::decode<FigureLayout>(Coding::encode(layout)), layout);

    Json plain = make(1, 1, {}).toJSON();
    // The key is left out while the layout is a grid, whereas an empty cell is written as null to
    // hold its place.
    EXPECT_FALSE(plain.contains("freeform"));
    EXPECT_TRUE(plain["panels"][0].is_null());
    // Read as stored: no normalising.
    plain["rows"] = 9;
    plain["panels"] = Json::array();
    // Constructing with 9 rows would give 6 and pad the panels, so code that uses a decoded layout
    // cannot assume either.
    FigureLayout read = Coding::read<FigureLayout>(plain);
    EXPECT_EQ(read.rows, 9);
    EXPECT_TRUE(read.panels.empty());
    plain["labelStyle"] = "ParenLower";
    // Style names are matched with their case, and an unknown one is an error instead of a
    // default.
    EXPECT_THROW(Coding::read<FigureLayout>(plain), CodingError);
}

}  // namespace figure_layout_test
