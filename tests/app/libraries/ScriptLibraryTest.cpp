// The script folder and its listing: which entries are scripts and the file browser's order.
#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include "UserFolderFixture.hpp"
#include "app/libraries/ScriptLibrary.hpp"
#include "support/QtTestMain.hpp"

namespace script_library_test {

using namespace lumetrax;

// ScriptLibrary is used through static calls and holds nothing that the tests would have to reset,
// so the folder on disk, set up anew by init(), is the whole state.
class ScriptLibraryTest : public QObject {
    Q_OBJECT
    testing::UserFolderFixture fixture;

    QString scripts() const { return fixture.expectedFolder() + QStringLiteral("/Scripts"); }
    // Opening for writing creates the file but not its folder, so the script folder must exist
    // first. A failed QVERIFY leaves only this helper: the test is marked as failed, but its
    // caller goes on.
    void touch(const QString& name) const {
        QFile file(scripts() + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QStringList listedNames() const {
        QStringList names;
        for (const QString& path : ScriptLibrary::files()) {
            // A path outside the script folder becomes the only entry returned, so the caller's
            // comparison fails and its message shows the path.
            if (QFileInfo(path).absolutePath() != scripts()) return {QStringLiteral("wrong folder: ") + path};
            names << QFileInfo(path).fileName();
        }
        return names;
    }

private slots:
    void initTestCase() { fixture.setUpProgram("ScriptLibraryTest"); }
    void init() { fixture.setUpTest(); }

    void missingFolderIsCreatedAndEmpty() {
        QVERIFY(!QFileInfo::exists(scripts()));
        // Asking for the files is what creates the folder: it is absent on the line before and
        // there on the line after.
        QVERIFY(ScriptLibrary::files().isEmpty());
        QVERIFY(QFileInfo(scripts()).isDir());
        QCOMPARE(ScriptLibrary::folder(), scripts());
    }

    // clang-format off
    void listing_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("numbers by value")
            << QStringList{"script10.js", "script9.js", "script1.js"} << QStringList{}
            << QStringList{"script1.js", "script9.js", "script10.js"};
        // Plain character codes would put "Beta.js" and "Gamma.js" before "alpha.js", because
        // capitals have the lower codes.
        QTest::newRow("letter case ignored")
            << QStringList{"Beta.js", "alpha.js", "Gamma.js"} << QStringList{}
            << QStringList{"alpha.js", "Beta.js", "Gamma.js"};
        QTest::newRow("extension in any case")
            << QStringList{"b.JS", "a.Js", "c.js"} << QStringList{}
            << QStringList{"a.Js", "b.JS", "c.js"};
        // Only the last extension counts, so "old.js.bak" is out. "js" has no dot, and "run.mjs"
        // ends in a different extension.
        QTest::newRow("other extensions left out")
            << QStringList{"data.json", "notes.txt", "js", "plain", "old.js.bak", "run.mjs", "run.js"} << QStringList{}
            << QStringList{"run.js"};
        // ".DS_Store" is left out because of its extension and not because it is hidden, as
        // ".hidden.js" shows.
        QTest::newRow("hidden entries listed")
            << QStringList{".hidden.js", "visible.js", ".DS_Store"} << QStringList{}
            << QStringList{".hidden.js", "visible.js"};
        QTest::newRow("a folder named like a script is listed, nothing inside folders")
            << QStringList{"top.js"} << QStringList{"lib.js", "tools"}
            << QStringList{"lib.js", "top.js"};
        // Ü sorts with u, so the third letters decide: e comes before u, and "Überblick.js" before
        // "ubung.js". By character code Ü would follow u.
        QTest::newRow("non-ASCII names")
            << QStringList{"Überblick.js", "ubung.js", "分析.js"} << QStringList{}
            << QStringList{"Überblick.js", "ubung.js", "分析.js"};
    }
    // clang-format on
    void listing() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, expected);
        QVERIFY(QDir().mkpath(scripts()));
        for (const QString& name : files) touch(name);
        for (const QString& name : folders) {
            QVERIFY(QDir().mkpath(scripts() + QLatin1Char('/') + name));
            // The inner file has the right extension, so it would turn up in the result if the
            // listing went into subfolders.
            QFile inner(scripts() + QLatin1Char('/') + name + QStringLiteral("/inner.js"));
            QVERIFY(inner.open(QIODevice::WriteOnly));
        }
        QCOMPARE(listedNames(), expected);
    }

    void listingFollowsTheFolder() {
        // This call also creates the folder that touch() needs.
        QVERIFY(ScriptLibrary::files().isEmpty());
        touch(QStringLiteral("new.js"));
        QCOMPARE(listedNames(), QStringList{"new.js"});
        // The list must be empty again after the deletion, so files() has to read the folder at
        // each call and may not keep an earlier result.
        QVERIFY(QFile::remove(scripts() + QStringLiteral("/new.js")));
        QVERIFY(ScriptLibrary::files().isEmpty());
    }

    void unlistableFolderGivesNoScripts() {
        // An ordinary file where the script folder should be.
        QVERIFY(QDir().mkpath(fixture.expectedFolder()));
        // The name is now taken by a file, so the folder can be neither created nor listed. The
        // result is an empty list, just as for an empty folder.
        fixture.writeFile(QStringLiteral("Scripts"), "not a folder");
        QVERIFY(ScriptLibrary::files().isEmpty());
    }
};

LUMETRAX_TEST_GUILESS_MAIN(ScriptLibraryTest)

}  // namespace script_library_test

#include "ScriptLibraryTest.moc"
