// Inset: another graph of the project drawn inside a graph's plot area, placed in fractions of it.
#pragma once

#include "core/model/Coding.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

struct Inset {
    Uuid id;
    Uuid graphID;  // a graph that is missing, or is the host itself, stays stored and is not drawn
    // Fractions of the host's plot area, from its top-left corner, y growing downwards. Not clamped:
    // values outside 0...1 put the inset partly or wholly outside the plot area.
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    Inset() = default;
    Inset(Uuid id, Uuid graphID, double x, double y, double width, double height)
        : id(id), graphID(graphID), x(x), y(y), width(width), height(height) {}

    struct Frame {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        friend bool operator==(const Frame&, const Frame&) = default;
    };

    // The rectangle the inset occupies in a plot area with top-left corner (left, top) and size W x H.
    Frame frame(double left, double top, double plotWidth, double plotHeight) const {
        return {left + x * plotWidth, top + y * plotHeight, width * plotWidth, height * plotHeight};
    }

    static Inset fromJSON(const Json& json);
    Json toJSON() const;

    friend bool operator==(const Inset&, const Inset&) = default;
};

}  // namespace lumetrax
