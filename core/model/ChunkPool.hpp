// ChunkPool: the memory of the chunks a copy-on-write cell list copies when a shared list is
// written into. Each typed value in a large column copies one chunk for the document while the
// undo history keeps the old one, so every edit needs a fresh block. Fresh heap memory costs a
// page fault per 4 KiB on first touch (8 for a chunk of number cells), and on a virtual
// machine those faults cost many times the copy itself. The pool carves the blocks out of 2 MiB
// slabs advised to use huge pages: one fault serves 64 chunks, and blocks freed when undo steps
// fall out of the history are handed out again.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace lumetrax::ChunkPool {

// The one block size the pool serves: a full chunk of number cells. Other sizes (partial last
// chunks, text cells) come from the ordinary heap.
inline constexpr std::size_t blockBytes = std::size_t{32} << 10;

// A block of blockBytes; throws std::bad_alloc when the system refuses a new slab. Safe from
// any thread: snapshots holding chunks are dropped on workers too.
void* allocate();
void release(void* block) noexcept;

// Blocks handed out and not released, and slabs held from the system: for tests.
struct Usage {
    std::size_t blocksInUse = 0;
    std::size_t slabs = 0;
};
Usage usage();

// A std::allocator stand-in that takes blocks of exactly blockBytes from the pool.
template <class T>
struct Allocator {
    using value_type = T;

    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) {}

    T* allocate(std::size_t count) {
        if (count == blockBytes / sizeof(T) && blockBytes % sizeof(T) == 0)
            return static_cast<T*>(ChunkPool::allocate());
        return std::allocator<T>().allocate(count);
    }
    void deallocate(T* p, std::size_t count) noexcept {
        if (count == blockBytes / sizeof(T) && blockBytes % sizeof(T) == 0) {
            ChunkPool::release(p);
        } else {
            std::allocator<T>().deallocate(p, count);
        }
    }

    template <class U>
    friend bool operator==(const Allocator&, const Allocator<U>&) {
        return true;
    }
};

}  // namespace lumetrax::ChunkPool
