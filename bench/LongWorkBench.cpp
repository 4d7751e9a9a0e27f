// How long the main event loop stops during long user actions: exporting a graph of 10^6 markers
// to PDF and to PNG (300 dpi), opening and saving a project of 10^7 cells (10 columns of 10^6
// rows, while another such project is open) and importing a CSV file of 10^7 cells, each through
// its AppState action with the application's progress dialog. Actions: 0 PDF, 1 PNG, 2 open,
// 3 save, 4 import. A 1 ms precise timer on the main thread records the longest gap
// between its ticks from just before the action until it returns ("pause_ms"; target at most
// 50 ms); "total_ms" is the action's whole time. The same action run in place on the main thread
// (as every action ran before long work moved to workers) is the baseline of the same run: its
// pause is its whole time.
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
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "app/state/AppState.hpp"
#include "app/state/LongTask.hpp"
#include "core/model/CFormat.hpp"
#include "core/model/ProjectFile.hpp"

using namespace lumetrax;

namespace {

// Offscreen, with the state's user libraries below a folder of its own. Never destroyed: the
// application object outlives main().
void ensureApplication() {
    static QTemporaryDir home;
    static int argc = 1;
    static char name[] = "LongWorkBench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// The application's progress dialog, answering the save panel with a fixed file and running the
// work in place for the baseline.
class BenchPrompter final : public Prompter {
public:
    QUrl saveTarget;
    bool inPlace = false;

    DiscardAnswer askDiscard(const QString&, const QString&, const QStringList&) override {
        return DiscardAnswer::dontSave;
    }
    std::optional<QUrl> chooseFileToOpen(const std::vector<FileType>&) override { return std::nullopt; }
    std::vector<QUrl> chooseFilesToImport(const QString&) override { return {}; }
    std::optional<QUrl> chooseFileToSave(const QString&, const FileType&) override { return saveTarget; }
    QString clipboardText() override { return {}; }
    void beep() override {}
    bool runsLongWorkInPlace() const override { return inPlace; }
    std::unique_ptr<Progress> showProgress(const QString& text, const QString& cancelButton) override {
        return std::make_unique<Dialog>(text, cancelButton);
    }

private:
    class Dialog final : public Progress {
    public:
        Dialog(const QString& text, const QString& cancelButton) {
            dialog_.setWindowModality(Qt::ApplicationModal);
            dialog_.setLabelText(text);
            dialog_.setCancelButtonText(cancelButton);
            dialog_.setMinimumDuration(0);
            dialog_.setRange(0, 0);
            dialog_.show();
        }
        void update(std::int64_t done, std::int64_t total) override {
            if (total > 0) {
                dialog_.setRange(0, 1000);
                dialog_.setValue(static_cast<int>(std::clamp<std::int64_t>(done, 0, total) * 1000 / total));
            }
        }
        bool wasCancelled() override { return dialog_.wasCanceled(); }

    private:
        QProgressDialog dialog_;
    };
};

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

// The longest gap between ticks of a 1 ms timer while `run` works, and the whole time, in ms.
template <class Run>
std::pair<double, double> pauses(Run&& run) {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    clock.start();
    run();
    const qint64 end = clock.nsecsElapsed();
    longest = std::max(longest, end - last);
    return {static_cast<double>(longest) / 1e6, static_cast<double>(end) / 1e6};
}

void BM_LongWork(benchmark::State& bench) {
    ensureApplication();
    const auto action = static_cast<Action>(bench.range(0));
    const bool inPlace = bench.range(1) != 0;
    const Files& f = files();
    double pause = 0;
    double total = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        auto state = std::make_unique<AppState>();
        auto prompter = std::make_unique<BenchPrompter>();
        BenchPrompter& answers = *prompter;
        answers.inPlace = inPlace;
        state->setPrompter(std::move(prompter));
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
        const auto [longest, whole] = pauses([&] {
            switch (action) {
                case exportPDF: state->exportGraph(ExportFormat::pdf, 72); break;
                case exportPNG: state->exportGraph(ExportFormat::png, 300); break;
                case openProject: state->openProject(QUrl::fromLocalFile(f.projectPath)); break;
                case saveProject: state->saveProject(true); break;
                case importCSV: state->importFiles({QUrl::fromLocalFile(f.csvPath)}, true); break;
            }
        });
        bench.PauseTiming();
        if (state->message()) bench.SkipWithError(state->message()->toStdString().c_str());
        pause = std::max(pause, longest);
        total += whole;
        state.reset();
        QApplication::processEvents();
        bench.ResumeTiming();
    }
    bench.counters["pause_ms"] = pause;
    bench.counters["total_ms"] = total / static_cast<double>(bench.iterations());
}

void actions(benchmark::internal::Benchmark* b) {
    b->ArgNames({"action", "inPlace"});
    // Interleaved: each action on workers, then in place as the baseline.
    for (int action = exportPDF; action <= importCSV; ++action)
        for (int inPlace : {0, 1}) b->Args({action, inPlace});
    b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_LongWork)->Apply(actions);
