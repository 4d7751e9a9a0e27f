// The help actions: saving the PDF manual, showing the example folder and listing the examples.
#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"
#include "app/state/DialogFolders.hpp"
#include "app/state/HelpResources.hpp"
#include "core/model/AtomicFile.hpp"

namespace lumetrax {

namespace {

std::filesystem::path localPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

void AppState::saveManualPDF() {
    const Lang lang = language_.resolved();
    const auto source = HelpResources::manualPDF();
    if (!source) {
        setMessage(L10n::text(QStringLiteral("The PDF manual was not bundled with this build."), lang));
        return;
    }
    static const Prompter::FileType pdfType{QStringLiteral("PDF"), {QStringLiteral("pdf")}};
    // The copy is named in the interface language; the bundled file keeps its one fixed name.
    const QString proposed = L10n::text(QStringLiteral("Lumetrax User Manual"), lang) + QStringLiteral(".pdf");
    const auto target =
        prompter_->chooseFileToSave(proposed, pdfType, DialogFolders::folder(DialogFolders::Kind::exports));
    if (!target) return;
    DialogFolders::remember(DialogFolders::Kind::exports, *target);
    try {
        // Written beside the target and renamed over it, never removed first: a failed copy
        // keeps the file that was there.
        AtomicFile::write(localPath(target->toLocalFile()), AtomicFile::read(localPath(*source)));
    } catch (const std::exception& error) {
        setMessage(L10n::text(QStringLiteral("Save failed."), lang) + QLatin1Char('\n') +
                   QString::fromUtf8(error.what()));
    }
}

void AppState::revealExamples() {
    const auto folder = HelpResources::examples();
    if (!folder) {
        setMessage(
            L10n::text(QStringLiteral("The example data was not bundled with this build."), language_.resolved()));
        return;
    }
    prompter_->showInFileManager(*folder);
}

QStringList AppState::exampleFiles() const {
    const auto path = HelpResources::examplesPath();
    if (!path) return {};
    const QDir folder(*path);
    // Every direct entry, hidden ones included so that the rule below is what drops them.
    QStringList names =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    names.removeIf([](const QString& name) {
        return name.startsWith(QLatin1Char('.')) || QFileInfo(name).suffix().toLower() == QLatin1String("md");
    });
    // QString's operator< compares UTF-16 code units: "B.csv" before "a.csv", "10.csv" before "9.csv".
    std::stable_sort(names.begin(), names.end());
    QStringList files;
    files.reserve(names.size());
    for (const QString& name : std::as_const(names)) files << folder.filePath(name);
    return files;
}

}  // namespace lumetrax
