// The undo side of AppState: the hook every write of the document passes, undo and redo by whole
// snapshots, the Edit menu's commands with text editors first, and the saved-state mark.
#include <utility>

#include <QApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

#include "app/state/AppState.hpp"
#include "app/state/BackgroundRelease.hpp"
#include "app/state/ChangeProcessing.hpp"
#include "app/state/ScopedFlag.hpp"

namespace lumetrax {

void AppState::projectDidChange(const Project& old) {
    if (isRestoring_) return;
    if (UndoHistory::sameContent(old, project_)) return;
    const bool openedTurnGroup = history_.takeIn(old, selection_, pendingCoalesceKey_, clock_(), pendingCommandName_);
    history_.account(project_);
    refreshUndoFlags();
    if (openedTurnGroup) {
        // A posted call runs once control is back in an event loop, a nested modal one included;
        // with the state as its context it is dropped when the state is gone.
        QMetaObject::invokeMethod(this, [this] { endTurn(); }, Qt::QueuedConnection);
    }
    postProcess(old);
}

void AppState::undo() {
    step(UndoHistory::Direction::undo);
}

void AppState::redo() {
    step(UndoHistory::Direction::redo);
}

void AppState::step(UndoHistory::Direction direction) {
    if (!history_.canStep(direction)) return;
    UndoSnapshot snapshot =
        history_.step(direction, UndoSnapshot{project_, selection_, history_.currentVersion(), {}, 0});
    restore(std::move(snapshot));
}

void AppState::restore(UndoSnapshot snapshot) {
    {
        // The snapshot holds a post-processed document: nothing is recorded or recomputed.
        ScopedFlag restoring(isRestoring_);
        setProject(std::move(snapshot.project));
    }
    history_.restored(snapshot.version);
    history_.recount(project_);
    setSelection(ChangeProcessing::validSelection(project_, snapshot.selection));
    if (selection_) {
        if (const auto* graph = std::get_if<sidebar::Graph>(&*selection_)) setLastGraphID(graph->id);
    }
    if (lastGraphID_ && !project_.graphIndex(*lastGraphID_)) setLastGraphID(std::nullopt);
    setSelectedColumnIDs({});
    setGraphTarget(target::Page{});
    setIsDirty(!history_.isAtSavedVersion());
    refreshUndoFlags();
}

void AppState::refreshUndoFlags() {
    setCanUndo(history_.canUndo());
    setCanRedo(history_.canRedo());
    const std::string& undoTitle = history_.nextName(UndoHistory::Direction::undo);
    const std::string& redoTitle = history_.nextName(UndoHistory::Direction::redo);
    if (undoTitle == undoTitle_ && redoTitle == redoTitle_ && history_.droppedForMemory() == undoStepsDropped_) return;
    undoTitle_ = undoTitle;
    redoTitle_ = redoTitle;
    undoStepsDropped_ = history_.droppedForMemory();
    emit undoTitlesChanged();
}

void AppState::setUndoMemoryBudget(std::size_t bytes) {
    history_.setMemoryBudget(bytes);
    history_.recount(project_);
    refreshUndoFlags();
}

void AppState::resetUndoHistory() {
    // The steps of a large document hold most of its cells: they are freed on a worker, so that
    // opening or starting a project does not stop the windows while the old cells go back to the
    // system. The copy shares the documents of the steps; forgetting them here costs nothing.
    if (history_.canUndo() || history_.canRedo() || history_.turnGroupOpen())
        BackgroundRelease::release(UndoHistory(history_));
    history_.reset();
    refreshUndoFlags();
}

void AppState::markSaved(const QUrl& file) {
    setFileURL(file);
    setIsDirty(false);
    history_.markSaved();
}

bool AppState::textEditorTakes(UndoHistory::Direction direction) {
    const bool undo = direction == UndoHistory::Direction::undo;
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        if (line->isReadOnly() || !(undo ? line->isUndoAvailable() : line->isRedoAvailable())) return false;
        undo ? line->undo() : line->redo();
        return true;
    }
    const auto takes = [undo](auto* editor) {
        if (editor->isReadOnly() || !editor->isUndoRedoEnabled()) return false;
        QTextDocument* document = editor->document();
        if (!(undo ? document->isUndoAvailable() : document->isRedoAvailable())) return false;
        undo ? editor->undo() : editor->redo();
        return true;
    };
    if (auto* text = qobject_cast<QTextEdit*>(focus)) return takes(text);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) return takes(plain);
    return false;
}

void AppState::performUndo() {
    if (!textEditorTakes(UndoHistory::Direction::undo)) undo();
}

void AppState::performRedo() {
    if (!textEditorTakes(UndoHistory::Direction::redo)) redo();
}

}  // namespace lumetrax
