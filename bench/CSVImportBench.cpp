// CSVParser::parse end to end on two large numeric files: 10^6 rows x 3 columns with semicolons
// and decimal commas (about 30 MB), and 10^6 rows x 10 columns with commas. Reported beside a bare
// std::from_chars pass over the same bytes in the same run (target: at least 100 MB/s), with the
// peak memory the import allocates (target: below 3x the file size plus the cells).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <new>
#include <random>
#include <string>

#include "core/import/CSVParser.hpp"
#include "core/model/CFormat.hpp"

// Every allocation of the program is counted, so that the peak of one import can be read off.
namespace {
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* counted(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    std::size_t now = liveBytes += malloc_usable_size(p);
    std::size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void uncounted(void* p) {
    if (!p) return;
    liveBytes -= malloc_usable_size(p);
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
    return counted(size);
}
void* operator new[](std::size_t size) {
    return counted(size);
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    uncounted(p);
}

using namespace lumetrax;

namespace {

// Numbers as instruments write them: fixed and exponent forms, signs, 4 to 6 decimals.
std::string makeFile(int rows, int columns, char separator, bool decimalComma) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1000, 1000);
    std::string text;
    text.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) * 11);
    for (int c = 0; c < columns; ++c) {
        if (c) text += separator;
        text += "col" + std::to_string(c);
    }
    text += '\n';
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c) text += separator;
            double v = u(rng);
            std::string field = c == 0             ? CFormat::f(r * 0.001, 3)
                                : (r + c) % 5 == 0 ? CFormat::e(v, 4)
                                                   : CFormat::f(v, 4);
            if (decimalComma)
                for (char& ch : field)
                    if (ch == '.') ch = ',';
            text += field;
        }
        text += '\n';
    }
    return text;
}

const std::string& semicolonFile() {
    static const std::string text = makeFile(1'000'000, 3, ';', true);
    return text;
}

const std::string& commaFile() {
    static const std::string text = makeFile(1'000'000, 10, ',', false);
    return text;
}

// The floor: from_chars at every field start, skipping to the next separator or line end.
void fromCharsPass(benchmark::State& state, const std::string& text, char separator) {
    for (auto _ : state) {
        double sum = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            double v = 0;
            auto result = std::from_chars(p, end, v);
            sum += v;
            p = result.ptr;
            while (p < end && *p != separator && *p != '\n') ++p;
            ++p;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void importPass(benchmark::State& state, const std::string& text) {
    std::size_t peakAbove = 0, cells = 0;
    for (auto _ : state) {
        std::size_t before = liveBytes.load();
        peakBytes.store(before);
        Worksheet sheet = CSVParser::parse(text, "bench", {Delimiter::auto_, false});
        peakAbove = peakBytes.load() - before;
        cells = 0;
        for (const auto& c : sheet.columns) cells += c.values.vector().capacity() * sizeof(std::optional<double>);
        benchmark::DoNotOptimize(sheet);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    // The text handed in counts as the file's one copy.
    double file = static_cast<double>(text.size());
    state.counters["file_MB"] = file / 1e6;
    state.counters["cells_MB"] = static_cast<double>(cells) / 1e6;
    state.counters["peak_MB"] = (file + static_cast<double>(peakAbove)) / 1e6;
    state.counters["peak_minus_cells_per_file"] =
        (file + static_cast<double>(peakAbove) - static_cast<double>(cells)) / file;
}

}  // namespace

static void BM_FromChars_Semicolon3(benchmark::State& state) {
    fromCharsPass(state, semicolonFile(), ';');
}
static void BM_Import_Semicolon3(benchmark::State& state) {
    importPass(state, semicolonFile());
}
static void BM_FromChars_Comma10(benchmark::State& state) {
    fromCharsPass(state, commaFile(), ',');
}
static void BM_Import_Comma10(benchmark::State& state) {
    importPass(state, commaFile());
}

// The first import of a process pays for the kernel's zeroing of every fresh page of cells; the
// repeated runs show the steady state once freed memory is at hand again.
BENCHMARK(BM_FromChars_Semicolon3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Import_Semicolon3)->Name("BM_Import_Semicolon3/first")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Import_Semicolon3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FromChars_Comma10)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Import_Comma10)->Name("BM_Import_Comma10/first")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Import_Comma10)->Unit(benchmark::kMillisecond)->MinTime(2.0);
