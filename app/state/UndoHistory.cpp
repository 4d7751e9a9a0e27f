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
    if (!turnGroupOpen_ && !mergesWithPrevious(key, now)) {
        undoStack_.push_back(UndoSnapshot{before, selection, currentVersion_});
        while (undoStack_.size() > capacity) undoStack_.pop_front();
        redoStack_.clear();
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
}

void UndoHistory::reset() {
    undoStack_.clear();
    redoStack_.clear();
    lastCoalesceKey_.reset();
    turnGroupOpen_ = false;
    savedVersion_ = currentVersion_;
}

void UndoHistory::markSaved() {
    savedVersion_ = currentVersion_;
    lastCoalesceKey_.reset();
    turnGroupOpen_ = false;
}

}  // namespace lumetrax
