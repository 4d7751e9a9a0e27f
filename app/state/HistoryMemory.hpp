// HistoryMemory: what the undo history's documents hold in memory. Copies of a document share
// their column cells chunk by chunk (copy on write), so a step costs what no newer document holds:
// each document is walked as its cell blocks (where they start, how many bytes), and a block met
// in a newer document is not counted again. Also the share of the machine's memory the history
// may take. Free of Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/model/Project.hpp"

namespace lumetrax::HistoryMemory {

// The blocks already counted, by where their cells start.
using Seen = std::unordered_set<const void*>;

// Puts every cell block of `project` into `seen`.
void note(const Project& project, Seen& seen);

// The bytes of the cell blocks of `project` that `seen` does not hold; they are added to it.
std::size_t unseenBytes(const Project& project, Seen& seen);

// The cell blocks of the current document, each with the number of chunks holding it, kept from
// one edit to the next: an edit changes a column or two, and counting every block of a large
// document again at each edit cost more than the edit itself. A column is walked again only when
// its cells are no longer the storage counted before.
class Holdings {
public:
    Holdings() = default;
    // A copy starts empty and counts again when it is first asked: copying the counts of a large
    // document would cost what they save, and a copied history is one being let go.
    Holdings(const Holdings&) {}
    Holdings& operator=(const Holdings& other) {
        if (this != &other) clear();
        return *this;
    }
    Holdings(Holdings&&) noexcept = default;
    Holdings& operator=(Holdings&&) noexcept = default;

    // Makes the counts those of `project`.
    void follow(const Project& project);
    // The bytes of the cell blocks of `project` that the followed document does not hold, each
    // block once. Columns holding the very storage of the followed document's column in their
    // place are not walked: all their blocks are held.
    std::size_t unheldBytes(const Project& project) const;
    void clear();

private:
    using Block = std::pair<const void*, std::size_t>;
    struct Counted {
        Cells values;  // copies share the storage: they tell whether the column changed
        std::optional<TextCells> texts;
        std::vector<Block> blocks;
    };
    bool sameStorage(const Counted& counted, const Column& column) const;
    std::vector<std::vector<Counted>> columns_;  // by worksheet and column position
    std::unordered_map<const void*, std::uint32_t> counts_;
};

// A quarter of the machine's physical memory; 1 GiB where the system does not say.
std::size_t defaultBudget();

}  // namespace lumetrax::HistoryMemory
