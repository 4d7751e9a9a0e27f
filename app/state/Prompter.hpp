// Prompter: the questions the document actions put to the user (the discard question, the file
// dialogs of open, save and import), the progress dialog of long work and the question whether
// to stop it, the clipboard text that pasting reads, the beep of a refused cell entry and the
// file manager that shows a folder. AppState asks through this one
// seam, so that tests answer in place of a window; the standard prompter shows the Qt dialogs.
#pragma once

#include <cstdint>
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

    // The progress dialog of long work, open while it lives. The runner polls it a few times a
    // second.
    class Progress {
    public:
        virtual ~Progress() = default;
        // `done` of `total` units; a total of 0 means the work cannot be measured.
        virtual void update(std::int64_t done, std::int64_t total) = 0;
        // Whether the user pressed Cancel (or closed the dialog).
        virtual bool wasCancelled() = 0;
    };

    // The dialogs and the system clipboard of the running application.
    static std::unique_ptr<Prompter> standard();

    virtual ~Prompter() = default;

    // Asks modally, with the message, the informative text and the titles of the buttons Save,
    // Don't Save and Cancel, in this order.
    virtual DiscardAnswer askDiscard(const QString& message, const QString& informativeText,
                                     const QStringList& buttons) = 0;
    // The file dialogs open in `folder` (DialogFolders: each kind of dialog remembers its own).
    // One existing file of any of the types; none when the user cancels.
    virtual std::optional<QUrl> chooseFileToOpen(const std::vector<FileType>& types, const QString& folder) = 0;
    // Existing files of any kind, in the dialog's order; empty when the user cancels.
    virtual std::vector<QUrl> chooseFilesToImport(const QString& message, const QString& folder) = 0;
    // The file to write, proposing a name; none when the user cancels.
    virtual std::optional<QUrl> chooseFileToSave(const QString& proposedName, const FileType& type,
                                                 const QString& folder) = 0;
    // The text on the clipboard; empty when it holds none.
    virtual QString clipboardText() = 0;
    virtual void beep() = 0;
    // Shows the file or folder selected in the desktop's file manager (FileManager::showItem).
    virtual void showInFileManager(const QString& path);

    // How long long work runs before its progress dialog shows.
    virtual int progressDelayMs() const { return 500; }
    // Whether long work runs in place on the calling thread instead of on a worker: a test seam
    // that keeps actions exactly synchronous (the progress dialog still shows at a zero delay).
    virtual bool runsLongWorkInPlace() const { return false; }
    // Shows the progress dialog, modal to the main window, with the text saying what is being done
    // and a Cancel button titled `cancelButton`; none where no dialog can be shown.
    virtual std::unique_ptr<Progress> showProgress(const QString& text, const QString& cancelButton);
    // Asked when the application is to quit while long work runs: with the message, the
    // informative text and the titles of the buttons that stop the work and that keep it running,
    // in this order. True to stop it; where no question can be shown, the work is stopped.
    virtual bool askStopWork(const QString& message, const QString& informativeText, const QStringList& buttons);
};

}  // namespace lumetrax
