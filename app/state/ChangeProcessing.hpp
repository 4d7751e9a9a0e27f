// ChangeProcessing: the rules that keep the document and the selection consistent after an edit,
// as functions of the project alone: filing new items into the folder the user works in, a
// selection that still names an existing item, the folder that holds an item, and whether a
// stored analysis still has its data. AppState applies them (postProcess, restore,
// selectionChanged, pruneOperations).
#pragma once

#include <optional>

#include "app/state/SidebarItem.hpp"
#include "core/model/AnalysisOperation.hpp"
#include "core/model/Project.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax::ChangeProcessing {

// `current` with every worksheet, graph and layout that `old` lacks and that sits in no folder
// moved into `folderID`; none when there is no such item. Items that existed before keep their
// place, even at the top level. The folder is not checked here.
std::optional<Project> withNewItemsPlaced(const Project& old, const Project& current, const Uuid& folderID);

// The item when it exists in the project; otherwise the last graph, else the first worksheet,
// else none. An absent item falls back the same way.
std::optional<SidebarItem> validSelection(const Project& project, const std::optional<SidebarItem>& item);

// The folder holding the item (for a folder: its parent); none at the top level or when the item
// does not exist.
std::optional<Uuid> folderID(const Project& project, const SidebarItem& item);

// Whether a stored analysis still has its source Y column, its output worksheet and at least one
// of its output columns.
bool keepsData(const Project& project, const AnalysisOperation& operation);

}  // namespace lumetrax::ChangeProcessing
