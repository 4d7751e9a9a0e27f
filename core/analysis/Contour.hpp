// Contour: evenly spaced contour levels and the marching-squares segments of one level over a
// grid of values, for drawing contour lines over heat maps.
#pragma once

#include <optional>
#include <vector>

namespace lumetrax::Contour {

struct Segment {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    friend bool operator==(const Segment&, const Segment&) = default;
};

// count levels strictly between zMin and zMax, evenly spaced; none when count ≤ 0 or
// zMin ≥ zMax.
std::vector<double> levels(double zMin, double zMax, int count);

// The unjoined segments of the level, cell by cell (x outer, y inner). z[i][j] is the value at
// (x[i], y[j]); cells with a missing corner are left out. A saddle cell is resolved by its centre
// value: above the level joins the two corners above it. A value equal to the level counts as
// below. Mismatched or too small grids give nothing.
std::vector<Segment> segments(const std::vector<double>& x, const std::vector<double>& y,
                              const std::vector<std::vector<std::optional<double>>>& z, double level);

// The segments of each of `levels` as segments() finds them one by one, in one pass over the grid.
std::vector<std::vector<Segment>> segments(const std::vector<double>& x, const std::vector<double>& y,
                                           const std::vector<std::vector<std::optional<double>>>& z,
                                           const std::vector<double>& levels);

}  // namespace lumetrax::Contour
