// The script window: runs with their "— done" and "⚠︎ " lines, the line number of an error,
// output kept across runs and cleared during one, Stop and closing the window during a run, run
// requests made before the window exists, while it is idle and while a script runs, the
// keyboard shortcuts, the examples, Open… of text that is not UTF-8, Save… into the Scripts
// folder and a failed save, the API Reference popup, many printed lines reaching the pane, and
// the lines of a script printing in a loop shown while it still runs.
#include <functional>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "app/libraries/UserFolderFixture.hpp"
#include "app/localization/L10n.hpp"
#include "app/scripting/CodeEditor.hpp"
#include "app/scripting/ScriptEngine.hpp"
#include "app/scripting/ScriptReference.hpp"
#include "app/scripting/ScriptWindowView.hpp"
#include "app/state/AppState.hpp"
#include "support/QtTestMain.hpp"

namespace script_window_view_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

const QString done = QStringLiteral("— done\n");

}  // namespace

class ScriptWindowViewTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<AppState> state;
    std::unique_ptr<ScriptWindowView> view;
    std::optional<QString> openedFolder;
    std::optional<QString> openAnswer;
    QStringList saveQuestions;  // folder and proposed name of each question
    std::optional<QString> saveAnswer;

    void makeView() {
        view = std::make_unique<ScriptWindowView>(*state);
        view->setFilePanels({[this](QWidget*, const QString& where) {
                                 openedFolder = where;
                                 return openAnswer;
                             },
                             [this](QWidget*, const QString& where, const QString& name) {
                                 saveQuestions << where << name;
                                 return saveAnswer;
                             }});
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QVERIFY(view->engine());
    }
    // The script that waits, calling natives, until the file "go" exists in the test folder.
    QString waitForGo(const QString& before, const QString& after) const {
        return "print('" + before + "'); while (listFiles('" + folder->path() + "', 'go').length === 0) {} print('" +
               after + "');";
    }
    void go() {
        QFile file(folder->filePath("go"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Turns the event loop until the condition holds. Unlike QTest::qWaitFor it does not sleep
    // between turns, which would hold every native call of a busy script for 10 ms.
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!condition()) {
            if (elapsed.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        return true;
    }
    bool waitForEnd() {
        return waitUntil([&] { return !view->running() && !view->engine()->isRunning(); });
    }
    // What the pane shows once its batch is out.
    QString shown() {
        QElapsedTimer elapsed;
        elapsed.start();
        waitUntil([&] { return elapsed.elapsed() > 2 * ScriptWindowView::outputBatchInterval; });
        return view->outputView()->toPlainText();
    }
    void runScript(const QString& script) {
        state->setScriptText(script);
        view->run();
        QVERIFY(waitForEnd());
    }

private slots:
    void initTestCase() { fixture.setUpProgram("ScriptWindowViewTest"); }
    void init() {
        fixture.setUpTest();
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        state = std::make_unique<AppState>();
        openedFolder.reset();
        openAnswer.reset();
        saveQuestions.clear();
        saveAnswer.reset();
    }
    void cleanup() {
        view.reset();
        state.reset();
        folder.reset();
    }

    void typingGoesIntoTheEditorOfAWindowJustOpened() {
        makeView();
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->editor()));
        QTest::keyClick(view->editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), "print(1)");
        QCOMPARE(state->scriptText(), QString("print(1)"));
    }

    void runReportsDone() {
        makeView();
        QVERIFY(!view->running());
        QVERIFY(!view->stopAction()->isEnabled());
        QVERIFY(view->busyIndicator()->isHidden());
        state->setScriptText(waitForGo("hi", "there"));
        view->runAction()->trigger();
        QVERIFY(view->running());
        QVERIFY(!view->runAction()->isEnabled());
        QVERIFY(view->stopAction()->isEnabled());
        QVERIFY(view->busyIndicator()->isVisible());
        QVERIFY(waitUntil([&] { return state->scriptOutput() == "hi\n"; }));
        go();
        QVERIFY(waitForEnd());
        QCOMPARE(state->scriptOutput(), "hi\nthere\n" + done);
        QCOMPARE(shown(), "hi\nthere\n" + done);
        QVERIFY(view->runAction()->isEnabled());
        QVERIFY(view->busyIndicator()->isHidden());
    }

    void doneIsTranslated() {
        state->setLanguage(AppLanguage::zh);
        makeView();
        runScript("");
        QCOMPARE(state->scriptOutput(), "— " + L10n::text("done", Lang::chinese) + "\n");
    }

    void errorLineNamesTheLine() {
        makeView();
        runScript("let a = 1;\nprint('one');\nnull.x;\nprint('never');");
        const QStringList lines = state->scriptOutput().split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QString("one"));
        QVERIFY2(lines[1].startsWith(QString::fromUtf8("\u26A0\uFE0E ")), qPrintable(lines[1]));
        QVERIFY2(lines[1].endsWith("  (line 3)"), qPrintable(lines[1]));
        QVERIFY(lines[2].isEmpty());
    }

    void outputKeptAcrossRuns() {
        makeView();
        runScript("print('first')");
        runScript("print('second')");
        QCOMPARE(state->scriptOutput(), "first\n" + done + "second\n" + done);
        QCOMPARE(shown(), state->scriptOutput());
    }

    void clearDuringRun() {
        makeView();
        state->setScriptText(waitForGo("before", "after"));
        view->run();
        QVERIFY(waitUntil([&] { return shown() == "before\n"; }));
        view->clearButton()->click();
        QCOMPARE(state->scriptOutput(), QString());
        QCOMPARE(view->outputView()->toPlainText(), QString());
        go();
        QVERIFY(waitForEnd());
        QCOMPARE(state->scriptOutput(), "after\n" + done);
        QCOMPARE(shown(), "after\n" + done);
    }

    void stopEndsRuns_data() {
        QTest::addColumn<QString>("script");
        QTest::newRow("calling natives") << "print('going'); for (;;) wks();";
        QTest::newRow("pure JavaScript") << "print('going'); for (;;) {}";
        QTest::newRow("catching Stopped") << "print('going'); for (;;) { try { wks(); } catch (e) {} }";
        QTest::newRow("printing") << "print('going'); for (;;) print('more');";
    }
    void stopEndsRuns() {
        QFETCH(QString, script);
        makeView();
        state->setScriptText(script);
        view->run();
        QVERIFY(waitUntil([&] { return state->scriptOutput().startsWith("going\n"); }));
        view->stopAction()->trigger();
        QVERIFY(view->running());  // until the engine reports the end
        QVERIFY(waitForEnd());
        // The error text of the "Stopped" exception, with its line when the engine gives one.
        const QString output = state->scriptOutput();
        QVERIFY2(
            QRegularExpression(QString::fromUtf8("^going\n(more\n)*\u26A0\uFE0E (Error: )?Stopped(  \\(line 1\\))?\n$"))
                .match(output)
                .hasMatch(),
            qPrintable(output.right(200)));
        // The next run starts afresh.
        runScript("print('again')");
        QVERIFY(state->scriptOutput().endsWith("again\n" + done));
    }

    // Closing the window destroys the view: the run stops and nothing more reaches the output,
    // also when the script thread waits for the main thread to take its printed lines.
    void closingDuringRunStops_data() {
        QTest::addColumn<QString>("script");
        QTest::newRow("calling natives") << "for (let i = 0; ; ++i) { if (i % 1000 === 0) print(i); wks(); }";
        QTest::newRow("printing") << "for (let i = 0; ; ++i) print(i);";
    }
    void closingDuringRunStops() {
        QFETCH(QString, script);
        makeView();
        state->setScriptText("print('going'); " + script);
        view->run();
        QVERIFY(waitUntil([&] { return state->scriptOutput().contains("\n1000\n"); }));
        view.reset();
        const QString after = state->scriptOutput();
        QTest::qWait(200);
        QCOMPARE(state->scriptOutput(), after);
        // A new window makes a new engine that runs.
        makeView();
        runScript("print('fresh')");
        QVERIFY2(state->scriptOutput().endsWith("fresh\n" + done), qPrintable(state->scriptOutput().right(300)));
    }

    // A request made before the window exists runs once the window shows, exactly once.
    void requestBeforeWindowRunsOnce() {
        state->setScriptText("print('early')");
        state->setScriptRunRequest(state->scriptRunRequest() + 1);
        makeView();
        QVERIFY(waitUntil([&] { return state->scriptOutput().endsWith(done); }));
        QCOMPARE(state->scriptRunHandled(), state->scriptRunRequest());
        QTest::qWait(100);
        QCOMPARE(state->scriptOutput(), "early\n" + done);
        QCOMPARE(view->editor()->toPlainText(), QString("print('early')"));
    }

    void requestWhileIdleRuns() {
        makeView();
        state->setScriptText("print('asked')");
        state->setScriptRunRequest(state->scriptRunRequest() + 1);
        QVERIFY(view->running());
        QCOMPARE(state->scriptRunHandled(), state->scriptRunRequest());
        QVERIFY(waitForEnd());
        QCOMPARE(state->scriptOutput(), "asked\n" + done);
    }

    // While a script runs a request replaces the text, counts as handled and does not run.
    void requestWhileRunningIsDropped() {
        makeView();
        state->setScriptText(waitForGo("one", "two"));
        view->run();
        QVERIFY(waitUntil([&] { return state->scriptOutput() == "one\n"; }));
        state->setScriptText("print('second')");
        state->setScriptRunRequest(state->scriptRunRequest() + 1);
        QCOMPARE(state->scriptRunHandled(), state->scriptRunRequest());
        QCOMPARE(view->editor()->toPlainText(), QString("print('second')"));
        go();
        QVERIFY(waitForEnd());
        QTest::qWait(100);
        QCOMPARE(state->scriptOutput(), "one\ntwo\n" + done);
    }

    void keyboardShortcuts() {
        makeView();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->editor()->setFocus();
        state->setScriptText(waitForGo("k", "l"));
        QTest::keyClick(view->editor(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(view->running());
        QCOMPARE(view->editor()->toPlainText(), state->scriptText());  // no line break typed
        QVERIFY(waitUntil([&] { return state->scriptOutput() == "k\n"; }));
        // Run again while running: nothing.
        QTest::keyClick(view->editor(), Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(view->editor(), Qt::Key_Period, Qt::ControlModifier);
        QVERIFY(waitForEnd());
        QVERIFY2(state->scriptOutput().startsWith(QString::fromUtf8("k\n\u26A0\uFE0E Error: Stopped")),
                 qPrintable(state->scriptOutput()));
        // Stop while idle does nothing; the shortcut runs the next script.
        QTest::keyClick(view->editor(), Qt::Key_Period, Qt::ControlModifier);
        state->setScriptText("print('m')");
        QTest::keyClick(view->editor(), Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(waitForEnd());
        QVERIFY(state->scriptOutput().endsWith("m\n" + done));
    }

    void typingWritesTheState() {
        makeView();
        state->setScriptText(QString());
        view->editor()->setFocus();
        QTest::keyClicks(view->editor(), "print(\"x\") -- y");
        QCOMPARE(state->scriptText(), QString("print(\"x\") -- y"));
        state->setScriptText("other");
        QCOMPARE(view->editor()->toPlainText(), QString("other"));
    }

    void examplesReplaceTheText() {
        state->setLanguage(AppLanguage::ja);
        makeView();
        const QList<QAction*> items = view->examplesMenu()->actions();
        const auto& examples = ScriptEngine::examples();
        QCOMPARE(items.size(), qsizetype(examples.size()));
        for (qsizetype i = 0; i < items.size(); ++i)
            QCOMPARE(items[i]->text(), L10n::text(examples[std::size_t(i)].titleKey, Lang::japanese));
        items[1]->trigger();
        QCOMPARE(state->scriptText(), examples[1].code);
        QCOMPARE(view->editor()->toPlainText(), examples[1].code);
        state->setLanguage(AppLanguage::en);
        QCOMPARE(items[4]->text(), examples[4].titleKey);
    }

    void openReadsUtf8Only() {
        makeView();
        state->setScriptText("kept");
        const QString invalid = folder->filePath("bad.js");
        {
            QFile file(invalid);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("print('caf\xe9')\n");  // Latin-1, not UTF-8
        }
        openAnswer = invalid;
        view->open();
        QCOMPARE(openedFolder, std::optional<QString>(fixture.expectedFolder() + "/Scripts"));
        QVERIFY(!QFileInfo::exists(*openedFolder));  // Open… makes no folder
        QCOMPARE(state->scriptText(), QString("kept"));
        QCOMPARE(view->editor()->toPlainText(), QString("kept"));

        const QString good = folder->filePath("good.js");
        {
            QFile file(good);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("print('caf\xc3\xa9')\n");
        }
        openAnswer = good;
        view->open();
        QCOMPARE(state->scriptText(), QString::fromUtf8("print('café')\n"));
        // A file that is gone, and a cancelled panel, change nothing.
        openAnswer = folder->filePath("missing.js");
        view->open();
        openAnswer.reset();
        view->open();
        QCOMPARE(state->scriptText(), QString::fromUtf8("print('café')\n"));
    }

    void saveProposesScriptInScriptsFolder() {
        makeView();
        const QString scripts = fixture.expectedFolder() + "/Scripts";
        QVERIFY(!QFileInfo::exists(scripts));
        state->setScriptText(QString::fromUtf8("print('ü')"));
        saveAnswer.reset();  // cancelled: the folder is made all the same
        view->save();
        QCOMPARE(saveQuestions, QStringList({scripts, "script.js"}));
        QVERIFY(QFileInfo(scripts).isDir());

        saveAnswer = scripts + "/mine.js";
        view->save();
        QFile file(*saveAnswer);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("print('\xc3\xbc')"));
        QVERIFY(!view->findChild<QMessageBox*>("saveFailed"));
    }

    // A write that fails says so, naming the file and the reason; the text stays.
    void failedSaveIsShown() {
        makeView();
        state->setScriptText("keep me");
        saveAnswer = folder->filePath("no such folder/x.js");
        view->save();
        auto* box = view->findChild<QMessageBox*>("saveFailed");
        QVERIFY(box);
        QVERIFY(waitUntil([&] { return box->isVisible(); }));
        QVERIFY2(box->informativeText().contains(*saveAnswer), qPrintable(box->informativeText()));
        QVERIFY2(box->informativeText().contains("No such file or directory"), qPrintable(box->informativeText()));
        QCOMPARE(box->text(), QString("Save failed."));
        QCOMPARE(state->scriptText(), QString("keep me"));
        QCOMPARE(view->editor()->toPlainText(), QString("keep me"));
        box->accept();
    }

    void referencePopup() {
        state->setLanguage(AppLanguage::zh);
        makeView();
        QVERIFY(!view->referencePopup());
        view->referenceButton()->click();
        QFrame* popup = view->referencePopup();
        QVERIFY(popup);
        QCOMPARE(popup->size(), QSize(720, 560));
        auto* text = popup->findChild<QPlainTextEdit*>("apiReferenceText");
        QVERIFY(text);
        QCOMPARE(text->toPlainText(), ScriptReference::text());  // untranslated
        QCOMPARE(text->font().pointSizeF(), 11.0);
        QVERIFY(text->isReadOnly());
        view->referenceButton()->click();
        QVERIFY(!view->referencePopup());
    }

    // A script printing in a loop: its first lines are in the pane while it runs, later lines keep
    // coming during the run, and Stop still ends it.
    void printedLinesShowWhileRunning_data() {
        QTest::addColumn<QString>("script");
        QTest::newRow("printing only") << "for (let i = 0; ; ++i) print('line ' + i);";
        QTest::newRow("printing and calling natives") << "for (let i = 0; ; ++i) { print('line ' + i); wks(); }";
    }
    void printedLinesShowWhileRunning() {
        QFETCH(QString, script);
        makeView();
        state->setScriptText(script);
        view->run();
        QTextDocument* pane = view->outputView()->document();
        QVERIFY(waitUntil([&] { return pane->blockCount() > 3; }));
        QVERIFY(view->running());
        QCOMPARE(pane->firstBlock().text(), QString("line 0"));
        QCOMPARE(pane->firstBlock().next().text(), QString("line 1"));
        const int shownBefore = pane->blockCount();
        QVERIFY(waitUntil([&] { return pane->blockCount() > shownBefore + 100; }));
        QVERIFY(view->running());
        // What the pane shows is the start of what the script printed, line for line.
        const QString output = state->scriptOutput();
        const QString shownText = view->outputView()->toPlainText();
        QVERIFY(output.startsWith(shownText));
        view->stopAction()->trigger();
        QVERIFY(waitForEnd());
        QVERIFY2(state->scriptOutput().endsWith(QString::fromUtf8("Stopped\n")) ||
                     state->scriptOutput().endsWith(QString::fromUtf8("Stopped  (line 1)\n")),
                 qPrintable(state->scriptOutput().right(100)));
        QVERIFY(waitUntil([&] { return pane->characterCount() - 1 == state->scriptOutput().size(); }));
        QCOMPARE(view->outputView()->toPlainText(), state->scriptOutput());
    }

    // Many lines: every one reaches the pane, in order, and the newest is in view. A script that
    // prints faster than the pane lays lines out waits for it instead of running ahead, so that
    // what it prints shows soon after.
    void manyLinesReachThePane() {
        makeView();
        QTextDocument* pane = view->outputView()->document();
        qsizetype lead = 0;
        const auto watch = connect(state.get(), &AppState::scriptOutputChanged, this, [&] {
            lead = std::max(lead, state->scriptOutput().size() - (pane->characterCount() - 1));
        });
        const QString dots(50, '.');
        runScript("for (let i = 0; i < 20000; ++i) print('line ' + i + ' " + dots + "');");
        disconnect(watch);
        // The script's queue and what the pane has not shown yet, each bounded (a script that
        // did not wait would be nearly the whole output ahead).
        QVERIFY2(lead <= qsizetype(3 * ScriptEngine::outputBacklogCharacters), qPrintable(QString::number(lead)));
        // The pane takes a bounded share of the output per turn, so on a loaded machine it may
        // still be catching up when the script has ended: wait for it rather than a fixed time.
        QVERIFY(waitUntil([&] { return pane->characterCount() - 1 == state->scriptOutput().size(); }));
        const QString text = shown();
        QCOMPARE(view->outputView()->document()->blockCount(), 20002);  // the lines, "done" and the end
        QVERIFY(text.startsWith("line 0 " + dots + "\nline 1 " + dots + "\n"));
        QVERIFY(text.endsWith("line 19999 " + dots + "\n" + done));
        // In order, none lost: the lines are those of a counter.
        const QStringList lines = text.split('\n');
        for (int i = 0; i < 20000; i += 997) QCOMPARE(lines[i], "line " + QString::number(i) + ' ' + dots);
        QCOMPARE(text, state->scriptOutput());
        QScrollBar* bar = view->outputView()->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
    }

    // An output replaced whole while the pane shows a long one (the pane cleared and a script run
    // at once, or a project's output restored) is laid out in the same bounded pieces as printed
    // lines, not in one turn: the window is never held up by it.
    void replacedOutputShownInPieces() {
        makeView();
        QTextDocument* pane = view->outputView()->document();
        QString lines;
        for (int i = 0; i < 20000; ++i) lines += "line " + QString::number(i) + '\n';
        state->setScriptOutput(lines);
        QVERIFY(waitUntil([&] { return view->outputView()->toPlainText() == lines; }));
        const QString replacement = lines + lines;
        qsizetype largestPiece = 0;
        const auto watch = connect(pane, &QTextDocument::contentsChange, this,
                                   [&](int, int, int added) { largestPiece = std::max<qsizetype>(largestPiece, added); });
        state->setScriptOutput(replacement);
        QVERIFY(waitUntil([&] { return view->outputView()->toPlainText() == replacement; }));
        disconnect(watch);
        QVERIFY2(largestPiece <= ScriptWindowView::outputBatchCharacters, qPrintable(QString::number(largestPiece)));
        state->setScriptOutput(QString());
        QVERIFY(waitUntil([&] { return view->outputView()->toPlainText().isEmpty(); }));
    }
};

LUMETRAX_TEST_MAIN(ScriptWindowViewTest)

}  // namespace script_window_view_test

#include "ScriptWindowViewTest.moc"
