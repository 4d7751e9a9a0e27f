// The delimited-text import of a file on disk, from reading the bytes to the finished worksheet,
// on two large numeric files: 10^6 rows x 3 columns with semicolons and decimal commas (about
// 30 MB), and 10^6 rows x 10 columns with commas (10^7 cells, about 100 MB). Each is measured
// beside a bare std::from_chars pass over the bytes in the same run.
// Peak memory is the resident high-water mark of one import in a child process, as a ratio to
// the file size, with the worksheet's cells (8 bytes each) taken off (target: at most 2).
// bench/peers/peers.py times pandas on byte-identical files for BM_Import_Semicolon3/Comma10.
//
// BM_Import_OneLongLine: 200 MB of comma-separated numbers on one line (the worksheet keeps its
// first 1000), beside the same numbers in lines of ten, imported in turn in every round: the time
// and the peak memory of the long line as ratios to those of the ordinary file (target: time and
// memory in proportion to the file, the peak at most 3x the file besides the worksheet), and how
// long a cancelled import of either runs on after the Cancel, cancelled at moments spread over
// the import (target: at most 0.2 s).
//
// BM_Import_OneLongLine_Cancel: 100 MB of numbers on one line (14.6 million fields), read as the
// application's import reads a data file (the bytes, the look for a JCAMP-DX label, then the
// delimited-text parse), cancelled at 24 moments spread over an import: the longest and the
// median time the work runs on after the Cancel (target: at most 0.2 s).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/import/CSVParser.hpp"
#include "core/import/FileText.hpp"
#include "core/import/JCAMPParser.hpp"
#include "core/model/CFormat.hpp"
#include "core/model/TaskControl.hpp"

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

// One workload: its text in memory (for the from_chars floor) and the same bytes on disk.
struct Workload {
    std::string text;
    std::filesystem::path path;

    Workload(const char* name, int columns, char separator, bool decimalComma)
        : text(makeFile(1'000'000, columns, separator, decimalComma)),
          path(std::filesystem::temp_directory_path() /
               ("lumetrax-csv-bench-" + std::to_string(getpid()) + "-" + name + ".csv")) {
        std::ofstream(path, std::ios::binary) << text;
    }
    ~Workload() { std::filesystem::remove(path); }
};

const Workload& semicolon3() {
    static const Workload workload("semicolon3", 3, ';', true);
    return workload;
}

const Workload& comma10() {
    static const Workload workload("comma10", 10, ',', false);
    return workload;
}

