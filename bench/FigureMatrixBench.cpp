// The whole matrix of papers' figure pages (tests/app/render/export/FigureCases.hpp): every
// seed's page exported to SVG, read back and checked as FigureMatrixTest checks its sample. It
// prints the faults found by page kind and check, and writes every case at fault with its faults
// to a Markdown file, so that a change to the placement of texts can be judged on the whole
// matrix. A seed names its case; FigureMatrixTest runs chosen seeds alone
// (LUMETRAX_FIGURE_SEEDS="12,345", LUMETRAX_FIGURE_KEEP=1 to write their pages for review).
//
// Environment: LUMETRAX_FIGURE_SEEDS (a comma-separated list of seeds run instead of a range, to
// check again the pages a change moved), LUMETRAX_FIGURE_FIRST (the first seed, default 0),
// LUMETRAX_FIGURE_COUNT (how many
// seeds, default 2400: each of the twenty kinds first in twenty pages alone, twenty 2 × 2 and
// twenty 3 × 2 figures; then, from seed 1200 on, of the widened space, each kind first in twelve
// pages alone and twelve 2 × 2, 3 × 2, 3 × 3 and 4 × 3 figures, with what users set by hand:
// legends in corners, top and right axes, annotations), LUMETRAX_FIGURE_FAULTS (the file
// written, default figure-faults.md), LUMETRAX_FIGURE_PAGES (a folder: each seed's SVG, and every
// tenth seed's PNG at 100 dpi, are written there, so that two builds' pages can be compared byte
// for byte; none by default).
//
// Counters: cases, cases_at_fault, faults, ms_per_case.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "app/render/export/FigureCases.hpp"
#include "app/render/export/FigureChecks.hpp"
#include "app/render/export/FigureReading.hpp"

using namespace lumetrax;
using namespace lumetrax::testing::figures;

