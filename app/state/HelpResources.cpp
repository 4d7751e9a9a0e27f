// Finding the resource folder and the help resources in it.
#include "app/state/HelpResources.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace lumetrax::HelpResources {

namespace {

// One override for the whole process, returned by reference so that overrideResourceFolder can
// replace it; while it is empty, resourceFolder searches.
std::optional<QString>& overridden() {
    static std::optional<QString> folder;
    return folder;
}

bool isFolder(const QString& path) {
    return QFileInfo(path).isDir();
}

}  // namespace

QString manualPDFName() {
    return QString::fromUtf8("Lumetrax用户手册.pdf");
}

void overrideResourceFolder(std::optional<QString> folder) {
    overridden() = std::move(folder);
}

std::optional<QString> resourceFolder() {
    // Taken as given, without a look at the disk, so the result may not exist; directory and
    // examples make their own checks.
    if (overridden()) return overridden();
    const QDir executable(QCoreApplication::applicationDirPath());
    // The build tree copies the resources beside the executable; an installation keeps them in
    // the shared data folder of its prefix.
    for (const QString& candidate :
         {executable.filePath(QStringLiteral("resources")), executable.filePath(QStringLiteral("../share/lumetrax"))}) {
        // The first existing candidate wins. cleanPath folds the "..": with the executable in
        // /opt/bin, "/opt/bin/../share/lumetrax" becomes "/opt/share/lumetrax".
        if (isFolder(candidate)) return QDir::cleanPath(candidate);
    }
    return std::nullopt;
}

std::optional<QString> directory() {
    const auto root = resourceFolder();
    if (!root) return std::nullopt;
    const QString help = QDir(*root).filePath(QStringLiteral("Help"));
    // A Help folder without the manual counts as absent, and since manualPDF starts from here, the
    // PDF is not offered on its own either.
    if (!QFileInfo(QDir(help).filePath(QStringLiteral("manual.html"))).isFile()) return std::nullopt;
    return help;
}

std::optional<QString> manualPDF() {
    const auto help = directory();
    if (!help) return std::nullopt;
    const QString pdf = QDir(*help).filePath(manualPDFName());
    if (!QFileInfo::exists(pdf)) return std::nullopt;
    return pdf;
}

std::optional<QString> examplesPath() {
    const auto root = resourceFolder();
    if (!root) return std::nullopt;
    return QDir(*root).filePath(QStringLiteral("Examples"));
}

std::optional<QString> examples() {
    const auto path = examplesPath();
    // The path is tested before it is dereferenced: without a resource folder there is none.
    if (!path || !isFolder(*path)) return std::nullopt;
    return path;
}

}  // namespace lumetrax::HelpResources
