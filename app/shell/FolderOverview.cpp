// The folder overview page, its tile model and the drawing of a tile.
#include "app/shell/FolderOverview.hpp"

#include <QAbstractListModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

#include "app/localization/L10n.hpp"
#include "app/shell/SymbolImage.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// The tiles as a list model: rows are plain records, so making the model costs nothing per tile
// beyond its record; the view asks only for the rows it draws.
class FolderTileModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setTiles(std::vector<FolderOverview::Tile> tiles) {
        // An unchanged list returns before the reset, so a refresh that alters nothing in the
        // folder leaves the view and its scroll position alone.
        if (tiles == tiles_) return;
        beginResetModel();
        tiles_ = std::move(tiles);
        endResetModel();
    }
    const std::vector<FolderOverview::Tile>& tiles() const { return tiles_; }

    // The list is flat: a valid parent is a tile, and a tile has no children.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(tiles_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= static_cast<int>(tiles_.size())) return {};
        const auto& tile = tiles_[static_cast<std::size_t>(index.row())];
        // The tool tip repeats the title in full, because the tile face may have cut it.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return tile.title;
        if (role == Qt::DecorationRole) return icon(tile.symbol);
        return {};
    }

private:
    // Each symbol is made into an icon once and then taken from the cache, since data() asks again
    // for each tile drawn. The cache is mutable because data() is const.
    QIcon icon(const QString& symbol) const {
        auto found = icons_.find(symbol);
        if (found == icons_.end()) found = icons_.insert(symbol, SymbolImage::icon(symbol));
        return *found;
    }

    std::vector<FolderOverview::Tile> tiles_;
    mutable QHash<QString, QIcon> icons_;
};

// One tile face: the symbol above the title (two lines at most, centred) on a rounded card at
// the leading edge of its grid cell.
class FolderTileDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Counts calls of paint(); the page reads it and sets it back to zero.
    int painted = 0;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {FolderOverview::tileWidth, FolderOverview::tileHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The delegate interface makes paint() const, so the count is raised through a cast. That
        // is defined only because the delegate object itself is created non-const.
        ++const_cast<FolderTileDelegate*>(this)->painted;
        const QRectF card(option.rect.topLeft(), QSizeF(FolderOverview::tileWidth, FolderOverview::tileHeight));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside
        // the card; without it antialiasing would spread the line over two pixels.
        path.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter->fillPath(path, option.palette.color(QPalette::Base));
        painter->setPen(option.palette.color(QPalette::Midlight));
        painter->drawPath(path);

        const int iconSize = 30;
        const int gap = 8;
        const QFontMetrics metrics(option.font);
        const QStringList lines = titleLines(index.data(Qt::DisplayRole).toString(), option.font,
                                             FolderOverview::tileWidth - 16);
        const int textHeight = metrics.lineSpacing() * static_cast<int>(lines.size());
        // Centres symbol, gap and text as one block. With a line spacing of 16 and two lines the
        // block is 30 + 8 + 32 = 70 high and starts (96 - 70) / 2 = 13 below the card's top; with
        // one line it starts at 21.
        const int top = static_cast<int>(card.top() + (card.height() - (iconSize + gap + textHeight)) / 2);
        const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        const QRect iconRect(static_cast<int>(card.center().x()) - iconSize / 2, top, iconSize, iconSize);
        // The disabled mode only subdues the symbol's look; the tile still takes clicks.
        icon.paint(painter, iconRect, Qt::AlignCenter, QIcon::Disabled);
        painter->setPen(option.palette.color(QPalette::Text));
        int y = top + iconSize + gap;
        for (const QString& line : lines) {
            painter->drawText(QRect(static_cast<int>(card.left()) + 8, y, FolderOverview::tileWidth - 16,
                                    metrics.lineSpacing()),
                              Qt::AlignHCenter | Qt::AlignTop, line);
            y += metrics.lineSpacing();
        }
        painter->restore();
    }

    // The title broken into at most two lines of the width, the second cut with an ellipsis.
    static QStringList titleLines(const QString& title, const QFont& font, int width) {
        const QFontMetrics metrics(font);
        QTextLayout layout(title, font);
        QTextOption textOption;
        // A single word wider than the tile breaks inside the word instead of running past the
        // edge.
        textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(textOption);
        QStringList lines;
        layout.beginLayout();
        QTextLine first = layout.createLine();
        // When the layout yields no line the result is still one empty string, so the caller
        // always has a first line to count and draw. Each way out of this method after
        // beginLayout() calls endLayout().
        if (!first.isValid()) {
            layout.endLayout();
            return {QString()};
        }
        // The width decides how much text the line takes, so it must be set before the line's
        // length is read and before the second line is created.
        first.setLineWidth(width);
        lines << title.mid(first.textStart(), first.textLength()).trimmed();
        QTextLine second = layout.createLine();
        if (second.isValid()) {
            second.setLineWidth(width);
            // Everything from the second line's start is passed on, not just what fits that line,
            // so text that would need a third line shows up as the ellipsis.
            lines << metrics.elidedText(title.mid(second.textStart()).trimmed(), Qt::ElideRight, width);
        }
        layout.endLayout();
        return lines;
    }
};

