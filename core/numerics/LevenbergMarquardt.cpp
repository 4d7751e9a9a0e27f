// Levenberg-Marquardt minimiser: Jacobian, normal equations, damped trial steps, the test of a
// minimum, the second run over the nonlinear parameters alone and the final inverse normal matrix.
#include "core/numerics/LevenbergMarquardt.hpp"

#include "core/model/HugePages.hpp"
#include "core/model/OnThreads.hpp"
#include "core/model/TaskControl.hpp"
#include "core/numerics/SeparableLeastSquares.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace lumetrax::Fitter {

namespace {

// The per-point buffers of one minimisation (model values, Jacobian, memo): made afresh for every
// fit and large, so filled on huge pages rather than one page fault per 4 KiB.
using Buffer = std::vector<double, HugePageAllocator<double>>;

constexpr double kStartDamping = 1e-3;
constexpr double kDampingFactor = 10;
constexpr double kDampingFloor = 1e-12;
constexpr int kAttemptsPerIteration = 12;
// A stop is a minimum when the linearised model could remove no more than this share of the sum.
constexpr double kOptimality = 1e-10;
// The faint damping (relative to each scaled diagonal entry of one) of that test.
constexpr double kOptimalityDamping = 1e-12;
// The model's values are taken to be this many units in the last place from exact.
constexpr double kModelUlps = 16;
// Residuals at most this share of Σy² are taken for an exact fit.
constexpr double kExactShare = 1e-24;
// Geodesic acceleration: the probe along the step, and the largest ratio 2|a|/|v| accepted.
constexpr double kProbe = 0.1;
constexpr double kMostBend = 0.75;
// The variance inflation above which parameters count as coupled.
constexpr double kCoupled = 1e4;
constexpr double kRelativeTolerance = 1e-12;
// A trial must lower the sum by more than this many units in its last place.
constexpr double kSumUlps = 4;
// The forward-difference step of a parameter: this share of its scale (below).
constexpr double kStepShare = 1e-7;
// A parameter's scale is the larger of its own size and this share of its reach, the change of it
// that moves the model by the data's own size (the root mean square of the ordinates) to first
// order, the reach bounded by the parameter's size at the start where that is not 0. All of them
// follow the units of x and y, so the steps, and with them every Jacobian, scale with the
// parameter. The share gives a parameter passing through 0 (a baseline, an intercept) a step that
// moves the model by 1e-8 of the data, where rounding costs about 2e-8 of its column.
constexpr double kReachShare = 0.1;
// Probes of a parameter's reach where nothing gives a scale yet (below), and the factor by which a
// probe that finds no usable column is shrunk.
constexpr int kReachProbes = 24;
constexpr double kProbeShrink = 1e-3;
// The result's Jacobian: the points on which a forward difference is compared with the backward
// one, and the largest estimated change of a standard error (its column's relative truncation
// error times the root of its variance inflation) for which the forward difference is kept.
constexpr std::size_t kTruncationProbePoints = 64;
constexpr double kForwardEnough = 1e-6;

// Points per piece of a model pass handed to a thread, and per thread below which spreading the
// passes costs more than it saves.
constexpr std::size_t kPointsPerPiece = 4096;
constexpr std::size_t kPointsPerThread = 16384;
constexpr std::size_t kMaxThreads = 8;
// Passes timed before deciding whether the helpers really run alongside, and the least ratio of the
// process's processor time to the wall-clock time of those passes that keeps them.
constexpr int kTimedPasses = 4;
constexpr double kLeastSpeedUp = 1.5;
// Sums of the normal equations per piece: enough side by side to hide the latency of each addition.
constexpr std::size_t kEntriesPerPiece = 4;

// Helper threads kept for one minimisation, which share out the pieces of each pass with the
// calling thread. A piece's result is published by swapping a pointer into its slot, first come
// first served; the calling thread, once no piece is left to claim, computes itself every piece
// still unpublished. So a pass never waits for a helper the system has paused (a busy machine): its
// piece is done again, with the same result, and the late copy is thrown away. Everything a pass
// reads is either owned by the pass or unchanged until the minimisation ends (when the helpers are
// joined), so a late helper reads nothing that changes under it.
class PieceRunner {
public:
    // compute(piece, out): the result of one piece, deterministic, into `out`.
    using Compute = std::function<void(std::size_t, std::vector<double>&)>;

    explicit PieceRunner(std::size_t helpers) {
        threads_.reserve(helpers);
        for (std::size_t t = 0; t < helpers; ++t) threads_.emplace_back([this] { serve(); });
    }

    ~PieceRunner() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& thread : threads_) thread.join();
    }

    PieceRunner(const PieceRunner&) = delete;
    PieceRunner& operator=(const PieceRunner&) = delete;

    // The results of pieces 0 … pieces − 1, in order. An exception of `compute` on this thread
    // passes through; one on a helper only leaves that piece to this thread.
    std::vector<std::vector<double>> run(std::size_t pieces, Compute compute) {
        auto pass = std::make_shared<Pass>(std::move(compute), pieces);
        {
            std::lock_guard lock(mutex_);
            current_ = pass;
            ++generation_;
        }
        wake_.notify_all();
        for (std::size_t i; (i = pass->next.fetch_add(1)) < pieces;) pass->computeAndPublish(i);
        for (std::size_t i = 0; i < pieces; ++i)
            if (!pass->slots[i].load(std::memory_order_acquire)) pass->computeAndPublish(i);
        std::vector<std::vector<double>> results(pieces);
        for (std::size_t i = 0; i < pieces; ++i) {
            std::unique_ptr<std::vector<double>> taken(pass->slots[i].exchange(nullptr, std::memory_order_acq_rel));
            results[i] = std::move(*taken);
        }
        {
            std::lock_guard lock(mutex_);
            if (current_ == pass) current_.reset();
        }
        return results;
    }

