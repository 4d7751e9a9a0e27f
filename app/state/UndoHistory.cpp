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
                         const std::optional<std::string>& key, Date now) {
    if (!turnGroupOpen_) {
        turnStart_.emplace();
        turnStart_->coalesceKey = lastCoalesceKey_;
        turnStart_->changeTime = lastChangeTime_;
        turnStart_->currentVersion = currentVersion_;
        turnStart_->nextVersion = nextVersion_;
    }
    if (!turnGroupOpen_ && !mergesWithPrevious(key, now)) {
        undoStack_.push_back(UndoSnapshot{before, selection, currentVersion_});
        while (undoStack_.size() > capacity) {
            turnStart_->dropped.push_back(std::move(undoStack_.front()));
            undoStack_.pop_front();
        }
        // Kept rather than freed until the turn is over: a cancelled turn gives them back.
        turnStart_->redoStack.swap(redoStack_);
        turnStart_->openedStep = true;
        currentVersion_ = nextVersion_++;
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
    target.push_back(std::move(current));
    return taken;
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
        before = std::move(undoStack_.back());
        undoStack_.pop_back();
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
    undoStack_.clear();
    redoStack_.clear();
    lastCoalesceKey_.reset();
    turnGroupOpen_ = false;
    turnStart_.reset();
    savedVersion_ = currentVersion_;
}

void UndoHistory::markSaved() {
    savedVersion_ = currentVersion_;
    lastCoalesceKey_.reset();
    turnGroupOpen_ = false;
    turnStart_.reset();
}

}  // namespace lumetrax
