// Data import and paste through AppState: the placeholder worksheet replaced and restored by one
// undo, files that give nothing (listed later, or in lastAnalysisError), mixed lists, workbooks
// with their folders (reused; under an active folder that is gone, at the top level), JCAMP-DX by
// extension or content, upper-case extensions, text files in every encoding read as their decoded
// text, a file cut short while it is read (said to have changed, not to hold no numbers), project
// files in interactive and scripted use, the import dialog, and pasting into a selected empty
// worksheet or beside the others.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "ScriptedPrompter.hpp"
#include "StateTestSupport.hpp"
#include "app/localization/L10n.hpp"
#include "core/import/CSVParser.hpp"
#include "core/import/JCAMPParser.hpp"
#include "core/model/ProjectFile.hpp"
#include "core/model/TaskControl.hpp"
#include "support/ZipWriter.hpp"
#include "support/QtTestMain.hpp"

namespace data_import_test {

using namespace lumetrax;
using namespace lumetrax::testing;
using lumetrax::testsupport::ZipWriter;

namespace {

// Three data rows under a header. Rows and columns are counted from 0 without the header, so
// value(2, 1) is the 6 of the last line.
const QByteArray csvBytes = "Time,Signal\n1,2\n3,4\n5,6\n";
// Readable text with no number in it. It stands for a file that opens well and still gives no
// worksheet, unlike a missing or refused one.
const QByteArray emptyBytes = "just words\nno numbers here\n";

// A spectrum whose first labelled line is not a title: only its extension makes it JCAMP-DX.
const QByteArray untitledSpectrum =
    "##DATA TYPE= INFRARED SPECTRUM\n##XUNITS= 1/CM\n##YUNITS= ABSORBANCE\n"
    "##XFACTOR= 1\n##YFACTOR= 1\n##FIRSTX= 400\n##LASTX= 406\n##DELTAX= 2\n"
    "##NPOINTS= 4\n##XYDATA= (X++(Y..Y))\n400 1 2 3 4\n##END=\n";

// Sheet numbers and relationship ids count from 1: names {"A", "B"} give sheetId 1 with rId1 and
// sheetId 2 with rId2. The ids must match those of relsXML. Names go into the XML unescaped, so
// they must hold no quotes, ampersands or angle brackets.
std::string workbookXML(const std::vector<std::string>& names) {
    std::string x = R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
    for (std::size_t i = 0; i < names.size(); ++i)
        x += "<sheet name=\"" + names[i] + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"rId" +
             std::to_string(i + 1) + "\"/>";
    return x + "</sheets></workbook>";
}

// Pairs rId1 with worksheets/sheet1.xml and so on. The targets are relative to the xl folder, so
// workbook() must store its sheets under just these names, and count must be the number of names
// given to workbookXML.
std::string relsXML(std::size_t count) {
    std::string x = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (std::size_t i = 0; i < count; ++i)
        x += "<Relationship Id=\"rId" + std::to_string(i + 1) +
             "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
             "Target=\"worksheets/sheet" +
             std::to_string(i + 1) + ".xml\"/>";
    return x + "</Relationships>";
}

// A workbook whose sheets each hold two numeric columns (the value n of sheet n in row 2).
QByteArray workbook(const std::vector<std::string>& sheetNames) {
    ZipWriter zip;
    zip.deflated("[Content_Types].xml", "<Types/>");
    zip.deflated("xl/workbook.xml", workbookXML(sheetNames));
    zip.deflated("xl/_rels/workbook.xml.rels", relsXML(sheetNames.size()));
    for (std::size_t i = 0; i < sheetNames.size(); ++i) {
        // With two sheets, B2 holds 1 in the first and 2 in the second while the other cells are
        // alike, so a test can tell by value(1, 1) which sheet it has got.
        const std::string n = std::to_string(i + 1);
        zip.deflated("xl/worksheets/sheet" + n + ".xml",
                     R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
                     R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>10</v></c></row>)"
                     R"(<row r="2"><c r="A2"><v>2</v></c><c r="B2"><v>)" +
                         n + R"(</v></c></row></sheetData></worksheet>)");
    }
    // The QByteArray constructor copies the bytes, so the result does not depend on this local
    // vector.
    const std::vector<std::uint8_t> bytes = zip.build();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Keeps the project's order, so comparing the result with a list checks the order of the
// worksheets as well as their names.
std::vector<std::string> names(const Project& project) {
    std::vector<std::string> out;
    for (const Worksheet& w : project.worksheets) out.push_back(w.name);
    return out;
}

// A state with a scripted prompter; `untouched` keeps the start's empty Book1 and no graph.
struct ImportState {
    // Must stay declared before prompter: members are initialised in the order of their
    // declaration, and scriptPrompter needs a state that already exists.
    StateUnderTest state;
    ScriptedPrompter& prompter = scriptPrompter(*state);
    AppState& operator*() { return *state; }
    AppState* operator->() { return state.state.get(); }
};

// The English text, with one file name on each line and no folder. It fits only a state whose
// language has not been changed; tests in other languages spell out their own text.
QString noDataMessage(const QStringList& files) {
    return "No numeric data could be read from:\n" + files.join('\n');
}

}  // namespace

// Qt Test runs each private slot as a test, once for every row of the slot of the same name ending
// in _data where there is one. Every test builds its own ImportState, so no project, selection or
// history passes from one to the next. What they do share is the temporary folder dir_: a file
// written under a name already used replaces the earlier one, and a name once given to mkfifo
// cannot be given to it again.
class DataImportTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Writes the bytes under dir_, replacing an earlier file of that name, and returns its URL.
    // The QFile closes as the function returns, so the caller gets the URL only after the buffered
    // bytes have been handed to the system. A file that cannot be opened ends the whole run, since
    // no later check would mean anything.
    QUrl file(const QString& name, const QByteArray& bytes) {
        QFile f(dir_.filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(name));
        f.write(bytes);
        return QUrl::fromLocalFile(dir_.filePath(name));
    }
    // Only builds the URL and creates nothing. It also serves for paths that a test has made by
    // other means, such as a folder or a FIFO.
    QUrl missing(const QString& name) const { return QUrl::fromLocalFile(dir_.filePath(name)); }

private slots:
    void placeholderReplacedAndRestoredByOneUndo() {
        ImportState s;
        // The id is noted because the name alone could not tell, after the undo, whether the same
        // Book1 came back or a new one was made under its name.
        const Uuid book1 = firstSheetID(*s);
        const std::vector<Uuid> added = s->importFiles({file("a.csv", csvBytes)}, true);
        QCOMPARE(names(s->project()), std::vector<std::string>{"a"});
        QCOMPARE(added, std::vector<Uuid>{s->project().worksheets[0].id});
        QVERIFY(s->selection() == std::optional<SidebarItem>(sidebar::Worksheet{added[0]}));
        QVERIFY(s->isDirty());
        QCOMPARE(s->project().worksheets[0].value(2, 1), std::optional<double>(6));
        endTurn();
        // One step must take back both the added worksheet and the removal of Book1. That canUndo
        // is false afterwards shows the import left no second step behind.
        s->undo();
        QCOMPARE(names(s->project()), std::vector<std::string>{"Book1"});
        QVERIFY(firstSheetID(*s) == book1);
        QVERIFY(!s->canUndo());
        QVERIFY(!s->isDirty());
    }

