// XLSXReader: imports the sheets of an Excel workbook (Office Open XML) as worksheets. The zip
// container is opened, shared strings, sheet list and relationships are read, and each sheet's
// cells are written out as tab-separated text for the delimited-text importer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/import/XLSXError.hpp"
#include "core/import/XLSXParts.hpp"
#include "core/model/Worksheet.hpp"

namespace lumetrax::XLSXReader {

// One sheet as read: its non-empty cells, kept sparse. The grid they span starts at A1 and is
// rectangular; every place without a cell holds the empty text.
struct Sheet {
    std::string name;
    std::vector<Cell> cells;  // ordered by row, then column; one per place

    // Rows and columns of the grid: the largest row and column index in use, plus one (0 when empty).
    std::int64_t rowCount() const;
    std::int64_t columnCount() const;
    // The text at a place of the grid; empty where no cell is.
    std::string_view text(std::int64_t row, std::int64_t column) const;

    friend bool operator==(const Sheet&, const Sheet&) = default;
};

// The worksheets of the workbook in sheet order, one per sheet that holds data, named after
// `baseName` (and " - " and the sheet's name when the workbook has several sheets). Throws
// XLSXError; corrupt also when the sheets' grids together are out of all proportion to their cells.
std::vector<Worksheet> worksheets(std::span<const std::uint8_t> data, std::string_view baseName);

// The sheets of the workbook in its order; a part named by several sheets is read for the first
// only. Throws XLSXError; corrupt also when the parts unpack to more than the file can honestly
// hold or their cell texts outgrow the parts they come from.
std::vector<Sheet> sheets(std::span<const std::uint8_t> data);

// The tab-separated text of a sheet: columns empty throughout dropped, tabs and line breaks in
// cells made spaces, one line per row from the first. Throws XLSXError corrupt when the grid is
// out of all proportion to the cells that fill it, so that a far-away cell cannot blow up a tiny file.
std::string sheetText(const Sheet& sheet);

// The 0-based column of a cell reference such as "B3" ("A" 0, "Z" 25, "AA" 26; lower case
// allowed); none without leading letters or beyond the last column of the format ("XFD").
std::optional<std::int64_t> columnIndex(std::string_view reference);

}  // namespace lumetrax::XLSXReader
