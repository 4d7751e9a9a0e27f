// Figure layout geometry (grid shape, cell frames, free placement, reading order) and coding.
#include "core/model/FigureLayout.hpp"

#include <algorithm>
#include <cmath>

namespace lumetrax {

// Computes where the graphs of a figure page sit, and codes the page as JSON. A page is either a
// grid, whose cell frames gridItemFrames derives from page size and spacing, or a set of free
// items; convertToFreeform seeds the items from those frames, and graphIDs then reads items
// instead of panels. The constructor normalises its input but fromJSON does not, so the geometry
// code applies its own limits. Reading order is worked out on a copy, because the stored order of
// items has its own meaning.
std::string panelLabel(PanelLabelStyle style, std::size_t index) {
    char letter = static_cast<char>('a' + index % 26);
    switch (style) {
        case PanelLabelStyle::parenLower: return std::string("(") + letter + ")";
        case PanelLabelStyle::lower: return std::string(1, letter);
        case PanelLabelStyle::upper: return std::string(1, static_cast<char>(letter - 'a' + 'A'));
        case PanelLabelStyle::none: return {};
    }
    return {};
}

LayoutItem LayoutItem::fromJSON(const Json& json) {
    using namespace Coding;
    return LayoutItem{required<Uuid>(json, "id"),       required<Uuid>(json, "graphID"),
                      required<double>(json, "x"),      required<double>(json, "y"),
                      required<double>(json, "width"),  required<double>(json, "height")};
}

Json LayoutItem::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "id", id);
    put(json, "graphID", graphID);
    put(json, "x", x);
    put(json, "y", y);
    put(json, "width", width);
    put(json, "height", height);
    return json;
}

FigureLayout::FigureLayout(Uuid id, std::string name, std::int64_t rows, std::int64_t columns,
                           std::vector<std::optional<Uuid>> panels, double widthCM, double heightCM, double fontSize,
                           PanelLabelStyle labelStyle, double spacingCM)
    : id(id),
      name(std::move(name)),
      rows(std::max<std::int64_t>(rows, 1)),
      columns(std::max<std::int64_t>(columns, 1)),
      panels(std::move(panels)),
      widthCM(widthCM),
      heightCM(heightCM),
      fontSize(fontSize),
      labelStyle(labelStyle),
      spacingCM(spacingCM) {
    normalize();
}

// The random id is drawn on the first call, so it stays the same within one run but differs
// between runs.
const FigureLayout& FigureLayout::placeholder() {
    static const FigureLayout layout(Uuid::random(), "", 1, 1, {std::nullopt}, 17.8, 13.0, 8,
                                     PanelLabelStyle::parenLower, 0.2);
    return layout;
}

// Picks from fixed shapes, so cells may stay empty: 5 graphs get 2 x 3 with one cell over. Zero
// and negative counts give 1 x 1, and the result stops at 4 x 4, so above 16 graphs there are
// fewer cells than graphs.
std::pair<std::int64_t, std::int64_t> FigureLayout::grid(std::int64_t k) {
    if (k <= 1) return {1, 1};
    if (k == 2) return {1, 2};
    if (k == 3) return {1, 3};
    if (k == 4) return {2, 2};
    if (k <= 6) return {2, 3};
    if (k <= 9) return {3, 3};
    if (k <= 12) return {3, 4};
    return {4, 4};
}

void FigureLayout::normalize() {
    // Clamped before anything is sized from them: a file may hold any integer here.
    rows = std::clamp<std::int64_t>(rows, 1, maxGridSize);
    columns = std::clamp<std::int64_t>(columns, 1, maxGridSize);
    // Surplus panels are cut from the end and missing ones added as empty cells. Panels are not
    // rearranged, so a new column count moves them: index 2 is row 1, column 0 with two columns,
    // but row 0, column 2 with three.
    panels.resize(static_cast<std::size_t>(rows * columns));
}

std::vector<Uuid> FigureLayout::graphIDs() const {
    std::vector<Uuid> ids;
    if (isFreeform()) {
        if (items)
            for (const auto& item : *items) ids.push_back(item.graphID);
    } else {
        for (const auto& panel : panels)
            if (panel) ids.push_back(*panel);
    }
    return ids;
}

