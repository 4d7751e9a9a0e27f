// The script folder and its listing.
#include "app/libraries/ScriptLibrary.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <QDir>
#include <QFileInfo>

#include "app/libraries/UserFiles.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax::ScriptLibrary {

// Finds the user's scripts by looking at the folder itself, with nothing kept between calls:
// files() gets the path from folder(), which tries to create it on the way, then filters the names
// by extension and sorts those that remain.
QString folder() {
    const QString path = UserFiles::folder() + QStringLiteral("/Scripts");
    QDir().mkpath(path);
    return path;
}

QStringList files() {
    const QDir dir(folder());
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);

    struct Entry {
        std::string name;
        QString path;
    };
    std::vector<Entry> scripts;
    for (const QString& name : names) {
        // The extension is what follows the last dot of the name.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // A name such as ".js" passes, since its dot is at 0 and "js" follows, while "a.js.txt"
        // does not.
        if (dot < 0 || name.mid(dot + 1).toLower() != QLatin1String("js")) continue;
        scripts.push_back({name.toStdString(), dir.filePath(name)});
    }
    // Names that compare equal keep the order in which the folder listed them.
    std::stable_sort(scripts.begin(), scripts.end(),
                     [](const Entry& a, const Entry& b) { return UnicodeText::naturalCompare(a.name, b.name) < 0; });

    QStringList paths;
    paths.reserve(static_cast<qsizetype>(scripts.size()));
    for (const auto& entry : scripts) paths.push_back(entry.path);
    return paths;
}

}  // namespace lumetrax::ScriptLibrary
