// The application object, its windows and its delegate: single windows by identifier, titles
// that follow the language, the termination rule on quitting and on closing the last window, and
// files from the command line before and after the main window has appeared.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "app/shell/AppDelegate.hpp"
#include "app/shell/ContentView.hpp"
#include "app/shell/LumetraxApp.hpp"
#include "app/shell/MainWindow.hpp"
#include "app/shell/ShellTestSupport.hpp"
#include "app/shell/WindowManager.hpp"
#include "app/state/ScriptedPrompter.hpp"
#include "support/PlatformNotices.hpp"
#include "support/QtTestMain.hpp"

namespace lumetrax_app_test {

using namespace lumetrax;
using namespace lumetrax::testing;

// Each test builds its own LumetraxApp on the stack, so windows, state and delegate start afresh.
// Tests that reach a question about unsaved work put a scripted prompter in place first and queue
// its answers before the step that asks.
class LumetraxAppTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;
    // The languages passed to the localizeStandardMenus service, in call order. init() empties the
    // list, so a test sees only its own calls.
    std::vector<Lang> localized;

    // Records the calls instead of changing the platform's menus. The function holds a pointer to
    // this test object, which outlives the application objects made inside the tests.
    ShellServices services() {
        ShellServices s = ShellServices::standard();
        s.localizeStandardMenus = [this](Lang lang) { localized.push_back(lang); };
        return s;
    }

    // The name matters to the callers: an imported kinetics.csv gives a worksheet called
    // "kinetics". The file is closed, and so fully written, when the function returns.
    static QString writeCSV(const QTemporaryDir& dir, const QString& name) {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("t,v\n0,1\n1,3\n");
        return path;
    }

private slots:
    void initTestCase() {
        fixture.setUpProgram("LumetraxAppTest");
        // The tests close the last window many times; the program must not end under them.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void init() {
        fixture.setUpTest();
        PlatformNotices::start();
        localized.clear();
    }
    // No window of the application has its size constraints changed once it exists.
    void cleanup() {
        const QStringList notices = PlatformNotices::taken();
        QVERIFY2(notices.isEmpty(), qPrintable(notices.join("\n")));
    }

