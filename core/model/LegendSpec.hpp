// LegendSpec: whether and where a graph's legend is drawn, with its frame and hand-placed position.
#pragma once

#include <optional>

#include "core/model/Coding.hpp"
#include "core/model/LegendPosition.hpp"

namespace lumetrax {

struct LegendSpec {
    // The member defaults are the legend of a new graph.
    bool visible = true;
    LegendPosition position = LegendPosition::automatic;
    bool showFrame = false;
    // Used only with position "custom": fractions of the plot area from its top-left corner.
    std::optional<double> customX;
    std::optional<double> customY;

    LegendSpec() = default;
    LegendSpec(bool visible, LegendPosition position, bool showFrame, std::optional<double> customX,
               std::optional<double> customY)
        : visible(visible), position(position), showFrame(showFrame), customX(customX), customY(customY) {}

    // Where a "custom" legend goes when it was never placed by hand.
    static constexpr double standardCustomX = 0.6;
    static constexpr double standardCustomY = 0.05;
    double placedX() const { return customX.value_or(standardCustomX); }
    double placedY() const { return customY.value_or(standardCustomY); }

    static LegendSpec fromJSON(const Json& json);
    Json toJSON() const;

    friend bool operator==(const LegendSpec&, const LegendSpec&) = default;
};

}  // namespace lumetrax
