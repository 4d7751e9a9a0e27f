// The standard-menu localiser on a menu bar of its own: items found by selector or by a title in
// any language, toggles by their present state, the depth of a full pass, notifications from the
// main menu only, items that are left alone, and passes that settle.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include "app/menus/MenuFramework.hpp"
#include "app/menus/SystemMenuLocalizer.hpp"
#include "support/QtTestMain.hpp"

namespace system_menu_localizer_test {

using namespace lumetrax;

class SystemMenuLocalizerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QMenuBar> bar;
    QMenu* file = nullptr;
    QMenu* edit = nullptr;
    QMenu* window = nullptr;
    QMenu* help = nullptr;

    static QAction* standard(QMenu* menu, const QString& title, const char* selector) {
        QAction* action = menu->addAction(title);
        MenuFramework::setSelector(action, selector);
        return action;
    }
    // Lets the passes queued for the next turn and for 0.3 s later run.
    static void settle() { QTest::qWait(350); }

private slots:
    void init() {
        bar = std::make_unique<QMenuBar>();
        file = bar->addMenu("File");
        edit = bar->addMenu("Edit");
        window = bar->addMenu("Window");
        help = bar->addMenu("Help");
        MenuFramework::setMainMenu(bar.get());
        MenuFramework::setWindowsMenu(window);
        MenuFramework::setHelpMenu(help);
    }
    void cleanup() {
        SystemMenuLocalizer::apply(Lang::english);
        settle();
        bar.reset();
    }

    void bySelectorAndTopLevelTitles() {
        QAction* cut = standard(edit, "Cut", "cut:");
        QAction* quit = standard(file, "Quit Lumetrax", "terminate:");
        SystemMenuLocalizer::apply(Lang::chinese);
        QCOMPARE(cut->text(), QString("剪切"));
        QCOMPARE(quit->text(), QString("退出Lumetrax"));
        // Linux has no application menu: the first menu-bar title is retitled too.
        QCOMPARE(file->title(), QString("文件"));
        QCOMPARE(window->title(), QString("窗口"));
        SystemMenuLocalizer::apply(Lang::japanese);
        QCOMPARE(cut->text(), QString("カット"));
        QCOMPARE(file->title(), QString("ファイル"));
        QCOMPARE(edit->title(), QString("編集"));
        QCOMPARE(help->title(), QString("ヘルプ"));
    }

    void windowAndHelpMenusByIdentity() {
        window->setTitle("Fenster");
        help->setTitle("Hilfe");
        SystemMenuLocalizer::apply(Lang::chinese);
        QCOMPARE(window->title(), QString("窗口"));
        QCOMPARE(help->title(), QString("帮助"));
    }

    void togglesFollowTheirPresentTitle_data() {
        QTest::addColumn<QString>("present");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("exit") << "Exit Full Screen"
                              << "退出全屏幕";
        QTest::newRow("enter") << "Enter Full Screen"
                               << "进入全屏幕";
        QTest::newRow("japanese hide") << "フルスクリーンを解除"
                                       << "退出全屏幕";
    }
    void togglesFollowTheirPresentTitle() {
        QFETCH(QString, present);
        QFETCH(QString, chinese);
        QAction* full = standard(window, present, "toggleFullScreen:");
        SystemMenuLocalizer::apply(Lang::chinese);
        QCOMPARE(full->text(), chinese);
    }

    void dictationWithAndWithoutEllipsis() {
        QAction* withEllipsis = standard(edit, "Start Dictation…", "startDictation:");
        QAction* plain = standard(edit, "Start Dictation", "startDictation:");
        SystemMenuLocalizer::apply(Lang::japanese);
        QCOMPARE(withEllipsis->text(), QString("音声入力を開始…"));
        QCOMPARE(plain->text(), QString("音声入力を開始"));
    }

