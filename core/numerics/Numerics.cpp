// Dense linear algebra, polynomial least squares, smoothers and the curve kernels of Numerics.hpp.
#include "core/numerics/Numerics.hpp"

#include "core/model/HugePages.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/model/UnicodeText.hpp"
#include "core/numerics/NotANumber.hpp"

namespace lumetrax::Numerics {

namespace {

double largestMagnitude(const Matrix& a) {
    double scale = 0;
    for (const auto& row : a)
        for (double v : row) scale = std::max(scale, std::fabs(v));
    return scale;
}

// Row j ≥ i with the largest |a[j][i]|; the first one wins a tie.
std::size_t pivotRow(const Matrix& a, std::size_t i) {
    std::size_t best = i;
    double magnitude = std::fabs(a[i][i]);
    for (std::size_t j = i + 1; j < a.size(); ++j) {
        double m = std::fabs(a[j][i]);
        if (m > magnitude) {
            magnitude = m;
            best = j;
        }
    }
    return best;
}

// Sum over k of t_k^j and y_k·t_k^j, the normal equations of a polynomial of m coefficients.
void accumulateNormal(std::span<const double> t, std::span<const double> y, std::size_t m, Matrix& n,
                      std::vector<double>& r, std::vector<double>& powers) {
    std::size_t count = std::min(t.size(), y.size());
    for (std::size_t i = 0; i < count; ++i) {
        double p = 1;
        for (std::size_t e = 0; e < powers.size(); ++e) {
            powers[e] = p;
            p *= t[i];
        }
        for (std::size_t j = 0; j < m; ++j) {
            for (std::size_t k = 0; k < m; ++k) n[j][k] += powers[j + k];
            r[j] += y[i] * powers[j];
        }
    }
}

// Savitzky-Golay by its definition: the constant term of a least-squares fit whose abscissae put
// the point being smoothed at 0. Used where the window is shifted against the ends.
double localFitAt(std::span<const double> values, std::size_t i, std::size_t start, std::size_t w, double h,
                  int order) {
    std::vector<double> t(w);
    for (std::size_t k = 0; k < w; ++k) t[k] = (static_cast<double>(start + k) - static_cast<double>(i)) / h;
    auto c = polyFitNormal(t, values.subspan(start, w), order);
    return c ? (*c)[0] : values[i];
}

}  // namespace

std::optional<std::vector<double>> solve(const Matrix& matrix, std::span<const double> rhs) {
    std::size_t n = rhs.size();
    if (n == 0 || matrix.size() != n) return std::nullopt;
    for (const auto& row : matrix)
        if (row.size() < n) return std::nullopt;
    Matrix a = matrix;
    std::vector<double> b(rhs.begin(), rhs.end());
    double scale = largestMagnitude(a);
    double tolerance = scale > 1e-300 ? scale * 1e-14 : 1e-314;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t p = pivotRow(a, i);
        if (!(std::fabs(a[p][i]) > tolerance)) return std::nullopt;
        std::swap(a[i], a[p]);
        std::swap(b[i], b[p]);
        for (std::size_t j = i + 1; j < n; ++j) {
            double f = a[j][i] / a[i][i];
            if (f == 0) continue;
            for (std::size_t k = i; k < n; ++k) a[j][k] -= f * a[i][k];
            b[j] -= f * b[i];
        }
    }
    std::vector<double> x(n);
    for (std::size_t k = n; k-- > 0;) {
        double sum = b[k];
        for (std::size_t l = k + 1; l < n; ++l) sum -= a[k][l] * x[l];
        x[k] = sum / a[k][k];
    }
    for (double v : x)
        if (!std::isfinite(v)) return std::nullopt;
    return x;
}

