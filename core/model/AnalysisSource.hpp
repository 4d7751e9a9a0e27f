// AnalysisSource: the input columns of one analysis run, stored or not.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "core/model/Coding.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

struct AnalysisSource {
    Uuid worksheetID;
    std::optional<Uuid> xColumnID;  // none: the row numbers serve as X
    Uuid yColumnID;
    std::optional<Uuid> errorColumnID;  // read only by a weighted custom fit

    AnalysisSource() = default;
    AnalysisSource(Uuid worksheetID, std::optional<Uuid> xColumnID, Uuid yColumnID,
                   std::optional<Uuid> errorColumnID = std::nullopt)
        : worksheetID(worksheetID), xColumnID(xColumnID), yColumnID(yColumnID), errorColumnID(errorColumnID) {}

    // The ids present, in the order X, Y, error: one to three entries, always with the Y column.
    std::vector<Uuid> columnIDs() const;

    static AnalysisSource fromJSON(const Json& json);
    Json toJSON() const;

    friend bool operator==(const AnalysisSource&, const AnalysisSource&) = default;
};

}  // namespace lumetrax

template <>
struct std::hash<lumetrax::AnalysisSource> {
    std::size_t operator()(const lumetrax::AnalysisSource& s) const noexcept;
};
