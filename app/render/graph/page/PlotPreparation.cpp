// The first phases of a drawing pass: every plot made ready to draw (boxes with their
// statistics, remembered from earlier drawings of the same cells, heat maps with their grid, other kinds with their shifted series, bubble sizes and
// lower fill curves), the hand-over of 3D and special graphs, and the stacking of stacked columns.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <span>

#include "app/render/base/StopCheck.hpp"
#include "app/render/graph/plots/BoxSummaries.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"
#include "core/model/HugePages.hpp"
#include "core/model/OnThreads.hpp"
#include "core/model/RichText.hpp"

namespace lumetrax {

namespace {

void shift(Series& s, const PlotSpec& spec) {
    if (spec.offsetY != 0)
        for (double& y : s.y) y += spec.offsetY;
    if (spec.offsetX && *spec.offsetX != 0)
        for (double& x : s.x) x += *spec.offsetX;
}

// Box k of a plot (from 1), its name and its drawn points all sit at x = k; columns that give no
// box leave no gap.
std::optional<PlotRenderer::Prepared> prepareBoxes(const PlotSpec& spec, const Project& project) {
    const Worksheet* sheet = project.worksheet(spec.worksheetID);
    if (!sheet) return std::nullopt;
    const std::vector<Uuid> ids = spec.boxColumns.value_or(std::vector<Uuid>{spec.yColumnID});

    PlotRenderer::Prepared p;
    p.spec = spec;
    std::vector<PreparedPlot::Box> boxes;
    std::vector<std::string> names;
    for (const Uuid& id : ids) {
        const Column* column = sheet->column(id);
        if (!column) continue;
        // Read chunk by chunk: an edited column is not joined into one block for this. Stretches
        // of chunks are read on a few threads, each writing its finite numbers from its stretch's
        // first row on; the stretches then close up. Every cell is written and the count moves
        // on past the finite ones only: no branch on the data in a loop over millions of cells.
        const Cells& cells = column->values;
        std::vector<double> values = reservedForFilling<double>(cells.size());
        values.resize(cells.size());
        const std::size_t chunks = cells.chunkCount();
        std::vector<std::size_t> chunkStart(chunks + 1, 0);
        for (std::size_t c = 0; c < chunks; ++c) chunkStart[c + 1] = std::min(cells.size(), (c + 1) * Cells::chunkSize);
        const std::size_t threads = threadsFor(cells.size(), std::size_t{1} << 17);
        std::vector<std::size_t> kept(threads, 0);
        // A drawing let go of stops between chunks, on every thread.
        const StopCheck::Shared stop;
        onThreads(threads, [&](std::size_t t) {
            const std::size_t first = chunks * t / threads, last = chunks * (t + 1) / threads;
            double* const out = values.data() + chunkStart[first];
            std::size_t finite = 0;
            for (std::size_t c = first; c < last && !stop.stopped(); ++c)
                // An empty cell is stored as a NaN: it goes with the other values that are not finite.
                for (const double v : cells.storedChunk(c)) {
                    out[finite] = v;
                    finite += std::isfinite(v) ? 1 : 0;
                }
            kept[t] = finite;
        });
        std::vector<std::size_t> starts(threads);
        for (std::size_t t = 0; t < threads; ++t) starts[t] = chunkStart[chunks * t / threads];
        TaskControl::check();
        values.resize(closeUpStretches(values.begin(), starts, kept));
        const std::shared_ptr<const BoxSummaries::Summary> summary =
            BoxSummaries::of(cells, values, spec.kind == PlotKind::violin);
        TaskControl::check();
        if (!summary->stats) continue;
        names.push_back(RichText::plain(column->legendText()));
        boxes.push_back({*summary->stats, std::move(values), summary->density});
    }
    if (boxes.empty()) return std::nullopt;
    // The series holds every box's whisker ends, outliers and (shown) points, box after box: its
    // room is taken once for all, so that no box copies those before it.
    const bool showPoints = spec.showPoints.value_or(false);
    std::size_t total = 0;
    for (const PreparedPlot::Box& box : boxes)
        total += 2 + box.stats.outliers.size() + (showPoints ? box.data.size() : 0);
    p.series.x.reserve(total);
    p.series.y.reserve(total);
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        const double k = static_cast<double>(b + 1);
        const BoxStats& stats = boxes[b].stats;
        auto add = [&](double y) {
            p.series.x.push_back(k);
            p.series.y.push_back(y);
        };
        add(stats.whiskerLow);
        add(stats.whiskerHigh);
        for (std::size_t j = 0; j < stats.outliers.size(); ++j) {
            StopCheck::at(j, StopCheck::values);
            add(stats.outliers[j]);
        }
        if (showPoints)
            for (std::size_t j = 0; j < boxes[b].data.size(); ++j) {
                StopCheck::at(j, StopCheck::values);
                add(boxes[b].data[j]);
            }
    }
    p.series.categories = std::move(names);
    p.boxes = std::move(boxes);
    return p;
}

}  // namespace

