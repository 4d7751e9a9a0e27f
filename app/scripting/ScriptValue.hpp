// ScriptValue: a JavaScript value as native functions see it, converted on the script thread:
// the null marker (null inside an array or object), numbers, booleans, integers, UTF-8 texts,
// lists and dictionaries keyed by text, and packed lists of numbers. An argument list keeps every
// position of the call; an absent entry is JavaScript undefined or null at the top level.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace lumetrax {

struct ScriptNull {
    friend bool operator==(ScriptNull, ScriptNull) { return true; }
};

// A list of numbers kept packed, as a whole column travels: a result, which reaches JavaScript
// as an array (a number that is not finite stands for null), or the arguments of natives that
// take column values, where a long array of nothing but numbers arrives this way instead of as
// a list of a value object per element.
struct ScriptNumbers {
    std::vector<double> values;
    friend bool operator==(const ScriptNumbers&, const ScriptNumbers&) = default;
};

struct ScriptValue;
using ScriptList = std::vector<ScriptValue>;
using ScriptDict = std::map<std::string, ScriptValue>;

struct ScriptValue {
    // Arguments arrive with numbers and booleans both as double (a boolean as 1 or 0); results
    // may also hold booleans and integers, which reach JavaScript as such.
    using Storage =
        std::variant<ScriptNull, double, bool, std::int64_t, std::string, ScriptList, ScriptDict, ScriptNumbers>;
    Storage storage;

    ScriptValue() = default;
    ScriptValue(ScriptNull) {}
    ScriptValue(double v) : storage(v) {}
    ScriptValue(int v) : storage(std::int64_t{v}) {}
    ScriptValue(std::int64_t v) : storage(v) {}
    ScriptValue(bool v) : storage(v) {}
    ScriptValue(std::string v) : storage(std::move(v)) {}
    ScriptValue(const char* v) : storage(std::string(v)) {}
    ScriptValue(ScriptList v) : storage(std::move(v)) {}
    ScriptValue(ScriptDict v) : storage(std::move(v)) {}
    ScriptValue(ScriptNumbers v) : storage(std::move(v)) {}

    bool isNull() const { return std::holds_alternative<ScriptNull>(storage); }
    const double* number() const { return std::get_if<double>(&storage); }
    const std::string* text() const { return std::get_if<std::string>(&storage); }
    const ScriptList* list() const { return std::get_if<ScriptList>(&storage); }
    const ScriptDict* dict() const { return std::get_if<ScriptDict>(&storage); }
    const ScriptNumbers* numbers() const { return std::get_if<ScriptNumbers>(&storage); }

    friend bool operator==(const ScriptValue&, const ScriptValue&) = default;
};

// The converted arguments of one native call.
using NativeArguments = std::vector<std::optional<ScriptValue>>;

}  // namespace lumetrax