std::optional<Matrix> invert(const Matrix& matrix) {
    std::size_t n = matrix.size();
    if (n == 0) return std::nullopt;
    for (const auto& row : matrix)
        if (row.size() < n) return std::nullopt;
    Matrix a = matrix;
    for (auto& row : a) row.resize(n);
    Matrix inverse(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) inverse[i][i] = 1;
    double scale = largestMagnitude(a);
    // One decade tighter than solve(): the fitters invert matrices that solve() has just accepted.
    double tolerance = scale > 1e-300 ? scale * 1e-15 : 1e-315;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t p = pivotRow(a, i);
        if (!(std::fabs(a[p][i]) > tolerance)) return std::nullopt;
        std::swap(a[i], a[p]);
        std::swap(inverse[i], inverse[p]);
        double pivot = a[i][i];
        for (std::size_t k = 0; k < n; ++k) {
            a[i][k] /= pivot;
            inverse[i][k] /= pivot;
        }
        for (std::size_t l = 0; l < n; ++l) {
            if (l == i) continue;
            double d = a[l][i];
            if (d == 0) continue;
            for (std::size_t k = 0; k < n; ++k) {
                a[l][k] -= d * a[i][k];
                inverse[l][k] -= d * inverse[i][k];
            }
        }
    }
    return inverse;
}

std::optional<std::vector<double>> polyFitNormal(std::span<const double> t, std::span<const double> y, int order) {
    if (order < 0) return std::nullopt;
    std::size_t m = static_cast<std::size_t>(order) + 1;
    Matrix n(m, std::vector<double>(m, 0.0));
    std::vector<double> r(m, 0.0);
    std::vector<double> powers(2 * m - 1);
    accumulateNormal(t, y, m, n, r, powers);
    return solve(n, r);
}

namespace {

// Result lists of a million points and more are filled on huge pages: on fresh memory a page fault
// per 4 KiB costs more than the arithmetic of these one-pass routines.
std::vector<double> copiedOntoHugePages(std::span<const double> values) {
    std::vector<double> out = reservedForFilling<double>(values.size());
    out.insert(out.end(), values.begin(), values.end());
    return out;
}

}  // namespace

