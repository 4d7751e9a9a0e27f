// The remembered box summaries: a short list, newest first, of column cells (copies that share
// the cells' storage) with their summaries. Holding the copy is what makes the storage a safe
// key: cells that another value still shares are never changed in place, so a write anywhere
// gives the column new storage, and the remembered summary is simply never found again.
#include "app/render/graph/plots/BoxSummaries.hpp"

#include <algorithm>
#include <mutex>

#include "app/render/graph/renderer/PlotRenderer.hpp"

namespace lumetrax::BoxSummaries {

namespace {

// Few columns are drawn as boxes at once; the cells held keep columns that the document has
// since dropped alive, so the list is short and bounded by cells too.
constexpr std::size_t mostEntries = 16;
constexpr std::size_t mostCells = std::size_t{1} << 25;

struct Entry {
    Cells cells;
    std::shared_ptr<const Summary> summary;
};

struct Memory {
    std::mutex mutex;
    std::vector<Entry> entries;  // newest first
    std::size_t workedOut = 0;
};

Memory& memory() {
    // Never destroyed: drawings on workers may still ask while the program ends.
    static Memory* m = new Memory;
    return *m;
}

// The remembered summary of the cells, moved to the front; none when not remembered.
std::shared_ptr<const Summary> recall(Memory& m, const Cells& cells) {
    auto found = std::find_if(m.entries.begin(), m.entries.end(),
                              [&](const Entry& e) { return e.cells.sharesStorageWith(cells); });
    if (found == m.entries.end()) return nullptr;
    std::rotate(m.entries.begin(), found, found + 1);
    return m.entries.front().summary;
}

void remember(Memory& m, const Cells& cells, std::shared_ptr<const Summary> summary) {
    std::erase_if(m.entries, [&](const Entry& e) { return e.cells.sharesStorageWith(cells); });
    m.entries.insert(m.entries.begin(), Entry{cells, std::move(summary)});
    std::size_t held = 0, kept = 0;
    for (const Entry& e : m.entries) {
        held += e.cells.size();
        // The newest always stays, however large.
        if (kept > 0 && (kept == mostEntries || held > mostCells)) break;
        ++kept;
    }
    m.entries.resize(kept);
}

}  // namespace

std::shared_ptr<const Summary> of(const Cells& cells, std::span<const double> values, bool density) {
    Memory& m = memory();
    std::shared_ptr<const Summary> known;
    {
        std::lock_guard lock(m.mutex);
        known = recall(m, cells);
    }
    if (known && (known->density || !density || !known->stats)) return known;

    // Worked out outside the lock: another drawing may summarise other columns meanwhile.
    auto summary = std::make_shared<Summary>();
    summary->stats = known ? known->stats : BoxStats::make(values);
    if (density && summary->stats) summary->density = PlotRenderer::violinDensity(values, *summary->stats);
    std::lock_guard lock(m.mutex);
    ++m.workedOut;
    remember(m, cells, summary);
    return summary;
}

std::size_t workedOut() {
    Memory& m = memory();
    std::lock_guard lock(m.mutex);
    return m.workedOut;
}

void forget() {
    Memory& m = memory();
    std::lock_guard lock(m.mutex);
    m.entries.clear();
}

}  // namespace lumetrax::BoxSummaries
