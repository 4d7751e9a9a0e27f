// The standard-menu localiser: its tables, its passes over the main menu and the watch on menu
// changes. A pass that retitles items makes Qt send ActionChanged events at once; the pass guard
// turns those into at most three follow-up passes in a row, so a language switch settles.
#include "app/menus/SystemMenuLocalizer.hpp"

#include <array>
#include <functional>

#include <QAction>
#include <QActionEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include "app/menus/MenuFramework.hpp"

namespace lumetrax::SystemMenuLocalizer {

namespace {

struct Triple {
    const char* en;
    const char* zh;
    const char* ja;
    // English shares the last return with any value outside the enumeration, so there is a title
    // in every case.
    QString in(Lang lang) const {
        switch (lang) {
            case Lang::chinese:
                return QString::fromUtf8(zh);
            case Lang::japanese:
                return QString::fromUtf8(ja);
            case Lang::english:
                break;
        }
        return QString::fromUtf8(en);
    }
};

struct SelectorRow {
    const char* selector;
    Triple title;
};

// One selector serves both directions of a toggle, so the selector alone cannot pick the title;
// localizeItem reads the direction from the item's present text.
struct ToggleRow {
    const char* selector;
    Triple show;
    Triple hide;
};

// The order of the rows matters: localizeItem takes the "startDictation:" row by its index, 11
// counted from 0. A row inserted above it shifts that index.
const std::array<SelectorRow, 26>& bySelector() {
    static const std::array<SelectorRow, 26> rows{{
        {"orderFrontStandardAboutPanel:", {"About Lumetrax", "关于Lumetrax", "Lumetraxについて"}},
        {"hide:", {"Hide Lumetrax", "隐藏Lumetrax", "Lumetraxを非表示"}},
        {"hideOtherApplications:", {"Hide Others", "隐藏其他", "ほかを非表示"}},
        {"unhideAllApplications:", {"Show All", "全部显示", "すべてを表示"}},
        {"terminate:", {"Quit Lumetrax", "退出Lumetrax", "Lumetraxを終了"}},
        {"cut:", {"Cut", "剪切", "カット"}},
        {"copy:", {"Copy", "拷贝", "コピー"}},
        {"paste:", {"Paste", "粘贴", "ペースト"}},
        {"pasteAsPlainText:", {"Paste and Match Style", "粘贴并匹配样式", "ペーストしてスタイルを合わせる"}},
        {"delete:", {"Delete", "删除", "削除"}},
        {"selectAll:", {"Select All", "全选", "すべてを選択"}},
        {"startDictation:", {"Start Dictation…", "开始听写…", "音声入力を開始…"}},
        {"orderFrontCharacterPalette:", {"Emoji & Symbols", "表情与符号", "絵文字と記号"}},
        {"performMiniaturize:", {"Minimize", "最小化", "しまう"}},
        {"miniaturizeAll:", {"Minimize All", "全部最小化", "すべてをしまう"}},
        {"performZoom:", {"Zoom", "缩放", "拡大/縮小"}},
        {"zoomAll:", {"Zoom All", "全部缩放", "すべてを拡大/縮小"}},
        {"arrangeInFront:", {"Bring All to Front", "前置全部窗口", "すべてを手前に移動"}},
        {"runToolbarCustomizationPalette:", {"Customize Toolbar…", "自定工具栏…", "ツールバーをカスタマイズ…"}},
        {"toggleTabOverview:", {"Show All Tabs", "显示所有标签页", "すべてのタブを表示"}},
        {"selectNextTab:", {"Show Next Tab", "显示下一个标签页", "次のタブを表示"}},
        {"selectPreviousTab:", {"Show Previous Tab", "显示上一个标签页", "前のタブを表示"}},
        {"mergeAllWindows:", {"Merge All Windows", "合并所有窗口", "すべてのウインドウを結合"}},
        {"moveTabToNewWindow:", {"Move Tab to New Window", "将标签页移到新窗口", "タブを新規ウインドウに移動"}},
        {"_handleInsertFromContactsCommand:", {"Contact…", "通讯录…", "連絡先…"}},
        {"_handleInsertFromPasswordsCommand:", {"Passwords…", "密码…", "パスワード…"}},
    }};
    return rows;
}

const std::array<ToggleRow, 4>& toggles() {
    static const std::array<ToggleRow, 4> rows{{
        {"toggleFullScreen:",
         {"Enter Full Screen", "进入全屏幕", "フルスクリーンにする"},
         {"Exit Full Screen", "退出全屏幕", "フルスクリーンを解除"}},
        {"toggleSidebar:",
         {"Show Sidebar", "显示边栏", "サイドバーを表示"},
         {"Hide Sidebar", "隐藏边栏", "サイドバーを非表示"}},
        {"toggleToolbarShown:",
         {"Show Toolbar", "显示工具栏", "ツールバーを表示"},
         {"Hide Toolbar", "隐藏工具栏", "ツールバーを非表示"}},
        {"toggleTabBar:",
         {"Show Tab Bar", "显示标签页栏", "タブバーを表示"},
         {"Hide Tab Bar", "隐藏标签页栏", "タブバーを非表示"}},
    }};
    return rows;
}

// Looked for anywhere in a toggle's present title, in all three languages, since the title may
// already be translated: "フルスクリーンを解除" is found by "解除". "サイドバーを表示" holds none of them, because
// "表示" without "非" is not in the list. A new toggle row needs a hide title that contains one of
// these words and a show title that contains none.
const std::array<const char*, 6> hideWords{"Hide", "Exit", "隐藏", "退出", "非表示", "解除"};

const std::array<Triple, 5>& topLevel() {
    static const std::array<Triple, 5> rows{{
        {"File", "文件", "ファイル"},
        {"Edit", "编辑", "編集"},
        {"View", "显示", "表示"},
        {"Window", "窗口", "ウインドウ"},
        {"Help", "帮助", "ヘルプ"},
    }};
    return rows;
}

const std::array<Triple, 15>& byTitle() {
    static const std::array<Triple, 15> rows{{
        {"Services", "服务", "サービス"},
        {"Writing Tools", "写作工具", "作文ツール"},
        {"Show Writing Tools", "显示写作工具", "作文ツールを表示"},
        {"Proofread", "校对", "校正"},
        {"Rewrite", "改写", "書き直し"},
        {"Make Friendly", "更友好", "フレンドリーにする"},
        {"Make Professional", "更正式", "プロフェッショナルにする"},
        {"Make Concise", "更简洁", "簡潔にする"},
        {"Summarize", "生成摘要", "要約する"},
        {"Create Key Points", "创建要点", "要点を作成する"},
        {"Make List", "制作列表", "リストにする"},
        {"Make Table", "制作表格", "表にする"},
        {"Compose…", "创作…", "作文…"},
        {"AutoFill", "自动填充", "自動入力"},
        {"Start Dictation", "开始听写", "音声入力を開始"},
    }};
    return rows;
}

// These titles are for items recognised by their menu or selector, where no table is searched by
// text.
const Triple windowTitle{"Window", "窗口", "ウインドウ"};
const Triple helpTitle{"Help", "帮助", "ヘルプ"};
const Triple servicesTitle{"Services", "服务", "サービス"};
const Triple dictationPlain{"Start Dictation", "开始听写", "音声入力を開始"};

// The localiser's state; main thread only.
Lang language = Lang::english;
// True while withGuard runs its work. A request that comes in meanwhile just sets pending.
bool applying = false;
bool pending = false;
// Follow-up passes queued since guarded work last ended with nothing pending.
int extraPasses = 0;
long passes = 0;
constexpr int maxExtraPasses = 3;
constexpr int lateDelayMs = 300;
// A full pass goes this deep below the submenu of a menu-bar item.
constexpr int maxDepth = 2;
// The menu itself and seven enclosing menus are compared with the main menu.
constexpr int maxMenuChain = 8;
const char* const watchedProperty = "lumetraxLocalizerWatched";

void relocalizeAll();
void watch(QWidget* menu);

// Matches the text in any of the three languages, so a title that an earlier pass translated is
// still found at the next switch. Null when no row matches; the comparison is exact, including
// case and "…".
template <std::size_t N>
const Triple* lookup(const QString& text, const std::array<Triple, N>& rows) {
    for (const Triple& row : rows)
        if (text == QString::fromUtf8(row.en) || text == QString::fromUtf8(row.zh) || text == QString::fromUtf8(row.ja))
            return &row;
    return nullptr;
}

void setTitle(QAction* item, const QString& text) {
    // Setting only a changed title keeps a pass that has nothing to do from notifying anyone. A
    // submenu's title is its item's text in Qt, so one assignment serves both.
    if (item->text() != text) item->setText(text);
}

// Climbs from the menu through its holders until it meets the main menu bar; the bar itself
// matches at the first comparison. The limit on the steps also ends the climb should menus hold
// each other in a ring.
bool isInMainMenu(const QWidget* menu) {
    const QMenuBar* main = MenuFramework::mainMenu();
    if (!main) return false;
    const QWidget* current = menu;
    for (int compared = 0; current && compared < maxMenuChain; ++compared) {
        if (current == main) return true;
        current = MenuFramework::supermenu(current);
    }
    return false;
}

// Setting a title sends ActionChanged at once, which leads back here through the event filter
// while the work still runs. Such nested calls are not carried out but remembered, and one
// follow-up pass stands for them all. After a language switch the first pass retitles and queues a
// second; that one finds nothing to change, so pending stays false and the count returns to 0.
void withGuard(const std::function<void()>& work) {
    if (applying) {
        pending = true;
        return;
    }
    applying = true;
    work();
    applying = false;
    if (pending) {
        pending = false;
        // If passes keep causing changes, for instance because other code sets a title back each
        // time, the fourth follow-up in a row is not queued.
        if (extraPasses < maxExtraPasses) {
            ++extraPasses;
            // Runs from the event loop, after the present call has returned, so follow-ups do not
            // nest.
            QTimer::singleShot(0, qApp, &relocalizeAll);
        }
    } else {
        extraPasses = 0;
    }
}

void localizeItem(QAction* item) {
    QMenu* submenu = item->menu();
    // The test for a submenu comes first because servicesMenu() is null here: without it, every
    // item that has no submenu would compare equal and be titled "Services".
    if (submenu && submenu == MenuFramework::servicesMenu()) {
        setTitle(item, servicesTitle.in(language));
        return;
    }
    const QString selector = MenuFramework::selector(item);
    // An item without a selector belongs to the program and is left alone, even if its text equals
    // a row of the title table. That table therefore serves just items whose selector is in none
    // of the other tables.
    if (selector.isEmpty() || selector == QLatin1String("menuAction:")) return;
    for (const ToggleRow& row : toggles()) {
        if (selector != QLatin1String(row.selector)) continue;
        const QString present = item->text();
        bool hiding = false;
        for (const char* word : hideWords) hiding = hiding || present.contains(QString::fromUtf8(word));
        setTitle(item, (hiding ? row.hide : row.show).in(language));
        return;
    }
    // Must stand before the search by selector, which would match the same selector and add the
    // "…" to a title that has none. The translations keep the ending, so the choice stays the same
    // through later language switches.
    if (selector == QLatin1String("startDictation:")) {
        setTitle(item, item->text().endsWith(QChar(0x2026)) ? bySelector()[11].title.in(language)
                                                            : dictationPlain.in(language));
        return;
    }
    for (const SelectorRow& row : bySelector()) {
        if (selector == QLatin1String(row.selector)) {
            setTitle(item, row.title.in(language));
            return;
        }
    }
    if (const Triple* row = lookup(item->text(), byTitle())) setTitle(item, row->in(language));
}

void localizeTopLevel(QAction* item) {
    QMenu* submenu = item->menu();
    // Recognised by the registered menu and not by its text, so a Window or Help menu gets its
    // title whatever it says now; the other menus must match the table.
    if (submenu && submenu == MenuFramework::windowsMenu()) {
        setTitle(item, windowTitle.in(language));
    } else if (submenu && submenu == MenuFramework::helpMenu()) {
        setTitle(item, helpTitle.in(language));
    } else if (const Triple* row = lookup(item->text(), topLevel())) {
        setTitle(item, row->in(language));
    }
}

// Depth 0 is the menu of a menu-bar item. Submenus are entered from depths 0, 1 and 2, so items at
// depth 3 are still titled but their own submenus are not visited.
void localizeMenu(QMenu* menu, int depth) {
    for (QAction* item : menu->actions()) {
        if (item->isSeparator()) continue;
        localizeItem(item);
        if (QMenu* submenu = item->menu(); submenu && depth <= maxDepth) localizeMenu(submenu, depth + 1);
    }
}

void relocalizeAll() {
    QMenuBar* main = MenuFramework::mainMenu();
    // Without a main menu nothing is counted and the guard's state stays untouched.
    if (!main) return;
    withGuard([main] {
        // Counts full passes that really ran: neither a request put off by the guard nor the
        // retitling of a single item adds to it.
        ++passes;
        // Linux has no application menu in first place: every menu-bar title is retitled.
        const QList<QAction*> items = main->actions();
        for (QAction* item : items) localizeTopLevel(item);
        for (QAction* item : items)
            if (QMenu* submenu = item->menu()) localizeMenu(submenu, 0);
    });
}

// An item of a watched menu changed.
void itemChanged(QWidget* menu, QAction* action) {
    // A menu stays watched after it leaves the menu bar, so its place is checked at each event.
    if (!isInMainMenu(menu)) return;
    const qsizetype index = menu->actions().indexOf(action);
    if (index < 0) return;
    // Retitles the one item at once. In Chinese, when the window enters full screen, "Exit Full
    // Screen" arrives here and becomes "退出全屏幕"; that second change sets pending, and a full pass
    // follows.
    withGuard([menu, action] {
        if (menu == MenuFramework::mainMenu())
            localizeTopLevel(action);
        else
            localizeItem(action);
    });
}

// An item was added to a watched menu.
void itemAdded(QWidget* menu, QAction* action) {
    // Comes before the main-menu test, so submenus of a menu that is not in the bar yet are
    // watched too and report their changes once it is.
    if (QMenu* submenu = action->menu()) watch(submenu);
    if (!isInMainMenu(menu)) return;
    // The pass waits for the event loop because the event comes from inside addAction, before the
    // caller can give the item its selector; an immediate pass would take it for one of the
    // program's own.
    if (applying)
        pending = true;
    else
        QTimer::singleShot(0, qApp, &relocalizeAll);
}

// A watched menu opens.
void menuOpens(QWidget* menu) {
    if (isInMainMenu(menu)) relocalizeAll();
}

// Receives the menu notifications of every watched menu and of the main menu itself.
class MenuWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ActionChanged || event->type() == QEvent::ActionAdded) {
            auto* menu = qobject_cast<QWidget*>(watched);
            QAction* action = static_cast<QActionEvent*>(event)->action();
            if (menu && action) {
                if (event->type() == QEvent::ActionChanged)
                    itemChanged(menu, action);
                else
                    itemAdded(menu, action);
            }
        }
        // False lets the event go on to the menu, which needs it to update its own display.
        return false;
    }
};

