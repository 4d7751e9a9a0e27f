// PagePicture: the picture a canvas shows of its page and the drawing of the next one, in place or
// on a worker. What a page is comes from the Page type (the graph page of RenderCache, the layout
// page of LayoutCanvas):
//   Inputs   everything a drawing reads; immutable snapshots (the project is shared, never copied
//            cell by cell), so that a worker may read them while the document moves on;
//   Drawing  what one drawing leaves: `fit` (PageFit), `image` (PageFitting::PageImage) and what
//            the canvas's tools read (hit map, cell rectangles);
//   Memo     what one drawing leaves for the next drawing of the same page;
//   sameDrawing(a, b)  whether two inputs draw the same picture;
//   samePage(a, b)     whether they show the same page (a step of a pan, a drag, an edit);
//   fit(inputs)        the page fitting alone, for the empty page shown while a first one draws;
//   draw(inputs, memo) the drawing, with its own image and text service: safe on any thread;
//   keepMemo(memo, shown, next)  drops what the memo of `shown` cannot lend to `next` (shown may
//                                be none);
//   recycle(memo, drawing)       takes the memory of a drawing about to be replaced;
//   releaseSpare(memo)           gives back the memory recycle() kept, once the page rests.
//
// A drawing in place replaces the picture at once. A requested drawing runs on a worker, whatever
// the page: what a drawing costs follows its styles, its kinds and the order of its rows as much as
// their number, and is not known before it is done. The caller waits for it a short while (unless
// the last drawing of the same page took longer), so that a page quick to draw is shown at once,
// as if drawn in place; after that the picture and everything the tools read of it stay those of
// the last drawing until the worker's drawing is taken, all together, so that a click always meets
// what is on screen. Another page shows nothing of the one before, only its empty page. One worker
// drawing runs at a time; inputs of the same page that arrive meanwhile wait, only the newest, and
// are drawn next, once the drawing that runs has stopped (it is no longer wanted: it stops where it
// next checks, and is shown only when it was done by then); another page lets go of the drawing
// that runs, which stops as well.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "core/model/TaskControl.hpp"

namespace lumetrax {

struct Graph;
struct Project;

namespace PageDrawing {

// How long the detail area's canvases wait in a paint for the drawing they started on a worker: an
// ordinary page is drawn well within it and shows in that paint, without a frame of the picture
// before; a page that takes longer leaves the window free. Well below the 50 ms or so at which a
// window that stops answering is felt, leaving room for the rest of the turn of the main loop.
inline constexpr std::chrono::milliseconds paintWait{25};

// Whether two projects draw every graph the same way: equal graphs (insets are drawn from the
// project's list) and the same worksheets as far as drawing reads them.
bool sameDrawingSource(const Project& a, const Project& b);
// Worksheets and columns equal in everything but the cells, and the cells in shared storage: an
// edit always makes new storage, so no cell is read.
bool sameWorksheets(const Project& a, const Project& b);

// Waits at most `limit` until no canvas's drawing runs on a worker any more (those let go of
// included); true when none does. For the end of the program and for tests.
bool waitForWorkers(std::chrono::milliseconds limit);

// One drawing on a worker, as the canvas and the worker share it. The canvas reads what the work
// wrote only after finished() or wait() said it is done.
class Job {
public:
    // Runs `work` on the canvases' worker pool; `ready` is called on the worker's thread once it is
    // done, unless the canvas stopped waiting for it first.
    static void launch(std::shared_ptr<Job> job, std::function<void()> work, std::function<void()> ready);

    bool finished();
    // Waits for the work; true when it drew (neither failed nor was cancelled).
    bool wait();
    // Waits at most `limit` for the work; true when it is done (its `ready` call made by then).
    bool waitFor(std::chrono::milliseconds limit);
    // Whether the work failed or was cancelled; only once it is done.
    bool failed() const { return failed_; }
    // Nobody waits for it any more: no `ready` call, and the work stops where it checks.
    void forget();
    // The work is no longer wanted: it stops where it checks, and `ready` is still called.
    void stop() { control_.cancel(); }

private:
    TaskControl::State control_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool finished_ = false;        // under mutex_
    std::function<void()> ready_;  // under mutex_; emptied once nobody waits for the drawing
    bool failed_ = false;          // written by the worker before it finishes
};

}  // namespace PageDrawing

template <class Page>
class PagePicture {
public:
    using Inputs = typename Page::Inputs;
    using Drawing = typename Page::Drawing;
    using Memo = typename Page::Memo;

