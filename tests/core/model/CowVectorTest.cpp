// CowVector: writes into shared lists copy one chunk and leave every other holder untouched, at
// chunk boundaries, across lengthening and shortening, checked against plain vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/model/ChunkPool.hpp"
#include "core/model/Column.hpp"

namespace cow_vector_test {

using namespace lumetrax;

namespace {

constexpr std::size_t C = Cells::chunkSize;

std::vector<std::optional<double>> ramp(std::size_t n) {
    std::vector<std::optional<double>> cells(n);
    for (std::size_t i = 0; i < n; ++i) cells[i] = static_cast<double>(i);
    return cells;
}

// Where the cells of chunk k lie (none when they lie in parts).
const void* where(const Cells& cells, std::size_t k) { return cells.chunkPlace(k).at; }

// Every way of reading the list gives the model's cells.
void expectCells(const Cells& cells, const std::vector<std::optional<double>>& model) {
    ASSERT_EQ(cells.size(), model.size());
    ASSERT_EQ(cells.empty(), model.empty());
    std::vector<std::optional<double>> byCell;
    for (std::size_t i = 0; i < cells.size(); ++i) byCell.push_back(cells[i]);
    EXPECT_EQ(byCell, model);
    std::vector<std::optional<double>> fromChunks;
    for (std::size_t k = 0; k < cells.chunkCount(); ++k) {
        const Cells::ChunkRead part = cells.chunk(k);
        fromChunks.insert(fromChunks.end(), part.begin(), part.end());
    }
    EXPECT_EQ(fromChunks, model);
    EXPECT_EQ(cells.vector(), model);
    EXPECT_EQ(std::vector<std::optional<double>>(cells.begin(), cells.end()), model);
    EXPECT_TRUE(cells == Cells(model));
    if (!model.empty()) {
        EXPECT_EQ(cells.back(), model.back());
    }
}

}  // namespace

TEST(CowVector, AWriteIntoASharedListCopiesOnlyItsChunk) {
    struct Case {
        std::size_t length, row;
    };
    // First and last cell of a chunk, the last cell of a partly filled chunk, one and many past
    // the end of a list ending inside a chunk and of one ending on a chunk boundary.
    const std::vector<Case> cases{{3 * C + 5, 0},     {3 * C + 5, C - 1},     {3 * C + 5, C},
                                  {3 * C + 5, 3 * C + 4}, {3 * C + 5, 3 * C + 5}, {3 * C + 5, 5 * C + 2},
                                  {2 * C, 2 * C},     {2 * C, 2 * C - 1},     {10, 3 * C}};
    for (const Case& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length) + " row " + std::to_string(c.row));
        const std::vector<std::optional<double>> before = ramp(c.length);
        const Cells snapshot(before);
        Cells edited = snapshot;
        edited.set(c.row, -1.0);

        std::vector<std::optional<double>> after = before;
        if (after.size() <= c.row) after.resize(c.row + 1);
        after[c.row] = -1.0;
        expectCells(edited, after);
        expectCells(snapshot, before);
        EXPECT_FALSE(edited == snapshot);

        // The chunks before the written one are still the snapshot's own cells.
        for (std::size_t k = 0; k < snapshot.chunkCount() && k < c.row / C; ++k) {
            if (snapshot.chunk(k).size() == C) {
                EXPECT_EQ(where(edited, k), where(snapshot, k)) << k;
            }
        }
        if (c.length >= C && c.row < c.length) {
            for (std::size_t k = c.row / C + 1; k < snapshot.chunkCount(); ++k)
                EXPECT_EQ(where(edited, k), where(snapshot, k)) << k;
        }

        // Written back, the list equals the snapshot again, chunk by chunk.
        Cells restored = edited;
        restored.set(c.row, c.row < c.length ? before[c.row] : std::nullopt);
        trimEmptyTail(restored);
        expectCells(restored, before);
        EXPECT_TRUE(restored == snapshot);
        expectCells(edited, after);
    }
}

