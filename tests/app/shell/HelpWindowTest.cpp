// The help window on the real widgets: Help-menu topics open one window at their section, the
// Contents button, anchor requests that wait for the page, the search field, the link policy, the
// page and messages of a build without resources, and the shipped manual's anchors, pictures,
// links and shortcut table.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QtTest>

#include <memory>
#include <set>

#include "app/localization/L10n.hpp"
#include "app/menus/KeyMap.hpp"
#include "app/menus/MenuFixture.hpp"
#include "app/shell/HelpWindowView.hpp"
#include "app/shell/LumetraxApp.hpp"
#include "app/shell/MainWindow.hpp"
#include "app/shell/ManualWebView.hpp"
#include "app/shell/WindowManager.hpp"
#include "app/state/AppState.hpp"
#include "app/state/HelpResources.hpp"
#include "app/state/ScriptedPrompter.hpp"
#include "support/PaneHost.hpp"
#include "support/PlatformNotices.hpp"
#include "support/QtTestMain.hpp"

namespace help_window_test {

using namespace lumetrax;
using namespace lumetrax::testing;

// Receives the addresses the desktop would open in its browser or mail program.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Addresses are kept in the order the calls arrive, so a test can check both which one came
    // and how many did. One catcher may serve several schemes.
    QList<QUrl> urls;
public slots:
    // QDesktopServices::setUrlHandler finds this slot by the string "open" at run time, and it
    // must take a single QUrl. A rename here still compiles but leaves the handlers unconnected.
    void open(const QUrl& url) { urls << url; }
};

namespace {

// The resources folder lies two levels above the folder named by LUMETRAX_TEST_DATA. The tests
// copy from it or read it, but do not write into it.
QString sourceResources() {
    return QDir(qEnvironmentVariable("LUMETRAX_TEST_DATA")).absoluteFilePath(QStringLiteral("../../resources"));
}

// The parent folder is created first because QFile::open does not make missing folders. A failed
// check returns from this helper only: the test is marked as failed, but the caller goes on with
// its next line.
void writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Copies recursively and expects a fresh target, since QFile::copy refuses to overwrite an
// existing file and the check would then fail.
void copyFolder(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir source(from);
    // Leaving out "." and ".." matters here: with them the recursion would enter the same folder
    // again without end.
    for (const QFileInfo& entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isDir())
            copyFolder(entry.filePath(), target);
        else
            QVERIFY(QFile::copy(entry.filePath(), target));
    }
}

// Every anchor name of the document.
std::set<QString> anchorsOf(const QTextDocument& document) {
    std::set<QString> names;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The block's own character format is read as well as its fragments, because an empty
        // block has no fragment that could carry a name.
        for (const QString& name : block.charFormat().anchorNames()) names.insert(name);
        for (auto it = block.begin(); !it.atEnd(); ++it)
            for (const QString& name : it.fragment().charFormat().anchorNames()) names.insert(name);
    }
    return names;
}

// The scroll position that shows the anchor's line at the top (the end of the page stops it).
int expectedScroll(ManualWebView* view, const QString& anchor) {
    // Works the position out from the text layout, independently of the view's own scrolling code,
    // so the tests compare two separate results. The first fragment that carries the anchor
    // decides.
    QTextDocument* document = view->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (!it.fragment().charFormat().anchorNames().contains(anchor)) continue;
            // A fragment's position counts from the start of the document while
            // lineForTextPosition counts from the start of the block, hence the subtraction. A
            // fragment at 530 in a block that starts at 500 is looked up at 30.
            const QTextLine line = block.layout()->lineForTextPosition(it.fragment().position() - block.position());
            // The line's y is relative to its block, so the top of the block in the document is
            // added. This matters when the anchor sits on a later line of a wrapped paragraph.
            const double top = document->documentLayout()->blockBoundingRect(block).top() + line.y();
            // A section near the end cannot reach the top of the viewport. With a line at 1234.6
            // and a maximum of 1000 the result is 1000, not 1235.
            return std::min(view->verticalScrollBar()->maximum(), qRound(top));
        }
    }
    // No scroll position is negative, so a comparison with the result for a missing anchor fails
    // instead of matching the top of the page by chance.
    return -1;
}

