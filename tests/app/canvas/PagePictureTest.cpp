// The page picture's drawings on a worker, over a page whose drawing the test holds at a gate: a
// drawing done within the caller's wait is shown by the request itself; a longer one leaves the
// request (and so the window) free after the wait, with the picture before, until collect()
// takes it, and the next drawing of that page is not waited for; steps of the same page that
// arrive meanwhile wait, only the newest; another page lets go of the drawing that runs and is
// drawn at once, even while the drawings let go of still hold their threads; a drawing let go of
// calls nobody back and is never shown. A drawing that asks whether it is still wanted stops once
// a newer step of its page, or another page, replaces it.
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "app/canvas/PageFitting.hpp"
#include "app/canvas/PagePicture.hpp"
#include "support/QtTestMain.hpp"

namespace page_picture_test {

using namespace lumetrax;
using namespace std::chrono_literals;

// Where a drawing waits until the test lets it through.
class Gate {
public:
    explicit Gate(bool open = false) : open_(open) {}
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
        ++left_;
        changed_.notify_all();
    }
    // Waits until `n` drawings have reached the gate, or passed it.
    bool reached(int n) {
        return waitFor([&] { return entered_ >= n; });
    }
    bool passed(int n) {
        return waitFor([&] { return left_ >= n; });
    }
    int entered() {
        std::lock_guard lock(mutex_);
        return entered_;
    }
    int left() {
        std::lock_guard lock(mutex_);
        return left_;
    }
    // As pass(), but asking the drawing's task control whether it is still wanted while it waits,
    // as a drawing does between its items.
    void passChecking() {
        {
            std::lock_guard lock(mutex_);
            ++entered_;
            changed_.notify_all();
        }
        for (;;) {
            TaskControl::check();
            std::unique_lock lock(mutex_);
            if (changed_.wait_for(lock, 1ms, [&] { return open_; })) break;
        }
        std::lock_guard lock(mutex_);
        ++left_;
        changed_.notify_all();
    }

private:
    template <class Done>
    bool waitFor(Done done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, done);
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_;
    int entered_ = 0;
    int left_ = 0;
};

struct GatedPage {
    struct Inputs {
        int page = 0;
        int version = 0;
        std::shared_ptr<Gate> gate;
        bool checks = false;  // waits at the gate as a drawing that asks whether it is wanted
    };
    struct Drawing {
        PageFit fit;
        PageFitting::PageImage image;
        int page = -1;
        int version = -1;
        std::thread::id thread;
    };
    struct Memo {};

    static bool sameDrawing(const Inputs& a, const Inputs& b) { return a.page == b.page && a.version == b.version; }
    static bool samePage(const Inputs& a, const Inputs& b) { return a.page == b.page; }
    static PageFit fit(const Inputs&) { return {}; }
    static Drawing draw(const Inputs& inputs, Memo&) {
        if (inputs.checks)
            inputs.gate->passChecking();
        else
            inputs.gate->pass();
        Drawing drawing;
        drawing.page = inputs.page;
        drawing.version = inputs.version;
        drawing.thread = std::this_thread::get_id();
        return drawing;
    }
    static void keepMemo(Memo&, const Inputs*, const Inputs&) {}
    static void recycle(Memo&, Drawing&) {}
};

using Picture = PagePicture<GatedPage>;

namespace {

GatedPage::Inputs inputs(int page, int version, std::shared_ptr<Gate> gate, bool checks = false) {
    return {page, version, std::move(gate), checks};
}

}  // namespace

class PagePictureTest : public QObject {
    Q_OBJECT

    // The worker's calls back, counted on the worker's thread.
    std::shared_ptr<std::atomic<int>> readyCalls;
    std::function<void()> countReady() {
        return [calls = readyCalls] { ++*calls; };
    }

private slots:
    void init() { readyCalls = std::make_shared<std::atomic<int>>(0); }

    void quickDrawingShowsInTheRequest() {
        Picture picture;
        picture.request(inputs(1, 1, std::make_shared<Gate>(true)), 1min, countReady());
        QVERIFY(!picture.isPending());
        QVERIFY(picture.hasPicture());
        QCOMPARE(picture.drawing().version, 1);
        QCOMPARE(picture.renderCount(), 1);
        QVERIFY(picture.drawing().thread != std::this_thread::get_id());
        // Taken by the request: the worker's call back finds nothing to take.
        QVERIFY(!picture.collect());
    }

    void slowDrawingLeavesThePictureBefore() {
        Picture picture;
        picture.request(inputs(1, 1, std::make_shared<Gate>(true)), 1min, countReady());
        QCOMPARE(picture.drawing().version, 1);

        // Held at the gate: the request comes back after its wait with the picture before.
        const int calls = readyCalls->load();
        const auto held = std::make_shared<Gate>();
        const auto letThrough = qScopeGuard([&] { held->open(); });
        picture.request(inputs(1, 2, held), 20ms, countReady());
        QVERIFY(picture.isPending());
        QVERIFY(picture.hasPicture());
        QCOMPARE(picture.drawing().version, 1);
        QVERIFY(!picture.collect());

        // Steps of the same page meanwhile: only the newest waits; the same step again is nothing.
        const auto later = std::make_shared<Gate>(true);
        picture.request(inputs(1, 3, later), 1min, countReady());
        picture.request(inputs(1, 4, later), 1min, countReady());
        picture.request(inputs(1, 4, later), 1min, countReady());
        QCOMPARE(picture.drawing().version, 1);

        held->open();
        QTRY_COMPARE(readyCalls->load(), calls + 1);
        // The step drawn is shown, and the newest starts.
        QVERIFY(picture.collect());
        QCOMPARE(picture.drawing().version, 2);
        QVERIFY(picture.isPending());
        QTRY_COMPARE(readyCalls->load(), calls + 2);
        QVERIFY(picture.collect());
        QCOMPARE(picture.drawing().version, 4);
        QVERIFY(!picture.isPending());
        QCOMPARE(later->entered(), 1);
        QCOMPARE(picture.renderCount(), 3);
    }

