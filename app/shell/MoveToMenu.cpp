// The "Move to Folder" submenu: its folder list and its actions.
#include "app/shell/MoveToMenu.hpp"

#include <algorithm>
#include <set>

#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax {

std::vector<MoveToMenu::Target> MoveToMenu::targets(const Project& project, const SidebarItem& item) {
    std::set<Uuid> excluded;
    if (const auto* folder = std::get_if<sidebar::Folder>(&item)) excluded = project.folderAndDescendants(folder->id);

    struct Keyed {
        Target target;
        std::string key;
    };
    std::vector<Keyed> keyed;
    if (project.folders)
        for (const ProjectFolder& folder : *project.folders) {
            if (excluded.count(folder.id)) continue;
            std::string path = project.folderPath(folder.id);
            // UTF-8 bytes compare in code-point order, so the composed text's bytes are the key.
            std::string key = UnicodeText::nfc(path);
            keyed.push_back({{folder.id, std::move(path)}, std::move(key)});
        }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });

    std::vector<Target> result;
    result.reserve(keyed.size());
    for (Keyed& k : keyed) result.push_back(std::move(k.target));
    return result;
}

MoveToMenu::MoveToMenu(AppState& state, const SidebarItem& item, QWidget* parent) : QMenu(parent) {
    const Lang lang = state.language().resolved();
    setTitle(L10n::text(QStringLiteral("Move to Folder"), lang));
    AppState* s = &state;

    addAction(L10n::text(QStringLiteral("(Top level)"), lang), this, [s, item] { s->move(item, std::nullopt); });
    const std::vector<Target> folders = targets(state.project(), item);
    if (!folders.empty()) addSeparator();
    for (const Target& target : folders) {
        const Uuid id = target.folderID;
        // A name is shown as stored: an ampersand is no shortcut mark.
        QString title = QString::fromStdString(target.path);
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        addAction(title, this, [s, item, id] { s->move(item, id); });
    }
    addSeparator();
    addAction(L10n::text(QStringLiteral("New Folder…"), lang), this, [s, item] {
        // Both writes fall into this turn of the event loop: one undo step.
        const Uuid made = s->newFolder(s->folderID(item));
        s->move(item, made);
    });
}

}  // namespace lumetrax