// Random writes, lengthenings and shortenings on copies of copies, each against a plain vector; at
// the end every copy still holds what it held when the next was taken from it.
TEST(CowVector, CopiesOfCopiesFollowPlainVectors) {
    std::mt19937 rng(11);
    std::vector<Cells> lists{Cells(ramp(2 * C + 100))};
    std::vector<std::vector<std::optional<double>>> models{ramp(2 * C + 100)};
    for (int step = 0; step < 120; ++step) {
        const std::size_t from = std::uniform_int_distribution<std::size_t>(0, lists.size() - 1)(rng);
        Cells list = lists[from];
        auto model = models[from];
        // The block joined for a whole read of a shared list must not go stale for its holders.
        if (step % 7 == 0) (void)list.vector();
        const int what = std::uniform_int_distribution<int>(0, 9)(rng);
        const std::size_t limit = 3 * C;
        if (what < 6) {
            const std::size_t row = std::uniform_int_distribution<std::size_t>(0, limit)(rng);
            const std::optional<double> value =
                what == 0 ? std::nullopt : std::optional<double>(static_cast<double>(step) + 0.5);
            list.set(row, value);
            if (model.size() <= row) model.resize(row + 1);
            model[row] = value;
        } else if (what < 9) {
            const std::size_t length = std::uniform_int_distribution<std::size_t>(0, limit)(rng);
            list.resize(length);
            model.resize(length);
        } else {
            trimEmptyTail(list);
            while (!model.empty() && !model.back()) model.pop_back();
        }
        // Several writes into the same value: the chunks it already owns are written in place,
        // and a block joined for it alone becomes its cells.
        if (step % 5 == 0) (void)list.vector();
        const std::size_t row = std::uniform_int_distribution<std::size_t>(0, limit)(rng);
        list.set(row, 7.0);
        if (model.size() <= row) model.resize(row + 1);
        model[row] = 7.0;
        lists.push_back(list);
        models.push_back(model);
    }
    for (std::size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE("list " + std::to_string(i));
        expectCells(lists[i], models[i]);
    }
}

TEST(CowVector, TextCellsAndWholeEdits) {
    const std::vector<std::optional<std::string>> words(C + 3, std::string("w"));
    const TextCells snapshot(words);
    TextCells edited = snapshot;
    edited.set(C + 1, std::nullopt);
    edited.set(C + 2, std::nullopt);
    trimEmptyTail(edited);
    ASSERT_EQ(edited.size(), C + 1);
    EXPECT_EQ(snapshot.size(), C + 3);
    EXPECT_EQ(snapshot[C + 2], "w");
    EXPECT_TRUE(edited.anyOf([](const auto& t) { return t && *t == "w"; }));
    EXPECT_FALSE(edited.anyOf([](const auto& t) { return !t; }));

    // A whole rebuild of a chunked list keeps what did not change, the snapshot unchanged.
    std::vector<std::optional<std::string>> block = edited.vector();
    ASSERT_EQ(block.size(), C + 1);
    block[0] = "first";
    edited = TextCells::reusing(edited, std::move(block));
    EXPECT_EQ(edited[0], "first");
    EXPECT_EQ(edited[C], "w");
    EXPECT_EQ(snapshot[0], "w");

    TextCells cleared = snapshot;
    cleared.resize(0);
    EXPECT_TRUE(cleared.empty());
    EXPECT_TRUE(cleared.vector().empty());
    EXPECT_EQ(snapshot.size(), C + 3);
}

// The chunk a write copies out of a shared list comes from the chunk pool and goes back to it when
// the last list holding it is gone; slabs emptied beyond the few kept go back to the system.
TEST(CowVector, CopiedChunksComeFromThePool) {
    const ChunkPool::Usage start = ChunkPool::usage();
    {
        const Cells snapshot(ramp(4 * C));
        std::vector<Cells> edits;
        for (std::size_t k = 0; k < 4; ++k) {
            edits.push_back(snapshot);
            edits.back().set(k * C + 7, -1.0);
            expectCells(snapshot, ramp(4 * C));
        }
        EXPECT_EQ(ChunkPool::usage().blocksInUse, start.blocksInUse + 4);
        for (std::size_t k = 0; k < 4; ++k) {
            std::vector<std::optional<double>> model = ramp(4 * C);
            model[k * C + 7] = -1.0;
            expectCells(edits[k], model);
        }
    }
    EXPECT_EQ(ChunkPool::usage().blocksInUse, start.blocksInUse);

    // Blocks of many slabs, each written in full, released in a shuffled order.
    constexpr std::size_t perSlab = (std::size_t{2} << 20) / ChunkPool::blockBytes;  // 2 MiB slabs
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < perSlab * 12; ++i) {
        blocks.push_back(ChunkPool::allocate());
        std::fill_n(static_cast<unsigned char*>(blocks.back()), ChunkPool::blockBytes, static_cast<unsigned char>(i));
    }
    EXPECT_GE(ChunkPool::usage().slabs * perSlab, ChunkPool::usage().blocksInUse);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(static_cast<unsigned char*>(blocks[i])[ChunkPool::blockBytes - 1], static_cast<unsigned char>(i));
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(4));
    for (void* block : blocks) ChunkPool::release(block);
    EXPECT_EQ(ChunkPool::usage().blocksInUse, start.blocksInUse);
    EXPECT_LE(ChunkPool::usage().slabs, start.slabs + 4);
}

}  // namespace cow_vector_test

