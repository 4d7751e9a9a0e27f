// WorksheetGridModel: the cells of the worksheet grid, computed on demand from the worksheet last
// shown. Table column 0 is the row header ("rowhdr"), table column c from 1 on is worksheet
// column c - 1; grid rows 0, 1 and 2 are the meta rows (long name, units, comments) and grid
// row r from 3 on is data row r - 3. Nothing is stored per cell: a view asks only for the cells
// it paints, so a long worksheet costs no more per screen than a short one.
//
// A view keeps a record per row, and making a million of them holds the main thread for tens of
// milliseconds. A long worksheet's rows are therefore made known to the view in slices, one slice
// per turn of the event loop, so that the window keeps painting while a worksheet of millions of
// rows comes on screen; rowCount() says how many rows the view has so far and allRows() how many
// the worksheet will have.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTimer>

#include "core/model/Worksheet.hpp"

namespace lumetrax {

class WorksheetGridModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    // Called when editing of a cell ends: grid row (meta rows included), worksheet column index,
    // the text as typed.
    using EditHandler = std::function<void(std::int64_t row, std::int64_t column, const QString& text)>;

    static constexpr int metaRows = 3;
    // Empty rows kept below the longest column for typing new values, and the fewest data rows.
    static constexpr int spareRows = 30;
    static constexpr int minimumDataRows = 100;
    // Rows made known to the view in one turn of the event loop: the first slice, then a quarter
    // of the rows known so far, at most `mostRowsPerTurn`. The view's own work per turn grows
    // with the rows it has, so slices that grow with them keep the turns few on the longest
    // worksheets.
    static constexpr int rowsPerTurn = 1 << 16;
    static constexpr int mostRowsPerTurn = 1 << 18;
    // The identifier of the row-header column; data columns are identified by their UUID text.
    static inline const QString rowHeaderIdentifier = QStringLiteral("rowhdr");

    enum Role {
        // The table column's identifier, asked of the horizontal header.
        IdentifierRole = Qt::UserRole + 1,
        // The cell's tag: the worksheet column index, -1 in the row-header column.
        TagRole,
    };

    // What a call of show() had to do.
    enum class Reload {
        none,     // the worksheet and labels were those already shown
        cells,    // same worksheet and columns: titles and cells refreshed, the columns kept
        columns,  // another worksheet or another column list: every table column made anew
    };

    explicit WorksheetGridModel(QObject* parent = nullptr);

    // Shows the worksheet with the meta-row labels. An unchanged worksheet is recognised by value
    // equality, which compares shared cell storage by identity before any cell.
    Reload show(const Worksheet& worksheet, const QStringList& headerLabels);
    const std::optional<Worksheet>& shown() const { return shown_; }
    const QStringList& shownLabels() const { return shownLabels_; }

    void setEditHandler(EditHandler handler) { onEdit_ = std::move(handler); }

    // The rows of the shown worksheet, meta and spare rows included, once every slice is made
    // known; rowCount() reaches it one slice per turn of the event loop.
    int allRows() const { return allRows_; }
    // Whether the rows being inserted are the next slice of rows already shown, not new rows of
    // the worksheet.
    bool revealing() const { return revealing_; }

    // The worksheet column index of a table column; none for the row header and past the end.
    std::optional<std::size_t> columnIndex(int tableColumn) const;
    // The identifier of a table column: "rowhdr" or the column's UUID text.
    QString identifier(int tableColumn) const;

    // How many cells have been computed so far: a view asks only for the cells it paints.
    std::uint64_t cellLookups() const { return cellLookups_; }

    // "%.0f" for whole numbers below 1e15 in magnitude, else "%.10g"; never through the locale.
    static QString format(double value);
    // The header title of a column: short name, then the role's tag in parentheses.
    static QString title(const Column& column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Every role of one cell from one look-up: the item delegate asks for all roles at once.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Reports the edit and keeps nothing: the document comes back through show().
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    // What one cell shows; computed once for all the roles the view asks for.
    struct Cell {
        QString text;
        const QFont* font = nullptr;
        QColor foreground;
        QColor background;
        Qt::Alignment alignment;
        int tag = -1;
        bool valid = false;
    };
    Cell cell(int row, int tableColumn) const;
    static int rowsFor(const Worksheet& worksheet);
    static std::vector<Uuid> columnIDs(const Worksheet& worksheet);
    // Inserts the rows from rowCount() up to `last`: the next slice, or new rows of the worksheet.
    void revealRowsTo(int last, bool slice);
    // Makes the next slice known, up to allRows(), and asks for the following one on the next
    // turn. Rows below `slicedRows` were waiting to be shown; those past it are new rows.
    void revealNextSlice(int slicedRows);

    std::optional<Worksheet> shown_;
    QStringList shownLabels_;
    int rows_ = 0;     // known to the view
    int allRows_ = 0;  // of the worksheet
    bool revealing_ = false;
    QTimer nextSlice_;
    EditHandler onEdit_;
    mutable std::uint64_t cellLookups_ = 0;

    QFont headerFont_;
    QFont metaFont_;
    QFont numberFont_;
    QFont textFont_;
    QColor headerText_;
    QColor headerBackground_;
    QColor labelText_;
    QColor metaBackground_;
    QColor disregardText_;
    QColor dataBackground_;
};

}  // namespace lumetrax
