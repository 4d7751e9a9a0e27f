// Saving and loading a project of 10^7 cells: throughput of JSON written and read, peak memory
// of each against (project in memory + file size), and the cost of copying the project.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "core/model/CellLists.hpp"
#include "core/model/ProjectFile.hpp"

using namespace lumetrax;

namespace {

Project bigProject() {
    std::mt19937_64 rng(11);
    std::normal_distribution<double> noise(0, 1);
    Project p;
    for (int s = 0; s < 10; ++s) {
        Worksheet w(Uuid::random(), "Book" + std::to_string(s + 1), "", {});
        for (int c = 0; c < 10; ++c) {
            std::vector<std::optional<double>> cells(100'000);
            for (std::size_t r = 0; r < cells.size(); ++r)
                cells[r] = c == 0 ? static_cast<double>(r) * 0.01 : noise(rng) * 1000;
            w.appendColumn(c == 0 ? ColumnRole::x : ColumnRole::y, "col", "", Cells(std::move(cells)));
        }
        p.worksheets.push_back(std::move(w));
    }
    return p;
}

const Project& project() {
    static const Project p = bigProject();
    return p;
}

const std::string& text() {
    static const std::string t = ProjectFile::serialize(project());
    return t;
}

// Resident memory now and its peak since the last reset, in bytes (Linux).
long long statusField(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    long long kb = 0;
    while (status >> key) {
        if (key == field) {
            status >> kb;
            return kb * 1024;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace

static void BM_SaveProject1e7Cells(benchmark::State& state) {
    const Project& p = project();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string t = ProjectFile::serialize(p);
        bytes = t.size();
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    resetPeak();
    long long before = statusField("VmRSS:");
    {
        std::string t = ProjectFile::serialize(p);
        benchmark::DoNotOptimize(t);
    }
    long long peak = statusField("VmHWM:");
    // The project (8 bytes a cell) is already resident: the budget is project + file.
    double projectBytes = 1e7 * sizeof(Cells::Stored);
    state.counters["peak_over_budget"] = (static_cast<double>(peak - before) + projectBytes) / (projectBytes + bytes);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_SaveProject1e7Cells)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_LoadProject1e7Cells(benchmark::State& state) {
    const std::string& t = text();
    for (auto _ : state) {
        Project p = ProjectFile::parse(t);
        benchmark::DoNotOptimize(p);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(t.size()) * state.iterations());
    resetPeak();
    long long before = statusField("VmRSS:");
    {
        Project p = ProjectFile::parse(t);
        benchmark::DoNotOptimize(p);
    }
    long long peak = statusField("VmHWM:");
    double projectBytes = 1e7 * sizeof(Cells::Stored);
    // The text is already resident: the budget is project + file.
    state.counters["peak_over_budget"] = (static_cast<double>(peak - before) + static_cast<double>(t.size())) /
                                         (projectBytes + static_cast<double>(t.size()));
}
BENCHMARK(BM_LoadProject1e7Cells)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_CopyProject1e7Cells(benchmark::State& state) {
    const Project& p = project();
    for (auto _ : state) {
        Project copy = p;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyProject1e7Cells);

// The two halves of saving, to see where the time goes: the tree of everything but the cells,
// then the text written from it with the cells streamed from their columns, as ProjectFile does.
static Project withoutCells(const Project& p) {
    Project skeleton = p;
    for (Worksheet& sheet : skeleton.worksheets)
        for (Column& column : sheet.columns) column.values = Cells();
    return skeleton;
}

static void BM_SaveStep1_BuildTree(benchmark::State& state) {
    for (auto _ : state) {
        Json j = withoutCells(project()).toJSON();
        benchmark::DoNotOptimize(j);
    }
}
BENCHMARK(BM_SaveStep1_BuildTree)->Unit(benchmark::kMillisecond)->Iterations(2);

static void BM_SaveStep2_WriteText(benchmark::State& state) {
    const Project& p = project();
    const Json j = withoutCells(p).toJSON();
    const Coding::CellSource cells{{"worksheets", "*", "columns", "*", "values"},
                                   [&p](const std::vector<std::size_t>& at) -> const Cells* {
                                       return &p.worksheets.at(at.at(0)).columns.at(at.at(1)).values;
                                   },
                                   static_cast<std::int64_t>(1e7)};
    // The text itself, kept nowhere: how it is kept is the whole save's business.
    for (auto _ : state) {
        std::size_t bytes = 0;
        Coding::serialize(j, cells, [&bytes](std::string_view piece) { bytes += piece.size(); });
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_SaveStep2_WriteText)->Unit(benchmark::kMillisecond)->Iterations(2);

// The parse with the cells read straight into their lists, as ProjectFile::parse reads them.
static void BM_LoadStep1_ParseTree(benchmark::State& state) {
    for (auto _ : state) {
        Coding::CellLists cells{{"worksheets", "*", "columns", "*", "values"}, {}};
        Json j = Coding::parse(text(), cells);
        benchmark::DoNotOptimize(j);
        benchmark::DoNotOptimize(cells);
    }
}
BENCHMARK(BM_LoadStep1_ParseTree)->Unit(benchmark::kMillisecond)->Iterations(2);

// Opening the file as the application does (the whole file read, then parsed), against
// Python's json.loads of the same file in the same run (bench/peers/peers.py, workload 7, reads
// the file this leaves in /tmp/lumetrax-peers). Target: at most json.loads' time, and a peak
// growth of the process of at most twice the file ("peak_over_file").
static void BM_OpenProjectFile1e7Cells(benchmark::State& state) {
    const std::filesystem::path folder = "/tmp/lumetrax-peers";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "project_1e7_cells.lumetrax";
    ProjectFile::write(project(), path);
    for (auto _ : state) {
        Project p = ProjectFile::read(path);
        benchmark::DoNotOptimize(p);
    }
    const auto bytes = static_cast<double>(std::filesystem::file_size(path));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
    resetPeak();
    const long long before = statusField("VmRSS:");
    {
        Project p = ProjectFile::read(path);
        benchmark::DoNotOptimize(p);
    }
    state.counters["peak_over_file"] = static_cast<double>(statusField("VmHWM:") - before) / bytes;
    state.counters["file_MB"] = bytes / 1e6;
}
BENCHMARK(BM_OpenProjectFile1e7Cells)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_SaveProjectFile1e7Cells(benchmark::State& state) {
    auto path = std::filesystem::temp_directory_path() / "lumetrax-bench.lumetrax";
    for (auto _ : state) ProjectFile::write(project(), path);
    state.SetBytesProcessed(static_cast<std::int64_t>(std::filesystem::file_size(path)) * state.iterations());
    std::filesystem::remove(path);
}
BENCHMARK(BM_SaveProjectFile1e7Cells)->Unit(benchmark::kMillisecond)->Iterations(3);
