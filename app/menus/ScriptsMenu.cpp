// The Scripts menu: the saved scripts, listed anew each time the menu opens, each run with one
// choice; the script folder; the script window.
#include <memory>
#include <vector>

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStringDecoder>

#include "app/libraries/ScriptLibrary.hpp"
#include "app/menus/MenuBuilder.hpp"
#include "app/menus/MenuGroups.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax::ScriptsMenu {

namespace {

// The listed part of the menu: script items, or the hint line when there are none.
struct Listing {
    QPointer<QMenu> menu;
    QPointer<QAction> separator;
    std::vector<QPointer<QAction>> items;
};

void fill(MenuBuilder& b, Listing& listing) {
    if (!listing.menu || !listing.separator) return;
    for (const QPointer<QAction>& item : listing.items) delete item.data();
    listing.items.clear();

    // Items are made at the end of the menu and then moved in front of the separator.
    std::vector<QAction*> made;
    const QStringList files = ScriptLibrary::files();
    for (const QString& path : files) {
        // "a.b.js" is listed as "a.b": only the last extension goes.
        made.push_back(
            b.namedItem(listing.menu, QFileInfo(path).completeBaseName(), [&b, path] { runScript(b, path); }));
    }
    if (files.isEmpty())
        made.push_back(b.note(listing.menu, QStringLiteral("Save scripts from the Script Window to list them here")));
    for (QAction* action : made) {
        listing.menu->removeAction(action);
        listing.menu->insertAction(listing.separator, action);
        listing.items.emplace_back(action);
    }
}

}  // namespace

void runScript(MenuBuilder& b, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return;
    AppState& state = b.state();
    state.setScriptText(text);
    state.setScriptRunRequest(state.scriptRunRequest() + 1);
    b.hooks().openWindow(QStringLiteral("script"));
}

void build(MenuBuilder& b, QMenuBar* bar) {
    QMenu* scripts = b.menu(bar, "Scripts");
    auto listing = std::make_shared<Listing>();
    listing->menu = scripts;
    listing->separator = scripts->addSeparator();
    fill(b, *listing);
    QObject::connect(scripts, &QMenu::aboutToShow, b.owner(), [&b, listing] { fill(b, *listing); });

    const auto openFolder = b.hooks().openFolder;
    b.item(scripts, "Open Scripts Folder", [openFolder] { openFolder(ScriptLibrary::folder()); });
    const auto open = b.hooks().openWindow;
    b.item(scripts, "Script Window", [open] { open(QStringLiteral("script")); });
}

}  // namespace lumetrax::ScriptsMenu
