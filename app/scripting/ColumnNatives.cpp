// Column natives: describing, reading and replacing a column's cells, appending columns, setting
// their properties, deleting them and filling them from a formula.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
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

// Indexes instead of pointers, so that a writer can find the same column again in the project that
// updateProject hands it. They hold only while no sheet or column before them is added or removed.
struct Place {
    std::size_t sheet;
    std::size_t column;
};

// Worksheet from argument 0, column from argument 1; the resolvers' errors go to the script.
Place resolve(const Args& args, const AppState& state) {
    // The sheet must be resolved first, since the column reference is looked up within that sheet.
    const std::size_t sheet = ScriptResolvers::sheetIndex(arg(args, 0), state);
    return {sheet, ScriptResolvers::columnIndex(state.project().worksheets[sheet], arg(args, 1))};
}

// Does no range check: the place must come from resolve on the same, unchanged project. The
// reference is into the state, so use it before any update.
const Column& columnAt(const AppState& state, const Place& place) {
    return state.project().worksheets[place.sheet].columns[place.column];
}

// Null both for a missing key and for a value that is not text. The pointer is into options, which
// must outlive it. An empty text is not null, which lets setColProps clear a field.
const std::string* textOption(const ScriptDict& options, const char* key) {
    const auto found = options.find(key);
    return found == options.end() ? nullptr : found->second.text();
}

// A role option: a recognised role name, else the default.
ColumnRole roleOption(const ScriptDict& options, ColumnRole fallback) {
    const std::string* text = textOption(options, "role");
    return ScriptArguments::role(text ? std::optional<std::string>(*text) : std::nullopt).value_or(fallback);
}

// Keeps "no texts at all" apart from an empty list of texts, as Column::texts is itself optional.
std::optional<TextCells> textCells(std::optional<std::vector<std::optional<std::string>>> texts) {
    if (!texts) return std::nullopt;
    return TextCells(std::move(*texts));
}

}  // namespace

