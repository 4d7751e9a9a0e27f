// The main-menu registry and the standard items' selector names.
#include "app/menus/MenuFramework.hpp"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QVariant>

namespace lumetrax::MenuFramework {

namespace {
// Only the main thread touches these.
QPointer<QMenuBar> mainBar;
// Each QPointer clears itself when its widget is destroyed, so the getters return null then, as
// they do before the setter has run.
QPointer<QMenu> windows;
QPointer<QMenu> help;
}  // namespace

void setMainMenu(QMenuBar* bar) {
    mainBar = bar;
}
QMenuBar* mainMenu() {
    return mainBar.data();
}
void setWindowsMenu(QMenu* menu) {
    windows = menu;
}
QMenu* windowsMenu() {
    return windows.data();
}
void setHelpMenu(QMenu* menu) {
    help = menu;
}
QMenu* helpMenu() {
    return help.data();
}
QMenu* servicesMenu() {
    return nullptr;
}

QString selector(const QAction* action) {
    // An action without the property yields an invalid variant, whose string is empty.
    return action->property(selectorProperty).toString();
}

void setSelector(QAction* action, const char* name) {
    action->setProperty(selectorProperty, QString::fromLatin1(name));
}

QWidget* supermenu(const QWidget* menu) {
    const auto* asMenu = qobject_cast<const QMenu*>(menu);
    if (!asMenu) return nullptr;
    // Qt ties a submenu to its holder through its menu action. The first menu or menu bar in the
    // list is the answer, and holders of other types, such as tool bars, are passed over.
    for (QObject* holder : asMenu->menuAction()->associatedObjects()) {
        if (auto* m = qobject_cast<QMenu*>(holder)) return m;
        if (auto* bar = qobject_cast<QMenuBar*>(holder)) return bar;
    }
    return nullptr;
}

}  // namespace lumetrax::MenuFramework
