// WorksheetGrid: one worksheet as an editable table (a row-header column, one column per worksheet
// column, three meta rows above the data and spare rows below it). It never changes the
// document: edits and column selections leave through the two callbacks of its inputs, which the
// detail area wires to AppState::editCell and AppState::setSelectedColumnIDs.
//
// The host builds a WorksheetGridView (the inputs and callbacks) afresh on every change and hands
// it over with setView(); what must survive between updates (the columns and the widths the user
// gave them, the selection) lives in the table and its model, never in the value.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QStringList>
#include <QTableView>

#include "app/shell/WorksheetGridModel.hpp"
#include "core/model/Worksheet.hpp"

namespace lumetrax {

// What the detail area hands the grid.
struct WorksheetGridView {
    Worksheet worksheet;
    // The row-header texts of the meta rows in row order ("Long Name", "Units", "Comments" in the
    // interface language).
    QStringList headerLabels;
    // Grid row as is (0 to 2 are the meta rows), worksheet column index, the typed text.
    std::function<void(std::int64_t row, std::int64_t column, const QString& text)> onEdit;
    // The selected data columns; called on the turn of the event loop after the selection
    // changed, never inside the table's own notification.
    std::function<void(const std::vector<Uuid>& columnIDs)> onSelectColumns;
};

class WorksheetGrid final : public QTableView {
    Q_OBJECT

public:
    using EditHandler = decltype(WorksheetGridView::onEdit);
    using ColumnSelectionHandler = decltype(WorksheetGridView::onSelectColumns);

    static constexpr int fixedRowHeight = 20;
    static constexpr int rowHeaderWidth = 76;
    static constexpr int defaultColumnWidth = 120;
    static constexpr int minimumColumnWidth = 50;

    explicit WorksheetGrid(QWidget* parent = nullptr);

    // The update step: keeps the value and reloads what changed.
    void setView(WorksheetGridView view);
    const WorksheetGridView& view() const { return view_; }
    WorksheetGridModel& gridModel() { return model_; }
    const WorksheetGridModel& gridModel() const { return model_; }

    // The UUIDs of the whole data columns selected, in column order; rows alone give none.
    std::vector<Uuid> selectedColumnIDs() const;

    // The clipboard text of the selection (GridCopy): whole columns with their names, else the
    // block the selection spans, else the current cell; empty when nothing is chosen.
    QString selectionText() const;

public slots:
    // Puts selectionText() on the clipboard: Ctrl+C and Edit > Copy while the grid has the focus.
    void copy();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The cells through the table, then the grid lines as opaque one-pixel fills of our own.
    void paintEvent(QPaintEvent* event) override;

private:
    // The grid lines the table would stroke over the dirty area: one horizontal line under
    // every row and one vertical line right of every column in it, in the style's grid colour.
    void paintGridLines(QPainter& painter, const QRegion& region) const;
    // The table columns wholly selected, ascending; the row header is never among them.
    std::vector<int> wholeSelectedColumns() const;
    // Posts the selected columns to onSelectColumns for the next turn of the event loop, and
    // marks their headers.
    void reportColumns();

    WorksheetGridModel model_;
    WorksheetGridView view_;
    std::vector<int> selectedTableColumns_;
    // The columns wholly selected when the next slice of a long worksheet's rows came.
    std::vector<int> wholeBeforeSlice_;
};

}  // namespace lumetrax
