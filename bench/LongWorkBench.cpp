// How long the main event loop stops during long user actions: exporting a graph of 10^6 markers
// to PDF and to PNG (300 dpi), opening and saving a project of 10^7 cells (10 columns of 10^6
// rows, while another such project is open) and importing a CSV file of 10^7 cells, each through
// its AppState action with the application's own progress dialog. Actions: 0 PDF, 1 PNG, 2 open,
// 3 save, 4 import; "window" 1 shows the main window with the project, as in the application. A
// 1 ms precise timer on the main thread records the longest gap between its ticks from just
// before the action until 0.3 s after it returns ("pause_ms"; target at most 50 ms), and the most
// processor time the main thread itself spent within one gap ("busy_ms": the pause without the
// time a loaded machine made the thread wait for a processor); "total_ms" is the action's whole
// time. The same action run in place on the main thread (as every action ran before long work
// moved to workers) is the baseline of the same run: its pause is its whole time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "app/shell/MainWindow.hpp"
#include "app/shell/ShellServices.hpp"
#include "app/state/AppState.hpp"
#include "app/state/LongTask.hpp"
#include "bench/BenchApplication.hpp"
#include "bench/LongWorkMeasure.hpp"
#include "core/model/CFormat.hpp"
#include "core/model/ProjectFile.hpp"

using namespace lumetrax;

namespace {

constexpr int rows = 1'000'000;
constexpr int columns = 10;

// 10 columns of 10^6 numbers as instruments write them.
std::string csvText() {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1000, 1000);
    std::string text;
    text.reserve(static_cast<std::size_t>(rows) * columns * 11);
    for (int c = 0; c < columns; ++c) text += (c ? ",col" : "col") + std::to_string(c);
    text += '\n';
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c) text += ',';
            text += c == 0 ? CFormat::f(r * 0.001, 3) : CFormat::f(u(rng), 4);
        }
        text += '\n';
    }
    return text;
}

// One worksheet of 10^7 cells, and a graph of 10^6 markers drawn from its first two columns.
Project bigProject() {
    std::mt19937_64 random(42);
    std::normal_distribution<double> noise(0, 0.1);
    Worksheet sheet;
    sheet.id = Uuid::random();
    sheet.name = "Book1";
    for (int c = 0; c < columns; ++c) {
        std::vector<std::optional<double>> cells(rows);
        for (int r = 0; r < rows; ++r) {
            const double x = 1000.0 * r / (rows - 1);
            cells[static_cast<std::size_t>(r)] = c == 0 ? x : std::sin(x + c) + noise(random);
        }
        Column column;
        column.id = Uuid::random();
        column.shortName = std::string(1, static_cast<char>('A' + c));
        column.role = c == 0 ? ColumnRole::x : ColumnRole::y;
        column.values = Cells(std::move(cells));
        sheet.columns.push_back(std::move(column));
    }
    PlotSpec plot;
    plot.id = Uuid::random();
    plot.worksheetID = sheet.id;
    plot.xColumnID = sheet.columns[0].id;
    plot.yColumnID = sheet.columns[1].id;
    plot.kind = PlotKind::scatter;
    Graph graph;
    graph.id = Uuid::random();
    graph.name = "Graph1";
    graph.widthCM = 12;
    graph.heightCM = 9;
    graph.plots = {plot};
    Project project;
    project.worksheets.push_back(std::move(sheet));
    project.graphs.push_back(std::move(graph));
    return project;
}

struct Files {
    QTemporaryDir dir;
    Project project = bigProject();
    QString projectPath = dir.filePath("big.lumetrax");
    QString csvPath = dir.filePath("big.csv");
    Files() {
        ProjectFile::write(project, projectPath.toStdString());
        std::ofstream(csvPath.toStdString(), std::ios::binary) << csvText();
    }
};

const Files& files() {
    static const Files f;
    return f;
}

enum Action { exportPDF, exportPNG, openProject, saveProject, importCSV };

constexpr int settleMs = 300;

void BM_LongWork(benchmark::State& bench) {
    bench::ensureApplication<QApplication>();
    const auto action = static_cast<Action>(bench.range(0));
    const bool inPlace = bench.range(1) != 0;
    const bool withWindow = bench.range(2) != 0;
    const Files& f = files();
    double pause = 0;
    double busy = 0;
    double total = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        auto state = std::make_unique<AppState>();
        auto prompter = std::make_unique<bench::BenchPrompter>();
        bench::BenchPrompter& answers = *prompter;
        answers.inPlace = inPlace;
        answers.showsProgress = true;
        state->setPrompter(std::move(prompter));
        // The main window shows the project and repaints while the work runs, as in the application.
        std::unique_ptr<MainWindow> window;
        if (withWindow) {
            window = std::make_unique<MainWindow>(*state, ShellServices::standard(), nullptr);
            window->resize(1200, 800);
            window->show();
        }
        if (action == openProject) {
            // A large document of its own is open already: releasing it is part of the open.
            state->setProject(bigProject());
        } else if (action != importCSV) {
            state->setProject(f.project);
            state->setSelection(sidebar::Graph{f.project.graphs.front().id});
        }
        const QString out = f.dir.filePath(action == exportPNG ? "out.png" : action == exportPDF ? "out.pdf"
                                                                                                 : "saved.lumetrax");
        answers.saveTarget = QUrl::fromLocalFile(out);
        QApplication::processEvents();
        bench.ResumeTiming();
        const bench::Pauses measured = bench::pauses([&] {
            switch (action) {
                case exportPDF: state->exportGraph(ExportFormat::pdf, 72); break;
                case exportPNG: state->exportGraph(ExportFormat::png, 300); break;
                case openProject: state->openProject(QUrl::fromLocalFile(f.projectPath)); break;
                case saveProject: state->saveProject(true); break;
                case importCSV: state->importFiles({QUrl::fromLocalFile(f.csvPath)}, true); break;
            }
        }, settleMs);
        bench.PauseTiming();
        if (state->message()) bench.SkipWithError(state->message()->toStdString().c_str());
        pause = std::max(pause, measured.longest);
        busy = std::max(busy, measured.busy);
        total += measured.whole;
        window.reset();
        state.reset();
        QApplication::processEvents();
        bench.ResumeTiming();
    }
    bench.counters["pause_ms"] = pause;
    bench.counters["busy_ms"] = busy;
    bench.counters["total_ms"] = total / static_cast<double>(bench.iterations());
}

void actions(benchmark::internal::Benchmark* b) {
    b->ArgNames({"action", "inPlace", "window"});
    // Interleaved: each action on workers, then in place as the baseline, then on workers with the
    // main window showing the project.
    for (int action = exportPDF; action <= importCSV; ++action) {
        b->Args({action, 0, 0});
        b->Args({action, 1, 0});
        b->Args({action, 0, 1});
    }
    b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_LongWork)->Apply(actions);
