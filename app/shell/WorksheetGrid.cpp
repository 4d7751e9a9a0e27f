// The worksheet grid's table view: its settings, reloads and the column-selection report.
#include "app/shell/WorksheetGrid.hpp"

#include <algorithm>
#include <utility>

#include <QHeaderView>
#include <QItemSelectionModel>

namespace lumetrax {

WorksheetGrid::WorksheetGrid(QWidget* parent) : QTableView(parent) {
    setModel(&model_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setShowGrid(true);
    setGridStyle(Qt::SolidLine);
    setAlternatingRowColors(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setSortingEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Rows are never measured one by one: every row is 20 pixels, so a worksheet of a million
    // rows lays out as fast as a short one.
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(fixedRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView* columns = horizontalHeader();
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
    connect(columns, &QHeaderView::sectionClicked, this, [this] { reportColumns(); });
}

void WorksheetGrid::setView(WorksheetGridView view) {
    view_ = std::move(view);
    if (model_.show(view_.worksheet, view_.headerLabels) != WorksheetGridModel::Reload::columns) return;
    setColumnWidth(0, rowHeaderWidth);
    for (int c = 1; c < model_.columnCount(); ++c) setColumnWidth(c, defaultColumnWidth);
}

std::vector<Uuid> WorksheetGrid::selectedColumnIDs() const {
    std::vector<Uuid> ids;
    const int rowCount = model_.rowCount();
    const int columnCount = model_.columnCount();
    if (rowCount <= 0 || columnCount <= 1) return ids;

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
        if (covered < rowCount - 1) continue;
        if (auto k = model_.columnIndex(c)) ids.push_back(model_.shown()->columns[*k].id);
    }
    return ids;
}

void WorksheetGrid::reportColumns() {
    std::vector<Uuid> ids = selectedColumnIDs();
    ColumnSelectionHandler handler = view_.onSelectColumns;
    if (!handler) return;
    QMetaObject::invokeMethod(
        this, [handler = std::move(handler), ids = std::move(ids)] { handler(ids); }, Qt::QueuedConnection);
}

}  // namespace lumetrax
