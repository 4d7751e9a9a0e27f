// A main window with the real menu bar over a state of its own, for the menu tests: a private
// user folder and settings, a prompter that cancels every dialog, and hooks that record which
// windows and folders the menus asked to open.
#pragma once

#include <memory>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QtTest>

#include "app/menus/AppCommands.hpp"
#include "app/menus/MenuTitle.hpp"
#include "app/shell/MainWindow.hpp"
#include "app/state/ScriptedPrompter.hpp"
#include "app/state/StateTestSupport.hpp"

namespace lumetrax::testing {

struct MenuFixture {
    StateUnderTest state;
    ScriptedPrompter& prompter = scriptPrompter(*state);
    QStringList openedWindows;
    QStringList openedFolders;
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    AppCommands* commands = nullptr;

    explicit MenuFixture(MenuHooks hooks = {}) {
        hooks.openWindow = [this](const QString& id) { openedWindows << id; };
        hooks.openFolder = [this](const QString& path) { openedFolders << path; };
        commands = new AppCommands(*state, *window, hooks);
        // Held as the main window holds it: a window whose minimum is its own, so that what the
        // window shows never changes its size constraints once it exists.
        window->setMinimumSize(MainWindow::minimumWidth, MainWindow::minimumHeight);
    }
    ~MenuFixture() { window.reset(); }

    QMenuBar* bar() const { return commands->menuBar(); }

    // Shows the window and makes it the active one, so that application shortcuts reach it.
    bool activate() {
        window->show();
        QApplication::setActiveWindow(window.get());
        return QTest::qWaitForWindowActive(window.get());
    }
};

// The item reached by English keys: the menu's, then the item's in it (and further for submenus).
inline QAction* findItem(const QMenuBar* bar, const QStringList& path) {
    QList<QAction*> items = bar->actions();
    QAction* found = nullptr;
    for (const QString& key : path) {
        found = nullptr;
        for (QAction* item : items) {
            if (MenuTitle::englishKey(item) == key) {
                found = item;
                break;
            }
        }
        if (!found) return nullptr;
        items = found->menu() ? found->menu()->actions() : QList<QAction*>{};
    }
    return found;
}

// A title as the user reads it ("&&" is how a menu shows one "&").
inline QString shown(const QAction* item) {
    return QString(item->text()).replace(QLatin1String("&&"), QLatin1String("&"));
}

// Every item below a menu, its submenus' items included, with the English key of the bar menu.
struct BarItem {
    QString menu;
    QAction* action;
};

inline void collect(const QString& top, const QMenu* menu, QList<BarItem>& out) {
    for (QAction* item : menu->actions()) {
        if (item->isSeparator()) continue;
        out.push_back({top, item});
        if (item->menu()) collect(top, item->menu(), out);
    }
}

inline QList<BarItem> allItems(const QMenuBar* bar) {
    QList<BarItem> out;
    for (QAction* top : bar->actions()) {
        out.push_back({QString(), top});
        if (top->menu()) collect(MenuTitle::englishKey(top), top->menu(), out);
    }
    return out;
}

}  // namespace lumetrax::testing
