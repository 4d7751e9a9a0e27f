// File natives on a temporary folder: tilde expansion, listings (patterns, file-browser order,
// hidden names, folders, a missing folder), atomic UTF-8 writing, reading in every encoding the
// decoder knows, importing data files, and the sentences of their errors.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include "NativeScriptRunner.hpp"
#include "app/libraries/UserFolderFixture.hpp"
#include "app/scripting/ScriptPaths.hpp"
#include "support/QtTestMain.hpp"

namespace file_natives_test {

using namespace lumetrax;
using namespace lumetrax::testing;

// Checks what the `__lx` file functions do on disk, in their return values and in the document.
// Each test starts with an empty temporary folder that is also made the home folder, and a new
// script runner; a test then puts its input files there, evaluates a script expression and
// compares the returned JSON text, the folder contents and often the undo count. The tilde cases
// call the path helper directly instead. Data functions run before the per-row setup, so their
// rows use placeholders for the folder and the test bodies fill them in.
class FileNativesTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;
    std::unique_ptr<NativeScriptRunner> runner;
    std::unique_ptr<QTemporaryDir> folder;
    QByteArray oldHome;

    QString path(const QString& name) const { return folder->filePath(name); }
    // The file object closes on leaving the helper, so the bytes are on disk before a script is
    // evaluated.
    void write(const QString& name, const QByteArray& bytes) {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that can't be opened gives a marker text rather than empty bytes, so a comparison
    // with an empty array also proves that the file exists.
    QByteArray read(const QString& name) {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Nothing is escaped: a backslash in the text is read by the script as the start of an escape,
    // and an apostrophe would end the literal early.
    static QString quoted(const QString& text) { return "'" + text + "'"; }
    // Hidden entries are included so that a leftover temporary file shows up even if its name
    // starts with a dot. Sorting by name makes two snapshots comparable.
    QStringList entries() const {
        return QDir(folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

private slots:
    void initTestCase() {
        fixture.setUpProgram("FileNativesTest");
        // Must be read here, before the first `init()` replaces the variable.
        oldHome = qgetenv("HOME");
    }
    // Runs before every test and every data row, so no row sees files of another. The runner is
    // made last, when HOME already points at the new folder.
    void init() {
        fixture.setUpTest();
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        qputenv("HOME", folder->path().toUtf8());
        runner = std::make_unique<NativeScriptRunner>();
    }
    // The runner goes first, while its home folder still exists; resetting the folder then deletes
    // it with its contents.
    void cleanup() {
        runner.reset();
        folder.reset();
        qputenv("HOME", oldHome);
    }

    void tildeExpansion_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expanded");  // "$HOME" stands for the home folder
        QTest::newRow("home") << "~"
                              << "$HOME";
        QTest::newRow("below home") << "~/data/a.csv"
                                    << "$HOME/data/a.csv";
        // Holds only on a system where root's home folder is /root.
        QTest::newRow("root's home") << "~root/x"
                                     << "/root/x";
        // A name with no account behind it leaves the path exactly as given.
        QTest::newRow("unknown user") << "~nosuchuser4711/x"
                                      << "~nosuchuser4711/x";
        QTest::newRow("tilde later") << "a/~/b"
                                     << "a/~/b";
        QTest::newRow("absolute") << "/tmp/x"
                                  << "/tmp/x";
    }
    void tildeExpansion() {
        QFETCH(QString, given);
        QFETCH(QString, expanded);
        // The folder differs for every row and doesn't exist yet when the rows are built, so the
        // expected path is completed here.
        expanded.replace("$HOME", folder->path());
        QCOMPARE(QString::fromStdString(ScriptPaths::expandTilde(given.toStdString())), expanded);
    }

    void listings_data() {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QStringList>("names");
        // Numbers compare by value, so run2 comes before run10, and case is ignored, so a.csv
        // comes before B.Csv. The entry sub.csv is a folder and is listed like a file.
        QTest::newRow("case-folded pattern, natural order")
            << "D, '*.CSV'" << QStringList{"a.csv", "B.Csv", "run1.csv", "run2.csv", "run10.csv", "sub.csv"};
        QTest::newRow("everything visible")
            << "D" << QStringList{"a.csv", "B.Csv", "notes.txt", "run1.csv", "run2.csv", "run10.csv", "sub.csv"};
        // The pattern would fit .hidden.csv and .git, yet neither may appear.
        QTest::newRow("hidden names never") << "D, '.*'" << QStringList{};
        QTest::newRow("question mark and set") << "D, 'run?.csv'" << QStringList{"run1.csv", "run2.csv"};
        // The range ignores case too: B.Csv matches a-b.
        QTest::newRow("bracket range") << "D, '[a-b]*'" << QStringList{"a.csv", "B.Csv"};
        // Two layers of escaping: the script source holds `a\\*`, so the pattern is `a\*`, an a
        // followed by a literal star, which fits none of the names.
        QTest::newRow("escaped star") << "D, 'a\\\\*'" << QStringList{};
        QTest::newRow("trailing slash") << "D + '/', 'n*'" << QStringList{"notes.txt"};
        // A number is treated as no pattern at all, so everything visible is listed.
        QTest::newRow("pattern not a text") << "D, 5" << QStringList{"a.csv", "B.Csv", "notes.txt", "run1.csv",
                                                                     "run2.csv", "run10.csv", "sub.csv"};
        QTest::newRow("home by default") << "" << QStringList{"a.csv", "B.Csv", "notes.txt", "run1.csv", "run2.csv",
                                                              "run10.csv", "sub.csv"};
        QTest::newRow("tilde folder") << "'~', 'notes*'" << QStringList{"notes.txt"};
        QTest::newRow("missing folder") << "D + '/missing'" << QStringList{};
        QTest::newRow("a file as folder") << "D + '/notes.txt'" << QStringList{};
    }
    void listings() {
        QFETCH(QString, arguments);
        QFETCH(QStringList, names);
        // Written out of order, so the expected order has to come from the sorting and not from
        // the order of creation.
        for (const char* name : {"run10.csv", "run2.csv", "run1.csv", "B.Csv", "a.csv", ".hidden.csv", "notes.txt"})
            write(name, "1\n");
        QVERIFY(QDir(folder->path()).mkdir("sub.csv"));
        QVERIFY(QDir(folder->path()).mkdir(".git"));
        QStringList expected;
        for (const QString& name : names) expected << folder->path() + "/" + name;
        // The function wrapper makes D a local constant that the row's arguments can use.
        const QString got = runner->evaluate("(() => { const D = " + quoted(folder->path()) +
                                             "; return __lx.listFiles(" + arguments + ") })()");
        QStringList paths;
        for (const QJsonValue& v : QJsonDocument::fromJson(got.toUtf8()).array()) paths << v.toString();
        QCOMPARE(paths, expected);
        // Guards the trailing slash row: joining folder and name must not double the slash.
        QVERIFY(!got.contains("//"));
    }

    void writeAndReadBack() {
        const QString text = "Résumé 日本語\nline 2\n";
        // The doubled backslash hands the script a `\n` escape, which it turns into a real line
        // break. The read below returns JSON, so there the break appears escaped again.
        QCOMPARE(runner->evaluate("__lx.writeText('~/out.txt', " + quoted("Résumé 日本語\\nline 2\\n") + ")"),
                 QString("null"));
        QCOMPARE(QString::fromUtf8(read("out.txt")), text);
        QVERIFY(!read("out.txt").startsWith("\xEF\xBB\xBF"));
        QCOMPARE(runner->evaluate("__lx.readText('~/out.txt')"), QString("\"Résumé 日本語\\nline 2\\n\""));
        // Replacing, and a missing text writing an empty file.
        QCOMPARE(runner->evaluate("__lx.writeText('~/out.txt')"), QString("null"));
        QCOMPARE(read("out.txt"), QByteArray());
        // Only the target remains, so neither write left a temporary file behind.
        QCOMPARE(entries(), QStringList{"out.txt"});
        QCOMPARE(runner->undoSteps(), std::size_t{0});
    }

    void encodingsRead_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8") << QByteArray("a\xC3\xA9") << QString("aé");
        // The literal is split because the a would otherwise be taken as one more hex digit of the
        // escape before it.
        QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF" "a\xC3\xA9") << QString("aé");
        // The length is given because the bytes contain zeros, at which a plain literal would end.
        // Low byte first, E5 65 is U+65E5, the last character.
        QTest::newRow("UTF-16 little-endian with mark")
            << QByteArray("\xFF\xFE" "a\0\xE9\0\xE5\x65", 8) << QString("aé日");
        QTest::newRow("UTF-16 big-endian with mark") << QByteArray("\xFE\xFF\0a\0\xE9", 6) << QString("aé");
        // No mark here: 0x93 can't start a UTF-8 sequence, so these ten bytes are not valid UTF-8
        // and must be decoded as five two-byte characters.
        QTest::newRow("Shift-JIS") << QByteArray("\x93\xFA\x96\x7B\x83\x65\x83\x58\x83\x67") << QString("日本テスト");
    }
    void encodingsRead() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        write("in.txt", bytes);
        const QString got = runner->evaluate("__lx.readText(" + quoted(path("in.txt")) + ")");
        // The result is a bare JSON string; the brackets make it an array, which a JSON document
        // can have as its root.
        QCOMPARE(QJsonDocument::fromJson("[" + got.toUtf8() + "]").array().at(0).toString(), text);
    }

    void fileErrors_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("message");  // D stands for the folder
        QTest::newRow("write without path") << "__lx.writeText(5, 'x')"
                                            << "writeText needs a file path";
        QTest::newRow("read without path") << "__lx.readText()"
                                           << "readText needs a file path";
        QTest::newRow("import without path") << "__lx.importFile(null)"
                                             << "importFile needs a file path";
        // A message ending in a colon and a space fixes only the beginning; the reason after it is
        // left open.
        QTest::newRow("write into a missing folder")
            << "__lx.writeText(D + '/none/x.txt', 'x')"
            << "Could not write \"D/none/x.txt\": ";
        QTest::newRow("write over a folder") << "__lx.writeText(D + '/sub', 'x')"
                                             << "Could not write \"D/sub\": ";
        QTest::newRow("read a missing file") << "__lx.readText(D + '/none.txt')"
                                             << "Could not read \"D/none.txt\": No such file or directory";
        QTest::newRow("read a folder") << "__lx.readText(D + '/sub')"
                                       << "Could not read \"D/sub\": Is a directory";
        // The path is reported as the script gave it, with the tilde unexpanded.
        QTest::newRow("import a missing file") << "__lx.importFile('~/none.csv')"
                                               << "File not found: ~/none.csv";
        QTest::newRow("import a project file") << "__lx.importFile(D + '/old.LUMETRAX')"
                                               << "importFile cannot import a project file: D/old.LUMETRAX";
        QTest::newRow("import a file without numbers") << "__lx.importFile(D + '/words.txt')"
                                                       << "No numeric data could be read from:\nwords.txt";
    }
    void fileErrors() {
        QFETCH(QString, expression);
        QFETCH(QString, message);
        QVERIFY(QDir(folder->path()).mkdir("sub"));
        write("old.LUMETRAX", "{}");
        write("words.txt", "alpha\nbeta\n");
        // A worksheet with data: an untouched project's empty worksheet would give way to imports.
        runner->state().updateProject(
            [](Project& p) { p.worksheets[0].columns[1].values = Cells(std::vector<std::optional<double>>{1}); });
        // Lets events queued by the update run before the undo count is taken as the baseline.
        QCoreApplication::processEvents();
        const std::size_t steps = runner->undoSteps();
        // An error an earlier call left behind is never reported as this call's.
        runner->state().setLastAnalysisError(QStringLiteral("stale"));
        const QStringList before = entries();
        // A copy, not a reference, so that it keeps the state from before the call.
        const Project project = runner->state().project();
        // Replaces every capital D, so a row's message must not contain one except as the folder
        // placeholder.
        message.replace("D", folder->path());
        const QString got =
            runner->evaluate("(() => { const D = " + quoted(folder->path()) + "; return " + expression + " })()");
        const QString expected = "error: " + message;
        // For an open-ended message the text must also be longer than the prefix, which proves
        // that some reason follows.
        if (expected.endsWith(": "))
            QVERIFY2(got.startsWith(expected) && got.size() > expected.size(), qPrintable(got));
        else
            QCOMPARE(got, expected);
        // Nothing else on disk or in the document changed, and no temporary file is left.
        QCOMPARE(entries(), before);
        QCOMPARE(runner->state().project().worksheets, project.worksheets);
        QCOMPARE(runner->undoSteps(), steps);
    }

