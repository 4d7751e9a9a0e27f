// Step grouping, the two stacks and the version numbers of the undo history.
#include "app/state/UndoHistory.hpp"

#include <utility>

namespace lumetrax {

bool UndoHistory::sameContent(const Project& a, const Project& b) {
    return a.worksheets == b.worksheets && a.graphs == b.graphs && a.layouts == b.layouts && a.folders == b.folders &&
           a.operations == b.operations;
}

bool UndoHistory::mergesWithPrevious(const std::optional<std::string>& key, Date now) const {
    return key && lastCoalesceKey_ && *key == *lastCoalesceKey_ &&
           now.secondsSinceReference - lastChangeTime_.secondsSinceReference < coalesceSeconds;
}

bool UndoHistory::takeIn(const Project& before, const std::optional<SidebarItem>& selection,
                         const std::optional<std::string>& key, Date now, const std::string& name) {
    if (!turnGroupOpen_) {
        turnStart_.emplace();
        turnStart_->coalesceKey = lastCoalesceKey_;
        turnStart_->changeTime = lastChangeTime_;
        turnStart_->currentVersion = currentVersion_;
        turnStart_->nextVersion = nextVersion_;
    }
    if (!turnGroupOpen_ && !mergesWithPrevious(key, now)) {
        undoStack_.push_back(UndoSnapshot{before, selection, currentVersion_, name, 0});
        while (undoStack_.size() > capacity) {
            turnStart_->dropped.push_back(std::move(undoStack_.front()));
            undoStack_.pop_front();
        }
        // Kept rather than freed until the turn is over: a cancelled turn gives them back.
        turnStart_->redoStack.swap(redoStack_);
        turnStart_->openedStep = true;
        currentVersion_ = nextVersion_++;
    } else if (turnGroupOpen_ && turnStart_ && turnStart_->openedStep && !undoStack_.empty() &&
               undoStack_.back().name.empty()) {
        // A command that names itself inside one that did not: the turn's step takes its title.
        undoStack_.back().name = name;
    }
    lastCoalesceKey_ = key;
    lastChangeTime_ = now;
    if (turnGroupOpen_) return false;
    turnGroupOpen_ = true;
    return true;
}

UndoSnapshot UndoHistory::step(Direction direction, UndoSnapshot current) {
    auto& source = direction == Direction::undo ? undoStack_ : redoStack_;
    auto& target = direction == Direction::undo ? redoStack_ : undoStack_;
    UndoSnapshot taken = std::move(source.back());
    source.pop_back();
    current.name = taken.name;
    target.push_back(std::move(current));
    return taken;
}

const std::string& UndoHistory::nextName(Direction direction) const {
    static const std::string none;
    const auto& stack = direction == Direction::undo ? undoStack_ : redoStack_;
    return stack.empty() ? none : stack.back().name;
}

bool UndoHistory::account(const Project& current) {
    if (undoStack_.empty()) return false;
    // Only the newest step can share cells with the current document that no newer step holds:
    // older steps are counted against it, and an edit adds blocks, it brings back none.
    holdings_.follow(current);
    undoStack_.back().ownBytes = holdings_.unheldBytes(undoStack_.back().project);
    return keepBudget();
}

bool UndoHistory::recount(const Project& current) {
    HistoryMemory::Seen seen;
    HistoryMemory::note(current, seen);
    // Redo's documents first, nearest first: a block both stacks hold is freed only when the
    // redo step goes, so the undo steps dropped first are not credited with it.
    for (auto entry = redoStack_.rbegin(); entry != redoStack_.rend(); ++entry)
        entry->ownBytes = HistoryMemory::unseenBytes(entry->project, seen);
    for (auto entry = undoStack_.rbegin(); entry != undoStack_.rend(); ++entry)
        entry->ownBytes = HistoryMemory::unseenBytes(entry->project, seen);
    return keepBudget();
}

std::size_t UndoHistory::heldBytes() const {
    std::size_t bytes = 0;
    for (const UndoSnapshot& entry : undoStack_) bytes += entry.ownBytes;
    for (const UndoSnapshot& entry : redoStack_) bytes += entry.ownBytes;
    return bytes;
}

bool UndoHistory::keepBudget() {
    std::size_t held = heldBytes();
    bool dropped = false;
    while (held > memoryBudget_ && (!undoStack_.empty() || !redoStack_.empty())) {
        auto& stack = undoStack_.empty() ? redoStack_ : undoStack_;
        held -= stack.front().ownBytes;
        // Freed once the turn is over, as the steps past the cap are: nothing else holds them.
        if (turnStart_ && &stack == &undoStack_) turnStart_->dropped.push_back(std::move(stack.front()));
        stack.pop_front();
        dropped = true;
    }
    droppedForMemory_ = droppedForMemory_ || dropped;
    return dropped;
}

void UndoHistory::restored(std::int64_t version) {
    currentVersion_ = version;
    lastCoalesceKey_.reset();
    turnGroupOpen_ = false;
    turnStart_.reset();
}

std::optional<UndoSnapshot> UndoHistory::takeBackTurn() {
    if (!turnStart_) return std::nullopt;
    TurnStart start = std::move(*turnStart_);
    turnStart_.reset();
    std::optional<UndoSnapshot> before;
    if (start.openedStep) {
        // The turn's own step is the newest; kept to the budget it may have gone with the rest.
        if (!undoStack_.empty()) {
            before = std::move(undoStack_.back());
            undoStack_.pop_back();
        } else if (!start.dropped.empty()) {
            before = std::move(start.dropped.back());
            start.dropped.pop_back();
        }
        while (!start.dropped.empty()) {
            undoStack_.push_front(std::move(start.dropped.back()));
            start.dropped.pop_back();
        }
        redoStack_ = std::move(start.redoStack);
    }
    lastCoalesceKey_ = std::move(start.coalesceKey);
    lastChangeTime_ = start.changeTime;
    currentVersion_ = start.currentVersion;
    nextVersion_ = start.nextVersion;
    return before;
}

void UndoHistory::reset() {
    droppedForMemory_ = false;
    undoStack_.clear();
    redoStack_.clear();
    lastCoalesceKey_.reset();
    turnGroupOpen_ = false;
    turnStart_.reset();
    holdings_.clear();
    savedVersion_ = currentVersion_;
}

void UndoHistory::markSaved() {
    savedVersion_ = currentVersion_;
    lastCoalesceKey_.reset();
    turnGroupOpen_ = false;
    turnStart_.reset();
}

}  // namespace lumetrax
