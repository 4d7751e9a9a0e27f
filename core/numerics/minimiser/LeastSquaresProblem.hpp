// The data, the model and every pass of the model over the data: sums of squares, Jacobians (exact,
// or forward and central differences with steps in each parameter's own units), the normal
// equations, spread over helper threads when the points are many. A model with exact partials
// gives the normal equations in the same pass as its partials, block by block, and its Jacobian is
// written out only where something reads it whole.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/model/OnThreads.hpp"
#include "core/model/TaskControl.hpp"
#include "core/numerics/PointPasses.hpp"
#include "core/numerics/LevenbergMarquardt.hpp"
#include "core/numerics/minimiser/Constants.hpp"
#include "core/numerics/minimiser/HelperThreads.hpp"
#include "core/numerics/minimiser/NormalSums.hpp"

namespace lumetrax::Fitter::minimiser {

// Buffers sized once per call, so the serial loops over the points allocate nothing. With many
// points the model passes and the sums of the normal equations are spread over threads; each value
// is computed as the serial loop computes it and every sum runs in an order fixed by the points
// alone (NormalSums), so the threads change no result.
class LeastSquaresProblem {
public:
    LeastSquaresProblem(std::span<const double> x, std::span<const double> y, std::size_t n, const RunModel& f,
                        bool threaded)
        : x_(x.first(std::min(x.size(), y.size()))),
          y_(y.first(x_.size())),
          n_(n),
          f_(f),
          memo_(static_cast<bool>(f.shifted)),
          jacobian_(std::make_shared<Buffer>()),
          shifted_(n),
          reach_(n, std::numeric_limits<double>::quiet_NaN()),
          ordinateSquares_(PointPasses::sum(y_.size(), [this](std::size_t i) { return y_[i] * y_[i]; })),
          dataSize_(ordinateSquares_ > 0x1p-960 && ordinateSquares_ < 0x1p960
                        ? std::sqrt(ordinateSquares_ / static_cast<double>(y_.size()))
                        : rms(y_, 0.0)) {
        std::size_t threads = 1;
        if (threaded) {
            // The processors this process may run on, whatever else the machine is doing: a helper
            // that gets no processor only leaves its piece to this thread (HelperThreads). The
            // seam's limit, where set, is taken as it stands.
            const std::size_t limit = threadLimit().load();
            threads = limit > 0 ? std::min(limit, pieceCount())
                                : std::clamp<std::size_t>(x_.size() / kPointsPerThread, 1,
                                                          std::min(usableProcessors(), kMaxThreads));
        }
        if (threads > 1) runner_.emplace(threads - 1);
    }

    std::size_t pointCount() const { return x_.size(); }

    // The forward-difference step of parameter k at value v: kStepShare of the larger of |v| and a
    // kReachShare of the parameter's reach (see kReachShare), with no absolute floor, so that a
    // parameter in other units gets the step in those units. 0 when neither is known (v = 0 before
    // any Jacobian has shown the reach): formJacobian probes the reach first.
    double stepFor(std::size_t k, double v) const {
        return stepWithReach(k, v, k < reach_.size() && std::isfinite(reach_[k]) ? reach_[k] : 0.0);
    }

    // The same step for a given reach.
    double stepWithReach(std::size_t k, double v, double reach) const {
        // A parameter the data hardly determine (an exponent whose term has died away) has a reach
        // far beyond any size it takes: its size at the start bounds the floor then.
        if (k < start_.size() && start_[k] != 0 && std::isfinite(start_[k]))
            reach = std::min(reach, std::fabs(start_[k]));
        return kStepShare * std::max(std::fabs(v), kReachShare * reach);
    }

    // The starting values of the first search, whose sizes bound the floors of the steps.
    void setStart(std::span<const double> p0) { start_.assign(p0.begin(), p0.end()); }

    // A model that gives its values only over all the points at once (the reduced model of the
    // second run, whose linear parameters are solved over all of them): no central Jacobian, which
    // samples a few points, is taken of it.
    void valuesOnlyTogether() { together_ = true; }
    bool centrable() const { return !exact() && !together_; }

    // Whether the model gives its Jacobian exactly (no differences are taken, none are centred).
    bool exact() const { return static_cast<bool>(f_.gradient); }

    // The steps of the Jacobian held (its forward differences), for the central ones of the result.
    std::span<const double> steps() const { return steps_; }

    // Per parameter, the change that moves the model by the data's size, as far as known (NaN where not).
    const std::vector<double>& reach() const { return reach_; }

    // The rms of the ordinates: the data's own size, in the units of y. Where every ordinate is 0,
    // the rms of the model's values at the start takes its place, and where those are 0 too, 1 (the
    // fit is then exact at once and no step is taken).
    double dataSize() const { return dataSize_; }