    void itemsLeftAlone() {
        QAction* own = edit->addAction("Services");  // no selector: the program's own
        QAction* swift = standard(edit, "Services", "menuAction:");
        QAction* unknown = standard(edit, "Frobnicate", "frobnicate:");
        QAction* byTitle = standard(edit, "AutoFill", "autofill:");
        SystemMenuLocalizer::apply(Lang::chinese);
        QCOMPARE(own->text(), QString("Services"));
        QCOMPARE(swift->text(), QString("Services"));
        QCOMPARE(unknown->text(), QString("Frobnicate"));
        QCOMPARE(byTitle->text(), QString("自动填充"));
        QMenu* ownMenu = bar->addMenu("Plot");
        SystemMenuLocalizer::apply(Lang::japanese);
        QCOMPARE(ownMenu->title(), QString("Plot"));
        QCOMPARE(byTitle->text(), QString("自動入力"));
    }

    void fullPassDepthAndNotificationsBelowIt() {
        // Menus nested 1 to 4 levels inside the Edit menu's submenu chain.
        QMenu* level = edit;
        QList<QAction*> copies;
        for (int depth = 0; depth < 5; ++depth) {
            level = level->addMenu(QString("Level %1").arg(depth + 1));
            copies << standard(level, "Copy", "copy:");
        }
        SystemMenuLocalizer::apply(Lang::chinese);
        // The Edit menu is depth 0; menus nested one to three levels inside it are reached.
        for (int i = 0; i < 3; ++i) QCOMPARE(copies[i]->text(), QString("拷贝"));
        QCOMPARE(copies[3]->text(), QString("Copy"));  // depth 4: out of a full pass's reach
        // A change of that item is noticed, as its menu is still found inside the main menu.
        copies[3]->setText("Copy ");
        QCOMPARE(copies[3]->text(), QString("拷贝"));
    }

    void changesAreRetitledAtOnce() {
        QAction* paste = standard(edit, "Paste", "paste:");
        SystemMenuLocalizer::apply(Lang::chinese);
        QCOMPARE(paste->text(), QString("粘贴"));
        paste->setText("Paste");
        QCOMPARE(paste->text(), QString("粘贴"));
        // Opening a menu runs a full pass.
        QAction* added = standard(edit, "Select All", "selectAll:");
        emit edit->aboutToShow();
        QCOMPARE(added->text(), QString("全选"));
    }

    void addedItemsLeadToAPass() {
        SystemMenuLocalizer::apply(Lang::chinese);
        settle();
        const long before = SystemMenuLocalizer::passCount();
        QAction* added = standard(edit, "Delete", "delete:");
        QCOMPARE(added->text(), QString("Delete"));
        QCoreApplication::processEvents();
        QCOMPARE(added->text(), QString("删除"));
        QVERIFY(SystemMenuLocalizer::passCount() > before);
    }

    void contextMenusOutsideTheBarAreIgnored() {
        SystemMenuLocalizer::apply(Lang::chinese);
        QMenu context;
        QAction* copy = standard(&context, "Copy", "copy:");
        copy->setText("Copy");
        emit context.aboutToShow();
        QCoreApplication::processEvents();
        QCOMPARE(copy->text(), QString("Copy"));
    }

    void switchesSettle() {
        for (int i = 0; i < 20; ++i) standard(edit, "Cut", "cut:");
        SystemMenuLocalizer::apply(Lang::chinese);
        SystemMenuLocalizer::apply(Lang::japanese);
        settle();
        const long settled = SystemMenuLocalizer::passCount();
        QTest::qWait(50);
        QCOMPARE(SystemMenuLocalizer::passCount(), settled);
        for (QAction* a : edit->actions()) QCOMPARE(a->text(), QString("カット"));
    }

    void withoutAMainMenuNothingHappens() {
        QAction* cut = standard(edit, "Cut", "cut:");
        MenuFramework::setMainMenu(nullptr);
        SystemMenuLocalizer::apply(Lang::chinese);
        settle();
        QCOMPARE(cut->text(), QString("Cut"));
        MenuFramework::setMainMenu(bar.get());
    }
};

LUMETRAX_TEST_MAIN(SystemMenuLocalizerTest)

}  // namespace system_menu_localizer_test

#include "SystemMenuLocalizerTest.moc"
