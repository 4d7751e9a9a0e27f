// The worksheet grid's table view: its settings, reloads and the column-selection report.
#include "app/shell/WorksheetGrid.hpp"

#include <algorithm>
#include <functional>
#include <utility>

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>

#include "app/shell/CachedScrollBar.hpp"
#include "app/shell/CellPictureDelegate.hpp"
#include "app/shell/GridCopy.hpp"

namespace lumetrax {

namespace {

// The column headers, drawn without asking the selection model whether a column is selected:
// QHeaderView asks that of every painted section and its neighbours, and the answer walks every
// row of the column. The grid knows its selected columns from the selection ranges instead.
class ColumnHeader final : public QHeaderView {
public:
    using Selected = std::function<bool(int logicalIndex)>;

    ColumnHeader(Selected selected, QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent), selected_(std::move(selected)) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        if (!rect.isValid()) return;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = rect;
        option.section = logicalIndex;
        option.text = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
        option.textAlignment = defaultAlignment();
        option.iconAlignment = Qt::AlignVCenter;
        const int visual = visualIndex(logicalIndex);
        const int last = count() - 1;
        option.position = count() == 1     ? QStyleOptionHeader::OnlyOneSection
                          : visual == 0    ? QStyleOptionHeader::Beginning
                          : visual == last ? QStyleOptionHeader::End
                                           : QStyleOptionHeader::Middle;
        option.selectedPosition = QStyleOptionHeader::NotAdjacent;
        option.orientation = Qt::Horizontal;
        if (isEnabled()) option.state |= QStyle::State_Enabled;
        if (window()->isActiveWindow()) option.state |= QStyle::State_Active;
        if (selected_ && selected_(logicalIndex)) option.state |= QStyle::State_On | QStyle::State_Sunken;
        painter->save();
        style()->drawControl(QStyle::CE_Header, &option, painter, this);
        painter->restore();
    }

private:
    Selected selected_;
};

// The row positions. A long worksheet's rows come in slices appended at the end, and
// QHeaderView's own answer to an insert visits every row before it (to carry hidden rows
// along), so each slice cost the whole worksheet so far: 40 ms a turn at 10^6 rows. Rows are
// never hidden or moved here, so rows appended at the end are added as new sections without
// looking at the others.
class RowHeader final : public QHeaderView {
public:
    explicit RowHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {}

    void setModel(QAbstractItemModel* model) override {
        if (model == this->model()) return;
        disconnect(arrived_);
        QHeaderView::setModel(model);
        if (!model) return;
        if (!disconnect(model, SIGNAL(rowsInserted(QModelIndex,int,int)), this,
                        SLOT(sectionsInserted(QModelIndex,int,int))))
            disconnect(model, &QAbstractItemModel::rowsInserted, this, &RowHeader::sectionsInserted);
        arrived_ = connect(model, &QAbstractItemModel::rowsInserted, this, &RowHeader::rowsArrived);
    }

private:
    void rowsArrived(const QModelIndex& parent, int first, int last) {
        if (parent.isValid()) return;
        if (first == count() && hiddenSectionCount() == 0) initializeSections(first, last);
        else sectionsInserted(parent, first, last);
    }

    QMetaObject::Connection arrived_;
};

}  // namespace

