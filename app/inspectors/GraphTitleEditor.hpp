// GraphTitleEditor and LegendEditor: the two small editors of the graph inspector. The title
// section switches the title on and off and edits its marked-up text; the legend section switches
// the legend on and off, places it and frames it. Both write the whole graph through the state's
// graph binding.
#pragma once

#include "app/inspectors/BoundPane.hpp"
#include "core/model/Graph.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

// A pane that edits fields of one graph through the graph binding.
class GraphFieldPane : public BoundPane {
    Q_OBJECT
protected:
    GraphFieldPane(AppState& state, Uuid graphID, QWidget* parent);
    Graph current() const;
    void write(const Graph& graph);
    template <class Edit>
    void change(Edit edit) {
        Graph graph = current();
        edit(graph);
        write(graph);
    }
    QString shape() const override { return {}; }

    Uuid graphID_;
};

class GraphTitleEditor : public GraphFieldPane {
    Q_OBJECT
public:
    GraphTitleEditor(AppState& state, Uuid graphID, QWidget* parent = nullptr);

protected:
    void build(QVBoxLayout* form, Lang lang) override;
};

class LegendEditor : public GraphFieldPane {
    Q_OBJECT
public:
    LegendEditor(AppState& state, Uuid graphID, QWidget* parent = nullptr);

protected:
    void build(QVBoxLayout* form, Lang lang) override;
};

}  // namespace lumetrax
