// NativeGroups: the native functions of `__lx` by group, each group in its own source file. The
// registration table (ScriptNatives) places them by name; a name no group provides keeps a body
// that reports it as unavailable.
#pragma once

#include <string>
#include <vector>

#include "app/scripting/ScriptEngine.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {
class AppState;
}

namespace lumetrax::NativeGroups {

// print, message, sheets, findSheet, newSheet, renameSheet, deleteSheet, sheetInfo.
std::vector<ScriptEngine::Native> worksheet(const ScriptEngine::Emitter& output);
// colInfo, getCol, getText, setCol, addCol, setColProps, deleteCol, setFormula.
std::vector<ScriptEngine::Native> column();
// importFile, listFiles, writeText, readText.
std::vector<ScriptEngine::Native> file();
// mask, maskWhere, sortSheet, extract, toMatrix.
std::vector<ScriptEngine::Native> row();
// newFolder, setActiveFolder, moveTo, select, saveProject.
std::vector<ScriptEngine::Native> folder();
// plot, findGraph, graphs, graphInfo, graphSet, rescale.
std::vector<ScriptEngine::Native> plotting();
// applyTemplate, saveTemplate, exportGraph, newLayout.
std::vector<ScriptEngine::Native> templateExportLayout();
// analysis, stats, fitFunctions.
std::vector<ScriptEngine::Native> analyses();

// The argument at the position; nothing past the end of the list.
inline const std::optional<ScriptValue>& arg(const NativeArguments& args, std::size_t i) {
    static const std::optional<ScriptValue> none;
    return i < args.size() ? args[i] : none;
}

// Marks the document as having unsaved changes (natives that edit the project in place).
void markDirty(AppState& state);

}  // namespace lumetrax::NativeGroups
