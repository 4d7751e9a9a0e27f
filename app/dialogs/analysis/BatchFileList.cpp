// The batch sheet's file list: rows, drops and row deletion.
#include "app/dialogs/analysis/BatchFileList.hpp"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>

namespace lumetrax {

BatchFileList::BatchFileList(QWidget* parent) : QListWidget(parent) {
    setMinimumHeight(minimumListHeight);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setTextElideMode(Qt::ElideLeft);
    setUniformItemSizes(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    // Only files from outside come in; rows are not dragged about.
    setDragDropMode(QAbstractItemView::DropOnly);
}

void BatchFileList::showFiles(const std::vector<QUrl>& files) {
    clear();
    for (const QUrl& url : files) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.toDisplayString();
        // The last path component; a folder's URL may end with a slash.
        QString trimmed = path;
        while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) trimmed.chop(1);
        QString name = QFileInfo(trimmed).fileName();
        if (name.isEmpty()) name = path;
        auto* row = new QListWidgetItem(name, this);
        row->setToolTip(path);
    }
}

void BatchFileList::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void BatchFileList::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void BatchFileList::dropEvent(QDropEvent* event) {
    // Any URL is taken as it is: folders and files of every type alike.
    const QList<QUrl> urls = event->mimeData()->urls();
    event->acceptProposedAction();
    if (!urls.isEmpty()) emit urlsDropped(std::vector<QUrl>(urls.begin(), urls.end()));
}

void BatchFileList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        std::vector<std::size_t> rows;
        for (const QModelIndex& index : selectionModel()->selectedRows())
            rows.push_back(static_cast<std::size_t>(index.row()));
        if (!rows.empty()) emit rowsDeleted(rows);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

}  // namespace lumetrax