namespace {

// What every Savitzky-Golay run over n values shares: the window as adjusted, and the weights
// that give a centred window's fit. No plan when the values come back unchanged.
struct SavitzkyGolayPlan {
    std::size_t w = 0, half = 0;
    double h = 0;
    int fitOrder = 0;
    bool centredFits = false;  // false: the centred fit is singular and centred points keep their values
    std::vector<double> weights;
};

std::optional<SavitzkyGolayPlan> savitzkyGolayPlan(std::size_t n, int window, int order) {
    if (n <= 2) return std::nullopt;
    std::size_t w = static_cast<std::size_t>(std::max(window, 3)) | 1u;
    if (n < w) w = (n % 2 == 1) ? n : n - 1;
    if (w <= 2) return std::nullopt;
    SavitzkyGolayPlan plan;
    plan.w = w;
    plan.half = w / 2;
    plan.h = static_cast<double>(plan.half);
    plan.fitOrder = std::clamp(order, 0, static_cast<int>(w) - 1);

    // Every centred window has the same abscissae (k − h)/h, so its fit's constant term is one
    // fixed linear combination of the window's values: row 0 of N⁻¹ (N the normal matrix, found
    // as the solution of N·z = e0 since N is symmetric) applied to the powers of each abscissa.
    // This gives the per-point fit to rounding at a fraction of its cost.
    std::size_t m = static_cast<std::size_t>(plan.fitOrder) + 1;
    std::vector<double> t(w);
    for (std::size_t k = 0; k < w; ++k) t[k] = (static_cast<double>(k) - plan.h) / plan.h;
    Matrix normal(m, std::vector<double>(m, 0.0));
    std::vector<double> unusedRhs(m, 0.0), powers(2 * m - 1);
    accumulateNormal(t, std::vector<double>(w, 0.0), m, normal, unusedRhs, powers);
    std::vector<double> e0(m, 0.0);
    e0[0] = 1;
    std::optional<std::vector<double>> z = solve(normal, e0);
    plan.weights.assign(w, 0.0);
    plan.centredFits = z.has_value();
    if (z)
        for (std::size_t k = 0; k < w; ++k) {
            double p = 1, sum = 0;
            for (std::size_t j = 0; j < m; ++j) {
                sum += (*z)[j] * p;
                p *= t[k];
            }
            plan.weights[k] = sum;
        }
    return plan;
}

// The smoothed value of the point at the centre of `window` (w values); `weights` null when the
// centred fit is singular, which keeps every centred point's input value.
inline double centredFit(const double* weights, std::size_t w, const double* window) {
    const double own = window[w / 2];
    if (!weights) return own;
    double sum = 0;
    for (std::size_t k = 0; k < w; ++k) sum += weights[k] * window[k];
    // A non-finite input (or an overflowing sum) makes the fit itself fail, which keeps the value.
    return std::isfinite(sum) ? sum : own;
}

// The y values of rows [from, to) into `into`; false when one of those rows has no point.
bool gatherY(const CurveCells& curve, std::size_t from, std::size_t to, double* into) {
    bool complete = true;
    const std::span<const double> y = curve.yCells();
    for (std::size_t r = from; r < to; ++r) {
        const double v = y[r];
        into[r - from] = v;
        complete &= static_cast<bool>(std::isfinite(v));
    }
    if (curve.hasXCells()) {
        const std::span<const double> x = *curve.xCells();
        for (std::size_t r = from; r < to; ++r) complete &= static_cast<bool>(std::isfinite(x[r]));
    }
    return complete;
}

// Every row below rows() has a point.
bool complete(const CurveCells& curve) {
    const std::span<const double> y = curve.yCells();
    const std::size_t n = curve.rows();
    bool all = true;
    for (std::size_t r = 0; r < n; ++r) all &= static_cast<bool>(std::isfinite(y[r]));
    if (curve.hasXCells()) {
        const std::span<const double> x = *curve.xCells();
        for (std::size_t r = 0; r < n; ++r) all &= static_cast<bool>(std::isfinite(x[r]));
    }
    return all;
}

}  // namespace

std::vector<double> savitzkyGolay(std::span<const double> values, int window, int order) {
    const std::size_t n = values.size();
    const std::optional<SavitzkyGolayPlan> plan = savitzkyGolayPlan(n, window, order);
    if (!plan) return copiedOntoHugePages(values);
    const std::size_t w = plan->w, half = plan->half;

    // Filled front to back, each point written once: the first and last `half` points from fits of
    // their own, the centred ones from the weights.
    std::vector<double> out = reservedForFilling<double>(n);
    for (std::size_t i = 0; i < half; ++i) out.push_back(localFitAt(values, i, 0, w, plan->h, plan->fitOrder));
    const double* weights = plan->centredFits ? plan->weights.data() : nullptr;
    for (std::size_t i = half; i + half < n; ++i) out.push_back(centredFit(weights, w, values.data() + (i - half)));
    for (std::size_t i = n - half; i < n; ++i) out.push_back(localFitAt(values, i, n - w, w, plan->h, plan->fitOrder));
    return out;
}

