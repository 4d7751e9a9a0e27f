// Event handling for the workbook parts: what each element of shared strings, sheet list,
// relationships and sheet cells contributes.
#include "core/import/XLSXParts.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

#include "core/import/XLSXReader.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax::XLSXReader {

namespace {

std::string_view localName(std::string_view name) {
    return XMLEventReader::localName(name);
}

// A decimal integer with an optional sign, the whole text; none when it does not fit 64 bits.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
    // std::from_chars takes a minus but no plus, so a leading plus is removed here. The check for
    // a minus after it keeps "+-5" from passing as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses anything left over, such as "12a" or "3.0"; the error check covers
    // text without leading digits and values out of range.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Gives shared() something to refer to when the workbook has no shared strings, so callers can
// test an index against size() without a null check.
const std::vector<std::string> noStrings;

}  // namespace

// Cell texts -------------------------------------------------------------------------------------

CellTexts::CellTexts(SharedStrings shared) : shared_(std::move(shared)) {}

const std::vector<std::string>& CellTexts::shared() const {
    return shared_ ? *shared_ : noStrings;
}

std::string_view CellTexts::add(std::string_view text) {
    if (text.empty()) return {};
    // With blocks of 65536 bytes the threshold is 16384. A text of 20000 bytes leaves free_ and
    // left_ untouched, so later short texts go on filling the current block. Starting a new block
    // therefore wastes less than a quarter of the old one.
    if (text.size() > blockSize / 4) {
        // A long text gets a block of its own, so that the current block's rest is not wasted.
        auto& block = blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(text.size()));
        std::memcpy(block.get(), text.data(), text.size());
        return {block.get(), text.size()};
    }
    if (text.size() > left_) {
        // Growth of blocks_ moves only the owning pointers, not the arrays they own, so free_ and
        // the views already handed out stay valid.
        free_ = blocks_.emplace_back(std::make_unique_for_overwrite<char[]>(blockSize)).get();
        left_ = blockSize;
    }
    std::memcpy(free_, text.data(), text.size());
    const std::string_view copy(free_, text.size());
    free_ += text.size();
    left_ -= text.size();
    return copy;
}

// Shared strings ---------------------------------------------------------------------------------

void SharedStringsParser::didStartElement(std::string_view name, XMLEventReader::Attributes) {
    const auto local = localName(name);
    if (local == "si") {
        inSI = true;
        current.clear();
    } else if (local == "t") {
        // Text counts only inside an entry and outside its phonetic part. An entry split into
        // several runs has several of these elements, and their texts join in current, which is
        // cleared only when the next entry starts.
        if (inSI && !inPhonetic) inT = true;
    } else if (local == "rPh") {
        inPhonetic = true;
    }
}

void SharedStringsParser::foundCharacters(std::string_view text) {
    if (inT) current.append(text);
}

void SharedStringsParser::didEndElement(std::string_view name) {
    const auto local = localName(name);
    if (local == "t") {
        inT = false;
    } else if (local == "rPh") {
        inPhonetic = false;
    } else if (local == "si") {
        // An entry without text is stored too. Cells refer to strings by position, so leaving one
        // out would shift every later index.
        strings.push_back(current);
        inSI = false;
    }
}

// Sheet list -------------------------------------------------------------------------------------

void WorkbookParser::didStartElement(std::string_view name, XMLEventReader::Attributes attributes) {
    if (localName(name) != "sheet") return;
    std::string sheetName;
    if (auto n = XMLEventReader::attribute(attributes, "name")) {
        sheetName = *n;
    } else {
        // The list size counts the sheets already read, so a nameless third sheet becomes
        // "Sheet3".
        sheetName = "Sheet" + std::to_string(sheets.size() + 1);
    }
    std::string relID;
    for (const auto& a : attributes) {
        // The prefix bound to the relationship namespace can differ, so any prefix before ":id" is
        // accepted. An attribute such as "sheetId" does not match, since it has no colon and the
        // comparison is case-sensitive.
        if (a.name == "r:id" || a.name == "id" || a.name.ends_with(":id")) {
            relID = a.value;
            break;
        }
    }
    // A sheet without a relationship id is still listed: sheets() then falls back on a path
    // numbered by the position in this list.
    sheets.emplace_back(std::move(sheetName), std::move(relID));
}

// Relationships ----------------------------------------------------------------------------------

void RelationshipsParser::didStartElement(std::string_view name, XMLEventReader::Attributes attributes) {
    if (localName(name) != "Relationship") return;
    auto id = XMLEventReader::attribute(attributes, "Id");
    auto target = XMLEventReader::attribute(attributes, "Target");
    // An entry lacking either attribute is ignored; a repeated id keeps the later target.
    if (id && target) targets[std::string(*id)] = std::string(*target);
}

// Sheet cells ------------------------------------------------------------------------------------

SheetParser::SheetParser(SharedStrings shared, std::uint64_t textBudget)
    : texts(std::make_shared<CellTexts>(std::move(shared))), textBudget(textBudget) {}

