// Whole-row operations of a worksheet: rebuilding from a row list, sorting by one column, and
// finding or extracting the rows where a condition holds.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>

#include "core/model/ColumnFormula.hpp"
#include "core/model/HugePages.hpp"
#include "core/model/UnicodeText.hpp"
#include "core/model/Worksheet.hpp"

namespace lumetrax {

namespace {

// The cells of `rows` in order, up to the last one that holds something (a column ends at its last
// filled cell).
template <class T>
std::vector<std::optional<T>> pick(const CowVector<std::optional<T>>& list, const std::vector<std::int64_t>& rows) {
    const std::vector<std::optional<T>> cells = list.vector();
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
    std::vector<std::optional<T>> out = reservedForFilling<std::optional<T>>(length);
    for (std::size_t k = 0; k < length; ++k) {
        if (k + ahead < length) {
            const std::int64_t next = rows[k + ahead];
            if (next >= 0 && static_cast<std::uint64_t>(next) < size) {
                __builtin_prefetch(source + next);
                __builtin_prefetch(reinterpret_cast<const char*>(source + next + 1) - 1);
            }
        }
        const std::int64_t i = rows[k];
        if (i >= 0 && static_cast<std::uint64_t>(i) < size)
            out.push_back(source[i]);
        else
            out.emplace_back();
    }
    return out;
}

// A long sheet's columns reordered become views of their cells through one list of the rows,
// shared by every column: a sort keeps the order (4 bytes a row), not a copy of each column. A view
// of a view reads the first view's list directly, through the two orders composed once for all
// the columns that share them; a column that is partly a view (edited since a sort) is folded into
// one view first, so that a read walks one level of views however many sorts and edits came
// before. Lists that differ in a few rows only (a column edited, the others not) share every grid
// chunk of rows where they agree.
class Reordering {
public:
    explicit Reordering(const std::vector<std::int64_t>& rows) : rows_(rows) {}

    template <class T>
    CowVector<std::optional<T>> apply(const CowVector<std::optional<T>>& cells) {
        using List = CowVector<std::optional<T>>;
        if (rows_.size() < List::chunkSize || rows_.size() >= List::noRow || cells.size() >= List::noRow)
            return List(pick(cells, rows_));
        const auto filled = [&cells](std::int64_t i) {
            return i >= 0 && static_cast<std::uint64_t>(i) < cells.size() && cells[static_cast<std::size_t>(i)].has_value();
        };
        std::size_t length = rows_.size();
        while (length > 0 && !filled(rows_[length - 1])) --length;
        if (length == 0) return List();
        if constexpr (std::is_same_v<List, Cells>)
            for (const auto& [list, base] : framed_)
                if (list.sharesStorageWith(cells)) return List::permuted(base, frameRuns_, length);
        if (cells.viewDepth() == 0) return List::permuted(cells, runs(direct()), length);
        if (auto view = cells.view(); view && view->source.viewDepth() == 0)
            return List::permuted(view->source, runs(composed(view->rows)), length);
        // Columns of one shape (edited alike) share one row list.
        const std::vector<std::uintptr_t> shape = cells.foldShape();
        if (!shape.empty())
            for (const auto& [known, made] : shapes_)
                if (known == shape)
                    if (auto folded = cells.folded(false)) return List::permuted(folded->source, made, length);
        if (auto folded = cells.folded()) {
            std::vector<RowRun> made = runs(composition(*folded->rows));
            if (!shape.empty()) shapes_.emplace_back(shape, made);
            return List::permuted(folded->source, made, length);
        }
        return List(pick(cells, rows_));
    }

