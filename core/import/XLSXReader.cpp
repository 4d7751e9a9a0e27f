// Reading a workbook: its parts out of the zip container, the sheets in workbook order, and each
// sheet written out as tab-separated text for the delimited-text importer.
#include "core/import/XLSXReader.hpp"

#include <algorithm>
#include <set>

#include "core/import/CSVParser.hpp"
#include "core/import/XMLEventReader.hpp"
#include "core/import/ZipArchive.hpp"

namespace lumetrax::XLSXReader {

namespace {

// Bounds that keep a workbook's yield in proportion to the file, so that a small hostile file
// cannot exhaust memory or time. The parts unpacked together at most 1032 times the file, as
// members that do not overlap cannot exceed. The text the cells of all sheets show, each showing
// of a shared string counted in full since the sheet's text will hold it that often, at most 64
// times the file: real sheets show a few bytes of text per packed byte, and a long shared string
// repeated in a million cells, which packs to almost nothing, must not become gigabytes. The
// grids at most 64 empty fields per filled cell. The floors lie far above any ordinary workbook.
constexpr std::uint64_t textFloor = std::uint64_t{1} << 24;
constexpr std::uint64_t textPerFileByte = 64;
constexpr std::uint64_t fieldFloor = std::uint64_t{1} << 24;
constexpr std::uint64_t fieldsPerCell = 64;

class PartReader {
public:
    explicit PartReader(std::span<const std::uint8_t> data)
        : zip(data), unpackLimit(static_cast<std::uint64_t>(ZipArchive::maxDeflateRatio) * data.size()) {}

    std::optional<std::vector<std::uint8_t>> take(std::string_view name) {
        auto part = zip.entry(name);
        if (part) {
            unpacked += part->size();
            if (unpacked > unpackLimit) throw XLSXError::tooLarge(unpackLimit);
        }
        return part;
    }

    const ZipArchive zip;

private:
    std::uint64_t unpackLimit;
    std::uint64_t unpacked = 0;
};

// Relationship targets are relative to the folder "xl/"; a leading "/" makes them absolute.
std::string partPath(std::string target) {
    if (target.starts_with('/')) return target.substr(1);
    if (!target.starts_with("xl/")) return "xl/" + target;
    return target;
}

// Where a sheet's cells go in its text: the columns that hold a cell, closed up (the rest are
// empty throughout and dropped), and the size of the grid of text fields.
struct Layout {
    std::vector<std::int32_t> kept;  // text field of each sheet column; -1 for a dropped one
    std::int32_t width = 0;
    std::uint64_t rows = 0;

