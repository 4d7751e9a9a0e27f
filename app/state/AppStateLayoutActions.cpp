// Page-layout editing actions of AppState: new, duplicated and deleted layouts, the switch between
// grid and free placement, and the editing, adding, removing, restacking and aligning of freely
// placed items.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// The page of a new layout is 17.8 cm wide; it is kept here in tenths of a centimetre.
constexpr std::int64_t newPageWidthTenths = 178;
constexpr double newPageWidthCM = 17.8;
constexpr std::int64_t smallestNewPageHeightTenths = 50;
constexpr std::int64_t largestNewPageHeightTenths = 230;
// Layouts are not named in the interface language.
constexpr const char* layoutNameBase = "Figure";

// The page height of a new layout with cells three quarters as high as wide: 17.8 / columns ×
// 0.75 × rows, rounded to 0.1 cm with halves away from zero, then kept within 5 … 23 cm. Worked in
// whole tenths, so that a height lying on a half (13.35 cm for one graph) is not tipped either way
// by the binary error of 17.8 and its quotients, and the result is the double nearest the decimal
// (13.4, not a neighbour of it).
double newPageHeightCM(std::int64_t rows, std::int64_t columns) {
    // height in tenths = 178 × 3 × rows / (4 × columns) = num / den, positive.
    const std::int64_t num = newPageWidthTenths * 3 * rows;
    const std::int64_t den = 4 * columns;
    const std::int64_t rounded = (2 * num + den) / (2 * den);
    return static_cast<double>(std::clamp(rounded, smallestNewPageHeightTenths, largestNewPageHeightTenths)) / 10;
}

// The item's frame kept within the page: its size at most the page's and at least 1 cm, and at
// least 0.5 cm of it on the page across and down. fmin and fmax pass over a value that is not a
// number, so an edit that produced one still leaves a finite frame that can be saved.
void keepOnPage(LayoutItem& item, double pageWidth, double pageHeight) {
    constexpr double smallestSide = 1;
    constexpr double visiblePart = 0.5;
    item.width = std::fmax(std::fmin(item.width, pageWidth), smallestSide);
    item.height = std::fmax(std::fmin(item.height, pageHeight), smallestSide);
    item.x = std::fmax(std::fmin(item.x, pageWidth - visiblePart), visiblePart - item.width);
    item.y = std::fmax(std::fmin(item.y, pageHeight - visiblePart), visiblePart - item.height);
}

// The index as a position in the list, when it is one.
// Where an item of a free layout is: the layout's and the item's positions in their lists;
// nothing when the layout, its item list or the item is missing.
struct ItemPlace {
    std::size_t layout;
    std::size_t item;
};

std::optional<ItemPlace> itemPlace(const Project& project, const Uuid& layoutID, std::int64_t index) {
    const auto layoutIndex = project.layoutIndex(layoutID);
    if (!layoutIndex) return std::nullopt;
    const auto& items = (*project.layouts)[*layoutIndex].items;
    if (!items || index < 0 || static_cast<std::uint64_t>(index) >= items->size()) return std::nullopt;
    return ItemPlace{*layoutIndex, static_cast<std::size_t>(index)};
}

}  // namespace

void AppState::newLayout() {
    if (project_.graphs.empty()) {
        setMessage(L10n::text(QStringLiteral("Make some graphs first, then combine them into one figure."),
                              language_.resolved()));
        return;
    }
    const auto [rows, columns] = FigureLayout::grid(static_cast<std::int64_t>(project_.graphs.size()));
    std::vector<std::optional<Uuid>> panels;
    const std::size_t cells = std::min(project_.graphs.size(), static_cast<std::size_t>(rows * columns));
    for (std::size_t i = 0; i < cells; ++i) panels.emplace_back(project_.graphs[i].id);
    FigureLayout layout(Uuid::random(), project_.uniqueLayoutName(layoutNameBase), rows, columns, std::move(panels),
                        newPageWidthCM, newPageHeightCM(rows, columns), 8, PanelLabelStyle::parenLower, 0.2);
    const Uuid id = layout.id;
    updateProject([&](Project& p) {
        std::vector<FigureLayout> layouts = p.figureLayouts();
        layouts.push_back(std::move(layout));
        p.setFigureLayouts(std::move(layouts));
    });
    setSelection(sidebar::Layout{id});
    setIsDirty(true);
}

void AppState::duplicateLayout(const Uuid& layoutID) {
    const auto index = project_.layoutIndex(layoutID);
    if (!index) return;
    FigureLayout copy = (*project_.layouts)[*index];
    copy.id = Uuid::random();
    copy.name = project_.uniqueLayoutName(layoutNameBase);
    const Uuid id = copy.id;
    updateProject([&](Project& p) { p.layouts->push_back(std::move(copy)); });
    setSelection(sidebar::Layout{id});
    setIsDirty(true);
}

void AppState::deleteLayout(const Uuid& layoutID) {
    if (!project_.layoutIndex(layoutID)) return;
    if (selection_ == std::optional<SidebarItem>(sidebar::Layout{layoutID})) setSelection(std::nullopt);
    updateProject([&](Project& p) {
        std::vector<FigureLayout> layouts = p.figureLayouts();
        std::erase_if(layouts, [&](const FigureLayout& l) { return l.id == layoutID; });
        p.setFigureLayouts(std::move(layouts));
    });
    setIsDirty(true);
}

void AppState::convertLayoutToFreeform(const Uuid& layoutID) {
    const auto index = project_.layoutIndex(layoutID);
    if (!index) return;
    updateProject([&](Project& p) { (*p.layouts)[*index].convertToFreeform(); });
    setIsDirty(true);
}

