// Drawings nobody waits for any more stop: every page kind, drawn on a worker as the detail area
// draws it and left mid-drawing for another page (or replaced by a newer request of the same
// page), frees its worker within a bound far below what the whole drawing takes; closing the main
// window, or the document, while a page draws leaves no drawing running beyond that bound either.
// The pages are made as the Plot menu makes them, from a steady noisy series of 10^6 rows (a
// matrix of 1,000 × 1,000 for the grid kinds), so that each takes seconds to draw whole here.
#include <QtTest>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "app/canvas/LayoutCanvas.hpp"
#include "app/canvas/PagePicture.hpp"
#include "app/canvas/RenderCache.hpp"
#include "app/shell/MainWindow.hpp"
#include "app/shell/ShellServices.hpp"
#include "app/state/AppState.hpp"
#include "support/QtTestMain.hpp"

namespace page_cancel_test {

using namespace lumetrax;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// How long a drawing left may still hold its worker. A drawing asks every few milliseconds of
// work whether it is still wanted; this leaves room for the sanitizers' slowdown and a busy
// machine, and is still far below what any of these pages takes to draw whole here.
constexpr auto bound = 1500ms;
// How long a page draws before it is left.
constexpr auto lead = 100ms;
constexpr std::size_t rows = 1'000'000;
constexpr std::size_t sweep = 1000;

Cells cells(const std::vector<double>& values) {
    return Cells(std::vector<std::optional<double>>(values.begin(), values.end()));
}

struct Pages {
    std::shared_ptr<const Project> project;
    std::map<std::string, Uuid> graphs;  // by kind name
    Uuid small;                          // a graph of three rows
    Uuid layout;                         // a 2 × 2 page of line, hollow, heat map and 3D scatter
};

// Makes a graph of `kind` as the Plot menu does, styled by `style`.
Uuid plot(AppState& state, const Uuid& sheet, const std::vector<Uuid>& columns, PlotKind kind,
          void (*style)(PlotSpec&) = nullptr) {
    state.makePlotsCore(sheet, columns, kind, false, std::nullopt);
    Project project = state.project();
    Graph& graph = project.graphs.back();
    if (style)
        for (PlotSpec& p : graph.plots) style(p);
    const Uuid id = graph.id;
    state.setProject(std::move(project));
    return id;
}

const Pages& pages() {
    static const Pages made = [] {
        std::vector<double> x(rows), y(rows), second(rows), size(rows), error(rows);
        std::mt19937 engine(11);
        std::normal_distribution<double> noise(0, 0.3);
        std::uniform_real_distribution<double> unit(0, 1);
        for (std::size_t i = 0; i < rows; ++i) {
            x[i] = static_cast<double>(i) * (1000.0 / rows);
            y[i] = 5 + 2 * std::sin(x[i] * 0.006283185307179587) + noise(engine);
            second[i] = 1 + 2 * unit(engine);
            size[i] = 0.5 + 1.5 * unit(engine);
            error[i] = 0.1 + 0.2 * unit(engine);
        }
        Worksheet data(Uuid::random(), "Data", "", {});
        data.appendColumn(ColumnRole::x, "X", "", cells(x));
        const Uuid yID = data.appendColumn(ColumnRole::y, "Y", "", cells(y));
        const Uuid y2ID = data.appendColumn(ColumnRole::y, "Y2", "", cells(second));
        const Uuid sizeID = data.appendColumn(ColumnRole::y, "Size", "", cells(size));
        Worksheet errors(Uuid::random(), "Errors", "", {});
        errors.appendColumn(ColumnRole::x, "X", "", cells(x));
        const Uuid errorsY = errors.appendColumn(ColumnRole::y, "Y", "", cells(y));
        errors.appendColumn(ColumnRole::yError, "Error", "", cells(error));
        Worksheet matrix(Uuid::random(), "Matrix", "", {});
        matrix.appendColumn(ColumnRole::x, "X", "", cells(std::vector<double>(x.begin(), x.begin() + sweep)));
        std::vector<Uuid> sweeps;
        for (std::size_t k = 0; k + sweep <= rows; k += sweep)
            sweeps.push_back(
                matrix.appendColumn(ColumnRole::y, "", "",
                                    cells(std::vector<double>(y.begin() + static_cast<std::ptrdiff_t>(k),
                                                              y.begin() + static_cast<std::ptrdiff_t>(k + sweep)))));
        Worksheet tiny(Uuid::random(), "Tiny", "", {});
        tiny.appendColumn(ColumnRole::x, "X", "", cells({1, 2, 3}));
        const Uuid tinyY = tiny.appendColumn(ColumnRole::y, "Y", "", cells({1, 4, 9}));

        AppState state;
        Project project;
        project.worksheets = {data, errors, matrix, tiny};
        state.setProject(std::move(project));
        Pages p;
        p.small = plot(state, tiny.id, {tinyY}, PlotKind::line);
        auto add = [&](const char* name, PlotKind kind, std::vector<Uuid> columns, void (*style)(PlotSpec&) = nullptr) {
            const Worksheet& sheet = columns.front() == errorsY          ? errors
                                     : columns.front() == sweeps.front() ? matrix
                                                                         : data;
            p.graphs[name] = plot(state, sheet.id, columns, kind, style);
        };
        add("line", PlotKind::line, {yID});
        add("dashed", PlotKind::line, {yID}, [](PlotSpec& s) { s.lineStyle = LineStyle::dash; });
        add("scatter", PlotKind::scatter, {yID});
        add("hollow", PlotKind::scatter, {yID}, [](PlotSpec& s) {
            s.symbolFilled = false;
            s.color.a = 0.3;
        });
        add("lineSymbol", PlotKind::lineSymbol, {yID});
        add("step", PlotKind::step, {yID});
        add("stick", PlotKind::stick, {yID});
        add("area", PlotKind::area, {yID});
        add("column", PlotKind::column, {yID});
        add("stackedColumn", PlotKind::stackedColumn, {yID, y2ID});
        add("errorBars", PlotKind::line, {errorsY});
        add("bubble", PlotKind::bubble, {yID, sizeID});
        add("box", PlotKind::box, {yID});
        add("violin", PlotKind::violin, {yID});
        add("heatmap", PlotKind::heatmap, sweeps);
        add("contour", PlotKind::heatmap, sweeps, [](PlotSpec& s) { s.contourLevels = 10; });
        add("pie", PlotKind::pie, {yID});
        add("polar", PlotKind::polar, {yID});
        add("radar", PlotKind::radar, {yID});
        add("ternary", PlotKind::ternary, {yID, y2ID});
        add("scatter3D", PlotKind::scatter3D, {yID, y2ID});
        add("surface3D", PlotKind::surface3D, sweeps);
        add("waterfall3D", PlotKind::waterfall3D, sweeps);
        add("bar3D", PlotKind::bar3D, sweeps);
        Project withLayout = state.project();
        const FigureLayout layout(Uuid::random(), "Figure1", 2, 2,
                                  {p.graphs["line"], p.graphs["hollow"], p.graphs["heatmap"], p.graphs["scatter3D"]},
                                  17.8, 13, 8, PanelLabelStyle::parenLower, 0.2);
        withLayout.layouts = std::vector<FigureLayout>{layout};
        p.layout = layout.id;
        p.project = std::make_shared<const Project>(std::move(withLayout));
        return p;
    }();
    return made;
}

const Graph& graphOf(const Pages& p, const Uuid& id) {
    return p.project->graphs[*p.project->graphIndex(id)];
}

const QSize viewSize(800, 600);

// Waits until no drawing holds a worker; how long that took, or none beyond `limit`.
std::optional<Clock::duration> workersFree(std::chrono::milliseconds limit) {
    const auto t0 = Clock::now();
    if (!PageDrawing::waitForWorkers(limit)) return std::nullopt;
    return Clock::now() - t0;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

class PageCancelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        pages();
        QVERIFY(PageDrawing::waitForWorkers(60s));
    }

