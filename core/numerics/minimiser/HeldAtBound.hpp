// A parameter at a bound at which the caller's model clamps it.
#pragma once

#include <cstddef>
#include <span>

#include "core/numerics/LevenbergMarquardt.hpp"

namespace lumetrax::Fitter::minimiser {

// Whether a parameter sits at or beyond a bound at which the model clamps it, and the direction
// that leads back inside (+1 from a lower bound, −1 from an upper one, 0 when the bounds leave no
// room at all).
struct Held {
    bool held = false;
    double bound = 0;
    double inward = 0;
};

inline Held heldAt(std::span<const ParameterBounds> bounds, std::size_t k, double v) {
    if (k >= bounds.size()) return {};
    const ParameterBounds& b = bounds[k];
    if (b.lower && b.upper && !(*b.lower < *b.upper)) return {true, *b.upper, 0};
    if (b.lower && v <= *b.lower) return {true, *b.lower, 1};
    if (b.upper && v >= *b.upper) return {true, *b.upper, -1};
    return {};
}

}  // namespace lumetrax::Fitter::minimiser