    // S(p), leaving f(x_i, p) in values[0, m) followed, when the model keeps one, by its memo of
    // the same points in values[m, 2m).
    double sumOfSquares(std::span<const double> p, Buffer& values) {
        const std::size_t m = x_.size();
        ++passes_;
        values.resize(memo_ ? 2 * m : m);
        double s = 0;
        if (!threaded()) {
            f_.values(x_, p, std::span<double>(values).first(m), std::span<double>(values).subspan(m));
            s = squaresOf(values);
        } else {
            // Each piece's sum with its values, the pieces' sums added in their order as squaresOf does.
            std::vector<double> squares(pieceCount());
            sharePieces([&](std::size_t piece) {
                const auto [begin, count] = pieceBounds(piece);
                f_.values(x_.subspan(begin, count), p, std::span<double>(values).subspan(begin, count),
                          memo_ ? std::span<double>(values).subspan(m + begin, count) : std::span<double>());
                squares[piece] = pieceSquares(values.data(), piece);
            });
            for (double piece : squares) s += piece;
        }
        if (!(dataSize_ > 0)) dataSize_ = rms(std::span<const double>(values).first(m), 1.0);
        return s;
    }

    // Whether a trial's sum can come with its Jacobian in the same pass (below).
    // A model's memo serves only the difference quotients of `shifted`, which exact derivatives
    // never take: the memo half of the values is left as it is.
    bool jacobianWithSum() const { return static_cast<bool>(f_.valuesAndGradient) && exact(); }

    // S(p) as sumOfSquares gives it, from the one pass that also gives the sums of the normal
    // equations at p, which are held aside: formJacobian at the same p then takes them instead of
    // a pass of its own. The model's values are written to `values` where one is given; without
    // one they live only block by block in the cache, and the pass reads the points alone (no
    // buffer as large as the data is filled, nor its pages faulted in). roundingOfLastSum() then
    // tells what roundingOfSum would of those values.
    double sumOfSquaresWithJacobian(std::span<const double> p, Buffer* values) {
        const std::size_t m = x_.size();
        ++passes_;
        TaskControl::check();
        // Every ordinate 0: the data's size comes from the model's values, which are then kept.
        Buffer own;
        if (!values && !(dataSize_ > 0)) values = &own;
        if (values) values->resize(memo_ ? 2 * m : m);
        pendingSums_ = fusedPass(p, nullptr, values ? values->data() : nullptr);
        lastRounding_ = 2 * std::numeric_limits<double>::epsilon() * pendingSums_.back();
        pendingSums_.pop_back();
        pendingAt_.assign(p.begin(), p.end());
        if (!(dataSize_ > 0)) dataSize_ = rms(std::span<const double>(*values).first(m), 1.0);
        return pendingSums_[0];
    }

    // roundingOfSum of the values of the last sumOfSquaresWithJacobian, summed piece by piece.
    double roundingOfLastSum() const { return lastRounding_; }

    // Forward differences against the values at p, which the caller already holds (with the memo,
    // from sumOfSquares at the same p). The divisor is the step itself, not the difference of the
    // two parameter values. A model with exact derivatives needs no values held (`values` null):
    // its pass then takes them at p itself.
    void formJacobian(std::span<const double> p, const Buffer* held) {
        if (!exact()) {
            formDifferences(p, *held);
            return;
        }
        ++jacobianCount_;
        // The Jacobian is held as the point it was taken at and the sums of its normal
        // equations; it is written out only where something reads it (materialise).
        if (!pendingAt_.empty() && std::equal(p.begin(), p.end(), pendingAt_.begin(), pendingAt_.end())) {
            // Taken with the sum at this very p.
            heldSums_.swap(pendingSums_);
        } else {
            ++passes_;
            TaskControl::check();
            heldSums_ = fusedPass(p, held ? held->data() : nullptr, nullptr);
            heldSums_.pop_back();
        }
        pendingAt_.clear();
        heldAt_.assign(p.begin(), p.end());
        held_ = true;
        sumsValid_ = true;
        // The reach only gives the scales of the stop tests here (no differences are taken):
        // the first Jacobian's serves.
        if (jacobianCount_ == 1 || std::any_of(reach_.begin(), reach_.end(), [](double r) { return std::isnan(r); }))
            learnReach();
    }

    // formJacobian of a model without exact derivatives.
    void formDifferences(std::span<const double> p, const Buffer& values) {
        ++jacobianCount_;
        jacobian_->resize(x_.size() * n_);
        steps_.assign(n_, 0.0);
        // Whether a parameter's step came from its reach (it is small next to it), which was
        // learnt at another point and is checked against its column here.
        std::vector<bool> fromReach(n_, false);
        for (std::size_t k = 0; k < n_; ++k) {
            steps_[k] = stepFor(k, p[k]);
            fromReach[k] = steps_[k] > kStepShare * std::fabs(p[k]);
            if (!(steps_[k] > 0) || !std::isfinite(steps_[k])) steps_[k] = probeStep(p, values, k, 1);
        }
        if (!threaded()) {
            differences(p, values, 1, {}, *jacobian_);
        } else {
            auto jacobian = std::make_shared<Buffer>(x_.size() * n_);
            differences(p, values, 1, {}, *jacobian);
            jacobian_ = std::move(jacobian);
        }
        for (std::size_t k = 0; k < n_; ++k)
            if (fromReach[k]) settleColumn(p, values, k);
        learnReach();
    }

