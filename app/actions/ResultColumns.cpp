// Placement of the results that stay aligned with the source rows (smoothing, normalisation,
// derivative, integral, baseline correction, FFT filtering): new Y columns right after the source
// column, a line in the worksheet notes, and curves beside the source curve in its graph.
#include <algorithm>
#include <utility>

#include "app/actions/DefaultFactories.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {
namespace {

std::vector<std::optional<double>> withoutTrailingEmpties(std::vector<std::optional<double>> values) {
    while (!values.empty() && !values.back()) values.pop_back();
    return values;
}

const std::string& entry(const std::vector<std::string>& list, std::size_t i) {
    static const std::string none;
    return i < list.size() ? list[i] : none;
}

}  // namespace

std::optional<AnalysisRun> AppState::placeColumns(const DataSource& source, const AnalysisOutput& output,
                                                  const std::vector<std::string>& names,
                                                  const std::vector<std::string>& units, bool interactive) {
    return placeColumns(source, AnalysisOutput(output), names, units, interactive);
}

std::optional<AnalysisRun> AppState::placeColumns(const DataSource& source, AnalysisOutput&& output,
                                                  const std::vector<std::string>& names,
                                                  const std::vector<std::string>& units, bool interactive) {
    const auto sheetIndex = project_.worksheetIndex(source.worksheetID);
    if (!sheetIndex) return std::nullopt;
    const auto columnIndex = project_.worksheets[*sheetIndex].columnIndex(source.yColumnID);
    if (!columnIndex) return std::nullopt;

    // Results follow the error column that belongs to the source. Past the error column itself
    // rather than at a fixed i + 2: with an X-error column between them, an insertion at i + 2 would
    // separate the source from its error column and take its error bars away.
    const auto errorIndex = project_.worksheets[*sheetIndex].errorColumnIndex(*columnIndex);
    const auto insertAt = static_cast<std::int64_t>(errorIndex ? *errorIndex + 1 : *columnIndex + 1);

    // Last to first at one index: they end up in output order right after the source. The cells
    // move into their columns: a copy of a result as long as the source would cost about a fifth
    // of the analysis itself.
    const std::size_t count = output.columns.size();
    std::vector<Uuid> ids(count);
    for (std::size_t k = count; k-- > 0;) {
        updateProject([&](Project& p) {
            ids[k] =
                p.worksheets[*sheetIndex].insertColumn(insertAt, ColumnRole::y, entry(names, k), entry(units, k), "",
                                                       Cells(withoutTrailingEmpties(std::move(output.columns[k]))));
        });
    }
    output.columns.clear();
    // Two results (a baseline correction: baseline, corrected) change places so that the second,
    // the corrected curve, stands next to the source; the ids keep the output order.
    if (count == 2) {
        updateProject([&](Project& p) {
            auto& columns = p.worksheets[*sheetIndex].columns;
            std::swap(columns[static_cast<std::size_t>(insertAt)], columns[static_cast<std::size_t>(insertAt) + 1]);
        });
    }

    const std::string line = (names.empty() ? std::string() : names.back()) + ": " + output.note;
    updateProject([&](Project& p) {
        std::string& notes = p.worksheets[*sheetIndex].notes;
        notes = notes.empty() ? line : notes + "\n" + line;
    });

    // The run keeps the rest of the output; its columns are the worksheet's now.
    AnalysisRun run{std::move(output), ids, source.worksheetID, std::nullopt, std::nullopt};
    const auto graphIndex = source.graphID ? project_.graphIndex(*source.graphID) : std::nullopt;
    if (graphIndex) {
        for (const Uuid& id : ids) {
            updateProject([&](Project& p) {
                Graph& graph = p.graphs[*graphIndex];
                PlotSpec curve = defaultPlot(source.worksheetID, source.xColumnID, id, PlotKind::line,
                                             RGBAColor::palette(static_cast<std::int64_t>(graph.plots.size())));
                // The new curve lies on the source curve's axis and at its offset.
                const auto sourcePlot = std::find_if(graph.plots.begin(), graph.plots.end(), [&](const PlotSpec& q) {
                    return source.plotID && q.id == *source.plotID;
                });
                if (sourcePlot != graph.plots.end()) {
                    curve.onRightAxis = sourcePlot->onRightAxis;
                    curve.offsetY = sourcePlot->offsetY;
                }
                graph.plots.push_back(std::move(curve));
            });
        }
        run.graphID = source.graphID;
    } else if (interactive) {
        setSelection(sidebar::Worksheet{source.worksheetID});
    }
    return run;
}

}  // namespace lumetrax
