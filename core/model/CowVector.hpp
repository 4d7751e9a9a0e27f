// CowVector: a list whose storage is shared between copies until one of them is edited, and whose
// edits keep sharing whatever they did not change.
//
// The document is copied on every edit and the undo history keeps whole copies, so a version must
// hold what its edit changed and share everything else with the version before. The cells lie in
// pieces, each a run of cells in an immutable block that any number of lists (and other pieces of
// the same list) may share:
// - a write into a shared list copies only the run of at most chunkSize cells it lands in;
// - rows inserted or erased split the piece they land in and leave every other piece shared;
// - a list of one value repeated refers to one block of that value (filled());
// - a reordered list (permuted()) is a view of its source through a shared row list: a sort keeps
//   the order of the rows, not a second copy of every column;
// - a list rebuilt from fresh cells (reusing()) keeps every run of the list before that equals
//   them bit for bit.
// Nothing is joined into one block and kept: vector() builds a fresh one for its caller, and
// chunk(k) gives the cells of rows [k·chunkSize, (k+1)·chunkSize) where they lie when one piece
// holds them, else gathered into a buffer the reader holds.
// A number cell (an optional double) is stored as one double, its empty cell a NaN that no
// arithmetic makes (CellStorage): half the memory of the optional, which every version of a large
// worksheet and every import pays. Reads of such a list give cells by value, and chunk(k) decodes.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "core/model/ChunkPool.hpp"

namespace lumetrax {

// Whether two cells are the same bit for bit: NaN equals the same NaN, −0 differs from +0, and an
// empty cell equals only an empty cell. Reused storage must read exactly as the fresh cells would.
template <class T>
bool sameCell(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, std::optional<double>>) {
        if (a.has_value() != b.has_value()) return false;
        return !a || std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b);
    } else if constexpr (std::is_same_v<T, double>) {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    } else {
        return a == b;
    }
}

// How a list stores its cells: an optional double as one double whose empty cell is a signalling
// NaN with a payload of its own (arithmetic only ever makes quiet NaNs, and the cells are moved,
// never computed with, until decoded); every other type as itself. A value with exactly those bits
// is stored as the same NaN made quiet, so that it still reads as a NaN and not as an empty cell.
template <class T>
struct CellStorage {
    using Stored = T;
    static constexpr bool coded = false;
    static const T& encode(const T& cell) { return cell; }
    static const T& decode(const Stored& stored) { return stored; }
};

template <>
struct CellStorage<std::optional<double>> {
    using Stored = double;
    static constexpr bool coded = true;
    static constexpr std::uint64_t emptyBits = 0x7FF4'C31D'0E4D'7E11;
    static constexpr std::uint64_t quietBit = 0x0008'0000'0000'0000;

    static bool isEmpty(double stored) { return std::bit_cast<std::uint64_t>(stored) == emptyBits; }
    static double empty() { return std::bit_cast<double>(emptyBits); }
    static double encode(double value) {
        return std::bit_cast<std::uint64_t>(value) == emptyBits ? std::bit_cast<double>(emptyBits | quietBit) : value;
    }
    static double encode(const std::optional<double>& cell) { return cell ? encode(*cell) : empty(); }
    static std::optional<double> decode(double stored) {
        if (isEmpty(stored)) return std::nullopt;
        return stored;
    }
};

// Where the rows of one grid chunk of a reordered list lie: from `offset` in a shared row list.
struct RowRun {
    std::shared_ptr<const std::vector<std::uint32_t>> rows;
    std::size_t offset = 0;
};

template <class T>
class CowVector {
    struct Node;

public:
    using value_type = T;
    using Coding = CellStorage<T>;
    using Stored = typename Coding::Stored;
    static constexpr bool coded = Coding::coded;
    // What a read gives: the cell where it lies, or for a coded list the cell decoded.
    using Reference = std::conditional_t<coded, T, const T&>;
    // What a coded list's iterator's -> reaches: its decoded cell.
    struct Arrow {
        T cell;
        const T* operator->() const { return &cell; }
    };

    // A power of two: a row's chunk is a shift away. 4096 number cells are 32 KiB, small beside a
    // large column and large enough that the list of chunks stays short.
    static constexpr std::size_t chunkShift = 12;
    static constexpr std::size_t chunkSize = std::size_t{1} << chunkShift;
    // The row-list entry of a row that reads as an empty cell.
    static constexpr std::uint32_t noRow = std::numeric_limits<std::uint32_t>::max();

    CowVector() = default;
    CowVector(std::vector<T> items) {
        if (items.empty()) return;
        if constexpr (coded) {
            storage_ = Node::single(encodeAll(items));
        } else {
            storage_ = Node::single(std::move(items));
        }
    }
    CowVector(std::initializer_list<T> items) : CowVector(std::vector<T>(items)) {}

    // Cells already in their stored form (Coding::encode), taken as they are: readers of large
    // files fill these directly, so that cells are never held in both forms at once.
    static CowVector fromStored(std::vector<Stored> stored) {
        CowVector out;
        if (!stored.empty()) out.storage_ = Node::single(std::move(stored));
        return out;
    }

    // `count` copies of one value, held once.
    static CowVector filled(std::size_t count, const T& value) {
        CowVector out;
        if (count == 0) return out;
        auto node = std::make_shared<Node>();
        node->appendConstant(Coding::encode(value), count);
        node->index();
        out.storage_ = std::move(node);
        return out;
    }

