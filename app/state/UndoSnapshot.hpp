// UndoSnapshot: one entry of the undo or redo history: a whole document, the selection when it
// was taken and the document's version number. Holding a whole Project is cheap: its cell
// storage is shared with the live document until one of them changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/state/SidebarItem.hpp"
#include "core/model/Project.hpp"

namespace lumetrax {

struct UndoSnapshot {
    Project project;
    std::optional<SidebarItem> selection;
    std::int64_t version = 0;
    // The English title of the command whose step this entry takes back (or, on the redo
    // stack, makes again); empty for a step no command named.
    std::string name;
    // The bytes of cells this entry alone keeps alive: none of the documents nearer the current
    // one, nor the current one, shares them.
    std::size_t ownBytes = 0;
};

}  // namespace lumetrax
