// The XML handlers that read the parts of a workbook: shared strings, the sheet list, the
// workbook's relationships and the cells of one sheet. Each lives for the reading of one part.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/import/XMLEventReader.hpp"

namespace lumetrax::XLSXReader {

// The workbook format's own limits; cells beyond them are not read.
inline constexpr std::int64_t maxRows = 1'048'576;
inline constexpr std::int64_t maxColumns = 16'384;

// The shared strings of a workbook, held once for every cell of every sheet that shows them.
using SharedStrings = std::shared_ptr<const std::vector<std::string>>;

// The texts a sheet's cells point into: the workbook's shared strings, never copied however many
// cells show them, and the sheet's own texts (numbers, inline strings), packed into blocks that
// never move once written.
class CellTexts {
public:
    explicit CellTexts(SharedStrings shared);

    const std::vector<std::string>& shared() const;
    // A lasting copy of the text.
    std::string_view add(std::string_view text);

private:
    static constexpr std::size_t blockSize = 1 << 16;

    SharedStrings shared_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;
    std::size_t left_ = 0;
};

// One non-empty cell of a sheet, 0-based. The text lies in the sheet's CellTexts.
struct Cell {
    std::int32_t row = 0;
    std::int32_t column = 0;
    std::string_view text;

    friend bool operator==(const Cell&, const Cell&) = default;
};

// One sheet as read: its non-empty cells, kept sparse. The grid they span starts at A1 and is
// rectangular; every place without a cell holds the empty text.
struct Sheet {
    std::string name;
    std::vector<Cell> cells;  // ordered by row, then column; one per place
    // Owns the cells' texts; copies of the sheet share it.
    std::shared_ptr<const CellTexts> texts;

    // Rows and columns of the grid: the largest row and column index in use, plus one (0 when empty).
    std::int64_t rowCount() const;
    std::int64_t columnCount() const;
    // The text at a place of the grid; empty where no cell is.
    std::string_view text(std::int64_t row, std::int64_t column) const;

    // Names and cell texts; where the texts are kept does not count.
    friend bool operator==(const Sheet& a, const Sheet& b) { return a.name == b.name && a.cells == b.cells; }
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
    // `textBudget` bounds the bytes of cell text the sheet shows, each showing of a shared string
    // counted in full (it becomes a copy in the sheet's text); past it the reading stops and
    // `overBudget` is set, so that a long shared string repeated in millions of cells cannot
    // make an unbounded text. `shared` may be null: no shared strings.
    explicit SheetParser(SharedStrings shared, std::uint64_t textBudget = UINT64_MAX);

    // The non-empty cells of one sheet part (the sheet's name left empty), ordered by row then
    // column, one per place (a later cell at the same place replaces an earlier one). Throws
    // nothing; malformed XML gives the cells read before the fault. Sets `overBudget` through
    // the optional flag.
    static Sheet parse(std::span<const std::uint8_t> part, SharedStrings shared, std::uint64_t textBudget = UINT64_MAX,
                       bool* overBudget = nullptr);

    void didStartElement(std::string_view name, XMLEventReader::Attributes attributes) override;
    void foundCharacters(std::string_view text) override;
    void didEndElement(std::string_view name) override;

    std::shared_ptr<CellTexts> texts;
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
    std::string_view takeCellText();
};

}  // namespace lumetrax::XLSXReader
