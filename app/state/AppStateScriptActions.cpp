// AppState: the script window's output, to which each printed line is appended.
#include "app/state/AppState.hpp"

namespace lumetrax {

void AppState::appendScriptOutput(const QString& text) {
    if (text.isEmpty()) return;
    scriptOutput_ += text;
    emit scriptOutputChanged();
}

}  // namespace lumetrax