Worksheet importNow(const Workload& w) {
    return CSVParser::importFile(w.path, "bench", {Delimiter::auto_, false});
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

struct Peak {
    double bytes = 0;      // resident memory the import added at its peak
    double worksheet = 0;  // the cells of the result, as they are stored
};

// Runs in a fresh copy of this program (see peakOf): one import and its high-water mark, written
// to standard output. A forked child would reuse memory the benchmark freed before, which never
// shows as new resident pages.
[[maybe_unused]] const bool measuringChild = [] {
    const char* path = std::getenv("LUMETRAX_CSV_PEAK_FILE");
    if (!path) return false;
    double before = static_cast<double>(statusKiB("VmRSS:"));
    const Worksheet sheet = CSVParser::importFile(path, "bench", {Delimiter::auto_, false});
    Peak peak;
    peak.bytes = (static_cast<double>(statusKiB("VmHWM:")) - before) * 1024;
    for (const auto& c : sheet.columns) peak.worksheet += static_cast<double>(c.values.size() * sizeof(Cells::Stored));
    std::printf("%.0f %.0f\n", peak.bytes, peak.worksheet);
    std::fflush(stdout);
    _exit(0);
}();

Peak peakOf(const std::filesystem::path& path) {
    std::string command = "LUMETRAX_CSV_PEAK_FILE='" + path.string() + "' /proc/" + std::to_string(getpid()) + "/exe";
    Peak peak;
    if (std::FILE* child = popen(command.c_str(), "r")) {
        if (std::fscanf(child, "%lf %lf", &peak.bytes, &peak.worksheet) != 2) peak = {};
        pclose(child);
    }
    return peak;
}

void reportMemory(benchmark::State& state, const Workload& w, const Peak& peak) {
    double file = static_cast<double>(w.text.size());
    state.counters["file_MB"] = file / 1e6;
    state.counters["worksheet_MB"] = peak.worksheet / 1e6;
    state.counters["peak_MB"] = peak.bytes / 1e6;
    state.counters["peak_minus_worksheet_per_file"] = (peak.bytes - peak.worksheet) / file;
}

void importPass(benchmark::State& state, const Workload& w, const std::function<Worksheet()>& import) {
    const Peak peak = peakOf(w.path);
    for (auto _ : state) {
        Worksheet sheet = import();
        benchmark::DoNotOptimize(sheet);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(w.text.size()));
    reportMemory(state, w, peak);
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

// ---- one very long line --------------------------------------------------------------------------

// 200 MB of numbers as instruments write them, comma-separated, written straight to disk: on one
// line, or ten to a line.
struct LongLineFile {
    std::filesystem::path path;
    std::size_t bytes = 0;

    LongLineFile(const char* name, bool oneLine)
        : path(std::filesystem::temp_directory_path() /
               ("lumetrax-csv-bench-" + std::to_string(getpid()) + "-" + name + ".csv")) {
        constexpr std::size_t target = 200'000'000;
        std::mt19937 rng(17);
        std::uniform_real_distribution<double> u(-1000, 1000);
        std::ofstream out(path, std::ios::binary);
        std::string chunk;
        for (std::size_t k = 0; bytes + chunk.size() < target; ++k) {
            if (k > 0) chunk += oneLine || k % 10 != 0 ? ',' : '\n';
            chunk += CFormat::f(u(rng), 4);
            if (chunk.size() >= (1 << 20)) {
                out << chunk;
                bytes += chunk.size();
                chunk.clear();
            }
        }
        chunk += '\n';
        out << chunk;
        bytes += chunk.size();
    }
    ~LongLineFile() { std::filesystem::remove(path); }
};

const LongLineFile& oneLongLine() {
    static const LongLineFile file("one-line", true);
    return file;
}

const LongLineFile& linesOfTen() {
    static const LongLineFile file("lines-of-ten", false);
    return file;
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Seconds from the Cancel to the end of an import cancelled `after` seconds in, on a worker as the
// application runs it.
double runOnAfterCancel(const std::filesystem::path& path, double after) {
    TaskControl::State control;
    std::thread worker([&] {
        TaskControl::Scope scope(control);
        try {
            Worksheet sheet = CSVParser::importFile(path, "bench", ImportOptions{});
            benchmark::DoNotOptimize(sheet);
        } catch (const TaskControl::Cancelled&) {
        }
    });
    std::this_thread::sleep_for(std::chrono::duration<double>(after));
    const auto cancelled = Clock::now();
    control.cancel();
    worker.join();
    return secondsSince(cancelled);
}

void longLinePass(benchmark::State& state) {
    const LongLineFile& longFile = oneLongLine();
    const LongLineFile& ordinaryFile = linesOfTen();
    std::vector<double> longTimes, ordinaryTimes;
    std::size_t longCells = 0;
    for (auto _ : state) {
        for (const bool isLong : {true, false}) {
            const auto start = Clock::now();
            Worksheet sheet = CSVParser::importFile((isLong ? longFile : ordinaryFile).path, "bench", ImportOptions{});
            (isLong ? longTimes : ordinaryTimes).push_back(secondsSince(start));
            if (isLong) {
                longCells = 0;
                for (const Column& c : sheet.columns) longCells += c.values.size();
            }
            benchmark::DoNotOptimize(sheet);
        }
        state.SetIterationTime(longTimes.back());
    }
    const Peak longPeak = peakOf(longFile.path), ordinaryPeak = peakOf(ordinaryFile.path);
    // Cancels spread over the length of an import, the two files in turn.
    std::vector<double> longRunOn, ordinaryRunOn;
    constexpr int cancels = 12;
    for (int k = 0; k < cancels; ++k) {
        longRunOn.push_back(runOnAfterCancel(longFile.path, median(longTimes) * k / cancels));
        ordinaryRunOn.push_back(runOnAfterCancel(ordinaryFile.path, median(ordinaryTimes) * k / cancels));
    }
    const double file = static_cast<double>(longFile.bytes);
    state.counters["file_MB"] = file / 1e6;
    state.counters["long_cells"] = static_cast<double>(longCells);
    state.counters["long_ms"] = median(longTimes) * 1e3;
    state.counters["ordinary_ms"] = median(ordinaryTimes) * 1e3;
    state.counters["time_ratio"] = median(longTimes) / median(ordinaryTimes);
    state.counters["long_peak_MB"] = longPeak.bytes / 1e6;
    state.counters["ordinary_peak_MB"] = ordinaryPeak.bytes / 1e6;
    state.counters["peak_ratio"] = longPeak.bytes / ordinaryPeak.bytes;
    state.counters["long_peak_minus_worksheet_per_file"] = (longPeak.bytes - longPeak.worksheet) / file;
    state.counters["ordinary_peak_minus_worksheet_per_file"] =
        (ordinaryPeak.bytes - ordinaryPeak.worksheet) / static_cast<double>(ordinaryFile.bytes);
    state.counters["long_cancel_run_on_max_ms"] = *std::max_element(longRunOn.begin(), longRunOn.end()) * 1e3;
    state.counters["ordinary_cancel_run_on_max_ms"] =
        *std::max_element(ordinaryRunOn.begin(), ordinaryRunOn.end()) * 1e3;
}

// 100 MB on one line: numbers of 0 to 999 with two decimals, 14.6 million of them.
struct OneLineFile {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("lumetrax-csv-bench-" + std::to_string(getpid()) + "-one-line-100.csv");
    std::size_t fields = 0;

    OneLineFile() {
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> u(0, 999);
        std::ofstream out(path, std::ios::binary);
        std::string chunk;
        std::size_t bytes = 0;
        while (bytes + chunk.size() < 100'000'000) {
            if (fields++ > 0) chunk += ',';
            chunk += CFormat::f(u(rng), 2);
            if (chunk.size() >= (1 << 20)) {
                out << chunk;
                bytes += chunk.size();
                chunk.clear();
            }
        }
        out << chunk << '\n';
    }
    ~OneLineFile() { std::filesystem::remove(path); }
};

// A data file as the application's import reads it (AppStateImportActions: importFileText).
Worksheet importAsTheApplication(const std::filesystem::path& path) {
    FileText file = FileText::read(path);
    const std::string_view text = file.text();
    if (JCAMPParser::looksLikeJCAMP(text)) return JCAMPParser::parse(text, "bench");
    return CSVParser::parseFile(file, "bench", ImportOptions{});
}

void oneLineCancelPass(benchmark::State& state) {
    static const OneLineFile file;
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = Clock::now();
        Worksheet sheet = importAsTheApplication(file.path);
        times.push_back(secondsSince(start));
        state.SetIterationTime(times.back());
        benchmark::DoNotOptimize(sheet);
    }
    const double whole = median(times);
    std::vector<double> runOn;
    constexpr int cancels = 24;
    for (int k = 0; k < cancels; ++k) {
        TaskControl::State control;
        std::thread worker([&] {
            TaskControl::Scope scope(control);
            try {
                Worksheet sheet = importAsTheApplication(file.path);
                benchmark::DoNotOptimize(sheet);
            } catch (const TaskControl::Cancelled&) {
            }
        });
        std::this_thread::sleep_for(std::chrono::duration<double>(whole * k / cancels));
        const auto cancelled = Clock::now();
        control.cancel();
        worker.join();
        runOn.push_back(secondsSince(cancelled));
    }
    state.counters["fields"] = static_cast<double>(file.fields);
    state.counters["import_ms"] = whole * 1e3;
    state.counters["cancel_run_on_max_ms"] = *std::max_element(runOn.begin(), runOn.end()) * 1e3;
    state.counters["cancel_run_on_median_ms"] = median(runOn) * 1e3;
}

}  // namespace

static void BM_FromChars_Semicolon3(benchmark::State& state) {
    fromCharsPass(state, semicolon3().text, ';');
}
static void BM_Import_Semicolon3(benchmark::State& state) {
    importPass(state, semicolon3(), [] { return importNow(semicolon3()); });
}
static void BM_FromChars_Comma10(benchmark::State& state) {
    fromCharsPass(state, comma10().text, ',');
}
static void BM_Import_Comma10(benchmark::State& state) {
    importPass(state, comma10(), [] { return importNow(comma10()); });
}

BENCHMARK(BM_FromChars_Semicolon3)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Import_Semicolon3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FromChars_Comma10)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Import_Comma10)->Unit(benchmark::kMillisecond)->MinTime(2.0);

static void BM_Import_OneLongLine(benchmark::State& state) {
    longLinePass(state);
}
BENCHMARK(BM_Import_OneLongLine)->Iterations(7)->Unit(benchmark::kMillisecond)->UseManualTime();

static void BM_Import_OneLongLine_Cancel(benchmark::State& state) {
    oneLineCancelPass(state);
}
BENCHMARK(BM_Import_OneLongLine_Cancel)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
