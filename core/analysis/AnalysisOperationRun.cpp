// Placing an analysis output into the result columns of its stored analysis, and the re-run.
#include "core/analysis/AnalysisOperationRun.hpp"

#include <algorithm>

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
        const std::vector<std::optional<double>>& values = output.columns[i];
        std::size_t length = values.size();
        while (length > 0 && !values[length - 1]) --length;

        Column& column = sheet.columns[*columnIndex];
        const std::vector<std::optional<double>>& stored = column.values.vector();
        if (stored.size() == length && std::equal(stored.begin(), stored.end(), values.begin())) continue;
        column.values = Cells(std::vector<std::optional<double>>(values.begin(), values.begin() + length));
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
