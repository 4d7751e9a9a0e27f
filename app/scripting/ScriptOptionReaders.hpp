// ScriptOptionReaders: one key of a script's options object read as a number, an integer, a
// boolean, a text or a list; a missing key or a value of another kind reads as absent. Numbers
// that are not finite count as another kind: stored in a graph, a layout or analysis settings
// they would make the document unsavable, and turned into an integer they would be undefined.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "app/scripting/ScriptValue.hpp"

namespace lumetrax::ScriptOptionReaders {

inline const ScriptValue* value(const ScriptDict& options, const std::string& key) {
    const auto found = options.find(key);
    return found == options.end() ? nullptr : &found->second;
}

// A finite number (a JavaScript boolean arrives as 1 or 0).
inline std::optional<double> number(const ScriptDict& options, const std::string& key) {
    const ScriptValue* v = value(options, key);
    const double* n = v ? v->number() : nullptr;
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return *n;
}

// The integer part of a finite number that fits a 64-bit integer.
inline std::optional<std::int64_t> integer(const ScriptDict& options, const std::string& key) {
    const auto n = number(options, key);
    if (!n) return std::nullopt;
    const double whole = std::trunc(*n);
    // 2^63 itself does not fit; -2^63 does.
    if (whole >= 9223372036854775808.0 || whole < -9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

// A number read as a boolean: true when it is not zero.
inline std::optional<bool> boolean(const ScriptDict& options, const std::string& key) {
    const ScriptValue* v = value(options, key);
    const double* n = v ? v->number() : nullptr;
    if (!n || std::isnan(*n)) return std::nullopt;
    return *n != 0;
}

inline std::optional<std::string> text(const ScriptDict& options, const std::string& key) {
    const ScriptValue* v = value(options, key);
    const std::string* t = v ? v->text() : nullptr;
    if (!t) return std::nullopt;
    return *t;
}

inline const ScriptList* list(const ScriptDict& options, const std::string& key) {
    const ScriptValue* v = value(options, key);
    return v ? v->list() : nullptr;
}

}  // namespace lumetrax::ScriptOptionReaders