namespace {

std::uint64_t setting(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

struct Checked {
    Case c;
    std::vector<Fault> faults;
};

// The counts as a Markdown table: a row per kind (the graph's, or "inset <kind>"), a column per
// check, and the totals.
QString table(const std::map<QString, std::map<QString, int>>& counts) {
    QString out = "| kind |";
    for (const QString& check : checkNames()) out += " " + check + " |";
    out += " all |\n|---|";
    for (int i = 0; i <= checkNames().size(); ++i) out += "---:|";
    out += "\n";
    std::map<QString, int> totals;
    for (const auto& [kind, byCheck] : counts) {
        out += "| " + kind + " |";
        int all = 0;
        for (const QString& check : checkNames()) {
            const auto found = byCheck.find(check);
            const int n = found == byCheck.end() ? 0 : found->second;
            out += QString(" %1 |").arg(n);
            all += n;
            totals[check] += n;
        }
        out += QString(" %1 |\n").arg(all);
    }
    out += "| **all** |";
    int all = 0;
    for (const QString& check : checkNames()) {
        out += QString(" %1 |").arg(totals[check]);
        all += totals[check];
    }
    return out + QString(" %1 |\n").arg(all);
}

}  // namespace

static void BM_FigureMatrix(benchmark::State& state) {
    const std::uint64_t first = setting("LUMETRAX_FIGURE_FIRST", 0);
    std::uint64_t count = setting("LUMETRAX_FIGURE_COUNT", 2400);
    std::vector<std::uint64_t> seeds;
    if (const char* list = std::getenv("LUMETRAX_FIGURE_SEEDS"); list && *list) {
        for (const QString& s : QString::fromLocal8Bit(list).split(',', Qt::SkipEmptyParts))
            seeds.push_back(s.trimmed().toULongLong());
        count = seeds.size();
    } else {
        for (std::uint64_t seed = first; seed < first + count; ++seed) seeds.push_back(seed);
    }
    const char* path = std::getenv("LUMETRAX_FIGURE_FAULTS");
    const char* pagesSetting = std::getenv("LUMETRAX_FIGURE_PAGES");
    const QString pages = pagesSetting ? QString::fromLocal8Bit(pagesSetting) : QString();
    if (!pages.isEmpty()) QDir().mkpath(pages);
    std::vector<Checked> atFault;
    std::map<QString, std::map<QString, int>> counts;          // faults by kind and check
    std::map<QString, std::map<QString, int>> pagesByKind;     // pages at fault by first kind and check
    std::map<QString, int> casesByKind, atFaultByKind;
    std::size_t faults = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (const std::uint64_t seed : seeds) {
            const Case c = caseOf(seed);
            const Scene scene = sceneOf(c);
            const FigureRead read = readFigure(c, scene);
            if (!pages.isEmpty()) {
                const QString name = QString("%1/seed-%2").arg(pages).arg(seed);
                auto write = [](const QString& path, const std::vector<std::uint8_t>& bytes) {
                    QFile f(path);
                    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
                };
                write(name + ".svg", GraphExporter::svgData(scene.page, scene.project));
                if (seed % 10 == 0)
                    write(name + ".png", GraphExporter::fileData(scene.page, scene.project, ExportFormat::png, 100));
            }
            std::vector<Fault> found = faultsOf(c, scene, read);
            // A page alone counts by its graph's kind, a figure by its arrangement.
            const QString firstKind = c.arrangement == Arrangement::alone
                                          ? kindName(c.graphs.front().kind) + " alone"
                                          : QString("figure of %1 x %2").arg(c.rows).arg(c.columns);
            ++casesByKind[firstKind];
            std::map<QString, bool> checks;
            for (const Fault& f : found) {
                ++counts[f.kind][f.check];
                checks[f.check] = true;
            }
            for (const auto& [check, _] : checks) ++pagesByKind[firstKind][check];
            faults += found.size();
            if (!found.empty()) {
                ++atFaultByKind[firstKind];
                atFault.push_back({c, std::move(found)});
            }
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["cases"] = static_cast<double>(count);
    state.counters["cases_at_fault"] = static_cast<double>(atFault.size());
    state.counters["faults"] = static_cast<double>(faults);
    state.counters["ms_per_case"] = 1e3 * seconds / static_cast<double>(count);

    QString pagesTable = "| page | cases | at fault |";
    for (const QString& check : checkNames()) pagesTable += " " + check + " |";
    pagesTable += "\n|---|---:|---:|";
    for (int i = 0; i < checkNames().size(); ++i) pagesTable += "---:|";
    pagesTable += "\n";
    for (const auto& [kind, n] : casesByKind) {
        pagesTable += QString("| %1 | %2 | %3 |").arg(kind).arg(n).arg(atFaultByKind[kind]);
        for (const QString& check : checkNames()) pagesTable += QString(" %1 |").arg(pagesByKind[kind][check]);
        pagesTable += "\n";
    }

    const bool listed = std::getenv("LUMETRAX_FIGURE_SEEDS") && *std::getenv("LUMETRAX_FIGURE_SEEDS");
    const QString summary = QString("Seeds %1: %2 cases, %3 at fault, %4 faults.\n")
                                .arg(listed ? QString::fromLocal8Bit(std::getenv("LUMETRAX_FIGURE_SEEDS"))
                                            : QString("%1 to %2").arg(first).arg(first + count - 1))
                                .arg(count)
                                .arg(atFault.size())
                                .arg(faults);
    const QString byKind = table(counts);
    std::printf("%s\nFaults by the kind of the graph they lie in and by check:\n\n%s\nPages at fault, alone by their "
                "kind, figures by their arrangement (once per check):\n\n%s\n",
                qPrintable(summary), qPrintable(byKind), qPrintable(pagesTable));

    QFile file(path && *path ? QString::fromLocal8Bit(path) : QString("figure-faults.md"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        state.SkipWithError("the fault list could not be written");
        return;
    }
    QTextStream out(&file);
    out << "# Faults of the figure matrix\n\n" << summary << "\n";
    out << "## By the kind of the graph a fault lies in (\"inset <kind>\": in an inset of that kind)\n\n" << byKind;
    out << "\n## Pages at fault, alone by their kind, figures by their arrangement (once per check)\n\n" << pagesTable;
    out << "\n## Every case at fault\n\nRun one alone: `LUMETRAX_FIGURE_SEEDS=<seed> "
           "build/test/tests/test_app_render FigureMatrixTest` (`LUMETRAX_FIGURE_KEEP=1` writes its pages).\n\n";
    // The first faults of each check; the test run of a seed lists them all.
    constexpr int shownPerCheck = 4;
    for (const Checked& checked : atFault) {
        out << "- " << describe(checked.c) << "\n";
        std::map<QString, int> shown;
        for (const Fault& f : checked.faults)
            if (++shown[f.check] <= shownPerCheck)
                out << "  - " << f.check << " (" << f.kind << "): " << f.detail << "\n";
        for (const auto& [check, n] : shown)
            if (n > shownPerCheck) out << "  - " << check << ": " << n - shownPerCheck << " more\n";
    }
}
BENCHMARK(BM_FigureMatrix)->Iterations(1)->Unit(benchmark::kSecond);
