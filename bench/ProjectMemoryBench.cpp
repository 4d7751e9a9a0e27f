// Peak memory of opening a project in the main window, showing every graph and layout (canvas and
// inspector painted) and exporting each page as PDF, for the documents that once multiplied
// themselves or their screen images:
// - 8 graphs whose X and Y axes carry 200,000 custom ticks each (about 50 MB of tick text): the
//   renders share the document instead of copying the graphs; "peakMiB" is the rise of the
//   resident size over the whole run, "projectMiB" the size of the project file for scale;
// - a page layout of 1e308 × 1e308 cm: the canvas's screen image is no larger than the view.
// One iteration each; run under /usr/bin/time -v for the process's own peak as well.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/render/ExportPage.hpp"
#include "app/render/GraphExporter.hpp"
#include "app/shell/MainWindow.hpp"
#include "app/state/AppState.hpp"
#include "bench/BenchApplication.hpp"
#include "core/model/ProjectFile.hpp"
#include "tests/support/ExtremeProjects.hpp"
#include "tests/support/PeakMemory.hpp"

using namespace lumetrax;

namespace {

// Opens the file in a fresh window, shows each page and exports it; the peak rise in bytes.
std::int64_t openShowExport(const QString& path) {
    testsupport::PeakMemory peak;
    {
        AppState state;
        MainWindow window(state, ShellServices::standard(), nullptr);
        window.show();
        QApplication::processEvents();
        state.openProject(QUrl::fromLocalFile(path));
        std::vector<SidebarItem> pages;
        for (const Graph& g : state.project().graphs) pages.emplace_back(sidebar::Graph{g.id});
        for (const FigureLayout& l : state.project().figureLayouts()) pages.emplace_back(sidebar::Layout{l.id});
        for (const SidebarItem& page : pages) {
            state.setSelection(page);
            QApplication::processEvents();
            window.repaint();
            if (const std::optional<ExportPage> exported = state.activeExportPage())
                benchmark::DoNotOptimize(GraphExporter::pdfData(*exported, state.project()));
        }
    }
    return peak.growth();
}

void measure(benchmark::State& state, const Project& project) {
    bench::ensureApplication<QApplication>();
    QTemporaryDir dir;
    const QString path = dir.filePath("project.lumetrax");
    ProjectFile::write(project, path.toStdString());
    std::int64_t grown = 0;
    for (auto _ : state) grown = openShowExport(path);
    state.counters["peakMiB"] = static_cast<double>(grown) / (1 << 20);
    state.counters["projectMiB"] = static_cast<double>(QFileInfo(path).size()) / (1 << 20);
}

void BM_CustomTicks200k_8Graphs(benchmark::State& state) {
    measure(state, testsupport::customTicksProject(200000, 8));
}
BENCHMARK(BM_CustomTicks200k_8Graphs)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Layout1e308cm(benchmark::State& state) {
    Project project = testsupport::customTicksProject(10, 2);
    FigureLayout& layout = project.layouts->front();
    layout.widthCM = 1e308;
    layout.heightCM = 1e308;
    measure(state, project);
}
BENCHMARK(BM_Layout1e308cm)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