int scrollOf(ManualWebView* view) {
    return view->verticalScrollBar()->value();
}

// Clicks the middle of the first character run of the text in the page.
void clickText(ManualWebView* view, const QString& text) {
    // The search ignores case by default and yields a null cursor when the text is absent; the
    // check then returns before a click is sent.
    const QTextCursor found = view->document()->find(text);
    QVERIFY2(!found.isNull(), qPrintable(text));
    QTextCursor inside(view->document());
    // Two characters in, the point lies inside the link and not on its edge. cursorRect answers in
    // viewport coordinates, which is why the click goes to the viewport. Nothing is scrolled here,
    // so the text must already be on screen.
    inside.setPosition(found.selectionStart() + 2);
    const QPoint at = view->cursorRect(inside).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

// Each test gets an empty resource folder from init() and fills it with what it needs before it
// builds a view or an application. A test that adds nothing sees a build without resources.
class HelpWindowTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;
    // Replaced in init() before each test, which also deletes the folder of the test before.
    // resourcePath() therefore works only once init() has run.
    std::unique_ptr<QTemporaryDir> root;

    QString resourcePath(const QString& relative) const { return QDir(root->path()).filePath(relative); }

    // The shipped manual, its pictures and a stand-in PDF in a resource folder of the test's own.
    void useShippedManual() {
        copyFolder(QDir(sourceResources()).filePath("Help"), resourcePath("Help"));
        // theWindowSavesThePDFAndListsExamples compares the saved copy with these exact bytes, so
        // both places must change together.
        writeAll(resourcePath("Help/") + HelpResources::manualPDFName(), "%PDF-1.4\n%%EOF\n");
    }

    // The standard services with one exception: localizeStandardMenus becomes an empty function,
    // so calling it has no effect in these tests.
    static ShellServices services() {
        ShellServices s = ShellServices::standard();
        s.localizeStandardMenus = [](Lang) {};
        return s;
    }

    // Looks the window up again on each call, so the result is null when no help window is open
    // and a different view after the window was closed and reopened.
    static HelpWindowView* helpView(LumetraxApp& app) {
        QWidget* window = app.windows().window("help");
        return window ? window->findChild<HelpWindowView*>() : nullptr;
    }

    // The main window must be open, and the path is matched against the menu texts shown at the
    // moment, which are the English ones in these tests. Callers trigger the result straight away,
    // so a path that names no item ends the test run.
    static QAction* menuItem(LumetraxApp& app, const QStringList& path) {
        return findItem(app.windows().mainWindow()->menuBar(), path);
    }

    // Counts real top-level widgets rather than asking the window manager, so a second help window
    // that the manager does not know of would show up too. Hidden ones are left out: a window just
    // closed may still be waiting for its deletion.
    static int openHelpWindows() {
        int count = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("help") && w->isVisible()) ++count;
        return count;
    }

