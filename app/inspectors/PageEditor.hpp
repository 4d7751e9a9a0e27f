// PageEditor: the graph inspector's pane for the page of a graph: name and size, journal
// presets, font, the 3D view (for graphs with 3D plots), templates and the format painter, the
// graph-wide axis options (second Y axis, equal scale, top axis), the insets and the buttons that
// add annotations. Every control writes the whole graph through the state's graph binding.
#pragma once

#include <array>

#include "app/inspectors/BoundPane.hpp"
#include "core/model/AxisTransform.hpp"
#include "core/model/Graph.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

struct JournalPreset;

class PageEditor : public BoundPane {
    Q_OBJECT
public:
    PageEditor(AppState& state, Uuid graphID, QWidget* parent = nullptr);

    // The families the font picker offers, in its order.
    static const std::array<const char*, 8>& fontNames();
    // A preset's menu item: publisher, " · ", the localised column width, " · ", the width "%g cm".
    static QString presetLabel(const JournalPreset& preset, Lang lang);
    // The size stepper's label: "Size: 12.0 pt" in English.
    static QString sizeLabel(const QString& word, double size);
    // The graph with the top axis chosen: none removes it; a transform replaces it with a new top
    // axis titled by the transform's default title.
    static Graph withTopAxis(Graph graph, std::optional<AxisTransform> transform);
    // The graph with a new inset of `insetGraph` at the standard place and size.
    static Graph withInset(Graph graph, const Uuid& insetGraph);

    void applyPreset(const JournalPreset& preset);
    void applyTemplate(const Uuid& templateID);
    void copyFormat();
    void pasteFormat();
    void addInset(const Uuid& insetGraph);

protected:
    QString shape() const override;
    void build(QVBoxLayout* form, Lang lang) override;

private:
    Graph current() const;
    void write(const Graph& graph);
    template <class Edit>
    void change(Edit edit) {
        Graph graph = current();
        edit(graph);
        write(graph);
    }

    void addPageSection(QVBoxLayout* column);
    void addFontSection(QVBoxLayout* column);
    void addTemplateSection(QVBoxLayout* column);
    void addAxesSection(QVBoxLayout* column, const Graph& graph);
    void addInsetsSection(QVBoxLayout* column, const Graph& graph);
    void addAnnotationsSection(QVBoxLayout* column);

    Uuid graphID_;
};

}  // namespace lumetrax