void AppState::convertLayoutToGrid(const Uuid& layoutID) {
    const auto index = project_.layoutIndex(layoutID);
    if (!index) return;
    updateProject([&](Project& p) {
        FigureLayout& layout = (*p.layouts)[*index];
        // The core's reading order sorts by a comparison that is not a strict weak order and
        // therefore does its own stable insertion sort.
        const std::vector<LayoutItem> ordered = layout.itemsInReadingOrder();
        std::vector<std::optional<Uuid>> panels;
        panels.reserve(ordered.size());
        for (const LayoutItem& item : ordered) panels.emplace_back(item.graphID);
        const auto [rows, columns] =
            FigureLayout::grid(std::max<std::int64_t>(static_cast<std::int64_t>(panels.size()), 1));
        layout.rows = rows;
        layout.columns = columns;
        layout.panels = std::move(panels);
        layout.normalize();
        layout.freeform.reset();
        layout.items.reset();
    });
    setSelectedLayoutCell(std::nullopt);
    setIsDirty(true);
}

void AppState::updateLayoutItem(const Uuid& layoutID, std::int64_t index,
                                const std::function<void(LayoutItem&)>& edit) {
    const auto place = itemPlace(project_, layoutID, index);
    if (!place) return;
    const std::size_t layoutIndex = place->layout, at = place->item;
    const FigureLayout& layout = (*project_.layouts)[layoutIndex];
    const double pageWidth = layout.widthCM;
    const double pageHeight = layout.heightCM;
    LayoutItem item = (*layout.items)[at];
    edit(item);
    keepOnPage(item, pageWidth, pageHeight);
    // The canvas calls this on every step of a drag; the key makes the whole drag one undo step.
    setPendingCoalesceKey("layout-" + layoutID.string());
    updateProject([&](Project& p) { (*(*p.layouts)[layoutIndex].items)[at] = item; });
    setPendingCoalesceKey(std::nullopt);
    setIsDirty(true);
}

void AppState::addLayoutItem(const Uuid& layoutID, const Uuid& graphID) {
    const auto layoutIndex = project_.layoutIndex(layoutID);
    if (!layoutIndex) return;
    const FigureLayout& layout = (*project_.layouts)[*layoutIndex];
    const std::size_t count = layout.items ? layout.items->size() : 0;
    const double width = std::min(layout.widthCM / 2, 8.0);
    const double height = std::min(layout.heightCM / 2, 6.0);
    // Each new item steps 0.6 cm further from the corner so that none hides the one before it;
    // 0.5 + 0.6 n is formed in tenths to land on the nearest double of the decimal.
    const double offset = static_cast<double>(5 + 6 * static_cast<std::int64_t>(count)) / 10;
    const double x = std::min(offset, layout.widthCM - width);
    const double y = std::min(offset, layout.heightCM - height);
    const LayoutItem item{Uuid::random(), graphID, x, y, width, height};
    updateProject([&](Project& p) {
        FigureLayout& edited = (*p.layouts)[*layoutIndex];
        if (!edited.items) edited.items.emplace();
        edited.items->push_back(item);
    });
    setSelectedLayoutCell(static_cast<std::int64_t>(count));
    setIsDirty(true);
}

void AppState::removeLayoutItem(const Uuid& layoutID, std::int64_t index) {
    const auto place = itemPlace(project_, layoutID, index);
    if (!place) return;
    const std::size_t layoutIndex = place->layout, at = place->item;
    // A list that becomes empty stays an empty list.
    updateProject([&](Project& p) {
        auto& items = *(*p.layouts)[layoutIndex].items;
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
    });
    setSelectedLayoutCell(std::nullopt);
    setIsDirty(true);
}

void AppState::reorderLayoutItem(const Uuid& layoutID, std::int64_t index, bool toFront) {
    const auto place = itemPlace(project_, layoutID, index);
    if (!place) return;
    const std::size_t layoutIndex = place->layout, at = place->item;
    const FigureLayout& layout = (*project_.layouts)[layoutIndex];
    const std::size_t last = layout.items->size() - 1;
    // The list order is the stacking order: the first item is drawn first, at the back.
    updateProject([&](Project& p) {
        auto& items = *(*p.layouts)[layoutIndex].items;
        LayoutItem item = items[at];
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
        if (toFront)
            items.push_back(std::move(item));
        else
            items.insert(items.begin(), std::move(item));
    });
    setSelectedLayoutCell(toFront ? static_cast<std::int64_t>(last) : 0);
    setIsDirty(true);
}

void AppState::alignLayoutItems(const Uuid& layoutID, std::int64_t referenceIndex, LayoutAlign mode) {
    const auto place = itemPlace(project_, layoutID, referenceIndex);
    if (!place) return;
    const std::size_t layoutIndex = place->layout, at = place->item;
    const FigureLayout& layout = (*project_.layouts)[layoutIndex];
    const LayoutItem reference = (*layout.items)[at];
    // Alignment may move items off the page; only dragging keeps them on it.
    updateProject([&](Project& p) {
        auto& items = *(*p.layouts)[layoutIndex].items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i == at) continue;
            LayoutItem& item = items[i];
            switch (mode) {
                case LayoutAlign::leftEdges:
                    item.x = reference.x;
                    break;
                case LayoutAlign::topEdges:
                    item.y = reference.y;
                    break;
                case LayoutAlign::sameSize:
                    item.width = reference.width;
                    item.height = reference.height;
                    break;
                case LayoutAlign::sameWidth:
                    item.width = reference.width;
                    break;
                case LayoutAlign::sameHeight:
                    item.height = reference.height;
                    break;
            }
        }
    });
    setIsDirty(true);
}

}  // namespace lumetrax