private:
    struct Pass {
        Pass(Compute c, std::size_t count)
            : compute(std::move(c)), pieces(count), slots(new std::atomic<std::vector<double>*>[count]) {
            for (std::size_t i = 0; i < count; ++i) slots[i].store(nullptr);
        }
        ~Pass() {
            for (std::size_t i = 0; i < pieces; ++i) delete slots[i].load();
        }

        void computeAndPublish(std::size_t i) {
            auto out = std::make_unique<std::vector<double>>();
            compute(i, *out);
            std::vector<double>* expected = nullptr;
            if (slots[i].compare_exchange_strong(expected, out.get(), std::memory_order_acq_rel)) out.release();
        }

        Compute compute;
        std::size_t pieces;
        std::atomic<std::size_t> next{0};
        std::unique_ptr<std::atomic<std::vector<double>*>[]> slots;
    };

    void serve() {
        std::uint64_t seen = 0;
        for (;;) {
            std::shared_ptr<Pass> pass;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
                if (stopping_) return;
                seen = generation_;
                pass = current_;
            }
            if (!pass) continue;
            for (std::size_t i; (i = pass->next.fetch_add(1)) < pass->pieces;) {
                try {
                    pass->computeAndPublish(i);
                } catch (...) {
                    // The calling thread computes the piece again and meets the error itself.
                }
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::thread> threads_;
    std::shared_ptr<Pass> current_;
    std::uint64_t generation_ = 0;
    bool stopping_ = false;
};

// Buffers sized once per call, so the serial loops over the points allocate nothing. With many
// points the model passes and the sums of the normal equations are spread over threads; each value
// is computed as the serial loop computes it and every sum still runs over the points in order, so
// the threads change no result.
class Problem {
public:
    Problem(std::span<const double> x, std::span<const double> y, std::size_t n, const RunModel& f, bool threaded)
        : x_(x.first(std::min(x.size(), y.size()))),
          y_(y.first(x_.size())),
          n_(n),
          f_(f),
          memo_(static_cast<bool>(f.shifted)),
          jacobian_(std::make_shared<Buffer>(x_.size() * n)),
          shifted_(n),
          reach_(n, std::numeric_limits<double>::quiet_NaN()),
          dataSize_(rms(y_, 0.0)) {
        std::size_t threads = 1;
        if (threaded) {
            // Only the processors the rest of the machine leaves idle (by the one-minute load
            // average): on a busy machine helpers would mostly wait for a processor, and starting
            // them costs this thread its own time slices.
            const std::size_t hardware = usableProcessors();
            std::size_t idle = hardware;
            double load = 0;
            if (getloadavg(&load, 1) == 1 && load >= 0)
                idle = load >= static_cast<double>(hardware) ? 1 : hardware - static_cast<std::size_t>(std::ceil(load));
            threads = std::clamp<std::size_t>(x_.size() / kPointsPerThread, 1,
                                              std::min({hardware, kMaxThreads, std::max<std::size_t>(idle, 1)}));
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
        if (!threaded()) {
            f_.values(x_, p, std::span<double>(values).first(m), std::span<double>(values).subspan(m));
        } else {
            auto shared = std::make_shared<const std::vector<double>>(p.begin(), p.end());
            const auto pieces = runPieces(pieceCount(), [this, shared](std::size_t piece, std::vector<double>& out) {
                const auto [begin, count] = pieceBounds(piece);
                out.resize(memo_ ? 2 * count : count);
                f_.values(x_.subspan(begin, count), *shared, std::span<double>(out).first(count),
                          std::span<double>(out).subspan(count));
            });
            for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
                const auto [begin, count] = pieceBounds(piece);
                std::copy(pieces[piece].begin(), pieces[piece].begin() + static_cast<std::ptrdiff_t>(count),
                          values.begin() + static_cast<std::ptrdiff_t>(begin));
                if (memo_)
                    std::copy(pieces[piece].begin() + static_cast<std::ptrdiff_t>(count), pieces[piece].end(),
                              values.begin() + static_cast<std::ptrdiff_t>(m + begin));
            }
        }
        double s = 0;
        for (std::size_t i = 0; i < m; ++i) {
            const double r = y_[i] - values[i];
            s += r * r;
        }
        if (!(dataSize_ > 0)) dataSize_ = rms(std::span<const double>(values).first(m), 1.0);
        return s;
    }

    // Forward differences against the values at p, which the caller already holds (with the memo,
    // from sumOfSquares at the same p). The divisor is the step itself, not the difference of the
    // two parameter values.
    void formJacobian(std::span<const double> p, const Buffer& values) {
        ++jacobianCount_;
        if (exact()) {
            exactJacobian(p);
            learnReach();
            return;
        }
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

    // A = JᵀJ and g = Jᵀr over the upper triangle, then mirrored. Each entry is its own sum over the
    // points in order, so with helper threads the entries are shared out among them (several per
    // piece, summed side by side) and every sum comes out as the serial loop has it.
    void formNormal(const Buffer& values, Numerics::Matrix& a, std::vector<double>& g) {
        a.assign(n_, std::vector<double>(n_, 0.0));
        g.assign(n_, 0.0);
        if (!threaded()) {
            const double* jacobian = jacobian_->data();
            switch (n_) {
                case 1:
                    accumulateNormal<1>(jacobian, values.data(), a, g);
                    break;
                case 2:
                    accumulateNormal<2>(jacobian, values.data(), a, g);
                    break;
                case 3:
                    accumulateNormal<3>(jacobian, values.data(), a, g);
                    break;
                case 4:
                    accumulateNormal<4>(jacobian, values.data(), a, g);
                    break;
                case 5:
                    accumulateNormal<5>(jacobian, values.data(), a, g);
                    break;
                case 6:
                    accumulateNormal<6>(jacobian, values.data(), a, g);
                    break;
                default: {
                    const std::size_t m = x_.size();
                    for (std::size_t i = 0; i < m; ++i) {
                        const double r = y_[i] - values[i];
                        for (std::size_t k = 0; k < n_; ++k) {
                            const double jk = jacobian[k * m + i];
                            g[k] += r * jk;
                            double* ak = a[k].data();
                            for (std::size_t l = k; l < n_; ++l) ak[l] += jk * jacobian[l * m + i];
                        }
                    }
                }
            }
        } else {
            // Entry (k, l) with l ≥ k is an element of A; l = n stands for g_k.
            auto entries = std::make_shared<std::vector<std::pair<std::size_t, std::size_t>>>();
            for (std::size_t k = 0; k < n_; ++k)
                for (std::size_t l = k; l <= n_; ++l) entries->emplace_back(k, l);
            auto base = std::make_shared<const Buffer>(values);
            std::shared_ptr<const Buffer> jacobian = jacobian_;
            const std::size_t pieces = (entries->size() + kEntriesPerPiece - 1) / kEntriesPerPiece;
            std::vector<double> sums;
            gather(runPieces(pieces,
                             [this, entries, base, jacobian](std::size_t piece, std::vector<double>& out) {
                                 const std::size_t first = piece * kEntriesPerPiece;
                                 const std::size_t last = std::min(entries->size(), first + kEntriesPerPiece);
                                 double acc[kEntriesPerPiece] = {};
                                 const std::size_t m = x_.size();
                                 const double* j = jacobian->data();
                                 for (std::size_t i = 0; i < m; ++i) {
                                     const double r = y_[i] - (*base)[i];
                                     for (std::size_t e = first; e < last; ++e) {
                                         const auto [k, l] = (*entries)[e];
                                         acc[e - first] += l == n_ ? r * j[k * m + i] : j[k * m + i] * j[l * m + i];
                                     }
                                 }
                                 out.assign(acc, acc + (last - first));
                             }),
                   sums);
            for (std::size_t e = 0; e < entries->size(); ++e) {
                const auto [k, l] = (*entries)[e];
                (l == n_ ? g[k] : a[k][l]) = sums[e];
            }
        }
        for (std::size_t k = 0; k < n_; ++k)
            for (std::size_t l = k + 1; l < n_; ++l) a[l][k] = a[k][l];
    }

    // out_i = Σ_k J[i][k]·v_k at every point, and Jᵀw, both serial and in the points' order, so
    // threads change nothing.
    void jacobianTimes(std::span<const double> v, Buffer& out) const {
        const std::size_t m = x_.size();
        out.assign(m, 0.0);
        const double* j = jacobian_->data();
        for (std::size_t k = 0; k < n_; ++k)
            for (std::size_t i = 0; i < m; ++i) out[i] += j[k * m + i] * v[k];
    }

    void transposeTimes(const Buffer& w, std::vector<double>& out) const {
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
        double sum = 0;
        for (std::size_t i = 0; i < x_.size(); ++i) sum += std::fabs(y_[i] - values[i]) * std::fabs(values[i]);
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

    double sumOfSquaredOrdinates() const {
        double s = 0;
        for (double v : y_) s += v * v;
        return s;
    }

private:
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
            const double size = rms(std::span<const double>(*jacobian_).subspan(k * m, m), 0.0);
            if (size > 0 && std::isfinite(size)) {
                const double reach = dataSize_ / size;
                if (reach > 0 && std::isfinite(reach)) reach_[k] = reach;
            }
        }
    }

    // √(Σv²/count) without under- or overflow; `empty` for no entries or all zero.
    static double rms(std::span<const double> v, double empty) {
        double largest = 0;
        for (double e : v) largest = std::max(largest, std::fabs(e));
        if (largest == 0) return empty;
        if (!std::isfinite(largest)) return largest;
        double sum = 0;
        for (double e : v) sum += (e / largest) * (e / largest);
        return largest * std::sqrt(sum / static_cast<double>(v.size()));
    }

    // One pass over the helpers, timed. When the first passes show the process getting little more
    // than one core's time while they run (a machine busy with other work, or a scheduler that
    // shares one allowance among all the process's threads), the helpers only take time from this
    // thread and the rest of the minimisation runs here alone; the results are the same either way.
    std::vector<std::vector<double>> runPieces(std::size_t pieces, PieceRunner::Compute compute) {
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = processSeconds();
        auto results = runner_->run(pieces, std::move(compute));
        wallSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        cpuSeconds_ += processSeconds() - cpuStart;
        // Giving up joins the helpers, so none is still reading a buffer this thread goes on to change.
        if (++timedPasses_ == kTimedPasses && cpuSeconds_ < kLeastSpeedUp * wallSeconds_) runner_.reset();
        return results;
    }

    static double processSeconds() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    }

    // The serial sums of the normal equations for a parameter count known when compiling: the same
    // sums in the same order, held in local accumulators the compiler can keep in registers.
    template <std::size_t N>
    void accumulateNormal(const double* jacobian, const double* values, Numerics::Matrix& a,
                          std::vector<double>& g) const {
        double upper[N * (N + 1) / 2] = {};
        double gradient[N] = {};
        const std::size_t m = x_.size();
        for (std::size_t i = 0; i < m; ++i) {
            double row[N];
            for (std::size_t k = 0; k < N; ++k) row[k] = jacobian[k * m + i];
            const double r = y_[i] - values[i];
            std::size_t e = 0;
            for (std::size_t k = 0; k < N; ++k) {
                gradient[k] += r * row[k];
                for (std::size_t l = k; l < N; ++l) upper[e++] += row[k] * row[l];
            }
        }
        std::size_t e = 0;
        for (std::size_t k = 0; k < N; ++k) {
            g[k] = gradient[k];
            for (std::size_t l = k; l < N; ++l) a[k][l] = upper[e++];
        }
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

    // The pieces' results one after another.
    static void gather(const std::vector<std::vector<double>>& pieces, std::vector<double>& into) {
        std::size_t total = 0;
        for (const auto& piece : pieces) total += piece.size();
        into.resize(total);
        auto at = into.begin();
        for (const auto& piece : pieces) at = std::copy(piece.begin(), piece.end(), at);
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
    Buffer backward_;            // the backward differences of a central Jacobian
    std::vector<double> steps_;  // the steps of the Jacobian held
    // Per parameter, the change that moves the model by the data's size (NaN until known).
    std::vector<double> reach_;
    std::vector<double> start_;
    double dataSize_;
    std::optional<PieceRunner> runner_;
    int timedPasses_ = 0;
    double wallSeconds_ = 0;
    double cpuSeconds_ = 0;
};

// √|diagonal| of a symmetric matrix, 1 where that is zero or not finite.
std::vector<double> diagonalScales(const Numerics::Matrix& a) {
    std::vector<double> d(a.size(), 1.0);
    for (std::size_t k = 0; k < a.size(); ++k) {
        const double s = std::sqrt(std::fabs(a[k][k]));
        if (s > 0 && std::isfinite(s)) d[k] = s;
    }
    return d;
}

// Numerics::invert judges a pivot against the largest entry of the matrix, so a normal matrix
// whose parameters differ in scale by many decades looks singular to it although it is not.
// Inverting D⁻¹AD⁻¹ (D = √diag A), whose diagonal is all ones, removes those decades.
std::optional<Numerics::Matrix> invertScaled(const Numerics::Matrix& a) {
    if (a.empty()) return std::nullopt;
    const std::vector<double> d = diagonalScales(a);
    Numerics::Matrix scaled = a;
    for (std::size_t k = 0; k < a.size(); ++k)
        for (std::size_t l = 0; l < a.size(); ++l) scaled[k][l] = a[k][l] / (d[k] * d[l]);
    auto inverse = Numerics::invert(scaled);
    if (!inverse) return std::nullopt;
    for (std::size_t k = 0; k < a.size(); ++k)
        for (std::size_t l = 0; l < a.size(); ++l) {
            (*inverse)[k][l] /= d[k] * d[l];
            if (!std::isfinite((*inverse)[k][l])) return std::nullopt;
        }
    return inverse;
}

// The damped system of one trial in the parameters scaled by D = √diag(JᵀJ): (Â + λI)·z = D⁻¹g with
// Â = D⁻¹JᵀJD⁻¹, δ = D⁻¹z. The damping is relative to each parameter's own curvature, so a
// parameter whose Jacobian column is tiny (an amplitude multiplying exp(−x/t) far from x = 0) moves
// as freely as one of order one; a column that is zero gets λ alone and so no step.
std::optional<std::vector<double>> dampedStep(const Numerics::Matrix& a, std::span<const double> g,
                                              std::span<const double> d, double lambda) {
    const std::size_t n = g.size();
    if (n == 0) return std::nullopt;
    Numerics::Matrix scaled(n, std::vector<double>(n));
    std::vector<double> rhs(n);
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t l = 0; l < n; ++l) scaled[k][l] = a[k][l] / (d[k] * d[l]);
        scaled[k][k] += lambda;
        rhs[k] = g[k] / d[k];
    }
    auto z = Numerics::solve(scaled, rhs);
    if (!z) return std::nullopt;
    for (std::size_t k = 0; k < n; ++k) {
        (*z)[k] /= d[k];
        if (!std::isfinite((*z)[k])) return std::nullopt;
    }
    return z;
}

