// The worksheet grid on a worksheet of 20 columns x 10^6 rows, against the same grid on 20 x 100
// rows measured in the same run. Each benchmark reports milliseconds per step ("ms", the case's
// time); its ratio to the small-worksheet case (a grid that does no work per row stays near 1) is
// that of the two cases' times (bench/targets.tsv).
// Targets: a scroll step with its repaint under 16 ms, with cells computed per repaint
// ("cellsPerCell", per visible cell) a small constant at any row count; the first show (made,
// filled and painted) under 50 ms; a value typed into a cell, through AppState::editCell and back
// on screen, under 30 ms; a click on a column header, with the selection report on the next turn
// of the event loop and the repaint, under 16 ms.
// BM_GridTypedValueWithLongFormula types into a column of 4 * 10^6 rows that an automatic formula
// of the same worksheet reads, through the grid as the user does, until the recalculated column is
// back on screen: the longest pause of the main event loop (a 1 ms timer's longest gap, "pause_ms",
// the median over the edits; target at most 50 ms) and the main thread's own processor time within
// that gap ("busy_ms": without the time a loaded machine made it wait for a processor). Argument 0
// as the application runs it, the recalculation on a worker with the application's progress
// dialog; 1, the recalculation in place, the baseline of the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "app/shell/WorksheetGrid.hpp"
#include "app/state/AppState.hpp"
#include "app/state/Prompter.hpp"
#include "bench/BenchApplication.hpp"
#include "bench/LongWorkMeasure.hpp"

using namespace lumetrax;

namespace {

constexpr int columnCount = 20;
constexpr std::size_t largeRows = 1'000'000;
constexpr std::size_t smallRows = 100;
constexpr int gridWidth = 1280;
constexpr int gridHeight = 800;

// The columns share one copy-on-write buffer, as copies of a column do: 16 MB instead of 320.
Worksheet makeSheet(std::size_t rows) {
    std::vector<std::optional<double>> values(rows);
    for (std::size_t r = 0; r < rows; ++r) values[r] = 0.001 * static_cast<double>(r);
    const Cells cells(std::move(values));
    Worksheet sheet(Uuid::random(), "Book1", "", {});
    for (int c = 0; c < columnCount; ++c)
        sheet.appendColumn(c == 0 ? ColumnRole::x : ColumnRole::y, "Signal", "mV", cells);
    return sheet;
}

const Worksheet& sheetOf(std::size_t rows) {
    static const Worksheet large = makeSheet(largeRows);
    static const Worksheet small = makeSheet(smallRows);
    return rows == largeRows ? large : small;
}

const QStringList labels{QStringLiteral("Long Name"), QStringLiteral("Units"), QStringLiteral("Comments")};

WorksheetGridView viewOf(const Worksheet& sheet) {
    return {sheet, labels, [](std::int64_t, std::int64_t, const QString&) {}, [](const std::vector<Uuid>&) {}};
}

void report(benchmark::State& state, double seconds) {
    const double ms = seconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["ms"] = ms;
}

using Clock = std::chrono::steady_clock;

std::unique_ptr<WorksheetGrid> shownGrid(const Worksheet& sheet) {
    auto grid = std::make_unique<WorksheetGrid>();
    grid->resize(gridWidth, gridHeight);
    grid->setView(viewOf(sheet));
    grid->show();
    QCoreApplication::processEvents();
    grid->viewport()->repaint();
    return grid;
}

void BM_GridScrollStep(benchmark::State& state) {
    bench::ensureApplication<QApplication>();
    const auto rows = static_cast<std::size_t>(state.range(0));
    auto grid = shownGrid(sheetOf(rows));
    QScrollBar* bar = grid->verticalScrollBar();
    const int visibleRows = grid->viewport()->height() / WorksheetGrid::fixedRowHeight + 1;
    int visibleColumns = 0;
    for (int c = 0, x = 0; c < grid->model()->columnCount() && x < grid->viewport()->width(); ++c, ++visibleColumns)
        x += grid->columnWidth(c);
    std::uint64_t cells = 0;
    int step = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        // A wheel step moves three rows; the thumb travels over the whole sheet in big runs too.
        bar->setValue((++step % 2) ? bar->value() + 3 : bar->maximum() / 2 + step);
        const std::uint64_t before = grid->gridModel().cellLookups();
        grid->viewport()->repaint();
        cells += grid->gridModel().cellLookups() - before;
    }
    report(state, std::chrono::duration<double>(Clock::now() - start).count());
    state.counters["cellsPerCell"] = static_cast<double>(cells) / static_cast<double>(state.iterations()) /
                                     static_cast<double>(visibleRows * visibleColumns);
}
BENCHMARK(BM_GridScrollStep)->Arg(smallRows)->Arg(largeRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GridFirstShow(benchmark::State& state) {
    bench::ensureApplication<QApplication>();
    const auto rows = static_cast<std::size_t>(state.range(0));
    const Worksheet& sheet = sheetOf(rows);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto grid = shownGrid(sheet);
        const double step = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(step);
        seconds += step;
        grid.reset();
        QCoreApplication::processEvents();
    }
    report(state, seconds);
}
BENCHMARK(BM_GridFirstShow)->Arg(smallRows)->Arg(largeRows)->Unit(benchmark::kMillisecond)->UseManualTime();