    // Nothing of the case before still draws.
    void init() { QVERIFY(PageDrawing::waitForWorkers(60s)); }

    void leftPageStops_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("samePage");
        for (const auto& [name, id] : pages().graphs) {
            (void)id;
            QTest::newRow(name.c_str()) << QString::fromStdString(name) << false;
        }
        QTest::newRow("layout") << QStringLiteral("layout") << false;
        // Replaced by a newer request of the same page (the view resized).
        QTest::newRow("scatter3D resized") << QStringLiteral("scatter3D") << true;
        QTest::newRow("hollow resized") << QStringLiteral("hollow") << true;
        QTest::newRow("layout resized") << QStringLiteral("layout") << true;
    }

    void leftPageStops() {
        QFETCH(QString, page);
        QFETCH(bool, samePage);
        const Pages& p = pages();
        const QSize resized = viewSize + QSize(10, 0);
        if (page == "layout") {
            const FigureLayout& layout = p.project->layouts->front();
            PagePicture<LayoutPage> picture;
            picture.request({layout, p.project, viewSize, 1}, 0ms, {});
            QVERIFY(picture.isPending());
            std::this_thread::sleep_for(lead);
            QVERIFY2(!PageDrawing::waitForWorkers(0ms), "the page was drawn whole before it was left");
            const FigureLayout other(Uuid::random(), "Other", 1, 1, {p.small}, 10, 8, 8, PanelLabelStyle::none, 0.2);
            picture.request({samePage ? layout : other, p.project, samePage ? resized : viewSize, 1}, 0ms, {});
            const auto free = workersFree(bound);
            QVERIFY2(free, "the drawing left still holds its worker");
            qDebug("worker free %.0f ms after the page was left", ms(*free));
            if (samePage) {
                // The drawing that stopped is not shown; the newest is drawn next, whole.
                QVERIFY(!picture.collect());
                QVERIFY(!picture.hasPicture());
            }
            return;
        }
        const Graph& graph = graphOf(p, p.graphs.at(page.toStdString()));
        RenderCache cache;
        cache.request(graph, p.project, viewSize, 1, 0ms, {});
        QVERIFY(cache.isPending());
        std::this_thread::sleep_for(lead);
        QVERIFY2(!PageDrawing::waitForWorkers(0ms), "the page was drawn whole before it was left");
        if (samePage)
            cache.request(graph, p.project, resized, 1, 0ms, {});
        else
            cache.request(graphOf(p, p.small), p.project, viewSize, 1, 0ms, {});
        const auto free = workersFree(bound);
        QVERIFY2(free, "the drawing left still holds its worker");
        qDebug("worker free %.0f ms after the page was left", ms(*free));
        if (samePage) {
            QVERIFY(!cache.collect());
            QVERIFY(!cache.hasPicture());
            QVERIFY(cache.isPending());  // the newest is being drawn
        }
    }

    // A page left alone still draws whole, and shows.
    void pageLeftAloneDrawsWhole() {
        const Pages& p = pages();
        RenderCache cache;
        cache.request(graphOf(p, p.small), p.project, viewSize, 1, 0ms, {});
        QVERIFY(PageDrawing::waitForWorkers(60s));
        QVERIFY(cache.collect() || cache.hasPicture());
        QVERIFY(cache.hasPicture());
        QCOMPARE(cache.renderCount(), 1);
    }

    // Closing the main window, or the document, while a page draws: nothing draws on beyond the
    // bound.
    void closingWhileDrawing_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("page");
        QTest::newRow("window, 3D scatter") << "window"
                                            << "scatter3D";
        QTest::newRow("window, layout") << "window"
                                        << "layout";
        QTest::newRow("document, 3D scatter") << "document"
                                              << "scatter3D";
        QTest::newRow("document, hollow marks") << "document"
                                                << "hollow";
    }

    void closingWhileDrawing() {
        QFETCH(QString, how);
        QFETCH(QString, page);
        const Pages& p = pages();
        auto state = std::make_unique<AppState>();
        state->setProject(*p.project);
        auto window = std::make_unique<MainWindow>(*state, ShellServices::standard(), nullptr);
        window->resize(1200, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        if (page == "layout")
            state->setSelection(sidebar::Layout{p.layout});
        else
            state->setSelection(sidebar::Graph{p.graphs.at(page.toStdString())});
        // Shown and drawing.
        const auto t0 = Clock::now();
        while (Clock::now() - t0 < lead) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QVERIFY2(!PageDrawing::waitForWorkers(0ms), "the page was drawn whole before it was closed");
        if (how == "window") {
            window->close();
            window.reset();
            state.reset();
        } else {
            // New Project, nothing to save: a new document in its place.
            state->setIsDirty(false);
            state->newProject();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        const auto free = workersFree(bound);
        QVERIFY2(free, "a drawing of the page closed still holds its worker");
        qDebug("workers free %.0f ms after the close", ms(*free));
        window.reset();
        state.reset();
        QCoreApplication::processEvents();
    }
};

LUMETRAX_TEST_MAIN(PageCancelTest)

}  // namespace page_cancel_test

#include "PageCancelTest.moc"
