// LibraryFile: one list-valued library file in the user folder, read once when its library is
// created and rewritten whole after each change, which keeps a file it could not read safe:
// such a file is copied aside before it is first replaced, and a write that cannot do that
// (or fails) leaves the file as it was and says why.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "app/libraries/UserFiles.hpp"
#include "core/model/Coding.hpp"

namespace lumetrax {

class LibraryFile {
public:
    // The user-facing sentences of one library, in English (they go through L10n when used),
    // each with two "%@": the file's path and the system's or the reader's reason.
    struct Messages {
        QString unreadable;  // the file could not be read; the library starts empty
        QString notSaved;    // a write failed
        QString notKept;     // the unreadable file could not be copied aside, so nothing was written
    };

    // Library files are small; anything larger is not read into memory but treated as unreadable.
    static constexpr qint64 maximumSize = 64 * 1024 * 1024;

    LibraryFile(QString fileName, Messages messages);

    const QString& fileName() const { return fileName_; }

    // The list in the file: empty when the file is missing, and empty when it cannot be read
    // or decoded as a whole, which is then remembered (see problem()). Writes nothing.
    template <class T>
    std::vector<T> load() {
        const std::optional<std::string> text = readText();
        if (!text) return {};
        try {
            return Coding::decode<std::vector<T>>(*text);
        } catch (const std::exception& error) {
            markUnreadable(QString::fromStdString(error.what()));
            return {};
        }
    }

    // The message for the user when the file could not be read at load, once; empty otherwise.
    const QString& problem() const { return problem_; }

    // Whether the file was unreadable at load and has not been copied aside yet.
    bool keepsUnreadableFile() const { return unreadable_; }
    // Where the unreadable file was copied, once it has been; empty before.
    const QString& backupPath() const { return backupPath_; }

    // Replaces the file with the list; none on success, otherwise the message for the user.
    template <class T>
    std::optional<QString> save(const std::vector<T>& list) {
        if (auto refused = keepUnreadableFile()) return refused;
        if (auto reason = UserFiles::save(list, fileName_)) return message(messages_.notSaved, *reason);
        return std::nullopt;
    }

private:
    // The whole file, or none when it is missing (nothing to report) or cannot be read (marked).
    std::optional<std::string> readText();
    void markUnreadable(const QString& reason);
    // Copies a file that was unreadable at load aside, before it is first replaced; none when
    // that is done or not needed, otherwise the message for the user.
    std::optional<QString> keepUnreadableFile();
    QString message(const QString& pattern, const QString& reason) const;

    QString fileName_;
    Messages messages_;
    bool unreadable_ = false;
    QString problem_;
    QString backupPath_;
};

}  // namespace lumetrax
