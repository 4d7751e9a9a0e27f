// Graph editing actions of AppState: graph templates saved and applied, the format painter,
// deleted and duplicated graphs, deleted plots and journal presets.
#include <algorithm>
#include <utility>

#include "app/state/AppState.hpp"
#include "app/state/NamedCommand.hpp"
#include "app/state/TrimBlanks.hpp"
#include "core/model/GraphStyle.hpp"

namespace lumetrax {

// A given graphID takes precedence over the active graph, and one that is not in the project gives
// nullopt rather than falling back to the active graph.
std::optional<GraphTemplate> AppState::saveTemplate(const QString& name, const std::optional<Uuid>& graphID) {
    const std::optional<Uuid> id = graphID ? graphID : activeGraphID();
    if (!id) return std::nullopt;
    const auto index = project_.graphIndex(*id);
    if (!index) return std::nullopt;
    const Graph& graph = project_.graphs[*index];
    const QString trimmed = trimBlanks(name);
    // A name of blanks alone counts as no name, and the template then takes the graph's own.
    return templates_.add(trimmed.isEmpty() ? graph.name : trimmed.toStdString(), graph);
}

void AppState::applyTemplate(const GraphTemplate& graphTemplate, const std::optional<Uuid>& graphID,
                             bool includeAxisRanges) {
    const std::optional<Uuid> id = graphID ? graphID : activeGraphID();
    if (!id) return;
    const auto index = project_.graphIndex(*id);
    if (!index) return;
    // The template's graph is the source of the style and the project's graph the one that
    // receives it. The result is worked out before the write, which then only moves it into place.
    Graph styled = GraphStyle::apply(graphTemplate.graph, project_.graphs[*index], includeAxisRanges);
    updateProject([&](Project& p) { p.graphs[*index] = std::move(styled); });
    setIsDirty(true);
}

void AppState::copyFormat() {
    const std::optional<Uuid> id = activeGraphID();
    if (!id) return;
    const auto index = project_.graphIndex(*id);
    if (!index) return;
    // The whole graph is handed over, not an extract of its style; what counts as format is
    // settled by GraphStyle::apply when it is pasted.
    setCopiedFormat(project_.graphs[*index]);
}

void AppState::pasteFormat() {
    if (!copiedFormat_) return;
    const std::optional<Uuid> id = activeGraphID();
    if (!id) return;
    const auto index = project_.graphIndex(*id);
    if (!index) return;
    // A paste passes true for the axis ranges, a choice that applyTemplate leaves to its caller.
    Graph styled = GraphStyle::apply(*copiedFormat_, project_.graphs[*index], true);
    updateProject([&](Project& p) { p.graphs[*index] = std::move(styled); });
    setIsDirty(true);
}

void AppState::deleteGraph(const Uuid& graphID) {
    // The selection and the last graph are cleared before the graph is erased, so that neither
    // names a missing graph while the write is processed.
    if (selection_ == std::optional<SidebarItem>(sidebar::Graph{graphID})) setSelection(std::nullopt);
    if (lastGraphID_ == graphID) setLastGraphID(std::nullopt);
    updateProject([&](Project& p) { std::erase_if(p.graphs, [&](const Graph& g) { return g.id == graphID; }); });
    // Grid cells keep their places so that the other panels do not move; freely placed items
    // stay too, and the layout renderer skips an item whose graph is gone.
    if (project_.layouts) {
        std::vector<FigureLayout> layouts = *project_.layouts;
        // Panels are emptied, not erased: deleting B from A, B, C leaves A, empty, C. A graph
        // shown in several panels or layouts is cleared from each.
        for (FigureLayout& layout : layouts)
            for (std::optional<Uuid>& panel : layout.panels)
                if (panel == graphID) panel.reset();
        updateProject([&](Project& p) { p.layouts = std::move(layouts); });
    }
    setIsDirty(true);
}

void AppState::duplicateGraph(const Uuid& graphID) {
    const NamedCommand named(*this, "Duplicate");
    const auto index = project_.graphIndex(graphID);
    if (!index) return;
    Graph copy = project_.graphs[*index];
    copy.id = Uuid::random();
    // Base names of new items are not translated, and the source's name plays no part.
    copy.name = project_.uniqueGraphName("Graph");
    // Plots need fresh ids too: the plot binding's coalesce key holds the plot's id alone, so
    // shared ids would give the source's and the copy's plots the same key.
    for (PlotSpec& plot : copy.plots) plot.id = Uuid::random();
    // The id is kept aside because copy is moved from in the write, before the selection needs it.
    const Uuid copyID = copy.id;
    updateProject([&](Project& p) { p.graphs.push_back(std::move(copy)); });
    setSelection(sidebar::Graph{copyID});
    setIsDirty(true);
}

void AppState::deletePlot(const Uuid& graphID, const Uuid& plotID) {
    const auto index = project_.graphIndex(graphID);
    if (!index) return;
    updateProject([&](Project& p) {
        std::erase_if(p.graphs[*index].plots, [&](const PlotSpec& plot) { return plot.id == plotID; });
    });
    // The target goes back to the page whichever element it was on, so it cannot stay on the plot
    // just erased.
    setGraphTarget(target::Page{});
    setIsDirty(true);
}

void AppState::applyJournalPreset(const JournalPreset& preset) {
    const std::optional<Uuid> id = activeGraphID();
    if (!id) return;
    const auto index = project_.graphIndex(*id);
    if (!index) return;
    // The preset works from the graph as it stands, and its result replaces that graph whole in
    // one write.
    Graph styled = preset.applied(project_.graphs[*index]);
    updateProject([&](Project& p) { p.graphs[*index] = std::move(styled); });
    setIsDirty(true);
}

}  // namespace lumetrax
