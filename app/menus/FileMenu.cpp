// The program's items of the File menu.
#include <QAction>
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
    examples->clear();
    for (const QString& path : b.hooks().exampleFiles()) {
        AppState* state = &b.state();
        b.namedItem(examples, QFileInfo(path).fileName(),
                    [state, path] { state->importFiles({QUrl::fromLocalFile(path)}, true); });
    }
}

}  // namespace

void build(MenuBuilder& b, QMenu* file) {
    AppState& state = b.state();
    b.item(file, "New Project", [&state] { state.newProject(); });
    b.item(file, "New Worksheet", [&state] { state.newWorksheet(); });
    b.item(file, "New Folder", [&state] { state.newFolder(state.activeFolderID()); });
    b.item(file, "Open Project…", [&state] { state.openProject(); });
    file->addSeparator();
    b.item(file, "Import Data…", [&state] { state.importDialog(); });
    QMenu* examples = b.submenu(file, "Open Example Data");
    fillExamples(b, examples);
    QObject::connect(examples, &QMenu::aboutToShow, b.owner(), [&b, examples] { fillExamples(b, examples); });
    file->addSeparator();

    b.item(file, "Save Project", [&state] { state.saveProject(false); });
    b.item(file, "Save Project As…", [&state] { state.saveProject(true); });
    file->addSeparator();
    const auto hasPage = b.hooks().hasExportPage;
    const auto pageSignals = {&AppState::projectChanged, &AppState::selectionDidChange, &AppState::lastGraphIDChanged};
    b.enableWhen(b.item(file, "Export Graph…", [&state] { state.setShowExport(true); }), hasPage, pageSignals);
    const auto copyGraph = b.hooks().copyGraph;
    b.enableWhen(b.item(file, "Copy Graph", [copyGraph] { copyGraph(); }), hasPage, pageSignals);
}

}  // namespace lumetrax::FileMenu
