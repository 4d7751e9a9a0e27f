// Conversion between JavaScriptCore values and ScriptValue, both ways, on the script thread.
// Reading a value is depth-limited and counts what it converts, so a cyclic object or a huge
// sparse array ends in a clear error instead of endless recursion or an enormous allocation.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <JavaScriptCore/JavaScript.h>

#include "app/scripting/ScriptValue.hpp"

namespace lumetrax {
class NumberBlocks;
}

namespace lumetrax::ScriptValueConversion {

// Deepest nesting of arrays and objects one argument may have.
inline constexpr int maxDepth = 64;
// Most values (every element and property counts) the arguments of one call may hold.
inline constexpr std::size_t maxValues = std::size_t{1} << 24;

// An exception raised by JavaScript while a value was read (a getter that throws, a proxy).
struct JavaScriptException {
    JSValueRef value;
};

// What is left of maxValues for the rest of one call's arguments.
struct Budget {
    std::size_t remaining = maxValues;
};

// Undefined, null, symbols and other values without a native form give nothing; at deeper levels
// those become the null marker. Numbers and booleans become numbers, strings texts, arrays lists
// and every other object a dictionary of its enumerable properties. Throws ScriptError when the
// value is nested too deeply or holds too many values, JavaScriptException when reading it throws.
// With blocks, long arrays of numbers are read in one go; with packNumbers too, such an array
// holding nothing but numbers becomes packed numbers (ScriptNumbers) instead of a list.
std::optional<ScriptValue> toNative(JSContextRef ctx, JSValueRef value, Budget& budget,
                                    const NumberBlocks* blocks = nullptr, bool packNumbers = false);

// The null marker becomes null, numbers and integers numbers, lists arrays, dictionaries plain
// objects.
JSValueRef toJavaScript(JSContextRef ctx, const ScriptValue& value);

// Texts across the boundary: JavaScript strings are UTF-16; ill-formed parts become U+FFFD.
std::string toUTF8(JSStringRef string);
JSStringRef makeString(const std::string& utf8);  // the caller releases it
// The text form of a value (its toString); nothing when that throws.
std::optional<std::string> textOf(JSContextRef ctx, JSValueRef value);

// Holds a JSStringRef and releases it.
class StringHandle {
public:
    explicit StringHandle(JSStringRef string) : string_(string) {}
    explicit StringHandle(const char* ascii) : string_(JSStringCreateWithUTF8CString(ascii)) {}
    ~StringHandle() {
        if (string_) JSStringRelease(string_);
    }
    StringHandle(const StringHandle&) = delete;
    StringHandle& operator=(const StringHandle&) = delete;
    JSStringRef get() const { return string_; }

private:
    JSStringRef string_;
};

}  // namespace lumetrax::ScriptValueConversion