    // Row k is source[rows[offset + k]] for k < length, an empty cell where the entry is noRow or
    // lies past the source's end. The rows are shared by every view made from them.
    static CowVector permuted(const CowVector& source, std::shared_ptr<const std::vector<std::uint32_t>> rows,
                              std::size_t length) {
        std::vector<RowRun> runs;
        length = std::min(length, rows->size());
        for (std::size_t start = 0; start < length; start += chunkSize) runs.push_back({rows, start});
        return permuted(source, runs, length);
    }

    // The rows of grid chunk k read from runs[k]: lists reordered alike but for a few rows share
    // the runs where they agree.
    static CowVector permuted(const CowVector& source, const std::vector<RowRun>& runs, std::size_t length) {
        CowVector out;
        length = std::min(length, runs.size() * chunkSize);
        if (length == 0) return out;
        auto node = std::make_shared<Node>();
        for (std::size_t start = 0, k = 0; start < length; start += chunkSize, ++k) {
            const std::size_t wanted = std::min(chunkSize, length - start);
            const std::size_t held = runs[k].rows->size() > runs[k].offset ? runs[k].rows->size() - runs[k].offset : 0;
            Piece piece;
            piece.length = std::min(wanted, held);
            piece.rows = runs[k].rows;
            piece.rowOffset = runs[k].offset;
            piece.source = source.storage_;
            if (piece.length > 0) node->pieces.push_back(std::move(piece));
            if (held < wanted) break;
        }
        node->index();
        out.storage_ = std::move(node);
        return out;
    }

    // The fresh cells, sharing with `previous` every run whose cells are the same bit for bit: the
    // rows before the first change and after the last (found from either end, so rows inserted or
    // erased in between still leave the rest shared), and between them every chunk that did not
    // change when the length stayed. Runs of one repeated value are held once.
    static CowVector reusing(const CowVector& previous, std::vector<T> fresh) {
        if constexpr (coded) {
            std::vector<Stored> stored = encodeAll(fresh);
            std::vector<T>().swap(fresh);
            return reusingStored(previous, std::move(stored));
        } else {
            return reusingStored(previous, std::move(fresh));
        }
    }

    // reusing() for cells in their stored form.
    static CowVector reusingStored(const CowVector& previous, std::vector<Stored> fresh) {
        const std::size_t n = fresh.size(), m = previous.size();
        if (n == 0) return CowVector();
        const std::size_t common = std::min(n, m);
        std::size_t prefix = 0;
        for (std::size_t k = 0; prefix < common; ++k) {
            const StoredRead part = previous.storage_->read(k * chunkSize, std::min(chunkSize, m - k * chunkSize));
            const std::size_t stop = std::min(part.size(), common - k * chunkSize);
            std::size_t i = 0;
            while (i < stop && sameCell(part[i], fresh[k * chunkSize + i])) ++i;
            prefix = k * chunkSize + i;
            if (i < part.size()) break;
        }
        if (prefix == n && n == m) return previous;
        std::size_t suffix = 0;
        while (suffix < std::min(n, m) - prefix && sameCell(previous.storage_->at(m - 1 - suffix), fresh[n - 1 - suffix])) ++suffix;

        auto node = std::make_shared<Node>();
        if (prefix > 0) previous.storage_->appendSlice(0, prefix, *node);
        const std::size_t end = n - suffix;
        if (n == m) {
            // The same rows: every grid chunk of the middle that did not change stays shared.
            // Changed chunks next to each other are copied as one run, so that a run of one value
            // over many of them is held once.
            std::size_t at = prefix, changedFrom = prefix;
            while (at < end) {
                const std::size_t stop = std::min(end, (at | (chunkSize - 1)) + 1);
                bool same = true;
                for (std::size_t i = at; i < stop && same; ++i) same = sameCell(previous.storage_->at(i), fresh[i]);
                if (same) {
                    if (changedFrom < at) node->appendCopied(fresh.data() + changedFrom, at - changedFrom);
                    previous.storage_->appendSlice(at, stop, *node);
                    changedFrom = stop;
                }
                at = stop;
            }
            if (changedFrom < end) node->appendCopied(fresh.data() + changedFrom, end - changedFrom);
        } else if (prefix < end) {
            node->appendCopied(fresh.data() + prefix, end - prefix);
        }
        if (suffix > 0) previous.storage_->appendSlice(m - suffix, m, *node);
        node->merge();
        node->index();
        CowVector out;
        out.storage_ = std::move(node);
        return out;
    }

    std::size_t size() const { return storage_ ? storage_->count : 0; }
    bool empty() const { return size() == 0; }
    Reference operator[](std::size_t i) const { return Coding::decode(storage_->at(i)); }
    Reference back() const { return (*this)[size() - 1]; }

    // The cells where they lie, when one block holds them all in order (never for a coded list,
    // whose cells lie in their stored form: see storedContiguous()).
    std::optional<std::span<const T>> contiguous() const {
        if (!storage_) return std::span<const T>();
        if constexpr (coded) {
            return std::nullopt;
        } else {
            if (!storage_->flat) return std::nullopt;
            return std::span<const T>(storage_->flat, storage_->count);
        }
    }
    // The stored cells where they lie, when one block holds them all in order.
    std::optional<std::span<const Stored>> storedContiguous() const {
        if (!storage_) return std::span<const Stored>();
        if (!storage_->flat) return std::nullopt;
        return std::span<const Stored>(storage_->flat, storage_->count);
    }

