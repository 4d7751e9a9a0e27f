// Work shared among a few threads: the loops over a million points of the reading and drawing
// paths, cut into stretches, each stretch on a thread of its own. A thread costs some tens of
// microseconds to start, so work is shared only where each share is worth that.
#pragma once

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace lumetrax {

// The processors this process may run on: those of its affinity mask where the system has one (a
// container or `taskset` may give it fewer than the machine has), else the machine's. Read once.
inline std::size_t usableProcessors() {
    static const std::size_t count = [] {
        const std::size_t machine = std::max<std::size_t>(1, std::thread::hardware_concurrency());
#if defined(__linux__)
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            return std::clamp<std::size_t>(static_cast<std::size_t>(CPU_COUNT(&set)), 1, machine);
#endif
        return machine;
    }();
    return count;
}

// How many threads share `amount` units of work when a thread is worth its start only from
// `perThread` units: at most `most`, and no more than the process may run on.
inline std::size_t threadsFor(std::size_t amount, std::size_t perThread, std::size_t most = 4) {
    if (perThread == 0 || amount < 2 * perThread) return 1;
    const std::size_t available = usableProcessors();
    return std::clamp<std::size_t>(std::min(amount / perThread, available), 1, std::max<std::size_t>(most, 1));
}

// Runs work(t) for t from 0 to threads − 1, each but the first on a thread of its own; where no
// more threads are to be had, the rest run here in turn. The shares on threads of their own must
// not throw; those run here may (a drawing nobody waits for stops where it checks, and the helper
// threads have no work to answer to): the other shares are finished and joined first.
template <class Work>
void onThreads(std::size_t threads, const Work& work) {
    std::vector<std::thread> workers;
    std::size_t started = 1;
    try {
        workers.reserve(threads > 1 ? threads - 1 : 0);
        for (; started < threads; ++started) workers.emplace_back(work, started);
    } catch (const std::system_error&) {
        // No more threads to be had: their share is done here.
    }
    try {
        work(std::size_t{0});
        for (std::size_t t = started; t < threads; ++t) work(t);
    } catch (...) {
        for (std::thread& w : workers) w.join();
        throw;
    }
    for (std::thread& w : workers) w.join();
}

// Runs work(from, to) over consecutive stretches covering [0, count), on as many threads as
// `threadsFor(count, perThread)` gives; one stretch, here, for short work.
template <class Work>
void inStretches(std::size_t count, std::size_t perThread, const Work& work) {
    const std::size_t threads = threadsFor(count, perThread);
    onThreads(threads, [&](std::size_t t) { work(count * t / threads, count * (t + 1) / threads); });
}

// After stretches of a list were each worked on apart, each keeping its first kept[t] items where
// it starts (at starts[t], rising from 0): moves the kept items together from the list's start,
// in order, and answers how many there are.
template <class Iterator>
std::size_t closeUpStretches(Iterator list, const std::vector<std::size_t>& starts,
                             const std::vector<std::size_t>& kept) {
    std::size_t end = 0;
    for (std::size_t t = 0; t < starts.size() && t < kept.size(); ++t) {
        if (starts[t] != end)
            std::copy_n(list + static_cast<std::ptrdiff_t>(starts[t]), kept[t], list + static_cast<std::ptrdiff_t>(end));
        end += kept[t];
    }
    return end;
}

}  // namespace lumetrax