bool PlotRenderer::onRight(const PlotSpec& plot) const {
    return graph.useY2 && plot.onRightAxis;
}

std::vector<PlotRenderer::Prepared> PlotRenderer::prepare() const {
    // Every kind but boxes, violins and heat maps keeps its record even with no points: it still
    // has a legend entry and a place in the hit map. Their series are read first, those of several
    // long plots (the columns of a stack, say) each on a thread of its own.
    std::vector<std::size_t> seriesPlots;
    std::size_t rows = 0;
    for (std::size_t i = 0; i < graph.plots.size(); ++i) {
        const PlotSpec& spec = graph.plots[i];
        if (spec.kind == PlotKind::box || spec.kind == PlotKind::violin || spec.kind == PlotKind::heatmap) continue;
        seriesPlots.push_back(i);
        const Worksheet* sheet = project->worksheet(spec.worksheetID);
        const Column* y = sheet ? sheet->column(spec.yColumnID) : nullptr;
        if (y) rows += y->values.size();
    }
    std::vector<Prepared> read(seriesPlots.size());
    auto readOne = [&](std::size_t k) { read[k] = prepareSeries(graph.plots[seriesPlots[k]]); };
    if (seriesPlots.size() > 1 && rows >= seriesReadInParallel) {
        const std::size_t threads = std::min(seriesPlots.size(), threadsFor(rows, seriesReadInParallel / 2));
        onThreads(threads, [&](std::size_t t) {
            for (std::size_t k = t; k < seriesPlots.size(); k += threads) readOne(k);
        });
    } else {
        for (std::size_t k = 0; k < seriesPlots.size(); ++k) readOne(k);
    }

    std::vector<Prepared> prepared;
    prepared.reserve(graph.plots.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < graph.plots.size(); ++i) {
        const PlotSpec& spec = graph.plots[i];
        if (next < seriesPlots.size() && seriesPlots[next] == i) {
            prepared.push_back(std::move(read[next++]));
            continue;
        }
        if (spec.kind == PlotKind::box || spec.kind == PlotKind::violin) {
            if (std::optional<Prepared> p = prepareBoxes(spec, *project)) prepared.push_back(std::move(*p));
            continue;
        }
        std::optional<HeatGrid> grid = heatGrid(spec, *project);
        if (!grid) continue;
        Prepared p;
        p.spec = spec;
        // The two corners feed the data extents.
        p.series.x = {grid->x.front(), grid->x.back()};
        p.series.y = {grid->y.front(), grid->y.back()};
        p.heat = std::move(grid);
        prepared.push_back(std::move(p));
    }
    return prepared;
}

// A plot drawn from its series: the series shifted, with bubble sizes and the lower curve of a
// fill. Reads the project only, so that several run at once.
PlotRenderer::Prepared PlotRenderer::prepareSeries(const PlotSpec& spec) const {
    Prepared p;
    p.spec = spec;
    p.series = project->series(spec);
    shift(p.series, spec);
    if (spec.kind == PlotKind::bubble && spec.sizeColumnID) {
        const Worksheet* sheet = project->worksheet(spec.worksheetID);
        if (const Column* sizes = sheet ? sheet->column(*spec.sizeColumnID) : nullptr) {
            // Read through the chunk of each row, one look-up per chunk (rows mostly come in
            // order), into room advised to use huge pages: a million sizes in fresh small pages
            // cost more in faults than reading them.
            const Cells& cells = sizes->values;
            std::vector<double> out = reservedForFilling<double>(p.series.rows.size());
            Cells::StoredRead chunk;
            std::size_t chunkAt = static_cast<std::size_t>(-1);
            for (std::int64_t r : p.series.rows) {
                double size = 0;
                if (r >= 0 && static_cast<std::size_t>(r) < cells.size()) {
                    const auto row = static_cast<std::size_t>(r);
                    if (row >> Cells::chunkShift != chunkAt) chunkAt = row >> Cells::chunkShift, chunk = cells.storedChunk(chunkAt);
                    // An empty cell is stored as a NaN, which is not finite.
                    const double cell = chunk[row & (Cells::chunkSize - 1)];
                    if (std::isfinite(cell)) size = std::abs(cell);
                }
                out.push_back(size);
            }
            p.sizes = std::move(out);
        }
    }
    if (spec.kind == PlotKind::area && spec.fillToColumnID) {
        Series lower = project->series(spec.worksheetID, spec.xColumnID, *spec.fillToColumnID, std::nullopt,
                                      std::nullopt, false);
        shift(lower, spec);
        p.lower = std::move(lower);
    }
    return p;
}

