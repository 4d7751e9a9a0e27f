// Uuid: the 16-byte identifier every document object carries.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumetrax {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A new random (version 4) identifier.
    static Uuid random();
    // Reads the 36-character 8-4-4-4-12 form, hexadecimal digits of either case; none for anything else.
    static std::optional<Uuid> parse(std::string_view text);

    // The 36-character form with upper-case digits.
    std::string string() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;
};

}  // namespace lumetrax

template <>
struct std::hash<lumetrax::Uuid> {
    std::size_t operator()(const lumetrax::Uuid& u) const noexcept;
};