    void placeholderStaysBesideAGraph() {
        ImportState s;
        // A graph is enough to make the project more than a fresh start: the empty Book1 is then
        // kept and the import is added after it.
        s->updateProject([](Project& p) { p.graphs.push_back(makeGraph("Graph1")); });
        endTurn();
        s->importFiles({file("a.csv", csvBytes)}, true);
        QCOMPARE(names(s->project()), (std::vector<std::string>{"Book1", "a"}));
    }

    void nothingReadIntoANewProject() {
        ImportState s;
        const Uuid book1 = firstSheetID(*s);
        // The second argument says whether the import is interactive. Interactive failures go to
        // message(), scripted ones to lastAnalysisError(); the checks below look at both, so that
        // nothing turns up in the wrong place.
        const std::vector<Uuid> added = s->importFiles({file("words.txt", emptyBytes)}, true);
        QVERIFY(added.empty());
        QCOMPARE(names(s->project()), std::vector<std::string>{"Book1"});
        QVERIFY(firstSheetID(*s) != book1);  // a new empty worksheet in its place
        QVERIFY(s->project().worksheets[0].isEmpty());
        QVERIFY(s->selection() == std::optional<SidebarItem>(sidebar::Worksheet{firstSheetID(*s)}));
        QVERIFY(s->isDirty());
        QVERIFY(!s->message());  // shown later
        // The macro keeps the event loop running while it waits, for up to 3 seconds, which lets
        // the delayed message arrive. The check just before it ran without events and so had to
        // find none.
        QTRY_VERIFY_WITH_TIMEOUT(s->message().has_value(), 3000);
        QCOMPARE(*s->message(), noDataMessage({"words.txt"}));
        QVERIFY(!s->lastAnalysisError());
    }

    void graphsWithoutWorksheetsGetOneEvenInScripts() {
        ImportState s;
        // Leaves a project with a graph and no worksheet at all. Even an import that reads nothing
        // must then end with a worksheet.
        s->updateProject([](Project& p) {
            p.worksheets.clear();
            p.graphs.push_back(makeGraph("Graph1"));
        });
        // Selection and dirty flag are set to the opposite of what is expected at the end, so the
        // later checks can pass only if the import itself changed them.
        s->setSelection(sidebar::Graph{s->project().graphs[0].id});
        s->setIsDirty(false);
        endTurn();
        s->importFiles({file("words2.txt", emptyBytes)}, false);
        QCOMPARE(names(s->project()), std::vector<std::string>{"Book1"});
        QVERIFY(s->selection() == std::optional<SidebarItem>(sidebar::Worksheet{firstSheetID(*s)}));
        QVERIFY(s->isDirty());
        QCOMPARE(s->lastAnalysisError(), std::optional<QString>(noDataMessage({"words2.txt"})));
    }

    void mixedListWithOneFailure_data() {
        QTest::addColumn<bool>("interactive");
        QTest::newRow("interactive") << true;
        QTest::newRow("scripted") << false;
    }

    void mixedListWithOneFailure() {
        QFETCH(bool, interactive);
        ImportState s;
        // A marker to show who writes the error: the interactive import must leave "earlier" in
        // place, the scripted one must replace it with its own list.
        s->setLastAnalysisError(QString("earlier"));
        const auto selectionBefore = s->selection();
        // The file that fails stands in the middle on purpose: it must not stop the one after it,
        // and it leaves no gap in the returned ids, which are those of first and third. The last
        // file has spaces between its numbers instead of commas.
        const std::vector<Uuid> added = s->importFiles(
            {file("first.csv", csvBytes), missing("gone.csv"), file("third.dat", "1 2\n3 4\n")}, interactive);
        QCOMPARE(names(s->project()), (std::vector<std::string>{"first", "third"}));
        QCOMPARE(added.size(), std::size_t{2});
        QVERIFY(added[0] == s->project().worksheets[0].id && added[1] == s->project().worksheets[1].id);
        if (interactive) {
            QVERIFY(s->selection() == std::optional<SidebarItem>(sidebar::Worksheet{added[1]}));
            QTRY_VERIFY_WITH_TIMEOUT(s->message().has_value(), 3000);
            QCOMPARE(*s->message(), noDataMessage({"gone.csv"}));
            QCOMPARE(s->lastAnalysisError(), std::optional<QString>("earlier"));
        } else {
            QVERIFY(s->selection() == selectionBefore);  // scripts leave the selection
            QCOMPARE(s->lastAnalysisError(), std::optional<QString>(noDataMessage({"gone.csv"})));
            // The interactive message comes with a delay, so an immediate check would prove
            // nothing here. Waiting 600 ms gives a wrongly sent message time to show up.
            QTest::qWait(600);
            QVERIFY(!s->message());
        }
        QVERIFY(s->isDirty());
        endTurn();
        // Both worksheets came with one import, so one undo removes them together and brings Book1
        // back.
        s->undo();
        QCOMPARE(names(s->project()), std::vector<std::string>{"Book1"});
    }

