// AppCommands: the main window's menu bar. File and Edit first, then the program's eight menus
// (Plot, Graph, Columns, Analysis, Statistics, Data, Scripts, Language), then Window and Help.
// Every item calls one AppState action, sets one request property, or opens another window
// through the hooks. Titles follow the interface language at once; enabled states follow the
// state's signals, so keyboard shortcuts obey them while every menu is closed. The standard
// items and menu titles are titled by SystemMenuLocalizer, which the main window applies each
// time it is shown and the Language menu after every choice.
#pragma once

#include <memory>

#include <QObject>

#include "app/menus/MenuBuilder.hpp"
#include "app/menus/MenuHooks.hpp"

class QMainWindow;
class QMenuBar;

namespace lumetrax {

class AppState;

class AppCommands : public QObject {
    Q_OBJECT
public:
    // Builds the bar, installs it as the window's menu bar and makes it the application's main
    // menu. Hooks left empty take their defaults (MenuHooks::standard).
    AppCommands(AppState& state, QMainWindow& window, const MenuHooks& hooks = {});
    ~AppCommands() override;

    QMenuBar* menuBar() const { return bar_; }

private:
    std::unique_ptr<MenuBuilder> builder_;
    QMenuBar* bar_;
};

}  // namespace lumetrax
