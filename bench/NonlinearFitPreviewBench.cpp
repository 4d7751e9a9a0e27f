// One keystroke in an initial-value field of the nonlinear fit sheet whose chosen data set holds
// 10^6 points, from the key event to the refreshed preview column, validation row and "Fit"
// button (target: under 50 ms).
// Baseline in the same run: the same preview computed from nothing (series read from the
// worksheet, range limit, data statistics, then the expressions), which is what every keystroke
// would cost if the sheet kept nothing between keystrokes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include <cmath>

#include "app/dialogs/fitting/FitPreview.hpp"
#include "app/dialogs/fitting/NonlinearFitView.hpp"
#include "app/dialogs/fitting/ParameterTable.hpp"
#include "app/state/AppState.hpp"

using namespace lumetrax;

namespace {

constexpr std::size_t pointCount = 1'000'000;

void ensureApp() {
    static int argc = 1;
    static char name[] = "NonlinearFitPreviewBench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// A worksheet of a noisy exponential decay over 10^6 points, selected with its Y column.
void loadDecay(AppState& state) {
    Project project;
    Worksheet sheet(Uuid::random(), "Decay", "", {});
    std::vector<std::optional<double>> x(pointCount), y(pointCount);
    for (std::size_t i = 0; i < pointCount; ++i) {
        const double xi = 1e-5 * static_cast<double>(i);
        x[i] = xi;
        y[i] = 1.5 + 4 * std::exp(-xi / 2.2) + 0.01 * std::sin(0.7 * static_cast<double>(i));
    }
    sheet.appendColumn(ColumnRole::x, "Time", "s", Cells(std::move(x)));
    const Uuid yColumn = sheet.appendColumn(ColumnRole::y, "Signal", "mV", Cells(std::move(y)));
    const Uuid sheetID = sheet.id;
    project.worksheets.push_back(std::move(sheet));
    state.setProject(std::move(project));
    state.setSelection(sidebar::Worksheet{sheetID});
    state.setSelectedColumnIDs({yColumn});
}

// Types one character at the end of "ylast*1…", keeping the expression valid and short.
void typeDigit(QLineEdit* field) {
    if (field->text().size() > 30) {
        const QSignalBlocker quiet(field);
        field->setText(QStringLiteral("ylast*1"));
    }
    field->setCursorPosition(static_cast<int>(field->text().size()));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QApplication::sendEvent(field, &press);
}

void BM_InitialValueKeystroke(benchmark::State& st) {
    ensureApp();
    AppState state;
    loadDecay(state);
    NonlinearFitView sheet(state, nullptr);
    QLineEdit* field = sheet.parameterTable()->initialField(0);
    {
        const QSignalBlocker quiet(field);
        field->setText(QStringLiteral("ylast*1"));
    }
    field->setFocus();
    typeDigit(field);  // the statistics of the source are worked out once, before timing
    for (auto _ : st) {
        typeDigit(field);
        benchmark::DoNotOptimize(sheet.parameterTable()->previewLabel(0)->text());
    }
    if (!sheet.parameterTable()->preview()[0]) st.SkipWithError("no preview value");
}

void BM_PreviewFromNothing(benchmark::State& st) {
    ensureApp();
    AppState state;
    loadDecay(state);
    const std::vector<DataSource> sources = state.dataSources();
    const std::optional<DataSource> source = state.defaultDataSource(sources);
    const CustomFitFunction function = CustomFitFunction::library().front();
    AnalysisParameters params;
    for (auto _ : st) {
        FitPreview preview;
        benchmark::DoNotOptimize(preview.values(state.project(), source, params, function.parameters));
    }
}

}  // namespace

BENCHMARK(BM_InitialValueKeystroke)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PreviewFromNothing)->Unit(benchmark::kMillisecond)->MinTime(1.0);
