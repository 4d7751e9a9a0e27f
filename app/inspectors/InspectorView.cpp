// The inspector column: which pane the selection gets.
#include "app/inspectors/InspectorView.hpp"

#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <memory>

#include "app/inspectors/FolderInspector.hpp"
#include "app/inspectors/GraphInspector.hpp"
#include "app/inspectors/LayoutInspector.hpp"
#include "app/inspectors/WorksheetInspector.hpp"
#include "app/shell/CachedScrollBar.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// Scroll areas of the column draw their resting scroll bar from a kept picture.
void cacheScrollBar(QAbstractScrollArea* area) {
    area->setVerticalScrollBar(new CachedScrollBar(Qt::Vertical, area));
}

// A click that makes the scrolled layout pane shorter (fewer grid rows, so fewer panels to choose)
// must not move the controls under the pointer, which the view would do in keeping the pane's end
// at its bottom: the pane's layout keeps below its end the room that holds the view where it was,
// and gives it up as the view is scrolled back. A view made taller moves as usual.
void keepScrolledPlace(QScrollArea* area) {
    QScrollBar* bar = area->verticalScrollBar();
    auto shownHeight = std::make_shared<int>(area->viewport()->height());
    auto kept = std::make_shared<int>(0);  // the room added below the layout's own bottom margin
    auto keep = [area, kept](int room) {
        QLayout* layout = area->widget() ? area->widget()->layout() : nullptr;
        if (!layout || room == *kept) return;
        QMargins margins = layout->contentsMargins();
        margins.setBottom(margins.bottom() - *kept + room);
        *kept = room;
        layout->setContentsMargins(margins);
    };
    QObject::connect(bar, &QScrollBar::rangeChanged, area, [area, bar, shownHeight, kept, keep](int, int maximum) {
        const int shown = area->viewport()->height();
        const bool paneShorter = shown == *shownHeight;
        *shownHeight = shown;
        // Announced before the value is brought within the new range: it is still where it was.
        const int value = bar->value();
        QWidget* pane = area->widget();
        if (!pane || !pane->layout() || !paneShorter || value <= maximum) return;
        keep(*kept + value - maximum);
        pane->resize(pane->width(), value + shown);
    });
    QObject::connect(bar, &QScrollBar::valueChanged, area, [bar, kept, keep](int value) {
        // Scrolled back towards the top: the room below the view's bottom is given up.
        if (*kept > 0) keep(std::max(0, *kept - (bar->maximum() - value)));
    });
}

}  // namespace

InspectorView::InspectorView(AppState& state, QWidget* parent)
    : QStackedWidget(parent), state_(state), hint_(new QLabel(this)) {
    setObjectName(QStringLiteral("inspectorView"));
    hint_->setObjectName(QStringLiteral("inspectorHint"));
    hint_->setAlignment(Qt::AlignCenter);
    hint_->setWordWrap(true);
    hint_->setForegroundRole(QPalette::PlaceholderText);
    hint_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    addWidget(hint_);
    auto showHintText = [this] {
        hint_->setText(L10n::text(QStringLiteral("Select a worksheet or a graph."), state_.language().resolved()));
    };
    showHintText();
    connect(&state_, &AppState::languageChanged, this, showHintText);
    connect(&state_, &AppState::selectionDidChange, this, &InspectorView::selectionChanged);
    connect(&state_, &AppState::showInspectorChanged, this, [this] {
        if (pending_ && state_.showInspector()) showSelection();
    });
    showSelection();
}

QWidget* InspectorView::editor() const {
    // Whoever asks sees the pane of the current selection, also while the column is hidden.
    if (pending_) const_cast<InspectorView*>(this)->showSelection();
    return editor_;
}

void InspectorView::selectionChanged() {
    // A hidden column does no work for a selection nobody sees.
    if (!state_.showInspector()) {
        pending_ = true;
        return;
    }
    showSelection();
}

void InspectorView::showSelection() {
    pending_ = false;
    const std::optional<SidebarItem>& selection = state_.selection();
    if (selection == shownItem_ && (editor_ || !selection)) return;
    if (!selection) {
        showHint();
        return;
    }
    // Another worksheet: the worksheet pane is refilled for it in place.
    if (const auto* sheet = std::get_if<sidebar::Worksheet>(&*selection); sheet && editor_)
        if (auto* pane = editor_->findChild<WorksheetInspector*>(); pane && shownItem_ &&
                                                                    std::holds_alternative<sidebar::Worksheet>(*shownItem_)) {
            pane->setWorksheetID(sheet->id);
            shownItem_ = selection;
            return;
        }
    if (const auto* sheet = std::get_if<sidebar::Worksheet>(&*selection))
        showPane(new WorksheetInspector(state_, sheet->id), selection);
    else if (const auto* graph = std::get_if<sidebar::Graph>(&*selection))
        showPane(new GraphInspector(state_, graph->id), selection);
    else if (const auto* folder = std::get_if<sidebar::Folder>(&*selection))
        showPane(new FolderInspector(state_, folder->id), selection);
    else if (const auto* layout = std::get_if<sidebar::Layout>(&*selection)) {
        // The layout inspector is a scroll area of its own.
        dropPane();
        auto* pane = new LayoutInspector(state_, layout->id, this);
        cacheScrollBar(pane);
        keepScrolledPlace(pane);
        editor_ = pane;
        shownItem_ = selection;
        addWidget(editor_);
        setCurrentWidget(editor_);
    }
}

void InspectorView::showHint() {
    dropPane();
    shownItem_.reset();
    setCurrentWidget(hint_);
}

void InspectorView::showPane(QWidget* pane, std::optional<SidebarItem> item) {
    dropPane();
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("inspectorScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cacheScrollBar(scroll);
    scroll->setWidget(pane);
    editor_ = scroll;
    shownItem_ = std::move(item);
    addWidget(editor_);
    setCurrentWidget(editor_);
}

void InspectorView::dropPane() {
    if (!editor_) return;
    // A control of the old pane may be the one whose signal changed the selection: it goes once
    // control is back in the event loop.
    removeWidget(editor_);
    editor_->hide();
    editor_->deleteLater();
    editor_ = nullptr;
}

}  // namespace lumetrax
