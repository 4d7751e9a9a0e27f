// GridCopy: the text a selection of the worksheet grid puts on the clipboard. Cells go as the grid
// shows them, separated by tabs, a row per line, so that the text pastes into a spreadsheet, a
// text editor or back into a worksheet. Whole columns go with their names as the first row and
// every data row below, also the rows the grid has not made known to its view yet.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <QString>

#include "core/model/Worksheet.hpp"

namespace lumetrax::GridCopy {

// Whole worksheet columns, by index in the worksheet, in the order given: a row of their names,
// then the data rows down to the longest of them.
QString columns(const Worksheet& worksheet, const std::vector<std::size_t>& columnIndexes);

// A block of grid cells. Grid rows 0 to 2 are the meta rows (long name, units, comments), grid
// row r from 3 on is data row r - 3; block columns are worksheet column indexes. `selected`
// (grid row, position in `columnIndexes`) says which cells of the block were chosen: the others
// stay empty, so that the block keeps its shape. The spare rows below the data hold nothing, so a
// block reaching into them ends with the data.
using Selected = std::function<bool(std::size_t gridRow, std::size_t position)>;
QString block(const Worksheet& worksheet, std::size_t firstGridRow, std::size_t lastGridRow,
              const std::vector<std::size_t>& columnIndexes, const Selected& selected);

// One cell as the grid shows it: the number in the grid's format, else the text, else nothing.
// Tabs and line breaks inside a text become spaces, so that they cannot split the block.
QString cellText(const Column& column, std::size_t gridRow);

}  // namespace lumetrax::GridCopy
