// UndoHistory: the bookkeeping of snapshot undo and redo. Whole earlier documents are kept on two
// stacks (at most 100 steps), every document state carries a version number so that the state
// matching the file is known, and successive writes are grouped into steps: all writes of one turn
// of the event loop form one step, and writes tagged with the same key merge while each follows
// the one before by strictly less than a second. Each step keeps the title of the command that made
// it. Besides its 100 steps the history keeps within a memory budget (a quarter of the machine's
// memory unless set): a step costs the cells no newer document shares, and the oldest steps go
// first, so that no run of edits on data the machine can hold ends in the program being killed.
//
// Free of Qt: the owner (AppState) reads the clock, closes the turn group once the event loop's
// turn is over and puts restored snapshots in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "app/state/HistoryMemory.hpp"
#include "app/state/SidebarItem.hpp"
#include "app/state/UndoSnapshot.hpp"
#include "core/model/Coding.hpp"
#include "core/model/Project.hpp"

namespace lumetrax {

class UndoHistory {
public:
    static constexpr std::size_t capacity = 100;
    // Tagged writes further apart than this (or exactly this far) start a new step.
    static constexpr double coalesceSeconds = 1.0;
    // 1 January of year 1: any real time is long after it, so the first tagged write never merges.
    static constexpr Date distantPast{-63113904000.0};

    enum class Direction { undo, redo };

    // Whether two documents differ: worksheets, graphs, layouts, folders and stored analyses are
    // compared in this order, stopping at the first difference; the format version is not.
    // Column cells that share storage are equal without being visited.
    static bool sameContent(const Project& a, const Project& b);

    // Takes in one write that changed the document (`before` is the document before it). Opens a
    // new step holding `before`, unless the turn group is open or the write carries the same key
    // as the write before it and follows it by strictly less than a second: then it joins the
    // step before. Returns true when the write opened the turn group; the owner must call
    // closeTurnGroup() once the current turn of the event loop is over. `name` titles the step a
    // write opens, or the step of the open turn group that has no title yet.
    bool takeIn(const Project& before, const std::optional<SidebarItem>& selection,
                const std::optional<std::string>& key, Date now, const std::string& name = {});
    // After takeIn: counts what the newest step keeps beside `current` and keeps the budget.
    // True when steps were dropped for it.
    bool account(const Project& current);
    // Counts every step anew (after undo or redo moved documents) and keeps the budget.
    bool recount(const Project& current);
    void setMemoryBudget(std::size_t bytes) { memoryBudget_ = bytes; }
    std::size_t memoryBudget() const { return memoryBudget_; }
    // The cells the steps keep alive beside the current document.
    std::size_t heldBytes() const;
    // Whether steps were let go to keep the budget since the history was last forgotten.
    bool droppedForMemory() const { return droppedForMemory_; }
    // The title of the step undo (redo) would take; empty where there is none or it has none.
    const std::string& nextName(Direction direction) const;
    // Ignored while the group is held open (a long action that yields to the event loop).
    void closeTurnGroup() {
        if (turnGroupHolds_ > 0) return;
        turnGroupOpen_ = false;
        turnStart_.reset();
    }
    void holdTurnGroup() { ++turnGroupHolds_; }
    // True when this was the last hold and the group is open: the owner closes it at turn's end.
    bool releaseTurnGroup() {
        if (turnGroupHolds_ > 0) --turnGroupHolds_;
        return turnGroupHolds_ == 0 && turnGroupOpen_;
    }

    bool canUndo() const { return !undoStack_.empty(); }
    bool canRedo() const { return !redoStack_.empty(); }
    bool canStep(Direction direction) const { return direction == Direction::undo ? canUndo() : canRedo(); }
    // Removes the newest entry of the source stack (undo: the undo stack) and appends `current`
    // to the other one, titled as the step taken, without the cap. Call only when
    // canStep(direction).
    UndoSnapshot step(Direction direction, UndoSnapshot current);
    // After a snapshot has been put in place: its version is current, and the next write opens a
    // new step whatever its key.
    void restored(std::int64_t version);
    // Puts the history back as it was before the first write of the open turn group (a cancelled
    // action is taken back whole) and answers the document and selection of that moment when the
    // turn opened a step of its own; none when its first write joined the step before, or no
    // group is open. The group stays open, so that the turn still ends at its close.
    std::optional<UndoSnapshot> takeBackTurn();

    // Forgets every step; the current version becomes the saved one.
    void reset();
    // The current state is the one in the file. This also ends the merge run and the turn group:
    // a write merged into the step before the save would keep the saved version number while
    // changing the document, and a later undo and redo would then call unsaved work clean.
    void markSaved();
    bool isAtSavedVersion() const { return currentVersion_ == savedVersion_; }

    const std::deque<UndoSnapshot>& undoStack() const { return undoStack_; }
    const std::deque<UndoSnapshot>& redoStack() const { return redoStack_; }
    bool turnGroupOpen() const { return turnGroupOpen_; }
    bool turnGroupHeld() const { return turnGroupHolds_ > 0; }
    const std::optional<std::string>& lastCoalesceKey() const { return lastCoalesceKey_; }
    Date lastChangeTime() const { return lastChangeTime_; }
    std::int64_t currentVersion() const { return currentVersion_; }
    std::int64_t nextVersion() const { return nextVersion_; }
    std::int64_t savedVersion() const { return savedVersion_; }

private:
    bool mergesWithPrevious(const std::optional<std::string>& key, Date now) const;
    // Drops the oldest steps (undo's, then redo's farthest) while they hold more than the budget.
    bool keepBudget();

    // What the first write of the open turn group changed besides its step, kept until the group
    // closes (the redo steps it dropped are freed then).
    struct TurnStart {
        bool openedStep = false;
        std::deque<UndoSnapshot> redoStack;
        std::deque<UndoSnapshot> dropped;  // pushed out past the capacity, oldest first
        std::optional<std::string> coalesceKey;
        Date changeTime;
        std::int64_t currentVersion = 0;
        std::int64_t nextVersion = 0;
    };

    std::optional<TurnStart> turnStart_;
    std::deque<UndoSnapshot> undoStack_;  // oldest first
    std::deque<UndoSnapshot> redoStack_;  // the most recent undo last
    bool turnGroupOpen_ = false;
    int turnGroupHolds_ = 0;
    std::optional<std::string> lastCoalesceKey_;
    Date lastChangeTime_ = distantPast;
    std::int64_t currentVersion_ = 0;
    std::int64_t nextVersion_ = 1;
    std::int64_t savedVersion_ = 0;
    std::size_t memoryBudget_ = HistoryMemory::defaultBudget();
    bool droppedForMemory_ = false;
    // The blocks of the document last accounted for, followed from edit to edit.
    HistoryMemory::Holdings holdings_;
};

}  // namespace lumetrax
