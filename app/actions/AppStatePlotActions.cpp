// Plot making in AppState: the plot request of the Plot menu and tool bar, and makePlotsCore, the
// one road from chosen columns to plots (the plot set-up sheet, scripts, the batch run, stacked
// panels and matrices all call it).
#include <algorithm>
#include <utility>

#include <QString>

#include "app/actions/DefaultFactories.hpp"
#include "app/actions/PlotRules.hpp"
#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

void AppState::requestPlot(PlotKind kind, bool doubleY) {
    const auto& sheets = project_.worksheets;
    const bool hasData = std::any_of(sheets.begin(), sheets.end(), [](const Worksheet& w) { return !w.isEmpty(); });
    if (!hasData) {
        // Shown at once: the user has just chosen the command and waits for its answer.
        setMessage(L10n::text(QStringLiteral("Import or enter data first."), language_.resolved()));
        return;
    }
    setPlotRequest(PlotRequest{Uuid::random(), kind, doubleY});
}

void AppState::makePlotsCore(const Uuid& worksheetID, const std::vector<Uuid>& yColumnIDs, PlotKind kind, bool doubleY,
                             const std::optional<Uuid>& intoGraph) {
    const Worksheet* sheet = project_.worksheet(worksheetID);
    if (!sheet || yColumnIDs.empty()) return;

    // A graph id that is no longer in the project gets a new graph, as if none had been given.
    const std::optional<std::size_t> index = intoGraph ? project_.graphIndex(*intoGraph) : std::nullopt;
    Graph graph = index ? project_.graphs[*index] : defaultNewGraph(project_.uniqueGraphName("Graph"));

    const PlotRules::Outcome outcome = PlotRules::apply(*sheet, yColumnIDs, kind, doubleY, graph, !index);
    if (outcome.kind == PlotRules::Outcome::Kind::nothing) return;
    if (outcome.kind == PlotRules::Outcome::Kind::refused) {
        setMessage(
            L10n::text(QString::fromUtf8(outcome.messageKey.data(), static_cast<qsizetype>(outcome.messageKey.size())),
                       language_.resolved()));
        return;
    }

    const Uuid graphID = graph.id;
    updateProject([&](Project& p) {
        if (index)
            p.graphs[*index] = std::move(graph);
        else
            p.graphs.push_back(std::move(graph));
    });
    setSelection(sidebar::Graph{graphID});
    setLastGraphID(graphID);
    setIsDirty(true);
}

}  // namespace lumetrax
