// SidebarModel: the rows of the project navigator, made from the project on every rebuild: the
// folder tree (FolderContents level by level) or, while a search is active, the flat list of
// matching worksheets, graphs and layouts. Rows carry their SidebarItem, name and symbol; they
// drag as the item's payload text. A folder id that comes back in the tree (a duplicate or a
// cycle from an edited file) is shown once only, so building always ends.
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QString>

#include "app/state/SidebarItem.hpp"
#include "core/model/Project.hpp"

namespace lumetrax {

class SidebarModel final : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Role {
        SymbolRole = Qt::UserRole + 1,  // the symbol name ("folder", "tablecells", "cube" ...)
        IsFolderRole,
    };

    explicit SidebarModel(QObject* parent = nullptr);

    // The folder tree of the project.
    void showTree(const Project& project);
    // The flat search list: worksheets, then graphs, then layouts whose lower-cased name holds
    // the lower-cased filter, each group in project order; folders are never listed or searched.
    void showSearch(const Project& project, const QString& filter);
    bool isSearch() const { return search_; }

    std::optional<SidebarItem> item(const QModelIndex& index) const;
    QModelIndex indexOf(const SidebarItem& item) const;
    // The folder rows, parents before their children.
    std::vector<QModelIndex> folderIndexes() const;
    // The folder ids from the top level down to the folder row itself.
    std::vector<Uuid> folderChain(const QModelIndex& index) const;
    int nodeCount() const { return static_cast<int>(nodes_.size()); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

private:
    struct Node {
        SidebarItem item;
        QString name;
        QString symbol;
        int parent = -1;  // node index; -1 at the top level
        int row = 0;
        std::vector<int> children;
    };

    int addNode(int parent, SidebarItem item, const std::string& name, QString symbol);
    const std::vector<int>& childrenOf(int node) const { return node < 0 ? topLevel_ : nodes_[node].children; }
    const QIcon& icon(const QString& symbol) const;

    std::vector<Node> nodes_;
    std::vector<int> topLevel_;
    std::unordered_map<SidebarItem, int> byItem_;
    bool search_ = false;
    mutable QHash<QString, QIcon> icons_;
};

}  // namespace lumetrax
