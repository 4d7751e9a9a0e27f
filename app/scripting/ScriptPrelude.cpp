// ScriptPrelude: the prelude text. Only strict mode for now; the object interface (sheets,
// columns, graphs, folders) is written here as it is built.
#include "app/scripting/ScriptPrelude.hpp"

namespace lumetrax::ScriptPrelude {

const std::string& text() {
    static const std::string prelude = "\"use strict\";\n";
    return prelude;
}

}  // namespace lumetrax::ScriptPrelude
