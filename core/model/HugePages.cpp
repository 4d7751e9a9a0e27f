// adviseHugePages: madvise(MADV_HUGEPAGE) over the whole pages inside a large buffer.
#include "core/model/HugePages.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace lumetrax {

void adviseHugePages(const void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    // A buffer from HugePageAllocator starts on a huge page; others need 4 MiB to hold one surely.
    const bool aligned = (reinterpret_cast<std::uintptr_t>(data) & ((std::uintptr_t{2} << 20) - 1)) == 0;
    const std::size_t worthIt = aligned ? std::size_t{1} << 20 : std::size_t{4} << 20;
    constexpr std::uintptr_t page = 4096;
    if (data == nullptr || bytes < worthIt) return;
    auto begin = reinterpret_cast<std::uintptr_t>(data);
    std::uintptr_t end = begin + bytes;
    begin = (begin + page - 1) & ~(page - 1);
    end &= ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace lumetrax