// The share of the sum of squares that the linearised model could still remove: |P r|²/|r|², P
// the projection onto the span of the Jacobian's columns, from the scaled normal equations with a
// faint damping that leaves out only directions no data determine. It is the squared cosine
// between the residuals and the nearest change the parameters can make, so it does not depend on
// the parameters' units or on how they are combined, unlike the cosine with each column alone,
// which misses a minimum along a narrow valley of two coupled parameters.
double remainingShare(const Numerics::Matrix& a, std::span<const double> g, std::span<const double> d, double s) {
    auto z = dampedStep(a, g, d, kOptimalityDamping);
    if (!z) return std::numeric_limits<double>::infinity();
    double predicted = 0;
    for (std::size_t k = 0; k < g.size(); ++k) predicted += g[k] * (*z)[k];
    // Rounding can make the share of a nearly singular system come out slightly negative.
    return std::isfinite(predicted) ? std::fabs(predicted) / s : std::numeric_limits<double>::infinity();
}

// The largest variance inflation of the scaled normal matrix, (Â⁻¹)ₖₖ with Â of unit diagonal:
// 1 for independent parameters, 1/(1 − R²) for one that the others explain to R². Infinite when
// Â cannot be inverted.
double largestInflation(const Numerics::Matrix& a, std::span<const double> d) {
    const std::size_t n = a.size();
    Numerics::Matrix scaled(n, std::vector<double>(n));
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t l = 0; l < n; ++l) scaled[k][l] = a[k][l] / (d[k] * d[l]);
    for (std::size_t k = 0; k < n; ++k)
        if (scaled[k][k] == 0) scaled[k][k] = 1;  // a parameter the model ignores couples to nothing
    const auto inverse = Numerics::invert(scaled);
    if (!inverse) return std::numeric_limits<double>::infinity();
    double largest = 1;
    for (std::size_t k = 0; k < n; ++k) largest = std::max(largest, std::fabs((*inverse)[k][k]));
    return largest;
}

