// PointRef: the worksheet cell behind one point of a graph (worksheet, the plot's Y column, and
// the source row from 0), kept in sets by masking and hit testing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/model/Uuid.hpp"

namespace lumetrax {

struct PointRef {
    Uuid worksheetID;
    Uuid columnID;
    std::int64_t row = 0;

    friend bool operator==(const PointRef&, const PointRef&) = default;
};

}  // namespace lumetrax

template <>
struct std::hash<lumetrax::PointRef> {
    std::size_t operator()(const lumetrax::PointRef& p) const noexcept;
};
