// The XML handlers that read the parts of a workbook: shared strings, the sheet list, the
// workbook's relationships and the cells of one sheet. Each lives for the reading of one part.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/import/XMLEventReader.hpp"

namespace lumetrax::XLSXReader {

// The workbook format's own limits; cells beyond them are not read.
inline constexpr std::int64_t maxRows = 1'048'576;
inline constexpr std::int64_t maxColumns = 16'384;

// One non-empty cell of a sheet, 0-based.
struct Cell {
    std::int32_t row = 0;
    std::int32_t column = 0;
    std::string text;

    friend bool operator==(const Cell&, const Cell&) = default;
};

class SharedStringsParser : public XMLEventReader::Handler {
public:
    void didStartElement(std::string_view name, XMLEventReader::Attributes attributes) override;
    void foundCharacters(std::string_view text) override;
    void didEndElement(std::string_view name) override;

    std::vector<std::string> strings;
    std::string current;
    bool inSI = false;
    bool inT = false;
    bool inPhonetic = false;
};

class WorkbookParser : public XMLEventReader::Handler {
public:
    void didStartElement(std::string_view name, XMLEventReader::Attributes attributes) override;

    // Sheet name and relationship id, in the workbook's order.
    std::vector<std::pair<std::string, std::string>> sheets;
};

class RelationshipsParser : public XMLEventReader::Handler {
public:
    void didStartElement(std::string_view name, XMLEventReader::Attributes attributes) override;

    std::map<std::string, std::string> targets;
};

class SheetParser : public XMLEventReader::Handler {
public:
    // `textBudget` bounds the bytes of cell text collected; past it the reading stops and
    // `overBudget` is set, so that a few shared strings repeated in millions of cells cannot
    // exhaust memory.
    explicit SheetParser(std::span<const std::string> shared, std::uint64_t textBudget = UINT64_MAX);

    // The non-empty cells of one sheet part, ordered by row then column, one per place (a later
    // cell at the same place replaces an earlier one). Throws nothing; malformed XML gives the
    // cells read before the fault. Sets `overBudget` through the optional flag.
    static std::vector<Cell> parse(std::span<const std::uint8_t> part, std::span<const std::string> shared,
                                   std::uint64_t textBudget = UINT64_MAX, bool* overBudget = nullptr);

    void didStartElement(std::string_view name, XMLEventReader::Attributes attributes) override;
    void foundCharacters(std::string_view text) override;
    void didEndElement(std::string_view name) override;

    std::span<const std::string> shared;
    std::vector<Cell> cells;  // in document order until parse() orders them
    std::int64_t rowIndex = -1;
    std::int64_t nextColumn = 0;
    std::int64_t cellColumn = 0;
    std::string cellType;
    std::string text;
    bool capture = false;
    bool inInline = false;
    std::uint64_t textBudget;
    std::uint64_t textBytes = 0;
    bool overBudget = false;

private:
    std::string takeCellText();
};

}  // namespace lumetrax::XLSXReader