    // The number columns that read their cells through views of an earlier sort, edited here and
    // there since, are reordered through one row list. Each column's own fold gave it a list of its
    // own: the folds lay the columns' blocks out differently, and the new order scatters the few
    // rows where they differ over every chunk of the list. Here each column's cells are laid out
    // alike: its fold up to the last row any column reads in common, then its cells of every row
    // where some column does not read there what it holds. Once that layout would hold more than
    // about twice the rows (rows no longer read are kept in it), each column is stored plain once
    // and read through the sort's own order, which starts the layout afresh.
    // Columns left out (plain, or with no fold) take apply()'s other roads.
    void frame(const std::vector<Column>& columns) {
        constexpr std::uint32_t noRow = Cells::noRow;
        if (rows_.size() < chunk || rows_.size() >= noRow) return;
        struct Member {
            const Cells* cells;
            Cells fold;
            std::shared_ptr<const Rows> rows;
        };
        std::vector<Member> members;
        std::size_t height = 0;
        for (const Column& c : columns) {
            const Cells& cells = c.values;
            if (cells.viewDepth() == 0 || cells.size() >= noRow) continue;
            if (std::any_of(members.begin(), members.end(),
                            [&](const Member& m) { return m.cells->sharesStorageWith(cells); }))
                continue;
            std::optional<Cells::View> folded = cells.folded();
            if (!folded || !folded->rows) continue;
            height = std::max(height, cells.size());
            members.push_back({&cells, std::move(folded->source), std::move(folded->rows)});
        }
        if (members.size() < 2) return;
        // Where each row reads in common: the least place any column reads it from, which is in
        // the cells all of them had before where one of them still reads those.
        std::vector<std::uint32_t> reads(height, noRow);
        for (const Member& m : members) {
            const Rows& own = *m.rows;
            for (std::size_t r = 0; r < std::min(own.size(), height); ++r) reads[r] = std::min(reads[r], own[r]);
        }
        // The rows where some column's cell is not the one its fold holds where the row reads in
        // common. Cells compare bit for bit: every other row reads exactly what it held.
        std::vector<char> differs(height, 0);
        for (const Member& m : members) {
            const Rows& own = *m.rows;
            for (std::size_t r = 0; r < height; ++r) {
                const std::uint32_t e = reads[r];
                if (differs[r] || (r < own.size() && own[r] == e)) continue;
                const std::optional<double> cell =
                    r < own.size() && own[r] < m.fold.size() ? m.fold[own[r]] : std::nullopt;
                const std::optional<double> held = e < m.fold.size() ? m.fold[e] : std::nullopt;
                differs[r] = !sameCell(cell, held);
            }
        }
        std::size_t width = 0;
        std::vector<std::uint32_t> rows;
        for (std::size_t r = 0; r < height; ++r) {
            if (differs[r])
                rows.push_back(static_cast<std::uint32_t>(r));
            else if (reads[r] != noRow)
                width = std::max<std::size_t>(width, reads[r] + 1);
        }
        if (width + rows.size() > 2 * height + chunk || width + rows.size() >= noRow) {
            for (const Member& m : members) framed_.emplace_back(*m.cells, Cells(m.cells->vector()));
            frameRuns_ = runs(direct());
            return;
        }
        auto through = std::make_shared<Rows>(height);
        for (std::size_t r = 0, k = 0; r < height; ++r)
            (*through)[r] = differs[r] ? static_cast<std::uint32_t>(width + k++) : reads[r];
        frameRuns_ = runs(composition(*through));
        for (const Member& m : members) {
            Cells base = m.fold;
            base.resize(width);
            base.resize(width + rows.size());
            const Rows& own = *m.rows;
            for (std::size_t k = 0; k < rows.size(); ++k) {
                const std::uint32_t r = rows[k];
                if (r < own.size() && own[r] < m.fold.size())
                    if (const std::optional<double> cell = m.fold[own[r]]) base.set(width + k, cell);
            }
            framed_.emplace_back(*m.cells, std::move(base));
        }
    }

private:
    using Rows = std::vector<std::uint32_t>;
    static constexpr std::size_t chunk = Cells::chunkSize;

    static std::uint32_t entry(std::int64_t r) {
        return r >= 0 && r < static_cast<std::int64_t>(CowVector<double>::noRow) ? static_cast<std::uint32_t>(r)
                                                                               : CowVector<double>::noRow;
    }

    std::shared_ptr<const Rows> direct() {
        if (!direct_) {
            auto rows = std::make_shared<Rows>();
            rows->reserve(rows_.size());
            for (std::int64_t r : rows_) rows->push_back(entry(r));
            direct_ = std::move(rows);
        }
        return direct_;
    }

    std::shared_ptr<const Rows> composed(const std::shared_ptr<const Rows>& inner) {
        for (const auto& [from, made] : composed_)
            if (from == inner) return made;
        auto rows = composition(*inner);
        composed_.emplace_back(inner, rows);
        return rows;
    }

    // This order read through `inner`.
    std::shared_ptr<const Rows> composition(const Rows& inner) const {
        auto rows = std::make_shared<Rows>();
        rows->reserve(rows_.size());
        for (std::int64_t r : rows_) {
            const std::uint32_t at = entry(r);
            rows->push_back(at < inner.size() ? inner[at] : CowVector<double>::noRow);
        }
        return rows;
    }

