// Variable projection (Golub and Pereyra 1973): the linear parameters eliminated by least squares.
#include "core/numerics/SeparableLeastSquares.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumetrax::Fitter {

namespace {

// Differences this small next to the values compared are rounding.
constexpr double kAffineTolerance = 1e-9;
// Where each parameter is tried, in steps of its own size from its value: far enough apart that a
// clamp at a bound on either side lies between some of them.
constexpr double kTrials[] = {1, -7, 50};
// A unit column whose part outside the others' span is shorter than this adds nothing.
constexpr double kDependent = 1e-10;

// The size a parameter is moved by: its own value, or, for a parameter at 0, its reach (the change
// that moves the model by the data's size, from the minimiser), so that both follow the units of
// the data. Only where neither is known is it 1: the column of a parameter the model enters
// linearly is then still exact, and a nonlinear one is told apart by the trials spread 57 steps.
double stepOf(double v, std::span<const double> scales, std::size_t k) {
    const double s = std::fabs(v);
    if (s > 0 && std::isfinite(s)) return s;
    const double reach = k < scales.size() ? scales[k] : 0.0;
    return reach > 0 && std::isfinite(reach) ? reach : 1.0;
}

bool allFinite(std::span<const double> v) {
    return std::all_of(v.begin(), v.end(), [](double e) { return std::isfinite(e); });
}

// Whether c = a + t·(b − a) at every point, to rounding.
bool onLine(std::span<const double> a, std::span<const double> b, std::span<const double> c, double t) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double predicted = a[i] + t * (b[i] - a[i]);
        const double size = std::fabs(c[i]) + (1 + std::fabs(t)) * (std::fabs(a[i]) + std::fabs(b[i]));
        if (!(std::fabs(c[i] - predicted) <= kAffineTolerance * size)) return false;
    }
    return true;
}

// Σ v², computed without under- or overflow; 0 for a zero vector.
double length(std::span<const double> v) {
    double largest = 0;
    for (double e : v) largest = std::max(largest, std::fabs(e));
    if (largest == 0 || !std::isfinite(largest)) return largest;
    double sum = 0;
    for (double e : v) sum += (e / largest) * (e / largest);
    return largest * std::sqrt(sum);
}

}  // namespace

Separation separate(const PointsModel& f, std::span<const double> p, std::size_t points,
                    std::span<const double> scales) {
    const std::size_t n = p.size();
    std::vector<double> base(points), moved(points), trial(points);
    std::vector<double> q(p.begin(), p.end());
    f(q, base);
    Separation s;
    if (!allFinite(base)) {
        for (std::size_t k = 0; k < n; ++k) s.nonlinear.push_back(k);
        return s;
    }
    // The values one step along each affine parameter, for the cross differences.
    std::vector<std::vector<double>> stepped;
    for (std::size_t k = 0; k < n; ++k) {
        const double h = stepOf(p[k], scales, k);
        bool affine = true;
        q[k] = p[k] + kTrials[0] * h;
        f(q, moved);
        affine = allFinite(moved);
        for (std::size_t t = 1; affine && t < std::size(kTrials); ++t) {
            q[k] = p[k] + kTrials[t] * h;
            f(q, trial);
            affine = allFinite(trial) && onLine(base, moved, trial, kTrials[t] / kTrials[0]);
        }
        if (affine) {
            // Jointly affine with those kept so far: f(p + e_k + e_l) − f(p + e_k) − f(p + e_l) + f(p) = 0.
            for (std::size_t j = 0; affine && j < s.linear.size(); ++j) {
                const std::size_t l = s.linear[j];
                q[k] = p[k] + kTrials[0] * h;
                q[l] = p[l] + kTrials[0] * stepOf(p[l], scales, l);
                f(q, trial);
                q[l] = p[l];
                for (std::size_t i = 0; affine && i < points; ++i) {
                    const double cross = trial[i] - moved[i] - stepped[j][i] + base[i];
                    const double size =
                        std::fabs(trial[i]) + std::fabs(moved[i]) + std::fabs(stepped[j][i]) + std::fabs(base[i]);
                    affine = std::isfinite(cross) && std::fabs(cross) <= kAffineTolerance * size;
                }
            }
        }
        q[k] = p[k];
        if (affine) {
            s.linear.push_back(k);
            stepped.push_back(moved);
        } else {
            s.nonlinear.push_back(k);
        }
    }
    return s;
}

