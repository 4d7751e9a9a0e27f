// Levenberg-Marquardt minimiser: Jacobian, normal equations, damped trial steps and the final
// inverse normal matrix.
#include "core/numerics/LevenbergMarquardt.hpp"

#include "core/model/HugePages.hpp"
#include "core/model/OnThreads.hpp"
#include "core/model/TaskControl.hpp"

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
constexpr double kTrialDiagonalAddend = 1e-15;
constexpr double kRelativeTolerance = 1e-12;
constexpr double kTinySum = 1e-300;
constexpr double kAbsoluteTolerance = 1e-312;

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
          shifted_(n) {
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

    // S(p), leaving f(x_i, p) in values[0, m) followed, when the model keeps one, by its memo of
    // the same points in values[m, 2m).
    double sumOfSquares(std::span<const double> p, Buffer& values) {
        const std::size_t m = x_.size();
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
        return s;
    }

    // Forward differences against the values at p, which the caller already holds (with the memo,
    // from sumOfSquares at the same p). The divisor is the step itself, not the difference of the
    // two parameter values.
    void formJacobian(std::span<const double> p, const Buffer& values) {
        const std::size_t m = x_.size();
        if (!threaded()) {
            Buffer& jacobian = *jacobian_;
            const std::span<const double> memo = std::span<const double>(values).subspan(m);
            for (std::size_t k = 0; k < n_; ++k) {
                // A model evaluated point by point can take long over every point.
                TaskControl::check();
                const double h = stepFor(p[k]);
                const std::span<double> column = std::span<double>(jacobian).subspan(k * m, m);
                shiftedColumn(x_, p, k, h, memo, column, shifted_, scratchMemo_);
                for (std::size_t i = 0; i < m; ++i) column[i] = (column[i] - values[i]) / h;
            }
            return;
        }
        auto parameters = std::make_shared<const std::vector<double>>(p.begin(), p.end());
        auto base = std::make_shared<const Buffer>(values);
        auto jacobian = std::make_shared<Buffer>(m * n_);
        const auto pieces =
            runPieces(pieceCount(), [this, parameters, base, m](std::size_t piece, std::vector<double>& out) {
                const auto [begin, count] = pieceBounds(piece);
                std::vector<double> shifted(n_), column(count);
                Buffer scratch;
                const std::span<const double> memo =
                    memo_ ? std::span<const double>(*base).subspan(m + begin, count) : std::span<const double>();
                out.resize(count * n_);
                for (std::size_t k = 0; k < n_; ++k) {
                    const double h = stepFor((*parameters)[k]);
                    shiftedColumn(x_.subspan(begin, count), *parameters, k, h, memo, column, shifted, scratch);
                    for (std::size_t i = 0; i < count; ++i) out[k * count + i] = (column[i] - (*base)[begin + i]) / h;
                }
            });
        for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
            const auto [begin, count] = pieceBounds(piece);
            for (std::size_t k = 0; k < n_; ++k)
                std::copy_n(pieces[piece].begin() + static_cast<std::ptrdiff_t>(k * count), count,
                            jacobian->begin() + static_cast<std::ptrdiff_t>(k * m + begin));
        }
        jacobian_ = std::move(jacobian);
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

private:
    static double stepFor(double p) { return std::max(std::fabs(p) * 1e-7, 1e-10); }

    bool threaded() const { return runner_.has_value(); }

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

// Numerics::solve and Numerics::invert judge a pivot against the largest entry of the matrix, so a
// normal matrix whose parameters differ in scale by many decades looks singular to them although
// it is not. Solving D⁻¹AD⁻¹ (D = √diag A), whose diagonal is all ones, removes those decades and
// changes nothing else: (D⁻¹AD⁻¹)(Dx) = D⁻¹b.
std::optional<std::vector<double>> solveScaled(const Numerics::Matrix& a, std::span<const double> b) {
    if (b.empty()) return std::nullopt;
    const std::vector<double> d = diagonalScales(a);
    Numerics::Matrix scaled = a;
    std::vector<double> rhs(b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        for (std::size_t l = 0; l < a.size(); ++l) scaled[k][l] = a[k][l] / (d[k] * d[l]);
        rhs[k] = b[k] / d[k];
    }
    auto z = Numerics::solve(scaled, rhs);
    if (!z) return std::nullopt;
    for (std::size_t k = 0; k < z->size(); ++k) (*z)[k] /= d[k];
    for (double v : *z)
        if (!std::isfinite(v)) return std::nullopt;
    return z;
}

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

LeastSquaresSolution minimise(std::span<const double> x, std::span<const double> y, std::span<const double> p0,
                              const RunModel& f, int maxIterations, bool threaded) {
    const std::size_t n = p0.size();
    Problem problem(x, y, n, f, threaded);

    std::vector<double> p(p0.begin(), p0.end());
    Buffer values;  // f(x_i, p) at the current p
    double s = problem.sumOfSquares(p, values);
    if (!std::isfinite(s)) throw FitError::didNotConverge();

    std::vector<double> trial(n);
    Buffer trialValues;
    Numerics::Matrix a;
    Numerics::Matrix damped;
    std::vector<double> g;
    double lambda = kStartDamping;
    bool converged = false;
    bool stalled = false;

    for (int iteration = 1; iteration <= maxIterations; ++iteration) {
        // Between passes, never inside one: the helpers are idle when a cancelled fit unwinds.
        TaskControl::check();
        problem.formJacobian(p, values);
        problem.formNormal(values, a, g);

        bool accepted = false;
        double trialSum = 0;
        for (int attempt = 0; attempt < kAttemptsPerIteration; ++attempt) {
            TaskControl::check();
            damped = a;
            for (std::size_t k = 0; k < n; ++k) damped[k][k] = (1 + lambda) * a[k][k] + kTrialDiagonalAddend;
            if (auto delta = solveScaled(damped, g)) {
                for (std::size_t k = 0; k < n; ++k) trial[k] = p[k] + (*delta)[k];
                trialSum = problem.sumOfSquares(trial, trialValues);
                if (std::isfinite(trialSum) && trialSum < s) {
                    accepted = true;
                    break;
                }
            }
            lambda *= kDampingFactor;
        }
        if (!accepted) {
            stalled = true;
            break;
        }

        lambda = std::max(lambda / kDampingFactor, kDampingFloor);
        const double improvement = s - trialSum;
        converged =
            trialSum <= kTinySum ? improvement <= kAbsoluteTolerance : improvement <= kRelativeTolerance * trialSum;
        p.swap(trial);
        values.swap(trialValues);
        s = trialSum;
        if (converged) break;
    }

    converged = converged || stalled;

    problem.formJacobian(p, values);
    problem.formNormal(values, a, g);
    if (auto inverse = invertScaled(a)) return {std::move(p), std::move(*inverse), s, converged};

    // A parameter the model ignores leaves a zero row: shift the diagonal a little so the others
    // still get their covariance, and that one an enormous variance.
    double largest = n == 0 ? 1.0 : 0.0;
    for (std::size_t k = 0; k < n; ++k) largest = std::max(largest, std::fabs(a[k][k]));
    const double shift = largest > 1e-300 ? largest * 1e-10 : 1e-310;
    for (std::size_t k = 0; k < n; ++k) a[k][k] += shift;
    if (auto inverse = invertScaled(a)) return {std::move(p), std::move(*inverse), s, converged};
    throw FitError::singular();
}

}  // namespace

LeastSquaresSolution levenbergMarquardt(std::span<const double> x, std::span<const double> y,
                                        std::span<const double> p0, const ModelFunction& f, int maxIterations) {
    // Called point by point in order on this thread: callers' models may keep state between calls.
    const RunModel run{
        [&f](std::span<const double> xs, std::span<const double> p, std::span<double> out, std::span<double>) {
            for (std::size_t i = 0; i < xs.size(); ++i) out[i] = f(xs[i], p);
        },
        {}};
    return minimise(x, y, p0, run, maxIterations, false);
}

LeastSquaresSolution levenbergMarquardt(std::span<const double> x, std::span<const double> y,
                                        std::span<const double> p0, const RunModelFunction& f, int maxIterations) {
    const RunModel run{[&f](std::span<const double> xs, std::span<const double> p, std::span<double> out,
                            std::span<double>) { f(xs, p, out); },
                       {}};
    return minimise(x, y, p0, run, maxIterations, true);
}

LeastSquaresSolution levenbergMarquardt(std::span<const double> x, std::span<const double> y,
                                        std::span<const double> p0, const RunModel& f, int maxIterations) {
    return minimise(x, y, p0, f, maxIterations, true);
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