// Builds the widgets once, without folder or texts; setFolderID() and refresh() fill them. The
// page connects to no signal of the state, so a change of project or language appears only after
// one of those two is called.
FolderOverview::FolderOverview(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName("folderOverview");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    auto* heading = new QHBoxLayout;
    icon_ = new QLabel(this);
    icon_->setPixmap(SymbolImage::icon("folder").pixmap(22, 22));
    path_ = new QLabel(this);
    path_->setObjectName("folderPath");
    QFont headingFont = path_->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    headingFont.setBold(true);
    path_->setFont(headingFont);
    // A folder name that contains markup is shown as typed instead of being interpreted.
    path_->setTextFormat(Qt::PlainText);
    heading->addWidget(icon_);
    heading->addWidget(path_, 1);
    column->addLayout(heading);

    emptyText_ = new QLabel(this);
    emptyText_->setObjectName("emptyFolderText");
    emptyText_->setWordWrap(true);
    emptyText_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(emptyText_);

    tileView_ = new QListView(this);
    tileView_->setObjectName("folderTiles");
    tileView_->setViewMode(QListView::IconMode);
    tileView_->setFlow(QListView::LeftToRight);
    tileView_->setWrapping(true);
    tileView_->setResizeMode(QListView::Adjust);
    // Icon mode lets items be moved about by default; static movement keeps the tiles in the order
    // of the model.
    tileView_->setMovement(QListView::Static);
    // With equal sizes the view need not ask for each tile's size, which keeps the layout of a
    // large folder cheap.
    tileView_->setUniformItemSizes(true);
    // Tiles are not selected, but clicked is still emitted, and that is what opens them.
    tileView_->setSelectionMode(QAbstractItemView::NoSelection);
    tileView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tileView_->setFrameShape(QFrame::NoFrame);
    tileView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tileView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tileView_->viewport()->setAutoFillBackground(false);
    tileView_->setDragEnabled(false);
    model_ = new FolderTileModel(this);
    delegate_ = new FolderTileDelegate(this);
    tileView_->setModel(model_);
    tileView_->setItemDelegate(delegate_);
    connect(tileView_, &QListView::clicked, this, &FolderOverview::open);
    column->addWidget(tileView_, 1);

    auto* buttons = new QHBoxLayout;
    newWorksheet_ = new QPushButton(this);
    newWorksheet_->setObjectName("newWorksheet");
    newFolder_ = new QPushButton(this);
    newFolder_->setObjectName("newFolder");
    buttons->addWidget(newWorksheet_);
    buttons->addWidget(newFolder_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(newWorksheet_, &QPushButton::clicked, this, [this] { state_.newWorksheet(); });
    // The folder is read at the click, not when connecting, so the button follows later calls of
    // setFolderID().
    connect(newFolder_, &QPushButton::clicked, this, [this] { state_.newFolder(folderID_); });
}

std::vector<FolderOverview::Tile> FolderOverview::tilesOf(const Project& project, const Uuid& folderID) {
    std::vector<Tile> tiles;
    // An item without a folder ID lies at the top level and so matches no folder here.
    const auto inFolder = [&folderID](const std::optional<Uuid>& id) { return id && *id == folderID; };
    for (const ProjectFolder& folder : project.subfolders(folderID))
        tiles.push_back({sidebar::Folder{folder.id}, "folder", QString::fromStdString(folder.name)});
    for (const Worksheet& worksheet : project.worksheets)
        if (inFolder(worksheet.folderID))
            tiles.push_back({sidebar::Worksheet{worksheet.id}, "tablecells", QString::fromStdString(worksheet.name)});
    for (const Graph& graph : project.graphs)
        if (inFolder(graph.folderID))
            tiles.push_back({sidebar::Graph{graph.id}, graph.is3D() ? "cube" : "chart.xyaxis.line",
                             QString::fromStdString(graph.name)});
    if (project.layouts)
        for (const FigureLayout& layout : *project.layouts)
            if (inFolder(layout.folderID))
                tiles.push_back({sidebar::Layout{layout.id}, "square.grid.2x2", QString::fromStdString(layout.name)});
    return tiles;
}

// Refreshes even when the ID is the one already shown, because the folder's contents may have
// changed.
void FolderOverview::setFolderID(const Uuid& folderID) {
    folderID_ = folderID;
    refresh();
}

void FolderOverview::refresh() {
    const Lang lang = state_.language().resolved();
    const Project& project = state_.project();
    path_->setText(QString::fromStdString(project.folderPath(folderID_)));
    // The tiles are set before the empty note below, whose visibility is read from the model.
    model_->setTiles(tilesOf(project, folderID_));
    emptyText_->setText(L10n::text("This folder is empty. Drag worksheets and graphs here in the sidebar, or create "
                                   "new ones while the folder is open.",
                                   lang));
    emptyText_->setVisible(model_->tiles().empty());
    newWorksheet_->setText(L10n::text("New Worksheet", lang));
    newFolder_->setText(L10n::text("New Folder", lang));
}

// Refers to the model's own list, which the next refresh may replace; copy what must last beyond
// it.
const std::vector<FolderOverview::Tile>& FolderOverview::tiles() const { return model_->tiles(); }

QString FolderOverview::pathText() const { return path_->text(); }

// Asks for the hidden flag rather than for visibility, so the answer also holds while the page
// itself is not on screen.
bool FolderOverview::showsEmptyText() const { return !emptyText_->isHidden(); }

int FolderOverview::paintedTileCount() const { return delegate_->painted; }

void FolderOverview::resetPaintCount() { delegate_->painted = 0; }

void FolderOverview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutGrid();
}

void FolderOverview::layOutGrid() {
    // Adaptive columns: as many columns of at least a tile and a gap as fit, sharing the width;
    // each tile sits at the leading edge of its column.
    const int available = std::max(tileView_->viewport()->width(), tileWidth + tileSpacing);
    // For a viewport 500 wide, 500 / 164 gives 3 columns and a pitch of 166, so the 8 pixels left
    // over are shared out (2 each, the rest dropped). A viewport of 120 counts as 164 and gives
    // one column.
    const int columns = std::max(1, available / (tileWidth + tileSpacing));
    const int pitch = std::max(tileWidth + tileSpacing, available / columns);
    const QSize grid(pitch, tileHeight + tileSpacing);
    // Set only when it differs, since setting the grid size makes the view lay out all its items
    // again.
    if (tileView_->gridSize() != grid) tileView_->setGridSize(grid);
}

void FolderOverview::open(const QModelIndex& index) {
    if (!index.isValid() || index.row() >= static_cast<int>(tiles().size())) return;
    // A copy: opening the item rebuilds this page.
    const SidebarItem item = tiles()[static_cast<std::size_t>(index.row())].item;
    state_.setSelection(item);
}

}  // namespace lumetrax
