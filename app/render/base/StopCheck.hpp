// StopCheck: where a drawing loop asks whether its drawing is still wanted. A page drawn on a
// worker (a canvas's picture, an export) runs under a TaskControl scope; once nobody waits for it,
// TaskControl::check() throws TaskControl::Cancelled out of the loop and the worker is free. On a
// thread without a scope (the main thread, a test) asking never throws.
//
// Asking is a thread-local read and an atomic load, yet a loop over 10^6 items asks only every so
// many of them: as many as take well under a millisecond, so that a drawing let go of stops within
// a few milliseconds of work wherever it is.
#pragma once

#include <cstddef>

#include "core/model/TaskControl.hpp"

namespace lumetrax::StopCheck {

// Items between two questions (powers of two), by what one item costs:
// - an item painted on its own, a fill or stroke each (a 3D marker, a cell, a bar, a slice) or a
//   text set and measured: some microseconds to some tens;
inline constexpr std::size_t paints = 32;
// - a shape added to a path, a stamp placed, a text made: a microsecond or less;
inline constexpr std::size_t shapes = 256;
// - a value read, mapped or projected, a step of a sort.
inline constexpr std::size_t values = 16384;

// Asks at every `every`-th item of a loop counting i from 0.
inline void at(std::size_t i, std::size_t every) {
    if ((i & (every - 1)) == every - 1) TaskControl::check();
}

// Counts the items of loops that have no index of their own (nested loops, a range-for).
class Counter {
public:
    explicit Counter(std::size_t every) : every_(every) {}
    void step() { at(n_++, every_); }

private:
    std::size_t every_;
    std::size_t n_ = 0;
};

// For work shared out among threads (onThreads, whose threads must not throw): the drawing's
// state, taken on the drawing's own thread, which every thread reads to leave its share early.
// The drawing's thread then asks TaskControl::check() once the threads are done.
class Shared {
public:
    Shared() : state_(TaskControl::current()) {}
    bool stopped() const { return state_ && state_->cancelled(); }
    // Asks at every `every`-th item of a loop counting i from 0.
    bool stoppedAt(std::size_t i, std::size_t every) const { return (i & (every - 1)) == every - 1 && stopped(); }

private:
    const TaskControl::State* state_;
};

// A sort's comparison that asks every `values` comparisons; sorts copy their comparison, so the
// count lives with the caller.
template <class Less>
struct CheckedLess {
    Less less;
    std::size_t* count;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        at((*count)++, values);
        return less(a, b);
    }
};

template <class Less>
CheckedLess<Less> checked(Less less, std::size_t& count) {
    return {less, &count};
}

}  // namespace lumetrax::StopCheck
