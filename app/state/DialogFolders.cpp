// The remembered folders of the file dialogs.
#include "app/state/DialogFolders.hpp"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace lumetrax::DialogFolders {

namespace {

bool isFolder(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

}  // namespace

// These strings name stored settings: changing one makes the folder remembered under it
// unreachable.
QString key(Kind kind) {
    switch (kind) {
        case Kind::projects:
            return QStringLiteral("LumetraxFolderProjects");
        case Kind::import:
            return QStringLiteral("LumetraxFolderImport");
        case Kind::exports:
            return QStringLiteral("LumetraxFolderExport");
        case Kind::scripts:
            return QStringLiteral("LumetraxFolderScripts");
    }
    // Reached only by a value outside the enumeration; with no default case the compiler can warn
    // when a new kind has no key.
    return {};
}

QString folder(Kind kind, const QString& fallback) {
    // A key never written reads as an empty string, which isFolder rejects, so a first run falls
    // through to the next choices.
    const QString remembered = QSettings().value(key(kind)).toString();
    if (isFolder(remembered)) return remembered;
    if (isFolder(fallback)) return fallback;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (isFolder(documents)) return documents;
    return QDir::homePath();
}

void remember(Kind kind, const QString& chosenPath) {
    if (chosenPath.isEmpty()) return;
    // Worked out from the path alone, so a file about to be saved need not exist yet:
    // "/data/run.csv" gives "/data".
    const QString parent = QFileInfo(chosenPath).absolutePath();
    if (parent.isEmpty()) return;
    QSettings settings;
    if (settings.value(key(kind)).toString() != parent) settings.setValue(key(kind), parent);
}

void remember(Kind kind, const QUrl& chosenFile) {
    if (chosenFile.isLocalFile()) remember(kind, chosenFile.toLocalFile());
}

}  // namespace lumetrax::DialogFolders
