// Hashing of PointRef.
#include "app/state/PointRef.hpp"

#include "app/state/HashCombine.hpp"

// Mixes in the same three fields that operator== compares, so equal points hash alike, as
// unordered sets require.
std::size_t std::hash<lumetrax::PointRef>::operator()(const lumetrax::PointRef& p) const noexcept {
    std::size_t seed = std::hash<lumetrax::Uuid>{}(p.worksheetID);
    lumetrax::hashCombine(seed, std::hash<lumetrax::Uuid>{}(p.columnID));
    lumetrax::hashCombine(seed, std::hash<std::int64_t>{}(p.row));
    return seed;
}
