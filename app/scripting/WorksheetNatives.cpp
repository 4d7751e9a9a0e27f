// Worksheet natives: printed output and alerts, and listing, finding, making, renaming, deleting
// and describing worksheets.
#include <cmath>
#include <string>

#include "app/scripting/NativeGroups.hpp"
#include "app/scripting/ScriptArguments.hpp"
#include "app/scripting/ScriptResolvers.hpp"
#include "app/state/AppState.hpp"
#include "core/model/CFormat.hpp"

namespace lumetrax::NativeGroups {

namespace {

using Args = NativeArguments;
using Result = std::optional<ScriptValue>;

// The text form of a printed value: a text as it is, a number in its shortest form, lists and
// dictionaries in brackets.
std::string description(const ScriptValue& value) {
    // One overload per kind of stored value, picked by std::visit, so an integer or a boolean
    // prints in its own form and not as a double. Lists and dictionaries call description again
    // for their elements, so nesting can go to any depth. Texts get no quotes, inside a list
    // either: a list of the integer 1, the text a and true prints as [1, a, true].
    struct Describe {
        std::string operator()(ScriptNull) const { return "nil"; }
        std::string operator()(double v) const {
            // NaN and the infinities are spelled out here, before CFormat::shortest, which gets
            // finite numbers only. A NaN prints without a sign.
            if (std::isnan(v)) return "nan";
            if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
            return CFormat::shortest(v);
        }
        std::string operator()(bool v) const { return v ? "true" : "false"; }
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(const ScriptList& list) const {
            std::string out = "[";
            for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + description(list[i]);
            return out + "]";
        }
        // Prints like a list of doubles. The elements are plain numbers, so each goes straight to
        // the overload for double, without being wrapped in a ScriptValue first.
        std::string operator()(const ScriptNumbers& numbers) const {
            std::string out = "[";
            for (std::size_t i = 0; i < numbers.values.size(); ++i) out += (i ? ", " : "") + (*this)(numbers.values[i]);
            return out + "]";
        }
        std::string operator()(const ScriptDict& dict) const {
            std::string out = "[";
            bool first = true;
            for (const auto& [key, item] : dict) {
                out += (first ? "" : ", ") + key + ": " + description(item);
                first = false;
            }
            // An empty dictionary prints as [:], which tells it from an empty list, printed as [].
            return out + (dict.empty() ? ":]" : "]");
        }
    };
    return std::visit(Describe{}, value.storage);
}

// The index is not checked here: pass one just obtained from ScriptResolvers::sheetIndex, with no
// change to the worksheets in between. The reference points into the project, so don't keep it
// across an update.
const Worksheet& sheetAt(const AppState& state, std::size_t index) {
    return state.project().worksheets[index];
}

}  // namespace

namespace {

// Joins the arguments with single spaces and emits them as one text. An absent argument is skipped
// along with its space, while a null value prints as nil: the text a, an absent argument and the
// integer 2 give "a 2". With no arguments an empty text is still emitted.
std::optional<ScriptValue> printText(const NativeArguments& args, const ScriptEngine::Emitter& output) {
    std::string text;
    bool first = true;
    for (const auto& arg : args) {
        if (!arg) continue;
        if (!first) text += ' ';
        text += description(*arg);
        first = false;
    }
    output(text);
    return std::nullopt;
}

}  // namespace

// Sets the flag only when the document is still clean, so repeated edits don't set it again. It
// sits outside the unnamed namespace because other native groups and WorksheetOperations call it
// too.
void markDirty(AppState& state) {
    if (!state.isDirty()) state.setIsDirty(true);
}

// The lambdas of print hold their own copies of the emitter, since the table outlives this call
// and the reference passed in may not.
std::vector<ScriptEngine::Native> worksheet(const ScriptEngine::Emitter& output) {
    return {
        // Printing reads no state: it runs on the script thread and queues its text for the
        // main thread, so printing many lines costs no round trip per line.
        {"print", [output](const Args& args, AppState&) -> Result { return printText(args, output); },
         [output](const Args& args) -> Result { return printText(args, output); }},
        {"message",
         [](const Args& args, AppState& state) -> Result {
             state.setMessage(QString::fromStdString(ScriptArguments::str(args, 0).value_or(std::string())));
             return std::nullopt;
         }},
        {"sheets",
         [](const Args&, AppState& state) -> Result {
             ScriptList list;
             for (const Worksheet& sheet : state.project().worksheets)
                 list.push_back(ScriptDict{{"id", sheet.id.string()}, {"name", sheet.name}});
             return list;
         }},
        {"findSheet",
         [](const Args& args, AppState& state) -> Result {
             // The script gets the id, not the index, because an index shifts when an earlier
             // sheet is deleted.
             const std::size_t index = ScriptResolvers::sheetIndex(arg(args, 0), state);
             return sheetAt(state, index).id.string();
         }},
        {"newSheet",
         [](const Args& args, AppState& state) -> Result {
             const Uuid id = state.newWorksheet();
             if (const auto name = ScriptArguments::str(args, 0)) {
                 // The new sheet is looked up by its id, the only handle newWorksheet returns.
                 // Without a name argument it keeps the name it was made with.
                 state.updateProject([&](Project& project) {
                     if (const auto index = project.worksheetIndex(id)) project.worksheets[*index].name = *name;
                 });
             }
             return id.string();
         }},
        {"renameSheet",
         [](const Args& args, AppState& state) -> Result {
             const std::size_t index = ScriptResolvers::sheetIndex(arg(args, 0), state);
             // Without a new name the call changes nothing and leaves the dirty flag alone.
             if (const auto name = ScriptArguments::str(args, 1)) {
                 state.updateProject([&](Project& project) { project.worksheets[index].name = *name; });
                 markDirty(state);
             }
             return std::nullopt;
         }},
        {"deleteSheet",
         [](const Args& args, AppState& state) -> Result {
             const std::size_t index = ScriptResolvers::sheetIndex(arg(args, 0), state);
             state.deleteWorksheet(sheetAt(state, index).id);
             return std::nullopt;
         }},
        {"sheetInfo",
         [](const Args& args, AppState& state) -> Result {
             const std::size_t index = ScriptResolvers::sheetIndex(arg(args, 0), state);
             const Worksheet& sheet = sheetAt(state, index);
             ScriptList columns;
             columns.reserve(sheet.columns.size());
             for (const Column& column : sheet.columns) columns.push_back(ScriptArguments::columnInfo(column));
             // The row count is cast so that it is stored as an integer. A sheet outside any
             // folder reports null for its folder; both branches are wrapped in ScriptValue
             // because the conditional needs one common type.
             return ScriptDict{
                 {"id", sheet.id.string()},
                 {"name", sheet.name},
                 {"rows", static_cast<std::int64_t>(sheet.rowCount())},
                 {"notes", sheet.notes},
                 {"folder",
                  sheet.folderID ? ScriptValue(state.project().folderPath(sheet.folderID)) : ScriptValue(ScriptNull{})},
                 {"columns", std::move(columns)},
             };
         }},
    };
}

}  // namespace lumetrax::NativeGroups
