// AnalysisRun: what one analysis run hands back to its caller (dialog, batch run, script): the
// engine's output (without the row-aligned columns, moved into the worksheet), the columns written
// and their worksheet, the graph that received curves and the stored operation, if any.
#pragma once

#include <optional>
#include <vector>

#include "core/analysis/AnalysisOutput.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

struct AnalysisRun {
    AnalysisOutput output;
    std::vector<Uuid> columnIDs;
    Uuid worksheetID;
    std::optional<Uuid> graphID;
    std::optional<Uuid> operationID;
};

}  // namespace lumetrax
