// The worksheet grid's cells, header titles and edit reports.
#include "app/shell/WorksheetGridModel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QGuiApplication>
#include <QPalette>

#include "core/model/CFormat.hpp"

namespace lumetrax {

namespace {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// The length is passed explicitly, so text containing a zero byte is converted whole rather than
// cut at it.
QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Sizes are in pixels: the grid's 20-pixel rows are laid out for 11 and 12 pixel text whatever
// the screen's resolution setting is.
QFont sizedFont(int pixels) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixels);
    return font;
}

}  // namespace

WorksheetGridModel::WorksheetGridModel(QObject* parent) : QAbstractTableModel(parent) {
    // A single-shot timer with a zero interval fires once when the event loop next comes round.
    // Each slice restarts it while rows remain, which gives one slice per turn with other events
    // handled in between.
    nextSlice_.setSingleShot(true);
    nextSlice_.setInterval(0);
    // Passing allRows_ makes every row inserted from the timer count as a slice, never as new
    // rows: only show() can bring new ones.
    connect(&nextSlice_, &QTimer::timeout, this, [this] { revealNextSlice(allRows_); });
    headerFont_ = sizedFont(11);
    metaFont_ = sizedFont(12);
    // The sans-serif faces the system offers draw their digits at one width, so numbers line up
    // in the ordinary face at regular weight.
    numberFont_ = sizedFont(12);
    numberFont_.setWeight(QFont::Normal);
    textFont_ = sizedFont(12);

    const QPalette palette = QGuiApplication::palette();
    labelText_ = palette.color(QPalette::Active, QPalette::Text);
    headerText_ = withAlpha(labelText_, 0.55);
    disregardText_ = withAlpha(labelText_, 0.3);
    headerBackground_ = palette.color(QPalette::Active, QPalette::Window);
    metaBackground_ = withAlpha(palette.color(QPalette::Active, QPalette::Highlight), 0.07);
    dataBackground_ = palette.color(QPalette::Active, QPalette::Base);
}

// For example, 5 rows of values give max(35, 100) + 3 = 103 grid rows, and 1000 give 1030 + 3 =
// 1033. The sum is made in size_t and limited before the cast, so it cannot turn negative.
int WorksheetGridModel::rowsFor(const Worksheet& worksheet) {
    const auto dataRows = std::max<std::size_t>(worksheet.rowCount() + spareRows, minimumDataRows);
    // A view cannot address more rows than an int holds; no worksheet comes near that.
    return static_cast<int>(std::min<std::size_t>(dataRows + metaRows, std::numeric_limits<int>::max()));
}

// The order is kept, so show() treats a moved column like an added or removed one and rebuilds.
std::vector<Uuid> WorksheetGridModel::columnIDs(const Worksheet& worksheet) {
    std::vector<Uuid> ids;
    ids.reserve(worksheet.columns.size());
    for (const auto& column : worksheet.columns) ids.push_back(column.id);
    return ids;
}

WorksheetGridModel::Reload WorksheetGridModel::show(const Worksheet& worksheet, const QStringList& headerLabels) {
    if (shown_ && *shown_ == worksheet && shownLabels_ == headerLabels) return Reload::none;

    const bool rebuild = !shown_ || shown_->id != worksheet.id || columnIDs(*shown_) != columnIDs(worksheet);
    const int rows = rowsFor(worksheet);
    const int rowsBefore = allRows_;
    // Set before any rows are inserted, because revealNextSlice() reads it as its upper limit.
    allRows_ = rows;
    if (rebuild) {
        // A pending timeout belongs to the worksheet being replaced; the new one starts its own
        // slices below.
        nextSlice_.stop();
        beginResetModel();
        // Worksheet, labels and row count change together between the begin and end of the reset,
        // so a view that asks again afterwards finds them in agreement.
        shown_ = worksheet;
        shownLabels_ = headerLabels;
        rows_ = std::min(rows, rowsPerTurn);
        endResetModel();
        if (rows_ < allRows_) nextSlice_.start();
        return Reload::columns;
    }

    // The columns stay, and with them the widths the user gave them.
    if (rows > rows_) {
        // Rows still to come of the worksheet shown before are a slice; the rest are new rows.
        revealNextSlice(rowsBefore);
    } else if (rows < rows_) {
        // With fewer rows than the view already has, no slice is left to wait for.
        nextSlice_.stop();
        beginRemoveRows({}, rows, rows_ - 1);
        rows_ = rows;
        endRemoveRows();
    }
    shown_ = worksheet;
    shownLabels_ = headerLabels;
    const int columns = columnCount();
    if (columns > 1) emit headerDataChanged(Qt::Horizontal, 1, columns - 1);
    // Changes are not tracked per cell, so the whole known area is reported. This comes after
    // shown_ is replaced, which also refreshes rows inserted above while the previous worksheet
    // was still in place.
    if (columns > 0 && rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columns - 1));
    return Reload::cells;
}

