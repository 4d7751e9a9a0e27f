// Reading a library file once, and keeping one that could not be read before it is replaced.
#include "app/libraries/LibraryFile.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/localization/AppLanguage.hpp"
#include "app/localization/L10n.hpp"

namespace lumetrax {

namespace {

// "GraphTemplates.json" -> "GraphTemplates-unreadable.json", "GraphTemplates-unreadable-2.json", ...
QString backupName(const QString& fileName, int number) {
    const QFileInfo info(fileName);
    // Only the last extension is split off, so "a.b.json" gives "a.b-unreadable.json"; the first
    // copy carries no number.
    QString name = info.completeBaseName() + QStringLiteral("-unreadable");
    if (number > 1) name += QLatin1Char('-') + QString::number(number);
    if (!info.suffix().isEmpty()) name += QLatin1Char('.') + info.suffix();
    return name;
}

constexpr int maximumBackups = 1000;

}  // namespace

LibraryFile::LibraryFile(QString fileName, Messages messages)
    : fileName_(std::move(fileName)), messages_(std::move(messages)) {}

std::optional<std::string> LibraryFile::readText() {
    const QString filePath = UserFiles::path(fileName_);
    const QFileInfo info(filePath);
    // exists() follows links, so a link whose target is gone counts as missing there; the link
    // test sends it on to open(), where it is reported instead of passing for an empty library.
    if (!info.exists() && !info.isSymLink()) return std::nullopt;
    QFile file(filePath);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        markUnreadable(info.isDir() ? QStringLiteral("It is a folder, not a file.") : file.errorString());
        return std::nullopt;
    }
    if (file.size() > maximumSize) {
        markUnreadable(QStringLiteral("The file is larger than a library file can be."));
        return std::nullopt;
    }
    // One byte more than the limit is asked for, so a file that grew after the size test still
    // shows itself as too large.
    const QByteArray bytes = file.read(maximumSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > maximumSize) {
        markUnreadable(bytes.size() > maximumSize ? QStringLiteral("The file is larger than a library file can be.")
                                                  : file.errorString());
        return std::nullopt;
    }
    return bytes.toStdString();
}

void LibraryFile::markUnreadable(const QString& reason) {
    unreadable_ = true;
    problem_ = message(messages_.unreadable, reason);
}

// Runs before each write. The flag drops once the copy exists or the file is gone, so later saves
// go straight through; after a failed copy it stays, and the next save tries again before it may
// replace anything.
std::optional<QString> LibraryFile::keepUnreadableFile() {
    if (!unreadable_) return std::nullopt;
    const QString filePath = UserFiles::path(fileName_);
    const QFileInfo info(filePath);
    // Removed or replaced by the user since: there is nothing left to keep.
    if (!info.exists() && !info.isSymLink()) {
        unreadable_ = false;
        return std::nullopt;
    }
    const QDir folder = info.dir();
    QString reason = QStringLiteral("No free name for the copy was found.");
    for (int number = 1; number <= maximumBackups; ++number) {
        const QString target = folder.filePath(backupName(fileName_, number));
        // A link without a target does not "exist" but still occupies the name, hence the second
        // test.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) continue;
        QFile source(filePath);
        if (source.copy(target)) {
            unreadable_ = false;
            backupPath_ = target;
            return std::nullopt;
        }
        // A failed copy ends the search with the system's reason; the text set above survives only
        // when all 1000 names are taken.
        reason = source.errorString();
        break;
    }
    return message(messages_.notKept, reason);
}

QString LibraryFile::message(const QString& pattern, const QString& reason) const {
    const Lang lang = AppLanguage::stored().resolved();
    // Inserted text is not scanned again, so a "%@" inside the path or the reason stays as it is.
    return L10n::format(L10n::text(pattern, lang), {QDir::toNativeSeparators(UserFiles::path(fileName_)), reason});
}

}  // namespace lumetrax
