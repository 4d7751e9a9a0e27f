// InsetRow: one inset of a graph in the page editor: the name of the graph drawn inside (or "?"
// when it is gone), the corner menu, the remove button and the size slider. It finds its inset
// by position in the host graph's list at every use; a position past the end shows and changes
// nothing. Every change writes the host graph through the state's graph binding.
#pragma once

#include <QWidget>

#include "app/inspectors/InspectorControls.hpp"
#include "core/model/Inset.hpp"
#include "core/model/Uuid.hpp"

class QLabel;

namespace lumetrax {

class AppState;

class InsetRow : public QWidget {
    Q_OBJECT
public:
    enum class Corner { topRight, topLeft, bottomRight, bottomLeft };
    // The distance a corner button keeps from the two edges of its corner, in plot-area fractions.
    static constexpr double cornerMargin = 0.03;

    InsetRow(AppState& state, Uuid graphID, std::size_t index, QWidget* parent = nullptr);

    // The inset moved into a corner; its size stays.
    static Inset placed(Inset inset, Corner corner);
    // The inset made square at the size, pulled left and up only as far as needed to end inside.
    static Inset sized(Inset inset, double size);

    void moveTo(Corner corner);
    void resize(double size);
    // Removes the inset; a list left empty becomes absent, in the same undo step.
    void remove();

    // Refills the row from the document.
    void refresh();

private:
    std::optional<Inset> inset() const;
    template <class Edit>
    void change(Edit edit);

    AppState& state_;
    Uuid graphID_;
    std::size_t index_;
    FieldBindings fields_;
    QLabel* name_;
};

}  // namespace lumetrax
