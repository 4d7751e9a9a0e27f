// What the benchmarks of long work share: a prompter that answers without a person (the work on a
// worker with the application's own progress dialog or none, or in place for the baseline), and the
// longest pause of the main event loop while an action runs.
#pragma once

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

#include "app/state/Prompter.hpp"

namespace lumetrax::bench {

// Answers every question at once; the save panel with `saveTarget`. With `showsProgress` the
// progress dialog is the application's own, so that its showing and updating are measured too.
class BenchPrompter final : public Prompter {
public:
    QUrl saveTarget;
    bool inPlace = false;
    bool showsProgress = false;

    DiscardAnswer askDiscard(const QString&, const QString&, const QStringList&) override {
        return DiscardAnswer::dontSave;
    }
    std::optional<QUrl> chooseFileToOpen(const std::vector<FileType>&, const QString&) override { return std::nullopt; }
    std::vector<QUrl> chooseFilesToImport(const QString&, const QString&) override { return {}; }
    std::optional<QUrl> chooseFileToSave(const QString&, const FileType&, const QString&) override {
        return saveTarget.isEmpty() ? std::nullopt : std::optional<QUrl>(saveTarget);
    }
    QString clipboardText() override { return {}; }
    void beep() override {}
    bool runsLongWorkInPlace() const override { return inPlace; }
    std::unique_ptr<Progress> showProgress(const QString& text, const QString& cancelButton) override {
        if (!showsProgress) return nullptr;
        if (!application_) application_ = Prompter::standard();
        return application_->showProgress(text, cancelButton);
    }

private:
    std::unique_ptr<Prompter> application_;
};

// The main thread's time on a processor so far, in ns; -1 where the system does not say.
inline qint64 mainThreadRunNs() {
    std::ifstream stat("/proc/thread-self/schedstat");
    long long running = -1;
    if (!(stat >> running)) return -1;
    return running;
}

struct Pauses {
    double longest = 0;  // the longest gap between ticks, in ms
    double busy = 0;     // the most processor time the main thread spent within one gap, in ms
    double whole = 0;    // the action's whole time, in ms
};

// The gaps between ticks of a 1 ms timer while `run` works and for `settleMs` after it, so that
// what its result sets off in the next turns (the windows repainting) counts too. On a shared
// machine a gap also holds the time the main thread waited for a processor; `busy` leaves that out
// and counts only the main thread's own work that held the loop.
template <class Run>
Pauses pauses(Run&& run, int settleMs) {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 lastRun = mainThreadRunNs();
    Pauses p;
    const auto gap = [&](qint64 now) {
        const qint64 running = mainThreadRunNs();
        p.longest = std::max(p.longest, static_cast<double>(now - last) / 1e6);
        if (running >= 0 && lastRun >= 0) p.busy = std::max(p.busy, static_cast<double>(running - lastRun) / 1e6);
        last = now;
        lastRun = running;
    };
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] { gap(clock.nsecsElapsed()); });
    tick.start();
    clock.start();
    lastRun = mainThreadRunNs();
    run();
    p.whole = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    // Asleep between events, as the application's loop is (the tick wakes it): processEvents()
    // with a time limit returns at once when nothing is pending, and a loop of it would keep the
    // main thread busy, competing for a processor with the work measured.
    while (clock.nsecsElapsed() / 1'000'000 < static_cast<qint64>(p.whole) + settleMs)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    gap(clock.nsecsElapsed());
    return p;
}

}  // namespace lumetrax::bench
