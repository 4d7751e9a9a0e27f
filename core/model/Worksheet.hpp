// Worksheet: a named table of columns, with cell editing, letter names and the pairing of Y
// columns with their X and error columns.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/Column.hpp"

namespace lumetrax {

struct Worksheet {
    Uuid id;
    std::string name;
    std::string notes;
    std::vector<Column> columns;
    std::optional<Uuid> folderID;

    Worksheet() = default;
    Worksheet(Uuid id, std::string name, std::string notes, std::vector<Column> columns);

    // A new sheet with column A (x) and column B (y), both empty.
    static Worksheet empty(std::string name);

    // Largest length of any column's values or texts.
    std::size_t rowCount() const;
    bool isEmpty() const;
    std::optional<std::size_t> columnIndex(const Uuid& id) const;
    const Column* column(const Uuid& id) const;

    std::optional<double> value(std::int64_t row, std::int64_t column) const;
    // Sets one cell and trims empty entries from the end of the column; out-of-range indices do nothing.
    void setValue(std::optional<double> value, std::int64_t row, std::int64_t column);

    Uuid appendColumn(ColumnRole role, std::string longName, std::string units, Cells values);
    // The index is clamped to 0 ... number of columns.
    Uuid insertColumn(std::int64_t at, ColumnRole role, std::string longName, std::string units, std::string comments,
                      Cells values);

    // The first letter name, in index order, that no column uses.
    std::string nextShortName() const;
    // Bijective base 26: 0 is A, 25 Z, 26 AA, 701 ZZ, 702 AAA.
    static std::string shortName(std::size_t index);

    // The X column of the column at i: nearest x to the left, else the first x of the sheet.
    std::optional<std::size_t> xColumnIndex(std::size_t i) const;
    // The Y-error column of the column at i: right after it, x-error columns passed over.
    std::optional<std::size_t> errorColumnIndex(std::size_t i) const;
    // The X-error column of the X column at i: the first xError before the next x column.
    std::optional<std::size_t> xErrorColumnIndex(std::size_t i) const;

    // The values of a column formula over this sheet, one per row, empty results trimmed from the
    // end. Rows run to the longest column the formula reads (the longest column of the sheet, at
    // least 1, when it reads none). Throws ColumnFormula::ParseError.
    std::vector<std::optional<double>> evaluate(const std::string& formula) const;
    // The ids of the columns a formula reads; empty when it does not parse.
    std::set<Uuid> formulaDependencies(const std::string& formula) const;

    // Whole-row reordering and selection. Each gives a new value and leaves this sheet alone; a
    // row moves with its values, texts and mask marks, and every column loses its formula.

    // Row k of the result is row rows[k] of this sheet: rows may be left out, repeated, or lie past
    // a column's end (empty cells there); a negative index reads as an empty row.
    Worksheet permuted(const std::vector<std::int64_t>& rows) const;
    // Stable sort by one column: numbers first, then texts in file-browser order, then rows with
    // neither; a non-finite number counts as none. An index that is not a column gives an
    // unchanged copy.
    Worksheet sorted(std::int64_t byColumn, bool ascending) const;
    // The increasing rows where a condition over the columns (the formula language, no assignment
    // prefix) gives a finite non-zero value. Throws ColumnFormula::ParseError.
    std::vector<std::int64_t> rows(std::string_view where) const;
    // A new, unmasked sheet of those rows with fresh identifiers. Throws ColumnFormula::ParseError.
    Worksheet filtered(std::string_view where, std::string name) const;

    static Worksheet fromJSON(const Json& json);
    Json toJSON() const;

    friend bool operator==(const Worksheet&, const Worksheet&) = default;
};

}  // namespace lumetrax
