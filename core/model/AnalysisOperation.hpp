// AnalysisOperation: one stored analysis of the project - which analysis, on which input
// columns, with which parameters, and into which columns its results go - so that it can run
// again when its input changes.
#pragma once

#include <vector>

#include "core/model/AnalysisOp.hpp"
#include "core/model/AnalysisParameters.hpp"
#include "core/model/AnalysisSource.hpp"
#include "core/model/Coding.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

struct AnalysisOperation {
    Uuid id;
    AnalysisOp op = AnalysisOp::smooth;
    AnalysisSource source;
    AnalysisParameters params;
    Uuid outputWorksheetID;
    // Receive the output columns in order; ids of columns that no longer exist are skipped.
    std::vector<Uuid> outputColumnIDs;
    bool isAuto = true;  // stored as "auto" (a keyword here): run again when the input columns change

    AnalysisOperation() = default;
    AnalysisOperation(Uuid id, AnalysisOp op, AnalysisSource source, AnalysisParameters params, Uuid outputWorksheetID,
                      std::vector<Uuid> outputColumnIDs, bool isAuto)
        : id(id),
          op(op),
          source(std::move(source)),
          params(std::move(params)),
          outputWorksheetID(outputWorksheetID),
          outputColumnIDs(std::move(outputColumnIDs)),
          isAuto(isAuto) {}

    static AnalysisOperation fromJSON(const Json& json);
    Json toJSON() const;

    friend bool operator==(const AnalysisOperation&, const AnalysisOperation&) = default;
};

}  // namespace lumetrax

template <>
struct std::hash<lumetrax::AnalysisOperation> {
    std::size_t operator()(const lumetrax::AnalysisOperation& op) const noexcept;
};
