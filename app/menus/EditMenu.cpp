// The Edit menu: Undo and Redo, which go first to a focused text editor with typing to take back
// and otherwise to the project history (their enabled state follows the project history only),
// the clipboard items, and paste of clipboard data as a new worksheet.
#include <QAction>
#include <QMenu>

#include "app/menus/MenuBuilder.hpp"
#include "app/menus/MenuGroups.hpp"
#include "app/menus/StandardItems.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax::EditMenu {

void build(MenuBuilder& b, QMenu* edit) {
    AppState& state = b.state();
    b.enableWhen(b.item(edit, "Undo", [&state] { state.performUndo(); }), [&state] { return state.canUndo(); },
                 {&AppState::canUndoChanged});
    b.enableWhen(b.item(edit, "Redo", [&state] { state.performRedo(); }), [&state] { return state.canRedo(); },
                 {&AppState::canRedoChanged});
    edit->addSeparator();
    StandardItems::addClipboardItems(edit);
    edit->addSeparator();
    b.item(edit, "Paste Data from Clipboard", [&state] { state.pasteData(); });
}

}  // namespace lumetrax::EditMenu
