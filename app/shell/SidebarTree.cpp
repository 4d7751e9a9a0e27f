// The navigator's tree view and its drops.
#include "app/shell/SidebarTree.hpp"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

#include "app/shell/CachedScrollBar.hpp"

namespace lumetrax {

SidebarTree::SidebarTree(QWidget* parent) : QTreeView(parent) {
    setHorizontalScrollBar(new CachedScrollBar(Qt::Horizontal, this));
    setVerticalScrollBar(new CachedScrollBar(Qt::Vertical, this));
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // A copy, never a move: the drop itself files the item, and the view must not try to remove
    // the dragged row from its model afterwards.
    setDefaultDropAction(Qt::CopyAction);
    setDropIndicatorShown(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void SidebarTree::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void SidebarTree::dragMoveEvent(QDragMoveEvent* event) {
    // The base class scrolls near the edges and places the indicator; the answer is ours: any
    // text may be a payload, wherever it is held.
    QTreeView::dragMoveEvent(event);
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void SidebarTree::dropEvent(QDropEvent* event) {
    const QModelIndex target = indexAt(event->position().toPoint());
    const QMimeData* data = event->mimeData();
    const bool accepted = data && onDrop_ && onDrop_(target, *data);
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    if (!accepted) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

}  // namespace lumetrax
