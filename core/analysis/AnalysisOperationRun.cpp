// Placing an analysis output into the result columns of its stored analysis, and the re-run.
#include "core/analysis/AnalysisOperationRun.hpp"

#include <algorithm>
#include <cmath>

#include "core/analysis/AnalysisEngine.hpp"
#include "core/analysis/AnalysisError.hpp"

namespace lumetrax {

std::unordered_set<ColumnKey> write(const AnalysisOperation& operation, const AnalysisOutput& output, Project& into) {
    std::unordered_set<ColumnKey> changed;
    const auto sheetIndex = into.worksheetIndex(operation.outputWorksheetID);
    if (!sheetIndex) return changed;
    Worksheet& sheet = into.worksheets[*sheetIndex];

    const std::size_t pairs = std::min(operation.outputColumnIDs.size(), output.columns.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        const Uuid& id = operation.outputColumnIDs[i];
        const auto columnIndex = sheet.columnIndex(id);
        if (!columnIndex) continue;
        // A value that is not finite (a residual of a diverged model, say) is stored as an empty
        // cell: a column holding NaN or infinity could never be saved with the project.
        std::vector<std::optional<double>> values = output.columns[i];
        for (auto& v : values)
            if (v && !std::isfinite(*v)) v.reset();
        while (!values.empty() && !values.back()) values.pop_back();

        Column& column = sheet.columns[*columnIndex];
        if (column.values.vector() == values) continue;
        column.values = Cells(std::move(values));
        changed.insert(ColumnKey(operation.outputWorksheetID, id));
    }

    if (makesResultSheet(operation.op) && output.notes && *output.notes != sheet.notes) sheet.notes = *output.notes;
    return changed;
}

std::unordered_set<ColumnKey> recalculate(const AnalysisOperation& operation, Project& in) {
    AnalysisOutput output;
    try {
        output = AnalysisEngine::run(operation.op, in, operation.source, operation.params);
    } catch (const AnalysisError&) {
        return {};
    }
    return write(operation, output, in);
}

}  // namespace lumetrax
