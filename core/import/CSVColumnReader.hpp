// Internal to the delimited-text importer: the numbers of the data rows, read straight from the
// text into one list of cells per column. Large texts are cut into pieces at line ends and read
// on several threads; the result is the same as reading row after row.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/import/CSVParser.hpp"

namespace lumetrax::CSVParser::detail {

struct ColumnCells {
    // One entry per data row up to the last number of the column, in the cells' stored form
    // (Cells::Coding), so that the worksheet takes them as they are.
    std::vector<Cells::Stored> values;
    std::size_t nonEmpty = 0;    // cells with something other than blanks
    std::size_t nonNumbers = 0;  // of those, the ones that are no number
    std::size_t extent = 0;      // rows up to the last non-empty cell

    // At least one non-empty cell and non-numbers in at least half of them.
    bool isText() const { return nonEmpty > 0 && 2 * nonNumbers >= nonEmpty; }
};

struct DataColumns {
    std::vector<ColumnCells> columns;  // as many as the widest row has fields, at most maxColumns
    // The columns would hold more than `maxCells` cells together; `columns` is then empty.
    bool tooManyCells = false;
    // Some of the text was given back as it was read: whoever needs it again must read it anew.
    bool textReleased = false;
    // A row had fields beyond maxColumns that are not empty: they were left out.
    bool columnsCut = false;
};

// Gives the memory of a part of the text back once the rows in it are read, so that the text and
// the cells made from it are not held at once; answers whether anything went back. Called on the
// reading threads, each time with a part no other thread reads.
using TextRelease = std::function<bool(std::string_view)>;

// Reads the rows of `data` (the lines from the first data row to the last non-blank line) with
// the importer's field rules. Text columns (ColumnCells::isText) are left without values: their
// texts are the caller's to read. Memory follows the cells the text holds: a row with few fields
// costs only those fields, and nothing is allocated for a worksheet of more than `maxCells`. The
// columns numeric in the first row are read straight into cells for every row, which costs the
// empty cells of such a column that turns out sparse, never more than half the text's bytes in
// cells.
// With `release`, the rows' text is given back piece by piece as they are read, and the long runs
// of numbers are given back as they are joined into their columns.
DataColumns readDataColumns(std::string_view data, Delimiter delimiter, bool decimalComma, std::size_t maxCells,
                            const TextRelease& release = {});

}  // namespace lumetrax::CSVParser::detail
