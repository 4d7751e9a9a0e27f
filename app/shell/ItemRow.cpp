// Symbols and the context menu of worksheet, graph and layout rows.
#include "app/shell/ItemRow.hpp"

#include <algorithm>

#include <QMenu>

#include "app/localization/L10n.hpp"
#include "app/shell/MoveToMenu.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// Chooses the symbol of a navigator item and fills the context menu of a row. The menu's actions
// hold copies of the item, its id and the rename callback, and a pointer to the AppState, but not
// the row itself. The row may therefore be gone when an entry is chosen, while the state must
// still exist.
QString ItemRow::graphIcon(const Graph& graph) {
    const bool has3D =
        std::any_of(graph.plots.begin(), graph.plots.end(), [](const PlotSpec& p) { return is3D(p.kind); });
    return has3D ? QStringLiteral("cube") : QStringLiteral("chart.xyaxis.line");
}

QString ItemRow::icon(const Project& project, const SidebarItem& item) {
    if (std::holds_alternative<sidebar::Worksheet>(item)) return QStringLiteral("tablecells");
    if (std::holds_alternative<sidebar::Layout>(item)) return QStringLiteral("square.grid.2x2");
    if (std::holds_alternative<sidebar::Folder>(item)) return QStringLiteral("folder");
    // The other kinds have returned above, so this is a graph, whose symbol depends on its plots
    // and needs the lookup.
    const Uuid id = itemID(item);
    // The first graph with the UUID is the graph.
    const auto found =
        std::find_if(project.graphs.begin(), project.graphs.end(), [&](const Graph& g) { return g.id == id; });
    return found == project.graphs.end() ? QStringLiteral("chart.xyaxis.line") : graphIcon(*found);
}

void ItemRow::fillMenu(QMenu& menu, AppState& state, const RenameRequest& rename) const {
    const Lang lang = state.language().resolved();
    AppState* s = &state;
    const SidebarItem target = item;

    // The current name is asked for when the entry is chosen, not when the menu is filled.
    menu.addAction(L10n::text(QStringLiteral("Rename…"), lang), &menu,
                   [s, target, rename] { rename(target, s->itemName(target)); });
    // A worksheet or folder matches neither branch and gets no "Duplicate".
    if (const auto* graph = std::get_if<sidebar::Graph>(&item)) {
        const Uuid id = graph->id;
        menu.addAction(L10n::text(QStringLiteral("Duplicate"), lang), &menu, [s, id] { s->duplicateGraph(id); });
    } else if (const auto* layout = std::get_if<sidebar::Layout>(&item)) {
        const Uuid id = layout->id;
        menu.addAction(L10n::text(QStringLiteral("Duplicate"), lang), &menu, [s, id] { s->duplicateLayout(id); });
    }
    // QMenu::addMenu does not take ownership; the parent passed here is what deletes the submenu
    // with the menu.
    menu.addMenu(new MoveToMenu(state, item, &menu));
    menu.addSeparator();
    menu.addAction(L10n::text(QStringLiteral("Delete"), lang), &menu, [s, target] { s->deleteItem(target); });
}

}  // namespace lumetrax
