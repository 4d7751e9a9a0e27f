// A column's masked rows as a sorted set of row numbers, and that set with rows added or taken
// away: the one rule the point masks and the conditional masking write masks by.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

#include "core/model/Column.hpp"

namespace lumetrax::MaskSets {

// The column's masks sorted and each once, whatever order or repeats a file stored.
inline std::vector<std::int64_t> sorted(const Column& column) {
    std::vector<std::int64_t> rows = column.masked.value_or(std::vector<std::int64_t>{});
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// The column's masks with `rows` (ascending, each once) added, or taken away when `unmask`; no
// value when none remain, so that an unmasked column stores no list.
inline std::optional<std::vector<std::int64_t>> changed(const Column& column, const std::vector<std::int64_t>& rows,
                                                        bool unmask) {
    const std::vector<std::int64_t> current = sorted(column);
    std::vector<std::int64_t> masked;
    masked.reserve(current.size() + (unmask ? 0 : rows.size()));
    if (unmask)
        std::set_difference(current.begin(), current.end(), rows.begin(), rows.end(), std::back_inserter(masked));
    else
        std::set_union(current.begin(), current.end(), rows.begin(), rows.end(), std::back_inserter(masked));
    if (masked.empty()) return std::nullopt;
    return masked;
}

}  // namespace lumetrax::MaskSets
