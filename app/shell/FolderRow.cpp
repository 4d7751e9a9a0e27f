// The context menu and drop of folder rows.
#include "app/shell/FolderRow.hpp"

#include <QMenu>

#include "app/localization/L10n.hpp"
#include "app/shell/MoveToMenu.hpp"
#include "app/shell/NavigatorDrop.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// Builds a folder row's menu and hands drops on the row to the navigator's move. The actions
// capture the state's address and copies of the ID and name, not the row, so they may run after
// this FolderRow is gone; the state must outlive the menu.
void FolderRow::fillMenu(QMenu& menu, AppState& state, const RenameRequest& rename) const {
    const Lang lang = state.language().resolved();
    AppState* s = &state;
    const Uuid id = folder.id;
    const QString name = QString::fromStdString(folder.name);

    // The menu is the context object, so destroying it also ends these connections.
    menu.addAction(L10n::text(QStringLiteral("New Folder"), lang), &menu, [s, id] { s->newFolder(id); });
    menu.addAction(L10n::text(QStringLiteral("Rename…"), lang), &menu,
                   [id, name, rename] { rename(sidebar::Folder{id}, name); });
    menu.addMenu(new MoveToMenu(state, sidebar::Folder{id}, &menu));
    menu.addSeparator();
    menu.addAction(L10n::text(QStringLiteral("Delete Folder (keep contents)"), lang), &menu,
                   [s, id] { s->deleteFolder(id); });
}

bool FolderRow::drop(AppState& state, const QMimeData& data) const {
    return NavigatorDrop::moveInto(state, folder.id, data);
}

}  // namespace lumetrax