void SheetParser::didStartElement(std::string_view name, XMLEventReader::Attributes attributes) {
    const auto local = localName(name);
    if (local == "row") {
        auto r = XMLEventReader::attribute(attributes, "r");
        auto number = r ? decimalInteger(*r) : std::nullopt;
        if (number) {
            // Far beyond the sheet limits every row is out of reach anyway; the clamp keeps the
            // arithmetic of later unnumbered rows from overflowing.
            constexpr std::int64_t reach = std::int64_t{1} << 62;
            // Row numbers in the part are 1-based: r="5" gives index 4. An r="0" gives -1, and the
            // cells of such a row are dropped when they end.
            rowIndex = std::clamp(*number, -reach, reach) - 1;
        } else {
            ++rowIndex;
        }
        nextColumn = 0;
    } else if (local == "c") {
        auto r = XMLEventReader::attribute(attributes, "r");
        auto column = r ? columnIndex(*r) : std::nullopt;
        // Only the letters of the reference count, the row having come from the enclosing row
        // element. "C7" gives column 2, and a following cell without a reference takes column 3.
        cellColumn = column ? *column : nextColumn;
        nextColumn = cellColumn + 1;
        auto t = XMLEventReader::attribute(attributes, "t");
        cellType = t ? std::string(*t) : std::string("n");
        text.clear();
    } else if (local == "v") {
        capture = true;
    } else if (local == "is") {
        inInline = true;
    } else if (local == "t") {
        if (inInline) capture = true;
    }
}

void SheetParser::foundCharacters(std::string_view characters) {
    if (capture) text.append(characters);
}

// Gives a view into the shared strings, a string literal or the member text. The last is
// overwritten by the next cell, so the caller must copy it before keeping it. An empty result
// means there is nothing to store.
std::string_view SheetParser::takeCellText() {
    if (cellType == "s") {
        const auto& shared = texts->shared();
        auto index = decimalInteger(UnicodeText::trimBlanks(text));
        // The index is untrusted input: with three strings only 0 to 2 pass, and a bad one leaves
        // the cell empty.
        if (index && *index >= 0 && static_cast<std::uint64_t>(*index) < shared.size()) {
            return shared[static_cast<std::size_t>(*index)];
        }
        return {};
    }
    if (cellType == "b") return text == "1" ? "TRUE" : "FALSE";
    if (cellType == "e") return {};
    return text;  // copied into the sheet's texts once it is known to be kept
}

void SheetParser::didEndElement(std::string_view name) {
    const auto local = localName(name);
    if (local == "v" || local == "t") {
        capture = false;
    } else if (local == "is") {
        inInline = false;
    } else if (local == "c") {
        // Besides dropping cells outside the sheet, this check makes the narrowing to 32 bits
        // below lossless.
        if (rowIndex < 0 || rowIndex >= maxRows || cellColumn < 0 || cellColumn >= maxColumns) return;
        std::string_view value = takeCellText();
        if (value.empty()) return;
        textBytes += value.size();
        // The cell that passes the budget is not stored. With a budget of 100, a shared string of
        // 60 bytes shown twice counts 120 and stops at the second cell.
        if (textBytes > textBudget) {
            overBudget = true;
            stopRequested = true;
            return;
        }
        // Shared strings and the Boolean words stay where they are; only the cell's own text is copied.
        if (value.data() == text.data()) value = texts->add(value);
        cells.push_back({static_cast<std::int32_t>(rowIndex), static_cast<std::int32_t>(cellColumn), value});
    }
}

Sheet SheetParser::parse(std::span<const std::uint8_t> part, SharedStrings shared, std::uint64_t textBudget,
                         bool* overBudget) {
    SheetParser parser(std::move(shared), textBudget);
    XMLEventReader::read(part, parser);
    // The sheet is returned even when the budget was passed, holding just the cells read until
    // then, so a caller that needs a whole sheet must look at the flag.
    if (overBudget) *overBudget = parser.overBudget;
    std::vector<Cell> cells = std::move(parser.cells);
    auto before = [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.column < b.column; };
    // Cells usually come in order already, and the check then saves the sort. Neighbours at the
    // same place count as ordered.
    if (!std::is_sorted(cells.begin(), cells.end(), before)) std::stable_sort(cells.begin(), cells.end(), before);
    // Of cells at one place the last in document order wins; stable ordering kept it last.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i + 1 < cells.size() && cells[i + 1].row == cells[i].row && cells[i + 1].column == cells[i].column) {
            continue;
        }
        // Closes the gaps in place. For A1, A1, B1 the first is skipped, the second moves to slot
        // 0 and the third to slot 1. As kept never passes i, no unread cell is overwritten.
        if (kept != i) cells[kept] = std::move(cells[i]);
        ++kept;
    }
    cells.resize(kept);
    cells.shrink_to_fit();
    // The cells hold views only, so the texts object must go along with them: it owns the copied
    // texts and keeps the shared strings alive after the parser is gone.
    return Sheet{{}, std::move(cells), std::move(parser.texts)};
}

}  // namespace lumetrax::XLSXReader
