// The colour-map stop tables and their linear interpolation.
#include "core/model/ColorMap.hpp"

#include <cmath>

namespace lumetrax {

namespace {

// Maps a number to a colour by linear interpolation in fixed stop tables, one per colour map. The
// stops carry no positions: they are spread evenly over 0 to 1, so adding or removing one shifts
// where the others fall. rgb() fetches its table through colorMapStops() and adapts to its length,
// which is why tables of 2, 9 and 11 stops can share the same arithmetic.
constexpr std::array<ColorMapRGB, 11> viridis{{
    {0.267, 0.005, 0.329},
    {0.283, 0.141, 0.458},
    {0.254, 0.265, 0.53},
    {0.207, 0.372, 0.553},
    {0.164, 0.471, 0.558},
    {0.128, 0.567, 0.551},
    {0.135, 0.659, 0.518},
    {0.267, 0.749, 0.441},
    {0.478, 0.821, 0.318},
    {0.741, 0.873, 0.15},
    {0.993, 0.906, 0.144},
}};

constexpr std::array<ColorMapRGB, 11> inferno{{
    {0.001, 0.0, 0.014},
    {0.087, 0.045, 0.225},
    {0.258, 0.039, 0.406},
    {0.416, 0.09, 0.433},
    {0.578, 0.148, 0.404},
    {0.735, 0.216, 0.33},
    {0.865, 0.317, 0.226},
    {0.954, 0.469, 0.098},
    {0.987, 0.645, 0.04},
    {0.964, 0.844, 0.273},
    {0.988, 0.998, 0.645},
}};

constexpr std::array<ColorMapRGB, 11> plasma{{
    {0.05, 0.03, 0.528},
    {0.254, 0.014, 0.615},
    {0.417, 0.001, 0.658},
    {0.562, 0.051, 0.642},
    {0.692, 0.165, 0.565},
    {0.798, 0.28, 0.47},
    {0.881, 0.393, 0.383},
    {0.949, 0.517, 0.295},
    {0.988, 0.652, 0.211},
    {0.988, 0.809, 0.145},
    {0.94, 0.975, 0.131},
}};

// With nine stops the neutral grey sits at index 4, so a value of 0.5 lands exactly on it (0.5 * 8
// = 4).
constexpr std::array<ColorMapRGB, 9> coolwarm{{
    {0.23, 0.299, 0.754},
    {0.408, 0.537, 0.902},
    {0.6, 0.729, 0.969},
    {0.779, 0.851, 0.952},
    {0.866, 0.866, 0.866},
    {0.961, 0.773, 0.678},
    {0.957, 0.604, 0.482},
    {0.871, 0.384, 0.302},
    {0.706, 0.016, 0.15},
}};

constexpr std::array<ColorMapRGB, 9> rainbow{{
    {0.0, 0.0, 0.5},
    {0.0, 0.0, 1.0},
    {0.0, 0.5, 1.0},
    {0.0, 1.0, 1.0},
    {0.5, 1.0, 0.5},
    {1.0, 1.0, 0.0},
    {1.0, 0.5, 0.0},
    {1.0, 0.0, 0.0},
    {0.5, 0.0, 0.0},
}};

constexpr std::array<ColorMapRGB, 2> grayscale{{
    {0.0, 0.0, 0.0},
    {1.0, 1.0, 1.0},
}};

}  // namespace

// The span refers to a table with static storage, so it stays valid after the call.
std::span<const ColorMapRGB> colorMapStops(ColorMap map) {
    switch (map) {
        case ColorMap::viridis:
            return viridis;
        case ColorMap::inferno:
            return inferno;
        case ColorMap::plasma:
            return plasma;
        case ColorMap::coolwarm:
            return coolwarm;
        case ColorMap::rainbow:
            return rainbow;
        case ColorMap::grayscale:
            return grayscale;
    }
    // Reached only when map holds none of the listed enumerators; rgb() still gets a usable table.
    return viridis;
}

ColorMapRGB rgb(ColorMap map, double value) {
    const auto stops = colorMapStops(map);
    // Positive infinity also gives the first colour, not the last. This must come before the cast
    // below, which is undefined for NaN.
    if (!std::isfinite(value)) return stops.front();
    const double v = value <= 0 ? 0.0 : (value > 1 ? 1.0 : value);
    // Needs at least two stops: with one, last - 1 would wrap around as an unsigned value.
    const std::size_t last = stops.size() - 1;
    const double t = v * static_cast<double>(last);
    // The top value uses the last segment with f = 1 rather than indexing past the end.
    std::size_t i = static_cast<std::size_t>(t);  // t ≥ 0: truncation is floor
    if (i > last - 1) i = last - 1;
    // For viridis at 0.25, t is 2.5, i is 2 and f is 0.5: halfway between stops 2 and 3, with red
    // 0.2305.
    const double f = t - static_cast<double>(i);
    const ColorMapRGB& lo = stops[i];
    const ColorMapRGB& hi = stops[i + 1];
    return {lo.red + f * (hi.red - lo.red), lo.green + f * (hi.green - lo.green), lo.blue + f * (hi.blue - lo.blue)};
}

}  // namespace lumetrax
