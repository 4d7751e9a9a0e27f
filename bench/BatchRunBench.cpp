// A batch run over 100 CSV files of 10^4 points each, a line graph and a Gaussian fit per file:
// the whole run (target under 15 s without export, under 40 s with PNG export at 300 dpi), the
// slowest file (counter "slowest_ms", target under 250 ms) and the last ten files against the first
// ten (counter "late_over_early", target under 1.5: the run must not slow down as the project
// grows). A file's time runs from the progress call that announces it to the next one (the last
// file's to the end of the run, which also builds the summary). BATCH_BENCH_TIMES=1 prints every
// file's time and the start of the log.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "app/state/AppState.hpp"
#include "bench/BenchApplication.hpp"

using namespace lumetrax;

namespace {

// 100 files of a noisy Gaussian on a sloping background, each a little different.
const std::vector<QUrl>& dataFiles() {
    static QTemporaryDir dir;
    static std::vector<QUrl> files = [] {
        std::vector<QUrl> urls;
        std::mt19937_64 random(3);
        std::normal_distribution<double> noise(0, 0.02);
        for (int f = 0; f < 100; ++f) {
            QByteArray text = "time,signal\n";
            text.reserve(10'000 * 32);
            const double centre = 40 + 0.2 * f, width = 8 + 0.01 * f;
            for (int i = 0; i < 10'000; ++i) {
                const double x = i * 0.01;
                const double y = 0.5 + 0.002 * x + 3 * std::exp(-4 * std::log(2.0) * (x - centre) * (x - centre) / (width * width)) +
                                 noise(random);
                text += QByteArray::number(x, 'g', 10) + ',' + QByteArray::number(y, 'g', 10) + '\n';
            }
            const QString path = dir.filePath(QStringLiteral("run%1.csv").arg(f, 3, 10, QLatin1Char('0')));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
            file.write(text);
            urls.push_back(QUrl::fromLocalFile(path));
        }
        return urls;
    }();
    return files;
}

void BM_BatchRun(benchmark::State& state) {
    bench::ensureApplication<QGuiApplication>();
    const bool exporting = state.range(0) != 0;
    QTemporaryDir out;
    BatchConfig config;
    config.files = dataFiles();
    config.fit = BatchConfig::FitChoice::builtIn(FitModelKind::gaussian);
    config.exportGraphs = exporting;
    config.exportFormat = ExportFormat::png;
    config.exportDPI = 300;
    config.exportFolder = QUrl::fromLocalFile(out.path());

    double slowest = 0, lateOverEarly = 0;
    for (auto _ : state) {
        AppState app;
        app.setProject(Project{});
        QCoreApplication::processEvents();
        using Clock = std::chrono::steady_clock;
        std::vector<double> perFile;
        Clock::time_point last;
        const auto start = Clock::now();
        const QString log = app.runBatch(config, [&](int index, int, const QString&) {
            const auto now = Clock::now();
            if (index > 0) perFile.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        });
        const auto end = Clock::now();
        perFile.push_back(std::chrono::duration<double, std::milli>(end - last).count());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (log.count(QStringLiteral("R\u00b2 = ")) != 100) state.SkipWithError("not every file was fitted");
        if (std::getenv("BATCH_BENCH_TIMES")) {
            for (double t : perFile) std::fprintf(stderr, "%.1f ", t);
            std::fprintf(stderr, "\n%s\n", qPrintable(log.left(300)));
        }
        if (exporting && QDir(out.path()).entryList(QDir::Files).size() != 100) state.SkipWithError("exports missing");
        slowest = *std::max_element(perFile.begin(), perFile.end());
        const double early = std::accumulate(perFile.begin(), perFile.begin() + 10, 0.0);
        const double late = std::accumulate(perFile.end() - 10, perFile.end(), 0.0);
        lateOverEarly = late / early;
    }
    state.counters["slowest_ms"] = slowest;
    state.counters["late_over_early"] = lateOverEarly;
}
BENCHMARK(BM_BatchRun)->ArgName("png")->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