    // Column k again, until the reach it shows gives the step it was taken with (within a factor
    // of 2): a reach learnt elsewhere may be far off here (an amplitude under exp(−k·x) far from
    // x = 0 changes its reach by decades when k moves). A step much larger than the reach moves
    // the model by about the data's size, so its column shows a reach about the step, and each
    // round shrinks it by kStepShare·kReachShare; a step too small shows the reach at once. A
    // column of zeros (a parameter clamped at a bound) is left as it is.
    void settleColumn(std::span<const double> p, const Buffer& values, std::size_t k) {
        const std::size_t m = x_.size();
        const std::span<double> column = std::span<double>(*jacobian_).subspan(k * m, m);
        const std::span<const double> memo = std::span<const double>(values).subspan(m);
        double h = steps_[k];
        for (int round = 0; round < kReachProbes; ++round) {
            const double size = rms(column, 0.0);
            if (size == 0) return;
            double next = h * kProbeShrink;  // no finite column: a smaller step
            if (std::isfinite(size)) {
                next = stepWithReach(k, p[k], dataSize_ / size);
                if (next < 2 * h && h < 2 * next) break;
            }
            h = next;
            TaskControl::check();
            ++passes_;
            shiftedColumn(x_, p, k, h, memo, column, shifted_, scratchMemo_);
            for (std::size_t i = 0; i < m; ++i) column[i] = (column[i] - values[i]) / h;
        }
        steps_[k] = h;
    }

    // The step of parameter k at a value of 0 that nothing has given a scale yet (a coefficient
    // started at 0, a bound of 0): its reach, the change that moves the model by the data's size, is
    // measured by secants. The first probe is a step of 1, which is no scale of any unit; its only
    // use is to find one: a secant across more than the reach moves the model by about the data's
    // size, so its reach estimate is about the probe itself, and the next probe is kProbeShrink of
    // that, until two estimates agree within a factor of 2 (at once for a parameter the model
    // enters linearly, whose secant is exact at any step). A probe that gives no finite, non-zero
    // column is shrunk by kProbeShrink. The step returned is then kStepShare·kReachShare of the
    // reach found, which depends only on the model and the data in their own units. `direction`
    // −1 probes below the value (the way back inside from an upper bound).
    double probeStep(std::span<const double> p, const Buffer& values, std::size_t k, double direction) {
        const std::size_t m = x_.size();
        std::vector<double> moved(p.begin(), p.end());
        std::vector<double> column(m);
        Buffer memo(memo_ ? m : 0);
        double probe = 1, last = NAN;
        for (int round = 0; round < kReachProbes; ++round) {
            TaskControl::check();
            moved[k] = p[k] + direction * probe;
            ++passes_;
            f_.values(x_, moved, column, memo);
            for (std::size_t i = 0; i < m; ++i) column[i] = (column[i] - values[i]) / probe;
            const double size = rms(column, 0.0);
            if (!(size > 0) || !std::isfinite(size)) {
                probe *= kProbeShrink;
                continue;
            }
            const double reach = dataSize_ / size;
            if (std::isfinite(last) && reach < 2 * last && last < 2 * reach) {
                reach_[k] = reach;
                return kStepShare * kReachShare * reach;
            }
            last = reach;
            probe = std::min(probe, reach) * kProbeShrink;
        }
        // A parameter the model ignores at every probe: its column is 0 whatever the step. The
        // last probe stands for its reach, so it is not probed again.
        reach_[k] = probe / kReachShare;
        return kStepShare * probe;
    }

    // Jᵀr of the exact Jacobian at q with the residuals of the model at p (its values there held
    // in `values`, or, where null, taken again block by block by the model's values alone), into
    // g: the sums of a pass at q, which leaves the Jacobian held (and its count) as it is.
    void gradientAt(std::span<const double> q, std::span<const double> p, const Buffer* values,
                    std::vector<double>& g) {
        ++passes_;
        TaskControl::check();
        const std::vector<double> sums = fusedPass(q, values ? values->data() : nullptr, nullptr, values ? nullptr : &p);
        g.assign(n_, 0.0);
        for (std::size_t k = 0; k < n_; ++k) g[k] = sums[rowStart(k)];
    }

    // How many Jacobians have been formed: a search tells by it whether the one held is still its
    // own (the searches of the second run share this problem).
    std::uint64_t jacobianCount() const { return jacobianCount_; }

