// Build tool: lays out the HTML manual and writes its PDF copy, A4 pages with page numbers.
// Usage: lumetrax_manual_pdf <manual.html> <output.pdf>. The PDF goes to a temporary file in the
// output's folder that replaces the output only when complete, so a failed run leaves no torn file
// for the build to mistake for a finished one.
#include <cstdio>

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

int main(int argc, char** argv) {
    // Runs during the build, where no display may exist.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: lumetrax_manual_pdf <manual.html> <output.pdf>\n");
        return 2;
    }
    const QString htmlPath = args.at(1);
    const QString pdfPath = args.at(2);

    QFile html(htmlPath);
    if (!html.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(htmlPath), qPrintable(html.errorString()));
        return 1;
    }
    QTextDocument document;
    // Pictures are found beside the page, as in the help window.
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(htmlPath).absoluteFilePath()));
    document.setHtml(QString::fromUtf8(html.readAll()));

    const QString partial = pdfPath + QStringLiteral(".partial");
    {
        QPdfWriter writer(partial);
        writer.setTitle(QStringLiteral("Lumetrax User Manual"));
        writer.setCreator(QStringLiteral("Lumetrax"));
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 16, 18, 12),
                                         QPageLayout::Millimeter));
        // The page is laid out in the screen's 96 units per inch, as the help window shows it, so
        // that picture widths given in pixels keep their proportion to the text; the painter
        // scales each page to the writer's resolution. Design metrics keep the line breaks
        // independent of the resolution.
        const double scale = writer.resolution() / 96.0;
        const QRectF paint = writer.pageLayout().paintRectPixels(writer.resolution());
        const double footer = 10 * scale;  // room for the page number, in device pixels
        const QSizeF page(paint.width() / scale, (paint.height() - footer) / scale);
        document.setUseDesignMetrics(true);
        document.setPageSize(page);

        QPainter painter(&writer);
        if (!painter.isActive()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(partial));
            return 1;
        }
        QFont numberFont(QStringLiteral("Liberation Sans"));
        numberFont.setPointSizeF(9);
        const int pages = document.pageCount();
        for (int index = 0; index < pages; ++index) {
            if (index > 0) writer.newPage();
            painter.save();
            painter.scale(scale, scale);
            painter.translate(0, -index * page.height());
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = QRectF(QPointF(0, index * page.height()), page);
            painter.setClipRect(context.clip);
            document.documentLayout()->draw(&painter, context);
            painter.restore();
            painter.setFont(numberFont);
            painter.setPen(QColor(0x60, 0x60, 0x60));
            painter.drawText(QRectF(0, paint.height() - footer, paint.width(), footer),
                             Qt::AlignHCenter | Qt::AlignBottom, QString::number(index + 1));
        }
    }
    if (QFileInfo(partial).size() == 0) {
        std::fprintf(stderr, "no PDF was written to %s\n", qPrintable(partial));
        QFile::remove(partial);
        return 1;
    }
    QFile::remove(pdfPath);
    if (!QFile::rename(partial, pdfPath)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(pdfPath));
        return 1;
    }
    return 0;
}
