// Export and copy of the current page: which page is current, the proposed file name and type,
// a graph and a page layout written in all four formats and read back by standard tools (pdfinfo's
// page size, ImageMagick's resolution), the clamped bitmap resolution, the failure messages (a
// read-only folder, data that cannot be made, a writer that runs out of memory or room), the
// clipboard's two formats, and a document that stays as it was. An exported PDF is also rendered
// with pdftoppm into the test's output folder.
#include <QtTest>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

#include "ActionsFixture.hpp"
#include "app/actions/DefaultFactories.hpp"
#include "app/menus/MenuHooks.hpp"
#include "app/render/export/ExportPage.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/shell/ShellServices.hpp"
#include "app/state/LongTask.hpp"
#include "app/state/ScriptedPrompter.hpp"
#include "support/OutsideTool.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"

namespace page_export_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// "Data" with x and y; "Graph1" (12 × 9 cm) drawing y against x; "Figure1", a 1 × 2 grid of the
// graph on a 17.8 × 13.4 cm page.
struct Scene {
    Worksheet sheet = sheetOf("Data", {numberColumn("A", "Time", "s", ColumnRole::x, 8),
                                       numberColumn("B", "Signal", "mV", ColumnRole::y, 8, 0.5)});
    Graph graph = defaultNewGraph("Graph1");
    FigureLayout layout;
    Scene() {
        graph.plots.push_back(defaultPlot(sheet.id, sheet.columns[0].id, sheet.columns[1].id, PlotKind::lineSymbol,
                                          RGBAColor::palette(1)));
        layout = makeGridLayout("Figure1", 1, 2, {graph.id, graph.id});
    }
    Project project() const {
        Project p;
        p.worksheets = {sheet};
        p.graphs = {graph};
        p.layouts = std::vector<FigureLayout>{layout};
        return p;
    }
};

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "Page size: 340.157 x 255.118 pts" read by pdfinfo, as width and height; none where pdfinfo is
// not installed (`run.absent`) or fails or reads no size (`run.failure`).
std::optional<std::pair<double, double>> pdfPageSize(const QString& path, ToolRun& run) {
    run = runOutsideTool(QStringLiteral("pdfinfo"), {path});
    if (!run.succeeded()) return std::nullopt;
    const QRegularExpression size(QStringLiteral(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)"));
    const auto match = size.match(QString::fromUtf8(run.output));
    if (!match.hasMatch()) {
        run.failure = "pdfinfo gave no page size: " + QString::fromUtf8(run.output);
        return std::nullopt;
    }
    return std::make_pair(match.captured(1).toDouble(), match.captured(2).toDouble());
}

// Pixel size and resolution as ImageMagick reads the file: "width height xres yres units"; none
// where identify is not installed (`run.absent`) or fails (`run.failure`).
std::optional<QStringList> imageInfo(const QString& path, ToolRun& run) {
    run =
        runOutsideTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h %x %y %U"), path});
    if (!run.succeeded()) return std::nullopt;
    return QString::fromUtf8(run.output).simplified().split(QLatin1Char(' '));
}

constexpr double pointsPerCM = 72 / 2.54;

}  // namespace

class PageExportTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { runDelayedBlocks(10000); }

    void testActivePage() {
        const Scene scene;
        // A selected layout wins over the graph worked on before.
        EditingFixture f(scene.project(), sidebar::Layout{scene.layout.id});
        f->setLastGraphID(scene.graph.id);
        auto page = f->activeExportPage();
        QVERIFY(page && std::holds_alternative<FigureLayout>(page->page));
        QCOMPARE(page->name(), std::string("Figure1"));
        // A selected layout that is gone falls through to the last graph.
        f->setSelection(sidebar::Layout{Uuid::random()});
        page = f->activeExportPage();
        QVERIFY(page && std::holds_alternative<Graph>(page->page));
        QCOMPARE(page->name(), std::string("Graph1"));
        // A worksheet selected after the graph was shown: the last graph.
        f->setSelection(sidebar::Worksheet{scene.sheet.id});
        QVERIFY(f->activeExportPage() && f->activeExportPage()->name() == "Graph1");
        // Nothing once the last graph is gone.
        f->setLastGraphID(Uuid::random());
        QVERIFY(!f->activeExportPage());
    }

    // The menu bar's and the tool bar's question and the File menu's Copy Graph go to the state.
    void testHooks() {
        const Scene scene;
        EditingFixture f(scene.project());
        const MenuHooks hooks = MenuHooks::standard(*f);
        QVERIFY(!hooks.hasExportPage() && !ShellServices::exportPageExists(*f));
        f->setSelection(sidebar::Layout{scene.layout.id});
        QVERIFY(hooks.hasExportPage() && ShellServices::exportPageExists(*f));
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
        hooks.copyGraph();
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("application/pdf")));
    }

    // Nothing to export (an empty project): no panel, no message, the clipboard as it was.
    void testNothingToExport() {
        EditingFixture f(Project{});
        ScriptedPrompter& prompter = scriptPrompter(*f);
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        f->exportGraph(ExportFormat::pdf, 300);
        f->copyGraph();
        QVERIFY(prompter.log.proposedNames.empty());
        QVERIFY(pendingDelays().empty());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    }

    void testCancelledPanel() {
        const Scene scene;
        EditingFixture f(scene.project(), sidebar::Graph{scene.graph.id});
        ScriptedPrompter& prompter = scriptPrompter(*f);
        f->exportGraph(ExportFormat::svg, 300);
        QCOMPARE(prompter.log.proposedNames, (std::vector<QString>{QStringLiteral("Graph1.svg")}));
        QVERIFY(pendingDelays().empty());
    }

    // A graph and a layout in the four formats: the proposed name and type, the bytes of each
    // format, and the sizes and resolutions the standard tools read back. The document is not touched.
    void testFormats_data() {
        QTest::addColumn<bool>("layout");
        QTest::addColumn<int>("format");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("effectiveDPI");
        for (const bool layout : {false, true}) {
            const QString base = layout ? QStringLiteral("Figure1") : QStringLiteral("Graph1");
            const char* tag = layout ? "layout " : "graph ";
            QTest::newRow((std::string(tag) + "pdf").c_str())
                << layout << int(ExportFormat::pdf) << 10.0 << base + ".pdf" << 0.0;
            QTest::newRow((std::string(tag) + "svg").c_str())
                << layout << int(ExportFormat::svg) << 10.0 << base + ".svg" << 0.0;
            QTest::newRow((std::string(tag) + "png").c_str())
                << layout << int(ExportFormat::png) << 150.0 << base + ".png" << 150.0;
            QTest::newRow((std::string(tag) + "tiff").c_str())
                << layout << int(ExportFormat::tiff) << 300.0 << base + ".tif" << 300.0;
        }
        QTest::newRow("png at 10 dpi") << false << int(ExportFormat::png) << 10.0 << QStringLiteral("Graph1.png")
                                       << 36.0;
    }
    void testFormats() {
        QFETCH(bool, layout);
        QFETCH(int, format);
        QFETCH(double, dpi);
        QFETCH(QString, name);
        QFETCH(double, effectiveDPI);
        const Scene scene;
        std::optional<SidebarItem> selection = sidebar::Graph{scene.graph.id};
        if (layout) selection = sidebar::Layout{scene.layout.id};
        EditingFixture f(scene.project(), selection);
        ScriptedPrompter& prompter = scriptPrompter(*f);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        prompter.saveAnswers.push_back(QUrl::fromLocalFile(path));
        const Project before = f.project();

        f->exportGraph(ExportFormat(format), dpi);
        endTurn();
        QCOMPARE(prompter.log.proposedNames, (std::vector<QString>{name}));
        QCOMPARE(prompter.log.saveTypes.front().extensions.front(), name.section(QLatin1Char('.'), -1));
        QCOMPARE(runDelayedBlocks(1000), 0);
        QVERIFY(!f->message());
        QCOMPARE(f.steps(), std::size_t{0});
        QVERIFY(!f->isDirty());
        QVERIFY(f.project().graphs == before.graphs && f.project().layouts == before.layouts);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});  // no temporary file left

        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.size() > 200);
        const double widthCM = layout ? 17.8 : 12, heightCM = layout ? 13.4 : 9;
        switch (ExportFormat(format)) {
            case ExportFormat::pdf: {
                QVERIFY(bytes.startsWith("%PDF-"));
                ToolRun pdfinfo;
                const auto size = pdfPageSize(path, pdfinfo);
                if (pdfinfo.absent) QSKIP("pdfinfo is not installed");
                QVERIFY2(size, qPrintable(pdfinfo.failure));
                QVERIFY(std::fabs(size->first - widthCM * pointsPerCM) < 0.01);
                QVERIFY(std::fabs(size->second - heightCM * pointsPerCM) < 0.01);
                // The first page as a PNG, drawn into the test's own folder and read back from
                // there; a copy is kept for review.
                const QString stem = layout ? "PageExportTest-layout" : "PageExportTest-graph";
                const QString picture = QDir(dir.path()).filePath(stem);
                const ToolRun poppler = runOutsideTool(
                    QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"),
                                                 QStringLiteral("-singlefile"), path, picture});
                if (!poppler.absent) {
                    QVERIFY2(poppler.succeeded(), qPrintable(poppler.failure));
                    const QImage rendered(picture + ".png");
                    QVERIFY(!rendered.isNull());
                    QVERIFY(std::abs(rendered.width() - widthCM / 2.54 * 100) <= 1);
                    // Something was drawn: not every pixel is white.
                    bool inked = false;
                    for (int y = 0; y < rendered.height() && !inked; y += 3)
                        for (int x = 0; x < rendered.width() && !inked; x += 3)
                            inked = rendered.pixel(x, y) != qRgb(255, 255, 255);
                    QVERIFY(inked);
                    QFile::remove(lumetrax::testing::reviewPath(stem + ".png"));
                    QFile::copy(picture + ".png", lumetrax::testing::reviewPath(stem + ".png"));
                }
                break;
            }
            case ExportFormat::svg:
                QVERIFY(bytes.contains("<svg"));
                QVERIFY(bytes.trimmed().endsWith("</svg>"));
                break;
            case ExportFormat::png:
            case ExportFormat::tiff: {
                if (ExportFormat(format) == ExportFormat::png)
                    QVERIFY(bytes.startsWith("\x89PNG\r\n\x1a\n"));
                else
                    QVERIFY(bytes.startsWith("II*") || bytes.startsWith("MM\0*"));
                ToolRun identify;
                const auto info = imageInfo(path, identify);
                if (identify.absent) QSKIP("ImageMagick's identify is not installed");
                QVERIFY2(info, qPrintable(identify.failure));
                QCOMPARE(info->size(), qsizetype{5});
                QCOMPARE((*info)[0].toInt(), qRound(widthCM * pointsPerCM * effectiveDPI / 72));
                QCOMPARE((*info)[1].toInt(), qRound(heightCM * pointsPerCM * effectiveDPI / 72));
                // PNG stores pixels per metre, which ImageMagick may report per centimetre.
                const double factor = (*info)[4] == QStringLiteral("PixelsPerCentimeter") ? 2.54 : 1;
                QVERIFY2(std::fabs((*info)[2].toDouble() * factor - effectiveDPI) < 0.05, qPrintable(info->join(' ')));
                QVERIFY2(std::fabs((*info)[3].toDouble() * factor - effectiveDPI) < 0.05, qPrintable(info->join(' ')));
                break;
            }
        }
    }

    // Above 2400 dpi the bitmap is made at 2400 dpi (a 2 cm page, so that it stays small).
    void testHighestResolution() {
        Scene scene;
        scene.graph.widthCM = 2;
        scene.graph.heightCM = 2;
        EditingFixture f(scene.project(), sidebar::Graph{scene.graph.id});
        ScriptedPrompter& prompter = scriptPrompter(*f);
        QTemporaryDir dir;
        const QString path = dir.filePath("Graph1.tif");
        prompter.saveAnswers.push_back(QUrl::fromLocalFile(path));
        f->exportGraph(ExportFormat::tiff, 5000);
        QVERIFY(!f->message() && pendingDelays().empty());
        ToolRun identify;
        const auto info = imageInfo(path, identify);
        if (identify.absent) QSKIP("ImageMagick's identify is not installed");
        QVERIFY2(info, qPrintable(identify.failure));
        QCOMPARE((*info)[0].toInt(), qRound(2 / 2.54 * 2400));
        QVERIFY2(std::fabs((*info)[2].toDouble() - 2400) < 0.05, qPrintable(info->join(' ')));
    }

    // A file that was there is replaced as a whole.
    void testReplacesFile() {
        const Scene scene;
        EditingFixture f(scene.project(), sidebar::Graph{scene.graph.id});
        ScriptedPrompter& prompter = scriptPrompter(*f);
        QTemporaryDir dir;
        const QString path = dir.filePath("Graph1.pdf");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(QByteArray(100000, 'x')) == 100000);
        old.close();
        prompter.saveAnswers.push_back(QUrl::fromLocalFile(path));
        f->exportGraph(ExportFormat::pdf, 72);
        const QByteArray bytes = readAll(path);
        QVERIFY(bytes.startsWith("%PDF-") && !bytes.contains("xxxx"));
    }

    // Writing into a folder that takes no files: "Export failed." on one line and the system's reason
    // on the next, 0.4 s later; no file, and the document untouched.
    void testWriteFailure() {
        const Scene scene;
        EditingFixture f(scene.project(), sidebar::Graph{scene.graph.id});
        ScriptedPrompter& prompter = scriptPrompter(*f);
        QTemporaryDir dir;
        const QString folder = dir.filePath("locked");
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        // The superuser writes into read-only folders; /proc takes no new files from anyone.
        const QString target = ::geteuid() == 0 ? QStringLiteral("/proc/Graph1.png") : folder + "/Graph1.png";
        prompter.saveAnswers.push_back(QUrl::fromLocalFile(target));
        f->exportGraph(ExportFormat::png, 72);
        QVERIFY(!QFile::exists(target));
        QVERIFY(!f->message());
        QCOMPARE(pendingDelays(), (std::vector<int>{400}));
        QCOMPARE(runDelayedBlocks(400), 1);
        QVERIFY(f->message());
        const QStringList lines = f->message()->split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), qsizetype{2});
        QCOMPARE(lines[0], QStringLiteral("Export failed."));
        QVERIFY(!lines[1].trimmed().isEmpty());
        QCOMPARE(f.steps(), std::size_t{0});
        QVERIFY(!f->isDirty());
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }

    // Data that cannot be made (here a page too large for a bitmap at the resolution, or for a
    // vector page) is "Export failed." with the page's size and the format's limit on the next
    // line, and no file — not even an empty one — is written.
    void testDataFailure_data() {
        QTest::addColumn<int>("format");
        QTest::addColumn<double>("widthCM");
        QTest::addColumn<QString>("reason");
        const QString bitmap = QString::fromUtf8(
            "The page is 5000 \u00D7 9 cm, 4724409 \u00D7 8504 pixels at 2400 dpi; %1 images can be at most 32767 "
            "pixels on each side and 268435456 pixels in all.");
        QTest::newRow("png too large") << int(ExportFormat::png) << 5000.0 << bitmap.arg("PNG");
        QTest::newRow("tiff too large") << int(ExportFormat::tiff) << 5000.0 << bitmap.arg("TIFF");
        const QString vector =
            QString::fromUtf8("The page is 1e+308 \u00D7 9 cm; %1 pages can be at most 200000 cm on each side.");
        QTest::newRow("pdf of 1e308 cm") << int(ExportFormat::pdf) << 1e308 << vector.arg("PDF");
        QTest::newRow("svg of 1e308 cm") << int(ExportFormat::svg) << 1e308 << vector.arg("SVG");
    }
    void testDataFailure() {
        QFETCH(int, format);
        QFETCH(double, widthCM);
        QFETCH(QString, reason);
        Scene scene;
        scene.graph.widthCM = widthCM;
        EditingFixture f(scene.project(), sidebar::Graph{scene.graph.id});
        ScriptedPrompter& prompter = scriptPrompter(*f);
        QTemporaryDir dir;
        const QString path = dir.filePath("Graph1.out");
        prompter.saveAnswers.push_back(QUrl::fromLocalFile(path));
        f->exportGraph(ExportFormat(format), 2400);
        QCOMPARE(runDelayedBlocks(400), 1);
        QCOMPARE(f->message(), std::optional<QString>(QStringLiteral("Export failed.\n") + reason));
        QVERIFY(!QFile::exists(path));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    void testFailureMessageIsLocalised() {
        Scene scene;
        scene.graph.widthCM = 5000;
        EditingFixture f(scene.project(), sidebar::Graph{scene.graph.id});
        f->setLanguage(AppLanguage::ja);
        ScriptedPrompter& prompter = scriptPrompter(*f);
        QTemporaryDir dir;
        prompter.saveAnswers.push_back(QUrl::fromLocalFile(dir.filePath("Graph1.png")));
        f->exportGraph(ExportFormat::png, 2400);
        runDelayedBlocks(400);
        QVERIFY(f->message());
        const QStringList lines = f->message()->split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], L10n::text(QStringLiteral("Export failed."), Lang::japanese));
        QVERIFY(lines[0] != QStringLiteral("Export failed."));
        // The reason in Japanese too, naming the page's size and the limit.
        QVERIFY2(lines[1].startsWith(QString::fromUtf8("\u30DA\u30FC\u30B8\u306F 5000 \u00D7 9 cm")),
                 qPrintable(lines[1]));
        QVERIFY2(lines[1].contains(QStringLiteral("32767")), qPrintable(lines[1]));
    }

    // A drawing that fails, by running out of memory or otherwise, on a worker and in place:
    // "Export failed." and the reason on the next line 0.4 s later, no file, the document, its undo
    // history and its dirty flag as they were, and the application going on (the next export of
    // the same page writes its file).
    void testDrawingFailure_data() {
        QTest::addColumn<bool>("onWorker");
        QTest::addColumn<int>("thrown");  // 0 std::runtime_error, 1 std::bad_alloc, 2 no std::exception
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("dirty");
        const auto add = [](const char* name, bool onWorker, int thrown, ExportFormat format, bool dirty) {
            QTest::newRow(name) << onWorker << thrown << int(format) << dirty;
        };
        add("worker, error, png", true, 0, ExportFormat::png, false);
        add("worker, out of memory, pdf", true, 1, ExportFormat::pdf, true);
        add("worker, out of memory, tiff", true, 1, ExportFormat::tiff, false);
        add("worker, unknown, svg", true, 2, ExportFormat::svg, true);
        add("in place, error, svg", false, 0, ExportFormat::svg, false);
        add("in place, out of memory, png", false, 1, ExportFormat::png, true);
    }
    void testDrawingFailure() {
        QFETCH(bool, onWorker);
        QFETCH(int, thrown);
        QFETCH(int, format);
        QFETCH(bool, dirty);
        const Scene scene;
        EditingFixture f(scene.project(), sidebar::Graph{scene.graph.id});
        // An edited document with a step to undo, or one as it was opened.
        if (dirty) {
            f->updateProject([](Project& p) { p.graphs.front().name = "Edited"; });
            f->setIsDirty(true);
            endTurn();
        }
        const Project before = f.project();
        const std::size_t steps = f.steps();
        ScriptedPrompter& prompter = scriptPrompter(*f);
        prompter.workInPlace = !onWorker;
        QTemporaryDir dir;
        const QString path = dir.filePath("Graph1.out");
        prompter.saveAnswers.push_back(QUrl::fromLocalFile(path));
        int draws = 0;
        ExportPage::failDrawingForTests = [&draws, thrown] {
            ++draws;
            if (thrown == 0) throw std::runtime_error("The drawing broke.");
            if (thrown == 1) throw std::bad_alloc();
            throw 42;
        };
        f->exportGraph(ExportFormat(format), 300);
        LongTask::waitForWorkers();
        ExportPage::failDrawingForTests = nullptr;
        QCOMPARE(draws, 1);

        QVERIFY(!f->message());
        QCOMPARE(pendingDelays(), (std::vector<int>{400}));
        QCOMPARE(runDelayedBlocks(400), 1);
        const QStringList expected[] = {
            {QStringLiteral("Export failed."), QStringLiteral("The drawing broke.")},
            {QStringLiteral("Export failed."), QString::fromLocal8Bit(std::strerror(ENOMEM))},
            {QStringLiteral("Export failed."), QStringLiteral("An unknown error occurred.")}};
        QVERIFY(f->message());
        QCOMPARE(f->message()->split(QLatin1Char('\n')), expected[thrown]);
        QVERIFY(QDir(dir.path())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                    .isEmpty());
        endTurn();
        QVERIFY(UndoHistory::sameContent(f.project(), before));
        QCOMPARE(f.steps(), steps);
        QCOMPARE(f->isDirty(), dirty);

        // Still running: the same export, drawn as usual, writes its file.
        f->setMessage(std::nullopt);
        prompter.saveAnswers.push_back(QUrl::fromLocalFile(path));
        f->exportGraph(ExportFormat(format), 72);
        LongTask::waitForWorkers();
        QVERIFY(QFileInfo(path).size() > 0);
        QVERIFY(pendingDelays().empty());
        QCOMPARE(f.steps(), steps);
    }

    // The writer fails after the page was drawn: cairo runs out of memory writing the PDF (its
    // buffer cannot grow, at the first bytes or part way), or the disk takes no more (a file-size
    // limit stands for a full disk, on a worker and in place). "Export failed." and that cause on
    // the next line; no file, neither a partial nor a temporary one, a file that was there as it
    // was; the document, its undo history and its dirty flag untouched.
    void testWriterFailure_data() {
        QTest::addColumn<int>("failingPiece");  // the piece of the PDF that finds no memory; 0: the disk is full
        QTest::addColumn<bool>("onWorker");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("cause");
        const QString noMemory = QStringLiteral("The page could not be drawn (out of memory).");
        const QString full = QString::fromLocal8Bit(std::strerror(EFBIG));
        QTest::newRow("cairo out of memory at once") << 1 << false << false << noMemory;
        QTest::newRow("cairo out of memory part way, over a file") << 3 << true << true << noMemory;
        QTest::newRow("disk full") << 0 << false << false << full;
        QTest::newRow("disk full on a worker, over a file") << 0 << true << true << full;
    }
    void testWriterFailure() {
        QFETCH(int, failingPiece);
        QFETCH(bool, onWorker);
        QFETCH(bool, existing);
        QFETCH(QString, cause);
        const Scene scene;
        EditingFixture f(scene.project(), sidebar::Graph{scene.graph.id});
        f->updateProject([](Project& p) { p.graphs.front().title = "Edited"; });
        f->setIsDirty(true);
        endTurn();
        const Project before = f.project();
        const std::size_t steps = f.steps();
        ScriptedPrompter& prompter = scriptPrompter(*f);
        prompter.workInPlace = !onWorker;
        QTemporaryDir dir;
        const QString path = dir.filePath("Graph1.pdf");
        const QByteArray old(100000, 'x');
        if (existing) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(old) == old.size());
        }
        prompter.saveAnswers.push_back(QUrl::fromLocalFile(path));

        int pieces = 0;
        rlimit limit{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit unlimited = limit;
        void (*signalBefore)(int) = SIG_DFL;
        if (failingPiece > 0) {
            GraphExporter::growPDFBufferForTests = [&pieces, failingPiece] {
                if (++pieces == failingPiece) throw std::bad_alloc();
            };
        } else {
            // A write past the limit fails with EFBIG, as one onto a full disk fails with ENOSPC;
            // the signal that would end the process is ignored, as the application's writes expect.
            signalBefore = std::signal(SIGXFSZ, SIG_IGN);
            limit.rlim_cur = 4096;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
        f->exportGraph(ExportFormat::pdf, 300);
        LongTask::waitForWorkers();
        GraphExporter::growPDFBufferForTests = nullptr;
        if (failingPiece == 0) {
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &unlimited), 0);
            std::signal(SIGXFSZ, signalBefore);
        }
        if (failingPiece > 0) QVERIFY(pieces >= failingPiece);

        QCOMPARE(runDelayedBlocks(400), 1);
        QVERIFY(f->message());
        QCOMPARE(f->message()->split(QLatin1Char('\n')), (QStringList{QStringLiteral("Export failed."), cause}));
        const QStringList left =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (existing) {
            QCOMPARE(left, QStringList{"Graph1.pdf"});
            QCOMPARE(readAll(path), old);
        } else {
            QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
        }
        endTurn();
        QVERIFY(UndoHistory::sameContent(f.project(), before));
        QCOMPARE(f.steps(), steps);
        QVERIFY(f->isDirty());

        // The same export, with memory and room, writes its file.
        f->setMessage(std::nullopt);
        prompter.saveAnswers.push_back(QUrl::fromLocalFile(path));
        f->exportGraph(ExportFormat::pdf, 300);
        LongTask::waitForWorkers();
        QVERIFY(readAll(path).startsWith("%PDF-"));
        QVERIFY(pendingDelays().empty());
    }

    // A copy whose drawing fails leaves out what could not be made, as it does a bitmap too large
    // to make, and shows nothing: the PDF alone when only the bitmap's drawing fails.
    void testCopyDrawingFailure() {
        const Scene scene;
        EditingFixture f(scene.project(), sidebar::Graph{scene.graph.id});
        ScriptedPrompter& prompter = scriptPrompter(*f);
        prompter.workInPlace = false;
        int draws = 0;
        ExportPage::failDrawingForTests = [&draws] {
            if (++draws == 2) throw std::bad_alloc();
        };
        f->copyGraph();
        LongTask::waitForWorkers();
        ExportPage::failDrawingForTests = nullptr;
        QCOMPARE(draws, 2);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QVERIFY(data->data(QStringLiteral("application/pdf")).startsWith("%PDF-"));
        QVERIFY(!data->hasFormat(QStringLiteral("image/png")));
        QVERIFY(pendingDelays().empty());
        QCOMPARE(f.steps(), std::size_t{0});
        QVERIFY(!f->isDirty());
    }

    // Copy: the clipboard's earlier contents give way to the page as PDF and as a 300 dpi PNG.
    void testCopy_data() {
        QTest::addColumn<bool>("layout");
        QTest::newRow("graph") << false;
        QTest::newRow("layout") << true;
    }
    void testCopy() {
        QFETCH(bool, layout);
        const Scene scene;
        std::optional<SidebarItem> selection = sidebar::Graph{scene.graph.id};
        if (layout) selection = sidebar::Layout{scene.layout.id};
        EditingFixture f(scene.project(), selection);
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
        f->copyGraph();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QVERIFY(!data->hasText());
        QVERIFY(data->hasFormat(QStringLiteral("application/pdf")));
        QVERIFY(data->hasFormat(QStringLiteral("image/png")));
        QVERIFY(data->data(QStringLiteral("application/pdf")).startsWith("%PDF-"));
        const QImage image = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
        QVERIFY(!image.isNull());
        const double widthCM = layout ? 17.8 : 12;
        QCOMPARE(image.width(), qRound(widthCM / 2.54 * 300));
        QVERIFY(std::fabs(image.dotsPerMeterX() - 300 / 0.0254) < 1);
        QVERIFY(std::fabs(image.dotsPerMeterY() - 300 / 0.0254) < 1);
        QCOMPARE(f.steps(), std::size_t{0});
        QVERIFY(!f->isDirty());
        QVERIFY(pendingDelays().empty());
    }

    // A page too large for a 300 dpi bitmap: the PDF alone, and nothing empty on the clipboard.
    void testCopyWithoutBitmap() {
        Scene scene;
        scene.graph.widthCM = 5000;
        EditingFixture f(scene.project(), sidebar::Graph{scene.graph.id});
        f->copyGraph();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        QVERIFY(data->hasFormat(QStringLiteral("application/pdf")));
        QVERIFY(!data->hasFormat(QStringLiteral("image/png")));
        QVERIFY(!data->data(QStringLiteral("application/pdf")).isEmpty());
        QVERIFY(pendingDelays().empty());
    }

    // Cancel of an export, in place and on a worker, in every format: no file, no temporary file
    // and no message; Cancel of a copy leaves the clipboard as it was. The dialog names the page.
    void testCancelled_data() {
        QTest::addColumn<bool>("onWorker");
        QTest::addColumn<int>("format");
        for (const bool onWorker : {false, true})
            for (const ExportFormat format : {ExportFormat::pdf, ExportFormat::svg, ExportFormat::png, ExportFormat::tiff})
                QTest::newRow((std::string(onWorker ? "worker " : "in place ") + std::string(fileExtension(format))).c_str())
                    << onWorker << int(format);
    }
    void testCancelled() {
        QFETCH(bool, onWorker);
        QFETCH(int, format);
        const Scene scene;
        EditingFixture f(scene.project(), sidebar::Graph{scene.graph.id});
        ScriptedPrompter& prompter = scriptPrompter(*f);
        prompter.workInPlace = !onWorker;
        QTemporaryDir dir;
        prompter.saveAnswers.push_back(QUrl::fromLocalFile(dir.filePath("Graph1.out")));
        prompter.progressCancels = {true, true};
        f->exportGraph(ExportFormat(format), 300);
        QGuiApplication::clipboard()->setText(QStringLiteral("earlier"));
        f->copyGraph();
        LongTask::waitForWorkers();
        QCOMPARE(prompter.log.progressTexts,
                 (QStringList{QString::fromUtf8("Exporting \u201CGraph1\u201D\u2026"),
                              QString::fromUtf8("Copying \u201CGraph1\u201D\u2026")}));
        QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("earlier"));
        QVERIFY(pendingDelays().empty());
        QVERIFY(!f->message());
        QCOMPARE(f.steps(), std::size_t{0});

        // Let run, the same export writes its file.
        prompter.saveAnswers.push_back(QUrl::fromLocalFile(dir.filePath("Graph1.out")));
        f->exportGraph(ExportFormat(format), 72);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Graph1.out"});
        QVERIFY(QFileInfo(dir.filePath("Graph1.out")).size() > 0);
    }
};

LUMETRAX_TEST_MAIN(PageExportTest)

}  // namespace page_export_test

#include "PageExportTest.moc"
