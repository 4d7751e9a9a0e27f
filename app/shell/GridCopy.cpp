// The clipboard text of a grid selection.
#include "app/shell/GridCopy.hpp"

#include <algorithm>

#include "app/shell/WorksheetGridModel.hpp"

namespace lumetrax::GridCopy {

namespace {

// Turns worksheet cells into tab-separated text, one line per row. Both columns and block take
// their data cells from cellText, so a value reads the same whichever way it is copied. columns
// puts a row of names first and steps past the meta rows, while block counts in grid rows and
// includes the meta rows its range covers. Nothing is kept between calls.
QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A text kept on one line and in one cell of the block.
QString oneCell(QString text) {
    // Each character is replaced one for one, so "\r\n" inside a text becomes two spaces.
    for (QChar& c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
    return text;
}

// Numbers and texts are separate lists that may differ in length, and the longer one counts: 3
// values and 5 texts give 5 rows.
std::size_t rowsOf(const Column& column) {
    return std::max(column.values.size(), column.texts ? column.texts->size() : std::size_t{0});
}

}  // namespace

QString cellText(const Column& column, std::size_t gridRow) {
    constexpr auto meta = static_cast<std::size_t>(WorksheetGridModel::metaRows);
    if (gridRow < meta) {
        const std::string& text = gridRow == 0 ? column.longName : gridRow == 1 ? column.units : column.comments;
        return oneCell(fromUtf8(text));
    }
    const std::size_t row = gridRow - meta;
    // Texts may run further than values, hence the bounds test. A row past the values or an empty
    // value falls through to the text.
    if (row < column.values.size())
        if (const std::optional<double> value = column.values[row]) return WorksheetGridModel::format(*value);
    if (const std::string* text = column.textPointer(row)) return oneCell(fromUtf8(*text));
    return {};
}

QString columns(const Worksheet& worksheet, const std::vector<std::size_t>& columnIndexes) {
    std::vector<const Column*> chosen;
    std::size_t rows = 0;
    for (std::size_t k : columnIndexes) {
        // An index past the last column is dropped without leaving a gap, whereas block keeps an
        // empty position for it.
        if (k >= worksheet.columns.size()) continue;
        chosen.push_back(&worksheet.columns[k]);
        rows = std::max(rows, rowsOf(worksheet.columns[k]));
    }
    if (chosen.empty()) return {};
    constexpr auto meta = static_cast<std::size_t>(WorksheetGridModel::metaRows);
    QString text;
    // About a dozen characters a cell; one reservation instead of the doublings of a long copy.
    text.reserve(static_cast<qsizetype>(std::min<std::size_t>((rows + 1) * chosen.size() * 12, 1u << 28)));
    for (std::size_t c = 0; c < chosen.size(); ++c) {
        if (c > 0) text += QLatin1Char('\t');
        text += oneCell(fromUtf8(chosen[c]->displayName()));
    }
    text += QLatin1Char('\n');
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t c = 0; c < chosen.size(); ++c) {
            if (c > 0) text += QLatin1Char('\t');
            text += cellText(*chosen[c], row + meta);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QString block(const Worksheet& worksheet, std::size_t firstGridRow, std::size_t lastGridRow,
              const std::vector<std::size_t>& columnIndexes, const Selected& selected) {
    if (lastGridRow < firstGridRow || columnIndexes.empty()) return {};
    constexpr auto meta = static_cast<std::size_t>(WorksheetGridModel::metaRows);
    std::size_t dataRows = 0;
    for (std::size_t k : columnIndexes)
        if (k < worksheet.columns.size()) dataRows = std::max(dataRows, rowsOf(worksheet.columns[k]));
    const std::size_t filledEnd = meta + dataRows;  // grid rows from here on are spare
    // With 3 meta rows and 10 data rows filledEnd is 13, so a block from 5 to 40 ends at row 12. A
    // block from 20 to 40 lies wholly in the spare rows and keeps row 20 alone, giving one line of
    // empty cells.
    const std::size_t last = lastGridRow < filledEnd ? lastGridRow : std::max(firstGridRow, filledEnd - 1);
    QString text;
    for (std::size_t gridRow = firstGridRow; gridRow <= last; ++gridRow) {
        for (std::size_t c = 0; c < columnIndexes.size(); ++c) {
            if (c > 0) text += QLatin1Char('\t');
            // The predicate gets the position c, not the worksheet index k, and an empty predicate
            // selects every cell.
            const std::size_t k = columnIndexes[c];
            if (k < worksheet.columns.size() && (!selected || selected(gridRow, c)))
                text += cellText(worksheet.columns[k], gridRow);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

}  // namespace lumetrax::GridCopy
