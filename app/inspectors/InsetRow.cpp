// One inset's row in the page editor.
#include "app/inspectors/InsetRow.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/localization/L10n.hpp"
#include "app/shell/ElidedLabel.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// Shows and edits one inset of a host graph, addressed by its index in that graph's list. Nothing
// of the inset is kept here: inset() reads it afresh, while change() and remove() read the graph,
// alter the list and write the whole graph back. The static placed() and sized() hold the
// geometry, in fractions of the plot area, and touch no state. refresh() fills the name and slider
// again, and hides the row once its index lies past the end of the list.
InsetRow::InsetRow(AppState& state, Uuid graphID, std::size_t index, QWidget* parent)
    : QWidget(parent), state_(state), graphID_(graphID), index_(index), name_(new ElidedLabel(this)) {
    setObjectName(QStringLiteral("insetRow") + QString::number(index));
    const Lang lang = state_.language().resolved();
    auto loc = [lang](const char* key) { return L10n::text(QString::fromUtf8(key), lang); };

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    auto* head = new QHBoxLayout;
    QFont bold = name_->font();
    bold.setBold(true);
    name_->setFont(bold);
    name_->setObjectName(QStringLiteral("insetName"));
    // A long graph name is cut short rather than widening the pane; its tip shows it whole.
    head->addWidget(name_, 1);
    auto* position = new QToolButton;
    position->setObjectName(QStringLiteral("insetPosition"));
    position->setText(loc("Position"));
    position->setPopupMode(QToolButton::InstantPopup);
    position->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* corners = new QMenu(position);
    static const std::pair<const char*, Corner> names[] = {{"Top Right", Corner::topRight},
                                                           {"Top Left", Corner::topLeft},
                                                           {"Bottom Right", Corner::bottomRight},
                                                           {"Bottom Left", Corner::bottomLeft}};
    for (const auto& [key, corner] : names) {
        QAction* action = corners->addAction(loc(key));
        action->setData(static_cast<int>(corner));
        const Corner c = corner;
        connect(action, &QAction::triggered, this, [this, c] { moveTo(c); });
    }
    position->setMenu(corners);
    head->addWidget(position);
    auto* trash = makeIconButton(QStringLiteral("user-trash"), QStringLiteral("🗑"), loc("Delete"));
    trash->setObjectName(QStringLiteral("removeInset"));
    connect(trash, &QToolButton::clicked, this, &InsetRow::remove);
    head->addWidget(trash);
    stack->addLayout(head);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(loc("Size")));
    // The slider follows the width alone, so an inset that is not square keeps its height until
    // the slider is moved. A stored width outside the range, say 0.8, shows as 0.6 but is not
    // written back, because a refresh sets the slider silently. With the inset gone the reader
    // falls back to the lower end.
    auto* size = fields_.slider(
        0.2, 0.6, [this] { return inset() ? inset()->width : 0.2; }, [this](double s) { resize(s); });
    size->setObjectName(QStringLiteral("insetSize"));
    sizeRow->addWidget(size, 1);
    stack->addLayout(sizeRow);
    refresh();
}

// Hands out a copy, so altering it changes nothing in the document; edits go through change().
std::optional<Inset> InsetRow::inset() const {
    const Graph graph = state_.graphBinding(graphID_).get();
    if (!graph.insets || index_ >= graph.insets->size()) return std::nullopt;
    return (*graph.insets)[index_];
}

// Checks the index again on the graph just read, since the list may have shrunk after the row was
// made. In that case nothing is written and no edit runs.
template <class Edit>
void InsetRow::change(Edit edit) {
    const auto binding = state_.graphBinding(graphID_);
    Graph graph = binding.get();
    if (!graph.insets || index_ >= graph.insets->size()) return;
    edit((*graph.insets)[index_]);
    binding.set(graph);
}

// x and y are the top left corner, with y growing downwards, so the right and bottom corners
// subtract the inset's own size. A width and height of 0.4 at the top right give x = 1 - 0.4 -
// 0.03 = 0.57 and y = 0.03.
Inset InsetRow::placed(Inset inset, Corner corner) {
    const bool right = corner == Corner::topRight || corner == Corner::bottomRight;
    const bool bottom = corner == Corner::bottomRight || corner == Corner::bottomLeft;
    inset.x = right ? 1 - inset.width - cornerMargin : cornerMargin;
    inset.y = bottom ? 1 - inset.height - cornerMargin : cornerMargin;
    return inset;
}

// Growing an inset at x 0.57, y 0.03 to size 0.5 moves x to 0.5 and leaves y. Shrinking it again
// does not bring x back, as the position is only ever lowered.
Inset InsetRow::sized(Inset inset, double size) {
    inset.width = size;
    inset.height = size;
    inset.x = std::min(inset.x, 1 - size);
    inset.y = std::min(inset.y, 1 - size);
    return inset;
}

void InsetRow::moveTo(Corner corner) {
    change([corner](Inset& i) { i = placed(i, corner); });
}

void InsetRow::resize(double size) {
    change([size](Inset& i) { i = sized(i, size); });
}

// Later insets move down by one, so a row with the same or a higher index now stands for the next
// inset, and the last row for none, until the rows are refreshed.
void InsetRow::remove() {
    const auto binding = state_.graphBinding(graphID_);
    Graph graph = binding.get();
    if (!graph.insets || index_ >= graph.insets->size()) return;
    graph.insets->erase(graph.insets->begin() + static_cast<std::ptrdiff_t>(index_));
    binding.set(graph);
    // The second write carries the same key within the same turn: one undo step with the first.
    if (graph.insets->empty()) {
        graph.insets.reset();
        binding.set(graph);
    }
}

// Hiding instead of deleting lets the row come back when its index is valid again, for example
// after an undo.
void InsetRow::refresh() {
    const std::optional<Inset> shown = inset();
    if (!shown) {
        hide();
        return;
    }
    // A row shown before it sits in the page editor would be a window of its own for a moment.
    if (isHidden() && parentWidget()) show();
    // Stays in place when no graph of the project has the inset's id.
    QString name = QStringLiteral("?");
    for (const Graph& g : state_.project().graphs)
        if (g.id == shown->graphID) {
            name = QString::fromStdString(g.name);
            break;
        }
    // The tip is set together with the text, as the label may show the name cut short.
    if (name_->text() != name) {
        name_->setText(name);
        name_->setToolTip(name);
    }
    fields_.refresh();
}

}  // namespace lumetrax
