// MoveToMenu: the "Move to Folder" submenu of the navigator rows. It offers "(Top level)", every
// folder of the project titled by its full path (for a folder being moved, without that folder
// and everything below it), and "New Folder…", which makes a folder beside the item and moves
// the item into it as one undo step. The folder list is ordered by the paths' code points after
// canonical composition: case counts and digits are compared one by one, unlike the tree.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QMenu>

#include "app/state/SidebarItem.hpp"
#include "core/model/Project.hpp"

namespace lumetrax {

class AppState;

class MoveToMenu final : public QMenu {
    Q_OBJECT

public:
    struct Target {
        Uuid folderID;
        std::string path;
    };

    MoveToMenu(AppState& state, const SidebarItem& item, QWidget* parent = nullptr);

    // The folders offered for the item, in menu order.
    static std::vector<Target> targets(const Project& project, const SidebarItem& item);
};

}  // namespace lumetrax
