// The Edit menu: Undo and Redo, which go first to a focused text editor with typing to take back
// and otherwise to the project history (their enabled state follows the project history only, and
// their titles name the command whose step they take, with a note when memory let old steps go),
// the clipboard items, and paste of clipboard data as a new worksheet.
#include <QAction>
#include <QMenu>
#include <QPointer>

#include "app/menus/MenuBuilder.hpp"
#include "app/menus/MenuGroups.hpp"
#include "app/menus/MenuTitle.hpp"
#include "app/menus/StandardItems.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax::EditMenu {

void build(MenuBuilder& b, QMenu* edit) {
    AppState& state = b.state();
    QAction* undo = b.item(edit, "Undo", [&state] { state.performUndo(); });
    QAction* redo = b.item(edit, "Redo", [&state] { state.performRedo(); });
    b.enableWhen(undo, [&state] { return state.canUndo(); }, {&AppState::canUndoChanged});
    b.enableWhen(redo, [&state] { return state.canRedo(); }, {&AppState::canRedoChanged});
    // A line below them says when the history let its oldest steps go to keep within memory.
    QAction* dropped = b.note(edit, QStringLiteral("Older steps were let go to save memory"));
    const QPointer<QAction> items[] = {undo, redo, dropped};
    auto retitle = [&state, items] {
        const Lang lang = state.language().resolved();
        const auto& history = state.history();
        if (items[0])
            MenuTitle::setArgument(items[0], QString::fromStdString(history.nextName(UndoHistory::Direction::undo)),
                                   lang);
        if (items[1])
            MenuTitle::setArgument(items[1], QString::fromStdString(history.nextName(UndoHistory::Direction::redo)),
                                   lang);
        if (items[2]) items[2]->setVisible(history.droppedForMemory());
    };
    retitle();
    QObject::connect(&state, &AppState::undoTitlesChanged, b.owner(), retitle);
    edit->addSeparator();
    StandardItems::addClipboardItems(edit);
    edit->addSeparator();
    b.item(edit, "Paste Data from Clipboard", [&state] { state.pasteData(); });
}

}  // namespace lumetrax::EditMenu
