// The user folder, the atomic writing of library files, and the safekeeping of a library file
// that could not be read.
#include <string>
#include <vector>

#include <QtTest>

#include "UserFolderFixture.hpp"
#include "app/libraries/LibraryFile.hpp"
#include "app/libraries/UserFiles.hpp"
#include "core/model/CustomFitFunction.hpp"
#include "support/QtTestMain.hpp"

namespace user_files_test {

using namespace lumetrax;

namespace {

LibraryFile::Messages testMessages() {
    return {QStringLiteral("unreadable %@ because %@"), QStringLiteral("not saved %@ because %@"),
            QStringLiteral("not kept %@ because %@")};
}

const QString listFile = QStringLiteral("Names.json");

}  // namespace

class UserFilesTest : public QObject {
    Q_OBJECT
    testing::UserFolderFixture fixture;

private slots:
    void initTestCase() { fixture.setUpProgram("UserFilesTest"); }
    void init() { fixture.setUpTest(); }

    void folderIsCreatedOnUse() {
        QVERIFY(!QFileInfo::exists(fixture.expectedFolder()));
        const QString folder = UserFiles::folder();
        QCOMPARE(folder, fixture.expectedFolder());
        QVERIFY(QFileInfo(folder).isDir());
        // A folder that already exists is no failure.
        QCOMPARE(UserFiles::folder(), folder);
        QCOMPARE(UserFiles::path(listFile), fixture.filePath(listFile));
    }

    void saveWritesIndentedJSONWithSortedKeys() {
        const std::vector<FitParameter> value{{"width", "xrange/3", true, 0.0, 2.5}};
        QCOMPARE(UserFiles::save(value, listFile), std::nullopt);
        const QByteArray written = fixture.readFile(listFile);
        QCOMPARE(written.toStdString(), Coding::encode(value));
        // Keys sorted, one per line.
        const QList<QByteArray> keys{"\"fixed\"", "\"initial\"", "\"lower\"", "\"name\"", "\"upper\""};
        for (qsizetype i = 1; i < keys.size(); ++i) QVERIFY(written.indexOf(keys[i - 1]) < written.indexOf(keys[i]));
        QVERIFY(written.count('\n') >= 7);
        QCOMPARE(Coding::decode<std::vector<FitParameter>>(written.toStdString()), value);
        // No temporary file is left beside it.
        QCOMPARE(fixture.entries(), QStringList{listFile});
    }

    void saveReplacesTheWholeFile() {
        fixture.writeFile(listFile, QByteArray(10000, 'x'));
        QCOMPARE(UserFiles::save(std::vector<std::string>{"a"}, listFile), std::nullopt);
        QCOMPARE(fixture.readFile(listFile).toStdString(), Coding::encode(std::vector<std::string>{"a"}));
    }

    void failedEncodingWritesNothing() {
        fixture.writeFile(listFile, "[\"old\"]");
        const auto error = UserFiles::save(std::vector<double>{1.0, std::nan("")}, listFile);
        QVERIFY(error.has_value());
        QCOMPARE(fixture.readFile(listFile), QByteArray("[\"old\"]"));
    }

    void failedWriteIsReported() {
        // A folder where the file should be cannot be replaced by a file.
        QVERIFY(QDir().mkpath(fixture.filePath(listFile)));
        const auto error = UserFiles::write(listFile, "[]");
        QVERIFY(error.has_value());
        QVERIFY(!error->isEmpty());
        QVERIFY(QFileInfo(fixture.filePath(listFile)).isDir());
    }

