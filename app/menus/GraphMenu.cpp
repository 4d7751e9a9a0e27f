// The Graph menu: graph templates, rescaling, the graph tool with its check mark, and the format
// painter. Every graph item acts on the active graph and is disabled without one.
#include <array>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/menus/MenuBuilder.hpp"
#include "app/menus/MenuGroups.hpp"
#include "app/menus/MenuTitle.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax::GraphMenu {

namespace {

// The hint of each tool, in the order of GraphTool; the graph tool bar shows the same texts.
constexpr std::array<const char*, 7> toolHints{
    "Select (click) and edit (double-click)",
    "Zoom: drag a rectangle; click to zoom in, ⌥-click to zoom out",
    "Pan: drag to move the view",
    "Data reader: shows the nearest data point",
    "Select an X range for analysis and fitting",
    "Mask points: click a point or drag a rectangle (again to unmask)",
    "Baseline anchors: click to add, ⌥-click to remove",
};

// One item per saved template, named as saved; each applies its template with its axis ranges.
void fillTemplates(MenuBuilder& b, QMenu* menu) {
    menu->clear();
    AppState* state = &b.state();
    for (const GraphTemplate& graphTemplate : state->templates().templates()) {
        b.namedItem(menu, QString::fromStdString(graphTemplate.name),
                    [state, graphTemplate] { state->applyTemplate(graphTemplate, std::nullopt, true); });
    }
}

}  // namespace

void build(MenuBuilder& b, QMenuBar* bar) {
    AppState& state = b.state();
    QMenu* graph = b.menu(bar, "Graph");
    const auto hasGraph = [&state] { return state.activeGraphID().has_value(); };
    const auto graphSignals = {&AppState::selectionDidChange, &AppState::lastGraphIDChanged, &AppState::projectChanged};

    b.enableWhen(b.item(graph, "Save as Template…", [&state] { state.setSaveTemplateRequest(true); }), hasGraph,
                 graphSignals);
    QMenu* apply = b.submenu(graph, "Apply Template");
    fillTemplates(b, apply);
    QObject::connect(&state.templates(), &TemplateLibrary::templatesChanged, b.owner(),
                     [&b, apply] { fillTemplates(b, apply); });
    // Without an active graph the library is not consulted.
    const auto canApply = [&state, hasGraph] { return hasGraph() && !state.templates().templates().empty(); };
    b.enableWhen(apply->menuAction(), canApply, graphSignals);
    QObject::connect(&state.templates(), &TemplateLibrary::templatesChanged, b.owner(),
                     [action = apply->menuAction(), canApply] { action->setEnabled(canApply()); });
    b.item(graph, "Manage Templates…", [&state] { state.setShowTemplateManager(true); });
    graph->addSeparator();

    const auto rescale = b.hooks().rescale;
    b.enableWhen(b.item(graph, "Rescale to Show All", [rescale] { rescale(std::nullopt); }), hasGraph, graphSignals);
    QMenu* tools = b.submenu(graph, "Graph Tool");
    std::vector<QAction*> toolItems;
    for (std::size_t i = 0; i < toolHints.size(); ++i) {
        const auto tool = static_cast<GraphTool>(i);
        toolItems.push_back(b.item(tools, toolHints[i], [&state, tool] { state.setGraphTool(tool); }));
    }
    // The mark is part of the title: "✓ " before the current tool, four spaces before the others.
    const auto mark = [&b, &state, toolItems] {
        for (std::size_t i = 0; i < toolItems.size(); ++i)
            MenuTitle::setPrefix(
                toolItems[i],
                static_cast<GraphTool>(i) == state.graphTool() ? MenuTitle::checkMark : MenuTitle::noCheckMark,
                b.lang());
    };
    mark();
    QObject::connect(&state, &AppState::graphToolChanged, b.owner(), mark);
    graph->addSeparator();

    b.enableWhen(b.item(graph, "Copy Format", [&state] { state.copyFormat(); }), hasGraph, graphSignals);
    b.enableWhen(b.item(graph, "Paste Format", [&state] { state.pasteFormat(); }),
                 [&state, hasGraph] { return hasGraph() && state.copiedFormat().has_value(); },
                 {&AppState::selectionDidChange, &AppState::lastGraphIDChanged, &AppState::projectChanged,
                  &AppState::copiedFormatChanged});
}

}  // namespace lumetrax::GraphMenu
