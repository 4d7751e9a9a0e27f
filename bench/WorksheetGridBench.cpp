// The worksheet grid on a worksheet of 20 columns x 10^6 rows, against the same grid on 20 x 100
// rows measured in the same run. Each benchmark reports milliseconds per step ("ms") and the
// ratio to its small-worksheet baseline ("ratio", a grid that does no work per row stays near 1).
// Targets: a scroll step with its repaint under 16 ms, with cells computed per repaint
// ("cellsPerCell", per visible cell) a small constant at any row count; the first show (made,
// filled and painted) under 50 ms; a value typed into a cell, through AppState::editCell and back
// on screen, under 30 ms; a click on a column header, with the selection report on the next turn
// of the event loop and the repaint, under 16 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>

#include "app/shell/WorksheetGrid.hpp"
#include "app/state/AppState.hpp"
#include "bench/BenchApplication.hpp"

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

// Milliseconds of the small worksheet's run of each benchmark, for the ratios of the large one.
double& baselineMs(const std::string& name) {
    static std::map<std::string, double> baselines;
    return baselines[name];
}

void report(benchmark::State& state, const std::string& name, std::size_t rows, double seconds) {
    const double ms = seconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["ms"] = ms;
    if (rows == smallRows) {
        baselineMs(name) = ms;
    } else if (baselineMs(name) > 0) {
        state.counters["ratio"] = ms / baselineMs(name);
    }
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
    report(state, "scroll", rows, std::chrono::duration<double>(Clock::now() - start).count());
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
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        grid.reset();
        QCoreApplication::processEvents();
    }
    report(state, "show", rows, seconds);
}
BENCHMARK(BM_GridFirstShow)->Arg(smallRows)->Arg(largeRows)->Unit(benchmark::kMillisecond)->UseRealTime();

// A typed value committed by the cell editor: AppState::editCell records the step, the host hands
// the grid the changed worksheet, the grid reloads and repaints; then the turn of the event loop
// ends. Alternating values keep every edit a real change.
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
    auto feed = [&] {
        grid.setView(
            {appState.project().worksheets.front(), labels,
             [&appState, id](std::int64_t r, std::int64_t c, const QString& t) { appState.editCell(id, r, c, t); },
             [&appState](const std::vector<Uuid>& ids) { appState.setSelectedColumnIDs(ids); }});
    };
    QObject::connect(&appState, &AppState::projectChanged, &grid, feed);
    feed();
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
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        QCoreApplication::processEvents();  // the turn ends: the next edit is a step of its own
    }
    if (grid.model()->index(WorksheetGridModel::metaRows + 5, 3).data().toString().isEmpty())
        state.SkipWithError("the typed value did not come back");
    report(state, "typed", rows, seconds);
}
BENCHMARK(BM_GridTypedValue)->Arg(smallRows)->Arg(largeRows)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    report(state, "header", rows, std::chrono::duration<double>(Clock::now() - start).count());
}
BENCHMARK(BM_GridHeaderClick)->Arg(smallRows)->Arg(largeRows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
