// TopAxis: a second horizontal scale along the top of the plot area, converted from the X axis.
#pragma once

#include <optional>
#include <string>

#include "core/model/AxisTransform.hpp"
#include "core/model/Coding.hpp"

namespace lumetrax {

struct TopAxis {
    AxisTransform transform = AxisTransform::same;
    std::string title;  // label markup

    TopAxis() = default;
    // Without a title the conversion's default title is taken; a given title, even empty, is kept.
    explicit TopAxis(AxisTransform transform, std::optional<std::string> title = std::nullopt)
        : transform(transform), title(title ? std::move(*title) : std::string(defaultTitle(transform))) {}

    // A stored title is kept as read, never replaced by the default.
    static TopAxis fromJSON(const Json& json);
    Json toJSON() const;

    friend bool operator==(const TopAxis&, const TopAxis&) = default;
};

}  // namespace lumetrax
