// How many doubles side by side the loops compiled for several instruction sets (plain x86-64,
// AVX2, AVX-512) take on this processor, and a seam that narrows them, through which tests run
// every width on one machine and compare the bits.
#pragma once

#include <atomic>

namespace lumetrax::Fitter {

// The most lanes the loops may use (2, 4 or 8), 0 for the widest the processor has.
inline std::atomic<int>& laneLimit() {
    static std::atomic<int> limit{0};
    return limit;
}

// 8 where the processor has AVX-512 (F and VL), 4 where it has AVX2, else 2; no more than
// laneLimit() where that is set.
inline int vectorLanes() {
    static const int widest = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") ? 8
                              : __builtin_cpu_supports("avx2")                                        ? 4
                                                                                                      : 2;
    const int limit = laneLimit().load(std::memory_order_relaxed);
    return limit > 0 && limit < widest ? limit : widest;
}

}  // namespace lumetrax::Fitter
