// HeapPolicy through glibc's mallopt, mallinfo2 and malloc_trim; the release after a rest on a
// thread of its own.
#include "core/model/HeapPolicy.hpp"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lumetrax::HeapPolicy {

namespace {

std::atomic<int> ended{0};

// The requests and the thread that waits for their rest. Never destroyed: the thread waits on it
// until the process ends.
struct Rest {
    std::mutex mutex;
    std::condition_variable requested;
    bool pending = false;                         // under mutex
    std::chrono::steady_clock::time_point until;  // under mutex: a release not before then
    bool started = false;                         // under mutex

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            requested.wait(lock, [&] { return pending; });
            // Every request made meanwhile moves the end of the rest on.
            while (std::chrono::steady_clock::now() < until) requested.wait_until(lock, until);
            pending = false;
            lock.unlock();
            releaseNow();
            ended.fetch_add(1, std::memory_order_release);
            lock.lock();
        }
    }
};

Rest& rest() {
    static Rest* const r = new Rest;
    return *r;
}

}  // namespace

void apply() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(largeBlockBytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(keptFreeBytes));
    mallopt(M_ARENA_MAX, arenas);
#endif
}

void releaseWhenQuiet() {
#if defined(__GLIBC__)
    Rest& r = rest();
    std::lock_guard lock(r.mutex);
    r.until = std::chrono::steady_clock::now() + quietPeriod;
    r.pending = true;
    if (!r.started) {
        try {
            std::thread([&r] { r.run(); }).detach();
            r.started = true;
        } catch (const std::system_error&) {
            // No thread to be had: the memory stays with the allocator, as it did before.
            r.pending = false;
            return;
        }
    }
    r.requested.notify_one();
#endif
}

bool releaseNow() {
#if defined(__GLIBC__)
    if (freeBytes() <= restKeptFreeBytes) return false;
    return malloc_trim(restKeptFreeBytes) != 0;
#else
    return false;
#endif
}

std::size_t freeBytes() {
#if defined(__GLIBC__)
    return mallinfo2().fordblks;
#else
    return 0;
#endif
}

int rests() {
    return ended.load(std::memory_order_acquire);
}

}  // namespace lumetrax::HeapPolicy
