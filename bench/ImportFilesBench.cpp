// AppState::importFiles (File › Import, drag and drop, batch runs and scripts all come this way) of
// the two large delimited-text files of CSVImportBench, byte for byte: 10^6 rows x 3 columns with
// semicolons and decimal commas (about 30 MB) and 10^6 rows x 10 columns with commas (10^7 cells,
// about 100 MB), written to the temporary folder. Each import is measured beside the importer alone
// in the same run (CSVParser::importFile of the same file): the application adds the choice of
// importer, the placeholder decision, the one undo step and the document's post-processing; its
// "ratio" to the importer should stay near 1. bench/peers/peers.py times pandas.read_csv on the
// same files (its workloads 1 and 2; target: importFiles at most 0.5x read_csv).
//
// Peak memory is the resident high-water mark that one importFiles adds, in a fresh copy of this
// program that keeps freed memory as the application does (HeapPolicy), as a ratio to the file
// size ("peak_per_file"; pandas needs about 1.8x), and the same with the worksheet's cells (8
// bytes each) taken off.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>

#include "app/state/AppState.hpp"
#include "bench/BenchApplication.hpp"
#include "core/import/CSVParser.hpp"
#include "core/model/CFormat.hpp"

using namespace lumetrax;

namespace {

// CSVImportBench's makeFile, which bench/peers/peers.py re-creates: change the three together.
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

struct Workload {
    std::filesystem::path path;
    std::size_t bytes = 0;
    std::size_t columns = 0;

    Workload(const char* name, int columnCount, char separator, bool decimalComma)
        : path(std::filesystem::temp_directory_path() /
               ("lumetrax-import-files-bench-" + std::to_string(getpid()) + "-" + name + ".csv")),
          columns(static_cast<std::size_t>(columnCount)) {
        const std::string text = makeFile(1'000'000, columnCount, separator, decimalComma);
        bytes = text.size();
        std::ofstream(path, std::ios::binary) << text;
    }
    ~Workload() { std::filesystem::remove(path); }
};

const Workload& semicolon3() {
    static const Workload w("semicolon3", 3, ';', true);
    return w;
}

const Workload& comma10() {
    static const Workload w("comma10", 10, ',', false);
    return w;
}

QUrl urlOf(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::size_t statusKiB(const char* key) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    std::size_t value = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, std::strlen(key)) == 0) value = std::strtoull(line + std::strlen(key), nullptr, 10);
    std::fclose(f);
    return value;
}

// In a fresh copy of this program (see peakOf): one importFiles and its high-water mark above the
// resident memory of the state before it, written to standard output.
[[maybe_unused]] const bool measuringChild = [] {
    const char* path = std::getenv("LUMETRAX_IMPORT_FILES_PEAK");
    if (!path) return false;
    bench::ensureApplication<QCoreApplication>();
    std::vector<Uuid> added;
    double cells = 0;
    double before = 0, peak = 0;
    {
        AppState app;
        before = static_cast<double>(statusKiB("VmRSS:"));
        added = app.importFiles({QUrl::fromLocalFile(QString::fromUtf8(path))}, false);
        peak = static_cast<double>(statusKiB("VmHWM:"));
        for (const Worksheet& sheet : app.project().worksheets)
            for (const Column& c : sheet.columns) cells += static_cast<double>(c.values.size());
    }
    std::printf("%.0f %.0f\n", (peak - before) * 1024, cells * sizeof(Cells::Stored));
    std::fflush(stdout);
    _exit(added.size() == 1 ? 0 : 1);
}();

void reportPeak(benchmark::State& state, const Workload& w) {
    const std::string command = "LUMETRAX_IMPORT_FILES_PEAK='" + w.path.string() + "' /proc/" +
                                std::to_string(getpid()) + "/exe";
    double bytes = 0, worksheet = 0;
    if (std::FILE* child = popen(command.c_str(), "r")) {
        if (std::fscanf(child, "%lf %lf", &bytes, &worksheet) != 2) bytes = worksheet = 0;
        pclose(child);
    }
    const double file = static_cast<double>(w.bytes);
    state.counters["file_MB"] = file / 1e6;
    state.counters["peak_MB"] = bytes / 1e6;
    state.counters["peak_per_file"] = bytes / file;
    state.counters["peak_minus_worksheet_per_file"] = (bytes - worksheet) / file;
}

// Both in every iteration, one after the other, so that both see the same state of the machine;
// the medians are compared, as other work on the machine slows single runs.
void importFilesPass(benchmark::State& state, const Workload& w) {
    bench::ensureApplication<QCoreApplication>();
    const QUrl url = urlOf(w.path);
    std::vector<double> importTimes;
    std::vector<double> importerTimes;
    for (auto _ : state) {
        {
            const auto start = Clock::now();
            Worksheet sheet = CSVParser::importFile(w.path, "bench", ImportOptions{});
            importerTimes.push_back(seconds(start));
            benchmark::DoNotOptimize(sheet);
        }
        {
            AppState app;  // a new project: its empty Book1 gives way to the import
            const auto start = Clock::now();
            const std::vector<Uuid> added = app.importFiles({url}, false);
            importTimes.push_back(seconds(start));
            state.SetIterationTime(importTimes.back());
            if (added.size() != 1 || app.project().worksheets.front().columns.size() != w.columns)
                state.SkipWithError("the import lost the data");
            QCoreApplication::processEvents();
        }
    }
    state.counters["importFiles_ms"] = median(importTimes) * 1e3;
    state.counters["importFile_ms"] = median(importerTimes) * 1e3;
    state.counters["ratio"] = median(importTimes) / median(importerTimes);
    reportPeak(state, w);
}

void BM_ImportFiles_Semicolon3(benchmark::State& state) {
    importFilesPass(state, semicolon3());
}
BENCHMARK(BM_ImportFiles_Semicolon3)->Iterations(11)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ImportFiles_Comma10(benchmark::State& state) {
    importFilesPass(state, comma10());
}
BENCHMARK(BM_ImportFiles_Comma10)->Iterations(11)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
