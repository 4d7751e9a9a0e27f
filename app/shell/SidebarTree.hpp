// SidebarTree: the navigator's tree view. It drags rows as their payload text and hands every
// drop of text to its owner with the row under the pointer (an invalid index for the empty
// area), accepting or refusing the drop by the owner's answer.
#pragma once

#include <functional>

#include <QTreeView>

class QMimeData;

namespace lumetrax {

class SidebarTree final : public QTreeView {
    Q_OBJECT

public:
    using DropHandler = std::function<bool(const QModelIndex& target, const QMimeData& data)>;

    explicit SidebarTree(QWidget* parent = nullptr);
    void setDropHandler(DropHandler handler) { onDrop_ = std::move(handler); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    DropHandler onDrop_;
};

}  // namespace lumetrax