// A typed value committed by the cell editor: AppState::editCell records the step, the host hands
// the grid the changed worksheet, the grid reloads and repaints; then the turn of the event loop
// ends. Alternating values keep every edit a real change.
// Shows the state's first worksheet in `grid` with typed cells going to the state, and shows it
// again after every change, as the detail area does.
void showFirstSheet(WorksheetGrid& grid, AppState& appState, Uuid id) {
    auto feed = [&grid, &appState, id] {
        grid.setView(
            {appState.project().worksheets.front(), labels,
             [&appState, id](std::int64_t r, std::int64_t c, const QString& t) { appState.editCell(id, r, c, t); },
             [&appState](const std::vector<Uuid>& ids) { appState.setSelectedColumnIDs(ids); }});
    };
    QObject::connect(&appState, &AppState::projectChanged, &grid, feed);
    feed();
}

void BM_GridTypedValue(benchmark::State& state) {
    bench::ensureApplication<QApplication>();
    const auto rows = static_cast<std::size_t>(state.range(0));
    AppState appState;
    Project project;
    project.worksheets.push_back(sheetOf(rows));
    appState.setProject(project);
    QCoreApplication::processEvents();
    WorksheetGrid grid;
    const Uuid id = project.worksheets.front().id;
    showFirstSheet(grid, appState, id);
    grid.resize(gridWidth, gridHeight);
    grid.show();
    QCoreApplication::processEvents();
    grid.viewport()->repaint();
    const QModelIndex cell = grid.model()->index(WorksheetGridModel::metaRows + 5, 3);
    int n = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        grid.model()->setData(cell, QString::number(++n % 2 ? 1.5 : 2.5), Qt::EditRole);
        grid.viewport()->repaint();
        const double step = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(step);
        seconds += step;
        QCoreApplication::processEvents();  // the turn ends: the next edit is a step of its own
    }
    if (grid.model()->index(WorksheetGridModel::metaRows + 5, 3).data().toString().isEmpty())
        state.SkipWithError("the typed value did not come back");
    report(state, seconds);
}
BENCHMARK(BM_GridTypedValue)->Arg(smallRows)->Arg(largeRows)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_GridTypedValueWithLongFormula(benchmark::State& state) {
    bench::ensureApplication<QApplication>();
    constexpr std::size_t formulaRows = 4'000'000;
    constexpr int settleMs = 300;
    AppState appState;
    auto prompter = std::make_unique<bench::BenchPrompter>();
    prompter->inPlace = state.range(0) == 1;
    prompter->showsProgress = true;
    appState.setPrompter(std::move(prompter));
    Worksheet sheet(Uuid::random(), "Book1", "", {});
    std::vector<std::optional<double>> cells(formulaRows);
    for (std::size_t r = 0; r < formulaRows; ++r) cells[r] = 0.5 * static_cast<double>(r);
    sheet.appendColumn(ColumnRole::x, "", "", Cells(std::move(cells)));
    sheet.appendColumn(ColumnRole::y, "", "", Cells{});
    sheet.columns[1].formula = "col(A) * 2 + 1";
    Project project;
    project.worksheets.push_back(std::move(sheet));
    appState.setProject(std::move(project));  // computes the formula column once
    QCoreApplication::processEvents();
    WorksheetGrid grid;
    const Uuid id = appState.project().worksheets.front().id;
    showFirstSheet(grid, appState, id);
    grid.resize(gridWidth, gridHeight);
    grid.show();
    QCoreApplication::processEvents();
    grid.viewport()->repaint();

    std::mt19937 rng(7);
    std::vector<double> pauses;
    std::vector<double> busy;
    double value = 1;
    std::int64_t row = 0;
    for (auto _ : state) {
        // Rows on screen, so that both the typed cell and its recalculated neighbour are repainted;
        // the grid's first column holds the row numbers.
        row = std::uniform_int_distribution<std::int64_t>(0, 20)(rng);
        const QModelIndex cell = grid.model()->index(WorksheetGridModel::metaRows + static_cast<int>(row), 1);
        const bench::Pauses measured =
            bench::pauses([&] { grid.model()->setData(cell, QString::number(value += 1), Qt::EditRole); }, settleMs);
        pauses.push_back(measured.longest);
        busy.push_back(measured.busy);
    }
    const Worksheet& after = appState.project().worksheets.front();
    if (after.value(row, 0) != value || after.value(row, 1) != value * 2 + 1) {
        const std::string found = "the formula column was not recalculated: " +
                                  std::to_string(after.value(row, 0).value_or(-1)) + " " +
                                  std::to_string(after.value(row, 1).value_or(-1));
        state.SkipWithError(found.c_str());
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["pause_ms"] = median(pauses);
    state.counters["busy_ms"] = median(busy);
    state.counters["pause_max_ms"] = *std::max_element(pauses.begin(), pauses.end());
}
BENCHMARK(BM_GridTypedValueWithLongFormula)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_GridHeaderClick(benchmark::State& state) {
    bench::ensureApplication<QApplication>();
    const auto rows = static_cast<std::size_t>(state.range(0));
    std::vector<Uuid> reported;
    auto grid = std::make_unique<WorksheetGrid>();
    WorksheetGridView view = viewOf(sheetOf(rows));
    view.onSelectColumns = [&reported](const std::vector<Uuid>& ids) { reported = ids; };
    grid->resize(gridWidth, gridHeight);
    grid->setView(view);
    grid->show();
    QCoreApplication::processEvents();
    grid->viewport()->repaint();
    QHeaderView* header = grid->horizontalHeader();
    int column = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        column = column % 5 + 1;
        const QPointF at(header->sectionViewportPosition(column) + 10, header->height() / 2.0);
        const QPointF global = header->viewport()->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &release);
        QCoreApplication::processEvents();  // the report arrives on this turn
        grid->viewport()->repaint();
        header->viewport()->repaint();
    }
    if (reported.size() != 1) state.SkipWithError("the clicked column was not reported");
    report(state, std::chrono::duration<double>(Clock::now() - start).count());
}
BENCHMARK(BM_GridHeaderClick)->Arg(smallRows)->Arg(largeRows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
