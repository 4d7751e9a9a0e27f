// HeapPolicy: the release after a rest comes once, one quiet period after the last request of a
// burst; memory that threads freed in their arenas goes back when released.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "core/model/HeapPolicy.hpp"

namespace lumetrax {
namespace {

using Clock = std::chrono::steady_clock;

[[maybe_unused]] long long residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<long long>(resident) * sysconf(_SC_PAGESIZE);
}

TEST(HeapPolicyTest, RestEndsOnceAQuietPeriodAfterTheLastRequest) {
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the C library keeps no arenas to release";
#endif
    const int before = HeapPolicy::rests();
    Clock::time_point last;
    // A burst of requests closer together than the quiet period: no rest ends within it.
    for (int i = 0; i < 6; ++i) {
        last = Clock::now();
        HeapPolicy::releaseWhenQuiet();
        std::this_thread::sleep_for(HeapPolicy::quietPeriod / 8);
        EXPECT_EQ(HeapPolicy::rests(), before) << "request " << i;
    }
    const Clock::time_point deadline = last + 5 * HeapPolicy::quietPeriod;
    while (HeapPolicy::rests() == before && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const Clock::time_point ended = Clock::now();
    EXPECT_EQ(HeapPolicy::rests(), before + 1);
    EXPECT_GE(ended - last, HeapPolicy::quietPeriod);
    // Nothing more without a new request.
    std::this_thread::sleep_for(HeapPolicy::quietPeriod / 4);
    EXPECT_EQ(HeapPolicy::rests(), before + 1);
}

// Each of four threads fills `blocks` blocks of 1 MiB in its own arena and keeps one small
// allocation after them, as a drawing's scratch lies between longer-lived lists; the blocks are
// freed, the arena keeps them; releaseNow() must give some of them back.
void freedInThreadArenasGoesBack(std::size_t blocks) {
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
    GTEST_SKIP() << "the sanitizer's allocator, or a C library without arenas, keeps memory its own way";
#else
    HeapPolicy::apply();
    constexpr std::size_t block = std::size_t{1} << 20;
    constexpr int threads = 4;
    std::vector<void*> kept(threads, nullptr);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&kept, t, blocks] {
            std::vector<void*> taken;
            for (std::size_t b = 0; b < blocks; ++b) {
                taken.push_back(std::malloc(block));
                if (taken.back()) std::memset(taken.back(), 1 + b % 200, block);
            }
            kept[t] = std::malloc(64);
            for (void* p : taken) std::free(p);
        });
    for (std::thread& w : workers) w.join();
    const long long freed = static_cast<long long>(threads * blocks * block);
    ASSERT_GE(HeapPolicy::freeBytes(), static_cast<std::size_t>(freed) / 2);
    const long long held = residentBytes();
    EXPECT_TRUE(HeapPolicy::releaseNow());
    const long long after = residentBytes();
    // How much goes back depends on where the allocator put the blocks (the top of a thread's
    // heap never does); some of it must.
    EXPECT_GE(held - after, freed / 64) << "resident " << held << " before, " << after << " after";
    for (void* p : kept) std::free(p);
#endif
}

// Less than the main heap keeps at its top, yet more than a rest keeps: a storm of page drawings
// leaves about this much free in the workers' arenas. First, while the arenas hold little else free.
TEST(HeapPolicyTest, TensOfMegabytesFreedInThreadArenasGoBackAfterARest) {
    freedInThreadArenasGoesBack(12);
}

TEST(HeapPolicyTest, MemoryFreedInTheArenasOfThreadsGoesBack) {
    freedInThreadArenasGoesBack(64);
}

}  // namespace
}  // namespace lumetrax
