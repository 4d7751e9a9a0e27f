// Stacked panels: one graph per chosen column, each made by plot making as a single-column plot
// would be, given the starred default template, its palette colour and no legend, then arranged
// top to bottom on a new one-column page layout whose panels share one X range.
#include <algorithm>
#include <utility>
#include <vector>

#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"
#include "core/model/FigureLayout.hpp"

namespace lumetrax {

void AppState::makeStackedPanels(const Uuid& worksheetID, const std::vector<Uuid>& yColumnIDs, PlotKind kind) {
    if (!project_.worksheet(worksheetID) || yColumnIDs.empty()) return;
    // A grid layout holds at most six rows: further columns would be made into graphs the page
    // never shows, so only the first six are plotted, and the user is told.
    const std::size_t maxPanels = static_cast<std::size_t>(FigureLayout::maxGridSize);
    const std::size_t count = std::min(yColumnIDs.size(), maxPanels);
    if (yColumnIDs.size() > maxPanels)
        showMessage(
            L10n::text(QStringLiteral("A stacked layout holds at most 6 panels; the first 6 columns were used."),
                       language_.resolved()));

    std::vector<std::optional<Uuid>> panels;
    for (std::size_t t = 0; t < count; ++t) {
        std::vector<Uuid> before;
        for (const Graph& graph : project_.graphs) before.push_back(graph.id);
        makePlotsCore(worksheetID, {yColumnIDs[t]}, kind, false, std::nullopt);
        const std::optional<Uuid> g = lastGraphID_;
        if (!g || !project_.graphIndex(*g)) continue;
        // A kind that needs more columns than one makes no graph, and the last graph is then an
        // older one that must not be recoloured or put on the page.
        if (std::find(before.begin(), before.end(), *g) != before.end()) continue;
        if (!is3D(kind))
            if (const auto starred = templates_.defaultTemplate()) applyTemplate(*starred, g, true);
        updateProject([&](Project& p) {
            if (const auto index = p.graphIndex(*g); index && !p.graphs[*index].plots.empty())
                p.graphs[*index].plots.front().color = RGBAColor::palette(static_cast<std::int64_t>(t));
        });
        updateProject([&](Project& p) {
            if (const auto index = p.graphIndex(*g)) p.graphs[*index].legend.visible = false;
        });
        panels.emplace_back(*g);
    }
    if (panels.empty()) return;

    const auto n = static_cast<std::int64_t>(panels.size());
    FigureLayout layout(Uuid::random(), project_.uniqueLayoutName("Stack"), n, 1, std::move(panels), 8.5,
                        std::min(3.2 * static_cast<double>(n) + 1.5, 24.0), 8, PanelLabelStyle::parenLower, 0);
    layout.linkX = true;
    const Uuid layoutID = layout.id;
    updateProject([&](Project& p) {
        if (!p.layouts) p.layouts.emplace();
        p.layouts->push_back(std::move(layout));
    });
    setSelection(sidebar::Layout{layoutID});
    setIsDirty(true);
}

}  // namespace lumetrax
