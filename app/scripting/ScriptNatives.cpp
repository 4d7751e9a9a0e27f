// ScriptNatives: the registration table. A native whose body is not written yet answers every
// call with an error naming it, so that a script never mistakes it for one that did its work.
#include "app/scripting/ScriptNatives.hpp"

#include <string>

namespace lumetrax::ScriptNatives {

const std::vector<std::string_view>& names() {
    static const std::vector<std::string_view> list{
        "print",       "message",    "sheets",       "findSheet", "newSheet",        "renameSheet",  "deleteSheet",
        "sheetInfo",   "colInfo",    "getCol",       "getText",   "setCol",          "addCol",       "setColProps",
        "deleteCol",   "setFormula", "importFile",   "listFiles", "writeText",       "readText",     "plot",
        "findGraph",   "graphs",     "graphInfo",    "graphSet",  "applyTemplate",   "saveTemplate", "exportGraph",
        "newLayout",   "analysis",   "stats",        "mask",      "maskWhere",       "sortSheet",    "extract",
        "toMatrix",    "rescale",    "fitFunctions", "newFolder", "setActiveFolder", "moveTo",       "select",
        "saveProject",
    };
    return list;
}

std::vector<ScriptEngine::Native> table(const ScriptEngine::Emitter&) {
    std::vector<ScriptEngine::Native> natives;
    natives.reserve(names().size());
    for (std::string_view name : names()) {
        natives.push_back({std::string(name),
                           [name = std::string(name)](const NativeArguments&, AppState&) -> std::optional<ScriptValue> {
                               throw ScriptError("“" + name + "” is not available in this version");
                           }});
    }
    return natives;
}

}  // namespace lumetrax::ScriptNatives
