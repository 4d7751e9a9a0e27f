// The standard prompter: Qt's message box, file dialogs and clipboard, over the active window.
#include "app/state/Prompter.hpp"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/state/FileManager.hpp"

namespace lumetrax {

namespace {

// "Lumetrax Project (*.lumetrax *.json)": the file dialogs take types as name filters.
QString nameFilter(const QString& description, const QStringList& extensions) {
    QStringList patterns;
    for (const QString& extension : extensions) patterns << QStringLiteral("*.") + extension;
    return description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

class WidgetPrompter final : public Prompter {
public:
    DiscardAnswer askDiscard(const QString& message, const QString& informativeText,
                             const QStringList& buttons) override {
        QMessageBox box(QApplication::activeWindow());
        box.setIcon(QMessageBox::Warning);
        box.setText(message);
        box.setInformativeText(informativeText);
        QPushButton* save = box.addButton(buttons.value(0), QMessageBox::AcceptRole);
        QPushButton* dontSave = box.addButton(buttons.value(1), QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(buttons.value(2), QMessageBox::RejectRole);
        box.setDefaultButton(save);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == save) return DiscardAnswer::save;
        if (box.clickedButton() == dontSave) return DiscardAnswer::dontSave;
        return DiscardAnswer::cancel;
    }

    std::optional<QUrl> chooseFileToOpen(const std::vector<FileType>& types) override {
        // Every allowed type at once, as one filter.
        QStringList extensions;
        QStringList descriptions;
        for (const FileType& type : types) {
            extensions << type.extensions;
            descriptions << type.description;
        }
        const QUrl url = QFileDialog::getOpenFileUrl(QApplication::activeWindow(), QString(), QUrl(),
                                                     nameFilter(descriptions.join(QStringLiteral(", ")), extensions));
        if (url.isEmpty()) return std::nullopt;
        return url;
    }

    std::vector<QUrl> chooseFilesToImport(const QString& message) override {
        // Data files come with every extension or none: all files are offered.
        const QList<QUrl> urls = QFileDialog::getOpenFileUrls(QApplication::activeWindow(), message);
        return {urls.begin(), urls.end()};
    }

    std::optional<QUrl> chooseFileToSave(const QString& proposedName, const FileType& type) override {
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilter(nameFilter(type.description, type.extensions));
        if (!type.extensions.isEmpty()) dialog.setDefaultSuffix(type.extensions.front());
        dialog.selectFile(proposedName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty()) return std::nullopt;
        return dialog.selectedUrls().front();
    }

    QString clipboardText() override { return QGuiApplication::clipboard()->text(); }

    void beep() override { QApplication::beep(); }
};

}  // namespace

void Prompter::showInFileManager(const QString& path) { FileManager::showItem(path); }

std::unique_ptr<Prompter> Prompter::standard() {
    return std::make_unique<WidgetPrompter>();
}

}  // namespace lumetrax