enum class Stop { minimum, iterationLimit, noMinimum };

// Whether a parameter sits at or beyond a bound at which the model clamps it, and the direction
// that leads back inside (+1 from a lower bound, −1 from an upper one, 0 when the bounds leave no
// room at all).
struct Held {
    bool held = false;
    double bound = 0;
    double inward = 0;
};

Held heldAt(std::span<const ParameterBounds> bounds, std::size_t k, double v) {
    if (k >= bounds.size()) return {};
    const ParameterBounds& b = bounds[k];
    if (b.lower && b.upper && !(*b.lower < *b.upper)) return {true, *b.upper, 0};
    if (b.lower && v <= *b.lower) return {true, *b.lower, 1};
    if (b.upper && v >= *b.upper) return {true, *b.upper, -1};
    return {};
}

// One search from a starting vector: Marquardt's damped steps in the scaled parameters until a
// stop, and the test of whether that stop is a first-order minimum.
class Search {
public:
    // Throws FitError::didNotConverge when the sum at p0 is not finite.
    Search(Problem& problem, std::span<const double> p0, std::span<const ParameterBounds> bounds)
        : problem_(problem), n_(p0.size()), bounds_(bounds), p_(p0.begin(), p0.end()), trial_(n_), probe_(n_) {
        s_ = problem_.sumOfSquares(p_, values_);
        if (!std::isfinite(s_)) throw FitError::didNotConverge();
    }

