// ScriptWindowView: the content of the "script" window. The code editor under a tool bar (Run,
// Stop, a busy indicator while a script runs, Examples, Open…, Save…, API Reference) above the
// output pane (Output, Clear). The view owns the one ScriptEngine, made when it first shows;
// the script text and the output live in AppState, so they outlast the window. Other windows
// ask for a run by putting the script into AppState's script text and counting up its run
// request; a request made while a script runs is marked handled and dropped.
//
// Output arrives one line per native call: it is appended to AppState at once, and to the pane
// in batches a few times a second, so that a script printing without pause costs the pane one
// append and one repaint per batch. Destroying the view (closing the window) stops a running
// script.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QTimer>
#include <QWidget>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QToolButton;

namespace lumetrax {

class AppState;
class CodeEditor;
class ScriptEngine;

class ScriptWindowView : public QWidget {
    Q_OBJECT
public:
    // The file panels of Open… and Save…, replaceable by tests: the chosen file, or none when
    // the user cancels.
    struct FilePanels {
        std::function<std::optional<QString>(QWidget* parent, const QString& folder)> chooseScript;
        std::function<std::optional<QString>(QWidget* parent, const QString& folder, const QString& proposedName)>
            chooseDestination;
    };
    static FilePanels standardPanels();

    // How long printed lines wait before the pane shows them, in milliseconds.
    static constexpr int outputBatchInterval = 40;
    // The most text the pane takes in one turn, in UTF-16 units.
    static constexpr qsizetype outputBatchCharacters = 16 * 1024;

    explicit ScriptWindowView(AppState& state, QWidget* parent = nullptr);
    ~ScriptWindowView() override;

    // Starts a run of the state's script text unless one is going; marks pending run requests
    // handled either way.
    void run();
    // Asks the engine to stop the run.
    void stop();
    // Loads a script file into the editor; a file that is not UTF-8 text changes nothing.
    void open();
    // Writes the editor's text to a file of the user's "Scripts" folder; a failure is shown.
    void save();

    // The user's script folder ("Scripts" in the user folder), not created here.
    static QString scriptsFolder();

    void setFilePanels(FilePanels panels) { panels_ = std::move(panels); }

    ScriptEngine* engine() const { return engine_.get(); }
    bool running() const { return running_; }
    CodeEditor* editor() const { return editor_; }
    QPlainTextEdit* outputView() const { return output_; }
    QAction* runAction() const { return runAction_; }
    QAction* stopAction() const { return stopAction_; }
    QProgressBar* busyIndicator() const { return busy_; }
    QMenu* examplesMenu() const { return examplesMenu_; }
    QToolButton* referenceButton() const { return referenceButton_; }
    // The API Reference popup while it is shown.
    QFrame* referencePopup() const;
    QToolButton* clearButton() const { return clearButton_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setUpEngine();
    void setRunning(bool value);
    void runRequested();
    void toggleReference();
    void appendOutput(const QString& text);
    void outputChanged();
    void flushOutput();
    void reportOutputBacklog();
    void retitle();

    AppState& state_;
    // Made with the view so that its set-up overlaps the building of the widgets; it becomes
    // engine_ when the window is first shown.
    std::unique_ptr<ScriptEngine> startingEngine_;
    std::unique_ptr<ScriptEngine> engine_;
    bool running_ = false;
    FilePanels panels_;

    QSplitter* splitter_ = nullptr;
    CodeEditor* editor_ = nullptr;
    QPlainTextEdit* output_ = nullptr;
    QAction* runAction_ = nullptr;
    QAction* stopAction_ = nullptr;
    QToolButton* runButton_ = nullptr;
    QToolButton* stopButton_ = nullptr;
    QProgressBar* busy_ = nullptr;
    QToolButton* examplesButton_ = nullptr;
    QMenu* examplesMenu_ = nullptr;
    QToolButton* openButton_ = nullptr;
    QToolButton* saveButton_ = nullptr;
    QToolButton* referenceButton_ = nullptr;
    QFrame* reference_ = nullptr;
    QLabel* outputLabel_ = nullptr;
    QToolButton* clearButton_ = nullptr;

    // How much of the state's output the pane shows; the next batch appends what lies beyond.
    // The count stands only while every change of the output since the pane was filled was an
    // append of this view's own: any other change (Clear, another writer) fills the pane afresh.
    qsizetype shownLength_ = 0;
    bool outputReplaced_ = true;
    bool appendingOutput_ = false;
    QTimer outputTimer_;
};

}  // namespace lumetrax
