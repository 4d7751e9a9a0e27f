// The navigator's rows: the folder tree and the flat search list.
#include "app/shell/SidebarModel.hpp"

#include <algorithm>
#include <deque>
#include <unordered_set>

#include <QMimeData>

#include "app/shell/FolderContents.hpp"
#include "app/shell/FolderRow.hpp"
#include "app/shell/ItemRow.hpp"
#include "app/shell/SymbolImage.hpp"
#include "app/state/AppState.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax {

// Keeps the navigator's rows as a flat vector of nodes and serves them to Qt's views. showTree()
// and showSearch() each empty the vector, the top-level list and the item lookup inside a model
// reset, then refill them through addNode(). A node's position in the vector is its identity:
// model indexes carry it as internalId(), and parent and child links use the same numbers. An
// index from before a rebuild must therefore not be used after it. The icon cache is kept across
// rebuilds.
SidebarModel::SidebarModel(QObject* parent) : QAbstractItemModel(parent) {}

int SidebarModel::addNode(int parent, SidebarItem item, const std::string& name, QString symbol) {
    const int index = static_cast<int>(nodes_.size());
    // This may refer into nodes_, so it must not be used after the push_back below, which can move
    // the nodes in memory.
    std::vector<int>& siblings = parent < 0 ? topLevel_ : nodes_[parent].children;
    // The row is the number of siblings already there: the third child of a folder gets row 2.
    Node node{std::move(item), QString::fromStdString(name),      std::move(symbol),
              parent,          static_cast<int>(siblings.size()), {}};
    siblings.push_back(index);
    // emplace() leaves an existing entry alone, so for an item added twice indexOf() finds the
    // first row. It reads node.item and so has to run before the node is moved away.
    byItem_.emplace(node.item, index);
    nodes_.push_back(std::move(node));
    return index;
}

void SidebarModel::showTree(const Project& project) {
    beginResetModel();
    nodes_.clear();
    topLevel_.clear();
    byItem_.clear();
    search_ = false;

    const FolderContents contents(project);
    // Level by level without recursion, so that a deep chain of folders cannot exhaust the stack.
    std::deque<std::pair<std::optional<Uuid>, int>> pending{{std::nullopt, -1}};
    std::unordered_set<Uuid> placed;
    while (!pending.empty()) {
        // Copied rather than bound by reference, because pop_front() destroys the pair.
        const auto [folderID, parentNode] = pending.front();
        pending.pop_front();
        for (const FolderContents::Entry& entry : contents.level(folderID)) {
            if (entry.folder) {
                // A skipped folder is not queued either, so its contents are listed once, under
                // the first row made for that id.
                if (!placed.insert(entry.folder->id).second) continue;
                const int node = addNode(parentNode, entry.item, entry.name, FolderRow::icon());
                // The node number tells the next level its parent. If the top level lists folder A
                // and then worksheet S, and A holds folder B, the nodes are A 0, S 1, B 2: a
                // parent always has a lower number than its children.
                pending.emplace_back(entry.folder->id, node);
            } else {
                const QString symbol =
                    entry.graph ? ItemRow::graphIcon(*entry.graph) : ItemRow::icon(project, entry.item);
                addNode(parentNode, entry.item, entry.name, symbol);
            }
        }
    }
    endResetModel();
}

void SidebarModel::showSearch(const Project& project, const QString& filter) {
    beginResetModel();
    nodes_.clear();
    topLevel_.clear();
    byItem_.clear();
    search_ = true;

    // Untrimmed: a single space matches every name holding a space.
    const std::string query = UnicodeText::lowercased(filter.toStdString());
    // An empty query is found in every name and would list everything; SidebarView calls
    // showTree() for an empty filter instead.
    auto matches = [&query](const std::string& name) {
        return UnicodeText::lowercased(name).find(query) != std::string::npos;
    };
    for (const Worksheet& sheet : project.worksheets)
        if (matches(sheet.name)) addNode(-1, sidebar::Worksheet{sheet.id}, sheet.name, QStringLiteral("tablecells"));
    for (const Graph& graph : project.graphs)
        if (matches(graph.name)) addNode(-1, sidebar::Graph{graph.id}, graph.name, ItemRow::graphIcon(graph));
    if (project.layouts)
        for (const FigureLayout& layout : *project.layouts)
            if (matches(layout.name))
                addNode(-1, sidebar::Layout{layout.id}, layout.name, QStringLiteral("square.grid.2x2"));
    endResetModel();
}

