// Importing a workbook of 2×10^5 rows × 5 columns: time (target under 2 s), reported also as a
// ratio to merely unpacking the same file's members, and peak heap as a multiple of the unpacked
// size (target under 10).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

#include "core/import/XLSXReader.hpp"
#include "core/import/ZipArchive.hpp"
#include "core/model/CFormat.hpp"
#include "tests/support/ZipWriter.hpp"

// Heap accounting for the peak-memory ratio: every allocation through operator new is counted.
namespace {
// Both counters hold the sizes malloc_usable_size reports, not the sizes asked for; the same call
// on allocation and on release makes each block add and subtract equal amounts.
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};

void* counted(std::size_t size) {
    // malloc(0) may return null, which the next line would take for exhausted memory, so an empty
    // request becomes one byte.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    const std::size_t now = liveBytes += malloc_usable_size(p);
    std::size_t peak = peakBytes.load();
    // A failed exchange reloads peak, so the loop ends once this value is stored or another thread
    // has stored one at least as high: with now 500 and peak 300, a rival's 600 ends it without a
    // write.
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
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
    if (!p) return;
    // The size has to be read while the block is still allocated; after free the pointer may not
    // be queried.
    liveBytes -= malloc_usable_size(p);
    std::free(p);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
// The size passed in is ignored because it is the requested one, which can be smaller than the
// usable size that was added.
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}

using namespace lumetrax;

namespace {

constexpr int rowCount = 200'000;
constexpr int columnCount = 5;

struct Workbook {
    std::vector<std::uint8_t> file;
    std::size_t unpackedBytes = 0;
};

const Workbook& bigWorkbook() {
    // Built on the first call and kept, so later calls cost nothing and the packed file counts as
    // live memory before each import.
    static const Workbook book = [] {
        std::string sheet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                            R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                            R"(<sheetData><row r="1">)";
        const char* letters = "ABCDE";
        for (int c = 0; c < columnCount; ++c) {
            // With t="s" the cell value is an index into the shared strings, so the order of the
            // strings in shared must match the columns: C1 holds 2, which is "Ch2 (mV)".
            sheet += std::string("<c r=\"") + letters[c] + "1\" t=\"s\"><v>" + std::to_string(c) + "</v></c>";
        }
        sheet += "</row>";
        for (int r = 0; r < rowCount; ++r) {
            // Row 1 holds the headers, so data runs from row 2 to row 200001.
            const std::string row = std::to_string(r + 2);
            sheet += "<row r=\"" + row + "\">";
            for (int c = 0; c < columnCount; ++c) {
                // Column A rises evenly and the others are sines of different frequency: at r =
                // 100, A is 1 and B is sin(0.2) * 1000 + 1, about 199.67.
                const double v = c == 0 ? r * 0.01 : std::sin(r * 0.001 * (c + 1)) * 1000.0 + c;
                sheet += std::string("<c r=\"") + letters[c] + row + "\"><v>" + CFormat::g(v, 15) + "</v></c>";
            }
            sheet += "</row>";
        }
        sheet += "</sheetData></worksheet>";
        const std::string shared = R"(<sst><si><t>Time (s)</t></si><si><t>Ch1 (mV)</t></si><si><t>Ch2 (mV)</t></si>)"
                                   R"(<si><t>Ch3 (mV)</t></si><si><t>Ch4 (mV)</t></si></sst>)";
        const std::string workbook =
            R"(<workbook xmlns:r="r"><sheets><sheet name="Run" r:id="rId1"/></sheets></workbook>)";
        const std::string rels =
            R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)";
        testsupport::ZipWriter zip;
        zip.deflated("xl/workbook.xml", workbook);
        zip.deflated("xl/_rels/workbook.xml.rels", rels);
        zip.deflated("xl/sharedStrings.xml", shared);
        zip.deflated("xl/worksheets/sheet1.xml", sheet);
        Workbook b;
        b.file = zip.build();
        b.unpackedBytes = sheet.size() + shared.size() + workbook.size() + rels.size();
        return b;
    }();
    return book;
}

double unpackSeconds(const Workbook& book) {
    // The fastest of three runs is kept, which damps disturbance by other work on the machine.
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ZipArchive zip(book.file);
        for (const auto& [name, entry] : zip.entries()) benchmark::DoNotOptimize(zip.entry(name));
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

static void BM_ImportWorkbook2e5x5(benchmark::State& state) {
    const Workbook& book = bigWorkbook();
    const double baseline = unpackSeconds(book);
    double seconds = 0;
    std::size_t peak = 0;
    for (auto _ : state) {
        // Lowers the peak to the current level, so that building the workbook or an earlier import
        // does not count: 30 MB live before and a peak of 100 MB give 70 MB.
        peakBytes = liveBytes.load();
        const std::size_t before = liveBytes.load();
        const auto start = std::chrono::steady_clock::now();
        auto sheets = XLSXReader::worksheets(book.file, "run");
        // The clock stops before the check and before sheets is destroyed, so neither enters
        // "seconds", while the benchmark's own time includes both.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = std::max(peak, peakBytes.load() - before);
        if (sheets.size() != 1 || sheets[0].columns.size() != columnCount) state.SkipWithError("wrong import");
        benchmark::DoNotOptimize(sheets);
    }
    const double perImport = seconds / static_cast<double>(state.iterations());
    state.counters["seconds"] = perImport;
    state.counters["vsUnpack"] = perImport / baseline;
    state.counters["peakOverUnpacked"] = static_cast<double>(peak) / static_cast<double>(book.unpackedBytes);
    state.counters["unpackedMB"] = static_cast<double>(book.unpackedBytes) / 1e6;
}
BENCHMARK(BM_ImportWorkbook2e5x5)->Unit(benchmark::kMillisecond)->Iterations(3);
