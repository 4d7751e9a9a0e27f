// NavigatorDrop: what a drop on the project navigator does. Dropped data is read as plain text,
// one text item per line; each item that is a row's drag payload is moved into the target
// folder (none: the top level) through AppState::move, and the drop counts as accepted when any
// text was a payload, even when nothing moved. The moves of one drop happen in one turn of the
// event loop and so undo as one step.
#pragma once

#include <optional>
#include <vector>

#include "app/state/SidebarItem.hpp"

class QMimeData;

namespace lumetrax {

class AppState;

namespace NavigatorDrop {

// The items named by the dropped text items, in order; texts that are no payload are skipped.
std::vector<SidebarItem> items(const QMimeData& data);

// Moves the named items into the folder; true when at least one text was a payload.
bool moveInto(AppState& state, const std::optional<Uuid>& folder, const QMimeData& data);

}  // namespace NavigatorDrop
}  // namespace lumetrax