// Owned by the application object; the pointer turns null when that is destroyed, and the next
// apply() then makes a new watcher.
QPointer<MenuWatcher> watcher;

void watch(QWidget* menu) {
    // The mark makes repeated calls harmless: a second visit would connect aboutToShow again and
    // run a pass twice at each opening. A marked menu is not searched again either; submenus added
    // to it later are picked up by itemAdded.
    if (!menu || menu->property(watchedProperty).toBool()) return;
    menu->setProperty(watchedProperty, true);
    menu->installEventFilter(watcher);
    // The watcher is the context object, so the connection ends with the watcher or the menu,
    // whichever goes first, and the plain pointer stays valid in the lambda.
    if (auto* asMenu = qobject_cast<QMenu*>(menu))
        QObject::connect(asMenu, &QMenu::aboutToShow, watcher, [asMenu] { menuOpens(asMenu); });
    for (QAction* item : menu->actions())
        if (QMenu* submenu = item->menu()) watch(submenu);
}

void installObserversIfNeeded() {
    // Must exist before watch() runs, which installs it as event filter and uses it as the
    // connection's context.
    if (!watcher) watcher = new MenuWatcher(qApp);
    // A main menu made after the first application is watched when it is first localised.
    watch(MenuFramework::mainMenu());
}

}  // namespace

// The language is stored first because every pass reads it, also those started later by events.
// Watching starts before the first pass, so that pass's own changes are noticed and followed up.
void apply(Lang lang) {
    language = lang;
    installObserversIfNeeded();
    relocalizeAll();
    // Two more passes reach items that are added or retitled after this call: one at the next turn
    // of the event loop, one after 300 ms. They cost little when all titles are right, since
    // setTitle skips equal text.
    QTimer::singleShot(0, qApp, &relocalizeAll);
    QTimer::singleShot(lateDelayMs, qApp, &relocalizeAll);
}

long passCount() {
    return passes;
}

}  // namespace lumetrax::SystemMenuLocalizer
