// The program's items of the File menu.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

#include "app/menus/MenuBuilder.hpp"
#include "app/menus/MenuGroups.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax::FileMenu {

namespace {

// The example files as they are when the submenu is built: each item imports its one file.
void fillExamples(MenuBuilder& b, QMenu* examples) {
    // Deletes the actions of the last fill, which the menu owns; without it each opening would add
    // the files again.
    examples->clear();
    for (const QString& path : b.hooks().exampleFiles()) {
        AppState* state = &b.state();
        b.namedItem(examples, QFileInfo(path).fileName(),
                    [state, path] { state->importFiles({QUrl::fromLocalFile(path)}, true); });
    }
}

// The recent projects as they are when the submenu opens: each item opens its file; names that
// two files share are told apart by their folders. "Clear Menu" empties the list.
void fillRecent(MenuBuilder& b, QMenu* recent) {
    // The old "Clear Menu" action is deleted here too; the builder's list of own items holds it by
    // QPointer and drops the null entry at the next retitle.
    recent->clear();
    AppState* state = &b.state();
    const QStringList paths = state->recentProjects();
    QStringList names;
    for (const QString& path : paths) names << QFileInfo(path).fileName();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        QString title = names[i];
        // Every holder of a shared name gets its folder: for /a/run and /b/run the count is 2 both
        // times, giving "run — /a" and "run — /b". A name that occurs once stays bare.
        if (names.count(names[i]) > 1)
            title += QStringLiteral(" \u2014 ") + QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        // The path is captured by value because the local list is gone by the time the item is
        // chosen.
        QAction* item = b.namedItem(recent, title, [state, path] { state->openRecentProject(path); });
        item->setToolTip(QDir::toNativeSeparators(path));
    }
    recent->addSeparator();
    QAction* clear = b.item(recent, "Clear Menu", [state] { state->clearRecentProjects(); });
    // Set once per fill is enough, since the submenu is filled again each time it is about to
    // show.
    clear->setEnabled(!paths.isEmpty());
}

}  // namespace

// The titles double as look-up keys: each must match its key map row to the character, the single
// "…" included, or the item loses its shortcut.
void build(MenuBuilder& b, QMenu* file) {
    AppState& state = b.state();
    b.item(file, "New Project", [&state] { state.newProject(); });
    b.item(file, "New Worksheet", [&state] { state.newWorksheet(); });
    b.item(file, "New Folder", [&state] { state.newFolder(state.activeFolderID()); });
    b.item(file, "Open Project…", [&state] { state.openProject(); });
    QMenu* recent = b.submenu(file, "Open Recent");
    // QMenu shows no action tooltips by default, so the full paths set in fillRecent would stay
    // hidden.
    recent->setToolTipsVisible(true);
    fillRecent(b, recent);
    QObject::connect(recent, &QMenu::aboutToShow, b.owner(), [&b, recent] { fillRecent(b, recent); });
    file->addSeparator();
    b.item(file, "Import Data…", [&state] { state.importDialog(); });
    QMenu* examples = b.submenu(file, "Open Example Data");
    fillExamples(b, examples);
    QObject::connect(examples, &QMenu::aboutToShow, b.owner(), [&b, examples] { fillExamples(b, examples); });
    file->addSeparator();

    b.item(file, "Save Project", [&state] { state.saveProject(false); });
    b.item(file, "Save Project As…", [&state] { state.saveProject(true); });
    file->addSeparator();
    // One condition and one set of signals serve both Export Graph and Copy Graph, so the two are
    // enabled and disabled together.
    const auto hasPage = b.hooks().hasExportPage;
    const auto pageSignals = {&AppState::projectChanged, &AppState::selectionDidChange, &AppState::lastGraphIDChanged};
    b.enableWhen(b.item(file, "Export Graph…", [&state] { state.setShowExport(true); }), hasPage, pageSignals);
    // The hook is copied into the item's callback, which then needs no reference to the builder.
    const auto copyGraph = b.hooks().copyGraph;
    b.enableWhen(b.item(file, "Copy Graph", [copyGraph] { copyGraph(); }), hasPage, pageSignals);
}

}  // namespace lumetrax::FileMenu
