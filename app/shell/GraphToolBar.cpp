// The graph tool bar: for now an empty strip; the tool buttons build on it.
#include "app/shell/GraphToolBar.hpp"

#include "app/state/AppState.hpp"

namespace lumetrax {

GraphToolBar::GraphToolBar(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName("graphToolBar");
    setFixedHeight(0);
}

void GraphToolBar::setGraph(const Graph& graph) { graph_ = graph; }

}  // namespace lumetrax
