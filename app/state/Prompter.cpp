// The standard prompter: Qt's message box, file dialogs and clipboard, over the active window.
#include "app/state/Prompter.hpp"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include "app/state/FileManager.hpp"

namespace lumetrax {

namespace {

// "Lumetrax Project (*.lumetrax *.json)": the file dialogs take types as name filters.
QString nameFilter(const QString& description, const QStringList& extensions) {
    // Extensions come without the dot, so each gets "*." in front; Qt reads the space-separated
    // patterns in the brackets as alternatives.
    QStringList patterns;
    for (const QString& extension : extensions) patterns << QStringLiteral("*.") + extension;
    return description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// The window long work belongs to: the main window, else whichever is active.
QWidget* mainWindow() {
    // The main window is known by its object name "main", and a hidden one is passed over. The
    // fallback may be null, which leaves the dialog without a parent.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("main") && window->isVisible()) return window;
    return QApplication::activeWindow();
}

// Holds the Qt dialog by value, so the dialog is open from construction and goes away when the
// owner destroys this object.
class ProgressDialog final : public Prompter::Progress {
public:
    ProgressDialog(const QString& text, const QString& cancelButton) : dialog_(mainWindow()) {
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setLabelText(text);
        dialog_.setCancelButtonText(cancelButton);
        // With these two left on, reaching the maximum would reset and hide the dialog while the
        // work may still be finishing.
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        // No further delay here: the wait before showing is progressDelayMs(), which comes before
        // the dialog is made.
        dialog_.setMinimumDuration(0);
        // An empty range shows a busy indicator until update() brings a total.
        dialog_.setRange(0, 0);
        dialog_.show();
    }

    void update(std::int64_t done, std::int64_t total) override {
        // Work that cannot be measured goes back to the busy indicator, also after it has shown a
        // measured stage.
        if (total <= 0) {
            if (dialog_.maximum() != 0) dialog_.setRange(0, 0);
            return;
        }
        // Per mille: counts of rows or bytes do not fit the dialog's int.
        const int value = static_cast<int>(std::clamp<std::int64_t>(done, 0, total) * 1000 / total);
        // Leaves the busy state on the first known total. The value is clamped to the range: 1500
        // of 6000 gives 250, and 7000 of 6000 gives 1000.
        if (dialog_.maximum() != 1000) dialog_.setRange(0, 1000);
        // Setting the value of a modal progress dialog makes Qt process pending events, so an
        // unchanged value is not set again on each poll.
        if (dialog_.value() != value) dialog_.setValue(value);
    }

    bool wasCancelled() override { return dialog_.wasCanceled(); }

private:
    QProgressDialog dialog_;
};

// Puts the questions in real Qt dialogs. It keeps the base class's progress delay, its running of
// work on a worker and its showInFileManager().
class WidgetPrompter final : public Prompter {
public:
    DiscardAnswer askDiscard(const QString& message, const QString& informativeText,
                             const QStringList& buttons) override {
        QMessageBox box(QApplication::activeWindow());
        box.setIcon(QMessageBox::Warning);
        box.setText(message);
        box.setInformativeText(informativeText);
        // value() gives an empty title where the list is too short, instead of reading past its
        // end. The box owns the buttons, so the pointers hold until it goes out of scope.
        QPushButton* save = box.addButton(buttons.value(0), QMessageBox::AcceptRole);
        QPushButton* dontSave = box.addButton(buttons.value(1), QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(buttons.value(2), QMessageBox::RejectRole);
        box.setDefaultButton(save);
        // Escape and closing the window count as a press of this button, so both end as cancel.
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == save) return DiscardAnswer::save;
        if (box.clickedButton() == dontSave) return DiscardAnswer::dontSave;
        return DiscardAnswer::cancel;
    }

    std::optional<QUrl> chooseFileToOpen(const std::vector<FileType>& types, const QString& folder) override {
        // Every allowed type at once, as one filter.
        QStringList extensions;
        QStringList descriptions;
        for (const FileType& type : types) {
            extensions << type.extensions;
            descriptions << type.description;
        }
        // The types merge into one entry: "A" with a and "B" with b and c become "A, B (*.a *.b
        // *.c)".
        const QUrl url = QFileDialog::getOpenFileUrl(QApplication::activeWindow(), QString(), QUrl::fromLocalFile(folder),
                                                     nameFilter(descriptions.join(QStringLiteral(", ")), extensions));
        // Qt reports a cancelled dialog as an empty URL.
        if (url.isEmpty()) return std::nullopt;
        return url;
    }

    std::vector<QUrl> chooseFilesToImport(const QString& message, const QString& folder) override {
        // Data files come with every extension or none: all files are offered.
        const QList<QUrl> urls =
            QFileDialog::getOpenFileUrls(QApplication::activeWindow(), message, QUrl::fromLocalFile(folder));
        // After a cancel the list is empty, and so is the vector.
        return {urls.begin(), urls.end()};
    }

    std::optional<QUrl> chooseFileToSave(const QString& proposedName, const FileType& type,
                                         const QString& folder) override {
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setDirectory(folder);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(nameFilter(type.description, type.extensions));
        // Added to a typed name that has no extension: with "lumetrax" first in the list, "report"
        // becomes "report.lumetrax".
        if (!type.extensions.isEmpty()) dialog.setDefaultSuffix(type.extensions.front());
        dialog.selectFile(proposedName);
        // The check for an empty selection keeps front() below from being called on an empty list.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty()) return std::nullopt;
        return dialog.selectedUrls().front();
    }

    QString clipboardText() override { return QGuiApplication::clipboard()->text(); }

    void beep() override { QApplication::beep(); }

    std::unique_ptr<Progress> showProgress(const QString& text, const QString& cancelButton) override {
        // A process without widgets (a command-line tool, a benchmark) shows none.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
        // The caller owns the dialog and closes it by letting it go.
        return std::make_unique<ProgressDialog>(text, cancelButton);
    }

    bool askStopWork(const QString& message, const QString& informativeText, const QStringList& buttons) override {
        // Nobody can be asked without widgets, so the work is stopped, as in the base class.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
        QMessageBox box(mainWindow());
        box.setIcon(QMessageBox::Warning);
        box.setText(message);
        box.setInformativeText(informativeText);
        QPushButton* stop = box.addButton(buttons.value(0), QMessageBox::DestructiveRole);
        QPushButton* keep = box.addButton(buttons.value(1), QMessageBox::RejectRole);
        // Keeping the work is both the default and the escape answer, so Enter, Escape or closing
        // the box leaves it running; stopping takes a deliberate press.
        box.setDefaultButton(keep);
        box.setEscapeButton(keep);
        box.exec();
        return box.clickedButton() == stop;
    }
};

}  // namespace

void Prompter::showInFileManager(const QString& path) { FileManager::showItem(path); }

// Prompters that do not override this show no dialog, so callers must be ready for null.
std::unique_ptr<Prompter::Progress> Prompter::showProgress(const QString&, const QString&) { return nullptr; }

bool Prompter::askStopWork(const QString&, const QString&, const QStringList&) { return true; }

// The caller owns the prompter.
std::unique_ptr<Prompter> Prompter::standard() {
    return std::make_unique<WidgetPrompter>();
}

}  // namespace lumetrax