std::vector<LayoutFrame> FigureLayout::gridItemFrames() const {
    // A stored layout is used as read; one with a row or column count outside 1...6 is taken
    // normalised for its geometry.
    const std::int64_t r = std::clamp<std::int64_t>(rows, 1, maxGridSize);
    const std::int64_t c = std::clamp<std::int64_t>(columns, 1, maxGridSize);
    const double s = spacingCM >= 0 ? spacingCM : 0;  // NaN fails the test and gives 0
    // NaN needs its own test because std::max(NaN, 0.5) returns the NaN. The floor keeps cells
    // positive when the gaps use up the page.
    auto atLeastHalf = [](double v) { return std::isnan(v) ? 0.5 : std::max(v, 0.5); };
    // The gaps are taken off before dividing: 17.8 cm with two columns and 0.2 cm spacing gives
    // (17.8 - 0.2) / 2 = 8.8, and the second column starts at 9.0.
    const double w = atLeastHalf((widthCM - s * static_cast<double>(c - 1)) / static_cast<double>(c));
    const double h = atLeastHalf((heightCM - s * static_cast<double>(r - 1)) / static_cast<double>(r));
    std::vector<LayoutFrame> frames;
    // Layouts read from JSON may hold fewer panels than cells, so the shorter count bounds the
    // loop.
    const std::size_t cells = std::min(panels.size(), static_cast<std::size_t>(r * c));
    for (std::size_t i = 0; i < cells; ++i) {
        // An empty cell keeps its place on the page, so positions in `frames` do not match cell
        // indices.
        if (!panels[i]) continue;
        auto col = static_cast<double>(static_cast<std::int64_t>(i) % c);
        auto row = static_cast<double>(static_cast<std::int64_t>(i) / c);
        frames.push_back(LayoutFrame{*panels[i], col * (w + s), row * (h + s), w, h});
    }
    return frames;
}

void FigureLayout::convertToFreeform() {
    // Items from an earlier free arrangement are kept; only an absent or empty list is filled from
    // the grid.
    if (!items || items->empty()) {
        std::vector<LayoutItem> made;
        for (const auto& f : gridItemFrames())
            made.push_back(LayoutItem{Uuid::random(), f.graphID, f.x, f.y, f.width, f.height});
        items = std::move(made);
    }
    freeform = true;
}

std::vector<LayoutItem> FigureLayout::itemsInReadingOrder() const {
    std::vector<LayoutItem> ordered = items.value_or(std::vector<LayoutItem>{});
    // Items whose tops lie within 0.6 cm form one row. This comparison is not transitive, so no
    // library sort may use it: the insertion sort below fixes the outcome for every input.
    auto before = [](const LayoutItem& a, const LayoutItem& b) {
        double dy = std::fabs(a.y - b.y);
        if (dy > 0.6) return a.y < b.y;
        return a.x < b.x;  // also when dy is NaN
    };
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        // Only neighbours are compared, and an item stops at the first one it does not precede, so
        // ties keep their stored order.
        for (std::size_t j = i; j > 0 && before(ordered[j], ordered[j - 1]); --j) std::swap(ordered[j], ordered[j - 1]);
    }
    return ordered;
}

// Rows, columns and panels stay exactly as stored, so writing the layout back does not alter them.
FigureLayout FigureLayout::fromJSON(const Json& json) {
    using namespace Coding;
    FigureLayout layout;
    layout.id = required<Uuid>(json, "id");
    layout.name = required<std::string>(json, "name");
    layout.rows = required<std::int64_t>(json, "rows");
    layout.columns = required<std::int64_t>(json, "columns");
    layout.panels = required<std::vector<std::optional<Uuid>>>(json, "panels");
    layout.widthCM = required<double>(json, "widthCM");
    layout.heightCM = required<double>(json, "heightCM");
    layout.fontSize = required<double>(json, "fontSize");
    layout.labelStyle = required<PanelLabelStyle>(json, "labelStyle");
    layout.spacingCM = required<double>(json, "spacingCM");
    layout.folderID = optional<Uuid>(json, "folderID");
    // An absent flag stays distinct from false: the two layouts compare unequal, though isFreeform
    // treats both as a grid.
    layout.freeform = optional<bool>(json, "freeform");
    layout.items = optional<std::vector<LayoutItem>>(json, "items");
    layout.linkX = optional<bool>(json, "linkX");
    return layout;
}

Json FigureLayout::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "id", id);
    put(json, "name", name);
    put(json, "rows", rows);
    put(json, "columns", columns);
    put(json, "panels", panels);
    put(json, "widthCM", widthCM);
    put(json, "heightCM", heightCM);
    put(json, "fontSize", fontSize);
    put(json, "labelStyle", labelStyle);
    put(json, "spacingCM", spacingCM);
    putOptional(json, "folderID", folderID);
    putOptional(json, "freeform", freeform);
    putOptional(json, "items", items);
    putOptional(json, "linkX", linkX);
    return json;
}

}  // namespace lumetrax
