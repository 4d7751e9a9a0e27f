// How much freed memory the process keeps for its next allocations. An analysis, import or edit
// of a column of a million rows allocates blocks of 8 to 16 MB and frees them again; when the
// allocator hands such blocks back to the system, the next run gets fresh zero pages and pays a
// page fault per 4 KiB, which costs more than the arithmetic of most analyses. Keeping them is
// bounded: blocks of `largeBlockBytes` and more still go back on free, and a heap keeps at most
// `keptFreeBytes` of free memory at its top before it is trimmed.
#pragma once

#include <cstddef>

namespace lumetrax::HeapPolicy {

// glibc's own adaptive threshold grows to this size after the first large free; fixing it from
// the start spares the faults of the first runs and keeps it from growing past it.
inline constexpr std::size_t largeBlockBytes = std::size_t{32} << 20;
// Enough for the series, the result and the scratch lists of one run over 10^6 rows.
inline constexpr std::size_t keptFreeBytes = std::size_t{128} << 20;

// Applied once at start, before other threads allocate. A no-op where the C library has no such
// settings.
void apply();

}  // namespace lumetrax::HeapPolicy
