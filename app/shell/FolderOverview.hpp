// FolderOverview: the page of an open project folder: the folder's path, a grid of tiles for its
// subfolders, worksheets, graphs and page layouts (subfolders by name, the others in project
// order), a note when the folder is empty, and buttons for a new worksheet and a new subfolder.
// A click on a tile opens that item. Tiles are drawn only where the grid is scrolled into view.
// The folder is not checked: a folder that no longer exists shows an empty path and no tiles.
#pragma once

#include <vector>

#include <QWidget>

#include "app/state/SidebarItem.hpp"
#include "core/model/Project.hpp"

class QLabel;
class QListView;
class QPushButton;

namespace lumetrax {

class AppState;
class FolderTileModel;
class FolderTileDelegate;

class FolderOverview : public QWidget {
    Q_OBJECT
public:
    struct Tile {
        SidebarItem item;
        QString symbol;  // "folder", "tablecells", "cube", "chart.xyaxis.line", "square.grid.2x2"
        QString title;   // the item's name as stored
        friend bool operator==(const Tile&, const Tile&) = default;
    };

    // The designed tile face and the gaps between tiles, in pixels.
    static constexpr int tileWidth = 150;
    static constexpr int tileHeight = 96;
    static constexpr int tileSpacing = 14;

    explicit FolderOverview(AppState& state, QWidget* parent = nullptr);

    // Shows the folder, reading its contents from the project now.
    void setFolderID(const Uuid& folderID);
    const Uuid& folderID() const { return folderID_; }
    // Reads the project and the language again.
    void refresh();

    // The folder's contents in tile order: subfolders, worksheets, graphs, layouts.
    static std::vector<Tile> tilesOf(const Project& project, const Uuid& folderID);

    const std::vector<Tile>& tiles() const;
    QString pathText() const;
    bool showsEmptyText() const;
    QListView* tileView() const { return tileView_; }
    QPushButton* newWorksheetButton() const { return newWorksheet_; }
    QPushButton* newFolderButton() const { return newFolder_; }
    // How many tile faces have been drawn since the last call to resetPaintCount().
    int paintedTileCount() const;
    void resetPaintCount();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOutGrid();
    void open(const QModelIndex& index);

    AppState& state_;
    Uuid folderID_;
    QLabel* icon_;
    QLabel* path_;
    QLabel* emptyText_;
    QListView* tileView_;
    FolderTileModel* model_;
    FolderTileDelegate* delegate_;
    QPushButton* newWorksheet_;
    QPushButton* newFolder_;
};

}  // namespace lumetrax
