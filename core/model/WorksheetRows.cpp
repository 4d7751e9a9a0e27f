// Whole-row operations of a worksheet: rebuilding from a row list, sorting by one column, and
// finding or extracting the rows where a condition holds.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/model/ColumnFormula.hpp"
#include "core/model/UnicodeText.hpp"
#include "core/model/Worksheet.hpp"

namespace lumetrax {

namespace {

template <class T>
std::vector<std::optional<T>> pick(const std::vector<std::optional<T>>& cells, const std::vector<std::int64_t>& rows) {
    std::vector<std::optional<T>> out(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::int64_t i = rows[k];
        if (i >= 0 && static_cast<std::uint64_t>(i) < cells.size()) out[k] = cells[static_cast<std::size_t>(i)];
    }
    while (!out.empty() && !out.back()) out.pop_back();
    return out;
}

}  // namespace

Worksheet Worksheet::permuted(const std::vector<std::int64_t>& rows) const {
    // New position of every masked row: the last place it takes in the list. Only masked rows
    // are entered, so the map stays as small as the masks however long the sheet is.
    std::unordered_map<std::int64_t, std::int64_t> position;
    for (const Column& c : columns)
        if (c.masked)
            for (std::int64_t r : *c.masked)
                if (r >= 0) position.emplace(r, -1);
    if (!position.empty()) {
        for (std::size_t k = 0; k < rows.size(); ++k) {
            auto it = position.find(rows[k]);
            if (it != position.end()) it->second = static_cast<std::int64_t>(k);
        }
    }

    Worksheet out = *this;
    for (Column& c : out.columns) {
        c.values = Cells(pick(c.values.vector(), rows));
        if (c.texts) c.texts = TextCells(pick(c.texts->vector(), rows));
        if (c.masked) {
            std::vector<std::int64_t> moved;
            moved.reserve(c.masked->size());
            for (std::int64_t r : *c.masked) {
                auto it = position.find(r);
                if (it != position.end() && it->second >= 0) moved.push_back(it->second);
            }
            std::sort(moved.begin(), moved.end());
            c.masked = std::move(moved);
        }
        c.formula.reset();
    }
    return out;
}

Worksheet Worksheet::sorted(std::int64_t byColumn, bool ascending) const {
    if (byColumn < 0 || byColumn >= static_cast<std::int64_t>(columns.size())) return *this;
    const Column& key = columns[static_cast<std::size_t>(byColumn)];
    const std::vector<std::optional<double>>& values = key.values.vector();
    const std::size_t n = rowCount();

    // Three classes in fixed order whatever the direction: numbers, texts, rows with neither.
    // Ties are broken by row, so the order is fully determined and the sort stable. A NaN key
    // would break the strict weak order the sort needs, so a non-finite value counts as none.
    std::vector<std::pair<double, std::int64_t>> numbers;
    std::vector<std::pair<std::string, std::int64_t>> texts;
    std::vector<std::int64_t> neither;
    for (std::size_t r = 0; r < n; ++r) {
        const auto row = static_cast<std::int64_t>(r);
        if (r < values.size() && values[r] && std::isfinite(*values[r])) {
            numbers.emplace_back(*values[r], row);
        } else if (const std::string* text = key.textPointer(r)) {
            // Collation keys made once per row keep the text sort at n log n byte comparisons.
            texts.emplace_back(UnicodeText::naturalSortKey(*text), row);
        } else {
            neither.push_back(row);
        }
    }
    auto byKeyThenRow = [ascending](const auto& a, const auto& b) {
        if (a.first < b.first) return ascending;
        if (b.first < a.first) return !ascending;
        return a.second < b.second;
    };
    std::sort(numbers.begin(), numbers.end(), byKeyThenRow);
    std::sort(texts.begin(), texts.end(), byKeyThenRow);

    std::vector<std::int64_t> order;
    order.reserve(n);
    for (const auto& entry : numbers) order.push_back(entry.second);
    for (const auto& entry : texts) order.push_back(entry.second);
    order.insert(order.end(), neither.begin(), neither.end());
    return permuted(order);
}

std::vector<std::int64_t> Worksheet::rows(std::string_view where) const {
    std::vector<ColumnFormula::ColumnName> names;
    names.reserve(columns.size());
    for (const Column& c : columns) names.push_back({c.shortName, c.longName});
    const ColumnFormula condition = ColumnFormula::condition(where, names);

    auto cell = [this](std::size_t column, std::size_t row) -> std::optional<double> {
        if (column >= columns.size()) return std::nullopt;
        const Cells& cells = columns[column].values;
        return row < cells.size() ? cells[row] : std::nullopt;
    };
    std::vector<std::int64_t> found;
    const std::size_t n = rowCount();
    for (std::size_t r = 0; r < n; ++r) {
        // evaluate() already answers NaN and the infinities with none.
        std::optional<double> result = condition.evaluate(r, cell);
        if (result && *result != 0) found.push_back(static_cast<std::int64_t>(r));
    }
    return found;
}

Worksheet Worksheet::filtered(std::string_view where, std::string newName) const {
    Worksheet out = permuted(rows(where));
    out.id = Uuid::random();
    out.notes = "Rows of " + name + " where " + std::string(where);
    out.name = std::move(newName);
    for (Column& c : out.columns) {
        c.id = Uuid::random();
        c.masked.reset();
    }
    return out;
}

}  // namespace lumetrax
