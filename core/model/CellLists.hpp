// CellLists: JSON text read with its large lists of numbers going straight into cells, for the
// project file, whose cells are nearly all of its text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/Coding.hpp"

namespace lumetrax::Coding {

// Lists of numbers and nulls at the places `pattern` names (keys, "*" for any list index), read
// into cells rather than into the tree, where each is left an empty list: a tree of ten million
// numbers costs several times their cells in time and memory. Each found list comes with the
// indices its "*" steps took. A list there holding anything else stays in the tree, so that
// reading it fails (or not) as it always did.
struct CellLists {
    struct Found {
        std::vector<std::size_t> indices;
        CowVector<std::optional<double>> cells;
    };
    std::vector<std::string> pattern;
    std::vector<Found> found;
};

// parse(text), with the lists `lists.pattern` names collected into `lists.found`.
Json parse(std::string_view text, CellLists& lists);

// The other way: cells written at the places `pattern` names, where the tree holds an empty list,
// exactly as a tree holding them would be written. Building that tree first would take longer
// than writing the text, and nobody could be told how far it was.
struct CellSource {
    std::vector<std::string> pattern;
    // The cells for the list at the indices the "*" steps took; none writes the tree's own list.
    std::function<const CowVector<std::optional<double>>*(const std::vector<std::size_t>& indices)> cells;
    // All cells the source holds: how far the writing is, in cells, is reported against it.
    std::int64_t total = 0;
};

// serialize(json, sink), with the cells of `cells` in their places. A running task (TaskControl)
// is told how many cells are written and stops between them when cancelled.
void serialize(const Json& json, const CellSource& cells, const std::function<void(std::string_view)>& sink);

// At least as many bytes as serialize(json, cells, sink) hands the sink in all, for room made
// once: the tree's own text exactly and every cell at the longest a cell can be written. It reads
// the cell lists' lengths, not their cells.
std::size_t serializedSizeBound(const Json& json, const CellSource& cells);

}  // namespace lumetrax::Coding
