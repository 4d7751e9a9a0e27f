// The menu bar across languages, and the Scripts menu: a language choice retitles every item and
// menu, the standard ones too, and back; the choice is marked, stored and applied again even when
// unchanged; Undo and Redo name the command of their step in each language; saved scripts are
// listed by name and run with one choice.
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include "app/dialogs/worksheet/SortFilterModel.hpp"
#include "app/menus/KeyMap.hpp"
#include "app/menus/MenuFixture.hpp"
#include "app/menus/SystemMenuLocalizer.hpp"
#include "support/QtTestMain.hpp"

namespace menu_language_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// What an own item's title must be in a language, from its stored parts.
QString expectedTitle(const QAction* action, Lang lang) {
    // The expected title is rebuilt from the properties stored on the item, not from the text it
    // shows, so that a wrong title on screen cannot confirm itself.
    const QString key = MenuTitle::englishKey(action);
    // A verbatim title skips the lookup and the platform wording, and carries neither prefix nor
    // suffix.
    if (action->property(MenuTitle::verbatimProperty).toBool()) return key;
    // With an argument the lookup key gains " %@", so the translation decides where the command
    // name goes. For "Undo" with "Sort and Filter" the key is "Undo %@", which gives 撤销排序与筛选 in
    // Chinese, while Japanese puts the name first: 並べ替えと抽出を取り消す.
    const QString argument = action->property(MenuTitle::argumentProperty).toString();
    const QString title = argument.isEmpty()
                              ? L10n::text(key, lang)
                              : L10n::format(L10n::text(key + " %@", lang), {MenuTitle::commandName(argument, lang)});
    // Prefix and suffix go on after the translation and stay out of the lookup key.
    return action->property(MenuTitle::prefixProperty).toString() + KeyMap::platformText(title) +
           action->property(MenuTitle::suffixProperty).toString();
}

// The standard titles the localiser gives, by English title, for the three languages.
struct StandardTitle {
    const char* en;
    const char* zh;
    const char* ja;
};
// Each row is one item or menu that must be on the bar in every test. verifyAllTitled counts them,
// so a row added or removed here also changes the 13 it expects.
const StandardTitle standardTitles[] = {
    {"File", "文件", "ファイル"},
    {"Edit", "编辑", "編集"},
    {"Window", "窗口", "ウインドウ"},
    {"Help", "帮助", "ヘルプ"},
    {"Quit Lumetrax", "退出Lumetrax", "Lumetraxを終了"},
    {"Cut", "剪切", "カット"},
    {"Copy", "拷贝", "コピー"},
    {"Paste", "粘贴", "ペースト"},
    {"Delete", "删除", "削除"},
    {"Select All", "全选", "すべてを選択"},
    {"Minimize", "最小化", "しまう"},
    {"Zoom", "缩放", "拡大/縮小"},
    {"Enter Full Screen", "进入全屏幕", "フルスクリーンにする"},
};

// Looks a title up by its exact English text and gives an empty string when there is no row for
// it. isStandard uses that empty result as its "not in the table" answer.
QString standardIn(const QString& english, Lang lang) {
    for (const StandardTitle& t : standardTitles) {
        if (english != QString::fromUtf8(t.en)) continue;
        return QString::fromUtf8(lang == Lang::chinese ? t.zh : lang == Lang::japanese ? t.ja : t.en);
    }
    return {};
}

// Either sign is enough: a non-empty "selector" property or an English title in the table. An item
// with a selector but no row still counts as standard, and then fails in verifyAllTitled, because
// its text is compared with an empty string.
bool isStandard(const QAction* action) {
    return !action->property("selector").toString().isEmpty() ||
           !standardIn(MenuTitle::englishKey(action), Lang::english).isEmpty();
}

}  // namespace

// Each test triggers the real menu items and then reads back titles, state and settings. Items are
// found by their English keys even while another language is shown, so the same paths work before
// and after a switch.
class MenuLanguageTest : public QObject {
    Q_OBJECT

    UserFolderFixture folders;
    // Rebuilt for each test. It is declared after folders, so it is also destroyed first, while
    // the folder fixture still exists.
    std::unique_ptr<MenuFixture> f;

    // findItem gives null when a key on the path is missing. The callers use the result directly,
    // so a path here must name an item that exists.
    QAction* item(const QStringList& path) { return findItem(f->bar(), path); }
    // Index 0 follows the system, 1 is Chinese, 2 Japanese and 3 English. The item is looked up
    // again on each call, so no pointer is kept across a switch.
    QAction* languageItem(int index) { return item({"Language"})->menu()->actions().at(index); }

