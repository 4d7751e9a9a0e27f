// The menu bar assembled from its groups, and kept in the interface language.
#include "app/menus/AppCommands.hpp"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "app/menus/MenuFramework.hpp"
#include "app/menus/MenuGroups.hpp"
#include "app/menus/StandardItems.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// Assembles the window's menu bar from left to right through one MenuBuilder, which carries the
// state, the completed hooks and this object as the receiver of the menu connections. File, Edit
// and Help are created here and filled by their groups, while the eight groups between them add
// their own menus to the bar. A later change of language goes through the same builder and
// rewrites titles in place.
AppCommands::AppCommands(AppState& state, QMainWindow& window, const MenuHooks& hooks)
    : QObject(&window),
      builder_(std::make_unique<MenuBuilder>(state, hooks.completed(state), this)),
      bar_(new QMenuBar(&window)) {
    MenuBuilder& b = *builder_;

    QMenu* file = StandardItems::addMenu(bar_, "File");
    // Has to come before FileMenu::build: item() reads this name from the menu to find each
    // shortcut, and items built earlier would get none.
    MenuBuilder::useKeyMapMenu(file, "File");
    FileMenu::build(b, file);
    file->addSeparator();
    StandardItems::addQuit(file, b.hooks().quit);

    QMenu* edit = StandardItems::addMenu(bar_, "Edit");
    MenuBuilder::useKeyMapMenu(edit, "Edit");
    EditMenu::build(b, edit);

    PlotMenu::build(b, bar_);
    GraphMenu::build(b, bar_);
    ColumnsMenu::build(b, bar_);
    AnalysisMenu::build(b, bar_);
    StatisticsMenu::build(b, bar_);
    DataMenu::build(b, bar_);
    ScriptsMenu::build(b, bar_);
    LanguageMenu::build(b, bar_);

    QMenu* windowMenu = StandardItems::addMenu(bar_, "Window");
    StandardItems::addWindowItems(windowMenu, &window);

    QMenu* help = StandardItems::addMenu(bar_, "Help");
    MenuBuilder::useKeyMapMenu(help, "Help");
    HelpMenu::build(b, help);

    window.setMenuBar(bar_);
    MenuFramework::setMainMenu(bar_);
    MenuFramework::setWindowsMenu(windowMenu);
    MenuFramework::setHelpMenu(help);

    // Every own title follows the language at once; the standard ones follow the localiser.
    connect(&state, &AppState::languageChanged, this, [this] { builder_->retitle(); });
}

AppCommands::~AppCommands() = default;

}  // namespace lumetrax