    // The chunks of `list`, each read from a list made before where that one holds the same rows
    // there. A list that agrees with none in most chunks is kept whole and offered to the next;
    // else the chunks where it differs are kept alone.
    std::vector<RowRun> runs(const std::shared_ptr<const Rows>& list) {
        for (const auto& [from, made] : runs_)
            if (from == list) return made;
        const std::size_t chunks = (list->size() + chunk - 1) / chunk;
        std::vector<RowRun> out(chunks);
        std::size_t shared = 0;
        for (std::size_t k = 0; k < chunks; ++k) {
            const std::size_t from = k * chunk, count = std::min(chunk, list->size() - from);
            for (const auto& whole : wholes_)
                if (whole->size() == list->size() &&
                    std::memcmp(whole->data() + from, list->data() + from, count * sizeof(std::uint32_t)) == 0) {
                    out[k] = RowRun{whole, from};
                    ++shared;
                    break;
                }
        }
        const bool keepWhole = 2 * shared < chunks;
        if (keepWhole) wholes_.push_back(list);
        for (std::size_t k = 0; k < chunks; ++k) {
            if (out[k].rows) continue;
            const std::size_t from = k * chunk, count = std::min(chunk, list->size() - from);
            out[k] = keepWhole ? RowRun{list, from}
                               : RowRun{std::make_shared<const Rows>(list->begin() + static_cast<std::ptrdiff_t>(from),
                                                                     list->begin() + static_cast<std::ptrdiff_t>(from + count)),
                                        0};
        }
        runs_.emplace_back(list, out);
        return out;
    }

    const std::vector<std::int64_t>& rows_;
    std::shared_ptr<const Rows> direct_;
    std::vector<std::pair<std::shared_ptr<const Rows>, std::shared_ptr<const Rows>>> composed_;
    std::vector<std::pair<std::vector<std::uintptr_t>, std::vector<RowRun>>> shapes_;
    std::vector<std::shared_ptr<const Rows>> wholes_;
    std::vector<std::pair<std::shared_ptr<const Rows>, std::vector<RowRun>>> runs_;
    // frame(): each member column's list and its cells laid out for the one row list.
    std::vector<std::pair<Cells, Cells>> framed_;
    std::vector<RowRun> frameRuns_;
};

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
    std::vector<KeyedRow> other = reservedForFilling<KeyedRow>(items.size());
    other.resize(items.size());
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

// The distinct texts met, each kept once in a compact pool, with an index for each. Rows of
// samples, labels and conditions repeat a few names many times, and each distinct text is then
// collated once. Open addressing over a table that grows with the distinct texts, not with the
// rows, so that the look-ups stay in cache.
class DistinctTexts {
public:
    DistinctTexts() : slots_(1024) {}

    static std::uint64_t hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

    // Starts fetching the slot where a look-up of a text of hash `h` begins.
    void prefetch(std::uint64_t h) const { __builtin_prefetch(&slots_[h & (slots_.size() - 1)]); }

    // The index of the text of hash `h`, a new one for a text not met before.
    std::uint32_t add(std::string_view text, std::uint64_t h) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = h & mask;
        for (;; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.id == empty) break;
            if (slot.length == text.size() && std::memcmp(pool_.data() + slot.start, text.data(), text.size()) == 0)
                return slot.id;
        }
        const auto id = static_cast<std::uint32_t>(starts_.size() - 1);
        slots_[at] = Slot{pool_.size(), static_cast<std::uint32_t>(text.size()), id};
        pool_.append(text);
        starts_.push_back(pool_.size());
        if (2 * starts_.size() > slots_.size()) grow();
        return id;
    }

    std::size_t size() const { return starts_.size() - 1; }
    std::string_view text(std::uint32_t id) const {
        return std::string_view(pool_).substr(starts_[id], starts_[id + 1] - starts_[id]);
    }

private:
    static constexpr std::uint32_t empty = 0xFFFFFFFF;
    // Where the text lies in the pool, so that a look-up reads the slot and the text only.
    struct Slot {
        std::size_t start = 0;
        std::uint32_t length = 0;
        std::uint32_t id = empty;
    };

    void grow() {
        std::vector<Slot> larger(slots_.size() * 2);
        const std::size_t mask = larger.size() - 1;
        for (const Slot& slot : slots_) {
            if (slot.id == empty) continue;
            std::size_t at = hash(std::string_view(pool_).substr(slot.start, slot.length)) & mask;
            while (larger[at].id != empty) at = (at + 1) & mask;
            larger[at] = slot;
        }
        slots_.swap(larger);
    }

    std::vector<Slot> slots_;
    std::string pool_;
    std::vector<std::size_t> starts_{0};
};

