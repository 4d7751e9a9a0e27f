// The delimited-text import of a file on disk, from reading the bytes to the finished worksheet,
// on two large numeric files: 10^6 rows x 3 columns with semicolons and decimal commas (about
// 30 MB), and 10^6 rows x 10 columns with commas (10^7 cells, about 100 MB). Each is measured
// beside the previous importer (a zero-filled read, a copy by decode, a list of lines and fields
// copied before reading) in the same run, and beside a bare std::from_chars pass over the bytes.
// Peak memory is the resident high-water mark of one import in a child process, as a ratio to
// the file size, with the worksheet's cells (16 bytes each) taken off (target: at most 2).
// bench/peers/peers.py times pandas on byte-identical files for BM_Import_Semicolon3/Comma10.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "CSVImportPrevious.hpp"
#include "core/import/CSVParser.hpp"
#include "core/model/AtomicFile.hpp"
#include "core/model/CFormat.hpp"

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

Worksheet importPrevious(const Workload& w) {
    std::string bytes = AtomicFile::read(w.path);
    return PreviousCSVImport::parse(CSVParser::decode(bytes), "bench", {Delimiter::auto_, false});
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
    double worksheet = 0;  // the cells of the result, 16 bytes each
};

// Runs in a fresh copy of this program (see peakOf): one import and its high-water mark, written
// to standard output. A forked child would reuse memory the benchmark freed before, which never
// shows as new resident pages.
[[maybe_unused]] const bool measuringChild = [] {
    const char* path = std::getenv("LUMETRAX_CSV_PEAK_FILE");
    const char* previous = std::getenv("LUMETRAX_CSV_PEAK_PREVIOUS");
    if (!path) return false;
    double before = static_cast<double>(statusKiB("VmRSS:"));
    Worksheet sheet;
    if (previous && previous[0] == '1') {
        std::string bytes = AtomicFile::read(path);
        sheet = PreviousCSVImport::parse(CSVParser::decode(bytes), "bench", {Delimiter::auto_, false});
    } else {
        sheet = CSVParser::importFile(path, "bench", {Delimiter::auto_, false});
    }
    Peak peak;
    peak.bytes = (static_cast<double>(statusKiB("VmHWM:")) - before) * 1024;
    for (const auto& c : sheet.columns) peak.worksheet += static_cast<double>(c.values.size()) * 16;
    std::printf("%.0f %.0f\n", peak.bytes, peak.worksheet);
    std::fflush(stdout);
    _exit(0);
}();

Peak peakOf(const Workload& w, bool previous) {
    std::string command = "LUMETRAX_CSV_PEAK_FILE='" + w.path.string() +
                          "' LUMETRAX_CSV_PEAK_PREVIOUS=" + (previous ? "1" : "0") + " /proc/" +
                          std::to_string(getpid()) + "/exe";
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

void importPass(benchmark::State& state, const Workload& w, bool previous, const std::function<Worksheet()>& import) {
    const Peak peak = peakOf(w, previous);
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

}  // namespace

static void BM_FromChars_Semicolon3(benchmark::State& state) {
    fromCharsPass(state, semicolon3().text, ';');
}
static void BM_Import_Semicolon3(benchmark::State& state) {
    importPass(state, semicolon3(), false, [] { return importNow(semicolon3()); });
}
static void BM_PreviousImport_Semicolon3(benchmark::State& state) {
    importPass(state, semicolon3(), true, [] { return importPrevious(semicolon3()); });
}
static void BM_FromChars_Comma10(benchmark::State& state) {
    fromCharsPass(state, comma10().text, ',');
}
static void BM_Import_Comma10(benchmark::State& state) {
    importPass(state, comma10(), false, [] { return importNow(comma10()); });
}
static void BM_PreviousImport_Comma10(benchmark::State& state) {
    importPass(state, comma10(), true, [] { return importPrevious(comma10()); });
}

BENCHMARK(BM_FromChars_Semicolon3)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Import_Semicolon3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PreviousImport_Semicolon3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FromChars_Comma10)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Import_Comma10)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PreviousImport_Comma10)->Unit(benchmark::kMillisecond)->MinTime(2.0);
