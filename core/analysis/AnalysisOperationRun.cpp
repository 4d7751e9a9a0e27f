// Placing an analysis output into the result columns of its stored analysis, and the re-run.
#include "core/analysis/AnalysisOperationRun.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "core/analysis/AnalysisEngine.hpp"
#include "core/analysis/AnalysisError.hpp"

namespace lumetrax {

namespace {

// The columns of `output` are copied when it is const, and moved out of it otherwise.
template <class Output>
std::unordered_set<ColumnKey> writeColumns(const AnalysisOperation& operation, Output& output, Project& into) {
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
        std::vector<std::optional<double>> values;
        if constexpr (std::is_const_v<std::remove_reference_t<Output>>)
            values = output.columns[i];
        else
            values = std::move(output.columns[i]);
        for (auto& v : values)
            if (v && !std::isfinite(*v)) v.reset();
        while (!values.empty() && !values.back()) values.pop_back();

        Column& column = sheet.columns[*columnIndex];
        // The result keeps every chunk of the column before that it did not change.
        Cells result = Cells::reusing(column.values, std::move(values));
        if (result.sharesStorageWith(column.values) || result == column.values) continue;
        column.values = std::move(result);
        changed.insert(ColumnKey(operation.outputWorksheetID, id));
    }

    if (makesResultSheet(operation.op) && output.notes && *output.notes != sheet.notes) sheet.notes = *output.notes;
    return changed;
}

}  // namespace

std::unordered_set<ColumnKey> write(const AnalysisOperation& operation, const AnalysisOutput& output, Project& into) {
    return writeColumns(operation, output, into);
}

std::unordered_set<ColumnKey> write(const AnalysisOperation& operation, AnalysisOutput&& output, Project& into) {
    return writeColumns(operation, output, into);
}

std::unordered_set<ColumnKey> recalculate(const AnalysisOperation& operation, Project& in) {
    AnalysisOutput output;
    try {
        output = AnalysisEngine::run(operation.op, in, operation.source, operation.params);
    } catch (const AnalysisError&) {
        return {};
    }
    return write(operation, std::move(output), in);
}

}  // namespace lumetrax
