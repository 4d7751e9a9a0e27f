// Whole-row operations of a worksheet: rebuilding from a row list, sorting by one column, and
// finding or extracting the rows where a condition holds.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "core/model/ColumnFormula.hpp"
#include "core/model/UnicodeText.hpp"
#include "core/model/Worksheet.hpp"

namespace lumetrax {

namespace {

// The cells of `rows` in order, up to the last one that holds something (a column ends at its last
// filled cell).
template <class T>
std::vector<std::optional<T>> pick(const std::vector<std::optional<T>>& cells, const std::vector<std::int64_t>& rows) {
    if (cells.empty()) return {};
    const auto filled = [&cells](std::int64_t i) {
        return i >= 0 && static_cast<std::uint64_t>(i) < cells.size() && cells[static_cast<std::size_t>(i)].has_value();
    };
    std::size_t length = rows.size();
    while (length > 0 && !filled(rows[length - 1])) --length;
    // The reads jump about the column: each is fetched a few rows ahead, so that many cache misses
    // are under way at once instead of one after the other.
    constexpr std::size_t ahead = 16;
    const std::optional<T>* source = cells.data();
    const std::size_t size = cells.size();
    std::vector<std::optional<T>> out(length);
    for (std::size_t k = 0; k < length; ++k) {
        if (k + ahead < length) {
            const std::int64_t next = rows[k + ahead];
            if (next >= 0 && static_cast<std::uint64_t>(next) < size) {
                __builtin_prefetch(source + next);
                __builtin_prefetch(reinterpret_cast<const char*>(source + next + 1) - 1);
            }
        }
        const std::int64_t i = rows[k];
        if (i >= 0 && static_cast<std::uint64_t>(i) < size) out[k] = source[i];
    }
    return out;
}

// The masked rows of every column, each once in increasing order, with the last place each takes
// in `rows` (−1 where none).
struct MaskMoves {
    std::vector<std::int64_t> rows;
    std::vector<std::int64_t> position;

    MaskMoves(const std::vector<Column>& columns, const std::vector<std::int64_t>& order) {
        for (const Column& c : columns)
            if (c.masked)
                for (std::int64_t r : *c.masked)
                    if (r >= 0) rows.push_back(r);
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        position.assign(rows.size(), -1);
        if (rows.empty()) return;
        // Most rows of a long sheet are not masked: a bit per row up to the last masked one answers
        // that at once, when the bits take no more room than the order itself.
        const auto top = static_cast<std::uint64_t>(rows.back());
        std::vector<std::uint64_t> bits;
        if (top / 64 <= order.size()) {
            bits.assign(static_cast<std::size_t>(top / 64 + 1), 0);
            for (std::int64_t r : rows) bits[static_cast<std::size_t>(r) / 64] |= std::uint64_t{1} << (r % 64);
        }
        for (std::size_t k = 0; k < order.size(); ++k) {
            const std::int64_t r = order[k];
            if (r < rows.front() || r > rows.back()) continue;
            if (!bits.empty() && !(bits[static_cast<std::size_t>(r) / 64] >> (r % 64) & 1)) continue;
            const std::ptrdiff_t at = index(r);
            if (at >= 0) position[static_cast<std::size_t>(at)] = static_cast<std::int64_t>(k);
        }
    }

    // Where r stands among the masked rows, −1 if it is not one.
    std::ptrdiff_t index(std::int64_t r) const {
        auto found = std::lower_bound(rows.begin(), rows.end(), r);
        return found != rows.end() && *found == r ? found - rows.begin() : -1;
    }
};

// A finite number as an unsigned key whose order is the numbers' order, −0 and +0 alike.
std::uint64_t orderedBits(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value + 0.0);  // −0 + 0 is +0
    return bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
}

struct KeyedRow {
    std::uint64_t key;
    std::int64_t row;
};

// Sorts by key, ties keeping their order: least significant digit first, 11 bits at a time, each
// pass a stable counting sort; a digit that all keys share is passed over (the low bits of
// rounded measurements often are).
void radixSort(std::vector<KeyedRow>& items) {
    constexpr int digitBits = 11;
    constexpr int digits = (64 + digitBits - 1) / digitBits;
    constexpr std::size_t buckets = std::size_t{1} << digitBits;
    if (items.size() < 2) return;
    std::vector<std::array<std::size_t, buckets>> counts(digits);
    for (auto& c : counts) c.fill(0);
    for (const KeyedRow& item : items)
        for (int d = 0; d < digits; ++d)
            ++counts[static_cast<std::size_t>(d)][(item.key >> (d * digitBits)) & (buckets - 1)];
    std::vector<KeyedRow> other(items.size());
    for (int d = 0; d < digits; ++d) {
        auto& count = counts[static_cast<std::size_t>(d)];
        if (count[(items.front().key >> (d * digitBits)) & (buckets - 1)] == items.size()) continue;
        std::size_t sum = 0;
        for (std::size_t& c : count) {
            const std::size_t start = sum;
            sum += c;
            c = start;
        }
        for (const KeyedRow& item : items) other[count[(item.key >> (d * digitBits)) & (buckets - 1)]++] = item;
        items.swap(other);
    }
}

}  // namespace

Worksheet Worksheet::permuted(const std::vector<std::int64_t>& rows) const {
    // Each masked row moves to the last place it takes in the list.
    const MaskMoves masks(columns, rows);

    Worksheet out = *this;
    for (Column& c : out.columns) {
        c.values = Cells(pick(c.values.vector(), rows));
        if (c.texts) c.texts = TextCells(pick(c.texts->vector(), rows));
        if (c.masked) {
            std::vector<std::int64_t> moved;
            moved.reserve(c.masked->size());
            for (std::int64_t r : *c.masked) {
                const std::ptrdiff_t at = r >= 0 ? masks.index(r) : -1;
                if (at >= 0 && masks.position[static_cast<std::size_t>(at)] >= 0)
                    moved.push_back(masks.position[static_cast<std::size_t>(at)]);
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
    // Numbers sort by a radix sort of their ordered bits (complemented for a descending sort), which
    // keeps the rows' order among equal keys.
    std::vector<KeyedRow> numbers;
    numbers.reserve(n);
    std::vector<std::pair<std::string, std::int64_t>> texts;
    std::vector<std::int64_t> neither;
    for (std::size_t r = 0; r < n; ++r) {
        const auto row = static_cast<std::int64_t>(r);
        if (r < values.size() && values[r] && std::isfinite(*values[r])) {
            const std::uint64_t bits = orderedBits(*values[r]);
            numbers.push_back({ascending ? bits : ~bits, row});
        } else if (const std::string* text = key.textPointer(r)) {
            // Collation keys made once per row keep the text sort at n log n byte comparisons.
            texts.emplace_back(UnicodeText::naturalSortKey(*text), row);
        } else {
            neither.push_back(row);
        }
    }
    radixSort(numbers);
    auto byKeyThenRow = [ascending](const auto& a, const auto& b) {
        if (a.first < b.first) return ascending;
        if (b.first < a.first) return !ascending;
        return a.second < b.second;
    };
    std::sort(texts.begin(), texts.end(), byKeyThenRow);

    std::vector<std::int64_t> order;
    order.reserve(n);
    for (const auto& entry : numbers) order.push_back(entry.row);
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