namespace cow_vector_test {

using namespace lumetrax;

namespace {

using Model = std::vector<std::optional<double>>;

// A cell drawn from a few kinds: empty, NaN of two payloads, ±0, ordinary numbers and one value
// repeated, so that bitwise sameness and runs of one value are both met.
std::optional<double> drawCell(std::mt19937& rng) {
    switch (std::uniform_int_distribution<int>(0, 7)(rng)) {
        case 0:
            return std::nullopt;
        case 1:
            return std::numeric_limits<double>::quiet_NaN();
        case 2:
            return -std::numeric_limits<double>::quiet_NaN();
        case 3:
            return -0.0;
        case 4:
            return 0.0;
        case 5:
            return 5.0;
        default:
            return std::uniform_real_distribution<double>(-1, 1)(rng);
    }
}

bool sameCells(const Cells& cells, const Model& model) {
    if (cells.size() != model.size()) return false;
    for (std::size_t i = 0; i < model.size(); ++i)
        if (!sameCell(cells[i], model[i])) return false;
    for (std::size_t k = 0; k < cells.chunkCount(); ++k) {
        const Cells::ChunkRead part = cells.chunk(k);
        for (std::size_t j = 0; j < part.size(); ++j)
            if (!sameCell(part[j], model[k * C + j])) return false;
    }
    return true;
}

// The bytes of the blocks the lists read, each block once.
std::size_t heldBytes(const std::vector<const Cells*>& lists) {
    std::set<const void*> seen;
    std::size_t bytes = 0;
    for (const Cells* list : lists)
        list->forEachBlock([&](const void* block, std::size_t size) {
            if (seen.insert(block).second) bytes += size;
        });
    return bytes;
}

}  // namespace

// Every storage form (one value held once, pieces left by rows inserted and erased, views of a
// reordering, lists rebuilt from fresh cells) under random sequences of every operation, each on a
// copy of an earlier list, against plain vectors; at the end every list still reads as its model,
// so that no operation changed a list it was copied from.
TEST(CowVector, StorageFormsFollowPlainVectors) {
    struct Case {
        const char* name;
        unsigned seed;
        std::size_t rows;
    };
    const std::vector<Case> cases{{"short", 3, 40}, {"chunks", 5, 3 * C + 17}, {"few chunks", 8, 2 * C}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(c.seed);
        Model first(c.rows);
        for (auto& cell : first) cell = drawCell(rng);
        std::vector<Cells> lists{Cells(first)};
        std::vector<Model> models{first};
        for (int step = 0; step < 160; ++step) {
            const std::size_t from = std::uniform_int_distribution<std::size_t>(0, lists.size() - 1)(rng);
            Cells list = lists[from];
            Model model = models[from];
            const std::size_t n = model.size();
            const auto row = [&](std::size_t limit) { return std::uniform_int_distribution<std::size_t>(0, limit)(rng); };
            const int what = std::uniform_int_distribution<int>(0, 8)(rng);
            if (what == 0) {  // one value held once
                const std::size_t count = row(3 * C);
                const std::optional<double> value = drawCell(rng);
                list = Cells::filled(count, value);
                model.assign(count, value);
            } else if (what == 1 && n > 0) {  // rows inserted
                const std::size_t at = row(n), count = 1 + row(C / 2);
                list.insert(at, count);
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), count, std::nullopt);
            } else if (what == 2 && n > 0) {  // rows erased
                const std::size_t at = row(n - 1), count = 1 + row(std::min<std::size_t>(n - at - 1, C));
                list.erase(at, count);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(at),
                            model.begin() + static_cast<std::ptrdiff_t>(at + count));
            } else if (what == 3) {  // a reordering, some rows left out, repeated or past the end
                std::vector<std::uint32_t> order(n + row(20));
                for (auto& r : order) {
                    const std::size_t pick = row(n + 3);
                    r = pick == n + 3 ? Cells::noRow : static_cast<std::uint32_t>(pick);
                }
                const std::size_t length = row(order.size());
                Model reordered(length);
                for (std::size_t k = 0; k < length; ++k)
                    if (order[k] < n) reordered[k] = model[order[k]];
                list = Cells::permuted(list, std::make_shared<const std::vector<std::uint32_t>>(std::move(order)),
                                       length);
                model = std::move(reordered);
            } else if (what == 4) {  // rebuilt from fresh cells: a block written, rows spliced
                Model fresh = model;
                const std::size_t at = row(fresh.size());
                if (rng() % 2) {
                    for (std::size_t k = at; k < std::min(fresh.size(), at + row(C)); ++k) fresh[k] = drawCell(rng);
                } else {
                    fresh.insert(fresh.begin() + static_cast<std::ptrdiff_t>(at), row(10), 5.0);
                }
                list = Cells::reusing(list, fresh);
                model = std::move(fresh);
            } else if (what == 5) {
                const std::size_t length = row(3 * C);
                list.resize(length);
                model.resize(length);
            } else {
                const std::size_t at = row(n + 5);
                const std::optional<double> value = drawCell(rng);
                list.set(at, value);
                if (model.size() <= at) model.resize(at + 1);
                model[at] = value;
            }
            ASSERT_TRUE(sameCells(list, model)) << "step " << step << " operation " << what;
            lists.push_back(list);
            models.push_back(model);
        }
        for (std::size_t i = 0; i < lists.size(); ++i) EXPECT_TRUE(sameCells(lists[i], models[i])) << "list " << i;
        for (std::size_t i = 1; i < lists.size(); ++i) EXPECT_EQ(lists[i] == lists[i - 1], models[i] == models[i - 1]);
    }
}

