// ItemRow: a worksheet, graph or page-layout row of the project navigator: its symbol by kind (a
// graph with any 3D plot shows the cube, so the symbol follows its plots), its drag payload, and
// its context menu: "Rename…", "Duplicate" for graphs and layouts, "Move to Folder", a divider
// and "Delete". An item row takes no drops: they fall through to the navigator's list.
#pragma once

#include <QString>

#include "app/shell/RenameRequest.hpp"
#include "app/state/SidebarItem.hpp"
#include "core/model/Project.hpp"

class QMenu;

namespace lumetrax {

class AppState;

struct ItemRow {
    SidebarItem item;

    // The symbol name of an item of any kind; a graph the project no longer holds shows the
    // ordinary graph symbol.
    static QString icon(const Project& project, const SidebarItem& item);
    static QString graphIcon(const Graph& graph);

    // Fills the row's context menu, in order.
    void fillMenu(QMenu& menu, AppState& state, const RenameRequest& rename) const;
};

}  // namespace lumetrax
