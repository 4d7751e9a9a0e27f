// Building blocks of the program's own menus.
#include "app/menus/MenuBuilder.hpp"

#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/menus/KeyMap.hpp"
#include "app/menus/MenuTitle.hpp"
#include "app/state/AppState.hpp"
#include "app/state/NamedCommand.hpp"

namespace lumetrax {

namespace {
// Makes menus and items that stay in step with AppState after they are built. Each menu carries
// its key map name in this dynamic property, which item() reads to find shortcuts, so a menu must
// be marked before it is filled. Titles that go through the look-up are registered with keep() for
// retitle() to refresh, and enableWhen() ties enabled states to signals. Connections use the owner
// as context and end with it.
const char* const keyMapMenuProperty = "keyMapMenu";
}

MenuBuilder::MenuBuilder(AppState& state, MenuHooks hooks, QObject* owner)
    : state_(state), hooks_(std::move(hooks)), owner_(owner) {}

Lang MenuBuilder::lang() const {
    return state_.language().resolved();
}

QMenu* MenuBuilder::menu(QMenuBar* bar, const char* key) {
    QMenu* menu = bar->addMenu(QString());
    MenuTitle::set(menu->menuAction(), QString::fromUtf8(key), lang());
    useKeyMapMenu(menu, key);
    keep(menu->menuAction());
    return menu;
}

void MenuBuilder::useKeyMapMenu(QMenu* menu, const char* key) {
    menu->setProperty(keyMapMenuProperty, QString::fromUtf8(key));
}

QMenu* MenuBuilder::submenu(QMenu* parent, const char* key) {
    QMenu* menu = parent->addMenu(QString());
    MenuTitle::set(menu->menuAction(), QString::fromUtf8(key), lang());
    // Copied once, at creation, so the parent must already be marked. "Clear Menu" in Open Recent
    // is thus looked up under "File".
    menu->setProperty(keyMapMenuProperty, parent->property(keyMapMenuProperty));
    keep(menu->menuAction());
    return menu;
}

// The key serves three purposes: it is translated for the title, finds the shortcuts and names the
// undo step. Prefix and suffix affect the title alone.
QAction* MenuBuilder::item(QMenu* menu, const QString& key, std::function<void()> chosen, const QString& prefix,
                           const QString& suffix) {
    auto* action = new QAction(menu);
    MenuTitle::set(action, key, lang(), prefix, suffix);
    const QList<QKeySequence> keys = KeyMap::shortcuts(menu->property(keyMapMenuProperty).toString(), key);
    if (!keys.isEmpty()) {
        action->setShortcuts(keys);
        // The keys work from every window of the application, as the menu bar's keys do.
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    // The writes the item makes form a step named by its title.
    QObject::connect(action, &QAction::triggered, owner_,
                     [&state = state_, name = key.toStdString(), chosen = std::move(chosen)] {
                         // Must be a named variable: an unnamed temporary would be destroyed
                         // before chosen() runs.
                         const NamedCommand named(state, name);
                         chosen();
                     });
    menu->addAction(action);
    keep(action);
    return action;
}

// Stored names are not translated, so the action is not registered with keep(), and it gets
// neither shortcut nor named step.
QAction* MenuBuilder::namedItem(QMenu* menu, const QString& name, std::function<void()> chosen) {
    auto* action = new QAction(menu);
    MenuTitle::setVerbatim(action, name);
    QObject::connect(action, &QAction::triggered, owner_, [chosen = std::move(chosen)] { chosen(); });
    menu->addAction(action);
    return action;
}

QAction* MenuBuilder::note(QMenu* menu, const QString& key) {
    auto* action = new QAction(menu);
    MenuTitle::set(action, key, lang());
    action->setEnabled(false);
    menu->addAction(action);
    keep(action);
    return action;
}

void MenuBuilder::enableWhen(QAction* action, std::function<bool()> condition, std::initializer_list<Signal> triggers) {
    // The connections below belong to the owner and can outlive an action deleted when its menu is
    // cleared; the pointer is then null and the condition is not evaluated.
    const QPointer<QAction> target(action);
    auto update = [target, condition = std::move(condition)] {
        if (target) target->setEnabled(condition());
    };
    update();
    for (Signal signal : triggers) QObject::connect(&state_, signal, owner_, update);
}

void MenuBuilder::retitle() {
    const Lang language = lang();
    // Refilled submenus leave null entries behind; they are removed first so that refresh() gets
    // live actions.
    own_.erase(std::remove_if(own_.begin(), own_.end(), [](const QPointer<QAction>& a) { return a.isNull(); }),
               own_.end());
    for (const QPointer<QAction>& action : own_) MenuTitle::refresh(action, language);
}

void MenuBuilder::keep(QAction* action) {
    own_.emplace_back(action);
}

}  // namespace lumetrax
