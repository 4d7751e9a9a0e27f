// The per-thread cancellation and progress state of long work.
#include "core/model/TaskControl.hpp"

namespace lumetrax::TaskControl {

namespace {

thread_local State* current = nullptr;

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

Scope::Scope(State& state) noexcept : previous_(current) { current = &state; }

Scope::~Scope() { current = previous_; }

bool cancelled() noexcept { return current && current->cancelled(); }

void check() {
    if (cancelled()) throw Cancelled{};
}

void report(std::int64_t done, std::int64_t total) noexcept {
    if (current) current->report(done, total);
}

void commit() {
    if (current && !current->commit()) throw Cancelled{};
}

}  // namespace lumetrax::TaskControl