PlotRenderer::Route PlotRenderer::dispatch(const std::vector<Prepared>& prepared) const {
    Route route;
    // Every plot of the graph counts here, also those preparation left out.
    if (graph.is3D()) {
        route.kind = Route::Kind::threeD;
        return route;
    }
    auto special = [](PlotKind k) {
        return k == PlotKind::pie || k == PlotKind::polar || k == PlotKind::ternary || k == PlotKind::radar;
    };
    for (const Prepared& p : prepared) {
        if (!special(p.spec.kind)) continue;
        route.kind = Route::Kind::special;
        route.special = p.spec.kind;
        break;
    }
    if (route.kind == Route::Kind::special)
        for (std::size_t i = 0; i < prepared.size(); ++i)
            if (prepared[i].spec.kind == route.special) route.records.push_back(i);
    return route;
}

namespace {

// The key of a stack: x values equal to nine decimals share one.
double stackKey(double x) {
    return std::round(x * 1e9) / 1e9;
}

}  // namespace

// Stacked plots of one X column, as the columns of a worksheet stacked together are, with X rising
// to nine decimals: each x's running totals start at zero and take each plot's value in turn, so
// no table of totals is needed and stretches of x are stacked on threads of their own. The same
// sums, in the same order, as stacking through the table.
bool PlotRenderer::stackOfOneX(std::vector<Prepared>& prepared) {
    std::vector<Series*> stacked;
    std::vector<Prepared*> records;
    for (Prepared& p : prepared) {
        if (p.spec.kind != PlotKind::stackedColumn) continue;
        stacked.push_back(&p.series);
        records.push_back(&p);
    }
    if (stacked.empty()) return true;
    const std::vector<double>& x = stacked.front()->x;
    const std::size_t n = std::min(x.size(), stacked.front()->y.size());
    for (const Series* s : stacked)
        if (std::min(s->x.size(), s->y.size()) != n || !std::equal(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n), s->x.begin()))
            return false;
    const auto key = stackKey;
    constexpr std::size_t perThread = 1 << 16;
    std::atomic<bool> rising = n == 0 || std::isfinite(key(x[0]));
    inStretches(n, perThread, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i) {
            const double k = key(x[i]);
            if (!(std::isfinite(k) && k > key(x[i - 1]))) {
                rising = false;
                return;
            }
        }
    });
    if (!rising) return false;
    std::vector<std::vector<double>> bases(stacked.size());
    for (std::vector<double>& b : bases) {
        b = reservedForFilling<double>(n);
        b.resize(n);
    }
    inStretches(n, perThread, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            double up = 0, down = 0;
            for (std::size_t j = 0; j < stacked.size(); ++j) {
                double& y = stacked[j]->y[i];
                double& total = y >= 0 ? up : down;
                bases[j][i] = total;
                y = total + y;
                total = y;
            }
        }
    });
    for (std::size_t j = 0; j < records.size(); ++j) records[j]->stackBase = std::move(bases[j]);
    return true;
}

