// AppState::importFiles of one delimited-text file of about 100 MB (10^6 rows x 10 columns with
// commas, written to the temporary folder), measured beside the importer alone in the same run:
// CSVParser::decode and CSVParser::parse of the same bytes already in memory. The import adds
// reading the file, the choice of importer, the placeholder decision, the one undo step and the
// document's post-processing. Target: "ratio" (median importFiles / median decode + parse) under 1.5.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUrl>

#include "app/state/AppState.hpp"
#include "core/import/CSVParser.hpp"
#include "core/model/AtomicFile.hpp"
#include "core/model/CFormat.hpp"

using namespace lumetrax;

namespace {

// The state reads and writes its user libraries below a folder of its own.
void ensureApplication() {
    static QTemporaryDir home;
    static int argc = 1;
    static char name[] = "ImportFilesBench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        return new QCoreApplication(argc, argv);
    }();
    (void)app;
}

// Numbers as instruments write them: fixed and exponent forms, signs, 3 to 4 decimals.
std::string makeText(int rows, int columns) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1000, 1000);
    std::string text;
    text.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) * 11);
    for (int c = 0; c < columns; ++c) text += (c ? ",col" : "col") + std::to_string(c);
    text += '\n';
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c) text += ',';
            const double v = u(rng);
            text += c == 0 ? CFormat::f(r * 0.001, 3) : (r + c) % 5 == 0 ? CFormat::e(v, 4) : CFormat::f(v, 4);
        }
        text += '\n';
    }
    return text;
}

struct Workload {
    std::filesystem::path path;
    std::size_t bytes = 0;

    Workload()
        : path(std::filesystem::temp_directory_path() /
               ("lumetrax-import-files-bench-" + std::to_string(getpid()) + ".csv")) {
        const std::string text = makeText(1'000'000, 10);
        bytes = text.size();
        std::ofstream(path, std::ios::binary) << text;
    }
    ~Workload() { std::filesystem::remove(path); }
};

const Workload& workload() {
    static const Workload w;
    return w;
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

// Both in every iteration, one after the other, so that both see the same state of the machine;
// the medians are compared, as other work on the machine slows single runs.
void BM_ImportFiles100MB(benchmark::State& state) {
    ensureApplication();
    const Workload& w = workload();
    const std::string bytes = AtomicFile::read(w.path);
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(w.path.string()));
    std::vector<double> importTimes;
    std::vector<double> parseTimes;
    for (auto _ : state) {
        {
            const auto start = Clock::now();
            Worksheet sheet = CSVParser::parse(CSVParser::decode(bytes), "bench", ImportOptions{});
            parseTimes.push_back(seconds(start));
            benchmark::DoNotOptimize(sheet);
        }
        {
            AppState app;  // a new project: its empty Book1 gives way to the import
            const auto start = Clock::now();
            const std::vector<Uuid> added = app.importFiles({url}, false);
            importTimes.push_back(seconds(start));
            state.SetIterationTime(importTimes.back());
            if (added.size() != 1 || app.project().worksheets.front().columns.size() != 10)
                state.SkipWithError("the import lost the data");
            QCoreApplication::processEvents();
        }
    }
    state.counters["importFiles_s"] = median(importTimes);
    state.counters["decodeParse_s"] = median(parseTimes);
    state.counters["ratio"] = median(importTimes) / median(parseTimes);
    state.counters["file_MB"] = static_cast<double>(w.bytes) / 1e6;
}
BENCHMARK(BM_ImportFiles100MB)->Iterations(11)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
