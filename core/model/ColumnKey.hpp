// ColumnKey: one column of one worksheet, the element of the sets of changed columns that the
// write-back and the automatic recalculation pass around. Never stored.
#pragma once

#include <functional>

#include "core/model/Uuid.hpp"

namespace lumetrax {

struct ColumnKey {
    Uuid worksheetID;
    Uuid columnID;

    ColumnKey() = default;
    ColumnKey(Uuid worksheetID, Uuid columnID) : worksheetID(worksheetID), columnID(columnID) {}

    friend bool operator==(const ColumnKey&, const ColumnKey&) = default;
    friend auto operator<=>(const ColumnKey&, const ColumnKey&) = default;
};

}  // namespace lumetrax

// Order-sensitive, so the same two ids in swapped roles are told apart.
template <>
struct std::hash<lumetrax::ColumnKey> {
    std::size_t operator()(const lumetrax::ColumnKey& key) const noexcept {
        const std::hash<lumetrax::Uuid> h;
        return h(key.worksheetID) * 1000003u ^ h(key.columnID);
    }
};
