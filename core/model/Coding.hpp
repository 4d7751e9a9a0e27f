// The JSON coding shared by every stored record of the project file and the user libraries.
//
// A record T takes part by providing `static T fromJSON(const Json&)` and `Json toJSON() const`;
// an enumeration with stored strings by specialising EnumStrings<E>. Inside those functions the
// helpers below give the house rules: required and optional keys (missing and null are none),
// unknown keys ignored, exact enumeration strings, upper-case UUIDs read in either case, integers
// that must be integral, and reading that builds the whole value or throws CodingError.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/CowVector.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

using Json = nlohmann::json;

// A failed read or write. `what()` names the place in the tree ("columns[2].role: ...").
class CodingError : public std::runtime_error {
public:
    explicit CodingError(const std::string& reason, std::string path = {})
        : std::runtime_error(path.empty() ? reason : path + ": " + reason), reason_(reason), path_(std::move(path)) {}
    const std::string& reason() const { return reason_; }
    const std::string& path() const { return path_; }
    // The same error one level further out in the tree.
    CodingError under(const std::string& step) const;

private:
    std::string reason_;
    std::string path_;
};

// Stored strings of an enumeration, in case order (the enumerators must be 0, 1, 2, ...):
//   template <> struct EnumStrings<ColumnRole> {
//       static constexpr std::array<std::string_view, 6> names{"x", "y", ...};
//   };
template <class E>
struct EnumStrings;

template <class E>
concept StoredEnum = std::is_enum_v<E> && requires { EnumStrings<E>::names; };

template <StoredEnum E>
constexpr std::string_view enumString(E value) {
    return EnumStrings<E>::names[static_cast<std::size_t>(value)];
}

// Exact, case-sensitive: none for any other text.
template <StoredEnum E>
constexpr std::optional<E> enumFromString(std::string_view text) {
    const auto& names = EnumStrings<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == text) return static_cast<E>(i);
    return std::nullopt;
}

// Every case, in declaration order.
template <StoredEnum E>
constexpr auto allCases() {
    constexpr std::size_t n = EnumStrings<E>::names.size();
    std::array<E, n> cases{};
    for (std::size_t i = 0; i < n; ++i) cases[i] = static_cast<E>(i);
    return cases;
}

// A point in time, stored as seconds (with fraction) since 1 January 2001 00:00:00 UTC.
struct Date {
    double secondsSinceReference = 0;

    static Date now();
    friend bool operator==(const Date&, const Date&) = default;
};

namespace Coding {

template <class T>
struct Codec;

template <class T>
concept Record = requires(const T& value, const Json& json) {
    { T::fromJSON(json) } -> std::same_as<T>;
    { value.toJSON() } -> std::same_as<Json>;
};

template <class T>
T read(const Json& json) {
    return Codec<T>::read(json);
}

template <class T>
Json write(const T& value) {
    return Codec<T>::write(value);
}

[[noreturn]] void fail(const std::string& reason);
[[noreturn]] void failWrongType(const char* expected, const Json& found);
void requireObject(const Json& json);

// Required key: missing or null fails.
template <class T>
T required(const Json& object, std::string_view key) {
    requireObject(object);
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) throw CodingError("The required key is missing.", std::string(key));
    try {
        return read<T>(*it);
    } catch (const CodingError& e) {
        throw e.under(std::string(key));
    }
}

// Optional key: missing or null is none; a present value of the wrong kind still fails.
template <class T>
std::optional<T> optional(const Json& object, std::string_view key) {
    requireObject(object);
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    try {
        return read<T>(*it);
    } catch (const CodingError& e) {
        throw e.under(std::string(key));
    }
}

template <class T>
void put(Json& object, std::string_view key, const T& value) {
    object[std::string(key)] = write<T>(value);
}

// Written only when it holds a value.
template <class T>
void putOptional(Json& object, std::string_view key, const std::optional<T>& value) {
    if (value) object[std::string(key)] = write<T>(*value);
}

// Throws CodingError when any number in the tree is NaN or infinite.
void requireFinite(const Json& json);

// Parses JSON text (nesting depth limited); throws CodingError for text that is not JSON.
Json parse(std::string_view text);

