// MenuBuilder: what every menu of the program's own needs while it is built and kept up to date:
// items titled through the look-up with their English key kept, keys from the key map, enabled
// states that follow the state's signals (so that shortcuts obey them with every menu closed),
// and the list of own items that a change of language retitles.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include <QPointer>
#include <QString>

#include "app/localization/L10n.hpp"
#include "app/menus/MenuHooks.hpp"

class QAction;
class QMenu;
class QMenuBar;
class QObject;

namespace lumetrax {

class AppState;

class MenuBuilder {
public:
    using Signal = void (AppState::*)();

    MenuBuilder(AppState& state, MenuHooks hooks, QObject* owner);

    AppState& state() const { return state_; }
    const MenuHooks& hooks() const { return hooks_; }
    // Connections made for the menus end with this object.
    QObject* owner() const { return owner_; }
    Lang lang() const;

    // A menu of the program's own on the bar, titled through the look-up.
    QMenu* menu(QMenuBar* bar, const char* key);
    // Marks a standard menu as the key map's menu of the items built into it.
    static void useKeyMapMenu(QMenu* menu, const char* key);
    // A submenu, titled through the look-up; its items take the key map of the enclosing menu.
    QMenu* submenu(QMenu* parent, const char* key);
    // An item titled prefix + look-up of `key` + suffix, with its keys from the key map.
    QAction* item(QMenu* menu, const QString& key, std::function<void()> chosen, const QString& prefix = {},
                  const QString& suffix = {});
    // An item titled with a name as stored (a file, a template).
    QAction* namedItem(QMenu* menu, const QString& name, std::function<void()> chosen);
    // A line that cannot be chosen.
    QAction* note(QMenu* menu, const QString& key);

    // Keeps the item (or a submenu's item) enabled exactly while the condition holds, evaluated
    // now and after every one of the triggering signals.
    void enableWhen(QAction* action, std::function<bool()> condition, std::initializer_list<Signal> triggers);

    // Titles every own item anew for the current language.
    void retitle();

private:
    void keep(QAction* action);

    AppState& state_;
    MenuHooks hooks_;
    QObject* owner_;
    std::vector<QPointer<QAction>> own_;
};

}  // namespace lumetrax
