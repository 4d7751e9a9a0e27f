// Project tree editing actions of AppState: folders made, renamed and deleted, items and folders
// moved, renamed, named and deleted, and the drag payload of navigator rows.
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"
#include "app/state/DragPayload.hpp"
#include "app/state/NamedCommand.hpp"
#include "app/state/TrimBlanks.hpp"

namespace lumetrax {

namespace {

// Calls `onItem` with the document record the navigator item names (a worksheet, graph, layout or
// folder, found by UUID) and returns its result; `missing` when there is none.
template <class ProjectRef, class OnItem, class Result>
Result withRecord(ProjectRef& project, const SidebarItem& item, OnItem&& onItem, Result missing) {
    const Uuid id = itemID(item);
    return std::visit(
        [&](const auto& c) -> Result {
            using Case = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<Case, sidebar::Worksheet>) {
                const auto i = project.worksheetIndex(id);
                return i ? onItem(project.worksheets[*i]) : missing;
            } else if constexpr (std::is_same_v<Case, sidebar::Graph>) {
                const auto i = project.graphIndex(id);
                return i ? onItem(project.graphs[*i]) : missing;
            } else if constexpr (std::is_same_v<Case, sidebar::Layout>) {
                const auto i = project.layoutIndex(id);
                return i ? onItem((*project.layouts)[*i]) : missing;
            } else {
                const auto i = project.folderIndex(id);
                return i ? onItem((*project.folders)[*i]) : missing;
            }
        },
        item);
}

// The folder that holds the record: a folder's parent, any other item's folder.
template <class Record>
auto& holder(Record& record) {
    if constexpr (std::is_same_v<std::remove_const_t<Record>, ProjectFolder>)
        return record.parentID;
    else
        return record.folderID;
}

}  // namespace

Uuid AppState::newFolder(const std::optional<Uuid>& parent, const std::optional<QString>& name) {
    // The scripting interface passes folder identifiers from outside: a folder filed under one
    // that does not exist would be out of reach of the navigator, so it goes to the top level.
    const std::optional<Uuid> placedUnder = parent && project_.folderIndex(*parent) ? parent : std::nullopt;
    // A given name is taken as it is, blanks included; only renaming trims.
    const QString base = name ? *name : L10n::text(QStringLiteral("New Folder"), language_.resolved());
    ProjectFolder folder{Uuid::random(), project_.uniqueFolderName(base.toStdString(), placedUnder), placedUnder};
    const Uuid id = folder.id;
    updateProject([&](Project& p) {
        std::vector<ProjectFolder> folders = p.projectFolders();
        folders.push_back(std::move(folder));
        p.setProjectFolders(std::move(folders));
    });
    setSelection(sidebar::Folder{id});
    setIsDirty(true);
    return id;
}

void AppState::renameFolder(const Uuid& folderID, const QString& name) {
    const NamedCommand named(*this, "Rename…");
    const QString trimmed = trimBlanks(name);
    const auto index = project_.folderIndex(folderID);
    if (trimmed.isEmpty() || !index) return;
    updateProject([&](Project& p) { (*p.folders)[*index].name = trimmed.toStdString(); });
    setIsDirty(true);
}

void AppState::deleteFolder(const Uuid& folderID) {
    const NamedCommand named(*this, "Delete Folder (keep contents)");
    if (selection_ == std::optional<SidebarItem>(sidebar::Folder{folderID})) setSelection(std::nullopt);
    // The active folder does not fall back to the parent, and a folder inside the deleted one
    // stays active: it still exists, one level up.
    if (activeFolderID_ == folderID) setActiveFolderID(std::nullopt);
    updateProject([&](Project& p) { p.removeFolder(folderID); });
    setIsDirty(true);
}

void AppState::move(const SidebarItem& item, const std::optional<Uuid>& target) {
    // Callers offer existing folders, but scripts pass identifiers from outside: an item filed
    // under a folder that does not exist would vanish from the navigator.
    if (target && !project_.folderIndex(*target)) return;
    // Into itself or below itself would cut the folder off from the top level. The walk down
    // visits each folder once, so a cycle in a loaded file ends it too.
    if (const auto* folder = std::get_if<sidebar::Folder>(&item))
        if (target && project_.folderAndDescendants(folder->id).contains(*target)) return;
    const std::optional<bool> elsewhere = withRecord(
        project_, item, [&](const auto& record) -> std::optional<bool> { return holder(record) != target; },
        std::optional<bool>());
    if (!elsewhere || !*elsewhere) return;
    updateProject([&](Project& p) {
        withRecord(
            p, item,
            [&](auto& record) {
                holder(record) = target;
                return true;
            },
            false);
    });
    setIsDirty(true);
}

void AppState::rename(const SidebarItem& item, const QString& name) {
    const NamedCommand named(*this, "Rename…");
    const QString trimmed = trimBlanks(name);
    if (trimmed.isEmpty()) return;
    if (const auto* folder = std::get_if<sidebar::Folder>(&item)) {
        renameFolder(folder->id, trimmed);
        return;
    }
    const bool found = withRecord(
        project_, item, [](const auto&) { return true; }, false);
    if (!found) return;
    updateProject([&](Project& p) {
        withRecord(
            p, item,
            [&](auto& edited) {
                edited.name = trimmed.toStdString();
                return true;
            },
            false);
    });
    setIsDirty(true);
}

QString AppState::itemName(const SidebarItem& item) const {
    return withRecord(
        project_, item, [](const auto& record) { return QString::fromStdString(record.name); }, QString());
}

void AppState::deleteItem(const SidebarItem& item) {
    const NamedCommand named(*this, "Delete");
    std::visit(
        [&](const auto& c) {
            using Case = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<Case, sidebar::Worksheet>)
                deleteWorksheet(c.id);
            else if constexpr (std::is_same_v<Case, sidebar::Graph>)
                deleteGraph(c.id);
            else if constexpr (std::is_same_v<Case, sidebar::Layout>)
                deleteLayout(c.id);
            else
                deleteFolder(c.id);
        },
        item);
}

QString AppState::dragString(const SidebarItem& item) {
    return DragPayload::text(item);
}

std::optional<SidebarItem> AppState::itemFromDrag(const QString& text) {
    return DragPayload::item(text);
}

}  // namespace lumetrax
