// Prompter: the questions the document actions put to the user (the discard question, the file
// dialogs of open, save and import), the clipboard text that pasting reads, the beep of a
// refused cell entry and the file manager that shows a folder. AppState asks through this one
// seam, so that tests answer in place of a window; the standard prompter shows the Qt dialogs.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QUrl>

namespace lumetrax {

class Prompter {
public:
    // A kind of file the dialogs offer: its description and its extensions without the dot.
    struct FileType {
        QString description;
        QStringList extensions;
        friend bool operator==(const FileType&, const FileType&) = default;
    };

    // The three answers to the discard question; closing the question otherwise is cancel.
    enum class DiscardAnswer { save, dontSave, cancel };

    // The dialogs and the system clipboard of the running application.
    static std::unique_ptr<Prompter> standard();

    virtual ~Prompter() = default;

    // Asks modally, with the message, the informative text and the titles of the buttons Save,
    // Don't Save and Cancel, in this order.
    virtual DiscardAnswer askDiscard(const QString& message, const QString& informativeText,
                                     const QStringList& buttons) = 0;
    // One existing file of any of the types; none when the user cancels.
    virtual std::optional<QUrl> chooseFileToOpen(const std::vector<FileType>& types) = 0;
    // Existing files of any kind, in the dialog's order; empty when the user cancels.
    virtual std::vector<QUrl> chooseFilesToImport(const QString& message) = 0;
    // The file to write, proposing a name; none when the user cancels.
    virtual std::optional<QUrl> chooseFileToSave(const QString& proposedName, const FileType& type) = 0;
    // The text on the clipboard; empty when it holds none.
    virtual QString clipboardText() = 0;
    virtual void beep() = 0;
    // Shows the file or folder selected in the desktop's file manager (FileManager::showItem).
    virtual void showInFileManager(const QString& path);
};

}  // namespace lumetrax
