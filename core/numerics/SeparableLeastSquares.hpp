// The parameters a model enters linearly (a baseline, the amplitudes of a sum of decays or peaks),
// found by evaluating the model, and the least-squares values of those parameters for given values
// of the others. The minimiser uses them to search over the other parameters alone, which removes
// the narrow valleys an amplitude forms with its decay constant far from x = 0.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace lumetrax::Fitter {

// The model at every point for one parameter vector: out[i] = f(x_i, p).
using PointsModel = std::function<void(std::span<const double> p, std::span<double> out)>;

struct Separation {
    std::vector<std::size_t> linear;     // positions in the parameter vector, ascending
    std::vector<std::size_t> nonlinear;  // the others, ascending
};

// The parameters the model is jointly affine in around p: for each one, the model's values at
// widely spread values of it (a clamp at a bound shows as a kink) lie on a line at every point, and
// for each pair the cross difference vanishes. A parameter whose model is not finite at one of
// those values counts as nonlinear. Each parameter is moved in steps of its own size; one at 0 in
// steps of scales[k] when given (its reach: the change that moves the model by the data's size).
Separation separate(const PointsModel& f, std::span<const double> p, std::size_t points,
                    std::span<const double> scales = {});

// The linear parameters solved by least squares for given values of the nonlinear ones: the model's
// columns for the linear parameters, each scaled to unit length, in a Householder QR with column
// pivoting; a column that adds nothing the others do not give (zero, or dependent to rounding)
// keeps its parameter at the reference value.
class Projection {
public:
    // `scales` as for separate(): the size a linear parameter at 0 in the reference is taken at.
    Projection(PointsModel f, std::span<const double> y, Separation separation, std::span<const double> reference,
               std::span<const double> scales = {});

    // The full parameter vector for nonlinear values b (in the order of Separation::nonlinear) with
    // the linear ones solved, and the model's values there; false when the model is not finite.
    bool solve(std::span<const double> b, std::vector<double>& full, std::span<double> fitted);

    const Separation& separation() const { return separation_; }

private:
    PointsModel f_;
    std::span<const double> y_;
    Separation separation_;
    std::vector<double> reference_;
    std::vector<double> units_;                 // per linear parameter: the value its column is taken at
    std::vector<std::vector<double>> columns_;  // scratch, one per linear parameter
    std::vector<double> base_, rhs_;
};

}  // namespace lumetrax::Fitter
