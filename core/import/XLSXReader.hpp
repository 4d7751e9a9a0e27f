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

// The worksheets of the workbook in sheet order, one per sheet that holds data, named after
// `baseName` (and " - " and the sheet's name when the workbook has several sheets). Throws
// XLSXError; corrupt also when the sheets' grids together are out of all proportion to their cells.
// With `columnsCut`, sets it when a sheet had filled columns beyond CSVParser::maxColumns, which
// were left out.
std::vector<Worksheet> worksheets(std::span<const std::uint8_t> data, std::string_view baseName,
                                  bool* columnsCut = nullptr);

// The sheets of the workbook in its order; a part named by several sheets is read for the first
// only. Throws XLSXError; tooLarge when the parts unpack to more than the file can honestly hold
// (ZipArchive::maxDeflateRatio times its size), corrupt when the text their cells show (each
// showing of a shared string counted) is out of all proportion to the size of the file.
std::vector<Sheet> sheets(std::span<const std::uint8_t> data);

// The tab-separated text of a sheet: columns empty throughout dropped, tabs and line breaks in
// cells made spaces, one line per row from the first. Throws XLSXError corrupt when the grid is
// out of all proportion to the cells that fill it, so that a far-away cell cannot blow up a tiny file.
std::string sheetText(const Sheet& sheet);

// The 0-based column of a cell reference such as "B3" ("A" 0, "Z" 25, "AA" 26; lower case
// allowed); none without leading letters or beyond the last column of the format ("XFD").
std::optional<std::int64_t> columnIndex(std::string_view reference);

}  // namespace lumetrax::XLSXReader
