// The starting point of the editing-action tests: a state holding a given document and selection,
// with the set-up's turn of the event loop over, nothing unsaved, and the undo steps counted from
// there. Plus small makers of plots and layouts.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "StateTestSupport.hpp"
#include "core/model/FigureLayout.hpp"
#include "core/model/PlotSpec.hpp"

namespace lumetrax::testing {

struct EditingFixture {
    StateUnderTest state;
    std::size_t startDepth = 0;

    explicit EditingFixture(Project project, std::optional<SidebarItem> selection = std::nullopt) {
        state->setProject(std::move(project));
        state->setSelection(std::move(selection));
        state->setIsDirty(false);
        endTurn();
        startDepth = state->history().undoStack().size();
    }
    AppState& operator*() { return *state; }
    AppState* operator->() { return state.state.get(); }
    const Project& project() const { return state.state->project(); }
    // Undo steps recorded since the set-up.
    std::size_t steps() const { return state.state->history().undoStack().size() - startDepth; }
};

inline PlotSpec makePlot(double lineWidth = 1, double symbolSize = 5) {
    PlotSpec plot = PlotSpec::placeholder();
    plot.id = Uuid::random();
    plot.worksheetID = Uuid::random();
    plot.yColumnID = Uuid::random();
    plot.lineWidth = lineWidth;
    plot.symbolSize = symbolSize;
    return plot;
}

inline FigureLayout makeGridLayout(std::string name, std::int64_t rows, std::int64_t columns,
                                   std::vector<std::optional<Uuid>> panels) {
    return FigureLayout(Uuid::random(), std::move(name), rows, columns, std::move(panels), 17.8, 13.4, 8,
                        PanelLabelStyle::parenLower, 0.2);
}

inline LayoutItem makeItem(const Uuid& graphID, double x, double y, double width, double height) {
    return LayoutItem{Uuid::random(), graphID, x, y, width, height};
}

}  // namespace lumetrax::testing
