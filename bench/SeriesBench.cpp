// Project::series over 10^6 rows (numeric X, Y with a sorted mask and some empty cells, a Y-error
// column): time per row (target: under 10 ns) beside a bare pass that copies the same usable
// cells into reserved lists, and the allocations of one call, which should be the result's lists
// only (one each for x, y, rows and error: "allocationsPerCall" 4, "bytesPerRow" about 32).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "core/model/Project.hpp"

namespace {
std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> allocatedBytes{0};

void* counted(std::size_t size) {
    ++allocations;
    allocatedBytes += size;
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(std::size_t size) {
    return counted(size);
}
void* operator new[](std::size_t size) {
    return counted(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace lumetrax;

namespace {

constexpr std::size_t rowCount = 1'000'000;

struct Data {
    Project project;
    Uuid sheet, x, y, error;
};

const Data& data() {
    static const Data d = [] {
        // Keep freed result lists in the heap, as a drawing loop that asks again and again finds
        // them: otherwise every call maps fresh pages and the time measured is the kernel's
        // zeroing of 32 MB, the same for any extraction (run without this to see it).
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        std::vector<std::optional<double>> x(rowCount), y(rowCount), e(rowCount);
        std::vector<std::int64_t> masked;
        for (std::size_t r = 0; r < rowCount; ++r) {
            x[r] = static_cast<double>(r) * 0.01;
            if (r % 97 != 5) y[r] = std::sin(static_cast<double>(r) * 1e-3);
            e[r] = 0.1 - static_cast<double>(r % 3) * 0.1;
            if (r % 1000 == 7) masked.push_back(static_cast<std::int64_t>(r));
        }
        Worksheet w = Worksheet::empty("Big");
        w.columns[0].values = Cells(std::move(x));
        w.columns[1].values = Cells(std::move(y));
        w.columns[1].masked = std::move(masked);
        w.appendColumn(ColumnRole::yError, "", "", Cells(std::move(e)));
        Data out;
        out.sheet = w.id;
        out.x = w.columns[0].id;
        out.y = w.columns[1].id;
        out.error = w.columns[2].id;
        out.project.worksheets.push_back(std::move(w));
        return out;
    }();
    return d;
}

void perRow(benchmark::State& state) {
    state.counters["ns_per_row"] =
        benchmark::Counter(static_cast<double>(rowCount) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Series1e6(benchmark::State& state) {
    const Data& d = data();
    std::size_t before = allocations, beforeBytes = allocatedBytes;
    {
        Series s = d.project.series(d.sheet, d.x, d.y, d.error, std::nullopt, false);
        benchmark::DoNotOptimize(s);
    }
    state.counters["allocationsPerCall"] = static_cast<double>(allocations - before);
    state.counters["bytesPerRow"] = static_cast<double>(allocatedBytes - beforeBytes) / rowCount;
    for (auto _ : state) {
        Series s = d.project.series(d.sheet, d.x, d.y, d.error, std::nullopt, false);
        benchmark::DoNotOptimize(s);
    }
    perRow(state);
}
BENCHMARK(BM_Series1e6)->Unit(benchmark::kMillisecond);

// Baseline: the same cells copied by a bare loop into lists reserved once, no masks, no rules.
void BM_BareCopy1e6(benchmark::State& state) {
    const Worksheet& w = data().project.worksheets[0];
    const auto& xs = w.columns[0].values.vector();
    const auto& ys = w.columns[1].values.vector();
    const auto& es = w.columns[2].values.vector();
    for (auto _ : state) {
        std::vector<double> x, y, e;
        std::vector<std::int64_t> rows;
        x.reserve(ys.size());
        y.reserve(ys.size());
        e.reserve(ys.size());
        rows.reserve(ys.size());
        for (std::size_t r = 0; r < ys.size(); ++r) {
            if (!ys[r] || !xs[r]) continue;
            x.push_back(*xs[r]);
            y.push_back(*ys[r]);
            e.push_back(es[r] ? std::fabs(*es[r]) : 0);
            rows.push_back(static_cast<std::int64_t>(r));
        }
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
        benchmark::DoNotOptimize(e);
        benchmark::DoNotOptimize(rows);
    }
    perRow(state);
}
BENCHMARK(BM_BareCopy1e6)->Unit(benchmark::kMillisecond);

}  // namespace
