// How much freed memory the process keeps for its next allocations. An analysis, import or edit
// of a column of a million rows allocates blocks of 8 to 16 MB and frees them again; when the
// allocator hands such blocks back to the system, the next run gets fresh zero pages and pays a
// page fault per 4 KiB, which costs more than the arithmetic of most analyses. Keeping them is
// bounded: blocks of `largeBlockBytes` and more still go back on free, and a heap keeps at most
// `keptFreeBytes` of free memory at its top before it is trimmed.
//
// That bound holds for the main heap only. glibc gives a thread that allocates while another
// holds the lock an arena of its own (up to eight per processor), and an arena's heaps are at
// most 64 MiB, so a trim threshold above that never lets one give back what it freed: every
// arena keeps what its busiest moment took. Page drawings on workers, and the threads they share
// their loops with, visit one arena after another, and the process grew with each one visited.
// `arenas` bounds their count, and releaseWhenQuiet() the free memory inside them: once the
// drawings have rested a moment, what all the arenas hold free beyond `restKeptFreeBytes` goes back.
#pragma once

#include <chrono>
#include <cstddef>

namespace lumetrax::HeapPolicy {

// glibc's own adaptive threshold grows to this size after the first large free; fixing it from
// the start spares the faults of the first runs and keeps it from growing past it.
inline constexpr std::size_t largeBlockBytes = std::size_t{32} << 20;
// Enough for the series, the result and the scratch lists of one run over 10^6 rows.
inline constexpr std::size_t keptFreeBytes = std::size_t{128} << 20;
// The arenas all threads share at most. What an arena keeps at the top of its last heap (up to
// 64 MiB) no trim gives back, so the count bounds that part; small blocks come from each thread's
// own cache without a lock, and the large ones are few, so that drawings on several threads do
// not wait for each other measurably.
inline constexpr int arenas = 4;

// Applied once at start, before other threads allocate. A no-op where the C library has no such
// settings.
void apply();

// How long work that asks for releaseWhenQuiet() must rest before the memory goes back: the steps
// of a drag, a resize or a storm of page switches come faster, and each finds the memory of the
// step before still there.
inline constexpr std::chrono::milliseconds quietPeriod{1000};

// What the arenas keep free after a rest. Below `keptFreeBytes`: the workers' arenas of a storm of
// page drawings at 200,000 rows hold 70 to 120 MB free, never more than `keptFreeBytes`, so a
// release bounded by that gave nothing back and the resident size kept each new high mark.
inline constexpr std::size_t restKeptFreeBytes = std::size_t{32} << 20;

// Asks for the free memory of every arena beyond `restKeptFreeBytes` to go back to the system once
// no further request has come for `quietPeriod`. Returns at once: the release runs on a thread
// of its own, never on the caller's. A no-op where the C library cannot do it.
void releaseWhenQuiet();

// Gives back now what releaseWhenQuiet() gives back after its rest: when the arenas hold more
// than `restKeptFreeBytes` free, their free pages go back, the main heap keeping
// `restKeptFreeBytes` at its top. Answers whether it gave anything back.
bool releaseNow();

// The bytes every arena holds free (reused by the next allocations, still counted as resident
// where they were touched); 0 where the C library does not tell.
std::size_t freeBytes();

// How many rests have ended, each followed by releaseNow() (for tests).
int rests();

}  // namespace lumetrax::HeapPolicy
