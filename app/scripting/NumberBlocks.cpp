#include "app/scripting/NumberBlocks.hpp"

#include <algorithm>
#include <initializer_list>

#include "app/scripting/ScriptError.hpp"
#include "app/scripting/ScriptValueConversion.hpp"

namespace lumetrax {

namespace conv = ScriptValueConversion;

namespace {

// (a, t, n): copies a[0…n) into the Float64Array t while the elements are numbers; how many.
// Lengths come as arguments and the array constructor is bound here, before any script runs, so
// a script that replaces Array or the typed arrays' length getter cannot change what they do.
constexpr const char* fromArraySource =
    "(function (a, t, n) { for (var i = 0; i < n; i++) { var v = a[i]; if (typeof v !== 'number') return i; "
    "t[i] = v; } return n; })";
// (t, n): a new array of the n numbers of t, null for what is not finite. An array made at its
// full length is filled several times faster than one grown element by element.
constexpr const char* toArraySource =
    "(function (A) { return function (t, n) { var a = new A(n); "
    "for (var i = 0; i < n; i++) { var v = t[i]; a[i] = v - v === 0 ? v : null; } return a; }; })(Array)";

JSObjectRef compile(JSGlobalContextRef ctx, const char* source) {
    conv::StringHandle text(source);
    JSValueRef value = JSEvaluateScript(ctx, text.get(), nullptr, nullptr, 1, nullptr);
    JSObjectRef function = value && JSValueIsObject(ctx, value) ? JSValueToObject(ctx, value, nullptr) : nullptr;
    if (function) JSValueProtect(ctx, function);
    return function;
}

JSValueRef call(JSContextRef ctx, JSObjectRef function, std::initializer_list<JSValueRef> arguments) {
    JSValueRef exception = nullptr;
    JSValueRef result = JSObjectCallAsFunction(ctx, function, nullptr, arguments.size(), arguments.begin(), &exception);
    if (exception) throw conv::JavaScriptException{exception};
    return result;
}

}  // namespace

NumberBlocks::NumberBlocks(JSGlobalContextRef ctx)
    : ctx_(ctx), fromArray_(compile(ctx, fromArraySource)), toArray_(compile(ctx, toArraySource)) {}

void NumberBlocks::release() {
    if (fromArray_) JSValueUnprotect(ctx_, fromArray_);
    if (toArray_) JSValueUnprotect(ctx_, toArray_);
    fromArray_ = toArray_ = nullptr;
}

std::size_t NumberBlocks::readLeadingNumbers(JSObjectRef array, std::size_t count, std::vector<double>& out) const {
    out.clear();
    if (count < minimumLength || !fromArray_) return 0;
    out.resize(count);
    // The typed array is a view of out, written in place: no block of the engine's own to be
    // zeroed and copied out again. Only the copying function ever sees the view and it keeps no
    // reference to it, so nothing reads it once out has moved on; its release does nothing.
    JSValueRef exception = nullptr;
    JSObjectRef block = JSObjectMakeTypedArrayWithBytesNoCopy(ctx_, kJSTypedArrayTypeFloat64Array, out.data(),
                                                              count * sizeof(double), [](void*, void*) {}, nullptr,
                                                              &exception);
    if (!block || exception) {  // no room for the view: read element by element
        out.clear();
        return 0;
    }
    const JSValueRef read = call(ctx_, fromArray_, {array, block, JSValueMakeNumber(ctx_, static_cast<double>(count))});
    const double leading = JSValueToNumber(ctx_, read, nullptr);
    const std::size_t n = leading > 0 ? std::min(count, static_cast<std::size_t>(leading)) : 0;
    out.resize(n);
    return n;
}

JSValueRef NumberBlocks::makeArray(std::vector<double> numbers) const {
    const std::size_t n = numbers.size();
    if (n < minimumLength || !toArray_) return conv::toJavaScript(ctx_, ScriptNumbers{std::move(numbers)});
    // The typed array takes the numbers over; the collector frees them with it.
    auto* held = new std::vector<double>(std::move(numbers));
    JSValueRef exception = nullptr;
    JSObjectRef block = JSObjectMakeTypedArrayWithBytesNoCopy(
        ctx_, kJSTypedArrayTypeFloat64Array, held->data(), n * sizeof(double),
        [](void*, void* context) { delete static_cast<std::vector<double>*>(context); }, held, &exception);
    // On failure the engine has released the numbers already, or will: they are not read again.
    if (exception) throw conv::JavaScriptException{exception};
    if (!block) throw ScriptError("Out of memory");
    return call(ctx_, toArray_, {block, JSValueMakeNumber(ctx_, static_cast<double>(n))});
}

}  // namespace lumetrax