std::optional<CellColumn> savitzkyGolay(const CurveCells& curve, int window, int order) {
    const std::size_t n = curve.rows();
    const std::optional<SavitzkyGolayPlan> plan = savitzkyGolayPlan(n, window, order);
    CellColumn out = reservedForFilling<std::optional<double>>(n);
    if (!plan) {
        for (std::size_t r = 0; r < n; ++r) out.push_back(resultCell(curve.y(r)));
        if (!complete(curve)) return std::nullopt;
        return out;
    }
    const std::size_t w = plan->w, half = plan->half;
    bool whole = true;

    // The windows at the ends from copies of their w values: the same fits as on the whole list,
    // whose abscissae depend only on the differences of the row numbers.
    std::vector<double> end(w);
    whole &= gatherY(curve, 0, w, end.data());
    for (std::size_t i = 0; i < half; ++i) out.push_back(resultCell(localFitAt(end, i, 0, w, plan->h, plan->fitOrder)));

    // The centred points a block at a time, from the block's values and the half windows on
    // either side gathered into a buffer that stays in the cache.
    constexpr std::size_t block = 4096;
    std::vector<double> buffer(block + w - 1);
    const double* weights = plan->centredFits ? plan->weights.data() : nullptr;
    for (std::size_t from = half; from + half < n; from += block) {
        const std::size_t to = std::min(from + block, n - half);
        whole &= gatherY(curve, from - half, to + half, buffer.data());
        const double* values = buffer.data();
        for (std::size_t i = from; i < to; ++i) out.push_back(resultCell(centredFit(weights, w, values + (i - from))));
    }

    whole &= gatherY(curve, n - w, n, end.data());
    for (std::size_t i = n - half; i < n; ++i)
        out.push_back(resultCell(localFitAt(end, i - (n - w), 0, w, plan->h, plan->fitOrder)));
    if (!whole) return std::nullopt;
    return out;
}

namespace {

// Windows of up to 2 · narrowHalf + 1 values are summed afresh.
constexpr std::size_t narrowHalf = 32;

// The means of the windows [i − half, i + half] (cut at the ends) of n values, handed to
// emit(means, count) a block at a time in order. Wider windows come from prefix sums, value(0) +
// … + value(j − 1), kept only over the rows that the blocks still to come reach, so that a long
// list needs no second list as long as itself (filling one costs a page fault per 4 KiB).
template <class Value, class Emit>
void windowMeans(std::size_t n, std::size_t half, const Value& value, const Emit& emit) {
    constexpr std::size_t block = 4096;
    if (half <= narrowHalf) {
        // Narrow windows are summed afresh, each from its own values: no long prefix sums, whose
        // differences lose the digits of data with a large constant part (10^12 + a small
        // spread), and a loop over the block for each place in the window that vectorises.
        std::vector<double> values(std::min(n, block + 2 * half));
        std::vector<double> means(std::min(n, block));
        for (std::size_t first = 0; first < n; first += block) {
            const std::size_t last = std::min(n, first + block);
            const std::size_t lowest = first > half ? first - half : 0;
            const std::size_t highest = std::min(n, last + half);
            for (std::size_t j = lowest; j < highest; ++j) values[j - lowest] = value(j);
            const std::size_t wholeFrom = std::clamp(half, first, last);
            const std::size_t wholeTo = std::clamp(n > half ? n - half : 0, wholeFrom, last);
            auto cut = [&](std::size_t i) {
                const std::size_t lo = i > half ? i - half : 0;
                const std::size_t hi = std::min(n - 1, i + half);
                double sum = 0;
                for (std::size_t k = lo; k <= hi; ++k) sum += values[k - lowest];
                means[i - first] = sum / static_cast<double>(hi - lo + 1);
            };
            for (std::size_t i = first; i < wholeFrom; ++i) cut(i);
            // means[i − first] gathers values[i − half − lowest + k] for k = 0 … 2·half.
            if (const std::size_t count = wholeTo - wholeFrom; count > 0) {
                double* m = means.data() + (wholeFrom - first);
                const double* v = values.data() + (wholeFrom - half - lowest);
                std::fill(m, m + count, 0.0);
                for (std::size_t k = 0; k <= 2 * half; ++k)
                    for (std::size_t i = 0; i < count; ++i) m[i] += v[i + k];
                const double width = static_cast<double>(2 * half + 1);
                for (std::size_t i = 0; i < count; ++i) m[i] /= width;
            }
            for (std::size_t i = wholeTo; i < last; ++i) cut(i);
            emit(means.data(), last - first);
        }
        return;
    }
    std::vector<double> prefix;  // prefix[k] holds the sum before row base + k
    prefix.reserve(std::min(n, block + 2 * half) + 2);
    prefix.push_back(0.0);
    std::size_t base = 0;
    double sum = 0;
    std::vector<double> means(std::min(n, block));
    for (std::size_t first = 0; first < n; first += block) {
        const std::size_t last = std::min(n, first + block);
        const std::size_t lowest = first > half ? first - half : 0;
        const std::size_t highest = std::min(n - 1, last - 1 + half) + 1;
        // Sums below the lowest row still needed go once they are half the list, so that the
        // list is moved a bounded number of times per row whatever the window.
        if (lowest - base > prefix.size() / 2) {
            prefix.erase(prefix.begin(), prefix.begin() + static_cast<std::ptrdiff_t>(lowest - base));
            base = lowest;
        }
        for (std::size_t j = base + prefix.size() - 1; j < highest; ++j) {
            sum += value(j);
            prefix.push_back(sum);
        }
        // The sum before row j is p[j - base].
        const double* p = prefix.data();
        auto cut = [&](std::size_t i) {
            const std::size_t lo = i > half ? i - half : 0;
            const std::size_t hi = std::min(n - 1, i + half);
            means[i - first] = (p[hi + 1 - base] - p[lo - base]) / static_cast<double>(hi - lo + 1);
        };
        // Whole windows, the same width each, in a loop without branches that vectorises; the
        // windows cut at the ends on either side of it.
        const std::size_t wholeFrom = std::clamp(half, first, last);
        const std::size_t wholeTo = std::clamp(n > half ? n - half : 0, wholeFrom, last);
        const double width = static_cast<double>(2 * half + 1);
        for (std::size_t i = first; i < wholeFrom; ++i) cut(i);
        for (std::size_t i = wholeFrom; i < wholeTo; ++i)
            means[i - first] = (p[i + half + 1 - base] - p[i - half - base]) / width;
        for (std::size_t i = wholeTo; i < last; ++i) cut(i);
        emit(means.data(), last - first);
    }
}

}  // namespace

