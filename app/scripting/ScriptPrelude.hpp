// ScriptPrelude: the JavaScript text the engine evaluates once when it is set up, which builds the
// scripts' object interface (print, wks, Sheet, Column, Graph, Folder …) on top of the natives of
// `__lx`. It only defines: evaluating it calls no native.
#pragma once

#include <string>

namespace lumetrax::ScriptPrelude {

const std::string& text();

}  // namespace lumetrax::ScriptPrelude
