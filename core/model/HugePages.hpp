// Large cell buffers backed by huge pages. Filling a fresh buffer otherwise costs one page fault
// per 4 KiB, and reading it at random one address-translation miss per 4 KiB; both dominate the
// work on columns of a million rows and more, most of all on virtual machines.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

namespace lumetrax {

// Asks the kernel to back a buffer that is about to be filled with huge pages. Buffers below 4 MiB
// and systems without the advice are left alone; a refusal changes nothing but speed.
void adviseHugePages(const void* data, std::size_t bytes);

// Brings the pages of a large fresh buffer in on a few threads at once, before it is filled:
// the system clears each new page when it is first written, and on virtual machines that first
// write costs more than the filling itself (a millisecond or two per MiB on one thread, about a
// third of that shared among four). Buffers below `pagesBroughtInFrom`, and those whose pages are
// in memory already (kept by the allocator from an earlier list), are left alone. The bytes are
// written, so the buffer must hold no objects yet.
inline constexpr std::size_t pagesBroughtInFrom = std::size_t{2} << 20;
void bringInPages(void* data, std::size_t bytes);

// An empty vector with room for `count` elements, that room advised to use huge pages and, for a
// long one, its pages brought in on a few threads before anything else touches it: fill it with
// push_back or emplace_back.
template <class T>
std::vector<T> reservedForFilling(std::size_t count) {
    std::vector<T> out;
    out.reserve(count);
    adviseHugePages(out.data(), count * sizeof(T));
    bringInPages(out.data(), count * sizeof(T));
    return out;
}

// An allocator for scratch buffers that are made afresh for each run of an algorithm: a block of
// 1 MiB or more starts on a 2 MiB boundary and is advised to use huge pages, so that filling it
// costs a handful of page faults; smaller blocks come from malloc as usual.
template <class T>
struct HugePageAllocator {
    using value_type = T;

    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U>&) {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T) - hugePage) throw std::bad_alloc();
        const std::size_t bytes = count * sizeof(T);
        void* p = nullptr;
        if (bytes >= hugePage / 2) {
            const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
            p = std::aligned_alloc(hugePage, rounded);
            if (p) adviseHugePages(p, rounded);
        } else {
            p = std::malloc(bytes == 0 ? 1 : bytes);
        }
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { std::free(p); }

    template <class U>
    friend bool operator==(const HugePageAllocator&, const HugePageAllocator<U>&) {
        return true;
    }

private:
    static constexpr std::size_t hugePage = std::size_t{2} << 20;
};

// A large transient buffer mapped straight from the system: freed, its memory goes back at once,
// whatever the allocator keeps for reuse (HeapPolicy), and the parts already used can be given
// back before the rest. It is advised to use huge pages until the first pages go back. Its bytes
// start as zeros.
class PageBuffer {
public:
    PageBuffer() = default;
    // Throws std::bad_alloc when the system refuses the mapping.
    explicit PageBuffer(std::size_t bytes);
    ~PageBuffer();
    PageBuffer(PageBuffer&& other) noexcept;
    PageBuffer& operator=(PageBuffer&& other) noexcept;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    char* data() const { return data_; }
    std::size_t size() const { return size_; }

    // Room for `bytes`, keeping the contents up to the smaller size; the pages move, the bytes are
    // not copied. Throws std::bad_alloc, leaving the buffer as it was, when the system refuses.
    void resize(std::size_t bytes);
    // Gives back the whole pages inside [begin, begin + length); they read as zeros afterwards.
    // Answers whether any page went back.
    bool release(const char* begin, std::size_t length);

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    // Some pages went back. Several reader threads give back their finished pieces at once: the
    // first to flip it gives the advice; each thread's madvise calls need no other ordering.
    std::atomic<bool> givenBack_{false};
};

}  // namespace lumetrax