    void folderThatCannotBeCreated() {
        // The data home lies below an ordinary file, so no folder can be made there.
        QFile blocker(fixture.dataHome() + QStringLiteral("/file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_DATA_HOME", (fixture.dataHome() + QStringLiteral("/file/home")).toUtf8());
        const QString folder = UserFiles::folder();
        QVERIFY(!folder.isEmpty());
        QVERIFY(!QFileInfo(folder).isDir());
        QVERIFY(UserFiles::save(std::vector<std::string>{}, listFile).has_value());
    }

    void missingFileIsAnEmptyListAndNoProblem() {
        LibraryFile file(listFile, testMessages());
        QVERIFY(file.load<std::string>().empty());
        QVERIFY(file.problem().isEmpty());
        QVERIFY(!file.keepsUnreadableFile());
        QCOMPARE(file.save(std::vector<std::string>{"a"}), std::nullopt);
        QCOMPARE(fixture.entries(), QStringList{listFile});
    }

    void readableFileRoundTrips() {
        fixture.writeFile(listFile, R"(["b", "a"])");
        LibraryFile file(listFile, testMessages());
        QCOMPARE(file.load<std::string>(), (std::vector<std::string>{"b", "a"}));
        QVERIFY(file.problem().isEmpty());
    }

    void unreadableFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("one bad element") << QByteArray(R"(["a", 2, "c"])");
        QTest::newRow("not JSON") << QByteArray("[\"a\", ");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("object instead of list") << QByteArray(R"({"a": "b"})");
        QTest::newRow("null element") << QByteArray(R"(["a", null])");
        QTest::newRow("nesting too deep") << QByteArray(100000, '[');
        QTest::newRow("invalid bytes") << QByteArray("[\"\xff\xfe\"]");
    }
    void unreadableFile() {
        QFETCH(QByteArray, bytes);
        fixture.writeFile(listFile, bytes);
        LibraryFile file(listFile, testMessages());
        QVERIFY(file.load<std::string>().empty());
        QVERIFY(file.keepsUnreadableFile());
        QVERIFY2(file.problem().startsWith(QStringLiteral("unreadable ") +
                                           QDir::toNativeSeparators(fixture.filePath(listFile)) +
                                           QStringLiteral(" because ")),
                 qPrintable(file.problem()));
        // Reading wrote nothing.
        QCOMPARE(fixture.entries(), QStringList{listFile});
        QCOMPARE(fixture.readFile(listFile), bytes);

        // The first save keeps the old bytes beside the new file, and only the first does.
        QCOMPARE(file.save(std::vector<std::string>{"new"}), std::nullopt);
        const QString backup = QStringLiteral("Names-unreadable.json");
        QCOMPARE(file.backupPath(), fixture.filePath(backup));
        QCOMPARE(fixture.readFile(backup), bytes);
        QCOMPARE(fixture.readFile(listFile).toStdString(), Coding::encode(std::vector<std::string>{"new"}));
        QVERIFY(!file.keepsUnreadableFile());
        QCOMPARE(file.save(std::vector<std::string>{"newer"}), std::nullopt);
        QCOMPARE(fixture.entries(), (QStringList{backup, listFile}));
        QCOMPARE(fixture.readFile(backup), bytes);
    }

    void earlierCopiesAreNotOverwritten() {
        fixture.writeFile(QStringLiteral("Names-unreadable.json"), "first");
        fixture.writeFile(QStringLiteral("Names-unreadable-2.json"), "second");
        fixture.writeFile(listFile, "third");
        LibraryFile file(listFile, testMessages());
        QVERIFY(file.load<std::string>().empty());
        QCOMPARE(file.save(std::vector<std::string>{}), std::nullopt);
        QCOMPARE(fixture.readFile(QStringLiteral("Names-unreadable.json")), QByteArray("first"));
        QCOMPARE(fixture.readFile(QStringLiteral("Names-unreadable-2.json")), QByteArray("second"));
        QCOMPARE(fixture.readFile(QStringLiteral("Names-unreadable-3.json")), QByteArray("third"));
    }

    void unreadableFileRemovedMeanwhileNeedsNoCopy() {
        fixture.writeFile(listFile, "garbage");
        LibraryFile file(listFile, testMessages());
        QVERIFY(file.load<std::string>().empty());
        QVERIFY(QFile::remove(fixture.filePath(listFile)));
        QCOMPARE(file.save(std::vector<std::string>{"a"}), std::nullopt);
        QCOMPARE(fixture.entries(), QStringList{listFile});
    }

    void unreadableFileThatCannotBeCopiedIsLeftAlone() {
        // A folder in the file's place can be neither read nor copied: it must not be replaced.
        QVERIFY(QDir().mkpath(fixture.filePath(listFile) + QStringLiteral("/inside")));
        LibraryFile file(listFile, testMessages());
        QVERIFY(file.load<std::string>().empty());
        QVERIFY(!file.problem().isEmpty());
        const auto error = file.save(std::vector<std::string>{"a"});
        QVERIFY(error.has_value());
        QVERIFY2(error->startsWith(QStringLiteral("not kept ")), qPrintable(*error));
        QVERIFY(QFileInfo(fixture.filePath(listFile) + QStringLiteral("/inside")).isDir());
        QVERIFY(file.keepsUnreadableFile());
    }

    void failedWriteOfAReadableLibraryIsReported() {
        LibraryFile file(listFile, testMessages());
        QVERIFY(file.load<std::string>().empty());
        QVERIFY(QDir().mkpath(fixture.filePath(listFile)));
        const auto error = file.save(std::vector<std::string>{"a"});
        QVERIFY(error.has_value());
        QVERIFY2(error->startsWith(QStringLiteral("not saved ")), qPrintable(*error));
    }
};

LUMETRAX_TEST_GUILESS_MAIN(UserFilesTest)

}  // namespace user_files_test

#include "UserFilesTest.moc"
