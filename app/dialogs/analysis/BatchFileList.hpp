// BatchFileList: the file list of the batch processing sheet. One row per file, showing the
// file's name (cut at its start when too long) with its full path as tooltip; takes dropped URLs
// of any kind and asks for the selected rows to be removed with Delete or Backspace.
#pragma once

#include <cstddef>
#include <vector>

#include <QListWidget>
#include <QUrl>

namespace lumetrax {

class BatchFileList final : public QListWidget {
    Q_OBJECT

public:
    static constexpr int minimumListHeight = 200;

    explicit BatchFileList(QWidget* parent = nullptr);

    // Shows these files, one row each, in order.
    void showFiles(const std::vector<QUrl>& files);

signals:
    // URLs dropped on the list, in drop order.
    void urlsDropped(const std::vector<QUrl>& urls);
    // The rows the user deleted, by position.
    void rowsDeleted(const std::vector<std::size_t>& rows);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace lumetrax
