// hashCombine: folds one more hash value into a running seed, for the hashes of records.
#pragma once

#include <cstddef>

namespace lumetrax {

inline void hashCombine(std::size_t& seed, std::size_t value) {
    // The golden-ratio mix keeps records whose fields are permutations of each other apart.
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace lumetrax