// What each form holds beside the list it came from: one chunk for a write, a run of one value
// once (made so or rebuilt so), the touched chunks for rows inserted or erased, the row list for a
// reordering, and the changed chunk for a list rebuilt with one cell changed.
TEST(CowVector, EachFormHoldsWhatChanged) {
    const std::size_t n = 40 * C;
    const Cells before(ramp(n));
    const std::size_t base = heldBytes({&before});
    const std::size_t cell = sizeof(Cells::Stored);
    static_assert(sizeof(Cells::Stored) == 8, "a number cell is one double");
    const auto added = [&](const Cells& after) { return heldBytes({&before, &after}) - base; };

    Cells written = before;
    written.set(5 * C + 3, -1.0);
    EXPECT_EQ(added(written), C * cell);

    const Cells constant = Cells::filled(n, 2.5);
    EXPECT_LE(heldBytes({&constant}), C * cell);
    EXPECT_EQ(constant[n - 1], 2.5);

    Cells inserted = before;
    inserted.insert(7 * C + 11, 100);
    inserted.erase(20 * C + 5, 100);
    EXPECT_LE(added(inserted), C * cell);  // empty rows inserted read a block every list shares
    EXPECT_EQ(inserted.size(), n);

    Model spliced = ramp(n);
    spliced.insert(spliced.begin() + 9 * C, 100, 7.25);
    const Cells rebuilt = Cells::reusing(before, spliced);
    EXPECT_LE(added(rebuilt), 100 * cell);
    EXPECT_TRUE(sameCells(rebuilt, spliced));
    Model shortened = ramp(n);
    shortened.erase(shortened.begin() + 30 * C, shortened.begin() + 30 * C + 100);
    EXPECT_EQ(added(Cells::reusing(before, shortened)), 0u);
    Model pasted = ramp(n);
    for (std::size_t i = 3; i < 3 + 100; ++i) pasted[i] = -1.0;
    pasted[20 * C] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_LE(added(Cells::reusing(before, pasted)), 2 * C * cell);
    // A rebuild that fills the list, or all but one chunk of it, with one value holds that value
    // once: changed chunks next to each other are one run.
    const Model refill(n, 4.0);
    EXPECT_LE(added(Cells::reusing(before, refill)), C * cell);
    EXPECT_TRUE(sameCells(Cells::reusing(before, refill), refill));
    Model refillAround = refill;
    for (std::size_t i = 17 * C; i < 18 * C; ++i) refillAround[i] = before[i];
    const Cells around = Cells::reusing(before, refillAround);
    EXPECT_LE(added(around), 2 * C * cell);
    EXPECT_TRUE(sameCells(around, refillAround));

    std::vector<std::uint32_t> reversed(n);
    for (std::size_t i = 0; i < n; ++i) reversed[i] = static_cast<std::uint32_t>(n - 1 - i);
    const Cells view =
        Cells::permuted(before, std::make_shared<const std::vector<std::uint32_t>>(std::move(reversed)), n);
    EXPECT_EQ(added(view), n * sizeof(std::uint32_t));
    EXPECT_EQ(view[0], static_cast<double>(n - 1));
    EXPECT_TRUE(view.view().has_value());

    // An unchanged rebuild is the list itself.
    EXPECT_TRUE(Cells::reusing(before, ramp(n)).sharesStorageWith(before));
}

