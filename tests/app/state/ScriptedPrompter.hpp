// A prompter for tests: answers from lists the test fills beforehand and records every question,
// so that the document actions run without a window. The progress dialog of long work shows at
// once, before the work starts, so that its answer (Cancel or not) is taken deterministically.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QString>
#include <QStringList>
#include <QUrl>

#include "app/state/AppState.hpp"
#include "app/state/Prompter.hpp"

namespace lumetrax::testing {

class ScriptedPrompter final : public Prompter {
public:
    // What the prompter was asked, in order of the questions of each kind.
    struct Log {
        std::vector<QStringList> discardQuestions;  // message, informative text, then the buttons
        std::vector<std::vector<FileType>> openTypes;
        std::vector<QString> importMessages;
        std::vector<QString> proposedNames;
        std::vector<FileType> saveTypes;
        std::vector<QString> folders;  // the folder each file dialog opened in, in order
        int clipboardReads = 0;
        int beeps = 0;
        std::vector<QString> shownInFileManager;
        QStringList progressTexts;               // what each progress dialog said was being done
        std::vector<std::int64_t> progressTotals;  // each measured total a progress dialog was shown
        std::vector<std::int64_t> progressDone;    // each measured count a progress dialog was shown
        std::vector<QStringList> stopQuestions;  // message, informative text, then the buttons
    };

    // Answers, taken from the front; an empty list answers cancel, none or empty.
    std::deque<DiscardAnswer> discardAnswers;
    std::deque<std::optional<QUrl>> openAnswers;
    std::deque<std::vector<QUrl>> importAnswers;
    std::deque<std::optional<QUrl>> saveAnswers;
    QString clipboard;
    // One answer per progress dialog: true presses its Cancel at once; none lets the work run.
    std::deque<bool> progressCancels;
    // A dialog shown while this is set presses Cancel once the work says it is part of the way.
    bool cancelsHalfWay = false;
    // Answers to the question before quitting during long work; none keeps the work running.
    std::deque<bool> stopAnswers;

    Log log;

    DiscardAnswer askDiscard(const QString& message, const QString& informativeText,
                             const QStringList& buttons) override {
        log.discardQuestions.push_back(QStringList{message, informativeText} + buttons);
        return take(discardAnswers, DiscardAnswer::cancel);
    }
    std::optional<QUrl> chooseFileToOpen(const std::vector<FileType>& types, const QString& folder) override {
        log.openTypes.push_back(types);
        log.folders.push_back(folder);
        return take(openAnswers, std::optional<QUrl>());
    }
    std::vector<QUrl> chooseFilesToImport(const QString& message, const QString& folder) override {
        log.importMessages.push_back(message);
        log.folders.push_back(folder);
        return take(importAnswers, std::vector<QUrl>());
    }
    std::optional<QUrl> chooseFileToSave(const QString& proposedName, const FileType& type,
                                         const QString& folder) override {
        log.proposedNames.push_back(proposedName);
        log.folders.push_back(folder);
        log.saveTypes.push_back(type);
        return take(saveAnswers, std::optional<QUrl>());
    }
    QString clipboardText() override {
        ++log.clipboardReads;
        return clipboard;
    }
    void beep() override { ++log.beeps; }
    void showInFileManager(const QString& path) override { log.shownInFileManager.push_back(path); }

    // Long work runs in place unless a test wants it on a worker, as in the application.
    bool workInPlace = true;
    bool runsLongWorkInPlace() const override { return workInPlace; }
    int progressDelayMs() const override { return 0; }
    std::unique_ptr<Progress> showProgress(const QString& text, const QString&) override {
        log.progressTexts.push_back(text);
        return std::make_unique<Answer>(take(progressCancels, false), cancelsHalfWay, log);
    }
    bool askStopWork(const QString& message, const QString& informativeText, const QStringList& buttons) override {
        log.stopQuestions.push_back(QStringList{message, informativeText} + buttons);
        return take(stopAnswers, false);
    }

private:
    class Answer final : public Progress {
    public:
        Answer(bool cancel, bool halfWay, Log& log) : cancel_(cancel), halfWay_(halfWay), log_(log) {}
        void update(std::int64_t done, std::int64_t total) override {
            if (total <= 0) return;
            if (log_.progressTotals.empty() || log_.progressTotals.back() != total) log_.progressTotals.push_back(total);
            log_.progressDone.push_back(done);
            if (halfWay_ && done > 0 && done < total) cancel_ = true;
        }
        bool wasCancelled() override { return cancel_; }

    private:
        bool cancel_;
        bool halfWay_;
        Log& log_;
    };

    template <class T>
    static T take(std::deque<T>& answers, T fallback) {
        if (answers.empty()) return fallback;
        T answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};

// What is wrong with the measured progress the log holds, or nothing: one total, counts that never
// fall and stay within it, and at least two steps between start and end, so that the dialog moves
// rather than jumping at the end.
inline QString unsteadyProgress(const ScriptedPrompter::Log& log) {
    const std::vector<std::int64_t>& done = log.progressDone;
    if (log.progressTotals.size() != 1) return QStringLiteral("%1 totals").arg(log.progressTotals.size());
    const std::int64_t total = log.progressTotals.front();
    if (!std::is_sorted(done.begin(), done.end())) return QStringLiteral("the progress fell");
    if (done.empty() || done.front() < 0 || done.back() > total) return QStringLiteral("no progress within the total");
    std::set<std::int64_t> between;
    for (std::int64_t d : done)
        if (d > 0 && d < total) between.insert(d);
    if (between.size() < 2) return QStringLiteral("%1 steps between start and end").arg(between.size());
    return {};
}

// Puts a scripted prompter into the state and hands back its answers and log.
inline ScriptedPrompter& scriptPrompter(AppState& state) {
    auto prompter = std::make_unique<ScriptedPrompter>();
    ScriptedPrompter& ref = *prompter;
    state.setPrompter(std::move(prompter));
    return ref;
}

}  // namespace lumetrax::testing