    const std::vector<double>& parameters() const { return p_; }
    double sum() const { return s_; }
    int iterations() const { return iterations_; }

    // At most `maxIterations` accepted steps from where the search stands. A search that ran out of
    // steps can go on: run(a, false) then run(b) is run(a + b); `judgeAtCap` false leaves a stop at
    // the cap unjudged (it is only a pause).
    Stop run(int maxIterations, bool judgeAtCap = true) {
        for (int iteration = 0;;) {
            // Between passes, never inside one: the helpers are idle when a cancelled fit unwinds.
            TaskControl::check();
            formAtP();
            // The step that lowered the sum so little may only show a valley the damping has not
            // yet let the search into: it ends the search only at a first-order minimum.
            if (smallStep_ && atMinimum()) return Stop::minimum;
            if (iteration == maxIterations)
                return judgeAtCap && iterations_ > 0 && atMinimum() ? Stop::minimum : Stop::iterationLimit;
            if (!tryStep()) return atMinimum() ? Stop::minimum : Stop::noMinimum;
            ++iteration;
            ++iterations_;
            lambda_ = std::max(coupled_ ? lambdaAfter_ : lambda_ / kDampingFactor, kDampingFloor);
            const double improvement = s_ - trialSum_;
            // Relative to the sum reached; a sum at the rounding of the data (exactSum) is exact.
            smallStep_ = improvement <= kRelativeTolerance * trialSum_ || trialSum_ <= exactSum();
            p_.swap(trial_);
            values_.swap(trialValues_);
            s_ = trialSum_;
        }
    }

    // The result at p with the inverse normal matrix there, from a Jacobian by central differences.
    LeastSquaresSolution solution(Stop stop) {
        LeastSquaresSolution solution{p_, {}, s_, stop == Stop::minimum, stop == Stop::noMinimum, {}};
        formCentralAtP();
        std::optional<Numerics::Matrix> inverse = invertScaled(a_);
        if (!inverse) {
            // A parameter the model ignores leaves a zero row: shift the diagonal a little so the
            // others still get their covariance, and that one an enormous variance.
            Numerics::Matrix shifted = a_;
            double largest = n_ == 0 ? 1.0 : 0.0;
            for (std::size_t k = 0; k < n_; ++k) largest = std::max(largest, std::fabs(shifted[k][k]));
            // Relative to the largest curvature; where every column is 0 no unit gives a scale, and
            // each variance is then as large as a double holds.
            const double shift = largest > 0 ? largest * 1e-10 : std::numeric_limits<double>::min();
            for (std::size_t k = 0; k < n_; ++k) shifted[k][k] += shift;
            inverse = invertScaled(shifted);
            if (!inverse) throw FitError::singular();
        }
        solution.scaledInverse = ScaledMatrix::of(*inverse, columns_);
        // Back from the scaled columns. An entry too large for a double (the variance of an
        // amplitude of 1e190) is infinite here and finite in the scaled inverse.
        for (std::size_t k = 0; k < n_; ++k)
            for (std::size_t l = 0; l < n_; ++l) (*inverse)[k][l] = (*inverse)[k][l] / columns_[k] / columns_[l];
        solution.inverseNormal = std::move(*inverse);
        return solution;
    }

private:
    // The Jacobian, normal matrix and gradient at p, with the scales of the trial systems.
    void formAtP() {
        problem_.formJacobian(p_, values_);
        jacobianCount_ = problem_.jacobianCount();
        formScaledNormal();
        d_ = diagonalScales(a_);
        coupled_ = largestInflation(a_, d_) > kCoupled;
    }

    // The normal matrix and gradient of the Jacobian just formed (unscaled). Columns whose squares
    // leave the range of doubles (or vanish in it) are scaled and the sums formed again; every
    // other column stays as it is, bit for bit.
    void formScaledNormal() {
        problem_.formNormal(values_, a_, g_);
        columns_.assign(n_, 1.0);
        std::vector<std::size_t> outOfRange;
        for (std::size_t k = 0; k < n_; ++k)
            if (!(a_[k][k] >= 0x1p-512 && a_[k][k] <= 0x1p512)) outOfRange.push_back(k);
        if (!outOfRange.empty()) {
            problem_.scaleColumns(outOfRange, columns_);
            problem_.formNormal(values_, a_, g_);
        }
    }

