// Worksheet operations and JSON coding.
#include "core/model/Worksheet.hpp"

#include <algorithm>
#include <unordered_set>

namespace lumetrax {

Worksheet::Worksheet(Uuid id, std::string name, std::string notes, std::vector<Column> columns)
    : id(id), name(std::move(name)), notes(std::move(notes)), columns(std::move(columns)) {}

Worksheet Worksheet::empty(std::string name) {
    std::vector<Column> columns;
    // The names are those shortName() gives for 0 and 1, so the next column added is named C.
    columns.emplace_back(Uuid::random(), "A", "", "", "", ColumnRole::x, Cells{});
    columns.emplace_back(Uuid::random(), "B", "", "", "", ColumnRole::y, Cells{});
    return Worksheet(Uuid::random(), std::move(name), "", std::move(columns));
}

std::size_t Worksheet::rowCount() const {
    std::size_t rows = 0;
    for (const auto& c : columns) {
        rows = std::max(rows, c.values.size());
        // Texts may run past the numbers: 3 values and 5 texts make 5 rows.
        if (c.texts) rows = std::max(rows, c.texts->size());
    }
    return rows;
}

bool Worksheet::isEmpty() const {
    // A sheet without columns counts as empty too.
    return std::all_of(columns.begin(), columns.end(), [](const Column& c) { return c.isEmpty(); });
}

std::optional<std::size_t> Worksheet::columnIndex(const Uuid& columnID) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].id == columnID) return i;
    return std::nullopt;
}

// The pointer leads into the columns vector, so adding or removing columns can leave it dangling;
// null when no column has the id.
const Column* Worksheet::column(const Uuid& columnID) const {
    auto i = columnIndex(columnID);
    return i ? &columns[*i] : nullptr;
}

std::optional<double> Worksheet::value(std::int64_t row, std::int64_t column) const {
    if (column < 0 || column >= static_cast<std::int64_t>(columns.size()) || row < 0) return std::nullopt;
    const auto& values = columns[static_cast<std::size_t>(column)].values;
    // Columns may differ in length, so a row inside the sheet can still lie past this column's end
    // and reads as none.
    if (row >= static_cast<std::int64_t>(values.size())) return std::nullopt;
    return values[static_cast<std::size_t>(row)];
}

void Worksheet::setValue(std::optional<double> value, std::int64_t row, std::int64_t column) {
    if (column < 0 || column >= static_cast<std::int64_t>(columns.size()) || row < 0) return;
    auto& cells = columns[static_cast<std::size_t>(column)].values;
    auto r = static_cast<std::size_t>(row);
    // Clearing a cell past the end changes nothing: avoid detaching shared storage for it.
    if (!value && r >= cells.size()) return;
    // Into cells shared with the document before the edit, this copies one chunk, not the column.
    cells.set(r, value);
    // rowCount() goes by the stored size, so empty cells left at the end would count as rows.
    trimEmptyTail(cells);
}

Uuid Worksheet::appendColumn(ColumnRole role, std::string longName, std::string units, Cells values) {
    Column c(Uuid::random(), nextShortName(), std::move(longName), std::move(units), "", role, std::move(values));
    columns.push_back(std::move(c));
    return columns.back().id;
}

Uuid Worksheet::insertColumn(std::int64_t at, ColumnRole role, std::string longName, std::string units,
                             std::string comments, Cells values) {
    Column c(Uuid::random(), nextShortName(), std::move(longName), std::move(units), std::move(comments), role,
             std::move(values));
    // Copied before the column is moved into the vector, since c must not be relied on afterwards.
    Uuid id = c.id;
    // Clamped while still signed, as a negative index cast first would become huge. With 4
    // columns, -3 inserts at the front and 10 appends.
    auto index = static_cast<std::size_t>(std::clamp<std::int64_t>(at, 0, static_cast<std::int64_t>(columns.size())));
    columns.insert(columns.begin() + static_cast<std::ptrdiff_t>(index), std::move(c));
    return id;
}

std::string Worksheet::shortName(std::size_t index) {
    std::string name;
    std::size_t n = index;
    while (true) {
        name.insert(name.begin(), static_cast<char>('A' + n % 26));
        if (n <= 25) break;
        // The minus one is there because no letter stands for zero. 702 gives A and leaves 702 /
        // 26 - 1 = 26, which gives A and leaves 0, the last A: AAA. Stopping at 25 or less keeps
        // the subtraction from wrapping below zero.
        n = n / 26 - 1;
    }
    return name;
}

std::string Worksheet::nextShortName() const {
    std::unordered_set<std::string> used;
    for (const auto& c : columns) used.insert(c.shortName);
    // Ends at the latest after one more try than there are columns, because each index has its own
    // name. Gaps are filled first: beside A and C the new column is B.
    for (std::size_t i = 0;; ++i) {
        std::string candidate = shortName(i);
        if (!used.count(candidate)) return candidate;
    }
}

std::optional<std::size_t> Worksheet::xColumnIndex(std::size_t i) const {
    if (i >= columns.size()) return std::nullopt;
    // The test comes before the decrement, so the search starts at i - 1, leaves out column i
    // itself and stops at 0 without wrapping.
    for (std::size_t j = i; j-- > 0;)
        if (columns[j].role == ColumnRole::x) return j;
    // Reached only when no x stands to the left, so this finds column i itself if it is the first
    // x, or else one to its right.
    for (std::size_t j = 0; j < columns.size(); ++j)
        if (columns[j].role == ColumnRole::x) return j;
    return std::nullopt;
}

// Only x-error columns may stand between: for y, xError, yError, index 0 gives 2, but for y, y,
// yError it gives none, as the error column belongs to the second y.
std::optional<std::size_t> Worksheet::errorColumnIndex(std::size_t i) const {
    std::size_t j = i + 1;
    while (j < columns.size() && columns[j].role == ColumnRole::xError) ++j;
    if (j < columns.size() && columns[j].role == ColumnRole::yError) return j;
    return std::nullopt;
}

// Passes over every role but x, unlike errorColumnIndex(): in x, y, yError, xError, index 0 gives
// 3. In x, y, x, xError it gives none, because the second x ends the search.
std::optional<std::size_t> Worksheet::xErrorColumnIndex(std::size_t i) const {
    for (std::size_t j = i + 1; j < columns.size(); ++j) {
        if (columns[j].role == ColumnRole::x) return std::nullopt;
        if (columns[j].role == ColumnRole::xError) return j;
    }
    return std::nullopt;
}

Worksheet Worksheet::fromJSON(const Json& json) {
    using namespace Coding;
    Worksheet w(required<Uuid>(json, "id"), required<std::string>(json, "name"), required<std::string>(json, "notes"),
                required<std::vector<Column>>(json, "columns"));
    // Not a constructor argument, so it is set afterwards; it is read as optional to match
    // putOptional() in toJSON().
    w.folderID = optional<Uuid>(json, "folderID");
    return w;
}

Json Worksheet::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "id", id);
    put(json, "name", name);
    put(json, "notes", notes);
    put(json, "columns", columns);
    putOptional(json, "folderID", folderID);
    return json;
}

}  // namespace lumetrax
