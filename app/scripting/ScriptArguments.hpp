// ScriptArguments: the readers that turn the converted arguments of a native call into what its
// body needs: a text, an options dictionary, a list, column values, a column role, a colour, and
// the description object of a column. None of them fails: unusable input gives nothing, an empty
// container or no value.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/scripting/ScriptValue.hpp"
#include "core/model/Column.hpp"
#include "core/model/RGBAColor.hpp"

namespace lumetrax::ScriptArguments {

// The argument at the position when it is a text; numbers are not turned into text.
std::optional<std::string> str(const NativeArguments& args, std::size_t i);
// The argument at the position when it is a plain object, else an empty dictionary.
ScriptDict dict(const NativeArguments& args, std::size_t i);
// The argument at the position when it is an array, else an empty list.
ScriptList list(const NativeArguments& args, std::size_t i);

// Cells for a column from a JavaScript array, as a list or as packed numbers: numbers (and number
// texts) as values, other texts as texts; trailing empty positions dropped; `texts` only when
// some element was a text that is no number.
struct ColumnValues {
    std::vector<std::optional<double>> numbers;
    std::optional<std::vector<std::optional<std::string>>> texts;
};
ColumnValues values(const ScriptValue* value);
inline ColumnValues values(const std::optional<ScriptValue>& value) {
    return values(value ? &*value : nullptr);
}

// A role by one of its accepted names, any case ("yerr", "Label", "N", …).
std::optional<ColumnRole> role(const std::optional<std::string>& name);

// The seven keys "short", "long", "units", "comments", "role", "formula" (null when none) and
// "rows" (the number of values).
ScriptDict columnInfo(const Column& column);

// "#RRGGBB" or "RRGGBB", blanks around allowed; opaque.
std::optional<RGBAColor> color(const std::string& text);

}  // namespace lumetrax::ScriptArguments
