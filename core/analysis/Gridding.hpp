// Gridding: the methods that turn scattered (x, y, z) points into a matrix of z values, the
// Gridder functions that do it, test for a complete lattice and write a matrix as a worksheet,
// and Grid, the matrix itself.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/Coding.hpp"
#include "core/model/Worksheet.hpp"

namespace lumetrax {

enum class Gridding { regular, binAverage, inverseDistance, triangulation };

template <>
struct EnumStrings<Gridding> {
    static constexpr std::array<std::string_view, 4> names{"regular", "binAverage", "inverseDistance", "triangulation"};
};

// Ascending x-axis and y-axis values and z[i][j], the value at (x[i], y[j]) or none.
struct Grid {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<std::vector<std::optional<double>>> z;
    // Set only when the points were refused rather than too few: the message to show instead of
    // "Not enough data points." (the grid is empty then).
    std::optional<std::string> refusal;

    bool empty() const { return x.empty(); }
    friend bool operator==(const Grid&, const Grid&) = default;
};

namespace Gridder {

// The message of a refused regular grid.
inline constexpr std::string_view kNotALattice =
    "The points do not lie on a regular grid. Choose another gridding method.";

// True when the finite (x, y) pairs (more than three) form a complete lattice of distinct points,
// coordinates compared at nine decimal places.
bool isRegular(const std::vector<double>& x, const std::vector<double>& y);

// Grids the points whose three values are finite. nx and ny are the node counts of the axes for
// every method but regular, which takes the distinct values (nine decimal places) as its axes.
// Fewer than three points, no extent in x or in y, or nx or ny below 2 give an empty grid.
// The regular method refuses points with more than four lattice nodes per point (scattered
// points would need a node for every pair of distinct x and y): an empty grid with its refusal.
Grid grid(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z, Gridding method,
          int nx, int ny);
// grid over cells as a worksheet holds them: an empty cell leaves its point out as NaN does, and
// the cells are read in place, chunk by chunk, rather than copied into numbers or one block first.
Grid gridCells(const Cells& x, const Cells& y, const Cells& z, Gridding method, int nx, int ny);

// A worksheet of the grid: column A holds the x axis, then one column per y value.
Worksheet worksheet(const Grid& grid, const std::string& name, const std::string& xName, const std::string& yName,
                    const std::string& zName, const std::string& zUnits);

}  // namespace Gridder

}  // namespace lumetrax
