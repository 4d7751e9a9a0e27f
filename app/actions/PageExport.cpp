// Export and copy of the current page: which page that is (a selected page layout, else the active
// graph), its file written atomically to the place the user picks, and its PDF and 300 dpi PNG on
// the clipboard. The drawing and encoding belong to GraphExporter and run as a long task on a copy
// of the project; a cancelled export leaves no file, a cancelled copy the clipboard as it was.
// The project is never changed.
#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSaveFile>

#include "app/localization/L10n.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/state/AppState.hpp"
#include "app/state/DialogFolders.hpp"
#include "app/state/LongTask.hpp"
#include "core/model/TaskControl.hpp"

namespace lumetrax {

namespace {

// What the clipboard holds: a page as PDF, and as a bitmap at a resolution fit for print.
constexpr double clipboardDPI = 300;
const QString pdfMimeType = QStringLiteral("application/pdf");
const QString pngMimeType = QStringLiteral("image/png");

Prompter::FileType fileType(ExportFormat format) {
    const QString extension = QString::fromLatin1(fileExtension(format));
    switch (format) {
        case ExportFormat::pdf:
            return {QStringLiteral("PDF"), {extension}};
        case ExportFormat::svg:
            return {QStringLiteral("SVG"), {extension}};
        case ExportFormat::png:
            return {QStringLiteral("PNG"), {extension}};
        case ExportFormat::tiff:
            return {QStringLiteral("TIFF"), {extension, QStringLiteral("tiff")}};
    }
    return {};
}

QByteArray bytes(const std::vector<std::uint8_t>& data) {
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
}

// Through a temporary file beside the target, renamed over it only when complete: a failure or a
// cancel leaves an existing file as it was, and the temporary file goes with the QSaveFile. The
// failure's reason, or none on success. Runs on the export's worker, which owns the QSaveFile.
std::optional<QString> writeAtomically(const QString& path, const std::vector<std::uint8_t>& data) {
    // Pieces small enough that a cancel is seen at once on a slow disk.
    constexpr std::size_t piece = std::size_t{1} << 20;
    QSaveFile file(path);
    // Unbuffered: QSaveFile's commit ignores a failure to write out its buffer, and would rename
    // a file cut short by a full disk over the target as if it were whole.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
    const auto failed = [&file] {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    };
    for (std::size_t at = 0; at < data.size();) {
        TaskControl::check();
        const auto length = static_cast<qint64>(std::min(piece, data.size() - at));
        // A write that stops short (the disk filled up) says nothing of why; the next one fails
        // with the system's reason.
        const qint64 written = file.write(reinterpret_cast<const char*>(data.data() + at), length);
        if (written <= 0) return failed();
        at += static_cast<std::size_t>(written);
    }
    TaskControl::commit();
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

}  // namespace

std::optional<ExportPage> AppState::activeExportPage() const {
    if (selection_ && std::holds_alternative<sidebar::Layout>(*selection_)) {
        if (const auto index = project_.layoutIndex(itemID(*selection_)))
            return ExportPage::layout((*project_.layouts)[*index]);
    }
    if (const auto graphID = activeGraphID())
        if (const auto index = project_.graphIndex(*graphID)) return ExportPage::graph(project_.graphs[*index]);
    return std::nullopt;
}

void AppState::exportGraph(ExportFormat format, double dpi) {
    const std::optional<ExportPage> page = activeExportPage();
    if (!page) return;
    const QString proposed =
        QString::fromStdString(page->name()) + QLatin1Char('.') + QString::fromLatin1(fileExtension(format));
    const std::optional<QUrl> url =
        prompter().chooseFileToSave(proposed, fileType(format), DialogFolders::folder(DialogFolders::Kind::exports));
    if (!url || url->isEmpty()) return;
    DialogFolders::remember(DialogFolders::Kind::exports, *url);

    const QString failed = L10n::text(QStringLiteral("Export failed."), language_.resolved());
    if (!url->isLocalFile()) {
        showMessage(failed);
        return;
    }
    // What the worker reports: why the page's data could not be made, or why writing it failed.
    struct Written {
        std::optional<GraphExporter::Failure> notMade;
        std::optional<QString> reason;
    };
    const QString doing = L10n::text(QString::fromUtf8("Exporting \u201C%1\u201D\u2026"), language_.resolved())
                              .arg(QString::fromStdString(page->name()));
    std::optional<Written> written;
    try {
        written =
            LongTask::run(*this, doing, [snapshot = project_, page = *page, format, dpi, path = url->toLocalFile()] {
                // Empty data is a failure too: a zero-byte file must not pass for an exported page.
                GraphExporter::FileData data = GraphExporter::file(page, snapshot, format, dpi);
                if (data.bytes.empty()) return Written{std::move(data.failure), std::nullopt};
                return Written{std::nullopt, writeAtomically(path, data.bytes)};
            });
    } catch (...) {
        // The drawing or the encoding failed (out of memory among others): nothing was written,
        // and the project was never touched.
        showMessage(failed + QLatin1Char('\n') +
                    LongTask::failureReason(std::current_exception(), language_.resolved()));
        return;
    }
    if (!written) return;
    if (written->notMade)
        showMessage(failed + QLatin1Char('\n') + written->notMade->text(language_.resolved()));
    else if (written->reason)
        showMessage(failed + QLatin1Char('\n') + *written->reason);
}

void AppState::copyGraph() {
    const std::optional<ExportPage> page = activeExportPage();
    // The clipboard belongs to a GUI application; a process without one has none to fill.
    if (!page || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    struct Formats {
        std::vector<std::uint8_t> pdf;
        std::optional<std::vector<std::uint8_t>> png;
    };
    const QString doing = L10n::text(QString::fromUtf8("Copying \u201C%1\u201D\u2026"), language_.resolved())
                              .arg(QString::fromStdString(page->name()));
    const std::optional<Formats> made = LongTask::run(*this, doing, [snapshot = project_, page = *page] {
        // A format whose drawing fails (out of memory among others) is one that could not be made;
        // a cancel is let through.
        const auto made = [](const auto& make) {
            try {
                return make();
            } catch (const TaskControl::Cancelled&) {
                throw;
            } catch (...) {
                return decltype(make()){};
            }
        };
        Formats formats;
        formats.pdf = made([&] { return GraphExporter::pdfData(page, snapshot); });
        TaskControl::check();
        formats.png =
            made([&] { return GraphExporter::imageData(page, snapshot, GraphExporter::ImageType::png, clipboardDPI); });
        return formats;
    });
    // Cancelled: the clipboard keeps what it held.
    if (!made) return;
    // One set of data replaces whatever the clipboard held; a format whose data could not be made
    // is left out rather than put there empty.
    auto* data = new QMimeData;
    if (!made->pdf.empty()) data->setData(pdfMimeType, bytes(made->pdf));
    if (made->png && !made->png->empty()) data->setData(pngMimeType, bytes(*made->png));
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace lumetrax