    // Passes of the model over the data so far (values, values with derivatives, one column of
    // differences each).
    int passes() const { return passes_; }

    // Turns the forward differences held at p (columns divided by `scales`) into central ones,
    // (f(p + h) − f(p − h))/2h, whose error is of the order of h² rather than h; a column with
    // keep[k] set, or whose backward values are not all finite, stays a forward difference. The
    // columns come back unscaled.
    void centreJacobian(std::span<const double> p, const Buffer& values, std::span<const double> scales,
                        const std::vector<bool>& keep) {
        ++jacobianCount_;
        const std::size_t m = x_.size();
        auto central = std::make_shared<Buffer>(*jacobian_);
        backward_.resize(m * n_);
        differences(p, values, -1, keep, backward_);
        for (std::size_t k = 0; k < n_; ++k) {
            const std::span<double> column = std::span<double>(*central).subspan(k * m, m);
            for (double& v : column) v *= scales[k];  // a power of two: exact
            if (keep[k]) continue;
            const std::span<const double> back = std::span<const double>(backward_).subspan(k * m, m);
            if (!std::all_of(back.begin(), back.end(), [](double v) { return std::isfinite(v); })) continue;
            for (std::size_t i = 0; i < m; ++i) column[i] = 0.5 * (column[i] + back[i]);
        }
        jacobian_ = std::move(central);
    }

    // For each column, the largest difference between the forward difference held (divided by
    // scales[k]) and the backward one over up to kTruncationProbePoints points spread evenly over
    // the data, halved, relative to the largest forward entry there: the share by which the
    // central difference would change the column. NaN where a backward value is not finite; 0
    // for columns with skip[k] set.
    std::vector<double> truncationShares(std::span<const double> p, const Buffer& values,
                                         std::span<const double> scales, const std::vector<bool>& skip) {
        const std::size_t m = x_.size();
        const std::size_t count = std::min(m, kTruncationProbePoints);
        std::vector<double> shares(n_, 0.0);
        if (count == 0) return shares;
        std::vector<std::size_t> at(count);
        std::vector<double> xs(count);
        for (std::size_t s = 0; s < count; ++s) {
            at[s] = count == 1 ? 0 : s * (m - 1) / (count - 1);
            xs[s] = x_[at[s]];
        }
        std::vector<double> moved(p.begin(), p.end());
        std::vector<double> out(count);
        Buffer memo(memo_ ? count : 0);
        for (std::size_t k = 0; k < n_; ++k) {
            if (k < skip.size() && skip[k]) continue;
            const double h = steps_[k];
            moved[k] = p[k] - h;
            f_.values(xs, moved, out, memo);
            moved[k] = p[k];
            double largest = 0, apart = 0;
            for (std::size_t s = 0; s < count; ++s) {
                const double forward = (*jacobian_)[k * m + at[s]] * scales[k];
                const double backward = (out[s] - values[at[s]]) / -h;
                if (!std::isfinite(backward)) {
                    apart = std::numeric_limits<double>::quiet_NaN();
                    break;
                }
                largest = std::max(largest, std::fabs(forward));
                apart = std::max(apart, std::fabs(forward - backward));
            }
            shares[k] = std::isnan(apart) ? apart : largest > 0 ? 0.5 * apart / largest : apart > 0 ? INFINITY : 0;
        }
        return shares;
    }

    // Divides each of the given columns of the Jacobian just formed by a power of two near its
    // largest entry, which is exact, and sets those divisors in `scales`. The normal matrix of an
    // amplitude multiplying exp(−x/t) far from x = 0 would otherwise fall below the smallest
    // normal double (its column is about 1e-160 at x/t = 370) and lose its digits, and a huge
    // column would overflow.
    void scaleColumns(const std::vector<std::size_t>& which, std::vector<double>& scales) {
        materialise();
        sumsValid_ = false;
        const std::size_t m = x_.size();
        Buffer& jacobian = *jacobian_;
        for (std::size_t k : which) {
            double largest = 0;
            for (std::size_t i = 0; i < m; ++i) largest = std::max(largest, std::fabs(jacobian[k * m + i]));
            if (!(largest > 0) || !std::isfinite(largest)) continue;
            int exponent = 0;
            std::frexp(largest, &exponent);
            scales[k] = std::ldexp(1.0, exponent);
            const double factor = std::ldexp(1.0, -exponent);
            if (std::isnormal(factor)) {
                for (std::size_t i = 0; i < m; ++i) jacobian[k * m + i] *= factor;
            } else {
                for (std::size_t i = 0; i < m; ++i) jacobian[k * m + i] = std::ldexp(jacobian[k * m + i], -exponent);
            }
        }
    }

    // Whether formNormal takes the sums of the pass that gave the Jacobian (and reads no values).
    bool sumsHeld() const { return held_ && sumsValid_; }