// The rows of the texts in their natural order (descending when not ascending), rows whose texts
// compare the same in row order: `ids` gives each row's text in `texts`. Each distinct text gets
// its collation key once; the keys are sorted, equal keys share a rank, and one stable counting
// pass by rank places the rows, so the rows cost no text comparison at all.
std::vector<std::int64_t> textOrder(const DistinctTexts& texts, const std::vector<std::uint32_t>& ids,
                                    const std::vector<std::int64_t>& rows, bool ascending) {
    const std::size_t k = texts.size();
    std::string keys;
    std::vector<std::size_t> keyStart(k + 1, 0);
    for (std::size_t i = 0; i < k; ++i) {
        keys += UnicodeText::naturalSortKey(texts.text(static_cast<std::uint32_t>(i)));
        keyStart[i + 1] = keys.size();
    }
    const auto key = [&](std::uint32_t i) {
        return std::string_view(keys).substr(keyStart[i], keyStart[i + 1] - keyStart[i]);
    };
    std::vector<std::uint32_t> byKey(k);
    for (std::size_t i = 0; i < k; ++i) byKey[i] = static_cast<std::uint32_t>(i);
    std::sort(byKey.begin(), byKey.end(), [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
    std::vector<std::uint32_t> rank(k);
    std::uint32_t ranks = 0;
    for (std::size_t i = 0; i < k; ++i) {
        if (i > 0 && key(byKey[i]) != key(byKey[i - 1])) ++ranks;
        rank[byKey[i]] = ranks;
    }
    if (k > 0) ++ranks;
    if (!ascending)
        for (std::uint32_t& r : rank) r = ranks - 1 - r;
    std::vector<std::size_t> start(static_cast<std::size_t>(ranks) + 1, 0);
    for (std::uint32_t id : ids) ++start[rank[id] + 1];
    for (std::size_t r = 0; r < ranks; ++r) start[r + 1] += start[r];
    std::vector<std::int64_t> out = reservedForFilling<std::int64_t>(ids.size());
    out.resize(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) out[start[rank[ids[i]]]++] = rows[i];
    return out;
}

}  // namespace

Worksheet Worksheet::permuted(const std::vector<std::int64_t>& rows) const {
    // Each masked row moves to the last place it takes in the list.
    const MaskMoves masks(columns, rows);

    // A list that keeps every row where it is (a sort of sorted rows) leaves each column that ends
    // in a filled cell exactly as it was: such columns keep sharing their cells.
    bool keepsOrder = rows.size() == rowCount();
    for (std::size_t k = 0; keepsOrder && k < rows.size(); ++k) keepsOrder = rows[k] == static_cast<std::int64_t>(k);
    const auto unchanged = [keepsOrder](const auto& cells) {
        return keepsOrder && (cells.empty() || cells.back().has_value());
    };

    Worksheet out = *this;
    Reordering reordering(rows);
    reordering.frame(columns);
    for (Column& c : out.columns) {
        if (!unchanged(c.values)) c.values = reordering.apply(c.values);
        if (c.texts && !unchanged(*c.texts)) c.texts = reordering.apply(*c.texts);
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
    // Gathered for this call alone.
    const std::vector<std::optional<double>> values = key.values.vector();
    const std::size_t n = rowCount();

    // Three classes in fixed order whatever the direction: numbers, texts, rows with neither.
    // Ties are broken by row, so the order is fully determined and the sort stable. A NaN key
    // would break the strict weak order the sort needs, so a non-finite value counts as none.
    // Numbers sort by a radix sort of their ordered bits (complemented for a descending sort), texts
    // by the ranks of their collation keys (textOrder); both keep the rows' order among equal keys.
    std::vector<KeyedRow> numbers = reservedForFilling<KeyedRow>(n);
    // Room for every row in each list is only address space until rows are put in it: the text
    // lists' pages are not brought in beforehand, as most keys are numbers or most are texts.
    DistinctTexts texts;
    std::vector<std::uint32_t> textIDs;
    std::vector<std::int64_t> textRows;
    textIDs.reserve(n);
    textRows.reserve(n);
    std::vector<std::int64_t> neither;
    for (std::size_t r = 0; r < n; ++r) {
        const auto row = static_cast<std::int64_t>(r);
        if (r < values.size() && values[r] && std::isfinite(*values[r])) {
            const std::uint64_t bits = orderedBits(*values[r]);
            numbers.push_back({ascending ? bits : ~bits, row});
        } else if (key.textPointer(r)) {
            textRows.push_back(row);
        } else {
            neither.push_back(row);
        }
    }
    // Look-ups of the texts' table go in blocks: the slots of a whole block are fetched before the
    // first of them is read, so that their cache misses overlap.
    constexpr std::size_t block = 16;
    std::uint64_t hashes[block];
    for (std::size_t first = 0; first < textRows.size(); first += block) {
        const std::size_t count = std::min(block, textRows.size() - first);
        for (std::size_t i = 0; i < count; ++i) {
            hashes[i] = DistinctTexts::hash(*key.textPointer(static_cast<std::size_t>(textRows[first + i])));
            texts.prefetch(hashes[i]);
        }
        for (std::size_t i = 0; i < count; ++i)
            textIDs.push_back(texts.add(*key.textPointer(static_cast<std::size_t>(textRows[first + i])), hashes[i]));
    }
    radixSort(numbers);
    const std::vector<std::int64_t> byText = textOrder(texts, textIDs, textRows, ascending);

    std::vector<std::int64_t> order = reservedForFilling<std::int64_t>(n);
    for (const auto& entry : numbers) order.push_back(entry.row);
    order.insert(order.end(), byText.begin(), byText.end());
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