void PlotRenderer::stack(std::vector<Prepared>& prepared) {
    // Positive parts stack upwards and negative parts downwards, each in plot order; x values
    // equal to nine decimals share a stack.
    const auto key = stackKey;
    if (stackOfOneX(prepared)) return;
    // Plots whose keys all rise, as data with rising X give them, stack by merging each plot's
    // keys into one sorted table; a million points take one pass each. Others stack through a
    // sorted list of every plot's distinct keys, each row finding its totals by a binary search:
    // a tree of a million keys took seconds to build, node by node, and as long to free.
    bool rising = true;
    for (const Prepared& p : prepared) {
        if (p.spec.kind != PlotKind::stackedColumn) continue;
        const std::size_t n = std::min(p.series.x.size(), p.series.y.size());
        for (std::size_t i = 0; i < n && rising; ++i) {
            const double k = key(p.series.x[i]);
            rising = std::isfinite(k) && (i == 0 || k > key(p.series.x[i - 1]));
        }
    }
    struct Stack {
        double key = 0;
        double up = 0;    // running total of the non-negative parts
        double down = 0;  // of the negative parts
    };
    std::vector<Stack> table, merged;
    // Unordered keys: the distinct keys, NaN (equal to no key, so a stack of its own) last.
    std::vector<double> keys;
    std::vector<Stack> totals;
    std::size_t finiteOrInfinite = 0;
    const auto totalsOf = [&](double k) -> Stack& {
        if (std::isnan(k)) return totals.back();
        const auto at = std::lower_bound(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(finiteOrInfinite), k);
        return totals[static_cast<std::size_t>(at - keys.begin())];
    };
    for (Prepared& p : prepared) {
        if (p.spec.kind != PlotKind::stackedColumn) continue;
        Series& s = p.series;
        const std::size_t n = std::min(s.x.size(), s.y.size());
        std::vector<double> bases = reservedForFilling<double>(n);
        // A plot at the very keys of those before it, as plots of one X column are, adds to the
        // table in place.
        bool sameKeys = rising && table.size() == n;
        for (std::size_t i = 0; i < n && sameKeys; ++i) sameKeys = table[i].key == key(s.x[i]);
        if (sameKeys) {
            for (std::size_t i = 0; i < n; ++i) {
                double& total = s.y[i] >= 0 ? table[i].up : table[i].down;
                bases.push_back(total);
                s.y[i] = total + s.y[i];
                total = s.y[i];
            }
        } else if (rising) {
            merged.clear();
            if (merged.capacity() < table.size() + n) merged = reservedForFilling<Stack>(table.size() + n);
            std::size_t t = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const double k = key(s.x[i]);
                while (t < table.size() && table[t].key < k) merged.push_back(table[t++]);
                Stack entry = t < table.size() && table[t].key == k ? table[t++] : Stack{k, 0, 0};
                double& total = s.y[i] >= 0 ? entry.up : entry.down;
                bases.push_back(total);
                s.y[i] = total + s.y[i];
                total = s.y[i];
                merged.push_back(entry);
            }
            merged.insert(merged.end(), table.begin() + static_cast<std::ptrdiff_t>(t), table.end());
            table.swap(merged);
        } else {
            if (totals.empty()) {
                // Plots of one X column (the columns of a worksheet stacked together) hand in
                // their keys once.
                std::vector<const Prepared*> gathered;
                for (const Prepared& q : prepared) {
                    if (q.spec.kind != PlotKind::stackedColumn) continue;
                    const std::size_t m = std::min(q.series.x.size(), q.series.y.size());
                    const auto sameKeys = [&](const Prepared* r) {
                        return std::min(r->series.x.size(), r->series.y.size()) == m &&
                               std::equal(q.series.x.begin(), q.series.x.begin() + static_cast<std::ptrdiff_t>(m),
                                          r->series.x.begin());
                    };
                    if (std::any_of(gathered.begin(), gathered.end(), sameKeys)) continue;
                    gathered.push_back(&q);
                    for (std::size_t i = 0; i < m; ++i) {
                        StopCheck::at(i, StopCheck::values);
                        const double k = key(q.series.x[i]);
                        if (!std::isnan(k)) keys.push_back(k);
                    }
                }
                std::size_t compared = 0;
                std::sort(keys.begin(), keys.end(), StopCheck::checked(std::less<double>(), compared));
                keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
                finiteOrInfinite = keys.size();
                totals.resize(keys.size() + 1);
            }
            for (std::size_t i = 0; i < n; ++i) {
                StopCheck::at(i, StopCheck::values);
                Stack& entry = totalsOf(key(s.x[i]));
                double& total = s.y[i] >= 0 ? entry.up : entry.down;
                bases.push_back(total);
                s.y[i] = total + s.y[i];
                total = s.y[i];
            }
        }
        p.stackBase = std::move(bases);
    }
}

}  // namespace lumetrax