    // A = JᵀJ and g = Jᵀr over the upper triangle, then mirrored, in the order of NormalSums, so that
    // helper threads change no sum.
    void formNormal(const Buffer& values, Numerics::Matrix& a, std::vector<double>& g) {
        // Sized once; later iterations reuse the storage.
        a.resize(n_);
        for (auto& row : a) row.assign(n_, 0.0);
        g.assign(n_, 0.0);
        if (held_ && sumsValid_) {
            // Summed in the pass that took the partials.
            for (std::size_t k = 0; k < n_; ++k) {
                const double* row = heldSums_.data() + rowStart(k);
                g[k] = row[0];
                for (std::size_t l = k; l < n_; ++l) a[k][l] = a[l][k] = row[1 + l - k];
            }
            return;
        }
        materialise();
        // The Jacobian written out: its sums piece by piece as a fused pass gathers them, the pieces
        // on the helpers where there are any.
        const std::size_t entries = NormalSums::count(n_);
        std::vector<double> pieceSums(pieceCount() * entries);
        const double* jacobian = jacobian_->data();
        const auto piece = [&](std::size_t at) {
            const auto [begin, count] = pieceBounds(at);
            NormalSums acc(n_);
            acc.add(y_.data() + begin, values.data() + begin, jacobian + begin, x_.size(), count);
            acc.finish(pieceSums.data() + at * entries);
        };
        if (!threaded()) {
            for (std::size_t at = 0; at < pieceCount(); ++at) piece(at);
        } else {
            sharePieces(piece);
        }
        std::vector<double> total(entries, 0.0);
        for (std::size_t at = 0; at < pieceCount(); ++at)
            for (std::size_t e = 0; e < entries; ++e) total[e] += pieceSums[at * entries + e];
        for (std::size_t k = 0; k < n_; ++k) {
            const double* row = total.data() + rowStart(k);
            g[k] = row[0];
            for (std::size_t l = k; l < n_; ++l) a[k][l] = row[1 + l - k];
        }
        for (std::size_t k = 0; k < n_; ++k)
            for (std::size_t l = k + 1; l < n_; ++l) a[l][k] = a[k][l];
    }

    // out_i = Σ_k J[i][k]·v_k at every point, and Jᵀw, both serial and in the points' order, so
    // threads change nothing.
    void jacobianTimes(std::span<const double> v, Buffer& out) {
        materialise();
        const std::size_t m = x_.size();
        out.assign(m, 0.0);
        const double* j = jacobian_->data();
        for (std::size_t k = 0; k < n_; ++k)
            for (std::size_t i = 0; i < m; ++i) out[i] += j[k * m + i] * v[k];
    }

    void transposeTimes(const Buffer& w, std::vector<double>& out) {
        materialise();
        const std::size_t m = x_.size();
        out.assign(n_, 0.0);
        const double* j = jacobian_->data();
        for (std::size_t k = 0; k < n_; ++k) {
            double sum = 0;
            for (std::size_t i = 0; i < m; ++i) sum += j[k * m + i] * w[i];
            out[k] = sum;
        }
    }

    // How far rounding the model's values (by one unit in the last place) can move the sum of
    // squares: Σ 2|y − f|·|f|·ε.
    double roundingOfSum(const Buffer& values) const {
        const double sum = PointPasses::sum(x_.size(), [&](std::size_t i) {
            return std::fabs(y_[i] - values[i]) * std::fabs(values[i]);
        });
        return 2 * std::numeric_limits<double>::epsilon() * sum;
    }

    // The cosine, with its sign, between the change of the model from `at` to `moved` (both model
    // values over all points) and the residuals at `at`: positive where that move lowers the sum.
    double cosineWithResiduals(const Buffer& at, const Buffer& moved) const {
        double dot = 0, change = 0, residual = 0;
        for (std::size_t i = 0; i < x_.size(); ++i) {
            const double c = moved[i] - at[i];
            const double r = y_[i] - at[i];
            dot += c * r;
            change += c * c;
            residual += r * r;
        }
        return change > 0 && residual > 0 ? dot / std::sqrt(change * residual) : 0.0;
    }

    double sumOfSquaredOrdinates() const { return ordinateSquares_; }

private:
    // Where row k of the sums begins: Σr², then per row g_k and A_kk … A_k,n−1.
    std::size_t rowStart(std::size_t k) const { return 1 + k * (n_ + 1) - k * (k - 1) / 2; }

    // Points per block of a fused pass: the block's partials stay in the processor's nearer cache.
    // A multiple of 64, so that every block but a piece's last fills whole lanes.
    std::size_t blockPoints() const { return std::clamp<std::size_t>(16384 / (n_ + 1) / 64 * 64, 64, kPointsPerPiece); }

    // Σ(y − values)² over the first m values in the order of NormalSums.
    double squaresOf(const Buffer& values) const {
        double total = 0;
        for (std::size_t at = 0; at < pieceCount(); ++at) total += pieceSquares(values.data(), at);
        return total;
    }

