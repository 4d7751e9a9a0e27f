// MarkCover: which of very many marks of one colour may be left out, as enough marks already
// cover their place whole; and the buffers of a value per mark its work is done in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/render/base/Geometry.hpp"
#include "core/model/HugePages.hpp"

namespace lumetrax {

// Buffers made afresh for each drawing, on huge pages (faulting in small pages cost more).
template <class T>
using MarkScratch = std::vector<T, HugePageAllocator<T>>;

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
            data_ = HugePageAllocator<T>().allocate(n);
            return;
        }
        const auto [p, bytes] = MarkBlocks::take(n * sizeof(T));
        data_ = static_cast<T*>(p), blockBytes_ = bytes;
    }
    ~MarkBuffer() {
        if (blockBytes_ > 0)
            MarkBlocks::give(data_, blockBytes_);
        else if (data_)
            HugePageAllocator<T>().deallocate(data_, size_);
    }
    MarkBuffer(MarkBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          blockBytes_(std::exchange(other.blockBytes_, 0)) {}
    MarkBuffer& operator=(MarkBuffer&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(blockBytes_, other.blockBytes_);
        return *this;
    }
    MarkBuffer(const MarkBuffer&) = delete;
    MarkBuffer& operator=(const MarkBuffer&) = delete;

    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    std::span<const T> span() const { return {data_, size_}; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t blockBytes_ = 0;  // a kept block's size, or none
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
