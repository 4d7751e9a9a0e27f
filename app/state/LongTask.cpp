// The runner of long work: the worker pool, the waiting loop with its progress dialog and Cancel,
// the input that is held off meanwhile, and the question before quitting.
#include "app/state/LongTask.hpp"

#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"
#include "core/model/TaskControl.hpp"

namespace lumetrax::LongTask {

namespace {

// How often the waiting loop looks at the dialog and the progress, and how long a cancelled
// worker is given to notice before run() returns without it: together well within 0.2 s.
constexpr int tickMs = 25;
constexpr int cancelGraceMs = 120;

// What the worker and the waiting main thread share. The worker may outlive the wait.
struct Task {
    TaskControl::State control;
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    std::exception_ptr failure;
    QEventLoop* waiting = nullptr;  // the main thread's loop while it waits, under `mutex`
};

// The running task of the main thread; touched only there.
Task* current = nullptr;

QThreadPool& pool() {
    // Destroyed at exit, after waiting for work that was cancelled and is still finishing, so that
    // no worker outlives the program's data or leaves a temporary file behind.
    static QThreadPool workers;
    return workers;
}

bool isUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::NativeGesture:
            return true;
        default:
            return false;
    }
}

// Drops user input to every window while a task runs, except to a modal dialog on top (the
// progress dialog, the quit question): no menu, tool bar, canvas, grid or inspector can change
// the project under the work. Input first reaches a widget's window and then the widget; it is
// judged at the widget, and shortcuts at the action or shortcut they would trigger.
class InputHold final : public QObject {
public:
    // Only a process with widgets has input to hold.
    InputHold() {
        if (QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())) app->installEventFilter(this);
    }
    ~InputHold() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!isUserInput(event->type())) return false;
        QWidget* widget = qobject_cast<QWidget*>(receiver);
        if (!widget && event->type() != QEvent::Shortcut) return false;
        if (widget && widget->window() == QApplication::activeModalWidget()) return false;
        // Taken, so that a key is neither a shortcut nor handed on to a parent.
        event->accept();
        return true;
    }
};

// Marks the task as the main thread's running one, with input held, for the length of the wait.
class Running {
public:
    explicit Running(Task& task) { current = &task; }
    ~Running() { current = nullptr; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    InputHold hold_;
};

bool onMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// In place, on the calling thread, answering to a state of its own; a dialog due at once is
// shown, and a Cancel it answers at once is taken, as on a worker.
bool runInPlace(const std::function<void()>& work, Prompter* prompter, const QString& text,
                const QString& cancelTitle) {
    TaskControl::State control;
    std::unique_ptr<Prompter::Progress> dialog;
    if (prompter && prompter->progressDelayMs() <= 0) {
        dialog = prompter->showProgress(text, cancelTitle);
        if (dialog && dialog->wasCancelled()) return false;
    }
    TaskControl::Scope scope(control);
    try {
        work();
    } catch (const TaskControl::Cancelled&) {
        return false;
    }
    return true;
}

}  // namespace

namespace detail {

bool runWork(AppState& state, const QString& text, std::function<void()> work) {
    if (current || !onMainThread()) return runInPlace(work, nullptr, text, QString());

    Prompter& prompter = state.prompter();
    const QString cancelTitle = L10n::text(QStringLiteral("Cancel"), state.language().resolved());
    if (prompter.runsLongWorkInPlace()) return runInPlace(work, &prompter, text, cancelTitle);
    auto task = std::make_shared<Task>();
    Running running(*task);
    QEventLoop loop;
    {
        std::lock_guard lock(task->mutex);
        task->waiting = &loop;
    }

    std::unique_ptr<Prompter::Progress> dialog;
    const int delay = prompter.progressDelayMs();
    if (delay <= 0) {
        // Due at once: shown before the work starts, so that an answer given at once is taken
        // whatever the worker would have done by then.
        dialog = prompter.showProgress(text, cancelTitle);
        if (dialog && dialog->wasCancelled()) task->control.cancel();
    }

    pool().start([task, work = std::move(work)] {
        {
            TaskControl::Scope scope(task->control);
            if (!task->control.cancelled()) {
                try {
                    work();
                } catch (const TaskControl::Cancelled&) {
                    // Dropped like any cancelled work's result.
                } catch (...) {
                    task->failure = std::current_exception();
                }
            }
        }
        std::lock_guard lock(task->mutex);
        task->finished = true;
        task->ended.notify_all();
        if (task->waiting) QMetaObject::invokeMethod(task->waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });

    QElapsedTimer clock;
    clock.start();
    qint64 cancelledAt = -1;
    QTimer tick;
    tick.setInterval(tickMs);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (!dialog && cancelledAt < 0 && clock.elapsed() >= delay) dialog = prompter.showProgress(text, cancelTitle);
        if (dialog) {
            dialog->update(task->control.done(), task->control.total());
            // A refused cancel (the work has committed) leaves the dialog until the work ends.
            if (dialog->wasCancelled()) task->control.cancel();
        }
        if (task->control.cancelled() && cancelledAt < 0) {
            cancelledAt = clock.elapsed();
            dialog.reset();
        }
        if (cancelledAt >= 0 && clock.elapsed() - cancelledAt >= cancelGraceMs) loop.quit();
    });
    tick.start();
    bool finished = false;
    {
        std::lock_guard lock(task->mutex);
        finished = task->finished;
    }
    if (!finished) loop.exec();
    tick.stop();
    dialog.reset();

    std::unique_lock lock(task->mutex);
    task->waiting = nullptr;
    // The loop also ends when the application quits; work that has not committed is then dropped.
    if (!task->finished) task->control.cancel();
    if (task->control.cancelled()) return false;
    // Past its commit the work is finished rather than left half done.
    task->ended.wait(lock, [&] { return task->finished; });
    if (task->failure) std::rethrow_exception(task->failure);
    return true;
}

}  // namespace detail

bool isRunning() { return current != nullptr; }

bool stopForQuit(AppState& state) {
    if (!current) return true;
    const Lang lang = state.language().resolved();
    const auto text = [lang](const char* english) { return L10n::text(QString::fromUtf8(english), lang); };
    const bool stop = state.prompter().askStopWork(
        text("The current task has not finished."),
        text("Stopping it leaves the project and its files as they were before the task began."),
        {text("Stop and Quit"), text("Continue")});
    // The task may have ended while the question was open.
    if (stop && current) current->control.cancel();
    return stop;
}

void waitForWorkers() { pool().waitForDone(); }

QString failureReason(const std::exception_ptr& failure, Lang lang) {
    const QString unknown = L10n::text(QStringLiteral("An unknown error occurred."), lang);
    if (!failure) return unknown;
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return QString::fromLocal8Bit(std::generic_category().message(ENOMEM));
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        return text.isEmpty() ? unknown : text;
    } catch (...) {
        return unknown;
    }
}

}  // namespace lumetrax::LongTask