    PagePicture() = default;
    ~PagePicture() { abandon(); }
    PagePicture(const PagePicture&) = delete;
    PagePicture& operator=(const PagePicture&) = delete;

    // Draws in place unless the picture shown was drawn from the same inputs; true when it drew. A
    // drawing still running on a worker is waited for first.
    bool update(Inputs inputs);
    // As update(), but the page is drawn on a worker, and the call waits at most `wait` for it
    // (not at all when the picture shown, of the same page, took longer to draw): when the drawing
    // is done by then it is shown at once; otherwise the call returns and the owner calls
    // collect() on its own thread once `ready`, called on the worker's thread, says the drawing is
    // done. (`ready` is called for a drawing shown at once too; collect() then finds nothing.)
    void request(Inputs inputs, std::chrono::milliseconds wait, std::function<void()> ready);
    // Takes what the worker drew, when it is still wanted, and starts the drawing that waited; true
    // when the picture changed.
    bool collect();

    // Whether the picture shown is not yet that of the last inputs given.
    bool isPending() const { return running_ != nullptr; }
    // False while the first picture of a page is still being drawn: nothing is shown then, and
    // the fit is that of the page's inputs.
    bool hasPicture() const { return valid_; }
    const Drawing& drawing() const { return drawing_; }
    // What the picture shown was drawn from (or, while none is, what it will be drawn from); none
    // before the first drawing.
    const Inputs* shown() const { return shown_ ? &*shown_ : nullptr; }
    // How many drawings were shown (for tests and benchmarks).
    int renderCount() const { return renders_; }
    // Changes whenever drawing() or shown() does: what the owner derives from them is out of date.
    std::uint64_t generation() const { return generation_; }
    // The next update() draws again.
    void invalidate() { valid_ = false; }
    // Gives back the memory the pictures replaced lent to the next drawing, when no drawing runs
    // or waits: a page at rest holds only what its picture shown needs. True when it did.
    bool releaseSpare() {
        if (running_ || waiting_) return false;
        Page::releaseSpare(memo_);
        return true;
    }

private:
    struct Job : PageDrawing::Job {
        Inputs inputs;
        Memo memo;
        Drawing drawing;
        std::chrono::steady_clock::duration took{};
    };

    bool shows(const Inputs& inputs) const { return valid_ && Page::sameDrawing(*shown_, inputs); }
    void start(Inputs inputs);
    // Waits for the worker and takes its drawing when it drew.
    void settle();
    // Lets the worker's drawing go unseen; it stops as soon as it notices.
    void abandon();
    void adopt(Job& job);

    std::shared_ptr<Job> running_;
    std::optional<Inputs> waiting_;
    std::function<void()> ready_;

