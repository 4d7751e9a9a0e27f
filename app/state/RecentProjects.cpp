// The list of recent projects in the user defaults.
#include "app/state/RecentProjects.hpp"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace lumetrax::RecentProjects {

namespace {

const QString key = QStringLiteral("LumetraxRecentProjects");

// One spelling per file, so that the same project opened as "./a.lumetrax" and by its full path
// stands once.
QString normalised(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void store(const QStringList& list) {
    QSettings settings;
    if (settings.value(key).toStringList() != list) settings.setValue(key, list);
}

}  // namespace

QStringList paths() {
    QStringList list = QSettings().value(key).toStringList();
    list.removeAll(QString());
    if (list.size() > most) list = list.mid(0, most);
    return list;
}

void add(const QString& path) {
    if (path.isEmpty()) return;
    const QString file = normalised(path);
    QStringList list = paths();
    list.removeAll(file);
    list.prepend(file);
    store(list.mid(0, most));
}

void remove(const QString& path) {
    QStringList list = paths();
    list.removeAll(path);
    list.removeAll(normalised(path));
    store(list);
}

void clear() {
    store({});
}

}  // namespace lumetrax::RecentProjects