// The natives that take a column resolve it before they change anything, so a bad reference throws
// with the project untouched. setCol, addCol and setColProps then write inside updateProject and
// call markDirty, while deleteCol and setFormula leave the change to the state's own methods.
std::vector<ScriptEngine::Native> column() {
    return {
        {"colInfo",
         [](const Args& args, AppState& state) -> Result {
             return ScriptArguments::columnInfo(columnAt(state, resolve(args, state)));
         }},
        {"getCol",
         [](const Args& args, AppState& state) -> Result {
             const Cells& values = columnAt(state, resolve(args, state)).values;
             // Packed: a column of a million numbers goes back without a value object per cell.
             ScriptNumbers numbers;
             numbers.values.reserve(values.size());
             // An empty cell becomes NaN instead of being dropped, so positions still match rows:
             // 1, empty, 3 goes back as 1, NaN, 3.
             for (const auto& cell : values)
                 numbers.values.push_back(cell ? *cell : std::numeric_limits<double>::quiet_NaN());
             return numbers;
         }},
        {"getText",
         [](const Args& args, AppState& state) -> Result {
             const Column& column = columnAt(state, resolve(args, state));
             const std::size_t textCount = column.texts ? column.texts->size() : 0;
             // Numbers and texts may differ in length and the longer one sets the row count: 3
             // values and 5 texts give 5 entries. That is why the loop checks i against values
             // before reading a number.
             const std::size_t n = std::max(column.values.size(), textCount);
             ScriptList list;
             list.reserve(n);
             for (std::size_t i = 0; i < n; ++i) {
                 const std::string* text = column.textPointer(i);
                 // A non-empty text wins over the number in the same row. An empty text falls
                 // through to the number, and a row with neither a text nor a finite number
                 // becomes null.
                 if (text && !text->empty()) {
                     list.emplace_back(*text);
                 } else if (i < column.values.size() && column.values[i] && std::isfinite(*column.values[i])) {
                     // Formatted for reading at precision 6; getCol is the one that returns the
                     // full doubles.
                     list.emplace_back(CFormat::g(*column.values[i], 6));
                 } else {
                     list.emplace_back(ScriptNull{});
                 }
             }
             return list;
         }},
        {"setCol",
         [](const Args& args, AppState& state) -> Result {
             const Place place = resolve(args, state);
             // Read before the update starts, so an argument that throws leaves the column as it
             // was. The lambda then moves the parts out, so cells must not be used afterwards.
             ScriptArguments::ColumnValues cells = ScriptArguments::values(arg(args, 2));
             state.updateProject([&](Project& project) {
                 Column& column = project.worksheets[place.sheet].columns[place.column];
                 // Rows the script left as they were stay shared with the column before.
                 column.values = Cells::reusing(column.values, std::move(cells.numbers));
                 // Sharing needs texts on both sides. If the script gave none, the else branch
                 // clears the old ones; otherwise getText would go on showing them over the new
                 // numbers.
                 if (cells.texts && column.texts)
                     column.texts = TextCells::reusing(*column.texts, std::move(*cells.texts));
                 else
                     column.texts = textCells(std::move(cells.texts));
                 // The cells now come from the script, so a formula kept here would no longer
                 // describe them.
                 column.formula.reset();
             });
             markDirty(state);
             return std::nullopt;
         },
         nullptr, true},
        {"addCol",
         [](const Args& args, AppState& state) -> Result {
             const std::size_t sheet = ScriptResolvers::sheetIndex(arg(args, 0), state);
             // Read in place: the values may be a million numbers.
             static const ScriptDict noOptions;
             // Anything but a dictionary counts as no options. The empty one is static so that the
             // reference to it stays valid.
             const ScriptDict* given = arg(args, 1) ? arg(args, 1)->dict() : nullptr;
             const ScriptDict& options = given ? *given : noOptions;
             const auto valuesOption = options.find("values");
             ScriptArguments::ColumnValues cells =
                 ScriptArguments::values(valuesOption == options.end() ? nullptr : &valuesOption->second);
             const ColumnRole role = roleOption(options, ColumnRole::y);
             // These pointers lead into the script's argument, not into copies; they are read
             // inside updateProject while args is still alive.
             const std::string* longName = textOption(options, "longName");
             const std::string* units = textOption(options, "units");
             const std::string* comments = textOption(options, "comments");
             std::string shortName;
             state.updateProject([&](Project& project) {
                 Worksheet& worksheet = project.worksheets[sheet];
                 const Uuid id = worksheet.appendColumn(role, longName ? *longName : std::string(),
                                                        units ? *units : std::string(), Cells(std::move(cells.numbers)));
                 // appendColumn returns an id, so the new column is looked up by it. The index is
                 // dereferenced unchecked because the column was added just above.
                 Column& column = worksheet.columns[*worksheet.columnIndex(id)];
                 column.texts = textCells(std::move(cells.texts));
                 column.comments = comments ? *comments : std::string();
                 // The worksheet picks the short name, so it is read back here and returned to the
                 // script. This relies on updateProject having run the lambda by the time it
                 // returns.
                 shortName = column.shortName;
             });
             markDirty(state);
             return shortName;
         },
         nullptr, true},
        {"setColProps",
         [](const Args& args, AppState& state) -> Result {
             const Place place = resolve(args, state);
             const ScriptDict options = ScriptArguments::dict(args, 2);
             const std::string* longName = textOption(options, "longName");
             const std::string* units = textOption(options, "units");
             const std::string* comments = textOption(options, "comments");
             const std::string* roleText = textOption(options, "role");
             // Unlike roleOption this has no default: a missing or unrecognised role leaves the
             // column's role alone, where a default would silently turn, say, an X column into Y.
             const std::optional<ColumnRole> role =
                 ScriptArguments::role(roleText ? std::optional<std::string>(*roleText) : std::nullopt);
             if (longName || units || comments || role) {
                 state.updateProject([&](Project& project) {
                     Column& column = project.worksheets[place.sheet].columns[place.column];
                     // Only the given properties are written. {units: ""} clears the units and
                     // leaves the long name, comments and role as they are.
                     if (longName) column.longName = *longName;
                     if (units) column.units = *units;
                     if (comments) column.comments = *comments;
                     if (role) column.role = *role;
                 });
             }
             markDirty(state);
             return std::nullopt;
         }},
        {"deleteCol",
         [](const Args& args, AppState& state) -> Result {
             const Place place = resolve(args, state);
             // Taken before the deletion, along with the column's id, because place may point at
             // another column or none once this one is gone.
             const Uuid sheetID = state.project().worksheets[place.sheet].id;
             // Deletion works on the selection, so the selection is first replaced by this one
             // column; whatever was selected before is not restored.
             state.setSelectedColumnIDs({columnAt(state, place).id});
             state.deleteSelectedColumns(sheetID);
             return std::nullopt;
         }},
        {"setFormula",
         [](const Args& args, AppState& state) -> Result {
             const std::size_t sheet = ScriptResolvers::sheetIndex(arg(args, 0), state);
             // Stays empty when the script names no column, which asks setColumnValues for a new
             // one.
             std::optional<Uuid> target;
             if (arg(args, 1))
                 target = state.project()
                              .worksheets[sheet]
                              .columns[ScriptResolvers::columnIndex(state.project().worksheets[sheet], arg(args, 1))]
                              .id;
             const auto formula = ScriptArguments::str(args, 2);
             if (!formula) throw ScriptError("setValues needs a formula, e.g. \"1240/col(A)\"");
             const ScriptDict options = ScriptArguments::dict(args, 3);
             // On by default. Only a number can change it: 0 turns it off, any other number keeps
             // it on, and a value of another type is ignored.
             bool automatic = true;
             if (const auto found = options.find("auto"); found != options.end())
                 if (const double* flag = found->second.number()) automatic = *flag != 0;
             const std::string* longName = textOption(options, "longName");
             const std::string* units = textOption(options, "units");
             const ColumnRole role = roleOption(options, ColumnRole::y);

             const Uuid sheetID = state.project().worksheets[sheet].id;
             // The ids present before the call, so that a column created by it can be told apart
             // afterwards.
             std::set<Uuid> before;
             for (const Column& column : state.project().worksheets[sheet].columns) before.insert(column.id);
             const FormulaResult result = state.setColumnValues(
                 sheetID, target, QString::fromStdString(*formula),
                 QString::fromStdString(longName ? *longName : std::string()),
                 QString::fromStdString(units ? *units : std::string()), role, automatic);
             // A cancelled run and a failed formula both end in a ScriptError, so the code below
             // runs only for a formula that went through.
             if (std::holds_alternative<formula_result::Cancelled>(result)) throw ScriptError("Stopped");
             if (const auto* failure = std::get_if<formula_result::Failure>(&result))
                 throw ScriptError("Formula error: " + failure->message.toStdString());

             // Looked up again by id, since the project has changed since the index was resolved.
             // A sheet that no longer exists gives the script no value.
             const Worksheet* worksheet = state.project().worksheet(sheetID);
             if (!worksheet) return std::nullopt;
             for (const Column& column : worksheet->columns) {
                 // With a target, returns that column's short name. Without one, returns the first
                 // column whose id is not in before: if A and B existed and C was added, the
                 // script gets C's name.
                 if (target ? column.id == *target : !before.contains(column.id)) return column.shortName;
             }
             return std::nullopt;
         }},
    };
}

}  // namespace lumetrax::NativeGroups