std::vector<double> movingAverage(std::span<const double> values, int window) {
    const std::size_t n = values.size();
    if (n == 0) return {};
    const std::size_t half = static_cast<std::size_t>(std::max(0, window / 2));
    std::vector<double> out = reservedForFilling<double>(n);
    windowMeans(
        n, half, [&](std::size_t j) { return values[j]; },
        [&](const double* means, std::size_t count) { out.insert(out.end(), means, means + count); });
    return out;
}

std::optional<CellColumn> movingAverage(const CurveCells& curve, int window) {
    const std::size_t n = curve.rows();
    if (n == 0) return CellColumn();
    if (!complete(curve)) return std::nullopt;
    const std::span<const double> y = curve.yCells();
    const std::size_t half = static_cast<std::size_t>(std::max(0, window / 2));
    CellColumn out = reservedForFilling<std::optional<double>>(n);
    windowMeans(
        n, half, [&](std::size_t j) { return y[j]; },
        [&](const double* means, std::size_t count) {
            for (std::size_t k = 0; k < count; ++k) out.push_back(resultCell(means[k]));
        });
    return out;
}

std::vector<double> normalize(std::span<const double> values, NormalizeMode mode) {
    std::vector<double> out = copiedOntoHugePages(values);
    if (out.empty()) return out;
    switch (mode) {
        case NormalizeMode::maximum: {
            double largest = 0;
            for (double v : values) largest = std::max(largest, std::fabs(v));
            if (largest > 0)
                for (double& v : out) v /= largest;
            break;
        }
        case NormalizeMode::minMax: {
            double lo = values[0], hi = values[0];
            for (double v : values) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            double range = hi - lo;
            for (double& v : out) v = range > 0 ? (v - lo) / range : 0;
            break;
        }
    }
    return out;
}