    void scriptedImportWithoutFailuresKeepsTheLastError() {
        ImportState s;
        // An import with nothing to report must not clear the error either; it is written only
        // when there is a failure to list.
        s->setLastAnalysisError(QString("earlier"));
        s->importFiles({file("fine.csv", csvBytes)}, false);
        QCOMPARE(s->lastAnalysisError(), std::optional<QString>("earlier"));
    }

    void unreadableInputsAreListed() {
        ImportState s;
        // A folder whose name ends like that of a data file, so the extension alone must not
        // decide that it can be read.
        QDir(dir_.path()).mkpath("folder.csv");
        // A FIFO without a writer is refused at once instead of blocking the import.
        QCOMPARE(::mkfifo(QFile::encodeName(dir_.filePath("pipe.csv")).constData(), 0600), 0);
        // One good file among four bad ones. The bad ones are sorted by reason: the remote URL and
        // the broken workbook share the first list, in the order given here, though a folder and a
        // FIFO stand between them in the input. Folder and FIFO each get a list of their own, set
        // off by a blank line.
        s->importFiles({missing("folder.csv"), QUrl("https://example.org/remote.csv"), file("ok.csv", csvBytes),
                        missing("pipe.csv"), file("bad.xlsx", "not a zip at all")},
                       false);
        QCOMPARE(names(s->project()), std::vector<std::string>{"ok"});
        QCOMPARE(s->lastAnalysisError(), std::optional<QString>(noDataMessage({"remote.csv", "bad.xlsx"}) +
                                                                "\n\nThese are folders, not files:\nfolder.csv"
                                                                "\n\nThese are not regular files:\npipe.csv"));
    }

