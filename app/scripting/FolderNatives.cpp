// Folder, selection and project natives: finding or making folders, the folder that receives new
// items, moving and selecting items, and saving the project.
#include <string>

#include <QFile>
#include <QFileInfo>

#include "app/scripting/NativeGroups.hpp"
#include "app/scripting/ScriptArguments.hpp"
#include "app/scripting/ScriptPaths.hpp"
#include "app/state/AppState.hpp"
#include "core/model/ProjectFile.hpp"

namespace lumetrax::NativeGroups {

namespace {

using Args = NativeArguments;
using Result = std::optional<ScriptValue>;

// A text that reads as a UUID; anything else is no identifier.
std::optional<Uuid> identifier(const Args& args, std::size_t i) {
    const auto text = ScriptArguments::str(args, i);
    return text ? Uuid::parse(*text) : std::nullopt;
}

// An identifier that names a folder of the project; an id naming no folder counts as none.
std::optional<Uuid> folderIdentifier(const Args& args, std::size_t i, const AppState& state) {
    const auto id = identifier(args, i);
    return id && state.project().folderIndex(*id) ? id : std::nullopt;
}

std::optional<SidebarItem> item(const Args& args) {
    const auto kind = ScriptArguments::str(args, 0);
    const auto id = identifier(args, 1);
    if (!kind || !id) return std::nullopt;
    if (*kind == "graph") return sidebar::Graph{*id};
    if (*kind == "layout") return sidebar::Layout{*id};
    if (*kind == "folder") return sidebar::Folder{*id};
    return sidebar::Worksheet{*id};
}

bool exists(const Project& project, const SidebarItem& item) {
    const Uuid id = itemID(item);
    if (std::holds_alternative<sidebar::Worksheet>(item)) return project.worksheetIndex(id).has_value();
    if (std::holds_alternative<sidebar::Graph>(item)) return project.graphIndex(id).has_value();
    if (std::holds_alternative<sidebar::Layout>(item)) return project.layoutIndex(id).has_value();
    return project.folderIndex(id).has_value();
}

}  // namespace

std::vector<ScriptEngine::Native> folder() {
    return {
        {"newFolder",
         [](const Args& args, AppState& state) -> Result {
             const std::optional<Uuid> parent = folderIdentifier(args, 1, state);
             const std::string name = ScriptArguments::str(args, 0).value_or("Folder");
             Uuid id;
             state.updateProject([&](Project& project) { id = project.folder(name, parent); });
             markDirty(state);
             return id.string();
         }},
        {"setActiveFolder",
         [](const Args& args, AppState& state) -> Result {
             state.setActiveFolderID(folderIdentifier(args, 0, state));
             return std::nullopt;
         }},
        {"moveTo",
         [](const Args& args, AppState& state) -> Result {
             const auto moved = item(args);
             if (!moved) return std::nullopt;
             const auto target = identifier(args, 2);
             // A target that names no folder leaves the item where it is (the move refuses it).
             state.move(*moved, target);
             return std::nullopt;
         }},
        {"select",
         [](const Args& args, AppState& state) -> Result {
             const auto selected = item(args);
             if (selected && exists(state.project(), *selected)) state.setSelection(*selected);
             return std::nullopt;
         }},
        {"saveProject",
         [](const Args& args, AppState& state) -> Result {
             if (const auto given = ScriptArguments::str(args, 0)) {
                 const QString path = QFileInfo(QFile::decodeName(QByteArray::fromStdString(
                                                    ScriptPaths::expandTilde(*given))))
                                          .absoluteFilePath();
                 try {
                     // The bytes the document's own Save writes, through a temporary file renamed
                     // over the target; the document's file, dirty flag and history stay.
                     ProjectFile::write(state.project(), QFile::encodeName(path).toStdString());
                 } catch (const std::exception& error) {
                     throw ScriptError(error.what());
                 }
                 return path.toStdString();
             }
             // The save reports its failure in the alert; a cancelled panel leaves no file or the
             // document unsaved. Either way the script gets null rather than a path not written.
             bool failed = false;
             const QMetaObject::Connection watch =
                 QObject::connect(&state, &AppState::messageChanged, [&failed] { failed = true; });
             state.saveProject(false);
             QObject::disconnect(watch);
             if (failed || !state.fileURL() || state.isDirty()) return std::nullopt;
             return state.fileURL()->toLocalFile().toStdString();
         }},
    };
}

}  // namespace lumetrax::NativeGroups
