// FolderRow: a folder row of the project navigator: its context menu ("New Folder", "Rename…",
// "Move to Folder", a divider and "Delete Folder (keep contents)") and its drop, which moves the
// dropped rows into the folder. Whether the row is expanded is view state kept by the navigator.
#pragma once

#include <QString>

#include "app/shell/RenameRequest.hpp"
#include "core/model/ProjectFolder.hpp"

class QMenu;
class QMimeData;

namespace lumetrax {

class AppState;

struct FolderRow {
    ProjectFolder folder;

    static QString icon() { return QStringLiteral("folder"); }

    // Fills the row's context menu, in order.
    void fillMenu(QMenu& menu, AppState& state, const RenameRequest& rename) const;
    // Moves the dropped rows into this folder. True (and the row is to expand) when any dropped
    // text was a row's payload, even when nothing could move; false refuses the drop.
    bool drop(AppState& state, const QMimeData& data) const;
};

}  // namespace lumetrax