    // Σ(y − values)² over one piece, in the order of NormalSums.
    double pieceSquares(const double* values, std::size_t at) const {
        const auto [begin, count] = pieceBounds(at);
        NormalSums sums(0);
        sums.addSquares(y_.data() + begin, values + begin, count);
        double piece = 0;
        sums.finish(&piece);
        return piece;
    }

    // One piece of a fused pass, block by block: the model's partials at p and the piece's sums
    // into `sums`, then Σ|y − f|·|f| (for roundingOfSum). The residuals are of `given`, the values
    // at p the caller holds (indexed over all points); or, without those, of the model's values
    // alone at `residualsAt` (in the cache only); or, without either,
    // of the model at p from the same pass, written to `values` (the piece's own) where given.
    void fusedPiece(std::span<const double> p, std::size_t begin, std::size_t count, const double* given,
                    double* values, double* sums, const std::span<const double>* residualsAt) const {
        thread_local std::vector<double> partials, blockValues;
        NormalSums acc(n_);
        const std::size_t block = blockPoints();
        partials.resize(block * n_);
        // Sums alone: the model's own fused form, where it has one, over the whole piece.
        if (!given && !values && !residualsAt && f_.fusedSums &&
            f_.fusedSums(x_.subspan(begin, count), y_.data() + begin, p, acc.lanes(), acc.roundingLanes())) {
            acc.finish(sums, sums + NormalSums::count(n_));
            return;
        }
        if (!given) blockValues.resize(block);
        for (std::size_t at = 0; at < count; at += block) {
            const std::size_t c = std::min(block, count - at);
            const std::span<const double> xs = x_.subspan(begin + at, c);
            const std::span<double> slopes(partials.data(), c * n_);
            const double* y = y_.data() + begin + at;
            if (given) {
                f_.gradient(xs, p, slopes);
                acc.add(y, given + begin + at, partials.data(), c, c);
                continue;
            }
            double* v = values ? values + at : blockValues.data();
            if (residualsAt) {
                thread_local std::vector<double> blockMemo;
                blockMemo.resize(memo_ ? c : 0);
                f_.values(xs, *residualsAt, std::span<double>(v, c), blockMemo);
                f_.gradient(xs, p, slopes);
            } else {
                f_.valuesAndGradient(xs, p, std::span<double>(v, c), slopes);
            }
            if (residualsAt) {
                // Only Jᵀr is read of this pass (gradientAt).
                acc.addGradient(y, v, partials.data(), c, c);
                continue;
            }
            acc.add(y, v, partials.data(), c, c);
            acc.addRounding(y, v, c);
        }
        acc.finish(sums, sums + NormalSums::count(n_));
    }

    // The sums of a fused pass over every point (NormalSums::count entries and the rounding sum
    // last), the pieces on the helpers where there are any; in a trial (`values` given) the
    // model's values too.
    std::vector<double> fusedPass(std::span<const double> p, const double* given, double* values,
                                  const std::span<const double>* residualsAt = nullptr) {
        const std::size_t entries = NormalSums::count(n_) + 1;
        std::vector<double> total(entries, 0.0), sums(entries);
        if (!threaded()) {
            for (std::size_t piece = 0; piece < pieceCount(); ++piece) {
                const auto [begin, count] = pieceBounds(piece);
                fusedPiece(p, begin, count, given, values ? values + begin : nullptr, sums.data(), residualsAt);
                for (std::size_t e = 0; e < entries; ++e) total[e] += sums[e];
            }
            return total;
        }
        // Each piece writes its values in place and its sums into its own row, added in the
        // pieces' order as above.
        std::vector<double> pieceSums(pieceCount() * entries);
        sharePieces([&](std::size_t piece) {
            const auto [begin, count] = pieceBounds(piece);
            fusedPiece(p, begin, count, given, values ? values + begin : nullptr, pieceSums.data() + piece * entries,
                       residualsAt);
        });
        for (std::size_t piece = 0; piece < pieceCount(); ++piece)
            for (std::size_t e = 0; e < entries; ++e) total[e] += pieceSums[piece * entries + e];
        return total;
    }

    // The Jacobian held, written out at the point it was taken.
    void materialise() {
        if (!held_) return;
        held_ = false;
        exactJacobian(heldAt_);
    }