    // Every item and menu of the bar titled for the language: own ones by their parts, standard
    // ones by the localiser's table.
    void verifyAllTitled(Lang lang) {
        // A QCOMPARE that fails in this helper returns from the helper only. The calling test is
        // marked failed but carries on with its next line.
        int standard = 0;
        for (const BarItem& row : allItems(f->bar())) {
            QAction* a = row.action;
            if (isStandard(a)) {
                ++standard;
                // Standard titles are compared as raw text, own titles through shown(), which
                // turns "&&" back into "&".
                QCOMPARE(a->text(), standardIn(MenuTitle::englishKey(a), lang));
            } else {
                QCOMPARE(shown(a), expectedTitle(a, lang));
            }
        }
        // Without the count, a standard item missing from the bar would go unnoticed, since the
        // loop checks only what it finds.
        QCOMPARE(standard, 13);
    }

private slots:
    void initTestCase() { folders.setUpProgram("MenuLanguageTest"); }
    void init() {
        folders.setUpTest();
        // Written before the fixture makes its state, because the tests expect to start in English
        // with that entry marked.
        QSettings().setValue("LumetraxLanguage", "en");
        f = std::make_unique<MenuFixture>();
        // The standard titles have a pass of their own, so they are brought to English here before
        // the test body looks at them.
        SystemMenuLocalizer::apply(Lang::english);
    }
    void cleanup() { f.reset(); }

    void switchRetitlesEverythingAndBack_data() {
        // The language travels as an int and is cast back to Lang in the test, so the enum needs
        // no metatype of its own.
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("stored");
        QTest::newRow("chinese") << 1 << int(Lang::chinese) << "zh";
        QTest::newRow("japanese") << 2 << int(Lang::japanese) << "ja";
    }
    void switchRetitlesEverythingAndBack() {
        QFETCH(int, index);
        QFETCH(int, lang);
        QFETCH(QString, stored);
        verifyAllTitled(Lang::english);
        languageItem(index)->trigger();
        QCOMPARE(f->state->language().rawValue(), stored);
        QCOMPARE(QSettings().value("LumetraxLanguage").toString(), stored);
        // Own items at once; standard ones by the pass made at once.
        verifyAllTitled(Lang(lang));
        // expectedTitle uses the same lookup as the menu, so a lookup that returned the English
        // key would satisfy both sides. This line demands a title that really differs.
        QVERIFY(shown(item({"Plot"})) != "Plot");
        QCOMPARE(shown(item({"Plot", "Line"})), L10n::text("Line", Lang(lang)));
        QVERIFY(languageItem(index)->text().startsWith("✓ "));

        languageItem(3)->trigger();
        verifyAllTitled(Lang::english);
        // These two compare with literal text, independent of the table and the lookup.
        QCOMPARE(shown(item({"Edit", "Cut"})), QString("Cut"));
        QCOMPARE(shown(item({"File"})), QString("File"));
    }

    void theStandardTitlesStayThroughTheDeferredPasses() {
        languageItem(1)->trigger();
        // The wait runs the event loop long enough for the later passes to happen. The titles must
        // still be Chinese after them, not only right after the choice.
        QTest::qWait(400);
        verifyAllTitled(Lang::chinese);
        // Switching from Chinese to Japanese finds the Chinese titles again.
        languageItem(2)->trigger();
        // Checked before any waiting, so the pass made during the trigger must already have
        // replaced the Chinese titles.
        QCOMPARE(item({"Edit", "Cut"})->text(), QString("カット"));
        QCOMPARE(item({"File"})->text(), QString("ファイル"));
        QTest::qWait(400);
        verifyAllTitled(Lang::japanese);
    }

    void exactlyOneLanguageMarked() {
        // Counts the marked entries, but gives -1 as soon as one has neither the mark nor the four
        // spaces. A wrong prefix therefore fails the comparison with 1 too.
        const auto marked = [this] {
            int marks = 0;
            for (int i = 0; i < 4; ++i) {
                const QString text = languageItem(i)->text();
                if (text.startsWith("✓ "))
                    ++marks;
                else if (!text.startsWith("    "))
                    return -1;
            }
            return marks;
        };
        QCOMPARE(marked(), 1);
        QVERIFY(languageItem(3)->text().startsWith("✓ English"));
        languageItem(0)->trigger();
        QCOMPARE(marked(), 1);
        QVERIFY(languageItem(0)->text().startsWith("✓ "));
        // The stored value is the choice itself, "system", not the language it leads to.
        QCOMPARE(QSettings().value("LumetraxLanguage").toString(), QString("system"));
        // The choice names each language in its own language.
        QCOMPARE(languageItem(1)->text(), QString("    中文"));
        QCOMPARE(languageItem(2)->text(), QString("    日本語"));
    }

