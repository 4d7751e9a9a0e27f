// The application delegate.
#include "app/shell/AppDelegate.hpp"

#include "app/state/AppState.hpp"
#include "app/state/LongTask.hpp"

namespace lumetrax {

bool AppDelegate::applicationShouldTerminate() {
    if (!state_) return true;
    // A running task is stopped first; the project is then as it was before the task began.
    if (!LongTask::stopForQuit(*state_)) return false;
    if (!state_->isDirty()) return true;
    return state_->confirmDiscard();
}

void AppDelegate::openURLs(const std::vector<QUrl>& urls) {
    if (!state_ || urls.empty()) return;
    state_->importFiles(urls, true);
}

}  // namespace lumetrax
