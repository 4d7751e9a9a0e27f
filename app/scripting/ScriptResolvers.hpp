// ScriptResolvers: find the worksheet, column or graph a script names (a UUID text, a name, a
// column number) in the project, as positions in Project::worksheets, Worksheet::columns and
// Project::graphs, valid until the project next changes. Each failure is a ScriptError with the
// sentence the script receives. The worksheet and graph resolvers read the state and run on the
// main thread, inside a native body.
#pragma once

#include <cstddef>
#include <optional>

#include "app/scripting/ScriptValue.hpp"
#include "core/model/Graph.hpp"
#include "core/model/Worksheet.hpp"

namespace lumetrax {
class AppState;
}

namespace lumetrax::ScriptResolvers {

// A text: the worksheet with that UUID, else the first with exactly that name, else the first
// with that name in another case. Anything else: the selected worksheet, else the last one.
std::size_t sheetIndex(const std::optional<ScriptValue>& value, const AppState& state);
// A number: the column of that number, counted from 1 (fractions cut off). A text: the first
// column by short name in any case, by exact long name, by long name in any case, by exact
// comments.
std::size_t columnIndex(const Worksheet& worksheet, const std::optional<ScriptValue>& value);
// A text: the graph with that UUID, else the first whose name matches in any case. Anything else:
// the active graph.
std::size_t graphIndex(const std::optional<ScriptValue>& value, const AppState& state);
// The graph graphIndex finds.
const Graph& graphAt(const AppState& state, const std::optional<ScriptValue>& value);

}  // namespace lumetrax::ScriptResolvers