    void windowsAreSingleAndSized_data() {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("title");
        // A fresh project has no file name, which is why the main window starts as "Untitled"
        // while the other windows have fixed titles.
        QTest::newRow("main") << "main" << QSize(1280, 800) << "Untitled";
        QTest::newRow("script") << "script" << QSize(820, 680) << "Script Window";
        QTest::newRow("help") << "help" << QSize(1000, 780) << "Lumetrax User Manual";
    }
    void windowsAreSingleAndSized() {
        QFETCH(QString, identifier);
        QFETCH(QSize, size);
        QFETCH(QString, title);
        LumetraxApp app(services());
        QWidget* first = app.windows().open(identifier);
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->size(), size);
        QCOMPARE(first->windowTitle(), title);
        // Opening the same identifier twice has to return the existing window, not a second one.
        QCOMPARE(app.windows().open(identifier), first);
        QCOMPARE(QApplication::topLevelWidgets().count(first), 1);
        // Closed, it opens anew.
        QPointer<QWidget> closed = first;
        // Nothing has been changed in the project, so closing the only window is not held up by a
        // question.
        QVERIFY(first->close());
        // Deletion follows close() through the event loop. Only after that does the next open()
        // have to build a new window instead of returning the old one.
        QTRY_VERIFY(!closed);
        QWidget* again = app.windows().open(identifier);
        QVERIFY(again && again->isVisible());
    }

    void unknownIdentifierOpensNothing() {
        LumetraxApp app(services());
        // An identifier that names no window gives a null result, so callers can test for it.
        QVERIFY(!app.windows().open("inspector"));
    }

    void titlesFollowTheLanguageAtOnce() {
        LumetraxApp app(services());
        QWidget* script = app.windows().open("script");
        QWidget* help = app.windows().open("help");
        app.state().setLanguage(AppLanguage::ja);
        // Read right after setLanguage(), with no event loop in between: the titles of open
        // windows must change within the call.
        QCOMPARE(script->windowTitle(), L10n::text("Script Window", Lang::japanese));
        QCOMPARE(help->windowTitle(), L10n::text("Lumetrax User Manual", Lang::japanese));
        // Rules out that the comparison above passed only because both sides were still English.
        QVERIFY(script->windowTitle() != QString("Script Window"));
        app.state().setLanguage(AppLanguage::en);
        QCOMPARE(script->windowTitle(), QString("Script Window"));
    }

    void eachShowOfTheMainContentHandsOverTheState() {
        LumetraxApp app(services());
        // The delegate has no state until the main window is first shown. The termination rule and
        // the handling of early files rest on this.
        QVERIFY(!app.delegate().state());
        // Set before the window opens, so the first recorded call has to carry Chinese and not the
        // starting language.
        app.state().setLanguage(AppLanguage::zh);
        MainWindow* main = static_cast<MainWindow*>(app.windows().open("main"));
        QCOMPARE(app.delegate().state(), &app.state());
        // One entry only: opening the window hands the language over once.
        QCOMPARE(localized, std::vector<Lang>{Lang::chinese});
        main->hide();
        app.state().setLanguage(AppLanguage::en);
        main->show();
        // Hiding and showing again adds exactly one entry, with the language that was set while
        // the window was hidden.
        QCOMPARE(localized, (std::vector<Lang>{Lang::chinese, Lang::english}));
        // A window closing later leaves the delegate's state alone.
        app.windows().open("help");
        // The help window is still open, so this is not the closing of the last window.
        main->close();
        QCOMPARE(app.delegate().state(), &app.state());
    }

    // Each row gives the situation, the queued answers and the outcome. An answer of -1 queues
    // nothing, and saveChosen decides whether the save panel returns a file.
    void terminationRule_data() {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<int>("answer");  // -1 none asked; else Prompter::DiscardAnswer
        QTest::addColumn<bool>("saveChosen");
        QTest::addColumn<bool>("quits");
        QTest::addColumn<int>("questions");
        // Unsaved work alone does not hold up quitting: without a shown main window the delegate
        // has no state to ask about.
        QTest::newRow("before the main window") << false << true << -1 << false << true << 0;
        QTest::newRow("clean") << true << false << -1 << false << true << 0;
        QTest::newRow("dirty, cancel") << true << true << int(Prompter::DiscardAnswer::cancel) << false << false << 1;
        QTest::newRow("dirty, don't save") << true << true << int(Prompter::DiscardAnswer::dontSave) << false << true << 1;
        // Save is chosen but no file is queued, so the save panel counts as cancelled. The work
        // would be lost, so the program must not quit.
        QTest::newRow("dirty, save panel cancelled")
            << true << true << int(Prompter::DiscardAnswer::save) << false << false << 1;
        // Here a file is queued, so the project is saved and quitting goes ahead. One question is
        // counted, as the save panel is not among the discard questions.
        QTest::newRow("dirty, saved") << true << true << int(Prompter::DiscardAnswer::save) << true << true << 1;
    }
    void terminationRule() {
        QFETCH(bool, shown);
        QFETCH(bool, dirty);
        QFETCH(int, answer);
        QFETCH(bool, saveChosen);
        QFETCH(bool, quits);
        QFETCH(int, questions);
        QTemporaryDir dir;
        LumetraxApp app(services());
        ScriptedPrompter& prompter = scriptPrompter(app.state());
        // Answers go in before the call under test, because the question is answered from the
        // queue at the moment it is asked.
        if (answer >= 0) prompter.discardAnswers.push_back(Prompter::DiscardAnswer(answer));
        if (saveChosen) prompter.saveAnswers.push_back(QUrl::fromLocalFile(dir.filePath("kept.lumetrax")));
        if (shown) app.windows().open("main");
        if (dirty) app.state().newWorksheet();
        // Checks the set-up itself: a new project is clean and an added worksheet makes it dirty.
        // Otherwise a wrong row could pass for the wrong reason.
        QCOMPARE(app.state().isDirty(), dirty);
        QCOMPARE(app.delegate().applicationShouldTerminate(), quits);
        QCOMPARE(int(prompter.log.discardQuestions.size()), questions);
        if (questions) {
            // The recorded strings are the title, the explanation and the three buttons in their
            // order.
            QCOMPARE(prompter.log.discardQuestions[0],
                     QStringList({"Save changes to the current project?", "Your changes will be lost if you don't save them.",
                                  "Save", "Don't Save", "Cancel"}));
        }
        // Quitting after Save is right only if the save really cleared the unsaved mark.
        if (saveChosen) QVERIFY(!app.state().isDirty());
    }

    void closingTheLastWindowAsksAndCancelKeepsItOpen() {
        LumetraxApp app(services());
        ScriptedPrompter& prompter = scriptPrompter(app.state());
        QWidget* main = app.windows().open("main");
        app.state().newWorksheet();
        prompter.discardAnswers.push_back(Prompter::DiscardAnswer::cancel);
        // Cancel makes the window refuse its close event, so close() returns false and both the
        // window and the changes stay.
        QVERIFY(!main->close());
        QVERIFY(main->isVisible());
        QVERIFY(app.state().isDirty());
        QCOMPARE(prompter.log.discardQuestions.size(), std::size_t(1));
        prompter.discardAnswers.push_back(Prompter::DiscardAnswer::dontSave);
        // The refusal is not final: the next close asks again, and Don't Save lets it through.
        QVERIFY(main->close());
    }

    // The other windows keep the application running; the last one left asks.
    void closingTheMainWindowWhileAnotherIsOpenAsksNothing() {
        LumetraxApp app(services());
        ScriptedPrompter& prompter = scriptPrompter(app.state());
        QWidget* main = app.windows().open("main");
        QWidget* script = app.windows().open("script");
        app.state().newWorksheet();
        // The project has unsaved work, but the script window keeps the program and its state
        // alive, so nothing is lost yet.
        QVERIFY(main->close());
        QVERIFY(prompter.log.discardQuestions.empty());
        QVERIFY(script->isVisible());
        // The script window is now the last one: it asks.
        prompter.discardAnswers.push_back(Prompter::DiscardAnswer::cancel);
        QVERIFY(!script->close());
        QCOMPARE(prompter.log.discardQuestions.size(), std::size_t(1));
        QVERIFY(script->isVisible());
    }

    void quitAsksOnceAndClosesEverything() {
        LumetraxApp app(services());
        ScriptedPrompter& prompter = scriptPrompter(app.state());
        // QPointer is used because a successful quit deletes the windows; the last line waits for
        // both to clear.
        QPointer<QWidget> main = app.windows().open("main");
        QPointer<QWidget> help = app.windows().open("help");
        app.state().newWorksheet();
        prompter.discardAnswers.push_back(Prompter::DiscardAnswer::cancel);
        QVERIFY(!app.windows().quit());
        QVERIFY(main->isVisible() && help->isVisible());
        prompter.discardAnswers.push_back(Prompter::DiscardAnswer::dontSave);
        QVERIFY(app.windows().quit());
        // Two quits give two questions in total, although the second one closed two windows.
        // Asking once per window would give a higher count.
        QCOMPARE(prompter.log.discardQuestions.size(), std::size_t(2));
        QTRY_VERIFY(!main && !help);
    }

    // File › Quit Lumetrax with unsaved work: the question comes before any window closes, Cancel
    // leaves every window as it was, and an answer that quits closes them all.
    void quitAsksBeforeAnyWindowCloses_data() {
        // The rows vary which windows are open beside the main one and the answer given. Several
        // windows matter, since a question asked only at the last close would come after the
        // others had gone.
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<int>("answer");
        const auto cancel = int(Prompter::DiscardAnswer::cancel);
        const auto dontSave = int(Prompter::DiscardAnswer::dontSave);
        const auto save = int(Prompter::DiscardAnswer::save);
        QTest::newRow("script window open, Cancel") << QStringList{"script"} << cancel;
        QTest::newRow("script and help windows open, Cancel") << QStringList{"script", "help"} << cancel;
        QTest::newRow("main window alone, Cancel") << QStringList{} << cancel;
        QTest::newRow("script window open, Don't Save") << QStringList{"script"} << dontSave;
        QTest::newRow("help window open, Don't Save") << QStringList{"help"} << dontSave;
        QTest::newRow("script and help windows open, Save") << QStringList{"script", "help"} << save;
    }
    void quitAsksBeforeAnyWindowCloses() {
        QFETCH(QStringList, others);
        QFETCH(int, answer);
        QTemporaryDir dir;
        LumetraxApp app(services());
        ScriptedPrompter& prompter = scriptPrompter(app.state());
        QList<QPointer<QWidget>> windows{app.windows().open("main")};
        for (const QString& id : others) windows << app.windows().open(id);
        // Without unsaved work no question would be asked and the order of events could not be
        // checked.
        app.state().newWorksheet();
        QVERIFY(app.state().isDirty());

        // Each close event a window takes and each window leaving the screen, with the number of
        // questions asked by then.
        struct CloseLog : QObject {
            // Must be set before the filter is installed, because the filter reads the question
            // count from it for each event it sees.
            const ScriptedPrompter* prompter = nullptr;
            QStringList closes, hides;
            bool eventFilter(QObject* watched, QEvent* event) override {
                // An entry reads like "help after 1 questions". The count is taken as the event
                // arrives, so it tells whether the question came before or after it.
                const QString entry = QString("%1 after %2 questions")
                                          .arg(watched->objectName())
                                          .arg(prompter->log.discardQuestions.size());
                if (event->type() == QEvent::Close) closes << entry;
                if (event->type() == QEvent::Hide) hides << entry;
                // Returning false passes the event on, so the windows behave as they would without
                // the log.
                return false;
            }
        } log;
        log.prompter = &prompter;
        for (const QPointer<QWidget>& window : windows) window->installEventFilter(&log);

        prompter.discardAnswers.push_back(Prompter::DiscardAnswer(answer));
        // Queued for all rows, but only a Save answer leads to the save panel that uses it.
        prompter.saveAnswers.push_back(QUrl::fromLocalFile(dir.filePath("kept.lumetrax")));
        QAction* quit = nullptr;
        // The action is found by its role and not by its text, so the search does not depend on
        // the wording of the menu.
        for (QAction* action : app.windows().mainWindow()->findChildren<QAction*>())
            if (action->menuRole() == QAction::QuitRole) quit = action;
        QVERIFY(quit);
        quit->trigger();
        QCOMPARE(prompter.log.discardQuestions.size(), std::size_t(1));

        if (Prompter::DiscardAnswer(answer) == Prompter::DiscardAnswer::cancel) {
            // Not even a refused close event is allowed after Cancel: the windows must not have
            // been asked to close at all.
            QCOMPARE(log.closes, QStringList{});
            QCOMPARE(log.hides, QStringList{});
            for (const QPointer<QWidget>& window : windows) QVERIFY(window && window->isVisible());
            QVERIFY(app.state().isDirty());
            // The windows still close one by one afterwards, as before.
            for (const QPointer<QWidget>& window : windows) window->removeEventFilter(&log);
            return;
        }
        if (Prompter::DiscardAnswer(answer) == Prompter::DiscardAnswer::save) {
            QVERIFY(!app.state().isDirty());
            QVERIFY(QFileInfo::exists(dir.filePath("kept.lumetrax")));
        }
        // One close and one hide for each open window: none is left out and none is closed twice.
        QCOMPARE(log.closes.size(), windows.size());
        QCOMPARE(log.hides.size(), windows.size());
        // An entry ending in "after 0 questions" would mean that a window went before the user had
        // answered.
        for (const QString& close : std::as_const(log.closes)) QVERIFY2(close.endsWith("after 1 questions"), qPrintable(close));
        for (const QString& hide : std::as_const(log.hides)) QVERIFY2(hide.endsWith("after 1 questions"), qPrintable(hide));
        for (const QPointer<QWidget>& window : windows) QTRY_VERIFY(!window);
    }

    void filesBeforeTheFirstShowAreIgnored() {
        QTemporaryDir dir;
        LumetraxApp app(services());
        app.delegate().openURLs({QUrl::fromLocalFile(writeCSV(dir, "early.csv"))});
        // Gives the event loop a moment, so that an import put off until later would have happened
        // before the checks.
        QTest::qWait(20);
        QCOMPARE(app.state().project().worksheets.size(), std::size_t(1));
        // The one worksheet is still the "Book1" of a new project, so the file was neither added
        // nor kept for later.
        QCOMPARE(app.state().project().worksheets[0].name, std::string("Book1"));
        QVERIFY(!app.state().message());
    }

    void filesOnTheCommandLineAreImportedAfterTheFirstShow() {
        QTemporaryDir dir;
        const QString path = writeCSV(dir, "kinetics.csv");
        LumetraxApp app(services());
        app.launch({path});
        // Set again after launch(), so that the value holds whatever launch() leaves it at.
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(app.windows().mainWindow());
        QTRY_COMPARE(app.state().project().worksheets.size(), std::size_t(1));
        // A new project already has one worksheet, so the count says little by itself. Waiting for
        // the name is what waits for the import, which takes the place of the empty "Book1"
        // instead of adding a second sheet.
        QTRY_COMPARE(app.state().project().worksheets[0].name, std::string("kinetics"));
    }

    void commandLineArgumentsBecomeFileURLs() {
        // Covers three kinds of argument: the empty one is dropped, a file address is decoded so
        // that %20 becomes a space, and a relative path is resolved against the current folder.
        // The files need not exist.
        const auto urls = LumetraxApp::fileURLs({"", "file:///data/a%20b.csv", "rel/x.dx"});
        QCOMPARE(urls.size(), std::size_t(2));
        QCOMPARE(urls[0].toLocalFile(), QString("/data/a b.csv"));
        QCOMPARE(urls[1].toLocalFile(), QDir::current().absoluteFilePath("rel/x.dx"));
    }
};

LUMETRAX_TEST_MAIN(LumetraxAppTest)

}  // namespace lumetrax_app_test

#include "LumetraxAppTest.moc"