void WorksheetGridModel::revealRowsTo(int last, bool slice) {
    // Nothing to insert is a normal case: if an update shrinks the worksheet to exactly the rows
    // already known, the timer still fires once and ends here.
    if (last < rows_) return;
    // Must be set before beginInsertRows(), which emits rowsAboutToBeInserted: the grid reads
    // revealing() in that signal to decide whether wholly selected columns are extended over the
    // arriving rows.
    revealing_ = slice;
    beginInsertRows({}, rows_, last);
    rows_ = last + 1;
    endInsertRows();
    revealing_ = false;
}

void WorksheetGridModel::revealNextSlice(int slicedRows) {
    // The quarter passes the lower limit only above 262144 known rows and reaches the upper one at
    // 1048576. A worksheet of 200033 rows therefore appears as 65536, 131072, 196608 and 200033.
    const std::int64_t slice = std::clamp(rows_ / 4, rowsPerTurn, mostRowsPerTurn);
    // The sum is 64-bit because rows_ + slice could pass the int range before it is limited to
    // allRows_.
    const int last = static_cast<int>(std::min<std::int64_t>(rows_ + slice, allRows_) - 1);
    // The rows count as a slice only if all of them were already awaited. With 103 rows known and
    // 104 now needed, last is 103 and slicedRows is 103, so the row is new.
    revealRowsTo(last, last < slicedRows);
    if (rows_ < allRows_) nextSlice_.start();
}

std::optional<std::size_t> WorksheetGridModel::columnIndex(int tableColumn) const {
    // The table columns are made from the worksheet's column list and made anew whenever that
    // list changes, so table column c is always worksheet column c - 1.
    if (!shown_ || tableColumn < 1) return std::nullopt;
    const auto k = static_cast<std::size_t>(tableColumn - 1);
    if (k >= shown_->columns.size()) return std::nullopt;
    return k;
}

QString WorksheetGridModel::identifier(int tableColumn) const {
    if (tableColumn == 0) return rowHeaderIdentifier;
    if (auto k = columnIndex(tableColumn)) return QString::fromStdString(shown_->columns[*k].id.string());
    return {};
}

QString WorksheetGridModel::format(double value) {
    // std::round rounds halves away from zero; a value equal to it is whole.
    if (value == std::round(value) && std::fabs(value) < 1e15) return QString::fromStdString(CFormat::f(value, 0));
    return QString::fromStdString(CFormat::g(value, 10));
}

QString WorksheetGridModel::title(const Column& column) {
    return fromUtf8(column.shortName) + QLatin1Char('(') + QLatin1String(columnRoleTag(column.role)) + QLatin1Char(')');
}

int WorksheetGridModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !shown_) return 0;
    return rows_;
}

int WorksheetGridModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !shown_) return 0;
    return 1 + static_cast<int>(shown_->columns.size());
}

