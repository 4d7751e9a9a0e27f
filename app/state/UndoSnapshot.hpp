// UndoSnapshot: one entry of the undo or redo history: a whole document, the selection when it
// was taken and the document's version number. Holding a whole Project is cheap: its cell
// storage is shared with the live document until one of them changes.
#pragma once

#include <cstdint>
#include <optional>

#include "app/state/SidebarItem.hpp"
#include "core/model/Project.hpp"

namespace lumetrax {

struct UndoSnapshot {
    Project project;
    std::optional<SidebarItem> selection;
    std::int64_t version = 0;
};

}  // namespace lumetrax
