// Counting the cell blocks of documents that share their storage.
#include "app/state/HistoryMemory.hpp"

#include <unistd.h>

#include <algorithm>

namespace lumetrax::HistoryMemory {

namespace {

// visit(start, bytes) for each block of one column's cells, numbers and texts.
template <class Visit>
void forColumnBlocks(const Column& column, Visit visit) {
    auto cells = [&](const auto& list) {
        for (std::size_t k = 0; k < list.chunkCount(); ++k) {
            // A chunk that lies in parts has no place of its own to tell it by.
            const auto place = list.chunkPlace(k);
            if (place.at) visit(place.at, place.bytes);
        }
    };
    cells(column.values);
    if (column.texts) cells(*column.texts);
}

// The same for every column of `project`.
template <class Visit>
void forBlocks(const Project& project, Visit visit) {
    for (const Worksheet& sheet : project.worksheets)
        for (const Column& column : sheet.columns) forColumnBlocks(column, visit);
}

template <class List>
bool sameList(const List& a, const List& b) {
    // Two empty lists match whether or not they share storage. Otherwise only shared storage
    // counts: equal numbers in separate storage are a change.
    return (a.empty() && b.empty()) || a.sharesStorageWith(b);
}

}  // namespace

void note(const Project& project, Seen& seen) {
    forBlocks(project, [&](const void* start, std::size_t) { seen.insert(start); });
}

// The result depends on the order of calls, newest document first. If a newer one holds blocks A
// and B and an older one A and C, 800 bytes each, the older costs 800. Blocks are known by address
// alone, so the documents must stay alive while `seen` is in use, or a freed address could return
// as another block.
std::size_t unseenBytes(const Project& project, Seen& seen) {
    std::size_t bytes = 0;
    forBlocks(project, [&](const void* start, std::size_t size) {
        if (seen.insert(start).second) bytes += size;
    });
    return bytes;
}

bool Holdings::sameStorage(const Counted& counted, const Column& column) const {
    if (!sameList(counted.values, column.values)) return false;
    // Past this line both columns have texts or neither has, so the dereference of counted.texts
    // below is sound.
    if (counted.texts.has_value() != column.texts.has_value()) return false;
    return !column.texts || sameList(*counted.texts, *column.texts);
}

namespace {

// The block of each chunk of a column, numbers then texts, by chunk; none where a chunk is empty
// or was gathered for the read.
std::vector<std::pair<const void*, std::size_t>> columnBlocks(const Column& column) {
    std::vector<std::pair<const void*, std::size_t>> blocks;
    auto cells = [&](const auto& list) {
        for (std::size_t k = 0; k < list.chunkCount(); ++k) {
            const auto place = list.chunkPlace(k);
            // A chunk without a place still gets an entry, with a null start, so that entry k
            // stays chunk k of the column; follow and unheldBytes compare by that index.
            blocks.emplace_back(place.at, place.at ? place.bytes : 0);
        }
    };
    cells(column.values);
    if (column.texts) cells(*column.texts);
    return blocks;
}

}  // namespace

// Keeps one rule: the count of a block is the number of entries in columns_ that start there. Each
// entry dropped from columns_ is therefore taken off counts_, and each new one added.
void Holdings::follow(const Project& project) {
    auto add = [&](const Block& block) {
        if (block.first) ++counts_[block.first];
    };
    auto remove = [&](const Block& block) {
        if (!block.first) return;
        const auto found = counts_.find(block.first);
        // A count that reaches zero is erased, because unheldBytes takes mere presence in counts_
        // as held.
        if (found != counts_.end() && --found->second == 0) counts_.erase(found);
    };
    auto forget = [&](const Counted& counted) {
        for (const Block& block : counted.blocks) remove(block);
    };
    const std::size_t sheets = project.worksheets.size();
    // Worksheets past the new end give back their counts first; the resize below discards the
    // block lists that this needs.
    for (std::size_t s = sheets; s < columns_.size(); ++s)
        for (const Counted& counted : columns_[s]) forget(counted);
    columns_.resize(sheets);
    for (std::size_t s = 0; s < sheets; ++s) {
        const std::vector<Column>& columns = project.worksheets[s].columns;
        std::vector<Counted>& counted = columns_[s];
        for (std::size_t c = columns.size(); c < counted.size(); ++c) forget(counted[c]);
        if (counted.size() > columns.size()) counted.resize(columns.size());
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c < counted.size() && sameStorage(counted[c], columns[c])) continue;
            // The copies share the column's cells, so a later edit of the document has to move to
            // new storage, and sameStorage then sees the difference.
            Counted fresh{columns[c].values, columns[c].texts, columnBlocks(columns[c])};
            if (c < counted.size()) {
                // Chunk by chunk: an edit leaves most chunks of its column where they were.
                const std::vector<Block>& before = counted[c].blocks;
                // The longer list sets the range: a column that grew adds its extra blocks, one
                // that shrank removes them, with an empty Block standing in on the shorter side.
                const std::size_t n = std::max(before.size(), fresh.blocks.size());
                for (std::size_t k = 0; k < n; ++k) {
                    const Block now = k < fresh.blocks.size() ? fresh.blocks[k] : Block{};
                    const Block was = k < before.size() ? before[k] : Block{};
                    // Blocks A, B becoming A, C: A is skipped, C gains a count and B loses one.
                    // Two null starts also match here.
                    if (now.first == was.first) continue;
                    add(now);
                    remove(was);
                }
                counted[c] = std::move(fresh);
            } else {
                for (const Block& block : fresh.blocks) add(block);
                // Columns are visited in ascending order, so c equals counted.size() here and the
                // new entry lands at its own position.
                counted.push_back(std::move(fresh));
            }
        }
    }
}

std::size_t Holdings::unheldBytes(const Project& project) const {
    std::size_t bytes = 0;
    // Blocks already added in this call: one shared by two columns of `project` adds its bytes
    // once.
    Seen met;
    for (std::size_t s = 0; s < project.worksheets.size(); ++s) {
        const std::vector<Column>& columns = project.worksheets[s].columns;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // The position is only a shortcut. When a column inserted in front shifts the others,
            // their blocks are still found by address in counts_, at the price of walking them.
            const Counted* counted = s < columns_.size() && c < columns_[s].size() ? &columns_[s][c] : nullptr;
            if (counted && sameStorage(*counted, columns[c])) continue;
            const std::vector<Block> blocks = columnBlocks(columns[c]);
            for (std::size_t k = 0; k < blocks.size(); ++k) {
                const Block& block = blocks[k];
                if (!block.first) continue;
                // The same chunk of the followed column: held without a look-up.
                if (counted && k < counted->blocks.size() && counted->blocks[k].first == block.first) continue;
                if (!counts_.contains(block.first) && met.insert(block.first).second) bytes += block.second;
            }
        }
    }
    return bytes;
}

void Holdings::clear() {
    // Both go together, since the counts describe the entries of columns_. Until the next follow
    // nothing is held, and unheldBytes counts every block that has a place.
    columns_.clear();
    counts_.clear();
}

std::size_t defaultBudget() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return std::size_t{1} << 30;
    // Dividing before multiplying keeps the product small. 1048576 pages of 4096 bytes, 4 GiB,
    // give 262144 pages, a budget of 1 GiB.
    return static_cast<std::size_t>(pages) / 4 * static_cast<std::size_t>(pageSize);
}

}  // namespace lumetrax::HistoryMemory
