// NamedCommand: names the writes a command makes for the length of a scope, so that the undo step
// they open carries the command's title (the English key of its menu item, as "Sort and Filter…").
// Commands nest (a menu item calling an action that names itself): the outermost name holds, as it
// is the one the user chose.
#pragma once

#include <string>
#include <utility>

#include "app/state/AppState.hpp"

namespace lumetrax {

class NamedCommand {
public:
    NamedCommand(AppState& state, std::string name) : state_(state), outermost_(state.pendingCommandName().empty()) {
        if (outermost_) state_.setPendingCommandName(std::move(name));
    }
    ~NamedCommand() {
        if (outermost_) state_.setPendingCommandName({});
    }
    NamedCommand(const NamedCommand&) = delete;
    NamedCommand& operator=(const NamedCommand&) = delete;

private:
    AppState& state_;
    bool outermost_;
};

}  // namespace lumetrax