// A number cell is held as one double whose empty cell is a NaN of its own: every value reads back
// bit for bit whichever way it went in (a NaN with those very bits reads as a NaN), and no value
// reads as empty.
TEST(CowVector, NumberCellsReadBackBitForBit) {
    const std::uint64_t emptyBits = Cells::Coding::emptyBits;
    const std::vector<std::optional<double>> cells{
        std::nullopt,
        0.0,
        -0.0,
        1.5,
        -1e308,
        std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
        -std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::signaling_NaN(),
        std::bit_cast<double>(emptyBits ^ 1),
        std::bit_cast<double>(emptyBits | (std::uint64_t{1} << 63)),
        std::bit_cast<double>(emptyBits),
    };
    // What each cell reads as: itself, but the value with the empty cell's bits, which reads as
    // that NaN made quiet.
    std::vector<std::optional<double>> expected = cells;
    expected.back() = std::bit_cast<double>(emptyBits | Cells::Coding::quietBit);
    const auto same = [](const std::optional<double>& a, const std::optional<double>& b) { return sameCell(a, b); };

    const Cells made(cells);
    Cells written;
    for (std::size_t i = 0; i < cells.size(); ++i) written.set(2 * C + 7 * i, cells[i]);
    const Cells rebuilt = Cells::reusing(Cells(ramp(cells.size())), cells);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        EXPECT_TRUE(same(made[i], expected[i])) << i;
        EXPECT_TRUE(same(made.chunk(0)[i], expected[i])) << i;
        EXPECT_TRUE(same(written[2 * C + 7 * i], expected[i])) << i;
        EXPECT_TRUE(same(rebuilt[i], expected[i])) << i;
        EXPECT_TRUE(same(Cells::filled(3 * C, cells[i])[3 * C - 1], expected[i])) << i;
        EXPECT_TRUE(same(Cells::fromStored({Cells::Coding::encode(cells[i])})[0], expected[i])) << i;
    }
    // Cells grown, inserted or skipped over are empty, not zero.
    EXPECT_FALSE(written[0].has_value());
    EXPECT_FALSE(written[2 * C + 1].has_value());
    Cells grown = made;
    grown.resize(5 * C);
    grown.insert(3, 2);
    EXPECT_FALSE(grown[3].has_value());
    EXPECT_FALSE(grown[4].has_value());
    EXPECT_FALSE(grown[5 * C].has_value());
    EXPECT_TRUE(same(grown[2], expected[2]));
    // Lists compare as cells do: an empty cell equals an empty cell, 0 equals -0, a NaN nothing.
    EXPECT_TRUE(Cells({std::nullopt, 0.0}) == Cells({std::nullopt, -0.0}));
    EXPECT_FALSE(Cells({std::nullopt, 1.0}) == Cells({0.0, 1.0}));
    EXPECT_FALSE(Cells({std::numeric_limits<double>::quiet_NaN()}) == Cells({std::numeric_limits<double>::quiet_NaN()}));
}

}  // namespace cow_vector_test