// An invalid Cell marks a position outside the known rows or columns. Fonts are pointers to the
// model's members, so a Cell must not outlive the model.
WorksheetGridModel::Cell WorksheetGridModel::cell(int row, int tableColumn) const {
    Cell c;
    if (!shown_ || row < 0 || row >= rows_) return c;
    ++cellLookups_;
    if (tableColumn == 0) {
        c.valid = true;
        c.tag = -1;
        c.font = &headerFont_;
        c.foreground = headerText_;
        c.background = headerBackground_;
        c.alignment = Qt::AlignRight | Qt::AlignVCenter;
        if (row < metaRows) {
            // A label list shorter than the meta rows leaves the remaining headers blank.
            if (row < shownLabels_.size()) c.text = shownLabels_[row];
        } else {
            c.text = QString::number(row - metaRows + 1);
        }
        return c;
    }
    const auto k = columnIndex(tableColumn);
    if (!k) return c;
    const Column& column = shown_->columns[*k];
    c.valid = true;
    c.tag = static_cast<int>(*k);
    if (row < metaRows) {
        c.font = &metaFont_;
        c.foreground = labelText_;
        c.background = metaBackground_;
        c.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        c.text = fromUtf8(row == 0 ? column.longName : row == 1 ? column.units : column.comments);
        return c;
    }
    const auto dataRow = static_cast<std::size_t>(row - metaRows);
    c.font = &numberFont_;
    c.foreground = column.role == ColumnRole::disregard ? disregardText_ : labelText_;
    c.background = dataBackground_;
    c.alignment = Qt::AlignRight | Qt::AlignVCenter;
    // A number takes precedence over text in the same row. Where there is neither, as in spare
    // rows, the text stays empty and the number look remains.
    if (dataRow < column.values.size() && column.values[dataRow]) {
        c.text = format(*column.values[dataRow]);
    } else if (const std::string* text = column.textPointer(dataRow)) {
        c.text = fromUtf8(*text);
        c.font = &textFont_;
        c.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    }
    return c;
}

namespace {

// The parameter is deduced because Cell is a private type that this free function cannot name.
QVariant roleValue(int role, const auto& c) {
    switch (role) {
        case Qt::DisplayRole:
        // Editing starts from the displayed text, so a fractional number opens with at most ten
        // significant digits.
        case Qt::EditRole:
            return c.text;
        case Qt::FontRole:
            return *c.font;
        case Qt::ForegroundRole:
            return c.foreground;
        case Qt::BackgroundRole:
            return c.background;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(c.alignment);
        case WorksheetGridModel::TagRole:
            return c.tag;
        default:
            return {};
    }
}

}  // namespace

QVariant WorksheetGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Cell c = cell(index.row(), index.column());
    if (!c.valid) return {};
    return roleValue(role, c);
}

void WorksheetGridModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
    Cell c;
    if (index.isValid()) c = cell(index.row(), index.column());
    for (QModelRoleData& roleData : roleDataSpan) {
        if (c.valid) {
            roleData.setData(roleValue(roleData.role(), c));
        } else {
            // The caller owns the span and may reuse it, so values left from another cell must be
            // cleared.
            roleData.clearData();
        }
    }
}

QVariant WorksheetGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || !shown_) return {};
    // Asked before the section 0 branch, since the row-header column has an identifier but no
    // title.
    if (role == IdentifierRole) return identifier(section);
    if (section == 0) {
        if (role == Qt::DisplayRole) return QString();
        return {};
    }
    const auto k = columnIndex(section);
    if (!k) return {};
    if (role == Qt::DisplayRole) return title(shown_->columns[*k]);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags WorksheetGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // The row header cannot be selected or edited, while meta and spare rows are editable like
    // data.
    if (index.column() == 0) return Qt::ItemIsEnabled;
    if (!columnIndex(index.column())) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool WorksheetGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid()) return false;
    const auto k = columnIndex(index.column());
    if (!k) return false;
    // A copy: the receiver may hand the grid a new handler while this one runs.
    const EditHandler handler = onEdit_;
    // Only the column is translated: an edit in grid row 3, table column 2 is reported as row 3,
    // column 1.
    if (handler) handler(index.row(), static_cast<std::int64_t>(*k), value.toString());
    // True means the index was editable, not that the edit was accepted. No dataChanged is
    // emitted, so the cell keeps its text until show() brings a changed worksheet.
    return true;
}

}  // namespace lumetrax