    void importsDataFilesInOneStep() {
        write("run1.csv", "x,y\n1,10\n2,20\n3,30\n");
        const QString got = runner->evaluate("__lx.importFile('~/run1.csv')");
        const QJsonArray ids = QJsonDocument::fromJson(got.toUtf8()).array();
        QCOMPARE(ids.size(), 1);
        // Used only up to the undo; the last check asks the state for its worksheets again.
        const auto& sheets = runner->state().project().worksheets;
        // The untouched Book1 gave way to the imported sheet.
        QCOMPARE(sheets.size(), std::size_t{1});
        // The script gets back the id of the worksheet that was created.
        QCOMPARE(QString::fromStdString(sheets[0].id.string()), ids.at(0).toString());
        QCOMPARE(sheets[0].name, std::string("run1"));
        // Adding run1 and dropping Book1 count as a single step, so the one undo below brings
        // Book1 back.
        QCOMPARE(runner->undoSteps(), std::size_t{1});
        QVERIFY(runner->state().isDirty());
        QVERIFY(!runner->state().lastAnalysisError());
        runner->state().undo();
        QCOMPARE(runner->state().project().worksheets[0].name, std::string("Book1"));
    }
};

LUMETRAX_TEST_MAIN(FileNativesTest)

}  // namespace file_natives_test

#include "FileNativesTest.moc"
