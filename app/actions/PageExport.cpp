// Export and copy of the current page: which page that is (a selected page layout, else the active
// graph), its file written atomically to the place the user picks, and its PDF and 300 dpi PNG on
// the clipboard. The drawing and encoding belong to GraphExporter; the project is never changed.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSaveFile>

#include "app/localization/L10n.hpp"
#include "app/render/GraphExporter.hpp"
#include "app/state/AppState.hpp"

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

// Through a temporary file beside the target, renamed over it only when complete: a failure leaves
// an existing file as it was. The failure's reason, or none on success.
std::optional<QString> writeAtomically(const QString& path, const std::vector<std::uint8_t>& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    const QByteArray content = bytes(data);
    if (file.write(content) != content.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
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
    const std::optional<QUrl> url = prompter().chooseFileToSave(proposed, fileType(format));
    if (!url || url->isEmpty()) return;

    const QString failed = L10n::text(QStringLiteral("Export failed."), language_.resolved());
    // Empty data is a failure too: a zero-byte file must not pass for an exported page.
    const std::vector<std::uint8_t> data = GraphExporter::fileData(*page, project_, format, dpi);
    if (data.empty() || !url->isLocalFile()) {
        showMessage(failed);
        return;
    }
    if (const auto reason = writeAtomically(url->toLocalFile(), data))
        showMessage(failed + QLatin1Char('\n') + *reason);
}

void AppState::copyGraph() {
    const std::optional<ExportPage> page = activeExportPage();
    // The clipboard belongs to a GUI application; a process without one has none to fill.
    if (!page || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    // One set of data replaces whatever the clipboard held; a format whose data could not be made
    // is left out rather than put there empty.
    auto* data = new QMimeData;
    const std::vector<std::uint8_t> pdf = GraphExporter::pdfData(*page, project_);
    if (!pdf.empty()) data->setData(pdfMimeType, bytes(pdf));
    const auto png = GraphExporter::imageData(*page, project_, GraphExporter::ImageType::png, clipboardDPI);
    if (png && !png->empty()) data->setData(pngMimeType, bytes(*png));
    QGuiApplication::clipboard()->setMimeData(data);
}

}  // namespace lumetrax
