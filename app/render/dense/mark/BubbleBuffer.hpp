// Buffers of a value per bubble of a dense bubble plot, made afresh for each drawing: on huge
// pages, and the large ones in blocks kept for the next drawing.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>
#include <type_traits>
#include <span>
#include <utility>
#include <vector>

#include "core/model/HugePages.hpp"

namespace lumetrax {

// Buffers of a value per bubble, made afresh for each drawing: on huge pages, since faulting in
// some tens of MB of small pages cost more than the work done in them.
template <class T>
using BubbleScratch = std::vector<T, HugePageAllocator<T>>;

// The blocks of large bubble buffers, kept for the next drawing, up to a bound, rather than
// freed: memory given back to the system comes back as fresh pages, which it clears (and gathers
// into huge pages) at the first touch, and that cost more than all the work of a dense drawing.
class BubbleBlocks {
public:
    static constexpr std::size_t unit = std::size_t{2} << 20;
    static constexpr std::size_t mostKept = std::size_t{64} << 20;

    // A block of at least `bytes` (a multiple of unit, on its boundary) and its size: the
    // smallest kept one that holds them, or a new one.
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

// A buffer of a value per bubble that is filled whole, on several threads where there are many:
// left unset until then, so that the first touch of fresh pages, which costs more than the
// filling on a virtual machine, is shared out too. Large ones live in kept blocks.
template <class T>
class BubbleBuffer {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    BubbleBuffer() = default;
    explicit BubbleBuffer(std::size_t n) : size_(n) {
        if (n == 0) return;
        if (n > static_cast<std::size_t>(-1) / sizeof(T) - BubbleBlocks::unit) throw std::bad_alloc();
        if (n * sizeof(T) < BubbleBlocks::unit / 2) {
            data_ = HugePageAllocator<T>().allocate(n);
            return;
        }
        const auto [p, bytes] = BubbleBlocks::take(n * sizeof(T));
        data_ = static_cast<T*>(p), blockBytes_ = bytes;
    }
    ~BubbleBuffer() {
        if (blockBytes_ > 0)
            BubbleBlocks::give(data_, blockBytes_);
        else if (data_)
            HugePageAllocator<T>().deallocate(data_, size_);
    }
    BubbleBuffer(BubbleBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          blockBytes_(std::exchange(other.blockBytes_, 0)) {}
    BubbleBuffer& operator=(BubbleBuffer&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(blockBytes_, other.blockBytes_);
        return *this;
    }
    BubbleBuffer(const BubbleBuffer&) = delete;
    BubbleBuffer& operator=(const BubbleBuffer&) = delete;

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

}  // namespace lumetrax
