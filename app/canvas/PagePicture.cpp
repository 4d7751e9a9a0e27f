// The worker side of the canvases' page drawings, and the questions about projects that decide
// whether a page must be drawn again.
#include "app/canvas/PagePicture.hpp"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <climits>

#include "core/model/Graph.hpp"
#include "core/model/Project.hpp"

namespace lumetrax::PageDrawing {

namespace {

bool sameColumn(const Column& a, const Column& b) {
    if (a.id != b.id || a.shortName != b.shortName || a.longName != b.longName || a.units != b.units ||
        a.comments != b.comments || a.role != b.role || a.formula != b.formula || a.formulaAuto != b.formulaAuto ||
        a.masked != b.masked)
        return false;
    // Cells compare by storage: an edit always makes new storage, so shared storage means equal
    // cells and different storage is taken as changed without reading a cell.
    if (!a.values.sharesStorageWith(b.values) && !(a.values.size() == 0 && b.values.size() == 0)) return false;
    if (a.texts.has_value() != b.texts.has_value()) return false;
    if (a.texts && !a.texts->sharesStorageWith(*b.texts) && !(a.texts->size() == 0 && b.texts->size() == 0))
        return false;
    return true;
}

QThreadPool& pool() {
    static QThreadPool workers;
    static const bool once = [] {
        // A page at a time is drawn per canvas, but a drawing nobody waits for any more may hold
        // its thread for a while (it stops only where it checks): room for several, so that the
        // drawing of the page now shown does not queue behind those of the pages before it.
        workers.setMaxThreadCount(8);
        // A drawing still running when the program ends (its canvas gone, so abandoned, and
        // stopping where it checks) is waited for while the application object still stands:
        // static objects it may read that were made after the pool (first used by a drawing)
        // would otherwise go before the pool's own destructor waits for it.
        qAddPostRoutine([] { workers.waitForDone(); });
        return true;
    }();
    (void)once;
    return workers;
}

}  // namespace

bool sameDrawingSource(const Project& a, const Project& b) {
    if (a.graphs != b.graphs) return false;
    return sameWorksheets(a, b);
}

bool sameWorksheets(const Project& a, const Project& b) {
    if (a.worksheets.size() != b.worksheets.size()) return false;
    for (std::size_t w = 0; w < a.worksheets.size(); ++w) {
        const Worksheet& wa = a.worksheets[w];
        const Worksheet& wb = b.worksheets[w];
        if (wa.id != wb.id || wa.name != wb.name || wa.columns.size() != wb.columns.size()) return false;
        for (std::size_t c = 0; c < wa.columns.size(); ++c)
            if (!sameColumn(wa.columns[c], wb.columns[c])) return false;
    }
    return true;
}

bool waitForWorkers(std::chrono::milliseconds limit) {
    return pool().waitForDone(static_cast<int>(std::min<std::chrono::milliseconds::rep>(limit.count(), INT_MAX)));
}

void Job::launch(std::shared_ptr<Job> job, std::function<void()> work, std::function<void()> ready) {
    job->ready_ = std::move(ready);
    pool().start([job = std::move(job), work = std::move(work)] {
        {
            TaskControl::Scope scope(job->control_);
            try {
                work();
            } catch (const TaskControl::Cancelled&) {
                job->failed_ = true;
            } catch (...) {
                // Kept from the screen: the picture before stays, and the next change draws again.
                job->failed_ = true;
            }
        }
        std::lock_guard lock(job->mutex_);
        job->finished_ = true;
        job->ended_.notify_all();
        if (job->ready_) job->ready_();
    });
}

bool Job::finished() {
    std::lock_guard lock(mutex_);
    return finished_;
}

bool Job::wait() {
    std::unique_lock lock(mutex_);
    ready_ = nullptr;
    ended_.wait(lock, [&] { return finished_; });
    return !failed_;
}

bool Job::waitFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, limit, [&] { return finished_; });
}

void Job::forget() {
    control_.cancel();
    std::lock_guard lock(mutex_);
    ready_ = nullptr;
}

}  // namespace lumetrax::PageDrawing
