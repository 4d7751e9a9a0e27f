// CowVector: a list whose storage is shared between copies until one of them is edited.
//
// The document is copied on every edit and the undo history keeps whole copies, so column
// cells must not be copied with the document: copying a CowVector costs one reference count.
// An edit of a few cells must not copy the whole list either: a write through set() or resize()
// into a shared list copies only the chunk of chunkSize cells it lands in; the other chunks stay
// shared with the copy it came from (the undo snapshot). Such a list is read cell by cell from its
// chunks; vector(), begin() and end() need the cells in one block and build it once per stored
// value, on first use.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "core/model/ChunkPool.hpp"

namespace lumetrax {

template <class T>
class CowVector {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    // A power of two: a row's chunk is a shift away. 4096 cells of an optional double are 64 KiB,
    // small beside a large column and large enough that the list of chunks stays short.
    static constexpr std::size_t chunkShift = 12;
    static constexpr std::size_t chunkSize = std::size_t{1} << chunkShift;

    CowVector() = default;
    CowVector(std::vector<T> items) : storage_(Node::make(std::make_shared<std::vector<T>>(std::move(items)))) {}
    CowVector(std::initializer_list<T> items) : storage_(Node::make(std::make_shared<std::vector<T>>(items))) {}

    const std::vector<T>& vector() const {
        if (!storage_) return emptyVector();
        return storage_->chunks.empty() ? *storage_->base : storage_->joined();
    }
    operator const std::vector<T>&() const { return vector(); }

    std::size_t size() const { return storage_ ? storage_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t i) const {
        const Node& n = *storage_;
        if (n.chunks.empty()) return (*n.base)[i];
        const auto& chunk = n.chunks[i >> chunkShift];
        return chunk ? (*chunk)[i & (chunkSize - 1)] : (*n.base)[i];
    }
    const T& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return vector().begin(); }
    const_iterator end() const { return vector().end(); }

    // The cells in runs of at most chunkSize, each run contiguous: for scans that should not make
    // one block of an edited list.
    std::size_t chunkCount() const { return (size() + chunkSize - 1) / chunkSize; }
    std::span<const T> chunk(std::size_t k) const { return storage_->span(k); }
    template <class Predicate>
    bool anyOf(Predicate&& predicate) const {
        for (std::size_t k = 0; k < chunkCount(); ++k)
            for (const T& item : chunk(k))
                if (predicate(item)) return true;
        return false;
    }

    // Mutable access to all cells in one block; copies them first when another value still shares
    // them.
    std::vector<T>& edit() {
        Node& n = ownNode();
        if (!n.chunks.empty()) {
            n.base = std::make_shared<std::vector<T>>(n.join());
            n.chunks.clear();
        } else if (n.base.use_count() > 1) {
            n.base = std::make_shared<std::vector<T>>(*n.base);
        }
        return *n.base;
    }

    // One cell, the list growing with empty (value-initialised) cells to reach it. Cells shared
    // with other values are copied one chunk at a time.
    void set(std::size_t i, T item) {
        if (i >= size()) resize(i + 1);
        Node& n = ownNode();
        if (n.chunks.empty()) {
            if (n.base.use_count() == 1) {
                (*n.base)[i] = std::move(item);
                return;
            }
            n.splitIntoChunks();
        }
        auto& chunk = n.chunks[i >> chunkShift];
        if (!chunk || chunk.use_count() > 1) {
            const std::span<const T> cells = n.span(i >> chunkShift);
            chunk = std::make_shared<Chunk>(cells.begin(), cells.end());
        }
        (*chunk)[i & (chunkSize - 1)] = std::move(item);
    }

    // Shortens the list, or lengthens it with empty cells.
    void resize(std::size_t count) {
        const std::size_t old = size();
        if (count == old) return;
        Node& n = ownNode();
        if (n.chunks.empty() && (n.base.use_count() == 1 || old < chunkSize)) {
            // Alone with the cells, or a short list: one block stays one block.
            if (n.base.use_count() > 1) n.base = std::make_shared<std::vector<T>>(*n.base);
            n.base->resize(count);
            return;
        }
        if (count == 0) {
            n.base = std::make_shared<std::vector<T>>();
            n.chunks.clear();
            return;
        }
        if (n.chunks.empty()) n.splitIntoChunks();
        if (count < old) {
            n.chunks.resize(chunksFor(count));
            n.count = count;
            if (n.chunks.empty()) return;
            // A copied last chunk holds exactly its cells; the shared block may run on past them.
            auto& last = n.chunks.back();
            const std::size_t length = count - (n.chunks.size() - 1) * chunkSize;
            if (!last || last->size() == length) return;
            if (last.use_count() == 1) {
                last->resize(length);
            } else {
                last = std::make_shared<Chunk>(last->begin(), last->begin() + static_cast<std::ptrdiff_t>(length));
            }
            return;
        }
        // The old last chunk, when partly filled, and every new one get cells of their own: the
        // shared block past the old end may hold cells a shortening left behind.
        const std::size_t first = old / chunkSize;
        n.chunks.resize(chunksFor(count));
        for (std::size_t k = first; k < n.chunks.size(); ++k) {
            const std::size_t start = k * chunkSize;
            const std::size_t length = std::min(count, start + chunkSize) - start;
            auto& chunk = n.chunks[k];
            if (chunk && chunk.use_count() == 1) {
                chunk->resize(length);
                continue;
            }
            auto cells = std::make_shared<Chunk>();
            cells->reserve(length);
            if (start < old) {
                const T* from = chunk ? chunk->data() : n.base->data() + start;
                cells->insert(cells->end(), from, from + (old - start));
            }
            cells->resize(length);
            chunk = std::move(cells);
        }
        n.count = count;
    }