    // What is no data file, and a workbook that unpacks beyond the reader's bound, each say why in
    // their own list, in every language, and leave the project and its history as they were.
    void refusedInputsSayWhy_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("japanese");
        QDir(dir_.path()).mkpath("data.d");
        // mkfifo fails on a path that exists, so this name must differ from the pipe.csv of the
        // test above, which lives in the same folder.
        QCOMPARE(::mkfifo(QFile::encodeName(dir_.filePath("fifo.csv")).constData(), 0600), 0);
        // A sheet that says it unpacks to 4 GiB from 1024 bytes (the bound is 1032 times them), and
        // one from enough bytes that the bound is that of any part, its sizes in ZIP64 records or not.
        const auto lyingBook = [](std::size_t packed, std::uint64_t said, bool zip64 = false) {
            ZipWriter zip;
            zip.deflated("xl/workbook.xml", workbookXML({"S"}));
            // The entry is changed through this reference after it was added, so all changes must
            // be made before build() writes the archive.
            auto& sheet = zip.stored("xl/worksheets/sheet1.xml", std::string(packed, 'p'));
            // Method 8 marks the entry as deflated, but its bytes are one repeated letter and no
            // compressed stream. The expected message must therefore come from the declared sizes,
            // not from unpacking.
            sheet.method = 8;
            sheet.uncompressedSize = static_cast<std::uint32_t>(said);
            if (zip64) {
                sheet.zip64 = ZipWriter::zip64All;
                sheet.zip64Values[0] = said;
                zip.zip64End = true;
            }
            const std::vector<std::uint8_t> bytes = zip.build();
            return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        };
        // The bound here is 1024 x 1032 = 1,056,768 bytes, just over 1 MiB, which is why the
        // message speaks of 1 MiB. The declared 4,294,901,760 bytes are far beyond it.
        file("bomb.xlsx", lyingBook(1024, 0xFFFF0000u));
        // 1,100,000 x 1032 = 1,135,200,000 bytes would be more than 1 GiB (1,073,741,824), so the
        // fixed bound of 1 GiB applies instead. The declared 2,147,483,648 bytes exceed it.
        file("huge.xlsx", lyingBook(1'100'000, 0x80000000u));
        // The same fixed bound with 3,200,000,000 declared bytes. The number would still fit in 32
        // bits; it is put into ZIP64 records so that this way of giving sizes is covered too.
        file("huge64.xlsx", lyingBook(1'100'000, 3'200'000'000u, true));
        QTest::newRow("folder") << dir_.filePath("data.d") << "These are folders, not files:\ndata.d"
                                << "次の項目はファイルではなくフォルダです：\ndata.d";
        QTest::newRow("fifo") << dir_.filePath("fifo.csv") << "These are not regular files:\nfifo.csv"
                              << "次の項目は通常のファイルではありません：\nfifo.csv";
        // A device that supplies bytes without end, so an import that started to read it to its
        // end would not finish. The message names it by the last part of its path.
        QTest::newRow("device") << "/dev/zero"
                                << "These are not regular files:\nzero"
                                << "次の項目は通常のファイルではありません：\nzero";
        QTest::newRow("declared beyond the ratio")
            << dir_.filePath("bomb.xlsx") << "These workbooks unpack to more than 1 MiB (refused):\nbomb.xlsx"
            << "次のブックは展開すると 1 MiB を超えます（読み込みを拒否）：\nbomb.xlsx";
        QTest::newRow("declared beyond any part")
            << dir_.filePath("huge.xlsx") << "These workbooks unpack to more than 1 GiB (refused):\nhuge.xlsx"
            << "次のブックは展開すると 1 GiB を超えます（読み込みを拒否）：\nhuge.xlsx";
        QTest::newRow("declared beyond any part in ZIP64 records")
            << dir_.filePath("huge64.xlsx") << "These workbooks unpack to more than 1 GiB (refused):\nhuge64.xlsx"
            << "次のブックは展開すると 1 GiB を超えます（読み込みを拒否）：\nhuge64.xlsx";
    }

    void refusedInputsSayWhy() {
        QFETCH(QString, path);
        QFETCH(QString, english);
        QFETCH(QString, japanese);
        // Each row runs twice, each time with a fresh state, first in English and then in
        // Japanese. The file is the same; only the text of the message may differ.
        for (const bool inJapanese : {false, true}) {
            ImportState s;
            if (inJapanese) s->setLanguage(AppLanguage::ja);
            // A good import comes first, so that the project and its history hold something the
            // refused input could damage. Against an untouched start, "nothing changed" would say
            // much less.
            s->importFiles({file("a.csv", csvBytes)}, false);
            endTurn();
            const Project before = s->project();
            const std::size_t depth = s->history().undoStack().size();
            // Were a FIFO opened to wait for a writer, a writer would come after 5 s and the
            // import end late instead of never.
            std::atomic<bool> done{false};
            std::atomic<bool> rescued{false};
            // Looks at done every 10 ms, 500 times at most, so it normally ends soon after the
            // import returns. Both flags are atomic because the two threads share them.
            std::thread rescuer([&] {
                for (int k = 0; k < 500 && !done; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (done) return;
                // Opening a FIFO for writing with O_NONBLOCK succeeds only while a reader has it
                // open and fails at once otherwise. A descriptor for the FIFO therefore means that
                // the import was waiting on it, and opening it here is what lets it go on.
                const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    rescued = true;
                    ::close(fd);
                }
            });
            const std::vector<Uuid> added = s->importFiles({QUrl::fromLocalFile(path)}, false);
            done = true;
            // The thread uses done, rescued and path by reference, so it must have ended before
            // they go out of scope, and before rescued is judged. Setting done first keeps this
            // wait short.
            rescuer.join();
            QVERIFY(!rescued);
            QVERIFY(added.empty());
            QCOMPARE(s->lastAnalysisError(), std::optional<QString>(inJapanese ? japanese : english));
            QVERIFY(UndoHistory::sameContent(s->project(), before));
            // A refused import must not leave an empty undo step: the user would press Undo and
            // see nothing happen.
            QCOMPARE(s->history().undoStack().size(), depth);
        }
    }

    // A row wider than the columns read gives the first 1,000 and says so; the file is imported.
    void wideRowSaysOnlyTheFirstColumnsWereRead() {
        QByteArray row;
        // Builds "0,1,2" and so on up to 1199, so each value equals its column's index. The file
        // holds this row twice.
        for (int k = 0; k < 1200; ++k) row += (k ? "," : "") + QByteArray::number(k);
        const QByteArray narrow = "1,2\n3,4\n";
        ImportState s;
        const std::vector<Uuid> added =
            s->importFiles({file("wide.csv", row + '\n' + row + '\n'), file("narrow.csv", narrow)}, true);
        QCOMPARE(names(s->project()), (std::vector<std::string>{"wide", "narrow"}));
        QCOMPARE(added.size(), std::size_t{2});
        const Worksheet& wide = s->project().worksheets[0];
        QCOMPARE(wide.columns.size(), std::size_t{1000});
        // Index 999 is the last of the 1,000 columns kept. Its value 999 shows that columns are
        // dropped from the right end and the others are not shifted.
        QCOMPARE(wide.value(1, 999), std::optional<double>(999));
        QTRY_VERIFY_WITH_TIMEOUT(s->message().has_value(), 3000);
        // The narrow file was imported in the same call but must not be named, since none of its
        // columns were left out.
        QCOMPARE(*s->message(), QString("Only the first 1,000 columns were read from:\nwide.csv"));
    }

    void workbooks() {
        ImportState s;
        const ProjectFolder active = makeFolder("Active");
        // A folder alone does not protect the empty Book1: the import below still replaces it,
        // unlike in a project that has a graph.
        s->updateProject([&](Project& p) { p.folders = std::vector<ProjectFolder>{active}; });
        s->setActiveFolderID(active.id);
        endTurn();
        const QUrl run = file("Run.xlsx", workbook({"A", "B"}));

        // A workbook with several sheets gives one worksheet for each, named after file and sheet,
        // and a folder named after the file inside the active one. The project's folders are then
        // Active at index 0 and Run at index 1.
        std::vector<Uuid> added = s->importFiles({run}, true);
        QCOMPARE(names(s->project()), (std::vector<std::string>{"Run - A", "Run - B"}));
        const auto folders = s->project().projectFolders();
        QCOMPARE(folders.size(), std::size_t{2});
        QCOMPARE(folders[1].name, std::string("Run"));
        QVERIFY(folders[1].parentID == active.id);
        for (const Worksheet& w : s->project().worksheets) QVERIFY(w.folderID == folders[1].id);
        // B2 of the second sheet holds 2, so the sheets were matched to their names in the right
        // order.
        QCOMPARE(s->project().worksheets[1].value(1, 1), std::optional<double>(2));
        endTurn();

        // Again: the folder is reused.
        added = s->importFiles({run}, true);
        QCOMPARE(added.size(), std::size_t{2});
        QCOMPARE(s->project().projectFolders().size(), std::size_t{2});
        // The first import gave worksheets 0 and 1, the second 2 and 3, so index 3 is the last
        // sheet of the repeated import.
        QVERIFY(s->project().worksheets[3].folderID == folders[1].id);

        // One sheet: named after the file, no folder of its own; post-processing files it into
        // the active folder like any new worksheet.
        added = s->importFiles({file("Single.XLSX", workbook({"Only"}))}, true);
        QCOMPARE(s->project().worksheets.back().name, std::string("Single"));
        QCOMPARE(s->project().projectFolders().size(), std::size_t{2});
        QVERIFY(s->project().worksheets.back().folderID == active.id);
    }

    void workbookUnderAnActiveFolderThatIsGone() {
        ImportState s;
        // If this id were taken as the parent, the new folder would hang below a folder that does
        // not exist. The import has to check that the active folder is in the project before using
        // it.
        s->setActiveFolderID(Uuid::random());  // names no folder of the project
        s->importFiles({file("Gone.xlsx", workbook({"A", "B"}))}, true);
        const auto folders = s->project().projectFolders();
        QCOMPARE(folders.size(), std::size_t{1});
        QCOMPARE(folders[0].name, std::string("Gone"));
        QVERIFY(!folders[0].parentID);  // at the top level, inside the tree
        for (const Worksheet& w : s->project().worksheets) QVERIFY(w.folderID == folders[0].id);
    }

    // The first six rows hold the same bytes under different names, so only the extension can
    // explain a different result. The last row keeps .txt and adds a title after a blank line:
    // there the content decides, and the blank line must not hide it.
    void importerByExtensionThenContent_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("jcamp");
        QTest::newRow("jdx without a title") << "s1.jdx" << untitledSpectrum << true;
        QTest::newRow("upper-case JDX") << "s2.JDX" << untitledSpectrum << true;
        QTest::newRow("dx") << "s3.dx" << untitledSpectrum << true;
        QTest::newRow("jcm") << "s4.jcm" << untitledSpectrum << true;
        QTest::newRow("jcamp") << "s5.Jcamp" << untitledSpectrum << true;
        QTest::newRow("txt is delimited text") << "s6.txt" << untitledSpectrum << false;
        QTest::newRow("txt with a title by content")
            << "s7.txt" << QByteArray("\n##TITLE= x\n") + untitledSpectrum << true;
    }