    // Column k of `into` (n columns of m): (f(p + s·e_k) − f(p))/s with the step s = direction·h_k,
    // for every k not skipped (`skip` empty: none).
    void differences(std::span<const double> p, const Buffer& values, double direction, const std::vector<bool>& skip,
                     Buffer& into) {
        const std::size_t m = x_.size();
        const auto skipped = [&skip](std::size_t k) { return k < skip.size() && skip[k]; };
        for (std::size_t k = 0; k < n_; ++k) passes_ += skipped(k) ? 0 : 1;
        if (!threaded()) {
            const std::span<const double> memo = std::span<const double>(values).subspan(m);
            for (std::size_t k = 0; k < n_; ++k) {
                if (skipped(k)) continue;
                // A model evaluated point by point can take long over every point.
                TaskControl::check();
                const double h = direction * steps_[k];
                const std::span<double> column = std::span<double>(into).subspan(k * m, m);
                shiftedColumn(x_, p, k, h, memo, column, shifted_, scratchMemo_);
                for (std::size_t i = 0; i < m; ++i) column[i] = (column[i] - values[i]) / h;
            }
            return;
        }
        auto parameters = std::make_shared<const std::vector<double>>(p.begin(), p.end());
        auto base = std::make_shared<const Buffer>(values);
        auto skips = std::make_shared<const std::vector<bool>>(skip);
        auto steps = std::make_shared<const std::vector<double>>(steps_);
        const auto pieces = runPieces(pieceCount(), [this, parameters, base, skips, steps, direction, m](
                                                        std::size_t piece, std::vector<double>& out) {
            const auto [begin, count] = pieceBounds(piece);
            std::vector<double> shifted(n_), column(count);
            Buffer scratch;
            const std::span<const double> memo =
                memo_ ? std::span<const double>(*base).subspan(m + begin, count) : std::span<const double>();
            out.assign(count * n_, 0.0);
            for (std::size_t k = 0; k < n_; ++k) {
                if (k < skips->size() && (*skips)[k]) continue;
                const double h = direction * (*steps)[k];
                shiftedColumn(x_.subspan(begin, count), *parameters, k, h, memo, column, shifted, scratch);
                for (std::size_t i = 0; i < count; ++i) out[k * count + i] = (column[i] - (*base)[begin + i]) / h;
            }
        });
        for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
            const auto [begin, count] = pieceBounds(piece);
            for (std::size_t k = 0; k < n_; ++k)
                if (!skipped(k))
                    std::copy_n(pieces[piece].begin() + static_cast<std::ptrdiff_t>(k * count), count,
                                into.begin() + static_cast<std::ptrdiff_t>(k * m + begin));
        }
    }

    bool threaded() const { return runner_.has_value(); }

