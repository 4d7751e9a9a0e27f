// MenuFramework: the little that Linux lacks of a platform menu framework, on Qt: which menu bar
// is the application's main menu, which of its menus are the Window and Help menus, and the
// selector name that marks a standard item (Quit, the clipboard items, the window items) so that
// the standard-menu localiser can recognise it whatever its present title.
#pragma once

#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace lumetrax::MenuFramework {

inline constexpr const char* selectorProperty = "selector";

void setMainMenu(QMenuBar* bar);
QMenuBar* mainMenu();
void setWindowsMenu(QMenu* menu);
QMenu* windowsMenu();
void setHelpMenu(QMenu* menu);
QMenu* helpMenu();
// Linux has no Services menu; kept so that the localiser's rules read as on other platforms.
QMenu* servicesMenu();

// The selector name of a standard item ("cut:", "terminate:" …); empty for the program's own.
QString selector(const QAction* action);
void setSelector(QAction* action, const char* selector);

// The menu or menu bar that shows `menu` as one of its items: none for a menu bar, or for a menu
// that no menu holds.
QWidget* supermenu(const QWidget* menu);

}  // namespace lumetrax::MenuFramework
