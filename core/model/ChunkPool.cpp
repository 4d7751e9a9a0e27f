// ChunkPool: 2 MiB slabs of 64 blocks, a bit per block for whether it is free, under one mutex.
#include "core/model/ChunkPool.hpp"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>
#include <unordered_map>

#include "core/model/HugePages.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define LUMETRAX_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define LUMETRAX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define LUMETRAX_POISON(p, n) ((void)(p), (void)(n))
#define LUMETRAX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace lumetrax::ChunkPool {

namespace {

constexpr std::size_t slabBytes = std::size_t{2} << 20;
constexpr std::size_t blocksPerSlab = slabBytes / blockBytes;
static_assert(blocksPerSlab == 64, "one 64-bit mask per slab");
constexpr std::uint64_t allFree = ~std::uint64_t{0};
// Empty slabs kept for the next edits; more go back to the system. Undo steps falling out of the
// history free their chunks a few at a time, while one large write can free thousands at once.
constexpr std::size_t keptEmptySlabs = 4;

struct Pool {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, std::uint64_t> freeBlocks;  // slab address -> free mask
    // Slabs partly in use are filled first, so that the others can empty and go back.
    std::set<std::uintptr_t> partial;
    std::set<std::uintptr_t> empty;
    std::size_t inUse = 0;
};

Pool& pool() {
    // Never destroyed: chunks of static documents may be released during exit.
    static Pool* p = new Pool;
    return *p;
}

std::uintptr_t slabOf(const void* block) {
    return reinterpret_cast<std::uintptr_t>(block) & ~(std::uintptr_t{slabBytes} - 1);
}

}  // namespace

void* allocate() {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    std::uintptr_t slab;
    if (!p.partial.empty()) {
        slab = *p.partial.begin();
    } else if (!p.empty.empty()) {
        slab = *p.empty.begin();
        p.empty.erase(p.empty.begin());
        p.partial.insert(slab);
    } else {
        void* memory = std::aligned_alloc(slabBytes, slabBytes);
        if (!memory) throw std::bad_alloc();
        adviseHugePages(memory, slabBytes);
        LUMETRAX_POISON(memory, slabBytes);
        slab = reinterpret_cast<std::uintptr_t>(memory);
        p.freeBlocks.emplace(slab, allFree);
        p.partial.insert(slab);
    }
    std::uint64_t& mask = p.freeBlocks.at(slab);
    const int index = __builtin_ctzll(mask);
    mask &= mask - 1;
    if (mask == 0) p.partial.erase(slab);
    ++p.inUse;
    void* block = reinterpret_cast<void*>(slab + static_cast<std::uintptr_t>(index) * blockBytes);
    LUMETRAX_UNPOISON(block, blockBytes);
    return block;
}

void release(void* block) noexcept {
    if (!block) return;
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    const std::uintptr_t slab = slabOf(block);
    std::uint64_t& mask = p.freeBlocks.at(slab);
    const auto index = (reinterpret_cast<std::uintptr_t>(block) - slab) / blockBytes;
    LUMETRAX_POISON(block, blockBytes);
    if (mask == 0) p.partial.insert(slab);
    mask |= std::uint64_t{1} << index;
    --p.inUse;
    if (mask != allFree) return;
    p.partial.erase(slab);
    if (p.empty.size() < keptEmptySlabs) {
        p.empty.insert(slab);
        return;
    }
    p.freeBlocks.erase(slab);
    LUMETRAX_UNPOISON(reinterpret_cast<void*>(slab), slabBytes);
    std::free(reinterpret_cast<void*>(slab));
}

Usage usage() {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    return {p.inUse, p.freeBlocks.size()};
}

}  // namespace lumetrax::ChunkPool
