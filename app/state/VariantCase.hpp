// VariantCase: the two shapes of case that the application state's tagged variants are built
// from (a case carrying an item's UUID, a case carrying nothing), with value equality and hashing,
// so that a std::variant of them compares and hashes by its case and payload.
#pragma once

#include <cstddef>
#include <functional>

#include "core/model/Uuid.hpp"

namespace lumetrax {

// A case that names one document item. The tag only tells the cases apart as types.
template <class Tag>
struct IdCase {
    Uuid id;
    friend bool operator==(const IdCase&, const IdCase&) = default;
};

// A case without payload.
template <class Tag>
struct UnitCase {
    friend bool operator==(const UnitCase&, const UnitCase&) = default;
};

}  // namespace lumetrax

template <class Tag>
struct std::hash<lumetrax::IdCase<Tag>> {
    std::size_t operator()(const lumetrax::IdCase<Tag>& c) const noexcept { return std::hash<lumetrax::Uuid>{}(c.id); }
};

template <class Tag>
struct std::hash<lumetrax::UnitCase<Tag>> {
    std::size_t operator()(const lumetrax::UnitCase<Tag>&) const noexcept { return 0; }
};
