// Work shared among threads: every share runs once, and what the caller's own share throws (a
// drawing stopped where it checks) reaches the caller only after the other shares are done and
// their threads joined, whatever share of the caller's it came from.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/model/OnThreads.hpp"

namespace on_threads_test {

using namespace lumetrax;

TEST(OnThreads, EveryShareRunsOnce) {
    std::vector<std::atomic<int>> runs(4);
    onThreads(4, [&](std::size_t t) { ++runs[t]; });
    for (const auto& r : runs) EXPECT_EQ(r.load(), 1);
}

TEST(OnThreads, CallersShareThrowsOnlyOnceTheOthersAreDone) {
    std::atomic<int> finished{0};
    bool caught = false;
    try {
        onThreads(4, [&](std::size_t t) {
            if (t == 0) throw std::runtime_error("stopped");
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ++finished;
        });
    } catch (const std::runtime_error& e) {
        caught = true;
        EXPECT_STREQ(e.what(), "stopped");
        // Joined before it was passed on: no thread still runs (nor was left joinable).
        EXPECT_EQ(finished.load(), 3);
    }
    EXPECT_TRUE(caught);
}

TEST(OnThreads, StretchesOfTheCallerThrowAfterTheOthers) {
    std::atomic<int> others{0};
    EXPECT_THROW(inStretches(1 << 20, 1 << 16,
                             [&](std::size_t from, std::size_t) {
                                 if (from == 0) throw std::logic_error("first stretch");
                                 ++others;
                             }),
                 std::logic_error);
    EXPECT_EQ(static_cast<std::size_t>(others.load()), threadsFor(1 << 20, 1 << 16) - 1);
}

}  // namespace on_threads_test