    // The Jacobian at p by central differences, with its normal matrix and scales, for the inverse
    // normal matrix of the result: the search's forward differences err by half a step times the
    // curvature, which depends on where x = 0 lies (for a decay's time constant at x/t of hundreds,
    // 1e-5 of its column), and the standard errors would show it. A parameter whose backward or
    // forward step leaves its bounds keeps its forward difference (the model clamps there).
    void formCentralAtP() {
        if (centralCount_ && *centralCount_ == problem_.jacobianCount()) return;
        if (jacobianCount_ != problem_.jacobianCount()) {
            // Another search of this problem has formed its own Jacobian since.
            problem_.formJacobian(p_, values_);
            jacobianCount_ = problem_.jacobianCount();
            formScaledNormal();
        }
        if (problem_.exact()) {
            // Exact derivatives: nothing to centre.
            centralCount_ = problem_.jacobianCount();
            return;
        }
        std::vector<bool> keep(n_, false);
        for (std::size_t k = 0; k < n_ && k < bounds_.size(); ++k) {
            const double h = problem_.steps()[k];
            const ParameterBounds& b = bounds_[k];
            keep[k] = (b.lower && !(p_[k] - h >= *b.lower)) || (b.upper && !(p_[k] + h <= *b.upper));
        }
        // The backward differences cost a pass over the data per parameter: taken only where the
        // central difference would change a standard error, judged on a few points. A column's
        // truncation error changes its parameter's error by about its share times the root of the
        // parameter's variance inflation, the diagonal of the inverse of the normal matrix scaled
        // to a unit diagonal (a baseline or an amplitude, which the model enters linearly, has no
        // truncation error; a decay's time constant at x/t of hundreds has 1e-5, inflated a
        // thousandfold). A Gaussian's centre and width, with shares below 1e-6, keep the forward
        // differences, and their errors those of the search's last Jacobian, at no extra pass.
        const std::vector<double> shares = problem_.truncationShares(p_, values_, columns_, keep);
        const std::optional<Numerics::Matrix> inverse = invertScaled(a_);
        bool centred = false;
        for (std::size_t k = 0; k < n_; ++k) {
            if (keep[k]) continue;
            const double inflation = inverse ? std::sqrt(std::fabs(a_[k][k] * (*inverse)[k][k])) : INFINITY;
            keep[k] = shares[k] == 0 || shares[k] * inflation <= kForwardEnough;
            centred = centred || !keep[k];
        }
        if (centred) {
            problem_.centreJacobian(p_, values_, columns_, keep);
            jacobianCount_ = problem_.jacobianCount();
            formScaledNormal();
        }
        centralCount_ = problem_.jacobianCount();
    }

    // The share of the sum the linearised model could still remove with the parameters held at a
    // bound left where they are.
    double share(const std::vector<bool>& held) const {
        if (std::find(held.begin(), held.end(), true) == held.end()) return remainingShare(a_, g_, d_, s_);
        Numerics::Matrix a = a_;
        std::vector<double> g = g_;
        for (std::size_t k = 0; k < n_; ++k) {
            if (!held[k]) continue;
            for (std::size_t l = 0; l < n_; ++l) a[k][l] = a[l][k] = 0;
            a[k][k] = 1;
            g[k] = 0;
        }
        return remainingShare(a, g, diagonalScales(a), s_);
    }

    // Whether p is a first-order minimum of the sum over the parameters' box: no direction the
    // linearised model offers lowers the sum, and none leads from a bound back inside downhill.
    bool atMinimum() {
        if (s_ <= exactSum()) return true;
        std::vector<bool> held(n_, false);
        for (std::size_t k = 0; k < n_; ++k) {
            const Held h = heldAt(bounds_, k, p_[k]);
            held[k] = h.held;
            // A parameter that changes no model value at all (an amplitude under exp(−b·x) that
            // has underflowed, a rise 1 − exp(−x/t) that rounds to 1) leaves the sum flat along it:
            // a stationary point of what can be computed, but no minimum the data determine. At a
            // bound the model clamps, that flatness is the bound's.
            if (a_[k][k] == 0 && !h.held) return false;
            if (h.held && h.inward != 0 && lowersInward(k, h)) return false;
        }
        // Below the rounding of the model's values the sum cannot be resolved: a reduction the
        // linearised model predicts within it is none (a near-exact fit of an ill-conditioned
        // model, whose every direction is lost in it).
        const double remaining = share(held);
        return remaining <= kOptimality || remaining <= kOptimality + kModelUlps * problem_.roundingOfSum(values_) / s_;
    }

    // Residuals this small next to the data (a share of Σy², in the units of y², with no absolute
    // floor) are rounding: no direction can lower them reliably.
    double exactSum() {
        if (!exactSum_) exactSum_ = kExactShare * problem_.sumOfSquaredOrdinates();
        return *exactSum_;
    }

    // Whether moving parameter k from its bound back inside lowers the sum to first order.
    bool lowersInward(std::size_t k, const Held& h) {
        std::copy(p_.begin(), p_.end(), probe_.begin());
        probe_[k] = h.bound;
        problem_.sumOfSquares(probe_, probeValues_);
        // The step the Jacobian would take at the bound, in the parameter's own units.
        double step = problem_.stepFor(k, h.bound);
        if (!(step > 0) || !std::isfinite(step)) step = problem_.probeStep(probe_, probeValues_, k, h.inward);
        probe_[k] = h.bound + h.inward * step;
        problem_.sumOfSquares(probe_, along_);
        const double cosine = problem_.cosineWithResiduals(probeValues_, along_);
        return cosine > 0 && cosine * cosine > kOptimality;
    }

