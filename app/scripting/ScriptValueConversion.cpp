// Conversion between JavaScriptCore values and ScriptValue.
#include "app/scripting/ScriptValueConversion.hpp"

#include <cmath>
#include <vector>

#include <QString>

#include "app/scripting/NumberBlocks.hpp"
#include "app/scripting/ScriptError.hpp"

namespace lumetrax::ScriptValueConversion {

namespace {

// Carries values across the JavaScript boundary by recursion in both directions. Inward, toNative
// starts a Reader at depth 0; its convert picks a branch by JavaScript type, and arrays and
// objects come back to convert through element, one level deeper. All levels draw on the Budget
// the caller passes in, so a caller that reuses it limits several arguments together. Outward,
// toJavaScript visits the stored alternative and calls itself for the items of lists and
// dictionaries. Texts pass through QString in both directions, and C++ exceptions end a reading
// from whatever depth it has reached.
void spend(Budget& budget, std::size_t count) {
    // Compared before subtracting, because the unsigned remainder would otherwise wrap around to a
    // huge allowance.
    if (count > budget.remaining)
        throw ScriptError("An argument holds more than " + std::to_string(maxValues) + " values");
    budget.remaining -= count;
}

// JavaScriptCore reports a throwing getter through the out parameter; rethrowing it as a C++
// exception unwinds the whole recursion at once.
JSValueRef property(JSContextRef ctx, JSObjectRef object, JSStringRef name) {
    JSValueRef exception = nullptr;
    JSValueRef value = JSObjectGetProperty(ctx, object, name, &exception);
    if (exception) throw JavaScriptException{exception};
    return value;
}

// One argument's conversion: what it may spend, the fast road for long arrays of numbers, and
// whether such an array may stay packed.
struct Reader {
    JSContextRef ctx;
    Budget& budget;
    const NumberBlocks* blocks;
    // Has an effect only together with blocks: without them no leading numbers are read, so a
    // non-empty array always becomes a list.
    bool packNumbers;

    std::optional<ScriptValue> convert(JSValueRef value, int depth);

    // Keeps the place of a value without native form, so [1, undefined, 3] still has three entries
    // and later indexes do not shift.
    ScriptValue element(JSValueRef value, int depth) {
        auto converted = convert(value, depth);
        return converted ? std::move(*converted) : ScriptValue(ScriptNull{});
    }

    ScriptValue convertArray(JSObjectRef array, int depth) {
        const StringHandle lengthName("length");
        const double length = JSValueToNumber(ctx, property(ctx, array, lengthName.get()), nullptr);
        // Written as a negation so that NaN also ends here. An empty array is a list even when
        // packing is asked for, so natives that take packed numbers meet both forms.
        if (!(length > 0)) return ScriptList{};
        // Checked before anything is allocated: a sparse array may claim billions of elements.
        if (length > static_cast<double>(budget.remaining)) spend(budget, budget.remaining + 1);
        const auto count = static_cast<std::size_t>(length);
        // Elements are paid for at the array that holds them: [[1, 2], [3]] costs 2 for the outer
        // array, then 2 and 1, 5 in all.
        spend(budget, count);
        // A run of numbers at the start, usually the whole array, is read in one go; the first
        // element that is not a number is read again below.
        std::vector<double> leading;
        const std::size_t start = blocks ? blocks->readLeadingNumbers(array, count, leading) : 0;
        if (packNumbers && start == count) return ScriptNumbers{std::move(leading)};
        ScriptList list;
        list.reserve(count);
        for (double v : leading) list.emplace_back(v);
        leading = {};
        // If the block reader took 2 of 4 elements, this goes on at index 2. A hole reads as
        // undefined and becomes the null marker.
        for (std::size_t i = start; i < count; ++i) {
            JSValueRef exception = nullptr;
            JSValueRef item = JSObjectGetPropertyAtIndex(ctx, array, static_cast<unsigned>(i), &exception);
            if (exception) throw JavaScriptException{exception};
            list.push_back(element(item, depth + 1));
        }
        return list;
    }

    ScriptValue convertObject(JSObjectRef object, int depth) {
        // The name list is owned here and must be released on every way out, hence the catch
        // around spending and reading, both of which may throw. The single names belong to the
        // list and are not released.
        JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(ctx, object);
        const std::size_t count = JSPropertyNameArrayGetCount(names);
        // The map sorts by key, so the order of the script's properties is lost: {b: 1, a: 2} is
        // held as a, b.
        ScriptDict dict;
        try {
            spend(budget, count);
            for (std::size_t i = 0; i < count; ++i) {
                JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, i);
                // Distinct JavaScript names can become the same UTF-8 key once ill-formed parts
                // are replaced; the later one then wins.
                dict.insert_or_assign(toUTF8(name), element(property(ctx, object, name), depth + 1));
            }
        } catch (...) {
            JSPropertyNameArrayRelease(names);
            throw;
        }
        JSPropertyNameArrayRelease(names);
        return dict;
    }
};

std::optional<ScriptValue> Reader::convert(JSValueRef value, int depth) {
    switch (JSValueGetType(ctx, value)) {
        case kJSTypeUndefined:
        case kJSTypeNull:
        case kJSTypeSymbol:
            return std::nullopt;
        case kJSTypeBoolean:
            return ScriptValue(JSValueToBoolean(ctx, value) ? 1.0 : 0.0);
        case kJSTypeNumber:
            return ScriptValue(JSValueToNumber(ctx, value, nullptr));
        case kJSTypeString: {
            JSStringRef string = JSValueToStringCopy(ctx, value, nullptr);
            // The copy is owned by this code; the holder releases it even if the conversion
            // throws.
            StringHandle held(string);
            return ScriptValue(toUTF8(string));
        }
        case kJSTypeObject: {
            // The argument itself is at depth 0, so 64 nested arrays pass at depths 0 to 63 and a
            // 65th throws. Plain values inside the innermost array are not held to this test.
            if (depth >= maxDepth)
                throw ScriptError("An argument is nested more than " + std::to_string(maxDepth) + " levels deep");
            JSObjectRef object = JSValueToObject(ctx, value, nullptr);
            if (!object) return std::nullopt;
            // Arrays have the object type as well, so they must be picked out before the general
            // object branch.
            if (JSValueIsArray(ctx, value)) return convertArray(object, depth);
            return convertObject(object, depth);
        }
        default:  // BigInt and whatever later engines add: no native form
            return std::nullopt;
    }
}

// Must agree with Maker below: a kind may be listed only if its conversion creates no
// garbage-collected cell.
bool isImmediate(const ScriptValue& value) {
    return std::holds_alternative<ScriptNull>(value.storage) || std::holds_alternative<double>(value.storage) ||
           std::holds_alternative<bool>(value.storage) || std::holds_alternative<std::int64_t>(value.storage);
}

}  // namespace

