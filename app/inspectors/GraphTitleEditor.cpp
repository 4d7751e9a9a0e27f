// The graph inspector's "Title" and "Legend" sections.
#include "app/inspectors/GraphTitleEditor.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/inspectors/RichTextHint.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// Two form panes edit the title and the legend of one graph, found by its id. Each control is
// bound to a reader, which takes the value from a fresh copy of the graph, and a writer, which
// goes through change(): read the graph, alter one field, write the whole back. No pane holds a
// graph between calls, so edits made elsewhere show at the next refresh and are not overwritten by
// an old copy.
GraphFieldPane::GraphFieldPane(AppState& state, Uuid graphID, QWidget* parent)
    : BoundPane(state, parent), graphID_(graphID) {}

// Returns by value, so altering the result does nothing to the document until it is passed to
// write().
Graph GraphFieldPane::current() const {
    return state_.graphBinding(graphID_).get();
}

// Replaces the whole graph, not one field. Pass a graph just taken from current(), or changes made
// since it was read are lost.
void GraphFieldPane::write(const Graph& graph) {
    state_.graphBinding(graphID_).set(graph);
}

GraphTitleEditor::GraphTitleEditor(AppState& state, Uuid graphID, QWidget* parent)
    : GraphFieldPane(state, graphID, parent) {
    setObjectName(QStringLiteral("titleEditor"));
    // Called here and not in the base constructor, where a virtual call could not yet reach this
    // class's build().
    start();
}

void GraphTitleEditor::build(QVBoxLayout* column, Lang) {
    QFormLayout* form = nullptr;
    column->addWidget(makeSection(loc("Title"), &form));
    auto* show = fields_.toggle(
        loc("Show Title"), [this] { return current().showTitle; },
        [this](bool on) { change([on](Graph& g) { g.showTitle = on; }); });
    show->setObjectName(QStringLiteral("showTitle"));
    form->addRow(show);
    // Writes on every keystroke, with the text exactly as typed. Capturing t by reference is sound
    // because change() runs the edit before it returns.
    auto* title = fields_.text([this] { return QString::fromStdString(current().title); },
                               [this](const QString& t) { change([&t](Graph& g) { g.title = t.toStdString(); }); });
    title->setObjectName(QStringLiteral("title"));
    form->addRow(loc("Title"), title);
    form->addRow(new RichTextHint(state_));
}

LegendEditor::LegendEditor(AppState& state, Uuid graphID, QWidget* parent) : GraphFieldPane(state, graphID, parent) {
    setObjectName(QStringLiteral("legendEditor"));
    start();
}

void LegendEditor::build(QVBoxLayout* column, Lang) {
    QFormLayout* form = nullptr;
    column->addWidget(makeSection(loc("Legend"), &form));
    auto* show = fields_.toggle(
        loc("Show Legend"), [this] { return current().legend.visible; },
        [this](bool on) { change([on](Graph& g) { g.legend.visible = on; }); });
    show->setObjectName(QStringLiteral("showLegend"));
    form->addRow(show);
    // The English words are translation keys, so the table can be static while the loop below
    // translates them at each build. The custom position needs its own entry: a stored value
    // missing from the list would leave the picker without a selection.
    static const std::pair<const char*, LegendPosition> positions[] = {
        {"Automatic", LegendPosition::automatic},     {"Top Right", LegendPosition::topRight},
        {"Top Left", LegendPosition::topLeft},        {"Bottom Right", LegendPosition::bottomRight},
        {"Bottom Left", LegendPosition::bottomLeft}, {"Custom (dragged)", LegendPosition::custom}};
    std::vector<std::pair<QString, int>> entries;
    for (const auto& [key, position] : positions) entries.emplace_back(loc(key), static_cast<int>(position));
    // The enum value travels as the entry's integer tag and is cast back on writing, so the order
    // of the table is free to change.
    auto* position = fields_.picker(
        entries, [this] { return static_cast<int>(current().legend.position); },
        [this](int tag) { change([tag](Graph& g) { g.legend.position = LegendPosition(tag); }); });
    position->setObjectName(QStringLiteral("legendPosition"));
    form->addRow(loc("Position"), position);
    auto* frame = fields_.toggle(
        loc("Frame"), [this] { return current().legend.showFrame; },
        [this](bool on) { change([on](Graph& g) { g.legend.showFrame = on; }); });
    frame->setObjectName(QStringLiteral("legendFrame"));
    form->addRow(frame);
    form->addRow(makeCaption(loc("Tip: drag the legend with the mouse to move it.")));
    form->addRow(makeCaption(loc("Legend text is taken from each curve's legend name, or the column's long name.")));
}

}  // namespace lumetrax
