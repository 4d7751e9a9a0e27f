// Project documents: the discard question, new project, open and save of project files. Reading
// and writing the file run as long tasks: the window keeps painting, and a cancelled open or save
// leaves the document, its history and the file on disk as they were.
#include <exception>
#include <filesystem>
#include <string>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"
#include "app/state/BackgroundRelease.hpp"
#include "app/state/DialogFolders.hpp"
#include "app/state/LongTask.hpp"
#include "app/state/NonFiniteNumber.hpp"
#include "app/state/RecentProjects.hpp"
#include "app/state/ScopedFlag.hpp"
#include "core/model/ProjectFile.hpp"

namespace lumetrax {

namespace {

std::filesystem::path localPath(const QUrl& url) {
    return std::filesystem::path(QFile::encodeName(url.toLocalFile()).toStdString());
}

// What to tell the user when saving failed. A number the file cannot hold is named by its place,
// so that it can be found and mended.
QString saveFailure(const Project& project, const std::exception_ptr& failure, Lang lang) {
    try {
        std::rethrow_exception(failure);
    } catch (const CodingError&) {
        if (const auto place = NonFiniteNumber::locate(project))
            return QString::fromStdString("The number in " + *place +
                                          " is not finite (NaN or infinity) and cannot be written.");
    } catch (...) {
    }
    return LongTask::failureReason(failure, lang);
}

}  // namespace

const Prompter::FileType& AppState::projectType() {
    static const Prompter::FileType type{
        QStringLiteral("Lumetrax Project"),
        {QString::fromUtf8(ProjectFile::extension.data(), static_cast<qsizetype>(ProjectFile::extension.size()))}};
    return type;
}

bool AppState::confirmDiscard() {
    if (!isDirty_) return true;
    const Lang lang = language_.resolved();
    const auto text = [lang](const char* english) { return L10n::text(QString::fromUtf8(english), lang); };
    const Prompter::DiscardAnswer answer = prompter_->askDiscard(
        text("Save changes to the current project?"), text("Your changes will be lost if you don't save them."),
        {text("Save"), text("Don't Save"), text("Cancel")});
    switch (answer) {
        case Prompter::DiscardAnswer::save:
            // A cancelled or failed save leaves the document dirty, and the caller stops.
            saveProject(false);
            return !isDirty_;
        case Prompter::DiscardAnswer::dontSave:
            return true;
        case Prompter::DiscardAnswer::cancel:
            break;
    }
    return false;
}

void AppState::newProject() {
    if (!confirmDiscard()) return;
    setActiveFolderID(std::nullopt);
    {
        // A new document is neither filed into folders nor recalculated; the step its write
        // records goes with the history below.
        ScopedFlag guard(isPostProcessing_);
        setProject(Project());
    }
    setFileURL(std::nullopt);
    setLastGraphID(std::nullopt);
    newWorksheet();
    setIsDirty(false);
    resetUndoHistory();
}

void AppState::openProject() {
    if (!confirmDiscard()) return;
    static const Prompter::FileType json{QStringLiteral("JSON"), {QStringLiteral("json")}};
    const std::optional<QUrl> url =
        prompter_->chooseFileToOpen({projectType(), json}, DialogFolders::folder(DialogFolders::Kind::projects));
    if (!url) return;
    DialogFolders::remember(DialogFolders::Kind::projects, *url);
    openProject(*url);
}

void AppState::openRecentProject(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        // Gone since it was listed: taken off the list, and the user told why nothing opened.
        RecentProjects::remove(path);
        setMessage(L10n::text(QString::fromUtf8("\u201C%1\u201D could not be found and was taken off the list of "
                                                "recent projects."),
                              language_.resolved())
                       .arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (!confirmDiscard()) return;
    openProject(QUrl::fromLocalFile(path));
}

QStringList AppState::recentProjects() const {
    return RecentProjects::paths();
}

void AppState::clearRecentProjects() {
    RecentProjects::clear();
}

void AppState::openProject(const QUrl& url) {
    std::optional<Project> loaded;
    try {
        const std::filesystem::path path = localPath(url);
        const QString doing =
            L10n::text(QString::fromUtf8("Opening \u201C%1\u201D\u2026"), language_.resolved()).arg(url.fileName());
        loaded = LongTask::run(*this, doing, [path] { return ProjectFile::read(path); });
    } catch (...) {
        // Shown at once; the open document stays as it was. Running out of memory is one reason.
        setMessage(L10n::text(QStringLiteral("Could not open the project file."), language_.resolved()) +
                   QLatin1Char('\n') + LongTask::failureReason(std::current_exception(), language_.resolved()));
        return;
    }
    // Cancelled: the document, its title and its history stay.
    if (!loaded) return;
    // The document being closed is let go on a worker once the views have moved to the new one:
    // freeing its cells here would stop the windows as long as reading them took.
    Project closed = project_;
    setActiveFolderID(std::nullopt);
    {
        // Stored formula columns and analysis results are taken as the file has them. The history
        // starts afresh below, so the write records no step: comparing the new document with the
        // old one cell by cell (a file opened again) would be work thrown away.
        ScopedFlag guard(isPostProcessing_);
        ScopedFlag fresh(isRestoring_);
        setProject(std::move(*loaded));
    }
    setFileURL(url);
    if (url.isLocalFile()) RecentProjects::add(url.toLocalFile());
    setLastGraphID(std::nullopt);
    if (!project_.graphs.empty())
        setSelection(sidebar::Graph{project_.graphs.front().id});
    else if (!project_.worksheets.empty())
        setSelection(sidebar::Worksheet{project_.worksheets.front().id});
    else
        setSelection(std::nullopt);
    setIsDirty(false);
    resetUndoHistory();
    BackgroundRelease::release(std::move(closed));
}

void AppState::saveProject(bool as) {
    std::optional<QUrl> target = fileURL_;
    if (as || !target) {
        const QString proposed = fileURL_ ? fileURL_->fileName()
                                          : L10n::text(QStringLiteral("Untitled"), language_.resolved()) +
                                                QStringLiteral(".") + projectType().extensions.front();
        // Beside the project's own file when it has one, else where projects were last chosen.
        const QString folder = fileURL_ && fileURL_->isLocalFile()
                                   ? QFileInfo(fileURL_->toLocalFile()).absolutePath()
                                   : DialogFolders::folder(DialogFolders::Kind::projects);
        target = prompter_->chooseFileToSave(proposed, projectType(), folder);
        if (!target) return;
        DialogFolders::remember(DialogFolders::Kind::projects, *target);
    }
    // The worker writes this copy; it shares the columns and never changes under it.
    const Project snapshot = project_;
    std::optional<bool> written;
    try {
        // Sorted keys, indented, through a temporary file renamed over the target: a failure or a
        // cancel before the rename leaves the previous file as it was.
        const std::filesystem::path path = localPath(*target);
        const QString doing = L10n::text(QString::fromUtf8("Saving \u201C%1\u201D\u2026"), language_.resolved())
                                  .arg(target->fileName());
        written = LongTask::run(*this, doing, [snapshot, path] {
            ProjectFile::write(snapshot, path);
            return true;
        });
    } catch (...) {
        setMessage(L10n::text(QStringLiteral("Save failed."), language_.resolved()) + QLatin1Char('\n') +
                   saveFailure(snapshot, std::current_exception(), language_.resolved()));
        return;
    }
    if (!written) return;
    // Only the state that was written counts as saved; a write that reached the document meanwhile
    // (a running script's) keeps it edited.
    if (UndoHistory::sameContent(project_, snapshot))
        markSaved(*target);
    else
        setFileURL(*target);
    if (target->isLocalFile()) RecentProjects::add(target->toLocalFile());
}

}  // namespace lumetrax
