// GraphToolBar: the bar above the graph canvas with the mouse tools and their controls. It is
// given the graph shown and reads everything else from AppState.
#pragma once

#include <QWidget>

#include "core/model/Graph.hpp"

namespace lumetrax {

class AppState;

class GraphToolBar : public QWidget {
    Q_OBJECT
public:
    explicit GraphToolBar(AppState& state, QWidget* parent = nullptr);

    void setGraph(const Graph& graph);
    const Graph& graph() const { return graph_; }

private:
    AppState& state_;
    Graph graph_;
};

}  // namespace lumetrax
