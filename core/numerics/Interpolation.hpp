// Interpolation of scattered (x, y) samples: cleaning and merging of the samples, piecewise-linear
// interpolation, the natural cubic spline, the monotone cubic Hermite spline (PCHIP), and one entry
// point that evaluates a curve at many query points by a chosen method.
#pragma once

#include <span>
#include <vector>

#include "core/model/AnalysisEnums.hpp"

namespace lumetrax::Interpolation {

// Samples ready for interpolation: finite, strictly increasing x, one y per x.
struct Prepared {
    std::vector<double> x;
    std::vector<double> y;
};

// A piecewise cubic through knots. With `hermite` false, `m` holds the second derivatives at the
// knots (a cubic spline); with `hermite` true, the first derivatives (a cubic Hermite interpolant).
struct Spline {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> m;
    bool hermite = false;

    // Outside the knots the cubic of the first or last interval continues. One knot gives its
    // value everywhere; no values give NaN.
    double value(double at) const;
};

// The pairs up to the shorter of x and y with both members finite, sorted by x (stably), each run
// of equal x merged into one point whose y is the mean of the run.
Prepared prepared(std::span<const double> x, std::span<const double> y);

// Piecewise-linear value at `at` through knots x (increasing). Without `extrapolate` a query
// beyond an end gives that end's value; with it, the line of the end interval continues.
// No knots give NaN, one knot its value.
double linear(std::span<const double> x, std::span<const double> y, double at, bool extrapolate);

// The natural cubic spline (zero second derivative at both ends) through strictly increasing
// knots; two knots or fewer give the straight line.
Spline naturalSpline(std::span<const double> x, std::span<const double> y);

// The monotone piecewise cubic Hermite interpolant (Fritsch-Carlson slopes with Brodlie's
// weights), the end slopes being the one-sided secants.
Spline pchip(std::span<const double> x, std::span<const double> y);

// The curve through the prepared samples by `method`, at every query point, in query order.
// Queries beyond the data (by more than a relative 1e-12 of the end x) give NaN, as does every
// query when fewer than two distinct x remain.
std::vector<double> evaluate(InterpolationMethod method, std::span<const double> x, std::span<const double> y,
                             std::span<const double> at);

}  // namespace lumetrax::Interpolation
