// The constants of the minimiser in one place, and the buffer type of its per-point arrays.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "core/model/HugePages.hpp"

namespace lumetrax::Fitter::minimiser {

// Within one fit the per-point buffers of its searches, trials and final sums come and go many
// times, each as large as the data; every fresh one costs the system mapping and zeroing its pages
// (a tenth of a 10^6-point Gauss fit, a fifth of a 10^5-point one). While a BufferReuse lives on a
// thread, the buffers of 256 KiB or more freed there are kept and handed to the next of the same
// size or less; when the outermost one ends they are freed, so nothing outlives the fit.
class BufferReuse {
public:
    BufferReuse() { ++pool().depth; }
    ~BufferReuse() {
        Pool& p = pool();
        if (--p.depth > 0) return;
        for (const auto& [block, bytes] : p.blocks) std::free(block);
        p.blocks.clear();
    }
    BufferReuse(const BufferReuse&) = delete;
    BufferReuse& operator=(const BufferReuse&) = delete;

    // The smallest block kept of at least `bytes`, taken out of the pool; null where there is none.
    static void* take(std::size_t bytes) {
        Pool& p = pool();
        std::size_t best = p.blocks.size();
        for (std::size_t b = 0; b < p.blocks.size(); ++b)
            if (p.blocks[b].second >= bytes && (best == p.blocks.size() || p.blocks[b].second < p.blocks[best].second))
                best = b;
        if (best == p.blocks.size()) return nullptr;
        void* block = p.blocks[best].first;
        p.blocks.erase(p.blocks.begin() + static_cast<std::ptrdiff_t>(best));
        return block;
    }

    // Whether the block (of `bytes` at least, from std::aligned_alloc) is kept for reuse.
    static bool keep(void* block, std::size_t bytes) {
        Pool& p = pool();
        if (p.depth == 0 || p.blocks.size() >= kKept) return false;
        p.blocks.emplace_back(block, bytes);
        return true;
    }

private:
    static constexpr std::size_t kKept = 8;
    struct Pool {
        int depth = 0;
        std::vector<std::pair<void*, std::size_t>> blocks;
    };
    static Pool& pool() {
        thread_local Pool p;
        return p;
    }
};

// HugePageAllocator whose growth leaves new entries unset: every per-point buffer of the minimiser
// is written whole before it is read (a pass's values, a Jacobian's columns), and clearing it first
// would be one more pass over megabytes at every fit. Blocks of 256 KiB or more are whole huge
// pages, reused within a fit (BufferReuse).
template <class T>
struct UnclearedAllocator : HugePageAllocator<T> {
    template <class U>
    struct rebind {
        using other = UnclearedAllocator<U>;
    };
    UnclearedAllocator() = default;
    template <class U>
    UnclearedAllocator(const UnclearedAllocator<U>&) {}

    T* allocate(std::size_t count) {
        if (count > kLargest || count * sizeof(T) < kReused) return HugePageAllocator<T>::allocate(count);
        const std::size_t bytes = blockBytes(count);
        if (void* block = BufferReuse::take(bytes)) return static_cast<T*>(block);
        void* block = std::aligned_alloc(kHugePage, bytes);
        if (!block) throw std::bad_alloc();
        adviseHugePages(block, bytes);
        return static_cast<T*>(block);
    }
    void deallocate(T* p, std::size_t count) {
        if (count * sizeof(T) >= kReused && BufferReuse::keep(p, blockBytes(count))) return;
        HugePageAllocator<T>::deallocate(p, count);
    }

    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

private:
    // From 256 KiB (32,768 points) up, whole huge pages: a few page faults rather than one per
    // 4 KiB, each costly on a virtual machine (a fifth of a 10^5-point Gauss fit).
    static constexpr std::size_t kReused = std::size_t{256} << 10;
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    static constexpr std::size_t kLargest = (static_cast<std::size_t>(-1) - kHugePage) / sizeof(T);
    static std::size_t blockBytes(std::size_t count) {
        return (count * sizeof(T) + kHugePage - 1) / kHugePage * kHugePage;
    }
};

// The per-point buffers of one minimisation (model values, Jacobian, memo): made afresh for every
// fit and large, so filled on huge pages rather than one page fault per 4 KiB.
using Buffer = std::vector<double, UnclearedAllocator<double>>;

// The trust region (MINPACK's lmder): the first radius is this many times the scaled length of
// the starting vector (this itself where that is 0); a trial is accepted where the sum fell by at
// least this share of what the linearised model predicted; at most this many trials an iteration,
// each at least halving the region after the first few.
constexpr double kRegionFactor = 100;
constexpr double kLeastRatio = 1e-4;
constexpr int kAttemptsPerIteration = 30;
// Marquardt's damping, the step rule of a second search where the trust region ends short of a
// minimum: the first damping, its factor up on a failed trial and down on an accepted step, its
// floor, the trials an iteration; geodesic acceleration on coupled parameters (the variance
// inflation above which they count as coupled, the probe along the step, the largest ratio
// 2|a|/|v| accepted).
constexpr double kStartDamping = 1e-3;
constexpr double kDampingFactor = 10;
constexpr double kDampingFloor = 1e-12;
constexpr int kMarquardtAttempts = 12;
constexpr double kCoupled = 1e4;
constexpr double kProbe = 0.1;
constexpr double kMostBend = 0.75;
// A second run from where the plain search ended that finds a minimum at no less than this share
// of its sum has found the floor of the valley the plain search was crawling along.
constexpr double kNearFloor = 0.99;
// Of two ends of the roads, a minimum is reported before an end that is none while its sum is at
// most this share above that end's.
constexpr double kMinimumMargin = 1e-6;
// A stop is a minimum when the linearised model could remove no more than this share of the sum.
constexpr double kOptimality = 1e-10;
// The faint damping (relative to each scaled diagonal entry of one) of that test.
constexpr double kOptimalityDamping = 1e-12;
// The model's values are taken to be this many units in the last place from exact.
constexpr double kModelUlps = 16;
// Residuals at most this share of Σy² are taken for an exact fit.
constexpr double kExactShare = 1e-24;
constexpr double kRelativeTolerance = 1e-12;
// The test of a minimum's curvature (only where the model gives its derivatives exactly): in every
// direction where the Jacobian holds at most this many entries (a Jacobian per parameter), else
// along the weakest direction alone; the share of each parameter's scale by which the derivatives
// are moved; the least scaled curvature below 0 that counts when no step along it lowers the sum;
// the saddles one search may leave.
constexpr std::size_t kCurvatureEntries = std::size_t{1} << 12;
constexpr double kCurvatureStep = 1e-6;
constexpr double kClearlyNegative = 1e-4;
constexpr int kMostEscapes = 4;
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
// passes costs more than it saves: waking the helpers costs some tens of microseconds a pass, and a
// pass over 8,192 points takes 80 µs or more even for the cheapest built-in curve (10 ns a point
// with its partials and normal sums), several hundred for a formula's program.
constexpr std::size_t kPointsPerPiece = 4096;
constexpr std::size_t kPointsPerThread = 8192;
constexpr std::size_t kMaxThreads = 8;
// Passes timed before deciding whether the helpers really run alongside, and the least ratio of the
// process's processor time to the wall-clock time of those passes that keeps them: a judgement of
// what the process gets, not of the machine's load, so idle cores are used on a busy machine.
constexpr int kTimedPasses = 4;
constexpr double kLeastSpeedUp = 1.5;

}  // namespace lumetrax::Fitter::minimiser