    bool sharesStorageWith(const CowVector& other) const { return storage_ && storage_ == other.storage_; }

    // Shared storage is equal without a cell-by-cell comparison, chunk by chunk too: change
    // detection over large documents relies on this.
    friend bool operator==(const CowVector& a, const CowVector& b) {
        if (a.storage_ == b.storage_) return true;
        if (a.size() != b.size()) return false;
        for (std::size_t k = 0; k < a.chunkCount(); ++k) {
            const std::span<const T> x = a.chunk(k);
            const std::span<const T> y = b.chunk(k);
            if (x.data() != y.data() && !std::equal(x.begin(), x.end(), y.begin())) return false;
        }
        return true;
    }

private:
    // A chunk copied out of a shared list: every typed value into a large column makes one, so
    // its memory comes from the pool that spares the page faults of fresh memory.
    using Chunk = std::vector<T, ChunkPool::Allocator<T>>;

    static std::size_t chunksFor(std::size_t count) { return (count + chunkSize - 1) / chunkSize; }

    // One stored value of the list: a block of cells, and, once a shared list has been written
    // into, the chunks that differ from that block. A node shared between values never changes,
    // except for the joined block made on first demand.
    struct Node {
        std::shared_ptr<std::vector<T>> base;
        // Empty: base holds exactly the cells. Otherwise one entry per chunk of `count` cells;
        // an empty entry reads its cells from base, which reaches at least that far.
        std::vector<std::shared_ptr<Chunk>> chunks;
        std::size_t count = 0;

        mutable std::mutex joining;
        mutable std::atomic<const std::vector<T>*> joinedView{nullptr};
        mutable std::shared_ptr<std::vector<T>> joinedCells;

        static std::shared_ptr<Node> make(std::shared_ptr<std::vector<T>> cells) {
            auto node = std::make_shared<Node>();
            node->base = std::move(cells);
            return node;
        }

        std::size_t size() const { return chunks.empty() ? base->size() : count; }

        std::span<const T> span(std::size_t k) const {
            const std::size_t start = k * chunkSize;
            const std::size_t length = std::min(size() - start, chunkSize);
            if (!chunks.empty() && chunks[k]) return {chunks[k]->data(), length};
            return {base->data() + start, length};
        }

        std::vector<T> join() const {
            std::vector<T> cells;
            cells.reserve(size());
            for (std::size_t k = 0; k < chunksFor(size()); ++k) {
                const std::span<const T> part = span(k);
                cells.insert(cells.end(), part.begin(), part.end());
            }
            return cells;
        }

        const std::vector<T>& joined() const {
            if (const std::vector<T>* view = joinedView.load(std::memory_order_acquire)) return *view;
            std::lock_guard lock(joining);
            if (!joinedCells) {
                joinedCells = std::make_shared<std::vector<T>>(join());
                joinedView.store(joinedCells.get(), std::memory_order_release);
            }
            return *joinedCells;
        }

        void splitIntoChunks() {
            count = base->size();
            chunks.assign(chunksFor(count), nullptr);
        }
    };

    // The node this value alone holds, made or copied as needed. A copy keeps the chunks it
    // shares, so that comparing it with the value it came from stays a walk over chunks. A joined
    // block already made for a node held by this value alone becomes its cells, so that it is
    // neither made again nor left stale by the write.
    Node& ownNode() {
        if (!storage_) {
            storage_ = Node::make(std::make_shared<std::vector<T>>());
        } else if (storage_.use_count() > 1) {
            const Node& shared = *storage_;
            auto copy = Node::make(shared.base);
            copy->chunks = shared.chunks;
            copy->count = shared.count;
            // Every chunk its own: the block they came from is left to the values still reading it.
            if (!copy->chunks.empty() &&
                std::all_of(copy->chunks.begin(), copy->chunks.end(), [](const auto& c) { return c != nullptr; }))
                copy->base = std::make_shared<std::vector<T>>();
            storage_ = std::move(copy);
        } else if (storage_->joinedView.load(std::memory_order_relaxed)) {
            Node& n = *storage_;
            n.base = std::move(n.joinedCells);
            n.chunks.clear();
            n.joinedView.store(nullptr, std::memory_order_relaxed);
        }
        return *storage_;
    }

    static const std::vector<T>& emptyVector() {
        static const std::vector<T> empty;
        return empty;
    }

    std::shared_ptr<Node> storage_;
};

}  // namespace lumetrax