    // One iteration's trial steps from p with the Jacobian at p; true when one lowered the sum.
    bool tryStep() {
        for (int attempt = 0; attempt < kAttemptsPerIteration; ++attempt) {
            TaskControl::check();
            auto delta = dampedStep(a_, g_, d_, lambda_);
            if (delta)  // back from the scaled columns
                for (std::size_t k = 0; k < n_; ++k) (*delta)[k] /= columns_[k];
            if (delta && coupled_) {
                // Geodesic acceleration (Transtrum and Sethna 2012): the second directional
                // derivative of the model along the step bends it along a curved valley.
                for (std::size_t k = 0; k < n_; ++k) probe_[k] = p_[k] + kProbe * (*delta)[k];
                problem_.sumOfSquares(probe_, probeValues_);
                for (std::size_t k = 0; k < n_; ++k) probe_[k] = (*delta)[k] * columns_[k];
                problem_.jacobianTimes(probe_, along_);
                curvature_.resize(along_.size());
                for (std::size_t i = 0; i < along_.size(); ++i)
                    curvature_[i] = -2 / kProbe * ((probeValues_[i] - values_[i]) / kProbe - along_[i]);
                problem_.transposeTimes(curvature_, pull_);
                auto bend = dampedStep(a_, pull_, d_, lambda_);
                double vv = 0, aa = 0;
                if (bend)
                    for (std::size_t k = 0; k < n_; ++k) {
                        (*bend)[k] /= columns_[k];
                        const double dk = d_[k] * columns_[k];
                        vv += (*delta)[k] * dk * (*delta)[k] * dk;
                        aa += (*bend)[k] * dk * (*bend)[k] * dk;
                    }
                if (bend && std::isfinite(aa) && 2 * std::sqrt(aa) <= kMostBend * std::sqrt(vv)) {
                    for (std::size_t k = 0; k < n_; ++k) (*delta)[k] += 0.5 * (*bend)[k];
                } else {
                    delta.reset();
                }
            }
            if (delta) {
                for (std::size_t k = 0; k < n_; ++k) trial_[k] = p_[k] + (*delta)[k];
                trialSum_ = problem_.sumOfSquares(trial_, trialValues_);
                // A decrease of a few units in the last place of the sum is rounding, not progress.
                if (std::isfinite(trialSum_) &&
                    trialSum_ < s_ * (1 - kSumUlps * std::numeric_limits<double>::epsilon())) {
                    if (coupled_) {
                        // Nielsen's damping update (Nielsen 1999) from the gain ratio ρ of the
                        // actual decrease to that of the linear model of the unaccelerated step.
                        auto v = dampedStep(a_, g_, d_, lambda_);
                        double predicted = 0;
                        if (v)
                            for (std::size_t k = 0; k < n_; ++k)
                                predicted += (*v)[k] * (g_[k] + lambda_ * d_[k] * d_[k] * (*v)[k]);
                        const double rho = predicted > 0 ? (s_ - trialSum_) / predicted : 1;
                        const double t = 2 * rho - 1;
                        lambdaAfter_ = lambda_ * std::max(1.0 / 3, 1 - t * t * t);
                        growth_ = 2;
                    }
                    return true;
                }
            }
            if (coupled_) {
                lambda_ *= growth_;
                growth_ *= 2;
            } else {
                lambda_ *= kDampingFactor;
            }
        }
        return false;
    }

    Problem& problem_;
    std::size_t n_;
    std::span<const ParameterBounds> bounds_;
    std::vector<double> p_;
    Buffer values_;  // f(x_i, p) at the current p
    double s_ = 0;
    std::optional<double> exactSum_;  // taken when first needed
    // The count of the problem's Jacobian formed at p by this search, and of its central one.
    std::uint64_t jacobianCount_ = 0;
    std::optional<std::uint64_t> centralCount_;
    int iterations_ = 0;
    bool smallStep_ = false;  // whether the last accepted step lowered the sum by next to nothing

    std::vector<double> trial_;
    Buffer trialValues_;
    double trialSum_ = 0;
    std::vector<double> probe_, pull_;
    Buffer probeValues_, along_, curvature_;

    Numerics::Matrix a_;
    std::vector<double> g_;
    std::vector<double> d_;
    // The Jacobian's columns are held divided by these powers of two, and so are the normal
    // matrix, the gradient and the steps solved from them: δ = δ'/columns.
    std::vector<double> columns_;
    bool coupled_ = false;
    double lambda_ = kStartDamping;
    // Nielsen's damping of coupled parameters: the growth on each rejection, and the damping after
    // an accepted step.
    double growth_ = 2, lambdaAfter_ = 0;
};

// The second run of a search that stopped short of a minimum (Golub and Pereyra's variable
// projection): the parameters the model enters linearly (the baseline and amplitudes of a sum of
// decays or peaks) solved by least squares at every step while the search moves the others alone,
// from the first run's start (where those others have not yet been dragged along a valley); then
// the full search from what that finds, which judges the result and gives the covariance. At most
// `maxIterations` steps in all (at least 2). Nothing when the model has no linear parameter or the
// run cannot start.
struct SecondRun {
    LeastSquaresSolution solution;
    Stop stop;
    int iterations = 0;
    int passes = 0;  // of the search over the nonlinear parameters alone
};