    bool valid_ = false;
    std::optional<Inputs> shown_;
    Drawing drawing_;
    Memo memo_;
    int renders_ = 0;
    std::uint64_t generation_ = 0;
    // How long the drawing of the picture shown took.
    std::chrono::steady_clock::duration took_{};
};

template <class Page>
bool PagePicture<Page>::update(Inputs inputs) {
    settle();
    waiting_.reset();
    if (shows(inputs)) {
        // The same drawing from a newer snapshot: hold that one, so that the older can go.
        shown_ = std::move(inputs);
        return false;
    }
    Page::keepMemo(memo_, valid_ ? &*shown_ : nullptr, inputs);
    Page::recycle(memo_, drawing_);
    valid_ = false;
    const auto started = std::chrono::steady_clock::now();
    drawing_ = Page::draw(inputs, memo_);
    took_ = std::chrono::steady_clock::now() - started;
    shown_ = std::move(inputs);
    valid_ = true;
    ++renders_;
    ++generation_;
    return true;
}

template <class Page>
void PagePicture<Page>::request(Inputs inputs, std::chrono::milliseconds wait, std::function<void()> ready) {
    ready_ = std::move(ready);
    // Already being drawn, or next in line.
    if (waiting_ ? Page::sameDrawing(*waiting_, inputs) : running_ && Page::sameDrawing(running_->inputs, inputs))
        return;
    // Back to the picture on screen: whatever the worker draws is no longer wanted.
    if (shows(inputs)) {
        abandon();
        waiting_.reset();
        update(std::move(inputs));
        return;
    }
    // A step of the page being drawn: that drawing stops, and this one is drawn once it has. Where
    // it was done before it noticed, it is shown, as a step towards this one.
    if (running_ && Page::samePage(running_->inputs, inputs)) {
        running_->stop();
        waiting_ = std::move(inputs);
        return;
    }
    // Nothing runs, or what runs is for another page and no longer wanted.
    abandon();
    waiting_.reset();
    // A page whose last drawing outlasted the wait is not waited for again: the picture before
    // stays the few moments longer, and the window is spared the wait.
    if (valid_ && Page::samePage(*shown_, inputs) && took_ > wait) wait = std::chrono::milliseconds(0);
    start(std::move(inputs));
    if (wait.count() > 0 && running_->waitFor(wait)) collect();
}

template <class Page>
void PagePicture<Page>::start(Inputs inputs) {
    auto job = std::make_shared<Job>();
    // The memo goes with the drawing and comes back with it; the picture shown keeps its own
    // geometry, which the tools still use.
    job->memo = std::move(memo_);
    memo_ = Memo();
    Page::keepMemo(job->memo, valid_ ? &*shown_ : nullptr, inputs);
    job->inputs = std::move(inputs);
    if (!valid_ || !Page::samePage(*shown_, job->inputs)) {
        // Another page: nothing of the one before is shown meanwhile, only the empty page where the
        // new one will be.
        valid_ = false;
        drawing_ = Drawing();
        drawing_.fit = Page::fit(job->inputs);
        shown_ = job->inputs;
        ++generation_;
    }
    running_ = job;
    PageDrawing::Job::launch(
        job,
        [job] {
            const auto started = std::chrono::steady_clock::now();
            job->drawing = Page::draw(job->inputs, job->memo);
            job->took = std::chrono::steady_clock::now() - started;
        },
        ready_);
}

template <class Page>
void PagePicture<Page>::settle() {
    if (!running_) return;
    const std::shared_ptr<Job> job = std::move(running_);
    if (job->wait()) adopt(*job);
}

template <class Page>
void PagePicture<Page>::abandon() {
    if (!running_) return;
    running_->forget();
    running_.reset();
}

template <class Page>
void PagePicture<Page>::adopt(Job& job) {
    memo_ = std::move(job.memo);
    // The picture going away lends its memory to the next drawing.
    Page::recycle(memo_, drawing_);
    drawing_ = std::move(job.drawing);
    took_ = job.took;
    shown_ = std::move(job.inputs);
    valid_ = true;
    ++renders_;
    ++generation_;
}

template <class Page>
bool PagePicture<Page>::collect() {
    if (!running_ || !running_->finished()) return false;  // the call of a drawing abandoned since
    const std::shared_ptr<Job> job = std::move(running_);
    bool changed = false;
    // Shown when drawn from the newest inputs, or when newer ones of the same page wait: a step of
    // a pan, a drag or a resize is better than the picture before it.
    if (!job->failed() && (!waiting_ || Page::samePage(*waiting_, job->inputs))) {
        adopt(*job);
        changed = true;
    }
    if (waiting_) {
        Inputs next = std::move(*waiting_);
        waiting_.reset();
        if (shows(next)) {
            update(std::move(next));
        } else {
            start(std::move(next));
        }
    }
    return changed;
}

}  // namespace lumetrax
