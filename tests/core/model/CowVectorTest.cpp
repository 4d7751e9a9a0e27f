// CowVector: writes into shared lists copy one chunk and leave every other holder untouched, at
// chunk boundaries, across lengthening and shortening, checked against plain vectors.
#include <gtest/gtest.h>

#include <algorithm>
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

// Every way of reading the list gives the model's cells.
void expectCells(const Cells& cells, const std::vector<std::optional<double>>& model) {
    ASSERT_EQ(cells.size(), model.size());
    ASSERT_EQ(cells.empty(), model.empty());
    std::vector<std::optional<double>> byCell;
    for (std::size_t i = 0; i < cells.size(); ++i) byCell.push_back(cells[i]);
    EXPECT_EQ(byCell, model);
    std::vector<std::optional<double>> fromChunks;
    for (std::size_t k = 0; k < cells.chunkCount(); ++k) {
        fromChunks.insert(fromChunks.end(), cells.chunk(k).begin(), cells.chunk(k).end());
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
                EXPECT_EQ(edited.chunk(k).data(), snapshot.chunk(k).data()) << k;
            }
        }
        if (c.length >= C && c.row < c.length) {
            for (std::size_t k = c.row / C + 1; k < snapshot.chunkCount(); ++k)
                EXPECT_EQ(edited.chunk(k).data(), snapshot.chunk(k).data()) << k;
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

    // A whole edit of a chunked list gives one block of the same cells, the snapshot unchanged.
    std::vector<std::optional<std::string>>& block = edited.edit();
    ASSERT_EQ(block.size(), C + 1);
    block[0] = "first";
    EXPECT_EQ(edited[0], "first");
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
    std::vector<void*> blocks;
    for (int i = 0; i < 32 * 12; ++i) {
        blocks.push_back(ChunkPool::allocate());
        std::fill_n(static_cast<unsigned char*>(blocks.back()), ChunkPool::blockBytes, static_cast<unsigned char>(i));
    }
    // 32 blocks to a slab.
    EXPECT_GE(ChunkPool::usage().slabs * 32, ChunkPool::usage().blocksInUse);
    for (std::size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(static_cast<unsigned char*>(blocks[i])[ChunkPool::blockBytes - 1], static_cast<unsigned char>(i));
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(4));
    for (void* block : blocks) ChunkPool::release(block);
    EXPECT_EQ(ChunkPool::usage().blocksInUse, start.blocksInUse);
    EXPECT_LE(ChunkPool::usage().slabs, start.slabs + 4);
}

}  // namespace cow_vector_test