std::optional<SecondRun> separatedRun(Problem& problem, std::span<const double> x, std::span<const double> y,
                                      const RunModel& f, std::span<const double> start, int maxIterations,
                                      std::span<const ParameterBounds> bounds) {
    const std::size_t m = problem.pointCount();
    const std::span<const double> xs = x.first(m), ys = y.first(m);
    Buffer memo;
    const PointsModel model = [&](std::span<const double> p, std::span<double> out) {
        memo.resize(f.shifted ? m : 0);
        f.values(xs, p, out, memo);
    };
    const std::vector<double> reach = problem.reach();
    Separation separation = separate(model, start, m, reach);
    if (separation.linear.empty()) return std::nullopt;
    const std::vector<std::size_t> nonlinear = separation.nonlinear;
    Projection projection(model, ys, std::move(separation), start, reach);

    std::vector<double> b;
    std::vector<ParameterBounds> reducedBounds;
    for (std::size_t k : nonlinear) {
        b.push_back(start[k]);
        reducedBounds.push_back(k < bounds.size() ? bounds[k] : ParameterBounds{});
    }
    std::vector<double> full;
    std::vector<double> fitted(m);
    int used = 0, reducedPasses = 0;
    try {
        if (!b.empty()) {
            const RunModel reduced{
                [&](std::span<const double>, std::span<const double> q, std::span<double> out, std::span<double>) {
                    if (!projection.solve(q, full, out))
                        std::fill(out.begin(), out.end(), std::numeric_limits<double>::quiet_NaN());
                },
                {}};
            Problem reducedProblem(xs, ys, b.size(), reduced, false);
            reducedProblem.setStart(b);
            Search search(reducedProblem, b, reducedBounds);
            search.run(maxIterations - 1);
            used = search.iterations();
            reducedPasses = reducedProblem.passes();
            b = search.parameters();
        }
        if (!projection.solve(b, full, fitted)) return std::nullopt;
        Search polish(problem, full, bounds);
        const Stop stop = polish.run(maxIterations - used);
        return SecondRun{polish.solution(stop), stop, used + polish.iterations(), reducedPasses};
    } catch (const FitError&) {
        return std::nullopt;
    }
}

LeastSquaresSolution searched(std::span<const double> x, std::span<const double> y, std::span<const double> p0,
                              const RunModel& f, int maxIterations, bool threaded,
                              std::span<const ParameterBounds> bounds) {
    Problem problem(x, y, p0.size(), f, threaded);
    problem.setStart(p0);
    Search plain(problem, p0, bounds);
    const auto counted = [&](LeastSquaresSolution s, int more, int morePasses) {
        s.iterations = plain.iterations() + more;
        s.modelPasses = problem.passes() + morePasses;
        return s;
    };
    // Half the steps for the plain search: one that has not reached a minimum by then is most
    // often crawling along a valley that the second run removes.
    Stop stop = plain.run(maxIterations - maxIterations / 2, false);
    if (stop == Stop::minimum || p0.empty()) return counted(plain.solution(stop), 0, 0);
    const int left = maxIterations - plain.iterations();
    std::optional<LeastSquaresSolution> first;
    std::optional<SecondRun> second;
    if (left >= 2) second = separatedRun(problem, x, y, f, p0, left, bounds);
    if (!second) {
        // No linear parameter: the plain search has the rest of the steps.
        if (stop == Stop::iterationLimit) stop = plain.run(left);
        return counted(plain.solution(stop), 0, 0);
    }
    try {
        first = plain.solution(stop);
    } catch (const FitError&) {
        // The second run found a point whose normal matrix can be inverted.
    }
    if (!first || second->stop == Stop::minimum || second->solution.residualSum < first->residualSum)
        return counted(std::move(second->solution), second->iterations, second->passes);
    return counted(std::move(*first), second->iterations, second->passes);
}

LeastSquaresSolution minimise(std::span<const double> x, std::span<const double> y, std::span<const double> p0,
                              const RunModel& f, int maxIterations, bool threaded,
                              std::span<const ParameterBounds> bounds) {
    return searched(x, y, p0, f, maxIterations, threaded, bounds);
}

}  // namespace

LeastSquaresSolution levenbergMarquardt(std::span<const double> x, std::span<const double> y,
                                        std::span<const double> p0, const ModelFunction& f, int maxIterations,
                                        std::span<const ParameterBounds> bounds, const ModelGradient& gradient) {
    // Called point by point in order on this thread: callers' models may keep state between calls.
    RunModel run{[&f](std::span<const double> xs, std::span<const double> p, std::span<double> out, std::span<double>) {
                     for (std::size_t i = 0; i < xs.size(); ++i) out[i] = f(xs[i], p);
                 },
                 {}};
    if (gradient) {
        run.gradient = [&gradient](std::span<const double> xs, std::span<const double> p, std::span<double> out) {
            const std::size_t count = xs.size();
            std::vector<double> row(p.size());
            for (std::size_t i = 0; i < count; ++i) {
                gradient(xs[i], p, row);
                for (std::size_t k = 0; k < row.size(); ++k) out[k * count + i] = row[k];
            }
        };
    }
    return minimise(x, y, p0, run, maxIterations, false, bounds);
}

LeastSquaresSolution levenbergMarquardt(std::span<const double> x, std::span<const double> y,
                                        std::span<const double> p0, const RunModelFunction& f, int maxIterations,
                                        const RunModelGradient& gradient) {
    const RunModel run{[&f](std::span<const double> xs, std::span<const double> p, std::span<double> out,
                            std::span<double>) { f(xs, p, out); },
                       {},
                       gradient};
    return minimise(x, y, p0, run, maxIterations, true, {});
}

LeastSquaresSolution levenbergMarquardt(std::span<const double> x, std::span<const double> y,
                                        std::span<const double> p0, const RunModel& f, int maxIterations,
                                        std::span<const ParameterBounds> bounds) {
    return minimise(x, y, p0, f, maxIterations, true, bounds);
}

double clampSlope(const ParameterBounds& bounds, double v) {
    if (bounds.lower && v < *bounds.lower) return 0;
    if (bounds.upper && !(v < *bounds.upper)) return 0;
    return 1;
}

double residualSum(std::span<const double> x, std::span<const double> y, const std::function<double(double)>& f) {
    const std::size_t count = std::min(x.size(), y.size());
    double s = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double r = y[i] - f(x[i]);
        s += r * r;
    }
    return s;
}

}  // namespace lumetrax::Fitter