std::optional<SidebarItem> SidebarModel::item(const QModelIndex& index) const {
    // An index of another model is refused, since its internal id means nothing here. An outdated
    // index of this model is not detected.
    if (!index.isValid() || index.model() != this) return std::nullopt;
    return nodes_[index.internalId()].item;
}

// Gives an invalid index when the item has no row now, such as a folder during a search.
QModelIndex SidebarModel::indexOf(const SidebarItem& item) const {
    const auto found = byItem_.find(item);
    if (found == byItem_.end()) return {};
    return createIndex(nodes_[found->second].row, 0, static_cast<quintptr>(found->second));
}

// Scanning in node order is enough to put parents first, because the tree is built level by level.
std::vector<QModelIndex> SidebarModel::folderIndexes() const {
    std::vector<QModelIndex> folders;
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (std::holds_alternative<sidebar::Folder>(nodes_[i].item))
            folders.push_back(createIndex(nodes_[i].row, 0, static_cast<quintptr>(i)));
    return folders;
}

// Climbs the parent links to -1 and reverses the result: for C inside B inside A it collects C, B,
// A and returns A, B, C. Unlike item(), it does not check which model the index belongs to.
std::vector<Uuid> SidebarModel::folderChain(const QModelIndex& index) const {
    std::vector<Uuid> chain;
    if (!index.isValid()) return chain;
    for (int node = static_cast<int>(index.internalId()); node >= 0; node = nodes_[node].parent)
        chain.push_back(itemID(nodes_[node].item));
    std::reverse(chain.begin(), chain.end());
    return chain;
}

QModelIndex SidebarModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    const int parentNode = parent.isValid() ? static_cast<int>(parent.internalId()) : -1;
    const std::vector<int>& children = childrenOf(parentNode);
    if (row >= static_cast<int>(children.size())) return {};
    // The index carries the node number because row numbers repeat under different parents.
    return createIndex(row, 0, static_cast<quintptr>(children[row]));
}

QModelIndex SidebarModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    const int parentNode = nodes_[child.internalId()].parent;
    if (parentNode < 0) return {};
    // The row needed here is the parent's place among its own siblings, not the child's row.
    return createIndex(nodes_[parentNode].row, 0, static_cast<quintptr>(parentNode));
}

int SidebarModel::rowCount(const QModelIndex& parent) const {
    // By Qt's convention only column 0 has children.
    if (parent.isValid() && parent.column() != 0) return 0;
    return static_cast<int>(childrenOf(parent.isValid() ? static_cast<int>(parent.internalId()) : -1).size());
}

int SidebarModel::columnCount(const QModelIndex&) const {
    return 1;
}

// The reference holds only until the next insertion into the hash, so callers must copy the icon
// at once, as data() does.
const QIcon& SidebarModel::icon(const QString& symbol) const {
    auto found = icons_.find(symbol);
    if (found == icons_.end()) found = icons_.insert(symbol, SymbolImage::icon(symbol));
    return *found;
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Node& node = nodes_[index.internalId()];
    switch (role) {
        case Qt::DisplayRole:
            return node.name;
        case Qt::DecorationRole:
            return icon(node.symbol);
        case SymbolRole:
            return node.symbol;
        case IsFolderRole:
            return std::holds_alternative<sidebar::Folder>(node.item);
        default:
            return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const {
    // The invalid index stands for the empty area, which has to take drops to the top level.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (std::holds_alternative<sidebar::Folder>(nodes_[index.internalId()].item)) f |= Qt::ItemIsDropEnabled;
    return f;
}

QStringList SidebarModel::mimeTypes() const {
    return {QStringLiteral("text/plain")};
}

QMimeData* SidebarModel::mimeData(const QModelIndexList& indexes) const {
    QStringList texts;
    for (const QModelIndex& index : indexes)
        if (auto it = item(index)) texts << AppState::dragString(*it);
    // Without a payload the result is null, and Qt then starts no drag. Otherwise the caller owns
    // the returned object.
    if (texts.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    data->setText(texts.join(QLatin1Char('\n')));
    return data;
}

Qt::DropActions SidebarModel::supportedDragActions() const {
    return Qt::CopyAction | Qt::MoveAction;
}
Qt::DropActions SidebarModel::supportedDropActions() const {
    return Qt::CopyAction | Qt::MoveAction;
}

}  // namespace lumetrax
