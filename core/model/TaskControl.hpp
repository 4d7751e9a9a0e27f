// TaskControl: how work running on a worker thread learns that the user cancelled it, tells how far
// it has come, and passes the point after which it may no longer be stopped. The runner of long
// work (the application's LongTask) installs one State for the worker's thread; code deep inside
// readers, writers and renderers polls it through the free functions below without a parameter
// for it, and finds nothing to poll on any other thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace lumetrax::TaskControl {

// Thrown by check() once the work is cancelled. Deliberately no std::exception: handlers that turn
// failures into messages ("could not be read") must not take a cancellation for one of them.
struct Cancelled {};

// Shared between the worker and the thread that waits for it.
class State {
public:
    // Asks the work to stop. False when the work has already committed, which it then finishes.
    bool cancel() noexcept;
    // Called by the work just before an effect that cannot be taken back (a file renamed over the
    // target). False when the work was cancelled first: it must then leave everything as it was.
    bool commit() noexcept;
    bool cancelled() const noexcept { return phase_.load(std::memory_order_acquire) == Phase::cancelled; }
    bool committed() const noexcept { return phase_.load(std::memory_order_acquire) == Phase::committed; }

    // How far the work is: `done` of `total` units (rows, bytes, points, files); total 0 when the
    // work cannot be measured.
    void report(std::int64_t done, std::int64_t total) noexcept;
    std::int64_t done() const noexcept { return done_.load(std::memory_order_relaxed); }
    std::int64_t total() const noexcept { return total_.load(std::memory_order_relaxed); }

private:
    enum class Phase { running, cancelled, committed };
    std::atomic<Phase> phase_{Phase::running};
    std::atomic<std::int64_t> done_{0};
    std::atomic<std::int64_t> total_{0};
};

// Makes `state` the one the current thread's work answers to, for the scope's lifetime. A helper
// thread that does a part of the work installs it without `reports`: it stops when the work is
// cancelled, and leaves saying how far the work is to the work's own thread, whose stages map it.
class Scope {
public:
    explicit Scope(State& state, bool reports = true) noexcept;
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    State* previous_;
    bool previousReports_;
};

// The state the current thread's work answers to, for its helper threads; null where none is.
State* current() noexcept;

// A part of the work that reports its own progress from 0 to its own total (reading a file's
// bytes, then parsing them): while the stage lives, such reports fill [from, to] of `total` units
// of the whole work, so that the whole goes up steadily from part to part. Stages nest.
class Stage {
public:
    Stage(std::int64_t from, std::int64_t to, std::int64_t total) noexcept;
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

private:
    friend void report(std::int64_t done, std::int64_t total) noexcept;
    friend class SharedProgress;
    // `done` of `total` of the innermost stage `s` as the whole work's measure.
    static void mapToWhole(const Stage* s, std::int64_t& done, std::int64_t& total) noexcept;
    std::int64_t from_;
    std::int64_t to_;
    std::int64_t total_;
    Stage* outer_;
};

// How far a part of the work is, told from several threads at once (the pieces of a file read in
// parallel): made on the work's own thread inside its stages, it maps each report through them as
// report() does, from whichever thread calls it, and the whole never falls when a thread that
// finished less tells it later. Lives no longer than the stages it was made in.
class SharedProgress {
public:
    SharedProgress() noexcept;
    void report(std::int64_t done, std::int64_t total) noexcept;

private:
    State* state_;
    const Stage* stage_;
    std::mutex mutex_;
    std::int64_t highest_ = -1;
};

// The current thread's state: false, nothing and true where no scope is installed.
bool cancelled() noexcept;
// Throws Cancelled when the work was cancelled; cheap enough to call every few thousand rows.
void check();
void report(std::int64_t done, std::int64_t total) noexcept;
// See State::commit(); throws Cancelled where that refuses.
void commit();

}  // namespace lumetrax::TaskControl
