// NativeScriptRunner: runs scripts through the real engine with the application's natives against
// a fresh AppState, and collects the printed texts and the end-of-run message. The document's
// undo steps and a scripted prompter (save panel answers) come with it.
#pragma once

#include <memory>
#include <optional>

#include <QtTest>

#include "app/scripting/ScriptEngine.hpp"
#include "app/state/AppState.hpp"
#include "app/state/Prompter.hpp"

namespace lumetrax::testing {

// Answers the document actions' questions as the test says.
class ScriptedPrompter final : public Prompter {
public:
    std::optional<QUrl> saveAnswer;
    int saveQuestions = 0;

    DiscardAnswer askDiscard(const QString&, const QString&, const QStringList&) override {
        return DiscardAnswer::cancel;
    }
    std::optional<QUrl> chooseFileToOpen(const std::vector<FileType>&, const QString&) override { return std::nullopt; }
    std::vector<QUrl> chooseFilesToImport(const QString&, const QString&) override { return {}; }
    std::optional<QUrl> chooseFileToSave(const QString&, const FileType&, const QString&) override {
        ++saveQuestions;
        return saveAnswer;
    }
    QString clipboardText() override { return {}; }
    void beep() override {}

    // The progress dialogs of long work, shown at once: what each said is being done; with
    // `cancelsProgress` each one's Cancel is pressed at once.
    QStringList progressTexts;
    bool cancelsProgress = false;
    int progressDelayMs() const override { return 0; }
    std::unique_ptr<Progress> showProgress(const QString& text, const QString&) override {
        progressTexts << text;
        return std::make_unique<Answer>(cancelsProgress);
    }

private:
    class Answer final : public Progress {
    public:
        explicit Answer(bool cancel) : cancel_(cancel) {}
        void update(std::int64_t, std::int64_t) override {}
        bool wasCancelled() override { return cancel_; }

    private:
        bool cancel_;
    };
};

class NativeScriptRunner {
public:
    NativeScriptRunner() : state_(std::make_unique<AppState>()) {
        auto prompter = std::make_unique<ScriptedPrompter>();
        prompter_ = prompter.get();
        state_->setPrompter(std::move(prompter));
        engine_ = std::make_unique<ScriptEngine>(state_.get());
        engine_->setOnOutput([this](const QString& text) { outputs_ << text; });
        engine_->setOnFinish([this](const std::optional<QString>& message) {
            message_ = message;
            ++finishes_;
        });
    }

    AppState& state() { return *state_; }
    ScriptedPrompter& prompter() { return *prompter_; }

    // Runs the script to its end and then lets the turn group of its last call close. The end
    // message (none when the run succeeded) is returned; "timeout" when it did not end.
    std::optional<QString> run(const QString& code) {
        outputs_.clear();
        const int before = finishes_;
        engine_->run(code);
        if (!QTest::qWaitFor([&] { return finishes_ > before; }, 20000)) return QStringLiteral("timeout");
        QCoreApplication::processEvents();
        return message_;
    }
    // The expression's value as JSON, or "error: " and the message of what it threw.
    QString evaluate(const QString& expression) {
        const auto message = run("try { __lx.print(JSON.stringify(" + expression +
                                 ")) } catch (e) { __lx.print('error: ' + e.message) }");
        if (message) return "run: " + *message;
        return outputs_.isEmpty() ? QString() : outputs_.back();
    }
    const QStringList& outputs() const { return outputs_; }
    std::size_t undoSteps() const { return state_->history().undoStack().size(); }

private:
    std::unique_ptr<AppState> state_;
    ScriptedPrompter* prompter_ = nullptr;
    std::unique_ptr<ScriptEngine> engine_;
    QStringList outputs_;
    std::optional<QString> message_;
    int finishes_ = 0;
};

}  // namespace lumetrax::testing
