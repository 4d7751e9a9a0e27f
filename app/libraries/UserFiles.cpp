// The per-user folder and the atomic writing of library files.
#include "app/libraries/UserFiles.hpp"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace lumetrax::UserFiles {

QString folder() {
    QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Without a usable home the platform may name no data folder; the conventional place under
    // the home directory still gives every library the same folder.
    if (location.isEmpty()) location = QDir::homePath() + QStringLiteral("/.local/share/Lumetrax");
    QDir().mkpath(location);
    return location;
}

QString path(const QString& fileName) {
    return folder() + QLatin1Char('/') + fileName;
}

std::optional<QString> write(const QString& fileName, const std::string& bytes) {
    QSaveFile file(path(fileName));
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

}  // namespace lumetrax::UserFiles
