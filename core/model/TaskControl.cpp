// The per-thread cancellation and progress state of long work.
#include "core/model/TaskControl.hpp"

#include <algorithm>

namespace lumetrax::TaskControl {

namespace {

thread_local State* installed = nullptr;
thread_local bool reporting = true;
thread_local Stage* stage = nullptr;

}  // namespace

bool State::cancel() noexcept {
    Phase expected = Phase::running;
    return phase_.compare_exchange_strong(expected, Phase::cancelled, std::memory_order_acq_rel) ||
           expected == Phase::cancelled;
}

bool State::commit() noexcept {
    Phase expected = Phase::running;
    return phase_.compare_exchange_strong(expected, Phase::committed, std::memory_order_acq_rel) ||
           expected == Phase::committed;
}

void State::report(std::int64_t done, std::int64_t total) noexcept {
    // Total first: a reader that sees the new count never sees it above an old, smaller total.
    total_.store(total, std::memory_order_relaxed);
    done_.store(done, std::memory_order_relaxed);
}

Scope::Scope(State& state, bool reports) noexcept : previous_(installed), previousReports_(reporting) {
    installed = &state;
    reporting = reports;
}

Scope::~Scope() {
    installed = previous_;
    reporting = previousReports_;
}

State* current() noexcept {
    return installed;
}

bool cancelled() noexcept {
    return installed && installed->cancelled();
}

void check() {
    if (cancelled()) throw Cancelled{};
}

Stage::Stage(std::int64_t from, std::int64_t to, std::int64_t total) noexcept
    : from_(from), to_(to), total_(total), outer_(stage) {
    stage = this;
}

Stage::~Stage() { stage = outer_; }

void report(std::int64_t done, std::int64_t total) noexcept {
    if (!installed || !reporting) return;
    Stage::mapToWhole(stage, done, total);
    installed->report(done, total);
}

void Stage::mapToWhole(const Stage* s, std::int64_t& done, std::int64_t& total) noexcept {
    for (; s; s = s->outer_) {
        // A part that cannot say how far it is counts as not begun.
        const double part = total > 0 ? std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0) : 0.0;
        done = s->from_ + static_cast<std::int64_t>(part * static_cast<double>(s->to_ - s->from_));
        total = s->total_;
    }
}

SharedProgress::SharedProgress() noexcept : state_(reporting ? installed : nullptr), stage_(stage) {}

void SharedProgress::report(std::int64_t done, std::int64_t total) noexcept {
    if (!state_) return;
    Stage::mapToWhole(stage_, done, total);
    // A smaller count told later, by a thread that finished less, is dropped.
    std::lock_guard lock(mutex_);
    if (done <= highest_) return;
    highest_ = done;
    state_->report(done, total);
}

void commit() {
    if (installed && !installed->commit()) throw Cancelled{};
}

}  // namespace lumetrax::TaskControl