    void theSameChoiceAgainStoresAndAppliesAgain() {
        languageItem(1)->trigger();
        QTest::qWait(400);
        // Changes the setting behind the state's back. The state still holds Chinese, so finding
        // "zh" again below proves that the second choice wrote it.
        QSettings().setValue("LumetraxLanguage", "ja");
        QSignalSpy changes(f->state.state.get(), &AppState::languageChanged);
        // The count is shared by the whole program, so only its change means anything. It is read
        // again right after the trigger, with no event loop in between, so the extra pass must be
        // made at once.
        const long passes = SystemMenuLocalizer::passCount();
        languageItem(1)->trigger();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(QSettings().value("LumetraxLanguage").toString(), QString("zh"));
        QVERIFY(SystemMenuLocalizer::passCount() > passes);
        QTest::qWait(400);
        verifyAllTitled(Lang::chinese);
    }

    void switchingSettles() {
        languageItem(1)->trigger();
        QTest::qWait(400);
        // After 400 ms the passes for one choice must be over. A count that still rises in the
        // next 100 ms would mean the titles are being redone without end.
        const long settled = SystemMenuLocalizer::passCount();
        QTest::qWait(100);
        QCOMPARE(SystemMenuLocalizer::passCount(), settled);
    }

    // A sort made in the sheet Data ▸ Sort and Filter… opens, then a command of the Columns menu:
    // the Edit menu names each step as its command's title reads, without the "…".
    void undoAndRedoNameTheirCommand_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("undoSort");
        QTest::addColumn<QString>("redoSort");
        QTest::addColumn<QString>("undoDelete");
        QTest::addColumn<QString>("undo");
        QTest::newRow("english") << 3 << "Undo Sort and Filter"
                                 << "Redo Sort and Filter"
                                 << "Undo Delete Selected Columns"
                                 << "Undo";
        QTest::newRow("chinese") << 1 << "撤销排序与筛选"
                                 << "重做排序与筛选"
                                 << "撤销删除选中的列"
                                 << "撤销";
        QTest::newRow("japanese") << 2 << "並べ替えと抽出を取り消す"
                                  << "並べ替えと抽出をやり直す"
                                  << "選択した列を削除を取り消す"
                                  << "取り消す";
    }
    void undoAndRedoNameTheirCommand() {
        QFETCH(int, index);
        QFETCH(QString, undoSort);
        QFETCH(QString, redoSort);
        QFETCH(QString, undoDelete);
        QFETCH(QString, undo);
        AppState& state = *f->state;
        languageItem(index)->trigger();
        const Uuid sheet = firstSheetID(state);
        state.setSelection(sidebar::Worksheet{sheet});
        state.updateProject([](Project& p) {
            // Column 1 gets 0, 1, 2, 3, 4 from the top. Row 0 then tells the order: 0.0 as filled,
            // 4.0 once sorted downwards.
            for (std::int64_t row = 0; row < 5; ++row) p.worksheets.front().setValue(double(row), row, 1);
        });
        // Closes the fill before the sort begins, so the two are separate steps. Undoing the sort
        // below brings back 0.0 and still leaves the fill to undo, under the plain title.
        endTurn();
        QCOMPARE(shown(item({"Edit", "Undo"})), undo);  // a write no command made

        SortFilterModel sorting(state);
        sorting.preselect();
        sorting.setColumn(state.project().worksheets.front().columns[1].id);
        sorting.sort(false);
        endTurn();
        QCOMPARE(state.project().worksheets.front().value(0, 1), 4.0);
        QCOMPARE(shown(item({"Edit", "Undo"})), undoSort);
        item({"Edit", "Undo"})->trigger();
        QCOMPARE(state.project().worksheets.front().value(0, 1), 0.0);
        QCOMPARE(shown(item({"Edit", "Redo"})), redoSort);
        QCOMPARE(shown(item({"Edit", "Undo"})), undo);
        item({"Edit", "Redo"})->trigger();
        QCOMPARE(state.project().worksheets.front().value(0, 1), 4.0);
        QCOMPARE(shown(item({"Edit", "Undo"})), undoSort);
        // With nothing left to redo, the title drops the command name. Index minus 1 relies on the
        // order of the enumerators: index 3 gives 2, which must be English.
        QCOMPARE(shown(item({"Edit", "Redo"})), L10n::text("Redo", Lang(index - 1)));

        state.setSelectedColumnIDs({state.project().worksheets.front().columns[1].id});
        item({"Columns", "Delete Selected Columns"})->trigger();
        endTurn();
        QCOMPARE(shown(item({"Edit", "Undo"})), undoDelete);
        verifyAllTitled(Lang(index - 1));  // the language menu's order: system, zh, ja, en
        QVERIFY(!item({"Edit", "Older steps were let go to save memory"})->isVisible());
        // Past the memory budget the oldest steps go, and the menu says so.
        state.setUndoMemoryBudget(0);
        // A budget of 0 leaves no step to undo, and the menu must show it without another turn
        // ending.
        QVERIFY(!item({"Edit", "Undo"})->isEnabled());
        QAction* note = item({"Edit", "Older steps were let go to save memory"});
        QVERIFY(note->isVisible());
        // The note only informs, so it can be seen but not chosen.
        QVERIFY(!note->isEnabled());
    }

    void statisticsEllipsisAfterTheLookUp() {
        languageItem(2)->trigger();
        QAction* descriptive = item({"Statistics", "Descriptive Statistics"});
        QCOMPARE(descriptive->text(), L10n::text("Descriptive Statistics", Lang::japanese) + "…");
        QVERIFY(descriptive->text() != "Descriptive Statistics…");
    }

    void scriptsAreListedByName() {
        QMenu* scripts = item({"Scripts"})->menu();
        // With no scripts saved, a disabled hint stands in the list's place.
        QCOMPARE(scripts->actions().front()->text(), QString("Save scripts from the Script Window to list them here"));
        QVERIFY(!scripts->actions().front()->isEnabled());
        folders.writeFile("Scripts/Peak report.js", "print(1)");
        folders.writeFile("Scripts/a.b.js", "print(2)");
        folders.writeFile("Scripts/Demo.JS", "print(3)");
        folders.writeFile("Scripts/notes.txt", "no script");
        // The list is rebuilt on this signal, which is sent by hand because the menu is never
        // opened on screen.
        emit scripts->aboutToShow();
        QStringList titles;
        for (QAction* a : scripts->actions()) {
            // The script names end at the first separator. Fixed commands such as Open Scripts
            // Folder come after it.
            if (a->isSeparator()) break;
            titles << shown(a);
        }
        // Only the last extension is dropped, so "a.b.js" reads "a.b". "Demo.JS" counts as a
        // script and "notes.txt" does not. The order ignores case: by character code "Demo" would
        // come before "a.b".
        QCOMPARE(titles, (QStringList{"a.b", "Demo", "Peak report"}));
        // The names stay as saved in every language.
        languageItem(1)->trigger();
        QCOMPARE(shown(scripts->actions().front()), QString("a.b"));
    }

    void choosingAScriptRunsIt() {
        folders.writeFile("Scripts/Run me.js", "print('héllo')");
        folders.writeFile("Scripts/Broken.js", QByteArray("print('\xff\xfe')"));
        QMenu* scripts = item({"Scripts"})->menu();
        emit scripts->aboutToShow();
        // By name "Broken" is entry 0 and "Run me" entry 1; the indexes below rely on that.
        QCOMPARE(shown(scripts->actions().at(1)), QString("Run me"));
        scripts->actions().at(1)->trigger();
        QCOMPARE(f->state->scriptText(), QString("print('héllo')"));
        // The request is a counter that goes up by one per run, so a run that did not happen shows
        // as an unchanged number.
        QCOMPARE(f->state->scriptRunRequest(), std::int64_t(1));
        QCOMPARE(f->openedWindows, QStringList{"script"});
        // Not valid UTF-8: nothing happens at all.
        scripts->actions().at(0)->trigger();
        QCOMPARE(f->state->scriptText(), QString("print('héllo')"));
        QCOMPARE(f->state->scriptRunRequest(), std::int64_t(1));
        QCOMPARE(f->openedWindows, QStringList{"script"});
        // A script deleted since the menu was built does nothing either.
        QVERIFY(QFile::remove(folders.filePath("Scripts/Run me.js")));
        scripts->actions().at(1)->trigger();
        QCOMPARE(f->state->scriptRunRequest(), std::int64_t(1));
        // The same script again is a new request.
        folders.writeFile("Scripts/Run me.js", "print(2)");
        // The menu has not been rebuilt since the file was removed and written again. The same
        // entry works and gives the new text, so the file is read when the entry is chosen.
        scripts->actions().at(1)->trigger();
        QCOMPARE(f->state->scriptRunRequest(), std::int64_t(2));
        QCOMPARE(f->state->scriptText(), QString("print(2)"));
    }

    void openScriptsFolder() {
        item({"Scripts", "Open Scripts Folder"})->trigger();
        // The fixture's hook only records the path, so no file manager opens. The folder itself
        // must exist by then, though this test saved no script.
        QCOMPARE(f->openedFolders, QStringList{folders.filePath("Scripts")});
        QVERIFY(QFileInfo(folders.filePath("Scripts")).isDir());
    }
};

LUMETRAX_TEST_MAIN(MenuLanguageTest)

}  // namespace menu_language_test

#include "MenuLanguageTest.moc"