Projection::Projection(PointsModel f, std::span<const double> y, Separation separation,
                       std::span<const double> reference, std::span<const double> scales)
    : f_(std::move(f)),
      y_(y),
      separation_(std::move(separation)),
      reference_(reference.begin(), reference.end()),
      columns_(separation_.linear.size(), std::vector<double>(y.size())),
      base_(y.size()),
      rhs_(y.size()) {
    // Each column taken at the size its parameter has, so that subtracting the rest of the model
    // leaves it with the digits that matter at the data's scale.
    for (std::size_t k : separation_.linear) units_.push_back(stepOf(reference_[k], scales, k));
}

bool Projection::solve(std::span<const double> b, std::vector<double>& full, std::span<double> fitted) {
    const std::size_t m = y_.size();
    const std::size_t count = separation_.linear.size();
    full = reference_;
    for (std::size_t j = 0; j < separation_.nonlinear.size(); ++j) full[separation_.nonlinear[j]] = b[j];
    for (std::size_t k : separation_.linear) full[k] = 0;
    f_(full, base_);
    if (!allFinite(base_)) return false;
    for (std::size_t c = 0; c < count; ++c) {
        const std::size_t k = separation_.linear[c];
        full[k] = units_[c];
        f_(full, columns_[c]);
        full[k] = 0;
        for (std::size_t i = 0; i < m; ++i) columns_[c][i] = (columns_[c][i] - base_[i]) / units_[c];
        if (!allFinite(columns_[c])) return false;
    }

    // The right-hand side and the columns to unit length; a zero column is left out at once.
    for (std::size_t i = 0; i < m; ++i) rhs_[i] = y_[i] - base_[i];
    std::vector<double> scale(count);
    std::vector<std::size_t> open;  // columns not yet pivoted
    std::vector<double> coefficient(count);
    for (std::size_t c = 0; c < count; ++c) {
        coefficient[c] = reference_[separation_.linear[c]];
        scale[c] = length(columns_[c]);
        if (scale[c] > 0) {
            for (double& e : columns_[c]) e /= scale[c];
            open.push_back(c);
        } else {
            for (std::size_t i = 0; i < m; ++i) rhs_[i] -= coefficient[c] * columns_[c][i];
        }
    }

    // Householder QR with column pivoting; order[j] is the column of step j, R stored in place.
    std::vector<std::size_t> order;
    std::vector<double> v(m);
    for (std::size_t j = 0; j < m && !open.empty(); ++j) {
        std::size_t best = 0;
        double bestLength = -1;
        for (std::size_t o = 0; o < open.size(); ++o) {
            const double len = length(std::span<const double>(columns_[open[o]]).subspan(j));
            if (len > bestLength) {
                bestLength = len;
                best = o;
            }
        }
        if (!(bestLength > kDependent)) break;
        const std::size_t c = open[best];
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(best));
        // v = a − α e_j with α = −sign(a_j)|a|, so that Hv = α e_j with H = I − 2vvᵀ/vᵀv.
        const double alpha = columns_[c][j] >= 0 ? -bestLength : bestLength;
        for (std::size_t i = j; i < m; ++i) v[i] = columns_[c][i];
        v[j] -= alpha;
        double vv = 0;
        for (std::size_t i = j; i < m; ++i) vv += v[i] * v[i];
        const auto reflect = [&](std::vector<double>& a) {
            double dot = 0;
            for (std::size_t i = j; i < m; ++i) dot += v[i] * a[i];
            const double factor = 2 * dot / vv;
            for (std::size_t i = j; i < m; ++i) a[i] -= factor * v[i];
        };
        if (vv > 0) {
            for (std::size_t o : open) reflect(columns_[o]);
            reflect(rhs_);
        }
        columns_[c][j] = alpha;
        order.push_back(c);
    }
    // The columns left open depend on the pivoted ones: their parameters keep the reference.
    for (std::size_t c : open)
        for (std::size_t i = 0; i < m; ++i) rhs_[i] -= coefficient[c] * scale[c] * columns_[c][i];

    // Back substitution: R z = (Qᵀ r)[0, rank).
    const std::size_t rank = order.size();
    std::vector<double> z(rank);
    for (std::size_t j = rank; j-- > 0;) {
        double sum = rhs_[j];
        for (std::size_t l = j + 1; l < rank; ++l) sum -= columns_[order[l]][j] * z[l];
        z[j] = sum / columns_[order[j]][j];
    }
    for (std::size_t j = 0; j < rank; ++j) coefficient[order[j]] = z[j] / scale[order[j]];
    for (std::size_t c = 0; c < count; ++c) {
        if (!std::isfinite(coefficient[c])) return false;
        full[separation_.linear[c]] = coefficient[c];
    }
    // The model at the solution itself, so the values are those the full search will see there.
    f_(full, fitted);
    return allFinite(fitted);
}

}  // namespace lumetrax::Fitter
