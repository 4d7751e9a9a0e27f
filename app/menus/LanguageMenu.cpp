// The Language menu: the four interface-language choices with the current one marked, and the
// note that the standard file dialogs follow only after a restart.
#include <vector>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/menus/MenuBuilder.hpp"
#include "app/menus/MenuGroups.hpp"
#include "app/menus/MenuTitle.hpp"
#include "app/menus/SystemMenuLocalizer.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax::LanguageMenu {

void build(MenuBuilder& b, QMenuBar* bar) {
    AppState& state = b.state();
    QMenu* language = b.menu(bar, "Language");
    std::vector<QAction*> items;
    for (const AppLanguage choice : AppLanguage::allCases()) {
        items.push_back(b.item(language, choice.displayName(), [&state, choice] {
            state.setLanguage(choice);
            // Stored and applied to the standard menus even when the choice is the current one.
            choice.store();
            SystemMenuLocalizer::apply(choice.resolved());
        }));
    }
    language->addSeparator();
    b.note(language, QStringLiteral("Open and Save dialogs switch language after restarting the app."));

    // The mark stays on "Follow System" whatever language that resolves to.
    const auto mark = [&b, &state, items] {
        const auto choices = AppLanguage::allCases();
        for (std::size_t i = 0; i < items.size(); ++i)
            MenuTitle::setPrefix(
                items[i], choices[i] == state.language() ? MenuTitle::checkMark : MenuTitle::noCheckMark, b.lang());
    };
    mark();
    QObject::connect(&state, &AppState::languageChanged, b.owner(), mark);
}

}  // namespace lumetrax::LanguageMenu
