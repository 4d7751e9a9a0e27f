// ScriptArguments: readers of native-call arguments.
#include "app/scripting/ScriptArguments.hpp"

#include <cmath>
#include <string_view>

#include "core/import/CSVParser.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax::ScriptArguments {

namespace {

// Gives null both for an index past the end and for an empty slot, so the readers below treat the
// two alike. The pointer leads into the arguments and is valid only as long as they are.
const ScriptValue* at(const NativeArguments& args, std::size_t i) {
    return i < args.size() && args[i] ? &*args[i] : nullptr;
}

// Gives 0 to 15 for a hex digit of either case and -1 for any other character, which color relies
// on to reject bad input.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Only a text value counts; a number is not converted and reads as missing.
std::optional<std::string> str(const NativeArguments& args, std::size_t i) {
    const ScriptValue* value = at(args, i);
    if (const std::string* text = value ? value->text() : nullptr) return *text;
    return std::nullopt;
}

ScriptDict dict(const NativeArguments& args, std::size_t i) {
    const ScriptValue* value = at(args, i);
    if (const ScriptDict* d = value ? value->dict() : nullptr) return *d;
    return {};
}

// A missing argument and one of another kind both give an empty list, so a caller that needs
// elements must check the size itself.
ScriptList list(const NativeArguments& args, std::size_t i) {
    const ScriptValue* value = at(args, i);
    if (const ScriptList* l = value ? value->list() : nullptr) return *l;
    return {};
}

// Turns a script value into column cells, with a short path for packed numbers and a general one
// for mixed lists. Both keep one cell per element, so rows stay in place, and cut empty cells off
// the end. Text cells, when present, are as many as the number cells.
ColumnValues values(const ScriptValue* value) {
    ColumnValues out;
    if (const ScriptNumbers* packed = value ? value->numbers() : nullptr) {
        // Elements all numbers, as in a list of them: one that is not finite is an empty cell.
        const std::vector<double>& items = packed->values;
        // Only the empty tail is dropped: [1, NaN, 2, NaN] gives three cells, the middle one
        // empty.
        std::size_t end = items.size();
        while (end > 0 && !std::isfinite(items[end - 1])) --end;
        out.numbers.reserve(end);
        for (std::size_t i = 0; i < end; ++i)
            out.numbers.push_back(std::isfinite(items[i]) ? std::optional<double>(items[i]) : std::nullopt);
        return out;
    }
    const ScriptList* items = value ? value->list() : nullptr;
    if (!items) return out;
    // The text cells are made only once a text turns up: a column of a million numbers needs none.
    std::vector<std::optional<std::string>> texts;
    bool holdsTexts = false;
    out.numbers.reserve(items->size());
    for (const ScriptValue& item : *items) {
        if (const double* number = item.number()) {
            out.numbers.push_back(std::isfinite(*number) ? std::optional<double>(*number) : std::nullopt);
            if (holdsTexts) texts.emplace_back();
        } else if (const std::string* text = item.text()) {
            // Text that reads as a number is stored as that number, so "3.5" in a list does not
            // create text cells.
            if (auto parsed = CSVParser::number(*text, false)) {
                out.numbers.push_back(parsed);
                if (holdsTexts) texts.emplace_back();
            } else {
                if (!holdsTexts) {
                    texts.reserve(items->size());
                    // The text cells catch up with the rows already read, before this row is added
                    // to either list. For [1, 2, "a"] they grow to 2 here, and the two pushes
                    // below bring both lists to 3.
                    texts.resize(out.numbers.size());
                    holdsTexts = true;
                }
                out.numbers.emplace_back();
                texts.push_back(*text);
            }
        } else {
            // Null and other kinds still take up a row, as an empty cell, so that later elements
            // do not move up.
            out.numbers.emplace_back();
            if (holdsTexts) texts.emplace_back();
        }
    }
    // A row is empty only if it has neither number nor text: [1, "a", null] keeps two rows. Both
    // lists are shortened together to stay the same length.
    while (!out.numbers.empty() && !out.numbers.back() && (!holdsTexts || !texts.back())) {
        out.numbers.pop_back();
        if (holdsTexts) texts.pop_back();
    }
    if (holdsTexts) out.texts = std::move(texts);
    return out;
}

// Reads a column role from its name, ignoring case. An unknown name gives none, the same as a
// missing one; table names must be in lower case to be found.
std::optional<ColumnRole> role(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    const std::string key = UnicodeText::lowercased(*name);
    struct Entry {
        std::string_view name;
        ColumnRole role;
    };
    static constexpr Entry table[] = {
        {"x", ColumnRole::x},
        {"y", ColumnRole::y},
        {"yerr", ColumnRole::yError},
        {"yerror", ColumnRole::yError},
        {"error", ColumnRole::yError},
        {"err", ColumnRole::yError},
        {"xerr", ColumnRole::xError},
        {"xerror", ColumnRole::xError},
        {"label", ColumnRole::label},
        {"l", ColumnRole::label},
        {"text", ColumnRole::label},
        {"disregard", ColumnRole::disregard},
        {"n", ColumnRole::disregard},
        {"none", ColumnRole::disregard},
        {"ignore", ColumnRole::disregard},
    };
    for (const Entry& entry : table)
        if (entry.name == key) return entry.role;
    return std::nullopt;
}

ScriptDict columnInfo(const Column& column) {
    return ScriptDict{
        {"short", column.shortName},
        {"long", column.longName},
        {"units", column.units},
        {"comments", column.comments},
        {"role", std::string(enumString(column.role))},
        {"formula", column.formula ? ScriptValue(*column.formula) : ScriptValue(ScriptNull{})},
        {"rows", static_cast<std::int64_t>(column.values.size())},
    };
}

// Reads a color of six hex digits, with or without a leading "#" and with blanks around it. Short
// forms such as "#fff" are rejected by the length test, which also keeps the indexing below within
// the text.
std::optional<RGBAColor> color(const std::string& text) {
    std::string_view hex = UnicodeText::trimBlanks(text);
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    if (hex.size() != 6) return std::nullopt;
    int components[3];
    for (int i = 0; i < 3; ++i) {
        const int high = hexDigit(hex[2 * i]);
        const int low = hexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // Two digits make one component from 0 to 255, scaled to 0 to 1 below: "ff8000" gives 255,
        // 128 and 0, or 1, about 0.502 and 0.
        components[i] = high * 16 + low;
    }
    return RGBAColor(components[0] / 255.0, components[1] / 255.0, components[2] / 255.0, 1);
}

}  // namespace lumetrax::ScriptArguments
