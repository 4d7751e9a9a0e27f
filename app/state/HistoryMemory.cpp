// Counting the cell blocks of documents that share their storage.
#include "app/state/HistoryMemory.hpp"

#include <unistd.h>

namespace lumetrax::HistoryMemory {

namespace {

// visit(start, bytes) for each block of each column's cells, numbers and texts.
template <class Visit>
void forBlocks(const Project& project, Visit visit) {
    auto cells = [&](const auto& list) {
        for (std::size_t k = 0; k < list.chunkCount(); ++k) {
            // A chunk gathered from parts for the read has no place of its own to tell it by.
            const auto block = list.chunk(k);
            if (!block.empty() && block.inPlace())
                visit(static_cast<const void*>(block.data()), block.size() * sizeof(block[0]));
        }
    };
    for (const Worksheet& sheet : project.worksheets)
        for (const Column& column : sheet.columns) {
            cells(column.values);
            if (column.texts) cells(*column.texts);
        }
}

}  // namespace

void note(const Project& project, Seen& seen) {
    forBlocks(project, [&](const void* start, std::size_t) { seen.insert(start); });
}

std::size_t unseenBytes(const Project& project, Seen& seen) {
    std::size_t bytes = 0;
    forBlocks(project, [&](const void* start, std::size_t size) {
        if (seen.insert(start).second) bytes += size;
    });
    return bytes;
}

std::size_t defaultBudget() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return std::size_t{1} << 30;
    return static_cast<std::size_t>(pages) / 4 * static_cast<std::size_t>(pageSize);
}

}  // namespace lumetrax::HistoryMemory
