// HistoryMemory: what the undo history's documents hold in memory. Copies of a document share
// their column cells chunk by chunk (copy on write), so a step costs what no newer document holds:
// each document is walked as its cell blocks (where they start, how many bytes), and a block met
// in a newer document is not counted again. Also the share of the machine's memory the history
// may take. Free of Qt.
#pragma once

#include <cstddef>
#include <unordered_set>

#include "core/model/Project.hpp"

namespace lumetrax::HistoryMemory {

// The blocks already counted, by where their cells start.
using Seen = std::unordered_set<const void*>;

// Puts every cell block of `project` into `seen`.
void note(const Project& project, Seen& seen);

// The bytes of the cell blocks of `project` that `seen` does not hold; they are added to it.
std::size_t unseenBytes(const Project& project, Seen& seen);

// A quarter of the machine's physical memory; 1 GiB where the system does not say.
std::size_t defaultBudget();

}  // namespace lumetrax::HistoryMemory