    void importerByExtensionThenContent() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, jcamp);
        ImportState s;
        s->importFiles({file(name, bytes)}, true);
        QCOMPARE(s->project().worksheets.size(), std::size_t{1});
        const Worksheet& sheet = s->project().worksheets[0];
        const std::string base = QFileInfo(name).completeBaseName().toStdString();
        QCOMPARE(sheet.name, base);
        // The spectrum reading is made for every row, also where delimited text is expected. The
        // import must equal it when jcamp is true and differ from it when jcamp is false.
        const Worksheet spectrum = JCAMPParser::parse(bytes.toStdString(), base);
        // Guards the comparison below: if the parser gave nothing for these bytes, being the same
        // or not would say nothing about which importer was used.
        QVERIFY(!spectrum.isEmpty());
        // With different column counts the loop does not run at all, so it cannot read past the
        // end of the shorter list.
        bool sameAsSpectrum = sheet.columns.size() == spectrum.columns.size();
        for (std::size_t c = 0; sameAsSpectrum && c < sheet.columns.size(); ++c)
            sameAsSpectrum = sheet.columns[c].values == spectrum.columns[c].values &&
                             sheet.columns[c].longName == spectrum.columns[c].longName;
        QCOMPARE(sameAsSpectrum, jcamp);
    }

    // Every file of delimited text is read once and parsed as its decoded text: the worksheet is the
    // one CSVParser::parse makes of CSVParser::decode of the bytes, whatever the encoding.
    void textEncodingsReadAsDecoded_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Decimal commas with semicolons between the fields, a column of words and an exponent:
        // text that is easily split wrongly if the separator is guessed badly.
        const QByteArray semicolons = "Zeit (s);Spannung / mV;Probe\n0,5;1,25;a\n1,5;2,5;b\n2,5;-3,75e1;c\n";
        QTest::newRow("ASCII, CR LF") << QByteArray("# run 7\r\nt,y\r\n1,2\r\n3,4\r\n\r\n");
        QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xEF\xBB\xBF") + semicolons;
        // The literal is split before the C because a hex escape takes in every hex digit that
        // follows, and C is one. Unsplit, it would no longer stand for the byte B0 and a letter.
        QTest::newRow("UTF-8 without") << QByteArray("Temperatur (\xC2\xB0""C),\xCE\xBB (nm)\n20,500\n21,501\n");
        QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
        // Widens each character to two bytes by adding a zero byte, which is right only because
        // the text is plain ASCII: Z (5A) becomes 5A 00 in little-endian and 00 5A in big-endian
        // order.
        for (char c : semicolons) {
            le += c;
            le += '\0';
            be += '\0';
            be += c;
        }
        QTest::newRow("UTF-16 little-endian") << le;
        QTest::newRow("UTF-16 big-endian") << be;
        // 時間,強度 in Shift-JIS: not UTF-8.
        QTest::newRow("Shift-JIS") << QByteArray("\x8E\x9E\x8A\xD4,\x8B\xAD\x93\x78\n1,2\n3,4\n");
        QTest::newRow("Windows-1252") << QByteArray("Temp (\xB0""C);Wert\n1;2\n3;4\n");
        // FF FE comes after the x here, not at the start of the file, so it is no byte-order mark
        // and the file must not be taken for UTF-16.
        QTest::newRow("invalid bytes repaired") << QByteArray("x\xFF\xFE\x80,y\n1,2\n3,4\n");
    }

    void textEncodingsReadAsDecoded() {
        QFETCH(QByteArray, bytes);
        ImportState s;
        s->importFiles({file("enc.csv", bytes)}, false);
        // The expected worksheet comes from the parser itself, so this test checks that the import
        // passes the decoded text on unchanged. It does not check that the decoding is right.
        const Worksheet expected = CSVParser::parse(CSVParser::decode(bytes.toStdString()), "enc", ImportOptions{});
        QVERIFY(!expected.isEmpty());
        QCOMPARE(s->project().worksheets.size(), std::size_t{1});
        const Worksheet& sheet = s->project().worksheets[0];
        QCOMPARE(sheet.name, expected.name);
        QCOMPARE(sheet.notes, expected.notes);
        QCOMPARE(sheet.columns.size(), expected.columns.size());
        for (std::size_t c = 0; c < sheet.columns.size(); ++c) {
            Column got = sheet.columns[c];
            // The id belongs to the single column object and not to its content. Copying it over
            // lets the == below compare everything else in the column.
            got.id = expected.columns[c].id;
            QVERIFY2(got == expected.columns[c], expected.columns[c].shortName.c_str());
        }
    }

    void projectFiles_data() {
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<QString>("projectName");
        QTest::newRow("interactive") << true << "p1.lumetrax";
        QTest::newRow("interactive, upper case") << true << "p2.LUMETRAX";
        QTest::newRow("scripted") << false << "p3.lumetrax";
    }

    void projectFiles() {
        QFETCH(bool, interactive);
        QFETCH(QString, projectName);
        Project stored;
        stored.worksheets.push_back(Worksheet::empty("Stored"));
        const QUrl projectURL = file(projectName, QByteArray::fromStdString(ProjectFile::serialize(stored)));

        ImportState s;
        s->editCell(firstSheetID(*s), 3, 1, "1");  // dirty: the discard question is asked
        endTurn();
        // The answer is queued for scripted runs too. There it must stay unused, which the empty
        // list of discard questions shows.
        s.prompter.discardAnswers.push_back(Prompter::DiscardAnswer::dontSave);
        // The project file comes second, after a good csv. Interactively it still decides the
        // whole call: the project is opened in place of the current one and no worksheet id is
        // returned.
        const std::vector<Uuid> added = s->importFiles({file("before.csv", csvBytes), projectURL}, interactive);
        if (interactive) {
            QVERIFY(added.empty());
            QCOMPARE(s.prompter.log.discardQuestions.size(), std::size_t{1});
            QCOMPARE(names(s->project()), std::vector<std::string>{"Stored"});  // the csv is not imported
            QCOMPARE(s->fileURL(), std::optional<QUrl>(projectURL));
            QVERIFY(!s->isDirty());
        } else {
            QVERIFY(s.prompter.log.discardQuestions.empty());
            QVERIFY(!s->fileURL());
            // Book1 was edited above and is no longer an untouched placeholder, so the scripted
            // import keeps it and adds its worksheet at index 1.
            QCOMPARE(s->project().worksheets[1].name, std::string("before"));
            QVERIFY(s->project().worksheets[0].name == "Book1");
        }
    }

    void projectFileCancelledImportsNothing() {
        ImportState s;
        s->editCell(firstSheetID(*s), 3, 1, "1");
        endTurn();
        const Project before = s->project();
        s.prompter.discardAnswers.push_back(Prompter::DiscardAnswer::cancel);
        // The content matters only in the second attempt. In the first the question is cancelled;
        // in the second the answer lets the open go ahead, and it fails because an empty object is
        // no project.
        const QUrl projectURL = file("c.lumetrax", "{}");
        // The csv is listed as well, to show that cancelling drops the whole call and not just the
        // project file.
        QVERIFY(s->importFiles({projectURL, file("x.csv", csvBytes)}, true).empty());
        QVERIFY(s->project().worksheets == before.worksheets);
        QVERIFY(s->isDirty());
        // An unreadable project file shows the open failure and imports nothing either.
        s.prompter.discardAnswers.push_back(Prompter::DiscardAnswer::dontSave);
        QVERIFY(s->importFiles({projectURL, file("x.csv", csvBytes)}, true).empty());
        QVERIFY(s->project().worksheets == before.worksheets);
        QVERIFY(s->message() && s->message()->startsWith("Could not open the project file.\n"));
    }

    void importDialog() {
        ImportState s;
        // No answer has been queued in importAnswers, which the prompter treats as a cancelled
        // dialog. The message is logged all the same.
        s->importDialog();  // cancelled
        QCOMPARE(s.prompter.log.importMessages,
                 std::vector<QString>{QString::fromUtf8("Choose data files (CSV, TXT, Excel .xlsx, JCAMP-DX\u2026)")});
        QCOMPARE(names(s->project()), std::vector<std::string>{"Book1"});
        s->setLanguage(AppLanguage::zh);
        s.prompter.importAnswers.push_back({file("d1.csv", csvBytes), file("d2.csv", csvBytes)});
        s->importDialog();
        // The expected text is looked up from the same English string, so this checks that the
        // dialog is shown in the current language, not the wording of the translation.
        QCOMPARE(
            s.prompter.log.importMessages[1],
            L10n::text(QString::fromUtf8("Choose data files (CSV, TXT, Excel .xlsx, JCAMP-DX\u2026)"), Lang::chinese));
        QCOMPARE(names(s->project()), (std::vector<std::string>{"d1", "d2"}));
        QVERIFY(s->selection() == std::optional<SidebarItem>(sidebar::Worksheet{s->project().worksheets[1].id}));
    }

    void paste_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("selected");  // "empty in folder", "full", "graph"
        QTest::addColumn<QString>("outcome");   // "in place", "appended", or the message
        QTest::newRow("into the selected empty worksheet") << "1\t2\n3\t4\n"
                                                           << "empty in folder"
                                                           << "in place";
        QTest::newRow("beside a full worksheet") << "1,2\n3,4\n"
                                                 << "full"
                                                 << "appended";
        QTest::newRow("beside a graph") << "1 2\n3 4\n"
                                        << "graph"
                                        << "appended";
        // A title line is put in front because pasted text has no file extension: only its content
        // can mark it as a spectrum.
        QTest::newRow("spectrum by content") << QString::fromUtf8("##TITLE= t\n" + untitledSpectrum) << "full"
                                             << "appended jcamp";
        QTest::newRow("no text") << ""
                                 << "empty in folder"
                                 << "The clipboard has no text data.";
        QTest::newRow("no numbers") << "a b\nc d\n"
                                    << "full"
                                    << "No numeric data found in the clipboard.";
    }

    void paste() {
        QFETCH(QString, clipboard);
        QFETCH(QString, selected);
        QFETCH(QString, outcome);
        ImportState s;
        const ProjectFolder folder = makeFolder("F");
        // The sheets are named Book1 and Book3 to leave a gap. A pasted worksheet must take Book2,
        // which a name made by counting the sheets or going on from the highest number would miss.
        Worksheet full = Worksheet::empty("Book1");
        full.setValue(1, 0, 1);
        Worksheet empty = Worksheet::empty("Book3");
        empty.folderID = folder.id;
        // Tells the old notes from the new: after a paste in place they must be gone, while id,
        // name and folder stay as they were.
        empty.notes = "to be replaced";
        const Graph graph = makeGraph("G");
        s->setProject([&] {
            Project p;
            p.worksheets = {full, empty};
            p.graphs = {graph};
            p.folders = std::vector<ProjectFolder>{folder};
            return p;
        }());
        const std::optional<SidebarItem> selection = selected == "empty in folder"
                                                         ? SidebarItem(sidebar::Worksheet{empty.id})
                                                     : selected == "full" ? SidebarItem(sidebar::Worksheet{full.id})
                                                                          : SidebarItem(sidebar::Graph{graph.id});
        s->setSelection(selection);
        s->setIsDirty(false);
        endTurn();
        const Project before = s->project();
        const std::size_t depth = s->history().undoStack().size();
        s.prompter.clipboard = clipboard;

        s->pasteData();

        // Any outcome other than the two kinds named here is itself the expected message. Such a
        // paste must leave worksheets, dirty flag and history alone.
        if (!outcome.startsWith("in place") && !outcome.startsWith("appended")) {
            QCOMPARE(s->message(), std::optional<QString>(outcome));
            QVERIFY(s->project().worksheets == before.worksheets);
            QVERIFY(!s->isDirty());
            QCOMPARE(s->history().undoStack().size(), depth);
            return;
        }
        QVERIFY(s->isDirty());
        QCOMPARE(s->history().undoStack().size(), depth + 1);
        const auto& sheets = s->project().worksheets;
        if (outcome == "in place") {
            QCOMPARE(sheets.size(), std::size_t{2});
            // The id must survive, so that whatever refers to the worksheet by id, such as the
            // selection checked below, still finds it.
            QVERIFY(sheets[1].id == empty.id);
            QCOMPARE(sheets[1].name, std::string("Book3"));
            QVERIFY(sheets[1].folderID == folder.id);  // it stays in its folder
            QVERIFY(sheets[1].notes != "to be replaced");
            QCOMPARE(sheets[1].value(1, 1), std::optional<double>(4));
            QVERIFY(s->selection() == selection);
        } else {
            QCOMPARE(sheets.size(), std::size_t{3});
            QCOMPARE(sheets[2].name, std::string("Book2"));  // the first free name
            QVERIFY(s->selection() == std::optional<SidebarItem>(sidebar::Worksheet{sheets[2].id}));
            if (outcome == "appended jcamp")
                QVERIFY(sheets[2].columns[1].values ==
                        JCAMPParser::parse(clipboard.toStdString(), "Book2").columns[1].values);
            else
                QCOMPARE(sheets[2].value(1, 1), std::optional<double>(4));
        }
        // The paste counts as one step, whether it filled a worksheet or added one, so a single
        // undo must restore the worksheets exactly, old notes included.
        s->undo();
        QVERIFY(s->project().worksheets == before.worksheets);
    }

    // The user's import on a worker, as in the application: Cancel changes nothing and says
    // nothing; an import whose file fails half way (a workbook cut in the middle) leaves the
    // project and its history unchanged and shows its message; an import that runs adds the sheets.
    void importOnAWorker() {
        ImportState s;
        s.prompter.workInPlace = false;
        // The graph keeps Book1 from counting as an untouched placeholder. Without it, an import
        // that reads nothing would put a new empty worksheet in its place and mark the project
        // dirty, and unchanged() would fail.
        s->updateProject([](Project& p) { p.graphs.push_back(makeGraph("Graph1")); });
        s->setIsDirty(false);
        endTurn();
        const Project before = s->project();
        const auto selection = s->selection();
        const std::size_t depth = s->history().undoStack().size();
        // Called after each attempt that must have no effect. A failed check returns from the
        // lambda only; Qt Test still records the failure and the test goes on to its next step.
        const auto unchanged = [&] {
            QVERIFY(UndoHistory::sameContent(s->project(), before));
            QVERIFY(s->selection() == selection);
            QCOMPARE(s->history().undoStack().size(), depth);
            QVERIFY(!s->isDirty());
        };

        s.prompter.progressCancels.push_back(true);
        QVERIFY(s->importFiles({file("cancelled.csv", csvBytes)}, true).empty());
        QCOMPARE(s.prompter.log.progressTexts, QStringList{QString::fromUtf8("Importing \u201Ccancelled.csv\u201D\u2026")});
        unchanged();
        // Failure messages arrive with a delay, so the test waits before it concludes that
        // cancelling showed none.
        QTest::qWait(600);
        QVERIFY(!s->message());

        const QByteArray whole = workbook({"One", "Two"});
        // A ZIP archive keeps its directory at the end, so the first half alone has lost the list
        // of its entries and cannot be read as a workbook.
        s->importFiles({file("half.xlsx", whole.left(whole.size() / 2))}, true);
        unchanged();
        QTRY_VERIFY_WITH_TIMEOUT(s->message().has_value(), 3000);
        QCOMPARE(*s->message(), noDataMessage({"half.xlsx"}));

        const std::vector<Uuid> added = s->importFiles({file("fine.csv", csvBytes), file("whole.xlsx", whole)}, true);
        QCOMPARE(s.prompter.log.progressTexts.back(), QStringLiteral("Importing 2 files\u2026"));
        // Two files give three worksheets, since the workbook adds one for each sheet. The whole
        // import is still a single undo step, as the last check shows.
        QCOMPARE(names(s->project()), (std::vector<std::string>{"Book1", "fine", "whole - One", "whole - Two"}));
        QCOMPARE(added.size(), std::size_t{3});
        QCOMPARE(s->project().worksheets[1].value(2, 1), std::optional<double>(6));
        QCOMPARE(s->history().undoStack().size(), depth + 1);
    }

    // A log cut short by another program while it is imported is said to have changed, apart from
    // the files without numbers, and gives no worksheet; it is never said to hold no numbers. The
    // cut comes once the first piece of the log has been read (the import says how far it is); when
    // it comes only after the whole log was read, the log is imported whole, and the case is tried
    // again.
    void fileChangedWhileReadIsSaidToHaveChanged() {
        QByteArray log = "index,value\n";
        // At least 64 MiB, so that reading takes long enough for the other thread to cut the file
        // while the import is still at it.
        for (int r = 0; log.size() < 64 * 1024 * 1024; ++r)
            log += QByteArray::number(r) + ',' + QByteArray::number(2 * r) + ".5\n";
        const QUrl words = file("words.txt", emptyBytes);
        const QString changed =
            "No numeric data could be read from:\nwords.txt\n\n"
            "These files changed while they were read:\nlog.csv";
        bool seen = false;
        for (int attempt = 0; attempt < 10 && !seen; ++attempt) {
            ImportState s;
            // Written anew in each attempt, because the attempt before has left the file cut down
            // to 1 MiB.
            const QUrl logURL = file("log.csv", log);
            TaskControl::State control;
            // Waits for the first sign of progress and then cuts the file. It has no time limit,
            // so it ends only if the import reports progress through control.
            std::thread cutter([&] {
                while (control.done() == 0) std::this_thread::yield();
                QFile::resize(logURL.toLocalFile(), 1024 * 1024);
            });
            std::vector<Uuid> added;
            {
                // Makes control the one that the import reports to, for this block only. Without
                // it done() would stay at 0, the cutter would keep waiting and the join below
                // would not return.
                TaskControl::Scope scope(control);
                added = s->importFiles({logURL, words}, false);
            }
            // The thread holds control and logURL by reference, and both end with this pass of the
            // loop, so it must be finished by then.
            cutter.join();
            // An empty result means the cut came in time and was noticed. Otherwise the whole log
            // must be there: its line count less the header line gives the rows, and only
            // words.txt is reported.
            if (added.empty()) {
                seen = true;
                QCOMPARE(s->lastAnalysisError(), std::optional<QString>(changed));
                QCOMPARE(names(s->project()), std::vector<std::string>{"Book1"});
            } else {
                QCOMPARE(s->lastAnalysisError(), std::optional<QString>(noDataMessage({"words.txt"})));
                QCOMPARE(s->project().worksheets.back().rowCount(), std::size_t(log.count('\n') - 1));
            }
        }
        // If the cut came too late in all ten attempts, the case was not tested, and that counts
        // as a failure instead of passing unnoticed.
        QVERIFY(seen);
    }

    // The import of one large text file says how far it is: its bytes, then its rows, rising
    // steadily; the sheet it gives is the whole file.
    void importProgressRisesSteadily() {
        ImportState s;
        s.prompter.workInPlace = false;
        constexpr int rows = 600'000;
        QByteArray text = "x,y\n";
        // Halves such as 1.5 for i = 3 need one decimal and are exact in binary, so the value read
        // back can be compared for equality. The last one is 0.5 x 599,999 = 299,999.5.
        for (int i = 0; i < rows; ++i) text += QByteArray::number(i) + ',' + QByteArray::number(0.5 * i, 'f', 1) + '\n';
        QCOMPARE(s->importFiles({file("large.csv", text)}, true).size(), std::size_t{1});
        const Worksheet& sheet = s->project().worksheets.back();
        QCOMPARE(sheet.rowCount(), std::size_t{rows});
        QCOMPARE(sheet.value(rows - 1, 1), std::optional<double>(0.5 * (rows - 1)));
        // The helper returns a description of the first thing wrong with the progress, or an empty
        // string, so a failure can print what was unsteady.
        const QString unsteady = unsteadyProgress(s.prompter.log);
        QVERIFY2(unsteady.isEmpty(), qPrintable(unsteady));
        // The rows move it too, past the bytes' first quarter.
        const std::int64_t total = s.prompter.log.progressTotals.front();
        // Needs one report strictly between a quarter and the whole. With a total of 400, a report
        // of 150 would do, while 100 or 400 would not, as these could come from the reading or the
        // end alone.
        QVERIFY(std::any_of(s.prompter.log.progressDone.begin(), s.prompter.log.progressDone.end(),
                            [total](std::int64_t d) { return d > total / 4 && d < total; }));
    }
};

LUMETRAX_TEST_MAIN(DataImportTest)

}  // namespace data_import_test

#include "DataImportTest.moc"
