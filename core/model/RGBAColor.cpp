// The palette and the JSON coding of colours.
#include "core/model/RGBAColor.hpp"

namespace lumetrax {

const std::array<RGBAColor, 10>& RGBAColor::palette() {
    // No green on purpose, and black first: a new graph's first plot is black, its second red.
    static constexpr std::array<RGBAColor, 10> colors{{
        {0, 0, 0, 1},
        {1, 0, 0, 1},
        {0, 0, 1, 1},
        {1, 0, 1, 1},
        {0.5, 0.5, 0, 1},
        {0, 0, 0.5, 1},
        {0.5, 0, 1, 1},
        {0.5, 0, 0, 1},
        {0, 0.5, 0.5, 1},
        {1, 0.5, 0, 1},
    }};
    return colors;
}

RGBAColor RGBAColor::palette(std::int64_t index) {
    constexpr std::int64_t n = 10;
    std::int64_t i = index % n;
    if (i < 0) i += n;
    return palette()[static_cast<std::size_t>(i)];
}

RGBAColor RGBAColor::fromJSON(const Json& json) {
    using namespace Coding;
    return RGBAColor(required<double>(json, "r"), required<double>(json, "g"), required<double>(json, "b"),
                     required<double>(json, "a"));
}

Json RGBAColor::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "r", r);
    put(json, "g", g);
    put(json, "b", b);
    put(json, "a", a);
    return json;
}

}  // namespace lumetrax
