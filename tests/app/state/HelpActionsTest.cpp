// The help actions of the state: saving the PDF manual (replacing a file, keeping it when the
// write fails), showing the example folder (and the file manager's fallback), listing the example
// files in their designed order, the messages of a build without resources, and the shipped
// example files read by the importers.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/localization/L10n.hpp"
#include "app/state/FileManager.hpp"
#include "app/state/HelpResources.hpp"
#include "app/state/ScriptedPrompter.hpp"
#include "app/state/StateTestSupport.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace help_actions_test {


using namespace lumetrax;
using namespace lumetrax::testing;

// Receives the addresses the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Addresses in order of arrival. Tests compare the whole list, so a folder opened twice fails
    // just as one never opened does.
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this handler by its name as text, so it must stay a slot named "open"
    // that takes one QUrl.
    void open(const QUrl& url) { urls << url; }
};

namespace {

// Returns an empty array when the file can't be opened, so a copy that was never written shows up
// as a mismatch in the comparison. An empty file gives the same result.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Creates the parent folders first, so callers can name a path in a folder that doesn't exist yet.
// A failed check in here marks the test as failed but returns only from this helper; the calling
// test goes on.
void writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Truncate matters when a path is written twice in one test: without it a shorter text would
    // leave the tail of the longer one.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Bytes that look like a PDF and are large enough to take several writes: every byte value, in
// an order that no short pattern repeats.
QByteArray pdfBytes() {
    QByteArray bytes("%PDF-1.4\n");
    // The start value is fixed, so two calls give the same bytes: makeResources() writes one
    // result and the save test compares the copy with another. It must not be zero, because shifts
    // and exclusive ors of zero stay zero.
    std::uint32_t x = 2463534242u;
    // With the 9 bytes of the header line and the 7 of the trailer the array comes to 300016
    // bytes.
    for (int i = 0; i < 300000; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes.append(char(x & 0xff));
    }
    bytes.append("\n%%EOF\n");
    return bytes;
}

// Climbs two levels from the test data folder to the resources in the source tree. Only
// shippedExamplesImport() uses it; the other tests work on a temporary folder.
QString sourceResources() {
    return QDir(qEnvironmentVariable("LUMETRAX_TEST_DATA")).absoluteFilePath(QStringLiteral("../../resources"));
}

}  // namespace

class HelpActionsTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;
    // Replaced in init() before each test function and data row. Assigning a new folder destroys
    // the old object, which removes its files, so nothing carries over from one row to the next.
    std::unique_ptr<QTemporaryDir> root;

    QString resourcePath(const QString& relative) const { return QDir(root->path()).filePath(relative); }
    // Takes the file name from HelpResources, so the helper follows a change of name. The literal
    // name is pinned once, in resourcesAreFoundOnlyWhenPresent().
    QString manualPDFPath() const { return resourcePath(QStringLiteral("Help/") + HelpResources::manualPDFName()); }

    // A resource folder with the manual, its PDF and an example folder.
    void makeResources() {
        writeAll(resourcePath("Help/manual.html"), "<html><body><h1 id=\"top\">Manual</h1></body></html>");
        writeAll(manualPDFPath(), pdfBytes());
        // The example folder is left empty. That is enough for showing it; tests that list files
        // write their own.
        QDir().mkpath(resourcePath("Examples"));
    }