// The written form of a file: indented, keys sorted; throws CodingError for a non-finite number.
std::string serialize(const Json& json);
// The same text handed over in pieces of about a megabyte.
void serialize(const Json& json, const std::function<void(std::string_view)>& sink);

template <class T>
T decode(std::string_view text) {
    return read<T>(parse(text));
}

template <class T>
std::string encode(const T& value) {
    return serialize(write<T>(value));
}

template <>
struct Codec<bool> {
    static bool read(const Json& j) {
        if (!j.is_boolean()) failWrongType("a boolean", j);
        return j.get<bool>();
    }
    static Json write(bool v) { return v; }
};

template <>
struct Codec<double> {
    static double read(const Json& j) {
        if (!j.is_number()) failWrongType("a number", j);
        return j.get<double>();
    }
    static Json write(double v) {
        if (!std::isfinite(v)) fail("A number that is not finite (NaN or infinity) cannot be written.");
        return v;
    }
};

std::int64_t readInteger(const Json& j);

template <>
struct Codec<std::int64_t> {
    static std::int64_t read(const Json& j) { return readInteger(j); }
    static Json write(std::int64_t v) { return v; }
};

template <>
struct Codec<int> {
    static int read(const Json& j) {
        std::int64_t v = readInteger(j);
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            fail("The integer is out of range.");
        return static_cast<int>(v);
    }
    static Json write(int v) { return v; }
};

template <>
struct Codec<std::string> {
    static std::string read(const Json& j) {
        if (!j.is_string()) failWrongType("a text", j);
        return j.get<std::string>();
    }
    static Json write(const std::string& v) { return v; }
};

template <>
struct Codec<Uuid> {
    static Uuid read(const Json& j);
    static Json write(const Uuid& v) { return v.string(); }
};

template <>
struct Codec<Date> {
    static Date read(const Json& j) { return Date{Codec<double>::read(j)}; }
    static Json write(const Date& v) { return Codec<double>::write(v.secondsSinceReference); }
};

template <StoredEnum E>
struct Codec<E> {
    static E read(const Json& j) {
        if (!j.is_string()) failWrongType("a text", j);
        const auto& text = j.get_ref<const std::string&>();
        if (auto value = enumFromString<E>(text)) return *value;
        fail("\"" + text + "\" is not one of the allowed values.");
    }
    static Json write(E v) { return std::string(enumString(v)); }
};

// A list element that may be empty: null <-> none.
template <class T>
struct Codec<std::optional<T>> {
    static std::optional<T> read(const Json& j) {
        if (j.is_null()) return std::nullopt;
        return Codec<T>::read(j);
    }
    static Json write(const std::optional<T>& v) { return v ? Codec<T>::write(*v) : Json(nullptr); }
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct Codec<std::vector<T>> {
    static std::vector<T> read(const Json& j) {
        if (!j.is_array()) failWrongType("a list", j);
        std::vector<T> out;
        out.reserve(j.size());
        std::size_t index = 0;
        for (const auto& element : j) {
            if constexpr (!IsOptional<T>::value) {
                if (element.is_null()) throw CodingError("An entry of the list is null.", "[" + std::to_string(index) + "]");
            }
            try {
                out.push_back(Codec<T>::read(element));
            } catch (const CodingError& e) {
                throw e.under("[" + std::to_string(index) + "]");
            }
            ++index;
        }
        return out;
    }
    static Json write(const std::vector<T>& v) {
        Json out = Json::array();
        for (const auto& element : v) out.push_back(Codec<T>::write(element));
        return out;
    }
};

template <class T>
struct Codec<CowVector<T>> {
    static CowVector<T> read(const Json& j) { return CowVector<T>(Codec<std::vector<T>>::read(j)); }
    static Json write(const CowVector<T>& v) { return Codec<std::vector<T>>::write(v.vector()); }
};

template <Record T>
struct Codec<T> {
    static T read(const Json& j) {
        requireObject(j);
        return T::fromJSON(j);
    }
    static Json write(const T& v) { return v.toJSON(); }
};

}  // namespace Coding
}  // namespace lumetrax