std::optional<ScriptValue> toNative(JSContextRef ctx, JSValueRef value, Budget& budget, const NumberBlocks* blocks,
                                    bool packNumbers) {
    return Reader{ctx, budget, blocks, packNumbers}.convert(value, 0);
}

JSValueRef toJavaScript(JSContextRef ctx, const ScriptValue& value) {
    struct Maker {
        JSContextRef ctx;
        JSValueRef operator()(ScriptNull) const { return JSValueMakeNull(ctx); }
        JSValueRef operator()(double v) const { return JSValueMakeNumber(ctx, v); }
        JSValueRef operator()(bool v) const { return JSValueMakeBoolean(ctx, v); }
        // JavaScript numbers are doubles, so integers beyond 2^53 may be rounded: 9007199254740993
        // arrives as 9007199254740992.
        JSValueRef operator()(std::int64_t v) const { return JSValueMakeNumber(ctx, static_cast<double>(v)); }
        JSValueRef operator()(const std::string& v) const {
            StringHandle string(makeString(v));
            return JSValueMakeString(ctx, string.get());
        }
        JSValueRef operator()(const ScriptList& list) const {
            // Numbers, booleans and null need no garbage-collected cell, so they may wait in a
            // heap array; anything else is stored into the JavaScript array one by one, where
            // the collector sees it.
            // One pass: converting stops at the first element that needs a cell.
            std::vector<JSValueRef> values;
            values.reserve(list.size());
            for (const auto& item : list) {
                // For [1, 2, "x"] two values are collected before the stop; the sizes then differ,
                // 2 against 3, and the array is built again from index 0.
                if (!isImmediate(item)) break;
                values.push_back(toJavaScript(ctx, item));
            }
            if (values.size() == list.size())
                return JSObjectMakeArray(ctx, values.size(), values.data(), nullptr);
            values = {};
            JSObjectRef array = JSObjectMakeArray(ctx, 0, nullptr, nullptr);
            for (std::size_t i = 0; i < list.size(); ++i)
                JSObjectSetPropertyAtIndex(ctx, array, static_cast<unsigned>(i), toJavaScript(ctx, list[i]), nullptr);
            return array;
        }
        JSValueRef operator()(const ScriptNumbers& numbers) const {
            std::vector<JSValueRef> values;
            values.reserve(numbers.values.size());
            // Only packed numbers turn NaN and infinities into null; a double in an ordinary list
            // keeps them. All results here are numbers or null, so they may wait in a vector.
            for (double v : numbers.values)
                values.push_back(std::isfinite(v) ? JSValueMakeNumber(ctx, v) : JSValueMakeNull(ctx));
            return JSObjectMakeArray(ctx, values.size(), values.data(), nullptr);
        }
        JSValueRef operator()(const ScriptDict& dict) const {
            JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
            for (const auto& [key, item] : dict) {
                StringHandle name(makeString(key));
                JSObjectSetProperty(ctx, object, name.get(), toJavaScript(ctx, item), kJSPropertyAttributeNone,
                                    nullptr);
            }
            return object;
        }
    };
    return std::visit(Maker{ctx}, value.storage);
}

std::string toUTF8(JSStringRef string) {
    const auto* chars = reinterpret_cast<const QChar*>(JSStringGetCharactersPtr(string));
    // The length is passed explicitly, so a NUL character inside the text does not cut it short.
    return QString(chars, static_cast<qsizetype>(JSStringGetLength(string))).toStdString();
}

JSStringRef makeString(const std::string& utf8) {
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    // The size counts UTF-16 units, not the bytes of the input: "µm" is 3 bytes but 2 units. The
    // characters are copied, so the local QString may go away afterwards.
    return JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.utf16()),
                                        static_cast<std::size_t>(text.size()));
}

std::optional<std::string> textOf(JSContextRef ctx, JSValueRef value) {
    JSValueRef exception = nullptr;
    // For an object this may run the script's own toString, which can throw; a symbol throws as
    // well. The exception is dropped here, and the caller sees only an empty result.
    JSStringRef string = JSValueToStringCopy(ctx, value, &exception);
    if (!string || exception) {
        if (string) JSStringRelease(string);
        return std::nullopt;
    }
    StringHandle held(string);
    return toUTF8(string);
}

}  // namespace lumetrax::ScriptValueConversion
