// The worker that destroys values handed over by BackgroundRelease::release.
#include "app/state/BackgroundRelease.hpp"

#include <QCoreApplication>
#include <QThreadPool>

namespace lumetrax::BackgroundRelease {

namespace {

QThreadPool& pool() {
    // One thread: releases are rare and each is mostly the system's work of unmapping pages.
    // Destroyed at exit after the last release, so that nothing outlives the program's data.
    static QThreadPool workers;
    static const bool once = [] {
        workers.setMaxThreadCount(1);
        return true;
    }();
    (void)once;
    return workers;
}

}  // namespace

namespace detail {

void run(std::function<void()> release) {
    if (!QCoreApplication::instance()) {
        release();
        return;
    }
    pool().start(std::move(release));
}

}  // namespace detail

void waitForWorkers() { pool().waitForDone(); }

}  // namespace lumetrax::BackgroundRelease
