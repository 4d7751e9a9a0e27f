// The main window through a storm of view changes (support/ViewStorm.hpp) at a small size: 20
// rounds of page switches, zooms and turns, and a resize, each step shown to its end, with no edit
// of the data, the undo history at its bound from the start. What the allocator holds in use after
// round 20 stays within 10% of that after round 5 — caches without a bound and leaks show there
// first — and the resident size within a looser bound (a sanitizer's quarantine and the
// allocator's reuse make it move).
#include <QDeadlineTimer>
#include <QtTest>

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count of what it has handed out (its interface header is not always there).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/canvas/GraphCanvas.hpp"
#include "app/canvas/LayoutCanvas.hpp"
#include "app/shell/ContentView.hpp"
#include "app/shell/DetailView.hpp"
#include "app/shell/MainWindow.hpp"
#include "app/shell/ShellTestSupport.hpp"
#include "support/QtTestMain.hpp"
#include "support/ViewStorm.hpp"

namespace view_storm_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// The bytes the allocator has handed out and not had back.
std::int64_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__)
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<std::int64_t>(heap.uordblks + heap.hblkhd);
#else
    return 0;
#endif
}

// Whether the page on show has its own picture, not the one kept while a worker draws.
bool pictureShown(MainWindow& window) {
    DetailView* detail = window.content()->detailView();
    if (GraphCanvas* canvas = detail->graphCanvas()) {
        canvas->repaint();
        return !canvas->isDrawing() && canvas->renderCount() > 0;
    }
    if (LayoutCanvas* canvas = detail->layoutCanvas()) {
        canvas->repaint();
        return !canvas->isDrawing() && canvas->renderCount() > 0;
    }
    return false;
}

}  // namespace

class ViewStormTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;

private slots:
    void initTestCase() { fixture.setUpProgram("ViewStormTest"); }

    void memoryStaysLevelThroughViewChanges() {
        fixture.setUpTest();
        AppState state;
        MainWindow window(state, ShellServices::standard(), nullptr);
        window.resize(900, 650);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const testsupport::ViewStorm storm = testsupport::ViewStorm::make(state, 1500);
        QCOMPARE(storm.pages.size(), std::size_t{9});
        storm.fillUndoHistory(state);
        QCOMPARE(state.history().undoStack().size(), UndoHistory::capacity);
        bool shown = true;
        const auto settle = [&] {
            // qWait also runs the deferred deletes of the views a step replaced, as the
            // application's own loop does.
            QDeadlineTimer deadline(30000);
            do QTest::qWait(2);
            while (!(shown = pictureShown(window)) && !deadline.hasExpired());
        };
        constexpr int rounds = 20;
        std::array<std::int64_t, rounds + 1> inUse{}, resident{};
        for (int k = 1; k <= rounds; ++k) {
            storm.round(state, window, k, settle, false);
            QVERIFY2(shown, qPrintable(QStringLiteral("round %1: a page never showed its picture").arg(k)));
            inUse[k] = heapInUse();
            resident[k] = testsupport::ViewStorm::residentBytes();
        }
        QCOMPARE(state.history().undoStack().size(), UndoHistory::capacity);
        qInfo("in use %.1f MiB after round 5, %.1f after round %d; resident %.1f and %.1f MiB", inUse[5] / 1048576.0,
              inUse[rounds] / 1048576.0, rounds, resident[5] / 1048576.0, resident[rounds] / 1048576.0);
        if (inUse[5] > 0)
            QVERIFY2(double(inUse[rounds]) <= 1.10 * double(inUse[5]),
                     qPrintable(QStringLiteral("in use: %1 after round 5, %2 after round %3")
                                    .arg(inUse[5])
                                    .arg(inUse[rounds])
                                    .arg(rounds)));
        QVERIFY2(double(resident[rounds]) <= 1.30 * double(resident[5]),
                 qPrintable(QStringLiteral("resident: %1 after round 5, %2 after round %3")
                                .arg(resident[5])
                                .arg(resident[rounds])
                                .arg(rounds)));
    }
};

LUMETRAX_TEST_MAIN(ViewStormTest)

}  // namespace view_storm_test

#include "ViewStormTest.moc"
