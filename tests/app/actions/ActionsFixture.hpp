// The starting point of the action tests: an offscreen AppState with its undo clock in the test's
// hand (from the state tests' EditingFixture), the delayed blocks of the state run on demand
// instead of waited for, and small makers of worksheets.
//
// Delayed blocks are QTimer::singleShot calls with a context object (the state): each is a private
// single-shot timer object owned by the thread's event dispatcher until it fires. runDelayedBlocks
// finds those whose delay does not exceed the given time and delivers their timer event at once,
// which runs the block exactly as the expiry would; blocks with a longer delay stay pending.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QTimerEvent>

#include "app/state/EditingFixture.hpp"

namespace lumetrax::testing {

namespace detail {
inline std::vector<QPointer<QObject>> singleShotTimers() {
    std::vector<QPointer<QObject>> timers;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher) return timers;
    for (QObject* child : dispatcher->children())
        if (qstrcmp(child->metaObject()->className(), "QSingleShotTimer") == 0) timers.emplace_back(child);
    return timers;
}
}  // namespace detail

// The delays, in milliseconds, of the delayed blocks still pending, in the order they were made.
inline std::vector<int> pendingDelays() {
    std::vector<int> delays;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (const QPointer<QObject>& timer : detail::singleShotTimers())
        for (const auto& info : dispatcher->registeredTimers(timer.data())) delays.push_back(info.interval);
    return delays;
}

// Runs, at once and in the order they were made, the pending delayed blocks whose delay is at most
// `elapsedMs`; returns how many ran. A block whose context is gone runs nothing, as on expiry.
inline int runDelayedBlocks(int elapsedMs) {
    int ran = 0;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (const QPointer<QObject>& timer : detail::singleShotTimers()) {
        if (!timer) continue;
        const auto infos = dispatcher->registeredTimers(timer.data());
        if (infos.isEmpty() || infos.front().interval > elapsedMs) continue;
        QTimerEvent expiry(infos.front().timerId);
        QCoreApplication::sendEvent(timer.data(), &expiry);  // runs the block; the timer deletes itself
        ++ran;
    }
    return ran;
}

// A column of numbers 1, 2, ... `rows` times `scale`.
inline Column numberColumn(std::string shortName, std::string longName, std::string units, ColumnRole role,
                           std::size_t rows = 5, double scale = 1) {
    std::vector<std::optional<double>> cells;
    for (std::size_t r = 0; r < rows; ++r) cells.emplace_back(scale * static_cast<double>(r + 1));
    return Column(Uuid::random(), std::move(shortName), std::move(longName), std::move(units), "", role,
                  Cells(std::move(cells)));
}

// A worksheet of the given columns.
inline Worksheet sheetOf(std::string name, std::vector<Column> columns) {
    return Worksheet(Uuid::random(), std::move(name), "", std::move(columns));
}

}  // namespace lumetrax::testing
