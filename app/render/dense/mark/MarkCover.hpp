// MarkCover: which of very many marks of one colour may be left out, as enough marks already
// cover their place whole; and the buffers of a value per mark its work is done in.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/render/base/Geometry.hpp"
#include "core/model/HugePages.hpp"

namespace lumetrax {

// Large buffers kept for the next drawing, up to a bound: fresh pages cost more to clear at the
// first touch than a dense drawing's work.
class MarkBlocks {
public:
    static constexpr std::size_t unit = std::size_t{2} << 20;
    static constexpr std::size_t mostKept = std::size_t{64} << 20;

    // The smallest kept block of at least `bytes`, or a new one, and its size.
    static std::pair<void*, std::size_t> take(std::size_t bytes) {
        const std::size_t size = (bytes + unit - 1) / unit * unit;
        Kept& kept = all();
        {
            std::lock_guard lock(kept.mutex);
            auto best = kept.blocks.end();
            for (auto it = kept.blocks.begin(); it != kept.blocks.end(); ++it)
                if (it->second >= size && (best == kept.blocks.end() || it->second < best->second)) best = it;
            if (best != kept.blocks.end()) {
                const std::pair<void*, std::size_t> block = *best;
                kept.blocks.erase(best);
                kept.bytes -= block.second;
                return block;
            }
        }
        void* p = std::aligned_alloc(unit, size);
        if (!p) throw std::bad_alloc();
        adviseHugePages(p, size);
        return {p, size};
    }
    // Keeps the block, freeing the oldest kept beyond the bound.
    static void give(void* p, std::size_t size) {
        std::vector<void*> freed;
        Kept& kept = all();
        {
            std::lock_guard lock(kept.mutex);
            kept.blocks.push_back({p, size});
            kept.bytes += size;
            while (kept.bytes > mostKept) {
                freed.push_back(kept.blocks.front().first);
                kept.bytes -= kept.blocks.front().second;
                kept.blocks.erase(kept.blocks.begin());
            }
        }
        for (void* f : freed) std::free(f);
    }

private:
    struct Kept {
        std::mutex mutex;
        std::vector<std::pair<void*, std::size_t>> blocks;
        std::size_t bytes = 0;
        ~Kept() {
            for (const auto& block : blocks) std::free(block.first);
        }
    };
    static Kept& all() {
        static Kept kept;
        return kept;
    }
};

// A buffer left unset until filled (on threads, sharing the first touch); large ones kept.
template <class T>
class MarkBuffer {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    MarkBuffer() = default;
    explicit MarkBuffer(std::size_t n) : size_(n) {
        if (n == 0) return;
        if (n > static_cast<std::size_t>(-1) / sizeof(T) - MarkBlocks::unit) throw std::bad_alloc();
        if (n * sizeof(T) < MarkBlocks::unit / 2) {
            data_.reset(HugePageAllocator<T>().allocate(n));
            return;
        }
        const auto [p, bytes] = MarkBlocks::take(n * sizeof(T));
        data_ = {static_cast<T*>(p), Release{bytes}};
    }

    T& operator[](std::size_t i) { return data_.get()[i]; }
    const T& operator[](std::size_t i) const { return data_.get()[i]; }
    std::size_t size() const { return data_ ? size_ : 0; }
    bool empty() const { return size() == 0; }
    std::span<const T> span() const { return {data_.get(), size()}; }

private:
    struct Release {
        std::size_t blockBytes = 0;  // a kept block's size, or none
        void operator()(T* p) const {
            if (blockBytes > 0)
                MarkBlocks::give(p, blockBytes);
            else
                HugePageAllocator<T>().deallocate(p, 0);
        }
    };
    std::unique_ptr<T, Release> data_;
    std::size_t size_ = 0;
};

namespace MarkCover {

// Whether the bits from first to last of a row of words are all set.
inline bool allSet(const std::uint64_t* bits, long long first, long long last) {
    for (long long c = first; c <= last;) {
        const long long offset = c % 64, count = std::min<long long>(64 - offset, last - c + 1);
        const std::uint64_t mask = (count == 64 ? ~0ULL : ((1ULL << count) - 1)) << offset;
        if ((bits[c / 64] & mask) != mask) return false;
        c += count;
    }
    return true;
}

// How many layers of alpha `alpha` on one place leave under half a level of 255 of what lies under
// them showing through (255 for no alpha).
inline std::uint8_t layersThatHide(double alpha) {
    const double through = 1 - std::clamp(alpha, 0.0, 1.0);
    if (through <= 0.5 / 255) return 1;
    if (!(through < 1)) return 255;
    return static_cast<std::uint8_t>(std::clamp(std::ceil(std::log(0.5 / 255) / std::log(through)), 1.0, 255.0));
}

// Cells along the area's longer side, at most, unless asked for otherwise.
inline constexpr double cellsAlongAtMost = 768;

// For bubbles in drawing order at `perUnit` pixels per unit, filled in `fillAlpha`, outlined
// `lineWidth` wide in `outlineAlpha`: whether each may be left out, as bubbles kept before it
// cover every cell it paints within `area` so that under half a level of 255 shows through (at
// most `cellsAlong` cells along the longer side; bubbles of one centre first, pixel by pixel).
std::vector<bool> leftOut(std::span<const Point> centres, std::span<const double> diameters, const Rect& area,
                          double perUnit, double fillAlpha, double lineWidth, double cellsAlong = cellsAlongAtMost,
                          double outlineAlpha = 1);

// leftOut of marks whose order does not show, tested in an order spread over the list.
std::vector<bool> leftOutInAnyOrder(std::span<const Point> centres, std::span<const double> diameters, const Rect& area,
                                    double perUnit, double fillAlpha, double lineWidth, double outlineAlpha = 1,
                                    double cellsAlong = cellsAlongAtMost);

// Cells along the longer side of `area` for marks `smallest` across: 48 to a mark (marks jittered
// a few printer cells apart stay testable), cellsAlongAtMost to 4096.
double cellsAlongFor(const Rect& area, double smallest);

}  // namespace MarkCover

}  // namespace lumetrax
