// ScriptNatives: the table of native functions the engine registers on `__lx`, in their fixed
// order. Scripts reach the natives through the prelude, which relies on this order and these names.
#pragma once

#include <string_view>
#include <vector>

#include "app/scripting/ScriptEngine.hpp"

namespace lumetrax::ScriptNatives {

// The 43 natives in registration order, with their bodies.
std::vector<ScriptEngine::Native> table(const ScriptEngine::Emitter& output);

// The names alone, in the same order.
const std::vector<std::string_view>& names();

}  // namespace lumetrax::ScriptNatives
