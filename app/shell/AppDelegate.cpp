// The application delegate.
#include "app/shell/AppDelegate.hpp"

#include "app/state/AppState.hpp"

namespace lumetrax {

bool AppDelegate::applicationShouldTerminate() {
    if (!state_) return true;
    if (!state_->isDirty()) return true;
    return state_->confirmDiscard();
}

void AppDelegate::openURLs(const std::vector<QUrl>& urls) {
    if (!state_ || urls.empty()) return;
    state_->importFiles(urls, true);
}

}  // namespace lumetrax