private slots:
    void initTestCase() { fixture.setUpProgram("HelpActionsTest"); }

    void init() {
        fixture.setUpTest();
        root = std::make_unique<QTemporaryDir>();
        QVERIFY(root->isValid());
        // The folder is empty at this point, so a test that skips makeResources() runs as a build
        // without resources.
        HelpResources::overrideResourceFolder(root->path());
    }

    // Runs after a failed test too, so an override, including the one set by
    // shippedExamplesImport(), doesn't outlive its test.
    void cleanup() { HelpResources::overrideResourceFolder(std::nullopt); }

    void resourcesAreFoundOnlyWhenPresent() {
        QVERIFY(!HelpResources::directory());
        QVERIFY(!HelpResources::manualPDF());
        QVERIFY(!HelpResources::examples());
        // A Help folder without "manual.html" is no Help folder, and without it the PDF is absent.
        writeAll(manualPDFPath(), "%PDF");
        QVERIFY(!HelpResources::directory());
        QVERIFY(!HelpResources::manualPDF());
        // The same three lookups now succeed within one test, so they have to look at the disk
        // again and not hold on to an earlier miss. The four bytes written above are replaced by
        // the full PDF.
        makeResources();
        QCOMPARE(HelpResources::directory(), std::optional<QString>(resourcePath("Help")));
        QCOMPARE(HelpResources::manualPDF(), std::optional<QString>(manualPDFPath()));
        QCOMPARE(HelpResources::examples(), std::optional<QString>(resourcePath("Examples")));
        // The bundled name has no space after "Lumetrax", while the name proposed to a Chinese
        // user does. The two are separate strings and must not be merged.
        QCOMPARE(HelpResources::manualPDFName(), QString::fromUtf8("Lumetrax用户手册.pdf"));
    }

    void savingCopiesThePDFByteForByte_data() {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<QString>("proposed");
        // The language is wrapped in AppLanguage because QTest checks the type of a streamed value
        // against the column's type. Plain text literals are taken as UTF-8 for a QString column.
        QTest::newRow("new file, English") << false << AppLanguage(AppLanguage::en) << "Lumetrax User Manual.pdf";
        QTest::newRow("replaces an existing file, English")
            << true << AppLanguage(AppLanguage::en) << "Lumetrax User Manual.pdf";
        QTest::newRow("Chinese") << false << AppLanguage(AppLanguage::zh) << "Lumetrax 用户手册.pdf";
        QTest::newRow("Japanese") << false << AppLanguage(AppLanguage::ja) << "Lumetrax ユーザーマニュアル.pdf";
    }
    void savingCopiesThePDFByteForByte() {
        QFETCH(bool, existing);
        QFETCH(AppLanguage, language);
        QFETCH(QString, proposed);
        makeResources();
        QTemporaryDir target;
        const QString destination = target.filePath(QStringLiteral("copy.pdf"));
        // The older file is 13 bytes long and the PDF over 300000, so a save that kept or merely
        // extended the old contents would fail the byte comparison.
        if (existing) writeAll(destination, "an older file");
        StateUnderTest s;
        s->setLanguage(language);
        ScriptedPrompter& prompter = scriptPrompter(*s);
        // The scripted answer has to be queued before the action runs, since saveManualPDF() asks
        // for the destination during the call.
        prompter.saveAnswers.push_back(QUrl::fromLocalFile(destination));
        s->saveManualPDF();
        QCOMPARE(readAll(destination), pdfBytes());
        QVERIFY(!s->message());
        // The name proposed is in the interface language, not the bundled file's own.
        QCOMPARE(prompter.log.proposedNames, std::vector<QString>{proposed});
        // Exactly one save panel was shown. The size is checked before element 0 is read on the
        // next line.
        QCOMPARE(prompter.log.saveTypes.size(), std::size_t{1});
        QCOMPARE(prompter.log.saveTypes[0].extensions, QStringList{"pdf"});
        // Nothing but the copy is left in the folder: no temporary file stays behind.
        QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"copy.pdf"});
    }

    void aFailedSaveKeepsTheOldFileAndSaysWhy_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("readOnlyFile");
        QTest::newRow("file without write permission") << "locked.pdf" << true;
        QTest::newRow("folder that does not exist") << "missing/copy.pdf" << false;
    }
    void aFailedSaveKeepsTheOldFileAndSaysWhy() {
        QFETCH(QString, name);
        QFETCH(bool, readOnlyFile);
        makeResources();
        QTemporaryDir target;
        const QString destination = target.filePath(name);
        if (readOnlyFile) {
            writeAll(destination, "the user's file");
            // Only the file loses its write permission; the folder stays writable. A save that put
            // a new file in its place by renaming could therefore succeed, and this row demands
            // that it is refused. The row relies on the process being bound by permission bits,
            // which root is not.
            QVERIFY(::chmod(QFile::encodeName(destination).constData(), 0444) == 0);
        }
        StateUnderTest s;
        // The language is fixed because the heading is compared as English text below.
        s->setLanguage(AppLanguage::en);
        ScriptedPrompter& prompter = scriptPrompter(*s);
        prompter.saveAnswers.push_back(QUrl::fromLocalFile(destination));
        s->saveManualPDF();
        // Has to come before the lines that dereference the message.
        QVERIFY(s->message());
        QVERIFY2(s->message()->startsWith(QStringLiteral("Save failed.\n")), qPrintable(*s->message()));
        // The system's description follows the heading.
        QVERIFY(s->message()->size() > QStringLiteral("Save failed.\n").size());
        if (readOnlyFile) {
            QCOMPARE(readAll(destination), QByteArray("the user's file"));
            QVERIFY(s->message()->contains(QStringLiteral("Permission denied")));
        } else {
            // The missing parent folder isn't created on the way, so nothing exists at the
            // destination afterwards.
            QVERIFY(!QFileInfo::exists(destination));
        }
    }

    void aCancelledSaveDoesNothing() {
        makeResources();
        StateUnderTest s;
        ScriptedPrompter& prompter = scriptPrompter(*s);
        // No answer was queued, which stands for a cancelled panel. The logged name shows that the
        // panel was reached, so the silence comes from the cancel and not from an early return.
        s->saveManualPDF();
        QCOMPARE(prompter.log.proposedNames.size(), std::size_t{1});
        QVERIFY(!s->message());
    }

    void aBuildWithoutResourcesSaysSo_data() {
        QTest::addColumn<AppLanguage>("language");
        QTest::newRow("en") << AppLanguage(AppLanguage::en);
        QTest::newRow("zh") << AppLanguage(AppLanguage::zh);
        QTest::newRow("ja") << AppLanguage(AppLanguage::ja);
    }
    void aBuildWithoutResourcesSaysSo() {
        QFETCH(AppLanguage, language);
        StateUnderTest s;
        s->setLanguage(language);
        ScriptedPrompter& prompter = scriptPrompter(*s);
        // The expected texts are looked up in the resolved language, so the test follows a
        // reworded translation.
        const Lang lang = language.resolved();
        s->saveManualPDF();
        QCOMPARE(s->message(),
                 std::optional<QString>(L10n::text("The PDF manual was not bundled with this build.", lang)));
        QVERIFY(prompter.log.proposedNames.empty());  // no save panel without a PDF
        // Clears the first message, so that the second comparison can only be met by what
        // revealExamples() sets.
        s->setMessage(std::nullopt);
        s->revealExamples();
        QCOMPARE(s->message(),
                 std::optional<QString>(L10n::text("The example data was not bundled with this build.", lang)));
        QVERIFY(prompter.log.shownInFileManager.empty());
        QVERIFY(s->exampleFiles().isEmpty());
        // The comparison above would also hold if both sides fell back to the English key, so the
        // other languages must show a text that differs from it.
        if (lang != Lang::english)
            QVERIFY(*s->message() != QStringLiteral("The example data was not bundled with this build."));
    }

    void revealShowsTheExampleFolder() {
        makeResources();
        StateUnderTest s;
        ScriptedPrompter& prompter = scriptPrompter(*s);
        s->revealExamples();
        QVERIFY(!s->message());
        QCOMPARE(prompter.log.shownInFileManager, std::vector<QString>{resourcePath("Examples")});
    }

    // Without a file manager on the session bus (or without a session bus) the folder is opened.
    void fileManagerFallsBackToOpeningTheFolder() {
        makeResources();
        UrlCatcher opened;
        // Qt now hands "file" addresses to the catcher instead of starting a program. The handler
        // is not owned by Qt, so it must be unset before the catcher goes out of scope.
        QDesktopServices::setUrlHandler("file", &opened, "open");
        FileManager::showItem(resourcePath("Examples"));
        // The fallback may come only after a reply from the session bus, so the check keeps the
        // event loop running until the address arrives or the time limit passes.
        QTRY_COMPARE(opened.urls, QList<QUrl>{QUrl::fromLocalFile(resourcePath("Examples"))});
        QDesktopServices::unsetUrlHandler("file");
    }

    void exampleFilesInDesignedOrder_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("listed");
        // The suffix is matched without regard to case: "Notes.MD" goes as well as "README.md".
        QTest::newRow("dot files and .md dropped")
            << QStringList{".DS_Store", "README.md", "b.csv", "A.jdx", "Notes.MD"} << QStringList{"A.jdx", "b.csv"};
        QTest::newRow("upper case first") << QStringList{"a.csv", "B.csv"} << QStringList{"B.csv", "a.csv"};
        // Names are compared character by character: "1" comes before "9", so "10.csv" precedes
        // "9.csv".
        QTest::newRow("not numeric") << QStringList{"9.csv", "10.csv"} << QStringList{"10.csv", "9.csv"};
        // The code units are Z 0x5A, _ 0x5F, z 0x7A and é 0xE9. A locale's order would usually put
        // é near e, ahead of z.
        QTest::newRow("code units, not locale")
            << QStringList{"é.txt", "z.txt", "Z.txt", "_a.txt"} << QStringList{"Z.txt", "_a.txt", "z.txt", "é.txt"};
        QTest::newRow("extension md only at the end") << QStringList{"md.csv", "x.md.csv", "notes.markdown"}
                                                      << QStringList{"md.csv", "notes.markdown", "x.md.csv"};
        QTest::newRow("empty folder") << QStringList{} << QStringList{};
    }
    void exampleFilesInDesignedOrder() {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, listed);
        // Needed for the row without entries: writeAll() would create the folder only along with a
        // first file.
        QDir().mkpath(resourcePath("Examples"));
        for (const QString& name : entries) writeAll(resourcePath("Examples/" + name), "1,2\n");
        StateUnderTest s;
        QStringList expected;
        for (const QString& name : listed) expected << resourcePath("Examples/" + name);
        QCOMPARE(s->exampleFiles(), expected);
    }

    // The path exists but is a file, so a mere check for existence would let it through. It has to
    // be treated like a missing folder: no files, nothing shown, and a message.
    void exampleFolderThatIsAFileListsNothing() {
        writeAll(resourcePath("Examples"), "not a folder");
        StateUnderTest s;
        QVERIFY(s->exampleFiles().isEmpty());
        ScriptedPrompter& prompter = scriptPrompter(*s);
        s->revealExamples();
        QVERIFY(prompter.log.shownInFileManager.empty());
        QVERIFY(s->message());
    }

    // The files shipped with the program, read through the importers as the File menu reads them.
    void shippedExamplesImport() {
        // Takes the place of the temporary folder set in init().
        HelpResources::overrideResourceFolder(sourceResources());
        StateUnderTest s;
        const QStringList files = s->exampleFiles();
        QStringList names;
        for (const QString& file : files) names << QFileInfo(file).fileName();
        QCOMPARE(names, (QStringList{"Absorbance_kinetics.csv", "Calibration_workbook.xlsx", "IR_spectrum.jdx",
                                     "Raman_peaks.txt"}));

        std::vector<QUrl> urls;
        for (const QString& file : files) urls.push_back(QUrl::fromLocalFile(file));
        const std::vector<Uuid> added = s->importFiles(urls, false);
        // value_or supplies an empty text when there is no error, so the description never reads
        // an empty optional.
        QVERIFY2(!s->lastAnalysisError(), qPrintable(s->lastAnalysisError().value_or(QString())));
        QCOMPARE(added.size(), std::size_t{5});  // the workbook gives two worksheets
        const Project& project = s->project();
        // Returns a pointer into the project's own list, or null when no worksheet has the name.
        // The pointers hold only as long as the worksheets aren't changed, and nothing below edits
        // them.
        const auto sheet = [&](const std::string& name) -> const Worksheet* {
            for (const Worksheet& w : project.worksheets)
                if (w.name == name) return &w;
            return nullptr;
        };

        // Guards the dereferences that follow. The workbook's sheets are found through their
        // folder further down.
        QVERIFY(sheet("Absorbance_kinetics") && sheet("Raman_peaks") && sheet("IR_spectrum"));
        const Worksheet& kinetics = *sheet("Absorbance_kinetics");
        QCOMPARE(kinetics.columns.size(), std::size_t{3});
        QCOMPARE(kinetics.rowCount(), std::size_t{41});
        QCOMPARE(kinetics.columns[0].longName, std::string("Time"));
        QCOMPARE(kinetics.columns[0].units, std::string("min"));
        QCOMPARE(kinetics.columns[1].longName, std::string("Absorbance"));
        QCOMPARE(kinetics.columns[1].units, std::string("a.u."));
        // Row 40 is the last of the 41, so together with the row count this shows that the file
        // was read to its end.
        QCOMPARE(kinetics.columns[0].values[40], std::optional<double>(20.0));
        QCOMPARE(kinetics.columns[1].values[0], std::optional<double>(0.9251));

        const Worksheet& raman = *sheet("Raman_peaks");
        QCOMPARE(raman.rowCount(), std::size_t{401});
        QCOMPARE(raman.columns[0].longName, std::string("Raman shift"));
        // The importer writes the unit's exponent as label markup, shown as a superscript.
        QCOMPARE(raman.columns[0].units, std::string("cm\\+(-1)"));
        QCOMPARE(raman.columns[1].units, std::string("counts"));
        QCOMPARE(raman.columns[0].values[400], std::optional<double>(1300.0));

        const Worksheet& ir = *sheet("IR_spectrum");
        QCOMPARE(ir.rowCount(), std::size_t{451});
        QCOMPARE(ir.columns[0].values[0], std::optional<double>(4000.0));
        QVERIFY(ir.columns[0].values[450]);
        // The x values run from 4000 to 400 in 451 points. With even spacing that is (400 - 4000)
        // / 450 = -8 per point, and a computed value may miss 400 by a rounding error, hence the
        // tolerance.
        QVERIFY(std::abs(*ir.columns[0].values[450] - 400.0) < 1e-9);
        QVERIFY(std::abs(*ir.columns[1].values[0] - 96.97) < 1e-9);  // FIRSTY, with the Y factor

        // The workbook's two sheets sit in a folder named after the file.
        const auto folders = project.projectFolders();
        const auto folder = std::find_if(folders.begin(), folders.end(),
                                         [](const ProjectFolder& f) { return f.name == "Calibration_workbook"; });
        // Must pass before the loop uses folder->id. The iterator points into the local folders
        // list, which lives to the end of the test.
        QVERIFY(folder != folders.end());
        int inFolder = 0;
        for (const Worksheet& w : project.worksheets) {
            if (w.folderID != folder->id) continue;
            ++inFolder;
            // The two sheets are told apart by their column count, so their order doesn't matter:
            // the one with two columns has 7 rows, the other 6.
            QCOMPARE(w.rowCount(), w.columns.size() == 2 ? std::size_t{7} : std::size_t{6});
        }
        QCOMPARE(inFolder, 2);
    }
};

LUMETRAX_TEST_MAIN(HelpActionsTest)

}  // namespace help_actions_test

#include "HelpActionsTest.moc"