std::optional<CellColumn> normalize(const CurveCells& curve, NormalizeMode mode) {
    const std::size_t n = curve.rows();
    const std::span<const double> y = curve.yCells();
    const double* x = curve.hasXCells() ? curve.xCells()->data() : nullptr;
    // The first pass finds the scale and whether every row has a point; the second writes.
    bool whole = true;
    const auto check = [&](std::size_t r, double v) {
        whole &= static_cast<bool>(std::isfinite(v));
        if (x) whole &= static_cast<bool>(std::isfinite(x[r]));
    };
    CellColumn out;
    if (n == 0) return out;
    switch (mode) {
        case NormalizeMode::maximum: {
            double largest = 0;
            for (std::size_t r = 0; r < n; ++r) {
                const double v = y[r];
                check(r, v);
                largest = std::max(largest, std::fabs(v));
            }
            if (!whole) return std::nullopt;
            out = reservedForFilling<std::optional<double>>(n);
            if (largest > 0)
                for (std::size_t r = 0; r < n; ++r) out.push_back(resultCell(y[r] / largest));
            else
                for (std::size_t r = 0; r < n; ++r) out.push_back(resultCell(y[r]));
            break;
        }
        case NormalizeMode::minMax: {
            double lo = y[0], hi = lo;
            for (std::size_t r = 0; r < n; ++r) {
                const double v = y[r];
                check(r, v);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            if (!whole) return std::nullopt;
            out = reservedForFilling<std::optional<double>>(n);
            const double range = hi - lo;
            for (std::size_t r = 0; r < n; ++r) out.push_back(resultCell(range > 0 ? (y[r] - lo) / range : 0));
            break;
        }
    }
    return out;
}

double median(std::span<const double> values) {
    if (values.empty()) return 0;
    std::vector<double> v(values.begin(), values.end());
    // A total order (NaN last) keeps the selection well defined whatever the input holds. Selecting
    // the middle element (and, for an even count, the largest below it) finds the same values a
    // full sort would, in linear time.
    const auto before = [](double a, double b) {
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
        return a < b;
    };
    const std::size_t n = v.size();
    const auto middle = v.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(v.begin(), middle, v.end(), before);
    if (n % 2 == 1) return *middle;
    return 0.5 * (*std::max_element(v.begin(), middle, before) + *middle);
}

double mean(std::span<const double> values) {
    if (values.empty()) return 0;
    double sum = 0;
    for (double v : values) sum += v;
    return sum / static_cast<double>(values.size());
}

namespace {

// The derivative of n ≥ 2 points read through x(i) and y(i), each finite result handed to
// put(i, value); points without one are not handed over.
template <class X, class Y, class Put>
void derivativeOf(std::size_t n, const X& x, const Y& y, const Put& put) {
    std::vector<double> steps, magnitudes;
    for (std::size_t k = 1; k < n; ++k) {
        double dx = x(k) - x(k - 1);
        if (std::isfinite(dx)) {
            steps.push_back(dx);
            magnitudes.push_back(std::fabs(dx));
        }
    }
    double direction = median(steps);  // 0 when there is no finite step
    double minimumStep = 0.05 * median(magnitudes);
    auto usable = [&](double dx, double intervals) {
        if (!std::isfinite(dx)) return false;
        if (direction < 0 ? !(dx < 0) : !(dx > 0)) return false;
        return std::fabs(dx) / intervals >= minimumStep;
    };

    if (usable(x(1) - x(0), 1)) put(0, (y(1) - y(0)) / (x(1) - x(0)));
    for (std::size_t i = 1; i + 1 < n; ++i) {
        double span = x(i + 1) - x(i - 1);
        if (usable(span, 2)) put(i, (y(i + 1) - y(i - 1)) / span);
    }
    if (usable(x(n - 1) - x(n - 2), 1)) put(n - 1, (y(n - 1) - y(n - 2)) / (x(n - 1) - x(n - 2)));
}

}  // namespace

std::vector<double> derivative(std::span<const double> x, std::span<const double> y) {
    std::size_t n = std::min(x.size(), y.size());
    if (n == 0) return {};
    std::vector<double> out = reservedForFilling<double>(n);
    out.resize(n, kNaN);
    if (n == 1) return out;
    derivativeOf(
        n, [x](std::size_t i) { return x[i]; }, [y](std::size_t i) { return y[i]; },
        [&out](std::size_t i, double v) { out[i] = v; });
    return out;
}

std::optional<CellColumn> derivative(const CurveCells& curve) {
    const std::size_t n = curve.rows();
    if (!complete(curve)) return std::nullopt;
    CellColumn out = reservedForFilling<std::optional<double>>(n);
    out.resize(n);
    if (n < 2) return out;
    const std::span<const double> y = curve.yCells();
    const auto put = [&out](std::size_t i, double v) { out[i] = resultCell(v); };
    const auto yAt = [y](std::size_t i) { return y[i]; };
    if (curve.hasXCells()) {
        const std::span<const double> x = *curve.xCells();
        derivativeOf(n, [x](std::size_t i) { return x[i]; }, yAt, put);
    } else {
        derivativeOf(n, [](std::size_t i) { return static_cast<double>(i) + 1; }, yAt, put);
    }
    return out;
}

CumulativeIntegral cumulativeIntegral(std::span<const double> x, std::span<const double> y) {
    std::size_t n = std::min(x.size(), y.size());
    CumulativeIntegral result;
    if (n == 0) return result;
    result.cumulative = reservedForFilling<double>(n);
    result.cumulative.resize(n);
    result.cumulative[0] = 0;
    for (std::size_t i = 1; i < n; ++i)
        result.cumulative[i] = result.cumulative[i - 1] + 0.5 * (y[i] + y[i - 1]) * (x[i] - x[i - 1]);
    result.total = result.cumulative[n - 1];
    return result;
}

std::optional<CellIntegral> cumulativeIntegral(const CurveCells& curve) {
    const std::size_t n = curve.rows();
    CellIntegral result;
    if (n == 0) return result;
    const std::span<const double> y = curve.yCells();
    const double* x = curve.hasXCells() ? curve.xCells()->data() : nullptr;
    const auto xAt = [x](std::size_t r) { return x ? x[r] : static_cast<double>(r) + 1; };
    result.cumulative = reservedForFilling<std::optional<double>>(n);
    double previousX = xAt(0), previousY = y[0];
    bool whole = std::isfinite(previousX) && std::isfinite(previousY);
    double sum = 0;
    result.cumulative.emplace_back(sum);
    for (std::size_t r = 1; r < n; ++r) {
        const double xv = xAt(r), yv = y[r];
        whole &= std::isfinite(xv) && std::isfinite(yv);
        sum = sum + 0.5 * (yv + previousY) * (xv - previousX);
        result.cumulative.push_back(resultCell(sum));
        previousX = xv;
        previousY = yv;
    }
    if (!whole) return std::nullopt;
    result.total = sum;
    return result;
}

std::string derivativeUnits(std::string_view yUnits, std::string_view xUnits) {
    std::string_view yu = UnicodeText::trimBlanks(yUnits);
    std::string_view xu = UnicodeText::trimBlanks(xUnits);
    if (xu.empty()) return std::string(yu);
    auto appendParenthesised = [](std::string& out, std::string_view unit) {
        bool wrap = unit.find('/') != std::string_view::npos || unit.find(' ') != std::string_view::npos;
        if (wrap) out += '(';
        out += unit;
        if (wrap) out += ')';
    };
    std::string result;
    if (yu.empty()) {
        result = "1/";
    } else {
        appendParenthesised(result, yu);
        result += '/';
    }
    appendParenthesised(result, xu);
    return result;
}

}  // namespace lumetrax::Numerics
