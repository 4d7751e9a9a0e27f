// ScriptPrelude: the JavaScript text the engine evaluates once when it is set up, which builds the
// scripts' object interface on top of the natives of `__lx`.
#pragma once

#include <string>

namespace lumetrax::ScriptPrelude {

const std::string& text();

}  // namespace lumetrax::ScriptPrelude
