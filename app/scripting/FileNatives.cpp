// File natives: importing a data file, listing a folder, writing and reading text files. Paths
// are tilde-expanded; each native touches only the file it names.
#include <filesystem>
#include <string>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include "app/scripting/NativeGroups.hpp"
#include "app/scripting/ScriptArguments.hpp"
#include "app/scripting/ScriptPaths.hpp"
#include "app/state/AppState.hpp"
#include "core/import/CSVParser.hpp"
#include "core/model/AtomicFile.hpp"
#include "core/model/ProjectFile.hpp"

namespace lumetrax::NativeGroups {

namespace {

using Args = NativeArguments;
using Result = std::optional<ScriptValue>;

// Takes the path's bytes through Qt's file name decoding, so the Qt calls below name the same file
// as the std::string they came from.
QString localName(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// The native's name serves only the message: a call without a path at position 0 ends in an error
// saying which function needed it.
std::string requiredPath(const Args& args, const char* native) {
    const auto path = ScriptArguments::str(args, 0);
    if (!path) throw ScriptError(std::string(native) + " needs a file path");
    return *path;
}

// Writes through a temporary file that replaces the target only at commit, so a failure before
// that leaves the old content whole. Each failure leaves as a ScriptError naming the path.
void writeText(const std::string& path, const std::string& text) {
    const QString name = localName(path);
    // Throws every time it is called, so the code after each check runs only if that check passed.
    const auto fail = [&](const QString& reason) {
        throw ScriptError("Could not write \"" + path + "\": " + reason.toStdString());
    };
    // A file the user made read-only stays as it is; renaming over it would replace it anyway.
    const QFileInfo info(name);
    if (info.exists() && info.isFile() && !info.isWritable()) fail(QStringLiteral("Permission denied"));
    QSaveFile file(name);
    // If no temporary file can be made beside the target, open fails; with the fallback on, Qt
    // would overwrite the target in place and a broken write could lose the old content.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) fail(file.errorString());
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        // The reason is copied before cancelWriting, which may change the error state of the file.
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(reason);
    }
    // The rename happens here, and buffered data may first reach the disk here, so a full disk can
    // show up this late.
    if (!file.commit()) fail(file.errorString());
}

}  // namespace

std::vector<ScriptEngine::Native> file() {
    return {
        {"importFile",
         [](const Args& args, AppState& state) -> Result {
             const std::string given = requiredPath(args, "importFile");
             const std::string path = ScriptPaths::expandTilde(given);
             std::error_code error;
             // The error_code overload does not throw: a path that cannot be examined counts as
             // not found. The message shows the path as the script wrote it, before tilde
             // expansion.
             if (!std::filesystem::exists(path, error)) throw ScriptError("File not found: " + given);
             // A project file would replace the open document without a question; a script
             // opens no documents.
             const QString suffix = QFileInfo(localName(path)).suffix();
             if (suffix.compare(QLatin1StringView(ProjectFile::extension), Qt::CaseInsensitive) == 0)
                 throw ScriptError("importFile cannot import a project file: " + given);
             // An error left by an earlier call must not be taken for this import's.
             state.setLastAnalysisError(std::nullopt);
             // fromLocalFile on a relative path would give a relative URL, so the path is first
             // resolved against the working directory.
             const QString absolute = QFileInfo(localName(path)).absoluteFilePath();
             const std::vector<Uuid> added = state.importFiles({QUrl::fromLocalFile(absolute)}, false);
             // The recorded error is looked at only when nothing was added; an import that yields
             // at least one id returns its ids even if an error was recorded beside them.
             if (added.empty()) {
                 if (const auto& failure = state.lastAnalysisError()) throw ScriptError(failure->toStdString());
                 throw ScriptError("No data could be read from " + given);
             }
             ScriptList ids;
             for (const Uuid& id : added) ids.emplace_back(id.string());
             return ids;
         }},
        {"listFiles",
         [](const Args& args, AppState&) -> Result {
             // Without arguments this lists everything that matches "*" in the home folder.
             const std::string folder = ScriptPaths::expandTilde(ScriptArguments::str(args, 0).value_or("~"));
             const std::string pattern = ScriptArguments::str(args, 1).value_or("*");
             ScriptList paths;
             for (std::string& path : ScriptPaths::list(folder, pattern)) paths.emplace_back(std::move(path));
             return paths;
         }},
        {"writeText",
         [](const Args& args, AppState&) -> Result {
             const std::string path = ScriptPaths::expandTilde(requiredPath(args, "writeText"));
             // A call with no text still writes: the target ends up as an empty file.
             writeText(path, ScriptArguments::str(args, 1).value_or(std::string()));
             return std::nullopt;
         }},
        {"readText",
         [](const Args& args, AppState&) -> Result {
             const std::string path = ScriptPaths::expandTilde(requiredPath(args, "readText"));
             std::string bytes;
             try {
                 // Only FileError is translated here; another kind of exception would pass through
                 // unchanged.
                 bytes = AtomicFile::read(path);
             } catch (const FileError& error) {
                 throw ScriptError(error.what());
             }
             return CSVParser::decode(bytes);
         }},
    };
}

}  // namespace lumetrax::NativeGroups
