// The data sets the analysis and fit dialogs offer (curves of the active graph, then the Y columns
// of every worksheet) and the entry preselected for what the user has selected.
#include <algorithm>
#include <string>
#include <utility>

#include "app/state/AppState.hpp"

namespace lumetrax {
namespace {

// " ▸ " (U+25B8) between the names of a label.
const std::string separator = " \u25b8 ";

std::string columnPart(const Column& column) {
    return column.shortName + ": " + column.displayName();
}

}  // namespace

std::vector<DataSource> AppState::dataSources() const {
    std::vector<DataSource> sources;

    const std::optional<Uuid> active = activeGraphID();
    const auto graphIndex = active ? project_.graphIndex(*active) : std::nullopt;
    if (graphIndex) {
        const Graph& graph = project_.graphs[*graphIndex];
        for (const PlotSpec& plot : graph.plots) {
            if (is3D(plot.kind) || plot.kind == PlotKind::heatmap) continue;
            const Worksheet* sheet = project_.worksheet(plot.worksheetID);
            if (!sheet) continue;
            const Column* column = sheet->column(plot.yColumnID);
            if (!column) continue;
            const std::string label = graph.name + separator + sheet->name + " " + columnPart(*column);
            sources.push_back(DataSource{sheet->id, column->id, plot.xColumnID, graph.id, plot.id,
                                         QString::fromStdString(label), plot.errorColumnID});
        }
    }

    for (const Worksheet& sheet : project_.worksheets) {
        for (std::size_t i = 0; i < sheet.columns.size(); ++i) {
            const Column& column = sheet.columns[i];
            if (column.role != ColumnRole::y || column.isEmpty()) continue;
            const auto xIndex = sheet.xColumnIndex(i);
            const auto errorIndex = sheet.errorColumnIndex(i);
            const std::string label = sheet.name + separator + columnPart(column);
            sources.push_back(
                DataSource{sheet.id, column.id, xIndex ? std::optional<Uuid>(sheet.columns[*xIndex].id) : std::nullopt,
                           std::nullopt, std::nullopt, QString::fromStdString(label),
                           errorIndex ? std::optional<Uuid>(sheet.columns[*errorIndex].id) : std::nullopt});
        }
    }
    return sources;
}

std::optional<DataSource> AppState::defaultDataSource(const std::vector<DataSource>& sources) const {
    const auto first = [&](auto&& matches) -> std::optional<DataSource> {
        const auto found = std::find_if(sources.begin(), sources.end(), matches);
        if (found == sources.end()) return std::nullopt;
        return *found;
    };
    const auto* graph = selection_ ? std::get_if<sidebar::Graph>(&*selection_) : nullptr;
    const auto* sheet = selection_ ? std::get_if<sidebar::Worksheet>(&*selection_) : nullptr;

    // The curve the graph inspector is editing.
    if (const auto* plot = std::get_if<target::Plot>(&graphTarget_); plot && graph) {
        if (auto hit = first([&](const DataSource& s) { return s.plotID == plot->id; })) return hit;
    }
    // The first column selected in the worksheet grid.
    if (sheet && !selectedColumnIDs_.empty()) {
        if (auto hit = first([&](const DataSource& s) {
                return s.worksheetID == sheet->id && s.yColumnID == selectedColumnIDs_.front() && !s.graphID;
            }))
            return hit;
    }
    // Only curves of the active graph are listed, so any curve entry belongs to the selected graph.
    if (graph) {
        if (auto hit = first([](const DataSource& s) { return s.graphID.has_value(); })) return hit;
    }
    if (sheet) {
        if (auto hit = first([&](const DataSource& s) { return s.worksheetID == sheet->id && !s.graphID; })) return hit;
    }
    if (sources.empty()) return std::nullopt;
    return sources.front();
}

}  // namespace lumetrax