    // All cells in one fresh block, for the caller alone.
    std::vector<T> vector() const {
        std::vector<T> cells;
        cells.reserve(size());
        for (std::size_t k = 0; k < chunkCount(); ++k) {
            const StoredRead part = storedChunk(k);
            for (const Stored& cell : part) cells.push_back(Coding::decode(cell));
        }
        return cells;
    }
    operator std::vector<T>() const { return vector(); }

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<coded, Arrow, const T*>;
        using reference = Reference;

        const_iterator() = default;
        const_iterator(const CowVector* list, std::size_t at) : list_(list), at_(at) {}
        reference operator*() const { return (*list_)[at_]; }
        pointer operator->() const {
            if constexpr (coded)
                return Arrow{(*list_)[at_]};
            else
                return &(*list_)[at_];
        }
        reference operator[](difference_type d) const { return (*list_)[at_ + static_cast<std::size_t>(d)]; }
        const_iterator& operator++() { return ++at_, *this; }
        const_iterator operator++(int) { return const_iterator(list_, at_++); }
        const_iterator& operator--() { return --at_, *this; }
        const_iterator operator--(int) { return const_iterator(list_, at_--); }
        const_iterator& operator+=(difference_type d) { return at_ += static_cast<std::size_t>(d), *this; }
        const_iterator& operator-=(difference_type d) { return at_ -= static_cast<std::size_t>(d), *this; }
        friend const_iterator operator+(const_iterator i, difference_type d) { return i += d; }
        friend const_iterator operator+(difference_type d, const_iterator i) { return i += d; }
        friend const_iterator operator-(const_iterator i, difference_type d) { return i -= d; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

    private:
        const CowVector* list_ = nullptr;
        std::size_t at_ = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    // The cells of one grid chunk, contiguous: where they lie when one piece holds them all, else
    // a copy this value holds (always, decoded, for a coded list). Keep it while reading its cells.
    class ChunkRead {
    public:
        ChunkRead() = default;
        explicit ChunkRead(std::span<const T> cells) : cells_(cells), place_(cells.data()) {}
        explicit ChunkRead(std::vector<T> own, const void* place = nullptr)
            : own_(std::move(own)), cells_(own_), place_(place) {}
        ChunkRead(const ChunkRead&) = delete;
        ChunkRead& operator=(const ChunkRead&) = delete;
        ChunkRead(ChunkRead&& other) noexcept { *this = std::move(other); }
        ChunkRead& operator=(ChunkRead&& other) noexcept {
            const bool owned = !other.own_.empty() && other.cells_.data() == other.own_.data();
            own_ = std::move(other.own_);
            cells_ = owned ? std::span<const T>(own_) : other.cells_;
            place_ = other.place_;
            other.cells_ = {};
            other.place_ = nullptr;
            return *this;
        }

        const T* data() const& { return cells_.data(); }
        // On a read about to end: where the cells lie in the list, none when they were gathered
        // or decoded (the buffer ends with the read).
        const T* data() && { return !own_.empty() || cells_.empty() ? nullptr : cells_.data(); }
        std::size_t size() const { return cells_.size(); }
        bool empty() const { return cells_.empty(); }
        const T& operator[](std::size_t i) const { return cells_[i]; }
        auto begin() const& { return cells_.begin(); }
        auto end() const& { return cells_.end(); }
        std::span<const T> span() const& { return cells_; }
        std::span<const T> first(std::size_t n) const& { return cells_.first(n); }
        operator std::span<const T>() const& { return cells_; }
        // Whether the stored cells were read where they lie (not gathered), and where that is:
        // what tells the blocks of a list apart.
        bool inPlace() const { return place_ != nullptr || cells_.empty(); }
        const void* place() const { return place_; }
        // The bytes the chunk's cells take where they lie.
        std::size_t storedBytes() const { return cells_.size() * sizeof(Stored); }

    private:
        std::vector<T> own_;
        std::span<const T> cells_;
        const void* place_ = nullptr;
    };

    std::size_t chunkCount() const { return (size() + chunkSize - 1) / chunkSize; }
    ChunkRead chunk(std::size_t k) const {
        StoredRead stored = storedChunk(k);
        if constexpr (coded) {
            std::vector<T> cells(stored.size());
            for (std::size_t i = 0; i < stored.size(); ++i) cells[i] = Coding::decode(stored[i]);
            return ChunkRead(std::move(cells), stored.inPlace ? stored.cells : nullptr);
        } else {
            if (stored.inPlace) return ChunkRead(std::span<const T>(stored.cells, stored.size()));
            return ChunkRead(std::move(stored.own));
        }
    }

    // The stored cells of one grid chunk, where they lie or gathered: for readers of many cells
    // that decode them as they go (Coding::isEmpty, Coding::decode).
    struct StoredRead {
        std::vector<Stored> own;
        const Stored* cells = nullptr;
        std::size_t length = 0;
        bool inPlace = true;

        StoredRead() = default;
        StoredRead(const StoredRead&) = delete;
        StoredRead& operator=(const StoredRead&) = delete;
        // A vector keeps its buffer when moved: `cells` stays valid.
        StoredRead(StoredRead&&) noexcept = default;
        StoredRead& operator=(StoredRead&&) noexcept = default;

        std::size_t size() const { return length; }
        bool empty() const { return length == 0; }
        const Stored& operator[](std::size_t i) const { return cells[i]; }
        const Stored* begin() const { return cells; }
        const Stored* end() const { return cells + length; }
        std::span<const Stored> span() const { return {cells, length}; }
    };
    // Where the stored cells of grid chunk k lie when one piece holds them all (else `at` is
    // none), and their bytes: tells the blocks of lists apart without reading a cell.
    struct ChunkPlace {
        const void* at = nullptr;
        std::size_t bytes = 0;
    };
    ChunkPlace chunkPlace(std::size_t k) const {
        const std::size_t start = k * chunkSize;
        const std::size_t length = std::min(size() - start, chunkSize);
        return {storage_->place(start, length), length * sizeof(Stored)};
    }

    StoredRead storedChunk(std::size_t k) const {
        const std::size_t start = k * chunkSize;
        const std::size_t length = std::min(size() - start, chunkSize);
        return storage_->read(start, length);
    }

    template <class Predicate>
    bool anyOf(Predicate&& predicate) const {
        for (std::size_t k = 0; k < chunkCount(); ++k)
            for (const Stored& item : storedChunk(k))
                if (predicate(Coding::decode(item))) return true;
        return false;
    }

    // One cell, the list growing with empty (value-initialised) cells to reach it. Cells shared
    // with other values are copied one chunk at a time.
    void set(std::size_t i, T item) {
        if (i >= size()) resize(i + 1);
        Node& n = ownNode();
        if constexpr (coded)
            *n.writable(i) = Coding::encode(item);
        else
            *n.writable(i) = std::move(item);
    }

    // Shortens the list, or lengthens it with empty cells.
    void resize(std::size_t count) {
        const std::size_t old = size();
        if (count == old) return;
        if (count == 0) {
            storage_.reset();
            return;
        }
        Node& n = ownNode();
        if (count < old) {
            n.cut(count, old);
        } else if (!n.growInPlace(count)) {
            n.appendConstant(emptyCell(), count - old);
            n.index();
        }
    }

    // `count` empty rows before row `at` (at most size()); the pieces after them stay shared.
    void insert(std::size_t at, std::size_t count) {
        if (count == 0) return;
        if (at >= size()) {
            resize(size() + count);
            return;
        }
        Node& n = ownNode();
        const std::size_t p = n.splitAt(at);
        Node added;
        added.appendConstant(emptyCell(), count);
        n.pieces.insert(n.pieces.begin() + static_cast<std::ptrdiff_t>(p), std::make_move_iterator(added.pieces.begin()),
                        std::make_move_iterator(added.pieces.end()));
        n.count += count;
        n.merge();
        n.index();
    }

    // Rows [at, at + count) taken out; the pieces before and after stay shared.
    void erase(std::size_t at, std::size_t count) {
        if (count == 0 || at >= size()) return;
        count = std::min(count, size() - at);
        if (count == size()) {
            storage_.reset();
            return;
        }
        Node& n = ownNode();
        const std::size_t first = n.splitAt(at);
        const std::size_t last = n.splitAt(at + count);
        n.pieces.erase(n.pieces.begin() + static_cast<std::ptrdiff_t>(first),
                       n.pieces.begin() + static_cast<std::ptrdiff_t>(last));
        n.count -= count;
        n.merge();
        n.index();
    }

    // When this list is wholly a view made by permuted() (its first `size()` rows, unchanged): the
    // list it reads and its row list, so that a view of this view can read that list directly.
    struct View {
        CowVector source;
        std::shared_ptr<const std::vector<std::uint32_t>> rows;
    };
    std::optional<View> view() const {
        if (!storage_ || storage_->pieces.empty()) return std::nullopt;
        const Node& n = *storage_;
        const Piece& first = n.pieces.front();
        if (first.cells) return std::nullopt;
        for (std::size_t p = 0; p < n.pieces.size(); ++p) {
            const Piece& piece = n.pieces[p];
            if (piece.cells || piece.rows != first.rows || piece.source != first.source ||
                piece.rowOffset != n.starts[p])
                return std::nullopt;
        }
        View out;
        out.source.storage_ = std::const_pointer_cast<Node>(first.source);
        out.rows = first.rows;
        return out;
    }

    bool sharesStorageWith(const CowVector& other) const { return storage_ && storage_ == other.storage_; }

    // Every block of cells and of rows this list reads, once per piece that reads it: `visit(id,
    // bytes)` with the block's identity and its full size. Counting each identity once over many
    // lists gives the memory they hold together.
    template <class Visit>
    void forEachBlock(Visit&& visit) const {
        if (storage_) storage_->forEachBlock(visit);
    }

    // How many levels of views a read of this list walks: 0 where every cell lies in a plain block.
    std::size_t viewDepth() const { return storage_ ? storage_->viewDepth() : 0; }

    // This list as one view over plain blocks: a list of the plain pieces its rows read (those of
    // the lists its views read included, shared, not copied) and a row list into it (none when
    // `withRows` is false: the caller has the list of a list of the same foldShape()). Nothing
    // when the list reads no view, or when the list of pieces would be too long for a row list to
    // address. A list edited after a sort is partly a view; reordering it through this keeps one
    // level of views however many sorts and edits follow, where a view of it would add one each
    // time.
    std::optional<View> folded(bool withRows = true) const {
        if (!storage_ || storage_->viewDepth() == 0 || size() >= noRow) return std::nullopt;
        const Node& top = *storage_;
        auto base = std::make_shared<Node>();
        // Each plain list the views read comes first, whole and in order, so that its row r is
        // row offset + r of the base: the row lists of two lists of one shape are then the same.
        // Pieces of any other node are placed where first read.
        std::deque<std::pair<const Node*, std::vector<std::size_t>>> placed;
        std::size_t total = 0;
        const auto placedIn = [&](const Node& n) -> std::vector<std::size_t>& {
            for (auto& [node, at] : placed)
                if (node == &n) return at;
            placed.emplace_back(&n, std::vector<std::size_t>(n.pieces.size(), noPlace));
            return placed.back().second;
        };
        const auto place = [&](const Node& n, std::vector<std::size_t>& at, std::size_t p) {
            if (at[p] == noPlace) {
                at[p] = total;
                base->pieces.push_back(n.pieces[p]);
                base->pieces.back().growable = nullptr;
                total += n.pieces[p].length;
            }
            return at[p];
        };
        // Plain lists read whole keep every block they hold alive, cells no row reads any more
        // included: beyond twice the rows, only the pieces read are kept.
        const bool compact = !top.foldsWhole();
        for (const Node* source : top.sources())
            if (!compact && source->viewDepth() == 0) {
                std::vector<std::size_t>& at = placedIn(*source);
                for (std::size_t p = 0; p < source->pieces.size(); ++p) place(*source, at, p);
            }
        std::vector<std::size_t>& topPlaced = placedIn(top);
        for (std::size_t p = 0; p < top.pieces.size(); ++p)
            if (top.pieces[p].cells) place(top, topPlaced, p);
        if (!withRows) {
            if (total >= noRow) return std::nullopt;
            base->index();
            View out;
            out.source.storage_ = std::move(base);
            return out;
        }
        // The base row of row r of node n, through as many views as lie under it.
        const auto resolve = [&](const Node* n, std::size_t r) -> std::size_t {
            for (;;) {
                const std::size_t p = n->locate(r);
                const Piece& piece = n->pieces[p];
                if (piece.cells) return place(*n, placedIn(*n), p) + (r - n->starts[p]);
                const std::uint32_t next = (*piece.rows)[piece.rowOffset + (r - n->starts[p])];
                if (next == noRow || !piece.source || next >= piece.source->count) return noPlace;
                n = piece.source.get();
                r = next;
            }
        };
        auto rows = std::make_shared<std::vector<std::uint32_t>>();
        rows->reserve(size());
        for (std::size_t p = 0; p < top.pieces.size(); ++p) {
            const Piece& piece = top.pieces[p];
            if (piece.cells) {
                // A run copied out of a view by a write is read where the view read it, but for
                // the cells the write changed: lists of columns edited here and there then agree
                // with those of columns not edited but in those rows.
                const Piece* view = nullptr;
                std::size_t from = 0;
                if (!compact && piece.block != emptyBlock().get()) {
                    const auto fits = [&](const Piece& next, std::size_t at) {
                        return !next.cells && at + piece.length <= next.rows->size() && next.source &&
                               next.source->count > 0 && next.source->viewDepth() == 0;
                    };
                    if (p > 0 && fits(top.pieces[p - 1], top.pieces[p - 1].rowOffset + top.pieces[p - 1].length)) {
                        view = &top.pieces[p - 1];
                        from = view->rowOffset + view->length;
                    } else if (p + 1 < top.pieces.size() && top.pieces[p + 1].rowOffset >= piece.length &&
                               fits(top.pieces[p + 1], top.pieces[p + 1].rowOffset - piece.length)) {
                        view = &top.pieces[p + 1];
                        from = view->rowOffset - piece.length;
                    }
                }
                const std::size_t first = topPlaced[p];
                const std::size_t offset = view ? placedIn(*view->source)[0] : 0;
                for (std::size_t j = 0; j < piece.length; ++j) {
                    if (view) {
                        const std::uint32_t r = (*view->rows)[from + j];
                        if (r != noRow && r < view->source->count && sameCell(view->source->at(r), piece.cells.get()[j])) {
                            rows->push_back(entry(offset + r));
                            continue;
                        }
                    }
                    rows->push_back(entry(first + j));
                }
                continue;
            }
            const Node* source = piece.source.get();
            const std::size_t offset =
                !compact && source && source->count > 0 && source->viewDepth() == 0 ? placedIn(*source)[0] : noPlace;
            for (std::size_t j = 0; j < piece.length; ++j) {
                const std::uint32_t r = (*piece.rows)[piece.rowOffset + j];
                if (r == noRow || !source || r >= source->count)
                    rows->push_back(noRow);
                else
                    rows->push_back(entry(offset != noPlace ? offset + r : resolve(source, r)));
            }
            if (total >= noRow) return std::nullopt;
        }
        if (total >= noRow) return std::nullopt;
        base->index();
        View out;
        out.source.storage_ = std::move(base);
        out.rows = std::move(rows);
        return out;
    }

    // What folded()'s row list depends on, so that lists of one shape (every column of a sheet
    // edited alike after a sort) share one: the lengths of the plain lists their views read, and
    // each piece's length and, for a view, its rows. Empty where a view reads a view, whose rows
    // depend on more.
    std::vector<std::uintptr_t> foldShape() const {
        std::vector<std::uintptr_t> shape;
        if (!storage_ || !storage_->foldsWhole()) return shape;
        const std::vector<const Node*> sources = storage_->sources();
        for (const Node* source : sources) {
            if (source->viewDepth() > 0 || source->pieces.empty()) return {};
            shape.push_back(source->count);
        }
        for (const Piece& piece : storage_->pieces) {
            shape.push_back(piece.length);
            // The rows of a run of cells other than empty ones follow its cells (see folded()).
            if (piece.cells && piece.block != emptyBlock().get()) shape.push_back(reinterpret_cast<std::uintptr_t>(piece.block));
            if (piece.cells) continue;
            shape.push_back(reinterpret_cast<std::uintptr_t>(piece.rows.get()));
            shape.push_back(piece.rowOffset);
            shape.push_back(static_cast<std::uintptr_t>(
                std::find(sources.begin(), sources.end(), piece.source.get()) - sources.begin()));
        }
        return shape;
    }

    // Shared storage is equal without a cell-by-cell comparison, piece by piece too: change
    // detection over large documents relies on this (a column edited after a sort is compared
    // with its version before, both mostly views of the same rows).
    friend bool operator==(const CowVector& a, const CowVector& b) {
        if (a.storage_ == b.storage_) return true;
        if (a.size() != b.size()) return false;
        if (a.empty()) return true;
        const Node& x = *a.storage_;
        const Node& y = *b.storage_;
        for (std::size_t row = 0, p = 0, q = 0; row < x.count;) {
            const Piece& u = x.pieces[p];
            const Piece& v = y.pieces[q];
            const std::size_t i = row - x.starts[p], j = row - y.starts[q];
            const std::size_t length = std::min(u.length - i, v.length - j);
            if (!u.readsSameAs(i, v, j)) {
                // Cells compare as cells, not as stored bits (a NaN differs from itself, 0 equals -0).
                const auto same = [](const Stored& c, const Stored& d) { return Coding::decode(c) == Coding::decode(d); };
                if (u.cells && v.cells) {
                    if (!std::equal(u.cells.get() + i, u.cells.get() + i + length, v.cells.get() + j, same)) return false;
                } else {
                    for (std::size_t k = 0; k < length; ++k)
                        if (!same(u.at(i + k), v.at(j + k))) return false;
                }
            }
            row += length;
            if (row >= x.starts[p + 1]) ++p;
            if (row >= y.starts[q + 1]) ++q;
        }
        return true;
    }

private:
    // A block copied for a write or from fresh cells: every typed value into a large column makes
    // one, so a full chunk's memory comes from the pool that spares the page faults of fresh memory.
    using Chunk = std::vector<Stored, ChunkPool::Allocator<Stored>>;

    // A run of cells: `length` cells from `cells` in a shared block, or, in a view, the cells of
    // `source` at the rows from `rows`.
    struct Piece {
        std::shared_ptr<const Stored> cells;
        std::size_t length = 0;
        // The block `cells` points into, when it is a list this value may lengthen in place.
        std::vector<Stored>* growable = nullptr;
        const void* block = nullptr;
        std::size_t blockBytes = 0;
        std::shared_ptr<const std::vector<std::uint32_t>> rows;
        std::size_t rowOffset = 0;
        std::shared_ptr<const Node> source;

        const Stored& at(std::size_t j) const {
            if (cells) return cells.get()[j];
            const std::uint32_t r = (*rows)[rowOffset + j];
            if (r == noRow || !source || r >= source->count) return emptyCell();
            return source->at(r);
        }

        // Whether cells from j of `other` are, cell for cell, the ones from i here.
        bool readsSameAs(std::size_t i, const Piece& other, std::size_t j) const {
            if (cells) return other.cells && cells.get() + i == other.cells.get() + j;
            return !other.cells && rows == other.rows && source == other.source &&
                   rowOffset + i == other.rowOffset + j;
        }

        Piece slice(std::size_t from, std::size_t to) const {
            Piece out = *this;
            out.length = to - from;
            if (cells)
                out.cells = std::shared_ptr<const Stored>(cells, cells.get() + from);
            else
                out.rowOffset += from;
            return out;
        }
    };

    // One stored value of the list. A node shared between values never changes.
    struct Node {
        std::vector<Piece> pieces;
        // starts[p] is the first row of piece p; starts.back() == count.
        std::vector<std::size_t> starts;
        // lookup[k]: the piece that holds row k·chunkSize.
        std::vector<std::uint32_t> lookup;
        std::size_t count = 0;
        // The cells, when one plain piece holds them all: reads go straight there.
        const Stored* flat = nullptr;

        static std::shared_ptr<Node> single(std::vector<Stored> items) {
            auto node = std::make_shared<Node>();
            auto block = std::make_shared<std::vector<Stored>>(std::move(items));
            node->pieces.push_back(plainPiece(block, block->data(), block->size()));
            node->pieces.back().growable = block.get();
            node->index();
            return node;
        }

        template <class Block>
        static Piece plainPiece(const std::shared_ptr<Block>& block, const Stored* first, std::size_t length) {
            Piece piece;
            piece.cells = std::shared_ptr<const Stored>(block, first);
            piece.length = length;
            piece.block = block.get();
            piece.blockBytes = block->capacity() * sizeof(Stored);
            return piece;
        }

        void index() {
            starts.resize(pieces.size() + 1);
            std::size_t at = 0;
            for (std::size_t p = 0; p < pieces.size(); ++p) {
                starts[p] = at;
                at += pieces[p].length;
            }
            starts[pieces.size()] = at;
            count = at;
            lookup.assign((count + chunkSize - 1) / chunkSize, 0);
            std::size_t p = 0;
            for (std::size_t k = 0; k < lookup.size(); ++k) {
                while (starts[p + 1] <= k * chunkSize) ++p;
                lookup[k] = static_cast<std::uint32_t>(p);
            }
            flat = pieces.size() == 1 && pieces[0].cells ? pieces[0].cells.get() : nullptr;
        }

        std::size_t locate(std::size_t i) const {
            std::size_t p = lookup[i >> chunkShift];
            while (starts[p + 1] <= i) ++p;
            return p;
        }

        const Stored& at(std::size_t i) const {
            if (flat) return flat[i];
            const std::size_t p = locate(i);
            return pieces[p].at(i - starts[p]);
        }

        const Stored* place(std::size_t start, std::size_t length) const {
            if (flat) return flat + start;
            const std::size_t p = locate(start);
            const Piece& first = pieces[p];
            const std::size_t offset = start - starts[p];
            return first.cells && offset + length <= first.length ? first.cells.get() + offset : nullptr;
        }

        StoredRead read(std::size_t start, std::size_t length) const {
            StoredRead out;
            out.length = length;
            if (flat) {
                out.cells = flat + start;
                return out;
            }
            std::size_t p = locate(start);
            const Piece& first = pieces[p];
            const std::size_t offset = start - starts[p];
            if (first.cells && offset + length <= first.length) {
                out.cells = first.cells.get() + offset;
                return out;
            }
            std::vector<Stored>& cells = out.own;
            cells.reserve(length);
            for (std::size_t row = start; row < start + length; ++p) {
                const Piece& piece = pieces[p];
                const std::size_t from = row - starts[p];
                const std::size_t to = std::min(piece.length, start + length - starts[p]);
                if (piece.cells) {
                    cells.insert(cells.end(), piece.cells.get() + from, piece.cells.get() + to);
                } else {
                    for (std::size_t j = from; j < to; ++j) cells.push_back(piece.at(j));
                }
                row = starts[p] + to;
            }
            out.cells = cells.data();
            out.inPlace = false;
            return out;
        }

        // Pieces for rows [from, to) of this node appended to `out` (not indexed).
        void appendSlice(std::size_t from, std::size_t to, Node& out) const {
            if (from >= to) return;
            for (std::size_t p = locate(from); p < pieces.size() && starts[p] < to; ++p) {
                const std::size_t a = std::max(from, starts[p]) - starts[p];
                const std::size_t b = std::min(to, starts[p + 1]) - starts[p];
                if (a == 0 && b == pieces[p].length)
                    out.pieces.push_back(pieces[p]);
                else
                    out.pieces.push_back(pieces[p].slice(a, b));
                out.pieces.back().growable = nullptr;
            }
        }

        // Copies of `length` cells in pieces of at most a chunk; a run of one repeated value is
        // held once.
        void appendCopied(const Stored* cells, std::size_t length) {
            for (std::size_t done = 0; done < length;) {
                const std::size_t part = std::min(chunkSize, length - done);
                const Stored* from = cells + done;
                if (part > 1 && std::all_of(from + 1, from + part, [&](const Stored& c) { return sameCell(c, *from); })) {
                    std::size_t run = part;
                    while (done + run < length && sameCell(cells[done + run], *from)) ++run;
                    appendConstant(*from, run);
                    done += run;
                    continue;
                }
                auto block = std::make_shared<Chunk>(from, from + part);
                pieces.push_back(plainPiece(block, block->data(), part));
                done += part;
            }
        }

        // `length` copies of one value: pieces of at most a chunk over one shared block.
        void appendConstant(const Stored& value, std::size_t length) {
            std::shared_ptr<const std::vector<Stored>> block;
            if (sameCell(value, emptyCell())) {
                block = emptyBlock();
            } else {
                block = std::make_shared<std::vector<Stored>>(std::min(length, chunkSize), value);
            }
            for (std::size_t done = 0; done < length;) {
                const std::size_t part = std::min(chunkSize, length - done);
                Piece piece;
                piece.cells = std::shared_ptr<const Stored>(block, block->data());
                piece.length = part;
                piece.block = block.get();
                piece.blockBytes = block->size() * sizeof(Stored);
                pieces.push_back(std::move(piece));
                done += part;
            }
        }

        // Makes a piece boundary at row `at` (at most count) and returns the index of the piece
        // that starts there.
        std::size_t splitAt(std::size_t at) {
            if (at >= count) return pieces.size();
            const std::size_t p = locate(at);
            if (starts[p] == at) return p;
            const Piece whole = pieces[p];
            const std::size_t offset = at - starts[p];
            pieces[p] = whole.slice(0, offset);
            pieces[p].growable = nullptr;
            pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(p) + 1, whole.slice(offset, whole.length));
            pieces[p + 1].growable = nullptr;
            index();
            return p + 1;
        }

        // Shortens to `to` rows.
        void cut(std::size_t to, std::size_t) {
            const std::size_t p = splitAt(to);
            pieces.resize(p);
            index();
        }

        // Lengthens the last piece where it is the whole of a list only this value reads.
        bool growInPlace(std::size_t to) {
            if (pieces.empty()) return false;
            Piece& last = pieces.back();
            if (!last.growable || last.cells.use_count() != 1 || last.cells.get() != last.growable->data() ||
                last.length != last.growable->size())
                return false;
            std::vector<Stored>& cells = *last.growable;
            cells.resize(cells.size() + (to - count), emptyCell());
            last.cells = std::shared_ptr<const Stored>(last.cells, cells.data());
            last.length = cells.size();
            last.blockBytes = cells.capacity() * sizeof(Stored);
            index();
            return true;
        }

        // The cell at row i, made this value's own: a shared run is copied one grid chunk at a
        // time (clipped to its piece), the piece split around the copy.
        Stored* writable(std::size_t i) {
            std::size_t p = locate(i);
            Piece& piece = pieces[p];
            const std::size_t j = i - starts[p];
            if (piece.cells && piece.cells.use_count() == 1) return const_cast<Stored*>(piece.cells.get() + j);
            const std::size_t from = std::max(starts[p], i & ~(chunkSize - 1)) - starts[p];
            const std::size_t to = std::min(starts[p + 1], (i | (chunkSize - 1)) + 1) - starts[p];
            const std::size_t length = to - from;
            const Piece whole = piece;
            std::vector<Piece> parts;
            if (from > 0) parts.push_back(whole.slice(0, from));
            Stored* written = nullptr;
            if (p + 1 == pieces.size() && to == whole.length && length < chunkSize) {
                // The end of the list: a block it can lengthen in place, as cells are appended.
                auto block = std::make_shared<std::vector<Stored>>();
                block->reserve(length);
                for (std::size_t k = from; k < to; ++k) block->push_back(whole.at(k));
                parts.push_back(plainPiece(block, block->data(), length));
                parts.back().growable = block.get();
                written = block->data();
            } else {
                auto block = std::make_shared<Chunk>();
                block->reserve(length);
                for (std::size_t k = from; k < to; ++k) block->push_back(whole.at(k));
                parts.push_back(plainPiece(block, block->data(), length));
                written = block->data();
            }
            if (to < whole.length) parts.push_back(whole.slice(to, whole.length));
            for (Piece& part : parts)
                if (part.cells.get() != written) part.growable = nullptr;
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(p));
            pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(p), parts.begin(), parts.end());
            index();
            return written + (j - from);
        }

        // Rows inserted and erased here and there leave short pieces behind: runs of neighbours
        // shorter than a quarter chunk are copied together once they are many, so that the
        // pieces stay about as many as the chunks.
        void merge() {
            const std::size_t chunks = (count + chunkSize - 1) / chunkSize;
            if (pieces.size() <= 2 * chunks + 16) return;
            std::vector<Piece> out;
            out.reserve(pieces.size());
            for (std::size_t p = 0; p < pieces.size();) {
                std::size_t q = p, total = 0;
                while (q < pieces.size() && pieces[q].length < chunkSize / 4 && total + pieces[q].length <= chunkSize)
                    total += pieces[q++].length;
                if (q - p < 2) {
                    out.push_back(std::move(pieces[p]));
                    ++p;
                    continue;
                }
                auto block = std::make_shared<Chunk>();
                block->reserve(total);
                for (std::size_t r = p; r < q; ++r)
                    for (std::size_t j = 0; j < pieces[r].length; ++j) block->push_back(pieces[r].at(j));
                out.push_back(plainPiece(block, block->data(), total));
                p = q;
            }
            pieces = std::move(out);
        }

        // The distinct lists this node's views read, in the order first read.
        std::vector<const Node*> sources() const {
            std::vector<const Node*> out;
            for (const Piece& piece : pieces)
                if (!piece.cells && piece.source && std::find(out.begin(), out.end(), piece.source.get()) == out.end())
                    out.push_back(piece.source.get());
            return out;
        }

        // Whether folded() may take the plain lists this node's views read whole: they hold at
        // most about twice its rows.
        bool foldsWhole() const {
            std::size_t total = 0;
            for (const Node* source : sources()) total += source->count;
            return total <= 2 * count + chunkSize;
        }

        std::size_t viewDepth() const {
            std::size_t depth = 0;
            const Node* seen = nullptr;
            for (const Piece& piece : pieces) {
                if (piece.cells) continue;
                depth = std::max<std::size_t>(depth, 1);
                if (piece.source && piece.source.get() != seen) depth = std::max(depth, 1 + piece.source->viewDepth());
                seen = piece.source.get();
            }
            return depth;
        }

        template <class Visit>
        void forEachBlock(Visit& visit) const {
            const Node* visited = nullptr;
            for (const Piece& piece : pieces) {
                if (piece.cells) {
                    visit(piece.block, piece.blockBytes);
                } else {
                    visit(static_cast<const void*>(piece.rows.get()), piece.rows->size() * sizeof(std::uint32_t));
                    if (piece.source && piece.source.get() != visited) piece.source->forEachBlock(visit);
                    visited = piece.source.get();
                }
            }
        }
    };

    static constexpr std::size_t noPlace = std::numeric_limits<std::size_t>::max();
    static std::uint32_t entry(std::size_t r) { return r < noRow ? static_cast<std::uint32_t>(r) : noRow; }

    // The stored form of an empty cell.
    static const Stored& emptyCell() {
        static const Stored empty = Coding::encode(T{});
        return empty;
    }

    static std::vector<Stored> encodeAll(const std::vector<T>& cells) {
        std::vector<Stored> stored;
        stored.reserve(cells.size());
        for (const T& cell : cells) stored.push_back(Coding::encode(cell));
        return stored;
    }

    // Empty cells for any list to refer to: lengthening a shared list costs no memory.
    static const std::shared_ptr<const std::vector<Stored>>& emptyBlock() {
        static const auto* block = new std::shared_ptr<const std::vector<Stored>>(
            std::make_shared<const std::vector<Stored>>(chunkSize, emptyCell()));
        return *block;
    }

    // The node this value alone holds, copied (its piece list, not its cells) when shared.
    Node& ownNode() {
        if (!storage_) {
            storage_ = std::make_shared<Node>();
            storage_->index();
        } else if (storage_.use_count() > 1) {
            auto copy = std::make_shared<Node>(*storage_);
            for (Piece& piece : copy->pieces) piece.growable = nullptr;
            storage_ = std::move(copy);
        }
        return *storage_;
    }

    std::shared_ptr<Node> storage_;
};

}  // namespace lumetrax
