// CellLists: JSON text read with its large lists of numbers going straight into cells, for the
// project file, whose cells are nearly all of its text.
#pragma once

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

}  // namespace lumetrax::Coding