private slots:
    void initTestCase() {
        fixture.setUpProgram("HelpWindowTest");
        // The tests close windows, and closing the last one would otherwise end the event loop
        // that the later waits depend on.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void init() {
        fixture.setUpTest();
        PlatformNotices::start();
        root = std::make_unique<QTemporaryDir>();
        QVERIFY(root->isValid());
        // The override must be in place before a test builds a view, because that is when the
        // manual is looked for.
        HelpResources::overrideResourceFolder(root->path());
    }

    void cleanup() {
        HelpResources::overrideResourceFolder(std::nullopt);
        // linksFollowThePolicy takes its handlers off itself, but a failed check returns before it
        // gets there. Its catchers are local objects, so the handlers must not outlast that test.
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("mailto");
        // The notices are checked last, since a failing check returns at once and would skip the
        // resets above.
        const QStringList notices = PlatformNotices::taken();
        QVERIFY2(notices.isEmpty(), qPrintable(notices.join("\n")));
    }

    void helpTopicsOpenOneWindowAtTheirSection() {
        useShippedManual();
        LumetraxApp app(services());
        app.windows().open("main");

        menuItem(app, {"Help", "Importing Data"})->trigger();
        HelpWindowView* view = helpView(app);
        QVERIFY(view);
        ManualWebView* manual = view->manual();
        // The page counts as loaded only once the window is on screen, so the test has to let the
        // event loop run before it looks at positions.
        QTRY_VERIFY(manual->isVisible() && manual->isLoaded());
        // This makes the next comparison mean something: a missing anchor would give -1, and a
        // section at the very top 0, where the page starts anyway.
        QVERIFY(expectedScroll(manual, "import") > 0);
        QTRY_COMPARE(scrollOf(manual), expectedScroll(manual, "import"));
        // Checks the scroll from the reader's side: the text block just inside the top left corner
        // of the viewport is the section's heading.
        QVERIFY(manual->cursorForPosition(QPoint(20, 12)).block().text().contains("Importing data"));

        menuItem(app, {"Help", "Fitting and Peak Analysis"})->trigger();
        // The same view pointer shows that the open window was used again and not rebuilt.
        QCOMPARE(helpView(app), view);
        QCOMPARE(openHelpWindows(), 1);
        // No waiting here: with the page loaded, the scroll has to be done by the time trigger()
        // returns.
        QCOMPARE(scrollOf(manual), expectedScroll(manual, "fit"));

        // The same topic again scrolls again.
        manual->verticalScrollBar()->setValue(0);
        menuItem(app, {"Help", "Fitting and Peak Analysis"})->trigger();
        QCOMPARE(scrollOf(manual), expectedScroll(manual, "fit"));

        // Contents returns to the top.
        QTest::mouseClick(view->toolBar()->widgetForAction(view->contentsAction()), Qt::LeftButton);
        QCOMPARE(scrollOf(manual), 0);
        // The state forgets the anchor as well, so Contents is more than a scroll of the view.
        QVERIFY(!app.state().helpAnchor());

        // The manual itself shows the top as well.
        menuItem(app, {"Help", "Keyboard Shortcuts"})->trigger();
        // Moves away from the top first, so that the 0 checked below can only come from the
        // manual's own menu item.
        QCOMPARE(scrollOf(manual), expectedScroll(manual, "shortcuts"));
        menuItem(app, {"Help", "Lumetrax User Manual"})->trigger();
        QCOMPARE(scrollOf(manual), 0);

        // A closed window opens anew, again at the section asked for.
        QPointer<QWidget> first = app.windows().window("help");
        first->close();
        // The window is deleted through the event loop some time after close(). Waiting for the
        // QPointer to clear keeps helpView() from finding the old window.
        QTRY_VERIFY(!first);
        menuItem(app, {"Help", "Exporting for Journals"})->trigger();
        HelpWindowView* reopened = helpView(app);
        QVERIFY(reopened);
        QTRY_VERIFY(reopened->manual()->isLoaded());
        QTRY_COMPARE(scrollOf(reopened->manual()), expectedScroll(reopened->manual(), "export"));
        QCOMPARE(openHelpWindows(), 1);
    }

    void anchorRequestsWaitForThePage() {
        useShippedManual();
        AppState state;
        // Made hidden: the request of the opening parks its anchor until the page is on screen.
        ManualWebView view({QStringLiteral("export"), 5, QString(), 0});
        view.resize(800, 600);
        // Hidden, the view is not loaded and holds the anchor back, since the position of a
        // section depends on the laid-out page.
        QVERIFY(!view.isLoaded());
        QCOMPARE(view.pendingAnchor(), std::optional<QString>("export"));
        // The same counter value does nothing; a new one replaces the parked anchor.
        view.update({QStringLiteral("faq"), 5, QString(), 0});
        // The counter decides, not the text: "faq" arrives with 5, the value already handled, so
        // "export" stays parked.
        QCOMPARE(view.pendingAnchor(), std::optional<QString>("export"));
        view.update({QStringLiteral("fit"), 6, QString(), 0});
        QCOMPARE(view.pendingAnchor(), std::optional<QString>("fit"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Loading and the parked scroll are both finished by the time the window is exposed, so
        // these checks need no wait.
        QVERIFY(view.isLoaded());
        QVERIFY(!view.pendingAnchor());
        QCOMPARE(scrollOf(&view), expectedScroll(&view, "fit"));
        // Once loaded, each new value scrolls at once; punctuation in the anchor is dropped.
        view.update({QStringLiteral("#\"quick start\""), 7, QString(), 0});
        QCOMPARE(scrollOf(&view), expectedScroll(&view, "quickstart"));
        // An id that names nothing leaves the page where it is.
        const int before = scrollOf(&view);
        view.update({QStringLiteral("nowhere"), 8, QString(), 0});
        // The counter did go up to 8, so the request was handled; only the lookup of the id found
        // nothing.
        QCOMPARE(scrollOf(&view), before);
    }

    void contentsBeforeThePageParksNothing() {
        useShippedManual();
        ManualWebView view({QStringLiteral("fit"), 1, QString(), 0});
        view.resize(800, 600);
        // A request without an anchor but with a new counter value clears the parked "fit". If it
        // were ignored instead, the page would jump to that section on its first show.
        view.update({std::nullopt, 2, QString(), 0});
        QVERIFY(!view.pendingAnchor());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(scrollOf(&view), 0);
    }

    // The rows pair an anchor as it is asked for with the id that is left. Characters outside the
    // allowed set are removed, not replaced, so the parts on either side of them join up.
    void anchorKeepsLettersDigitsDashAndUnderscore_data() {
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("id");
        QTest::newRow("plain") << "quickstart"
                               << "quickstart";
        QTest::newRow("quote and space") << "a'b c"
                                         << "abc";
        QTest::newRow("hash and quotes") << "#\"fit\""
                                         << "fit";
        QTest::newRow("dash and underscore") << "peak-fit_2"
                                             << "peak-fit_2";
        // Traced: x stays, the quote, bracket and semicolon go, alert stays, the bracket goes, 1
        // stays and the rest goes, which leaves xalert1.
        QTest::newRow("script injection") << "x');alert(1);//"
                                          << "xalert1";
        // Letter means a letter of any script here, not just A to Z: the umlaut, the Chinese
        // characters and the Japanese long-vowel mark stay.
        QTest::newRow("other scripts") << QString::fromUtf8("Übersicht-数据-データ")
                                       << QString::fromUtf8("Übersicht-数据-データ");
        // This letter takes two UTF-16 units. A filter that looks at one QChar at a time sees two
        // surrogates, neither of which is a letter, and would drop it.
        QTest::newRow("outside the basic plane") << QString::fromUtf8("𝒳1 𝒴") << QString::fromUtf8("𝒳1𝒴");
        // An anchor made of punctuation alone gives an empty id, not an error.
        QTest::newRow("nothing left") << " #.'"
                                      << "";
    }
    void anchorKeepsLettersDigitsDashAndUnderscore() {
        QFETCH(QString, anchor);
        QFETCH(QString, id);
        QCOMPARE(ManualWebView::anchorID(anchor), id);
    }

    void searchFindsAdvancesWrapsAndIgnoresBlankText() {
        useShippedManual();
        AppState state;
        HelpWindowView view(state);
        PaneHost window(view, QSize(1000, 780));
        // The page has to be loaded before its matches can be counted, and that happens when the
        // window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ManualWebView* manual = view.manual();
        QLineEdit* search = view.searchField();

        // Every match of the word, independently counted.
        QList<int> matches;
        // Passing the last match back to find() continues behind its selection, and a null cursor
        // at the end of the page stops the loop. Case is ignored, so "Raman" counts as well.
        for (QTextCursor c = manual->document()->find("raman"); !c.isNull(); c = manual->document()->find("raman", c))
            matches << c.selectionStart();
        // With fewer than three matches, going forward and jumping back and forth between two of
        // them could not be told apart.
        QVERIFY(matches.size() >= 3);

        QTest::keyClicks(search, "Raman");
        QList<int> seen;
        // Runs once more than there are matches: with three matches there are four Returns, and
        // the fourth has to land on the first match again.
        for (int i = 0; i <= matches.size(); ++i) {
            QTest::keyClick(search, Qt::Key_Return);
            // The selection has the page's spelling, "Raman" or "raman", so it is lowered before
            // the comparison.
            QCOMPARE(manual->textCursor().selectedText().toLower(), QString("raman"));
            seen << manual->textCursor().selectionStart();
        }
        // Each Return goes on to the next match; past the last one the search starts at the top.
        QCOMPARE(seen.mid(0, matches.size()), matches);
        QCOMPARE(seen.last(), matches.first());

        // Blank text does nothing at all.
        const QTextCursor before = manual->textCursor();
        search->setText(" \t  ");
        QTest::keyClick(search, Qt::Key_Return);
        // Cursors are equal when their positions are, so a search that moved on to another match
        // would fail here.
        QCOMPARE(manual->textCursor(), before);

        // Spaces and tabs around the text are not searched for.
        search->setText("\t Raman_peaks.txt ");
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(manual->textCursor().selectedText(), QString("Raman_peaks.txt"));

        // A text the page does not hold leaves the last match selected.
        const QTextCursor last = manual->textCursor();
        search->setText("no such words here");
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(manual->textCursor(), last);
    }

    void linksFollowThePolicy() {
        // The 120 filler paragraphs push the "far" heading below the screen, so the jump has to
        // scroll, while the link lines stay at the top where clickText() can reach them. The 60
        // paragraphs after it leave room to bring the heading to the top.
        writeAll(resourcePath("Help/manual.html"),
                 "<html><body>"
                 "<p><a href=\"https://example.org/guide\">Secure site link</a></p>"
                 "<p><a href=\"http://example.org/plain\">Plain site link</a></p>"
                 "<p><a href=\"#far\">Jump down link</a></p>"
                 "<p><a href=\"../outside.html\">Outside file link</a></p>"
                 "<p><a href=\"mailto:someone@example.org\">Mail link</a></p>"
                 "<p><a href=\"picture.png\">Picture link</a></p>"
                 "<p><a href=\"page2.html#part\">Second page link</a></p>" +
                     QByteArray("<p>filler</p>").repeated(120) + "<h2 id=\"far\">Far section</h2>" +
                     QByteArray("<p>more</p>").repeated(60) + "</body></html>");
        writeAll(resourcePath("Help/page2.html"),
                 "<html><body><h1>Second page</h1><h2 id=\"part\">Part</h2></body></html>");
        // The picture and the file outside the folder really exist, so a click that does nothing
        // is the policy at work and not a missing target.
        writeAll(resourcePath("Help/picture.png"), "not really a picture");
        writeAll(resourcePath("outside.html"), "<html><body><h1>Outside</h1></body></html>");
        UrlCatcher web;
        // Mail has a catcher of its own, so an address passed to the mail program is caught
        // separately from the web addresses.
        UrlCatcher mail;
        // From here on QDesktopServices passes these schemes to the catchers, so no browser or
        // mail program starts during the test.
        QDesktopServices::setUrlHandler("https", &web, "open");
        QDesktopServices::setUrlHandler("http", &web, "open");
        QDesktopServices::setUrlHandler("mailto", &mail, "open");

        AppState state;
        HelpWindowView view(state);
        PaneHost window(view, QSize(1000, 780));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ManualWebView* manual = view.manual();
        // The address of the first page. Comparing against it later shows whether a click made the
        // view go to another page.
        const QUrl page = manual->source();

        clickText(manual, "Secure site link");
        QCOMPARE(web.urls, QList<QUrl>{QUrl("https://example.org/guide")});
        // The web page goes to the browser only: the manual keeps its own page and its scroll
        // position.
        QCOMPARE(manual->source(), page);
        QCOMPARE(scrollOf(manual), 0);
        clickText(manual, "Plain site link");
        QCOMPARE(web.urls.size(), 2);

        clickText(manual, "Outside file link");
        clickText(manual, "Mail link");
        clickText(manual, "Picture link");
        // One set of checks covers the three clicks above: the page did not change, no mail
        // address was opened, and the web catcher still holds the two earlier addresses.
        QCOMPARE(manual->source(), page);
        QVERIFY(mail.urls.isEmpty());
        QCOMPARE(web.urls.size(), 2);

        clickText(manual, "Jump down link");
        QCOMPARE(scrollOf(manual), expectedScroll(manual, "far"));
        QVERIFY(scrollOf(manual) > 0);

        // The jump moved the links off the screen, and clickText() does not scroll, so the page
        // goes back to the top first.
        manual->verticalScrollBar()->setValue(0);
        clickText(manual, "Second page link");
        // Only the file name is compared, so the "#part" of the link plays no role here.
        QCOMPARE(manual->source().fileName(), QString("page2.html"));
        QVERIFY(manual->toPlainText().contains("Second page"));
        // The handlers are removed while both catchers still exist; they are destroyed when the
        // test returns.
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("mailto");
        const QStringList notices = PlatformNotices::taken();
        QVERIFY2(notices.isEmpty(), qPrintable(notices.join("\n")));
    }

    // init() leaves the resource folder empty, and this test keeps it so. The window must still
    // open, with a page of its own in place of the manual.
    void withoutResourcesTheFallbackAndMessagesShow() {
        ScriptedPrompter* prompter = nullptr;
        LumetraxApp app(services());
        // The scripted prompter stands in for the real dialogs and records what it was asked,
        // which the check on proposedNames further down reads.
        prompter = &scriptPrompter(app.state());
        app.windows().open("main");
        menuItem(app, {"Help", "Quick Start"})->trigger();
        HelpWindowView* view = helpView(app);
        QVERIFY(view);
        ManualWebView* manual = view->manual();
        QVERIFY(!manual->helpFolder());
        QVERIFY(manual->toPlainText().contains("The user manual was not bundled with this build."));
        QVERIFY(manual->toPlainText().contains("Lumetrax"));
        // The tool bar action is disabled, while the menu item below can still be triggered and
        // answers with a message.
        QVERIFY(!view->savePDFAction()->isEnabled());
        // Contents and anchors run on the fallback page without effect.
        QTest::mouseClick(view->toolBar()->widgetForAction(view->contentsAction()), Qt::LeftButton);
        QCOMPARE(scrollOf(manual), 0);

        menuItem(app, {"Help", "Save Manual as PDF…"})->trigger();
        QCOMPARE(app.state().message(), std::optional<QString>("The PDF manual was not bundled with this build."));
        menuItem(app, {"Help", "Show Example Data in File Manager"})->trigger();
        QCOMPARE(app.state().message(), std::optional<QString>("The example data was not bundled with this build."));
        // The missing PDF is noticed before a file name is proposed, so the user is not asked for
        // a place to save nothing.
        QVERIFY(prompter->log.proposedNames.empty());
        // The submenu is still there, only without entries.
        QVERIFY(menuItem(app, {"File", "Open Example Data"})->menu()->actions().isEmpty());
    }

    void theWindowSavesThePDFAndListsExamples() {
        useShippedManual();
        copyFolder(QDir(sourceResources()).filePath("Examples"), resourcePath("Examples"));
        LumetraxApp app(services());
        ScriptedPrompter& prompter = scriptPrompter(app.state());
        app.windows().open("main");
        menuItem(app, {"Help", "Lumetrax User Manual"})->trigger();
        HelpWindowView* view = helpView(app);
        QVERIFY(view && view->savePDFAction()->isEnabled());
        QTemporaryDir target;
        const QString destination = target.filePath("manual.pdf");
        // The answer has to be queued before the click, as the save panel is asked while the click
        // is being handled.
        prompter.saveAnswers.push_back(QUrl::fromLocalFile(destination));
        QTest::mouseClick(view->toolBar()->widgetForAction(view->savePDFAction()), Qt::LeftButton);
        QFile copy(destination);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // Compares the whole content, so an empty or partial copy fails as well.
        QCOMPARE(copy.readAll(), QByteArray("%PDF-1.4\n%%EOF\n"));

        menuItem(app, {"Help", "Show Example Data in File Manager"})->trigger();
        // The vector has one element: the folder itself is shown, once, and not the files in it.
        QCOMPARE(prompter.log.shownInFileManager, std::vector<QString>{resourcePath("Examples")});
        QMenu* examples = menuItem(app, {"File", "Open Example Data"})->menu();
        QStringList titles;
        for (QAction* item : examples->actions()) titles << item->text();
        // Both the names and their order count, so a file added to the shipped Examples folder has
        // to be added here too.
        QCOMPARE(titles, (QStringList{"Absorbance_kinetics.csv", "Calibration_workbook.xlsx", "IR_spectrum.jdx",
                                      "Raman_peaks.txt"}));
    }

    void toolBarFollowsTheLanguage() {
        AppState state;
        // English is set explicitly, so the literal texts below do not depend on the language the
        // state starts with.
        state.setLanguage(AppLanguage::en);
        HelpWindowView view(state);
        QCOMPARE(view.contentsAction()->text(), QString("Contents"));
        QCOMPARE(view.savePDFAction()->toolTip(), QString("Save Manual as PDF…"));
        QCOMPARE(view.searchField()->placeholderText(), QString("Search the manual"));
        // The view is already built, so its texts have to change in place.
        state.setLanguage(AppLanguage::zh);
        QCOMPARE(view.contentsAction()->text(), L10n::text("Contents", Lang::chinese));
        QCOMPARE(view.contentsAction()->toolTip(), L10n::text("Contents", Lang::chinese));
        QCOMPARE(view.searchField()->placeholderText(), L10n::text("Search the manual", Lang::chinese));
        // The comparisons above would also pass if both sides had stayed English; this one proves
        // that a translation is there.
        QVERIFY(view.contentsAction()->text() != QString("Contents"));
        // The width of the field stays the same although the placeholder text has changed.
        QCOMPARE(view.searchField()->width(), 200);
    }

    // The manual shipped with the program.
    void shippedManualIsComplete() {
        // Takes the place of the temporary folder set in init(), so the real files are tested.
        // cleanup() removes the override again.
        HelpResources::overrideResourceFolder(sourceResources());
        // The anchors are those the Help menu asks for.
        MenuFixture menus;
        std::set<QString> asked;
        for (QAction* item : findItem(menus.bar(), {"Help"})->menu()->actions()) {
            if (item->isSeparator()) continue;
            const auto request = menus.state->helpAnchorRequest();
            item->trigger();
            // An item asks for a section if triggering it changed the request counter and left an
            // anchor that is not empty. The counter is compared because an anchor from the item
            // before may still be in the state.
            if (menus.state->helpAnchorRequest() != request && !menus.state->helpAnchor()->isEmpty())
                asked.insert(*menus.state->helpAnchor());
        }
        // The set must match exactly: a new Help topic fails here until it is listed, and so does
        // one that lost its anchor.
        QCOMPARE(asked, (std::set<QString>{"quickstart", "import", "fit", "export", "shortcuts", "faq"}));

        // The view is never shown. Its document is read directly, so no check below depends on
        // scrolling or on a visible window.
        ManualWebView view({std::nullopt, 0, QString(), 0});
        QVERIFY(view.helpFolder());
        const QTextDocument& document = *view.document();
        const std::set<QString> anchors = anchorsOf(document);
        for (const QString& anchor : asked) QVERIFY2(anchors.count(anchor), qPrintable(anchor));

        // Pictures load from the Help folder; links reach an anchor, a page of the folder or the web.
        const QDir help(*view.helpFolder());
        int pictures = 0;
        int links = 0;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.isImageFormat()) {
                    const QString file = help.filePath(format.toImageFormat().name());
                    // canonicalFilePath() resolves ".." and symbolic links and is empty for a
                    // missing file, so a picture that is absent or lies outside the folder fails.
                    // The added slash keeps a neighbour such as Help2 from passing as Help.
                    QVERIFY2(QFileInfo(file).canonicalFilePath().startsWith(help.canonicalPath() + '/'),
                             qPrintable(file));
                    // A file that exists but cannot be decoded gives a null image.
                    QVERIFY2(!QImage(file).isNull(), qPrintable(file));
                    ++pictures;
                }
                // isAnchor() also holds for a place that is only a jump target, so the address has
                // to be looked at as well.
                if (format.isAnchor() && !format.anchorHref().isEmpty()) {
                    const QUrl href(format.anchorHref());
                    ++links;
                    // Web links are counted but not followed, so the test needs no network.
                    if (href.scheme() == "http" || href.scheme() == "https") continue;
                    // A link such as "#fit" has an empty path and the fragment "fit", which must
                    // be an anchor of this page. For other links only the file's existence is
                    // checked.
                    if (href.path().isEmpty()) {
                        QVERIFY2(anchors.count(href.fragment()), qPrintable(format.anchorHref()));
                    } else {
                        QVERIFY2(QFileInfo::exists(help.filePath(href.path())), qPrintable(format.anchorHref()));
                    }
                }
            }
        }
        // The minimum counts keep the loop from passing when it met no pictures or links at all.
        QVERIFY(pictures >= 1);
        QVERIFY(links >= 6);

        // The shortcut table lists every key of the menu bar as Linux writes it.
        QFile file(help.filePath("manual.html"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        for (const KeyMap::Entry& entry : KeyMap::entries()) {
            // The row is searched in the raw HTML, so the cells must be written without attributes
            // or spaces between them. The last cell is left open in the pattern, so the manual may
            // add text after the key.
            const QString row = QStringLiteral("<td>%1</td><td>%2</td><td>%3")
                                    .arg(QString::fromUtf8(entry.menu), QString::fromUtf8(entry.item),
                                         KeyMap::sequence(entry.keys).toString(QKeySequence::NativeText));
            QVERIFY2(html.contains(row), qPrintable(row));
        }
        // Every example file is walked through.
        for (const QString& example : menus.state->exampleFiles())
            QVERIFY2(html.contains(QFileInfo(example).fileName()), qPrintable(example));
        // Every menu path the manual names in bold ("File ▸ Import Data…") is an item of the menu bar.
        int paths = 0;
        // Matches bold text that contains the arrow and no inner tag; other bold words in the
        // manual are passed over.
        const QRegularExpression bold(QStringLiteral("<b>([^<]*▸[^<]*)</b>"));
        for (auto match = bold.globalMatch(html); match.hasNext();) {
            // simplified() turns a line break inside the bold text into one space, so the split
            // works. "File ▸ Import Data…" becomes the two steps "File" and "Import Data…".
            const QString path = match.next().captured(1).simplified();
            QVERIFY2(findItem(menus.bar(), path.split(QStringLiteral(" ▸ "))), qPrintable(path));
            ++paths;
        }
        // If the manual changed its arrow or its markup, the pattern would match nothing and the
        // loop would pass silently; this minimum prevents that.
        QVERIFY(paths >= 20);
    }
};

LUMETRAX_TEST_MAIN(HelpWindowTest)

}  // namespace help_window_test

#include "HelpWindowTest.moc"
