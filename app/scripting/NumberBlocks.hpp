// Long runs of numbers between JavaScript arrays and native memory. Going through the C interface
// costs a call per element, each taking the engine's lock; instead two small functions, compiled
// into the context before any script runs, copy between an array and a Float64Array in one
// JavaScript loop that the engine compiles to machine code.
#pragma once

#include <cstddef>
#include <vector>

#include <JavaScriptCore/JavaScript.h>

#include "app/scripting/ScriptValue.hpp"

namespace lumetrax {

class NumberBlocks {
public:
    // Shorter arrays go element by element: the round trip through a typed array does not pay.
    static constexpr std::size_t minimumLength = 64;

    // Compiles both functions in ctx and keeps them from the collector until release.
    explicit NumberBlocks(JSGlobalContextRef ctx);
    void release();
    NumberBlocks(const NumberBlocks&) = delete;
    NumberBlocks& operator=(const NumberBlocks&) = delete;

    // Reads the leading elements of array, up to count, while they are numbers, into out (which
    // it replaces); how many it read. An element read by a getter or proxy runs it as reading
    // the element one by one would. Throws ScriptValueConversion::JavaScriptException when
    // reading throws.
    std::size_t readLeadingNumbers(JSObjectRef array, std::size_t count, std::vector<double>& out) const;

    // A new array of these numbers, null where one is not finite.
    JSValueRef makeArray(std::vector<double> numbers) const;

private:
    JSGlobalContextRef ctx_;
    JSObjectRef fromArray_ = nullptr;
    JSObjectRef toArray_ = nullptr;
};

}  // namespace lumetrax
