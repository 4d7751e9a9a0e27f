// Large cell buffers backed by huge pages. Filling a fresh buffer otherwise costs one page fault
// per 4 KiB, and reading it at random one address-translation miss per 4 KiB; both dominate the
// work on columns of a million rows and more, most of all on virtual machines.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace lumetrax {

// Asks the kernel to back a buffer that is about to be filled with huge pages. Buffers below 4 MiB
// and systems without the advice are left alone; a refusal changes nothing but speed.
void adviseHugePages(const void* data, std::size_t bytes);

// An empty vector with room for `count` elements, that room advised to use huge pages before
// anything touches it: fill it with push_back or emplace_back.
template <class T>
std::vector<T> reservedForFilling(std::size_t count) {
    std::vector<T> out;
    out.reserve(count);
    adviseHugePages(out.data(), count * sizeof(T));
    return out;
}

}  // namespace lumetrax