    // The model's own derivatives into the Jacobian, a run of points at a time.
    void exactJacobian(std::span<const double> p) {
        const std::size_t m = x_.size();
        ++passes_;
        if (!threaded()) {
            TaskControl::check();
            jacobian_->resize(m * n_);
            f_.gradient(x_, p, *jacobian_);
            return;
        }
        auto parameters = std::make_shared<const std::vector<double>>(p.begin(), p.end());
        const auto pieces = runPieces(pieceCount(), [this, parameters](std::size_t piece, std::vector<double>& out) {
            const auto [begin, count] = pieceBounds(piece);
            out.resize(count * n_);
            f_.gradient(x_.subspan(begin, count), *parameters, out);
        });
        auto jacobian = std::make_shared<Buffer>(m * n_);
        for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
            const auto [begin, count] = pieceBounds(piece);
            for (std::size_t k = 0; k < n_; ++k)
                std::copy_n(pieces[piece].begin() + static_cast<std::ptrdiff_t>(k * count), count,
                            jacobian->begin() + static_cast<std::ptrdiff_t>(k * m + begin));
        }
        jacobian_ = std::move(jacobian);
    }

    // The reach of every parameter from the Jacobian just formed: the data's size over the root
    // mean square of its column. A column that is 0 or not finite (a parameter clamped at a bound,
    // an overflow) leaves the reach known before.
    void learnReach() {
        const std::size_t m = x_.size();
        for (std::size_t k = 0; k < n_; ++k) {
            double size = 0;
            const double square = held_ && sumsValid_ ? heldSums_[rowStart(k) + 1] : NAN;
            if (square == 0) continue;
            // The root mean square from the diagonal of the normal matrix, where it stands well
            // inside the doubles; else from the column itself.
            if (square > 0x1p-960 && square < 0x1p960) {
                size = std::sqrt(square / static_cast<double>(m));
            } else {
                materialise();
                size = rms(std::span<const double>(*jacobian_).subspan(k * m, m), 0.0);
            }
            if (size > 0 && std::isfinite(size)) {
                const double reach = dataSize_ / size;
                if (reach > 0 && std::isfinite(reach)) reach_[k] = reach;
            }
        }
    }

    // √(Σv²/count) without under- or overflow; `empty` for no entries or all zero. The squares are
    // summed in lanes as they are where their sum stands well inside the doubles; else the entries
    // are scaled first by the power of two nearest the largest's inverse, which is exact.
    static double rms(std::span<const double> v, double empty) {
        const double squares = PointPasses::sum(v.size(), [&](std::size_t i) { return v[i] * v[i]; });
        if (squares > 0x1p-960 && squares < 0x1p960) return std::sqrt(squares / static_cast<double>(v.size()));
        const double largest = PointPasses::largestMagnitude(v.data(), v.size());
        if (largest == 0) return empty;
        if (!std::isfinite(largest)) return largest;
        int exponent = 0;
        std::frexp(largest, &exponent);
        const double down = std::ldexp(1.0, -exponent);
        if (!std::isnormal(down)) {
            double sum = 0;
            for (double e : v) sum += (e / largest) * (e / largest);
            return largest * std::sqrt(sum / static_cast<double>(v.size()));
        }
        const double sum =
            PointPasses::sum(v.size(), [&](std::size_t i) { return (v[i] * down) * (v[i] * down); });
        return std::ldexp(std::sqrt(sum / static_cast<double>(v.size())), exponent);
    }

    // One pass over the helpers, timed. When the first passes show the process getting little more
    // than one core's time while they run (a machine busy with other work, or a scheduler that
    // shares one allowance among all the process's threads), the helpers only take time from this
    // thread and the rest of the minimisation runs here alone; the results are the same either way.
    std::vector<std::vector<double>> runPieces(std::size_t pieces, HelperThreads::Compute compute) {
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = processSeconds();
        auto results = runner_->run(pieces, std::move(compute));
        noteTimedPass(std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count(),
                      processSeconds() - cpuStart);
        return results;
    }

    // A pass shared with the helpers (HelperThreads::share) over every piece, timed as runPieces.
    // Where this thread waited for the helpers' pieces longer than it worked on its own (helpers
    // the system pauses, on a machine busy with other work), the rest of the minimisation runs
    // here alone at once: a pass on one thread would have been faster.
    void sharePieces(std::function<void(std::size_t)> work) {
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = processSeconds();
        const double waited = runner_->share(pieceCount(), std::move(work));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        if (waited > wall - waited) {
            runner_.reset();
            return;
        }
        noteTimedPass(wall, processSeconds() - cpuStart);
    }

    void noteTimedPass(double wall, double cpu) {
        wallSeconds_ += wall;
        cpuSeconds_ += cpu;
        // Giving up joins the helpers, so none is still reading a buffer this thread goes on to change.
        if (++timedPasses_ == kTimedPasses && cpuSeconds_ < kLeastSpeedUp * wallSeconds_) runner_.reset();
    }

    static double processSeconds() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    }

    // f(x, p with entry k moved by h) into `column`: p copied afresh and h added to entry k only,
    // then the model's own shortcut from the memo at p when it has one for k, else the model in full.
    void shiftedColumn(std::span<const double> x, std::span<const double> p, std::size_t k, double h,
                       std::span<const double> memo, std::span<double> column, std::vector<double>& shifted,
                       Buffer& scratchMemo) const {
        std::copy(p.begin(), p.end(), shifted.begin());
        shifted[k] += h;
        if (memo_ && f_.shifted(x, p, k, shifted[k], memo, column)) return;
        scratchMemo.resize(memo_ ? x.size() : 0);
        f_.values(x, shifted, column, scratchMemo);
    }

    std::size_t pieceCount() const { return (x_.size() + kPointsPerPiece - 1) / kPointsPerPiece; }

    std::pair<std::size_t, std::size_t> pieceBounds(std::size_t piece) const {
        const std::size_t begin = piece * kPointsPerPiece;
        return {begin, std::min(x_.size(), begin + kPointsPerPiece) - begin};
    }

    std::span<const double> x_;
    std::span<const double> y_;
    std::size_t n_;
    const RunModel& f_;
    bool memo_;  // whether the model keeps a memo of each point
    // n columns of m entries (column k: ∂f/∂p_k at every point); replaced, never changed, while
    // threads may still read the old one.
    std::shared_ptr<Buffer> jacobian_;
    std::vector<double> shifted_;  // that parameter vector
    Buffer scratchMemo_;
    std::uint64_t jacobianCount_ = 0;
    int passes_ = 0;
    std::vector<double> pendingSums_;  // the normal sums taken with a trial's sum
    std::vector<double> pendingAt_;    // at these parameters (empty: none held)
    double lastRounding_ = 0;          // roundingOfSum of the last trial's values
    // The exact Jacobian held but not written out: its point and the sums of its normal equations
    // (while its columns are unscaled).
    bool held_ = false;
    bool sumsValid_ = false;
    std::vector<double> heldAt_;
    std::vector<double> heldSums_;
    bool together_ = false;
    Buffer backward_;            // the backward differences of a central Jacobian
    std::vector<double> steps_;  // the steps of the Jacobian held
    // Per parameter, the change that moves the model by the data's size (NaN until known).
    std::vector<double> reach_;
    std::vector<double> start_;
    double ordinateSquares_;  // Σy²
    double dataSize_;
    std::optional<HelperThreads> runner_;
    int timedPasses_ = 0;
    double wallSeconds_ = 0;
    double cpuSeconds_ = 0;
};

}  // namespace lumetrax::Fitter::minimiser