    // A page whose last drawing outlasted the wait is not waited for again, however quick its next
    // drawing; another page is.
    void slowPageIsNotWaitedForAgain() {
        Picture picture;
        const auto held = std::make_shared<Gate>();
        const auto letThrough = qScopeGuard([&] { held->open(); });
        picture.request(inputs(1, 1, held), 20ms, countReady());
        QVERIFY(held->reached(1));
        QTest::qWait(30);
        held->open();
        QTRY_COMPARE(readyCalls->load(), 1);
        QVERIFY(picture.collect());

        const auto open = std::make_shared<Gate>(true);
        picture.request(inputs(1, 2, open), 20ms, countReady());
        QVERIFY(picture.isPending());
        QCOMPARE(picture.drawing().version, 1);
        QTRY_COMPARE(readyCalls->load(), 2);
        QVERIFY(picture.collect());
        QCOMPARE(picture.drawing().version, 2);
        // Quick this time: waited for again.
        picture.request(inputs(1, 3, open), 1min, countReady());
        QVERIFY(!picture.isPending());
        QCOMPARE(picture.drawing().version, 3);
    }

    void anotherPageLetsGoOfTheDrawingThatRuns() {
        Picture picture;
        picture.request(inputs(1, 1, std::make_shared<Gate>(true)), 1min, countReady());
        // Three pages in a row, each held: the first two are let go of, still holding their
        // threads while the third runs; nothing of page 1 shows.
        std::vector<std::shared_ptr<Gate>> gates;
        const auto letThrough = qScopeGuard([&] {
            for (const auto& gate : gates) gate->open();
        });
        for (int page = 2; page <= 4; ++page) {
            gates.push_back(std::make_shared<Gate>());
            picture.request(inputs(page, 1, gates.back()), 0ms, countReady());
            QVERIFY(gates.back()->reached(1));
            QVERIFY(picture.isPending());
            QVERIFY(!picture.hasPicture());
        }
        // Another page quick to draw still shows within the request.
        picture.request(inputs(5, 1, std::make_shared<Gate>(true)), 1min, countReady());
        QVERIFY(!picture.isPending());
        QCOMPARE(picture.drawing().page, 5);
        const int calls = readyCalls->load();
        for (const auto& gate : gates) {
            gate->open();
            QVERIFY(gate->passed(1));
        }
        // Let go of: no call back, nothing taken.
        QTest::qWait(20);
        QCOMPARE(readyCalls->load(), calls);
        QVERIFY(!picture.collect());
        QCOMPARE(picture.drawing().page, 5);
        QCOMPARE(picture.renderCount(), 2);
    }

    // A drawing that asks whether it is still wanted stops once a newer step of its page comes, is
    // not shown, and the newest is drawn next; one let go of for another page stops as well.
    void replacedDrawingStops() {
        Picture picture;
        const auto held = std::make_shared<Gate>();
        const auto letThrough = qScopeGuard([&] { held->open(); });
        picture.request(inputs(1, 1, held, true), 0ms, countReady());
        QVERIFY(held->reached(1));
        const auto open = std::make_shared<Gate>(true);
        picture.request(inputs(1, 2, open, true), 0ms, countReady());
        // Stopped at the gate it never passed: the call back comes, nothing is shown.
        QTRY_COMPARE(readyCalls->load(), 1);
        QCOMPARE(held->entered(), 1);
        QVERIFY(!picture.collect());
        QVERIFY(!picture.hasPicture());
        QTRY_COMPARE(readyCalls->load(), 2);
        QVERIFY(picture.collect());
        QCOMPARE(picture.drawing().version, 2);
        QCOMPARE(picture.renderCount(), 1);

        // Another page: the drawing let go of stops without being let through.
        const auto other = std::make_shared<Gate>();
        const auto letOtherThrough = qScopeGuard([&] { other->open(); });
        picture.request(inputs(2, 1, other, true), 0ms, countReady());
        QVERIFY(other->reached(1));
        picture.request(inputs(3, 1, open), 1min, countReady());
        QCOMPARE(picture.drawing().page, 3);
        QVERIFY(PageDrawing::waitForWorkers(10s));
        QCOMPARE(other->left(), 0);
    }

    // Back to the picture shown while another step draws: that drawing is let go of, and nothing
    // is drawn.
    void backToThePictureShown() {
        Picture picture;
        const auto open = std::make_shared<Gate>(true);
        picture.request(inputs(1, 1, open), 1min, countReady());
        const int calls = readyCalls->load();
        const auto held = std::make_shared<Gate>();
        const auto letThrough = qScopeGuard([&] { held->open(); });
        picture.request(inputs(1, 2, held), 0ms, countReady());
        QVERIFY(picture.isPending());
        picture.request(inputs(1, 1, open), 1min, countReady());
        QVERIFY(!picture.isPending());
        QCOMPARE(picture.drawing().version, 1);
        held->open();
        QVERIFY(held->passed(1));
        QTest::qWait(20);
        QCOMPARE(readyCalls->load(), calls);
        QCOMPARE(picture.renderCount(), 1);
    }
};

LUMETRAX_TEST_GUILESS_MAIN(PagePictureTest)

}  // namespace page_picture_test

#include "PagePictureTest.moc"