    // Rows are at most 2^20 and kept columns 2^14: the product fits easily.
    std::uint64_t fields() const { return rows * static_cast<std::uint64_t>(width); }
};

Layout layoutOf(const Sheet& sheet) {
    Layout layout;
    layout.rows = static_cast<std::uint64_t>(sheet.rowCount());
    layout.kept.assign(static_cast<std::size_t>(sheet.columnCount()), -1);
    for (const Cell& c : sheet.cells) layout.kept[static_cast<std::size_t>(c.column)] = 0;
    for (auto& k : layout.kept) {
        if (k == 0) k = layout.width++;
    }
    return layout;
}

std::string textOf(const Sheet& sheet, const Layout& layout) {
    if (sheet.cells.empty()) return {};
    std::uint64_t textBytes = 0;
    for (const Cell& c : sheet.cells) textBytes += c.text.size();
    std::string out;
    out.reserve(static_cast<std::size_t>(textBytes + layout.fields()));

    auto cell = sheet.cells.begin();
    for (std::uint64_t r = 0; r < layout.rows; ++r) {
        if (r > 0) out.push_back('\n');
        std::int32_t field = 0;
        for (; cell != sheet.cells.end() && static_cast<std::uint64_t>(cell->row) == r; ++cell) {
            const std::int32_t to = layout.kept[static_cast<std::size_t>(cell->column)];
            out.append(static_cast<std::size_t>(to - field), '\t');
            field = to;
            for (char ch : cell->text) out.push_back(ch == '\t' || ch == '\n' || ch == '\r' ? ' ' : ch);
        }
        out.append(static_cast<std::size_t>(layout.width - 1 - field), '\t');
    }
    return out;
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
    PartReader parts(data);

    SharedStrings shared;
    if (auto part = parts.take("xl/sharedStrings.xml")) {
        SharedStringsParser parser;
        XMLEventReader::read(*part, parser);
        shared = std::make_shared<const std::vector<std::string>>(std::move(parser.strings));
    }

    WorkbookParser workbook;
    {
        auto part = parts.take("xl/workbook.xml");
        if (!part) throw XLSXError::missingPart("xl/workbook.xml");
        XMLEventReader::read(*part, workbook);
    }

    RelationshipsParser relationships;
    if (auto part = parts.take("xl/_rels/workbook.xml.rels")) XMLEventReader::read(*part, relationships);

    const std::uint64_t textBudget = textFloor + textPerFileByte * data.size();
    std::uint64_t textUsed = 0;
    auto readSheet = [&](std::string name, const std::vector<std::uint8_t>& part) {
        bool overBudget = false;
        Sheet sheet = SheetParser::parse(part, shared, textBudget - textUsed, &overBudget);
        if (overBudget) throw XLSXError::corrupt();
        for (const Cell& c : sheet.cells) textUsed += c.text.size();
        sheet.name = std::move(name);
        return sheet;
    };

    std::vector<Sheet> result;
    // Each sheet has a part of its own; a list naming one part again and again would only
    // multiply the work, so a part is read once.
    std::set<std::int64_t> read;
    for (std::size_t k = 1; k <= workbook.sheets.size(); ++k) {
        auto& [name, relID] = workbook.sheets[k - 1];
        auto target = relationships.targets.find(relID);
        const std::string path = target != relationships.targets.end()
                                     ? partPath(target->second)
                                     : partPath("worksheets/sheet" + std::to_string(k) + ".xml");
        const ZipArchive::Entry* member = parts.zip.find(path);
        if (!member || !read.insert(member->localHeaderOffset).second) continue;
        auto part = parts.take(path);
        result.push_back(readSheet(std::move(name), *part));
    }
    if (result.empty()) {
        if (auto part = parts.take("xl/worksheets/sheet1.xml")) result.push_back(readSheet("Sheet1", *part));
    }
    return result;
}

std::string sheetText(const Sheet& sheet) {
    const Layout layout = layoutOf(sheet);
    if (layout.fields() > fieldFloor + fieldsPerCell * sheet.cells.size()) throw XLSXError::corrupt();
    return textOf(sheet, layout);
}

std::vector<Worksheet> worksheets(std::span<const std::uint8_t> data, std::string_view baseName, bool* columnsCut) {
    std::vector<Sheet> list = sheets(data);
    // The grids of all sheets together, checked before any text is made.
    std::uint64_t fields = 0, cells = 0;
    for (const Sheet& sheet : list) {
        fields += layoutOf(sheet).fields();
        cells += sheet.cells.size();
    }
    if (fields > fieldFloor + fieldsPerCell * cells) throw XLSXError::corrupt();

    std::vector<Worksheet> result;
    for (Sheet& sheet : list) {
        std::string name(baseName);
        if (list.size() > 1) name += " - " + sheet.name;
        std::string text = textOf(sheet, layoutOf(sheet));
        sheet = {};  // only the text is needed from here on
        Worksheet worksheet = CSVParser::parse(text, std::move(name), ImportOptions{Delimiter::tab, false}, columnsCut);
        const bool hasData = std::any_of(worksheet.columns.begin(), worksheet.columns.end(),
                                         [](const Column& c) { return !c.isEmpty(); });
        if (hasData) result.push_back(std::move(worksheet));
    }
    return result;
}

}  // namespace lumetrax::XLSXReader
