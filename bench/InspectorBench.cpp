// One keystroke in an inspector field, from the key event to the refilled pane (write through the
// state's binding with its undo step and post-processing, change handling, refresh):
// - the long-name field of one column row in the worksheet inspector of a 200-column worksheet
//   (target: under 16 ms);
// - the legend-name field of the plot editor of a curve of 10^5 points (target: under 16 ms);
// - the title field of the Y axis editor in the graph inspector of a graph of 10 curves of 10^5
//   points each, the inspector working out the data extent of the axis again (target: under
//   16 ms).
// Baselines in the same run: the same write through the binding with no pane listening.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

#include <cmath>

#include "app/inspectors/AxisEditor.hpp"
#include "app/inspectors/ColumnRow.hpp"
#include "app/inspectors/GraphInspector.hpp"
#include "app/inspectors/PlotEditor.hpp"
#include "app/inspectors/WorksheetInspector.hpp"
#include "app/state/AppState.hpp"

using namespace lumetrax;

namespace {

void ensureApp() {
    static int argc = 1;
    static char name[] = "InspectorBench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// A worksheet of `columns` columns of `rows` values each, plus a graph of its second column.
Project sheetProject(int columns, std::size_t rows) {
    Project project;
    Worksheet sheet(Uuid::random(), "Book1", "", {});
    for (int c = 0; c < columns; ++c) {
        std::vector<std::optional<double>> values(rows);
        for (std::size_t i = 0; i < rows; ++i) values[i] = std::sin(0.001 * double(i) * (c + 1));
        sheet.appendColumn(c == 0 ? ColumnRole::x : ColumnRole::y, "Long name " + std::to_string(c), "mV",
                           Cells(std::move(values)));
    }
    Graph graph = Graph::placeholder();
    graph.id = Uuid::random();
    graph.name = "Graph1";
    PlotSpec plot = PlotSpec::placeholder();
    plot.id = Uuid::random();
    plot.worksheetID = sheet.id;
    plot.xColumnID = sheet.columns[0].id;
    plot.yColumnID = sheet.columns[1].id;
    graph.plots.push_back(plot);
    project.worksheets.push_back(std::move(sheet));
    project.graphs.push_back(std::move(graph));
    return project;
}

void typeKey(QLineEdit* field, int i) {
    const QString letter(QChar(u'a' + i % 26));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, letter);
    QApplication::sendEvent(field, &press);
    // Keep the text short so that every iteration types into the same kind of field; the next
    // keystroke writes the shortened text.
    if (field->text().size() > 40) {
        const QSignalBlocker quiet(field);
        field->setText(QStringLiteral("x"));
    }
}

void BM_WorksheetLongNameKeystroke(benchmark::State& st) {
    ensureApp();
    AppState state;
    state.setProject(sheetProject(200, 1000));
    const Uuid sheetID = state.project().worksheets[0].id;
    WorksheetInspector pane(state, sheetID);
    QLineEdit* field = pane.rows()[100]->findChild<QLineEdit*>("longName");
    int i = 0;
    for (auto _ : st) typeKey(field, i++);
    st.counters["rows"] = double(pane.rows().size());
}
BENCHMARK(BM_WorksheetLongNameKeystroke)->Unit(benchmark::kMillisecond);

void BM_WorksheetLongNameBaseline(benchmark::State& st) {
    ensureApp();
    AppState state;
    state.setProject(sheetProject(200, 1000));
    const Uuid sheetID = state.project().worksheets[0].id;
    const Uuid columnID = state.project().worksheets[0].columns[100].id;
    int i = 0;
    for (auto _ : st) {
        const auto binding = state.columnBinding(sheetID, columnID);
        Column c = binding.get();
        c.longName.push_back(char('a' + i++ % 26));
        if (c.longName.size() > 40) c.longName.resize(10);
        binding.set(c);
    }
}
BENCHMARK(BM_WorksheetLongNameBaseline)->Unit(benchmark::kMillisecond);

void BM_LegendNameKeystroke(benchmark::State& st) {
    ensureApp();
    AppState state;
    state.setProject(sheetProject(2, 100000));
    const Graph& graph = state.project().graphs[0];
    PlotEditor pane(state, graph.id, graph.plots[0].id, false);
    QLineEdit* field = pane.findChild<QLineEdit*>("legendName");
    int i = 0;
    for (auto _ : st) typeKey(field, i++);
}
BENCHMARK(BM_LegendNameKeystroke)->Unit(benchmark::kMillisecond);

void BM_LegendNameBaseline(benchmark::State& st) {
    ensureApp();
    AppState state;
    state.setProject(sheetProject(2, 100000));
    const Uuid graphID = state.project().graphs[0].id;
    const Uuid plotID = state.project().graphs[0].plots[0].id;
    int i = 0;
    for (auto _ : st) {
        const auto binding = state.plotBinding(graphID, plotID);
        PlotSpec p = binding.get();
        p.legendName.push_back(char('a' + i++ % 26));
        if (p.legendName.size() > 40) p.legendName.resize(10);
        binding.set(p);
    }
}
BENCHMARK(BM_LegendNameBaseline)->Unit(benchmark::kMillisecond);

// A worksheet of an X column and ten Y columns of `rows` values, and a graph of the ten.
Project tenCurves(std::size_t rows) {
    Project project = sheetProject(11, rows);
    Graph& graph = project.graphs[0];
    const Worksheet& sheet = project.worksheets[0];
    PlotSpec first = graph.plots[0];
    graph.plots.clear();
    for (std::size_t c = 1; c < sheet.columns.size(); ++c) {
        PlotSpec plot = first;
        plot.id = Uuid::random();
        plot.yColumnID = sheet.columns[c].id;
        plot.offsetY = double(c);
        graph.plots.push_back(plot);
    }
    return project;
}

void BM_AxisTitleKeystroke(benchmark::State& st) {
    ensureApp();
    AppState state;
    state.setProject(tenCurves(100000));
    const Uuid graphID = state.project().graphs[0].id;
    state.setSelection(sidebar::Graph{graphID});
    GraphInspector pane(state, graphID);
    state.setGraphTarget(target::YAxis{});
    auto* editor = qobject_cast<AxisEditor*>(pane.editor());
    QLineEdit* field = editor->findChild<QLineEdit*>("axisTitle");
    int i = 0;
    for (auto _ : st) typeKey(field, i++);
    st.counters["curves"] = double(state.project().graphs[0].plots.size());
    st.counters["rangeHigh"] = editor->dataRange() ? editor->dataRange()->second : 0;
}
BENCHMARK(BM_AxisTitleKeystroke)->Unit(benchmark::kMillisecond);

void BM_AxisTitleBaseline(benchmark::State& st) {
    ensureApp();
    AppState state;
    state.setProject(tenCurves(100000));
    const Uuid graphID = state.project().graphs[0].id;
    int i = 0;
    for (auto _ : st) {
        const auto binding = state.graphBinding(graphID);
        Graph g = binding.get();
        g.yAxis.title.push_back(char('a' + i++ % 26));
        if (g.yAxis.title.size() > 40) g.yAxis.title.resize(10);
        binding.set(g);
    }
}
BENCHMARK(BM_AxisTitleBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
