// The non-template parts of the JSON coding: errors, integers, UUIDs, parsing and serialising.
#include "core/model/Coding.hpp"

#include <algorithm>
#include <chrono>

namespace lumetrax {

namespace {

// Deeper nesting than any record of the document needs is refused before it can hurt.
constexpr int kMaxDepth = 256;

const char* typeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::string: return "a text";
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "a number";
        default: return "an unknown value";
    }
}

}  // namespace

CodingError CodingError::under(const std::string& step) const {
    std::string joined = step;
    if (!path_.empty()) joined += (path_.front() == '[' ? "" : ".") + path_;
    return CodingError(reason_, joined);
}

Date Date::now() {
    using namespace std::chrono;
    // 978307200 s separate the Unix epoch from 1 January 2001 00:00:00 UTC.
    double unixSeconds = duration<double>(system_clock::now().time_since_epoch()).count();
    return Date{unixSeconds - 978307200.0};
}

namespace Coding {

void fail(const std::string& reason) { throw CodingError(reason); }

void failWrongType(const char* expected, const Json& found) {
    throw CodingError(std::string("Expected ") + expected + ", found " + typeName(found) + ".");
}

void requireObject(const Json& json) {
    if (!json.is_object()) failWrongType("an object", json);
}

std::int64_t readInteger(const Json& j) {
    if (j.is_number_integer() && !j.is_number_unsigned()) return j.get<std::int64_t>();
    if (j.is_number_unsigned()) {
        auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) fail("The integer is out of range.");
        return static_cast<std::int64_t>(u);
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (!std::isfinite(d) || d != std::floor(d)) fail("Expected an integer, found a number with a fraction.");
        // 2^63 itself is out of range; every double below it converts exactly.
        if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) fail("The integer is out of range.");
        return static_cast<std::int64_t>(d);
    }
    failWrongType("an integer", j);
}

Uuid Codec<Uuid>::read(const Json& j) {
    if (!j.is_string()) failWrongType("a UUID text", j);
    const auto& text = j.get_ref<const std::string&>();
    if (auto u = Uuid::parse(text)) return *u;
    fail("\"" + text + "\" is not a UUID.");
}

void requireFinite(const Json& json) {
    switch (json.type()) {
        case Json::value_t::number_float:
            if (!std::isfinite(json.get<double>()))
                fail("A number that is not finite (NaN or infinity) cannot be written.");
            break;
        case Json::value_t::array:
        case Json::value_t::object:
            for (const auto& element : json) requireFinite(element);
            break;
        default: break;
    }
}

// Nesting depth of the text's arrays and objects, counted outside strings; stops past the limit.
static int nestingDepth(std::string_view text) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > kMaxDepth) break;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

Json parse(std::string_view text) {
    if (nestingDepth(text) > kMaxDepth) throw CodingError("The JSON text is nested too deeply.");
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        throw CodingError(std::string("The text is not valid JSON (") + e.what() + ").");
    }
}

std::string serialize(const Json& json) {
    requireFinite(json);
    // nlohmann's default object keeps its keys sorted; invalid UTF-8 is replaced, not thrown.
    return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace Coding
}  // namespace lumetrax
