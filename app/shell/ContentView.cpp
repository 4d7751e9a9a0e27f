// The main window's content.
#include "app/shell/ContentView.hpp"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "app/shell/DetailView.hpp"
#include "app/shell/MainToolBar.hpp"
#include "app/shell/MessageAlert.hpp"
#include "app/shell/RequestPresenter.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

QWidget* makeView(const ShellServices::ViewFactory& factory, AppState& state, QWidget* parent, const char* name) {
    QWidget* view = factory ? factory(state, parent) : nullptr;
    if (!view) view = new QWidget(parent);
    if (view->objectName().isEmpty()) view->setObjectName(name);
    return view;
}

}  // namespace

ContentView::ContentView(AppState& state, ShellServices services, OpenWindow openWindow, QWidget* parent)
    : QWidget(parent), state_(state), services_(std::move(services)) {
    setObjectName("content");
    setAcceptDrops(true);
    toolBar_ = new MainToolBar(state_, services_, std::move(openWindow), this);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName("mainSplitter");
    splitter_->setChildrenCollapsible(false);
    navigator_ = makeView(services_.makeNavigator, state_, splitter_, "navigator");
    navigator_->setMinimumWidth(180);
    detail_ = new DetailView(state_, services_, splitter_);
    inspector_ = makeView(services_.makeInspector, state_, splitter_, "inspector");
    inspector_->setMinimumWidth(inspectorMinimumWidth);
    inspector_->setMaximumWidth(inspectorMaximumWidth);
    splitter_->addWidget(navigator_);
    splitter_->addWidget(detail_);
    splitter_->addWidget(inspector_);
    splitter_->setCollapsible(0, false);
    splitter_->setCollapsible(1, false);
    // The user may close the inspector column by dragging it shut.
    splitter_->setCollapsible(2, true);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setStretchFactor(2, 0);
    splitter_->setSizes({240, 700, inspectorIdealWidth});
    connect(splitter_, &QSplitter::splitterMoved, this, &ContentView::splitterMoved);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(splitter_);

    connect(&state_, &AppState::showInspectorChanged, this, &ContentView::showInspectorChanged);
    inspector_->setVisible(state_.showInspector());
    // The upkeep after a new selection: the state signals only real changes, and the value the
    // window opens with is no change.
    connect(&state_, &AppState::selectionDidChange, this, [this] { state_.selectionChanged(); });

    presenter_ = new RequestPresenter(state_, services_.sheets, this);
    alert_ = new MessageAlert(state_, this);
}

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) emit appeared();
}

void ContentView::showInspectorChanged() {
    const bool show = state_.showInspector();
    if (show == !inspector_->isHidden()) return;
    inspector_->setVisible(show);
    if (show) {
        // Back at its designed width, taken from the detail area.
        QList<int> sizes = splitter_->sizes();
        if (sizes.size() == 3 && sizes[2] < inspectorMinimumWidth) {
            const int take = inspectorIdealWidth - sizes[2];
            sizes[1] = std::max(0, sizes[1] - take);
            sizes[2] = inspectorIdealWidth;
            splitter_->setSizes(sizes);
        }
    }
}

void ContentView::splitterMoved() {
    const QList<int> sizes = splitter_->sizes();
    if (sizes.size() == 3 && sizes[2] == 0 && !inspector_->isHidden()) {
        // Dragged shut: the column goes, and the state says so.
        inspector_->hide();
        state_.setShowInspector(false);
    }
}

void ContentView::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ContentView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ContentView::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // Accepted whatever the import makes of the files. The import runs once the drop is over, so
    // that the program the files came from is not kept waiting by a question or a long read.
    event->acceptProposedAction();
    if (urls.isEmpty()) return;
    QTimer::singleShot(0, this, [this, urls] { state_.importFiles(std::vector<QUrl>(urls.begin(), urls.end()), true); });
}

}  // namespace lumetrax
