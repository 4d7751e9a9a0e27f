// The inspector column's pane: which editor the selection gets.
#include "app/inspectors/InspectorView.hpp"

#include <QScrollArea>
#include <QVBoxLayout>

#include "app/inspectors/LayoutInspector.hpp"
#include "app/inspectors/WorksheetInspector.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

InspectorView::InspectorView(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("inspectorView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&state_, &AppState::selectionDidChange, this, &InspectorView::showSelection);
    showSelection();
}

void InspectorView::showSelection() {
    std::optional<Uuid> layoutID;
    std::optional<Uuid> worksheetID;
    if (const auto& selection = state_.selection()) {
        if (const auto* layout = std::get_if<sidebar::Layout>(&*selection)) layoutID = layout->id;
        if (const auto* sheet = std::get_if<sidebar::Worksheet>(&*selection)) worksheetID = sheet->id;
    }
    if (auto* shown = qobject_cast<LayoutInspector*>(editor_); shown && layoutID && shown->layoutID() == *layoutID)
        return;
    if (editor_ && worksheetID)
        if (auto* shown = editor_->findChild<WorksheetInspector*>(); shown && shown->worksheetID() == *worksheetID)
            return;
    if (editor_) {
        // A control of the old editor may be the one whose signal changed the selection.
        layout()->removeWidget(editor_);
        editor_->hide();
        editor_->deleteLater();
        editor_ = nullptr;
    }
    if (layoutID) {
        editor_ = new LayoutInspector(state_, *layoutID, this);
        layout()->addWidget(editor_);
    } else if (worksheetID) {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("worksheetInspectorScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(new WorksheetInspector(state_, *worksheetID));
        editor_ = scroll;
        layout()->addWidget(editor_);
    }
}

}  // namespace lumetrax
