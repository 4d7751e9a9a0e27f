// ScriptNatives: the registration table. A native whose body is not written yet answers every
// call with an error naming it, so that a script never mistakes it for one that did its work.
#include "app/scripting/ScriptNatives.hpp"

#include <map>
#include <string>

#include "app/scripting/NativeGroups.hpp"

namespace lumetrax::ScriptNatives {

// The single source of the order: table() walks this list, so moving a name moves its native. The
// views point at string literals, so they stay valid for the whole run.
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

// Gathers the groups' bodies by name, then emits one native per entry of names(); a body whose
// name is not listed there is dropped.
std::vector<ScriptEngine::Native> table(const ScriptEngine::Emitter& output) {
    // The transparent comparison lets find() below take a string_view without building a string.
    std::map<std::string, ScriptEngine::Native, std::less<>> bodies;
    // Taken by value because a braced list's elements are const and could not be moved from. When
    // two groups give the same name, emplace keeps the earlier one.
    for (auto group : {NativeGroups::worksheet(output), NativeGroups::column(), NativeGroups::file(),
                       NativeGroups::row(), NativeGroups::folder(), NativeGroups::plotting(),
                       NativeGroups::templateExportLayout(), NativeGroups::analyses()})
        for (auto& native : group) bodies.emplace(native.name, std::move(native));
    std::vector<ScriptEngine::Native> natives;
    natives.reserve(names().size());
    for (std::string_view name : names()) {
        if (auto found = bodies.find(name); found != bodies.end()) {
            // Empties the map's entry, so a name may stand only once in names().
            natives.push_back(std::move(found->second));
            continue;
        }
        // The closure owns its copy of the name, which the error quotes when a script calls, say,
        // an unwritten “mask”.
        natives.push_back({std::string(name),
                           [name = std::string(name)](const NativeArguments&, AppState&) -> std::optional<ScriptValue> {
                               throw ScriptError("“" + name + "” is not available in this version");
                           }});
    }
    return natives;
}

}  // namespace lumetrax::ScriptNatives
