// Reading a workbook: its parts out of the zip container, the sheets in workbook order, and each
// sheet written out as tab-separated text for the delimited-text importer.
#include "core/import/XLSXReader.hpp"

#include <algorithm>

#include "core/import/CSVParser.hpp"
#include "core/import/XMLEventReader.hpp"
#include "core/import/ZipArchive.hpp"

namespace lumetrax::XLSXReader {

namespace {

// Bounds on what a sheet may grow to, relative to what the file really holds: the cell texts at
// most 16 times the bytes of the parts they come from (shared strings repeat) and the grid at
// most 64 empty fields per filled cell; each with a floor that no ordinary sheet comes near.
constexpr std::uint64_t textFloor = std::uint64_t{1} << 24;
constexpr std::uint64_t textPerSourceByte = 16;
constexpr std::uint64_t fieldFloor = std::uint64_t{1} << 24;
constexpr std::uint64_t fieldsPerCell = 64;

std::vector<Cell> readSheet(std::span<const std::uint8_t> part, std::span<const std::string> shared,
                            std::uint64_t sharedBytes) {
    const std::uint64_t budget = textFloor + textPerSourceByte * (part.size() + sharedBytes);
    bool overBudget = false;
    auto cells = SheetParser::parse(part, shared, budget, &overBudget);
    if (overBudget) throw XLSXError::corrupt();
    return cells;
}

// Relationship targets are relative to the folder "xl/"; a leading "/" makes them absolute.
std::string partPath(std::string target) {
    if (target.starts_with('/')) return target.substr(1);
    if (!target.starts_with("xl/")) return "xl/" + target;
    return target;
}

}  // namespace

std::int64_t Sheet::rowCount() const {
    return cells.empty() ? 0 : std::int64_t{cells.back().row} + 1;
}

std::int64_t Sheet::columnCount() const {
    std::int64_t count = 0;
    for (const Cell& c : cells) count = std::max<std::int64_t>(count, std::int64_t{c.column} + 1);
    return count;
}

std::string_view Sheet::text(std::int64_t row, std::int64_t column) const {
    auto it = std::lower_bound(cells.begin(), cells.end(), std::pair{row, column}, [](const Cell& c, const auto& at) {
        return c.row != at.first ? c.row < at.first : c.column < at.second;
    });
    if (it != cells.end() && it->row == row && it->column == column) return it->text;
    return {};
}

std::optional<std::int64_t> columnIndex(std::string_view reference) {
    std::int64_t value = 0;
    bool letters = false;
    for (char ch : reference) {
        std::int64_t place;
        if (ch >= 'A' && ch <= 'Z') {
            place = ch - 'A' + 1;
        } else if (ch >= 'a' && ch <= 'z') {
            place = ch - 'a' + 1;
        } else {
            break;
        }
        value = value * 26 + place;
        // More letters only make it larger: beyond the last column it is no reference.
        if (value > maxColumns) return std::nullopt;
        letters = true;
    }
    if (!letters) return std::nullopt;
    return value - 1;
}

std::vector<Sheet> sheets(std::span<const std::uint8_t> data) {
    const ZipArchive zip(data);

    std::vector<std::string> shared;
    std::uint64_t sharedBytes = 0;
    if (auto part = zip.entry("xl/sharedStrings.xml")) {
        SharedStringsParser parser;
        XMLEventReader::read(*part, parser);
        shared = std::move(parser.strings);
        sharedBytes = part->size();
    }

    WorkbookParser workbook;
    {
        auto part = zip.entry("xl/workbook.xml");
        if (!part) throw XLSXError::missingPart("xl/workbook.xml");
        XMLEventReader::read(*part, workbook);
    }

    RelationshipsParser relationships;
    if (auto part = zip.entry("xl/_rels/workbook.xml.rels")) XMLEventReader::read(*part, relationships);

    std::vector<Sheet> result;
    for (std::size_t k = 1; k <= workbook.sheets.size(); ++k) {
        auto& [name, relID] = workbook.sheets[k - 1];
        auto target = relationships.targets.find(relID);
        const std::string path = target != relationships.targets.end()
                                     ? partPath(target->second)
                                     : partPath("worksheets/sheet" + std::to_string(k) + ".xml");
        auto part = zip.entry(path);
        if (!part) continue;
        result.push_back({std::move(name), readSheet(*part, shared, sharedBytes)});
    }
    if (result.empty()) {
        if (auto part = zip.entry("xl/worksheets/sheet1.xml")) {
            result.push_back({"Sheet1", readSheet(*part, shared, sharedBytes)});
        }
    }
    return result;
}

std::string sheetText(const Sheet& sheet) {
    if (sheet.cells.empty()) return {};
    const std::uint64_t rows = static_cast<std::uint64_t>(sheet.rowCount());

    // Columns that hold a cell, closed up; the rest are empty throughout and dropped.
    std::vector<std::int32_t> kept(static_cast<std::size_t>(sheet.columnCount()), -1);
    for (const Cell& c : sheet.cells) kept[static_cast<std::size_t>(c.column)] = 0;
    std::int32_t width = 0;
    for (auto& k : kept) {
        if (k == 0) k = width++;
    }

    // Rows are at most 2^20 and kept columns 2^14: the product fits easily.
    const std::uint64_t fields = rows * static_cast<std::uint64_t>(width);
    if (fields > fieldFloor + fieldsPerCell * sheet.cells.size()) throw XLSXError::corrupt();

    std::uint64_t textBytes = 0;
    for (const Cell& c : sheet.cells) textBytes += c.text.size();
    std::string out;
    out.reserve(static_cast<std::size_t>(textBytes + fields));

    auto cell = sheet.cells.begin();
    for (std::uint64_t r = 0; r < rows; ++r) {
        if (r > 0) out.push_back('\n');
        std::int32_t field = 0;
        for (; cell != sheet.cells.end() && static_cast<std::uint64_t>(cell->row) == r; ++cell) {
            const std::int32_t to = kept[static_cast<std::size_t>(cell->column)];
            out.append(static_cast<std::size_t>(to - field), '\t');
            field = to;
            for (char ch : cell->text) out.push_back(ch == '\t' || ch == '\n' || ch == '\r' ? ' ' : ch);
        }
        out.append(static_cast<std::size_t>(width - 1 - field), '\t');
    }
    return out;
}

std::vector<Worksheet> worksheets(std::span<const std::uint8_t> data, std::string_view baseName) {
    std::vector<Sheet> list = sheets(data);
    std::vector<Worksheet> result;
    for (Sheet& sheet : list) {
        std::string name(baseName);
        if (list.size() > 1) name += " - " + sheet.name;
        std::string text = sheetText(sheet);
        sheet.cells = {};  // only the text is needed from here on
        Worksheet worksheet = CSVParser::parse(text, std::move(name), ImportOptions{Delimiter::tab, false});
        const bool hasData = std::any_of(worksheet.columns.begin(), worksheet.columns.end(),
                                         [](const Column& c) { return !c.isEmpty(); });
        if (hasData) result.push_back(std::move(worksheet));
    }
    return result;
}

}  // namespace lumetrax::XLSXReader
