// Folder placement of new items, selection fallback, folder look-up and the data test of stored
// analyses.
#include "app/state/ChangeProcessing.hpp"

#include <type_traits>
#include <unordered_set>
#include <variant>
#include <vector>

namespace lumetrax::ChangeProcessing {

namespace {

template <class Item>
std::unordered_set<Uuid> idsOf(const std::vector<Item>& items) {
    std::unordered_set<Uuid> ids;
    ids.reserve(items.size());
    for (const Item& item : items) ids.insert(item.id);
    return ids;
}

// Both conditions matter: an item already given a folder stays there, and an item whose id is in
// `before` is old even without one, so a worksheet the user moved to the top level is not filed
// back.
template <class Item>
bool isNew(const Item& item, const std::unordered_set<Uuid>& before) {
    return !item.folderID && !before.contains(item.id);
}

// Files every new, unfiled item of `items` into the folder; true when one was.
template <class Item>
bool place(std::vector<Item>& items, const std::unordered_set<Uuid>& before, const Uuid& folderID) {
    bool placed = false;
    for (Item& item : items) {
        if (isNew(item, before)) {
            item.folderID = folderID;
            placed = true;
        }
    }
    return placed;
}

template <class Item>
bool anyNew(const std::vector<Item>& items, const std::unordered_set<Uuid>& before) {
    for (const Item& item : items)
        if (isNew(item, before)) return true;
    return false;
}

// Lets callers read absent layouts as an empty list. The empty list is static because a reference
// to it is returned and must outlive the call.
const std::vector<FigureLayout>& layoutsOf(const Project& project) {
    static const std::vector<FigureLayout> none;
    return project.layouts ? *project.layouts : none;
}

}  // namespace

// The ids of `old` are gathered once into sets, so each item of `current` costs one hash look-up
// instead of a scan of the old list. The same sets serve both the test and the filing.
std::optional<Project> withNewItemsPlaced(const Project& old, const Project& current, const Uuid& folderID) {
    const auto oldSheets = idsOf(old.worksheets);
    const auto oldGraphs = idsOf(old.graphs);
    const auto oldLayouts = idsOf(layoutsOf(old));
    // Look before copying: most edits create nothing, and the copy is the expensive part.
    if (!anyNew(current.worksheets, oldSheets) && !anyNew(current.graphs, oldGraphs) &&
        !anyNew(layoutsOf(current), oldLayouts))
        return std::nullopt;
    Project placed = current;
    place(placed.worksheets, oldSheets, folderID);
    place(placed.graphs, oldGraphs, folderID);
    // Writes need the real list, not the shared constant one from `layoutsOf`; absent layouts stay
    // absent.
    if (placed.layouts) place(*placed.layouts, oldLayouts, folderID);
    return placed;
}

std::optional<SidebarItem> validSelection(const Project& project, const std::optional<SidebarItem>& item) {
    if (item) {
        const Uuid id = itemID(*item);
        // The id alone does not tell which list to search, so the alternative held by the item
        // picks the look-up. Each alternative of SidebarItem needs its own line here, as the
        // lambda has no return after the last one.
        const bool exists = std::visit(
            [&](const auto& c) -> bool {
                using Case = std::decay_t<decltype(c)>;
                if constexpr (std::is_same_v<Case, sidebar::Worksheet>) return project.worksheetIndex(id).has_value();
                if constexpr (std::is_same_v<Case, sidebar::Graph>) return project.graphIndex(id).has_value();
                if constexpr (std::is_same_v<Case, sidebar::Layout>) return project.layoutIndex(id).has_value();
                if constexpr (std::is_same_v<Case, sidebar::Folder>) return project.folderIndex(id).has_value();
            },
            *item);
        if (exists) return item;
    }
    // Layouts and folders are never chosen as a fallback: a project holding only these ends with
    // no selection.
    if (!project.graphs.empty()) return sidebar::Graph{project.graphs.back().id};
    if (!project.worksheets.empty()) return sidebar::Worksheet{project.worksheets.front().id};
    return std::nullopt;
}

std::optional<Uuid> folderID(const Project& project, const SidebarItem& item) {
    const Uuid id = itemID(item);
    return std::visit(
        [&](const auto& c) -> std::optional<Uuid> {
            using Case = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<Case, sidebar::Worksheet>) {
                const Worksheet* sheet = project.worksheet(id);
                return sheet ? sheet->folderID : std::nullopt;
            } else if constexpr (std::is_same_v<Case, sidebar::Graph>) {
                const auto i = project.graphIndex(id);
                return i ? project.graphs[*i].folderID : std::nullopt;
            } else if constexpr (std::is_same_v<Case, sidebar::Layout>) {
                const auto i = project.layoutIndex(id);
                // The list is dereferenced only once an index was found, which relies on
                // `layoutIndex` giving none when the project has no layouts. The folder branch
                // below follows the same pattern.
                return i ? (*project.layouts)[*i].folderID : std::nullopt;
            } else {
                const auto i = project.folderIndex(id);
                return i ? (*project.folders)[*i].parentID : std::nullopt;
            }
        },
        item);
}

// The checks run from source to output, and the first missing piece decides. Only the Y column of
// the source is tested here.
bool keepsData(const Project& project, const AnalysisOperation& operation) {
    const Worksheet* source = project.worksheet(operation.source.worksheetID);
    if (!source || !source->column(operation.source.yColumnID)) return false;
    const Worksheet* output = project.worksheet(operation.outputWorksheetID);
    if (!output) return false;
    // One surviving column is enough: with three output columns of which two were deleted, the
    // result is still true. An empty list of output columns gives false.
    for (const Uuid& id : operation.outputColumnIDs)
        if (output->column(id)) return true;
    return false;
}

}  // namespace lumetrax::ChangeProcessing