WorksheetGrid::WorksheetGrid(QWidget* parent) : QTableView(parent) {
    setVerticalHeader(new RowHeader(this));
    setModel(&model_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // The table keeps a one-pixel gap right of and under every cell for the grid, but strokes
    // nothing into it: paintGridLines fills the gaps. A stroked vertical line is blended one
    // scan line at a time, and the raster engine hands long runs of scan lines to worker
    // threads and waits for them, which costs more than the line.
    setShowGrid(true);
    setGridStyle(Qt::NoPen);
    setAlternatingRowColors(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setSortingEnabled(false);
    // Cells are drawn from kept pictures while their text and look stay the same.
    setItemDelegate(new CellPictureDelegate(this));
    setHorizontalScrollBar(new CachedScrollBar(Qt::Horizontal, this));
    setVerticalScrollBar(new CachedScrollBar(Qt::Vertical, this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Rows are never measured one by one: every row is 20 pixels, so a worksheet of a million
    // rows lays out as fast as a short one.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(fixedRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);

    setHorizontalHeader(new ColumnHeader(
        [this](int tableColumn) {
            return std::find(selectedTableColumns_.begin(), selectedTableColumns_.end(), tableColumn) !=
                   selectedTableColumns_.end();
        },
        this));
    QHeaderView* columns = horizontalHeader();
    columns->setSectionsClickable(true);
    columns->setSectionsMovable(false);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(false);
    columns->setMinimumSectionSize(minimumColumnWidth);
    columns->setDefaultSectionSize(defaultColumnWidth);
    columns->setDefaultAlignment(Qt::AlignCenter);

    model_.setEditHandler([this](std::int64_t row, std::int64_t column, const QString& text) {
        // A copy: the call may bring a new value, and with it a new handler, while it runs.
        const EditHandler handler = view_.onEdit;
        if (handler) handler(row, column, text);
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { reportColumns(); });
    // A column selected whole while a long worksheet's rows are still coming stays whole.
    connect(&model_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        wholeBeforeSlice_.clear();
        if (model_.revealing()) wholeBeforeSlice_ = wholeSelectedColumns();
    });
    connect(&model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        if (wholeBeforeSlice_.empty()) return;
        QItemSelection slice;
        for (int c : wholeBeforeSlice_) slice.select(model_.index(first, c), model_.index(last, c));
        wholeBeforeSlice_.clear();
        selectionModel()->select(slice, QItemSelectionModel::Select);
    });
    connect(columns, &QHeaderView::sectionClicked, this, [this] { reportColumns(); });
}

void WorksheetGrid::setView(WorksheetGridView view) {
    const bool another = !model_.shown() || model_.shown()->id != view.worksheet.id;
    view_ = std::move(view);
    if (model_.show(view_.worksheet, view_.headerLabels) != WorksheetGridModel::Reload::columns) return;
    // A reset model leaves nothing selected, without a selection signal.
    selectedTableColumns_.clear();
    setColumnWidth(0, rowHeaderWidth);
    for (int c = 1; c < model_.columnCount(); ++c) setColumnWidth(c, defaultColumnWidth);
    // Another worksheet starts at its first row and column: the scroll bars keep their values
    // across a reset of the model, which would open it where the one before was left.
    if (another) {
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    }
    // The reset's layout now, not on the view's timer after the first paint: that painted the
    // grid a second time at every change of worksheet.
    executeDelayedItemsLayout();
}

void WorksheetGrid::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (!showGrid()) return;
    QPainter painter(viewport());
    paintGridLines(painter, event->region());
}

void WorksheetGrid::paintGridLines(QPainter& painter, const QRegion& region) const {
    QHeaderView* columns = horizontalHeader();
    QHeaderView* rows = verticalHeader();
    if (columns->count() == 0 || rows->count() == 0) return;

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor color =
        QColor::fromRgba(static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    // A translucent fill of many scan lines would go to the worker threads again; in runs of
    // fewer lines it stays on this thread and blends every pixel the same.
    const bool opaque = color.alpha() == 255;
    constexpr int band = 64;
    const auto fill = [&](int x, int top, int width, int bottom) {
        if (opaque) {
            painter.fillRect(QRect(x, top, width, bottom - top + 1), color);
            return;
        }
        for (int y = top; y <= bottom; y += band)
            painter.fillRect(QRect(x, y, width, std::min(band, bottom - y + 1)), color);
    };

    const bool rightToLeft = isRightToLeft();
    const int lastX = columns->length() - columns->offset() - (rightToLeft ? 0 : 1);
    const int lastY = rows->length() - rows->offset() - 1;
    for (QRect area : region) {
        area.setBottom(std::min(area.bottom(), lastY));
        if (rightToLeft) {
            area.setLeft(std::max(area.left(), viewport()->width() - lastX));
        } else {
            area.setRight(std::min(area.right(), lastX));
        }
        if (!area.isValid()) continue;

        int left = columns->visualIndexAt(area.left());
        int right = columns->visualIndexAt(area.right());
        if (rightToLeft) std::swap(left, right);
        if (left == -1) left = 0;
        if (right == -1) right = columns->count() - 1;
        int bottom = rows->visualIndexAt(area.bottom());
        if (bottom == -1) bottom = rows->count() - 1;
        const int top = rows->visualIndexAt(area.top());
        if (top == -1 || top > bottom) continue;
        while (bottom > 0 && rows->isSectionHidden(rows->logicalIndex(bottom))) --bottom;

        for (int visual = top; visual <= bottom; ++visual) {
            const int row = rows->logicalIndex(visual);
            if (rows->isSectionHidden(row)) continue;
            const int y = rowViewportPosition(row) + rowHeight(row) - 1;
            fill(area.left(), y, area.width(), y);
        }
        for (int visual = left; visual <= right; ++visual) {
            const int column = columns->logicalIndex(visual);
            if (columns->isSectionHidden(column)) continue;
            int x = columnViewportPosition(column);
            if (!rightToLeft) x += columnWidth(column) - 1;
            fill(x, area.top(), 1, area.bottom());
        }
    }
}

std::vector<Uuid> WorksheetGrid::selectedColumnIDs() const {
    std::vector<Uuid> ids;
    for (int c : wholeSelectedColumns())
        if (auto k = model_.columnIndex(c)) ids.push_back(model_.shown()->columns[*k].id);
    return ids;
}

std::vector<int> WorksheetGrid::wholeSelectedColumns() const {
    std::vector<int> columns;
    const int rowCount = model_.rowCount();
    const int columnCount = model_.columnCount();
    if (rowCount <= 0 || columnCount <= 1) return columns;

    // A column is selected when the selection ranges that cross it cover every row. Ranges are
    // few (one per click or drag), so this looks at ranges, never at rows.
    const QItemSelection selection = selectionModel()->selection();
    std::vector<std::pair<int, int>> spans;
    for (int c = 1; c < columnCount; ++c) {
        spans.clear();
        for (const QItemSelectionRange& range : selection)
            if (range.left() <= c && c <= range.right()) spans.emplace_back(range.top(), range.bottom());
        if (spans.empty()) continue;
        std::sort(spans.begin(), spans.end());
        int covered = -1;  // every row up to this one is selected
        for (const auto& [top, bottom] : spans) {
            if (top > covered + 1) break;
            covered = std::max(covered, bottom);
        }
        if (covered >= rowCount - 1) columns.push_back(c);
    }
    return columns;
}

void WorksheetGrid::reportColumns() {
    const std::vector<int> columns = wholeSelectedColumns();
    if (columns != selectedTableColumns_) {
        selectedTableColumns_ = columns;
        horizontalHeader()->viewport()->update();
    }
    std::vector<Uuid> ids;
    for (int c : columns)
        if (auto k = model_.columnIndex(c)) ids.push_back(model_.shown()->columns[*k].id);
    ColumnSelectionHandler handler = view_.onSelectColumns;
    if (!handler) return;
    QMetaObject::invokeMethod(
        this, [handler = std::move(handler), ids = std::move(ids)] { handler(ids); }, Qt::QueuedConnection);
}

QString WorksheetGrid::selectionText() const {
    if (!model_.shown()) return {};
    const Worksheet& worksheet = *model_.shown();
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty()) {
        const QModelIndex current = currentIndex();
        const auto k = current.isValid() ? model_.columnIndex(current.column()) : std::nullopt;
        if (!k) return {};
        return GridCopy::cellText(worksheet.columns[*k], static_cast<std::size_t>(current.row()));
    }
    // Whole columns, when nothing else is chosen beside them.
    const std::vector<int> whole = wholeSelectedColumns();
    const auto inWhole = [&whole](int tableColumn) {
        return std::find(whole.begin(), whole.end(), tableColumn) != whole.end();
    };
    bool onlyWhole = !whole.empty();
    int top = model_.rowCount(), bottom = -1, left = model_.columnCount(), right = -1;
    for (const QItemSelectionRange& range : selection) {
        for (int c = std::max(range.left(), 1); c <= range.right(); ++c)
            if (!inWhole(c)) onlyWhole = false;
        if (range.right() < 1) continue;  // the row numbers alone
        top = std::min(top, range.top());
        bottom = std::max(bottom, range.bottom());
        left = std::min(left, std::max(range.left(), 1));
        right = std::max(right, range.right());
    }
    if (onlyWhole) {
        std::vector<std::size_t> indexes;
        for (int c : whole)
            if (auto k = model_.columnIndex(c)) indexes.push_back(*k);
        return GridCopy::columns(worksheet, indexes);
    }
    if (bottom < top || right < left) return {};
    std::vector<std::size_t> indexes;
    std::vector<int> tableColumns;
    for (int c = left; c <= right; ++c) {
        if (auto k = model_.columnIndex(c)) {
            indexes.push_back(*k);
            tableColumns.push_back(c);
        }
    }
    const QItemSelectionModel* chosen = selectionModel();
    return GridCopy::block(worksheet, static_cast<std::size_t>(top), static_cast<std::size_t>(bottom), indexes,
                           [&](std::size_t gridRow, std::size_t position) {
                               return chosen->isSelected(
                                   model_.index(static_cast<int>(gridRow), tableColumns[position]));
                           });
}

void WorksheetGrid::copy() {
    const QString text = selectionText();
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void WorksheetGrid::keyPressEvent(QKeyEvent* event) {
    // The table's own copy takes the current cell alone.
    if (event->matches(QKeySequence::Copy)) {
        copy();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace lumetrax
