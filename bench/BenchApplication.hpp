// The set-up the application benchmarks share: the process's application object, made as the
// program's start makes it, and the large documents of many worksheets they measure on.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "core/model/HeapPolicy.hpp"
#include "core/model/Project.hpp"

namespace lumetrax::bench {

// The one application object of type App (QCoreApplication, QGuiApplication or QApplication),
// made on the first call and never destroyed: it outlives main(). Freed memory is kept as the
// application's start keeps it; the state's user libraries live below a temporary folder of the
// process's own; windows are offscreen unless QT_QPA_PLATFORM says otherwise (under xvfb, to look
// at them).
template <class App>
void ensureApplication() {
    static_assert(std::is_base_of_v<QCoreApplication, App>);
    static QTemporaryDir home;
    static int argc = 1;
    static char name[] = "LumetraxBench";
    static char* argv[] = {name, nullptr};
    static App* app = [] {
        HeapPolicy::apply();
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        if constexpr (std::is_base_of_v<QGuiApplication, App>)
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new App(argc, argv);
    }();
    (void)app;
}

// Whether the columns of a large project share one block of cells, as copies of a column do, or
// each hold cells of their own.
enum class CellSharing { shared, perColumn };

// `sheets` worksheets "Book1", "Book2" … of `columns` columns (the first X, the others Y) of
// `rows` numbers 0.25 · row, plus the column's index when each column holds its own cells.
inline Project manySheetsProject(int sheets, int columns, std::size_t rows, CellSharing sharing) {
    auto cellsOf = [rows](int column) {
        std::vector<std::optional<double>> cells(rows);
        for (std::size_t r = 0; r < rows; ++r) cells[r] = 0.25 * static_cast<double>(r) + column;
        return Cells(std::move(cells));
    };
    const Cells shared = sharing == CellSharing::shared ? cellsOf(0) : Cells{};
    Project project;
    for (int s = 0; s < sheets; ++s) {
        Worksheet sheet(Uuid::random(), "Book" + std::to_string(s + 1), "", {});
        for (int c = 0; c < columns; ++c)
            sheet.appendColumn(c == 0 ? ColumnRole::x : ColumnRole::y, "", "",
                               sharing == CellSharing::shared ? shared : cellsOf(c));
        project.worksheets.push_back(std::move(sheet));
    }
    return project;
}

// Shows a widget and waits until its window is exposed, so that repaint() really paints.
inline void showExposed(QWidget& w) {
    w.show();
    for (int i = 0; i < 200 && !(w.windowHandle() && w.windowHandle()->isExposed()); ++i) {
        QApplication::processEvents();
        QThread::msleep(1);
    }
    QApplication::processEvents();
}

// Sleeps in the event loop until events come and handles them, as the application's own loop
// does, waking at least every `atMostMs` to let the caller look again. The two-argument
// QCoreApplication::processEvents does not wait: called in a loop it keeps one processor busy
// polling, taken from the work being timed.
inline void waitForEvents(int atMostMs) {
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(atMostMs);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace lumetrax::bench
