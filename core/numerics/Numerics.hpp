// Numerical kernels shared by the fitters, baselines, peak search and the curve analyses: a dense
// linear solver and inverse, least-squares polynomials, smoothing, median and mean, a derivative
// that tolerates uneven steps, a running trapezoid integral and the unit text of a derivative.
// Nothing here throws: bad or insufficient input gives no value, NaN or an empty result.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/AnalysisEnums.hpp"
#include "core/numerics/CurveCells.hpp"

namespace lumetrax::Numerics {

// The curve kernels below also come in a form over a complete curve's cells (CurveCells): the same
// values bit for bit, as the cells of an aligned result column; none when a row has no point.

// Rows of a square matrix; callers guarantee n rows of n entries.
using Matrix = std::vector<std::vector<double>>;

// x with A·x = b by Gaussian elimination with partial pivoting. No value when b is empty, when A
// does not have as many rows as b has entries, when a pivot falls below 1e-14 of A's largest
// entry, or when the solution is not finite.
std::optional<std::vector<double>> solve(const Matrix& a, std::span<const double> b);

// The inverse by Gauss-Jordan elimination; no value for an empty or singular matrix.
std::optional<Matrix> invert(const Matrix& a);

// Coefficients c0 … c_order (constant first) of the least-squares polynomial through the pairs,
// from the normal equations; no value when they are singular.
std::optional<std::vector<double>> polyFitNormal(std::span<const double> t, std::span<const double> y, int order);

// One local least-squares polynomial per point, evaluated at that point; the windows near the ends
// are shifted inwards rather than shortened. Fewer than three values come back unchanged.
std::vector<double> savitzkyGolay(std::span<const double> values, int window, int order);
std::optional<CellColumn> savitzkyGolay(const CurveCells& curve, int window, int order);

// Mean over a window truncated at the ends (an even window acts like the next odd one).
std::vector<double> movingAverage(std::span<const double> values, int window);
std::optional<CellColumn> movingAverage(const CurveCells& curve, int window);

// `maximum`: divided by the largest magnitude (signs kept; unchanged when all are 0).
// `minMax`: mapped onto 0 … 1 (all 0 when every value is the same).
std::vector<double> normalize(std::span<const double> values, NormalizeMode mode);
std::optional<CellColumn> normalize(const CurveCells& curve, NormalizeMode mode);

// 0 for an empty input. NaN values sort after every number.
double median(std::span<const double> values);
double mean(std::span<const double> values);

// dy/dx by central differences (one-sided at the ends); NaN wherever the difference would span
// a repeated x, a step against the direction of the data or a gap far narrower than typical.
std::vector<double> derivative(std::span<const double> x, std::span<const double> y);
std::optional<CellColumn> derivative(const CurveCells& curve);

struct CumulativeIntegral {
    std::vector<double> cumulative;
    double total = 0;
};

// Signed running trapezoid area, starting at 0.
CumulativeIntegral cumulativeIntegral(std::span<const double> x, std::span<const double> y);

struct CellIntegral {
    CellColumn cumulative;
    double total = 0;
};
std::optional<CellIntegral> cumulativeIntegral(const CurveCells& curve);

// The unit of dy/dx from the units of y and x: "mV", "s" → "mV/s"; "", "s" → "1/s";
// "mol/L", "min" → "(mol/L)/min".
std::string derivativeUnits(std::string_view yUnits, std::string_view xUnits);

}  // namespace lumetrax::Numerics
