// The graph-template library: replacing by name, renaming, deleting, the starred default under
// "LumetraxDefaultTemplate", look-up by name or id, the file that survives a restart, and an
// unreadable file kept.
#include <string>
#include <vector>

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include "UserFolderFixture.hpp"
#include "app/libraries/TemplateLibrary.hpp"
#include "support/QtTestMain.hpp"

namespace template_library_test {

using namespace lumetrax;

namespace {

const QString file = QString::fromLatin1(TemplateLibrary::fileName);
// The default is kept in the settings under this key and not in the library file, so the tests
// check the two places separately.
const QString key = QString::fromLatin1(TemplateLibrary::defaultTemplateKey);

// A graph with some style and with data references that a template does not keep.
Graph styledGraph(const std::string& title, double widthCM = 15) {
    Graph graph;
    graph.id = Uuid::random();
    graph.name = "Graph 1";
    graph.title = title;
    graph.widthCM = widthCM;
    graph.folderID = Uuid::random();
    PlotSpec plot;
    plot.id = Uuid::random();
    plot.worksheetID = Uuid::random();
    plot.xColumnID = Uuid::random();
    plot.yColumnID = Uuid::random();
    plot.lineWidth = 2.5;
    graph.plots.push_back(plot);
    return graph;
}

// Keeps the list's order, so comparing names also shows whether a template kept its place.
std::vector<std::string> names(const std::vector<GraphTemplate>& templates) {
    std::vector<std::string> out;
    for (const auto& t : templates) out.push_back(t.name);
    return out;
}

// Reads the settings directly and not through the library, so it shows what was really stored. The
// result is an invalid QVariant when the key is absent.
QVariant storedDefault() {
    return QSettings().value(key);
}

}  // namespace

// As in the other library tests, init() sets up the user folder before each test function and each
// data row. Tests about a restart make a second library over the same folder.
class TemplateLibraryTest : public QObject {
    Q_OBJECT
    testing::UserFolderFixture fixture;

private slots:
    void initTestCase() { fixture.setUpProgram("TemplateLibraryTest"); }
    void init() { fixture.setUpTest(); }

    void creationReadsButNeverWrites() {
        TemplateLibrary library;
        QVERIFY(library.templates().empty());
        QVERIFY(!library.defaultTemplateID());
        QVERIFY(!library.defaultTemplate());
        QVERIFY(library.readProblem().isEmpty());
        QVERIFY(QFileInfo(fixture.expectedFolder()).isDir());
        QVERIFY(fixture.entries().isEmpty());
        // contains() tells an absent key from one holding an empty value, so even writing an empty
        // default at the start would fail here.
        QVERIFY(!QSettings().contains(key));
    }

    void templatesAndTheDefaultSurviveARestart() {
        std::vector<GraphTemplate> expected;
        {
            // This library is gone before the restarted one is made, so templates and default can
            // reach the second only through the file and the settings.
            TemplateLibrary library;
            // The returned template is kept because the library gives it its id and creation date,
            // which the test could not predict.
            expected.push_back(library.add("Journal", styledGraph("A")));
            expected.push_back(library.add("Poster", styledGraph("B", 30)));
            library.setDefaultTemplateID(expected[1].id);
        }
        QCOMPARE(storedDefault().toString(), QString::fromStdString(expected[1].id.string()));
        const QByteArray file1 = fixture.readFile(file);
        QCOMPARE(file1.toStdString(), Coding::encode(expected));

        TemplateLibrary restarted;
        QCOMPARE(restarted.templates(), expected);  // dates included, to the last bit
        QCOMPARE(restarted.defaultTemplateID(), std::optional<Uuid>(expected[1].id));
        QCOMPARE(restarted.defaultTemplate(), std::optional<GraphTemplate>(expected[1]));
        // Opening the library again must not rewrite the file, not even with equal content in
        // another format.
        QCOMPARE(fixture.readFile(file), file1);
    }

    void addStoresTheStyleOnly() {
        TemplateLibrary library;
        const Graph graph = styledGraph("Styled");
        // Taken just before the call. The creation date must lie between this and a second reading
        // afterwards, which tests it without knowing the exact moment.
        const double before = Date::now().secondsSinceReference;
        const GraphTemplate made = library.add("  Spaced  ", graph);
        QCOMPARE(made.name, std::string("  Spaced  "));  // neither trimmed nor checked
        // The style stays; the data references go (stripping gives each plot a fresh sheet id).
        QCOMPARE(made.graph.title, graph.title);
        QCOMPARE(made.graph.widthCM, graph.widthCM);
        QCOMPARE(made.graph.plots.size(), std::size_t(1));
        // 2.5 has an exact binary form, so comparing for equality is sound.
        QCOMPARE(made.graph.plots[0].lineWidth, 2.5);
        QVERIFY(made.graph.plots[0].worksheetID != graph.plots[0].worksheetID);
        QVERIFY(!made.graph.plots[0].xColumnID);
        QVERIFY(!made.graph.folderID);
        QVERIFY(made.created.secondsSinceReference >= before);
        QVERIFY(made.created.secondsSinceReference <= Date::now().secondsSinceReference);
        QCOMPARE(library.templates(), std::vector<GraphTemplate>{made});
    }

    void addUnderAnExistingNameReplacesInPlace() {
        TemplateLibrary library;
        library.add("First", styledGraph("1"));
        const GraphTemplate old = library.add("Same", styledGraph("2"));
        library.add("Last", styledGraph("3"));
        // The default refers to the id of the template about to be replaced. As the id stays the
        // same, the default then leads to the new content and no notice of a changed default is
        // due.
        library.setDefaultTemplateID(old.id);
        QSignalSpy changed(&library, &TemplateLibrary::templatesChanged);
        QSignalSpy defaultChanged(&library, &TemplateLibrary::defaultTemplateIDChanged);

        const GraphTemplate replaced = library.add("Same", styledGraph("new", 20));
        QCOMPARE(replaced.id, old.id);
        QCOMPARE(replaced.graph.title, std::string("new"));
        // Equality is allowed, because two quick calls may read the same clock value.
        QVERIFY(replaced.created.secondsSinceReference >= old.created.secondsSinceReference);
        QCOMPARE(names(library.templates()), (std::vector<std::string>{"First", "Same", "Last"}));
        QCOMPARE(library.templates()[1], replaced);
        QCOMPARE(library.defaultTemplate(), std::optional<GraphTemplate>(replaced));
        // The replacement is one change to the list, not a removal and an addition with a notice
        // for each.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(defaultChanged.count(), 0);

        // Letter case counts when replacing: a second template.
        library.add("SAME", styledGraph("upper"));
        QCOMPARE(library.templates().size(), std::size_t(4));
    }

    // The numbers are places in the list that lookUp() builds. Its first two names differ only in
    // letter case, and its fourth template is named with the lower-case text of the second one's
    // id, so the rows show which rule wins.
    void lookUp_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");  // index into the list, -1: none
        QTest::newRow("exact name") << "Mixed" << 0;
        QTest::newRow("other letter case finds the first") << "MIXED" << 0;
        // The second template has exactly this name, yet the first one is found: names are
        // compared without regard to case, and the earliest match wins over an exact one.
        QTest::newRow("lower case") << "mixed" << 0;
        QTest::newRow("non-ASCII letter case") << "ÄRGER" << 2;
        // Ignoring case, this text is also the name of the fourth template. Getting place 1 shows
        // that an exact id comes before a name.
        QTest::newRow("id in upper case") << "ABCDEF01-2345-4678-89AB-CDEF01234567" << 1;
        // Ids match only in their upper-case form, so the third template is not found by the
        // lower-case text of its id.
        QTest::newRow("id in lower case, no template so named") << "fedcba98-7654-4321-8fed-cba987654321" << -1;
        // In lower case the text is no longer an id for the look-up, so the match by name gives
        // place 3 and not 1.
        QTest::newRow("id in lower case, a template so named") << "abcdef01-2345-4678-89ab-cdef01234567" << 3;
        QTest::newRow("unknown") << "Mixe" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void lookUp() {
        QFETCH(QString, text);
        QFETCH(int, expected);
        // The ids must be valid, since the parsed result is used without a check. A fixed date
        // keeps the templates independent of the clock.
        const auto make = [](const char* id, const char* name) {
            return GraphTemplate(*Uuid::parse(id), name, styledGraph(name), Date{0});
        };
        TemplateLibrary library;
        // The list is assigned as a whole because add() takes just a name and a graph, which
        // leaves no way to choose the ids that the rows rely on.
        library.setTemplates({make("00000000-0000-4000-8000-000000000001", "Mixed"),
                              make("ABCDEF01-2345-4678-89AB-CDEF01234567", "mixed"),
                              make("FEDCBA98-7654-4321-8FED-CBA987654321", "Ärger"),
                              make("00000000-0000-4000-8000-000000000004", "abcdef01-2345-4678-89ab-cdef01234567")});
        const auto found = library.templateNamed(text.toStdString());
        QCOMPARE(found.has_value(), expected >= 0);
        if (found) QCOMPARE(*found, library.templates()[static_cast<std::size_t>(expected)]);
    }

    void renaming() {
        TemplateLibrary library;
        const GraphTemplate a = library.add("A", styledGraph("a"));
        const GraphTemplate b = library.add("B", styledGraph("b"));
        // Removes the file that the two add() calls wrote, so its presence later tells whether a
        // rename has written.
        QVERIFY(QFile::remove(fixture.filePath(file)));
        QSignalSpy changed(&library, &TemplateLibrary::templatesChanged);

        // No name, or no such template: nothing changes and nothing is written.
        library.rename(a.id, "");
        library.rename(Uuid::random(), "C");
        QCOMPARE(changed.count(), 0);
        QVERIFY(!fixture.exists(file));
        QCOMPARE(names(library.templates()), (std::vector<std::string>{"A", "B"}));

        // Spaces are a name; another template's name is accepted.
        library.rename(a.id, " ");
        // Unlike add(), which replaces a template of the same name, rename() lets two templates
        // share one. They stay apart by id.
        library.rename(b.id, " ");
        QCOMPARE(names(library.templates()), (std::vector<std::string>{" ", " "}));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(fixture.readFile(file).toStdString(), Coding::encode(library.templates()));

        // The same name again still counts as a rename.
        QVERIFY(QFile::remove(fixture.filePath(file)));
        library.rename(a.id, " ");
        QCOMPARE(changed.count(), 3);
        QVERIFY(fixture.exists(file));
    }

    void deleting() {
        TemplateLibrary library;
        const GraphTemplate a = library.add("A", styledGraph("a"));
        const GraphTemplate b = library.add("B", styledGraph("b"));
        const GraphTemplate c = library.add("C", styledGraph("c"));
        library.setDefaultTemplateID(b.id);
        QSignalSpy changed(&library, &TemplateLibrary::templatesChanged);
        QSignalSpy defaultChanged(&library, &TemplateLibrary::defaultTemplateIDChanged);

        // The removed template is not the default, so the default and its stored key stay as they
        // are.
        library.remove(c.id);
        QCOMPARE(names(library.templates()), (std::vector<std::string>{"A", "B"}));
        QCOMPARE(library.defaultTemplateID(), std::optional<Uuid>(b.id));
        QCOMPARE(defaultChanged.count(), 0);

        library.remove(b.id);
        QCOMPARE(names(library.templates()), std::vector<std::string>{"A"});
        QVERIFY(!library.defaultTemplateID());
        // Removing the default also clears its key in the settings, so a later start finds no id
        // of a template that is gone.
        QVERIFY(!QSettings().contains(key));
        QCOMPARE(defaultChanged.count(), 1);
        // The two removals give two notices of a changed list, but only the second also changed
        // the default.
        QCOMPARE(changed.count(), 2);

        // No such template: nothing removed, but the file is written and readers told.
        QVERIFY(QFile::remove(fixture.filePath(file)));
        library.remove(Uuid::random());
        QCOMPARE(changed.count(), 3);
        QCOMPARE(fixture.readFile(file).toStdString(), Coding::encode(std::vector<GraphTemplate>{a}));
    }

    void assigningTheDefault() {
        TemplateLibrary library;
        const GraphTemplate a = library.add("A", styledGraph("a"));
        QSignalSpy defaultChanged(&library, &TemplateLibrary::defaultTemplateIDChanged);

        library.setDefaultTemplateID(a.id);
        QCOMPARE(defaultChanged.count(), 1);
        QCOMPARE(storedDefault(), QVariant(QString::fromStdString(a.id.string())));
        // The same value again: no notice, but the key is written all the same.
        QSettings().setValue(key, QStringLiteral("tampered"));
        library.setDefaultTemplateID(a.id);
        QCOMPARE(defaultChanged.count(), 1);
        QCOMPARE(storedDefault(), QVariant(QString::fromStdString(a.id.string())));

        // An id no template has is kept but gives no default template.
        const Uuid stranger = Uuid::random();
        library.setDefaultTemplateID(stranger);
        QCOMPARE(defaultChanged.count(), 2);
        // The id is accepted and announced although it leads nowhere, so a caller has to expect a
        // default id without a default template.
        QVERIFY(!library.defaultTemplate());

        library.setDefaultTemplateID(std::nullopt);
        QCOMPARE(defaultChanged.count(), 3);
        // Clearing the default removes the key and does not store an empty text.
        QVERIFY(!QSettings().contains(key));
        // Assigning the default writes no library file.
        QVERIFY(QFile::remove(fixture.filePath(file)));
        library.setDefaultTemplateID(a.id);
        QVERIFY(!fixture.exists(file));
    }

    // "ID", "id" and "OTHER" are placeholders, because the template's real id is not known until
    // the test has added it. storedDefaultAtStart() puts in the real texts.
    void storedDefaultAtStart_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QVariant>("afterwards");  // invalid: same as stored
        QTest::newRow("upper-case id of a template") << QVariant("ID") << true << QVariant();
        QTest::newRow("lower-case id of a template") << QVariant("id") << true << QVariant("ID");
        QTest::newRow("id of no template") << QVariant("OTHER") << false << QVariant();
        QTest::newRow("not a UUID") << QVariant("Journal") << false << QVariant();
        QTest::newRow("id with spaces") << QVariant(" ID") << false << QVariant();
        QTest::newRow("not a text") << QVariant(42) << false << QVariant();
    }
    void storedDefaultAtStart() {
        QFETCH(QVariant, stored);
        QFETCH(bool, found);
        QFETCH(QVariant, afterwards);
        GraphTemplate kept;
        {
            // Writes one template to the file and closes the library, so the one made further down
            // starts with a file to look ids up in.
            TemplateLibrary library;
            kept = library.add("Kept", styledGraph("k"));
        }
        const QString id = QString::fromStdString(kept.id.string());
        const auto fill = [&](const QVariant& v) {
            // Values that are not text, such as 42, go through unchanged, so the library meets the
            // wrong type as it would find it in the settings.
            if (v.typeId() != QMetaType::QString) return v;
            QString text = v.toString();
            // The replacements heed letter case and cannot disturb each other: an id is made of
            // hexadecimal digits and dashes, so inserted text never contains "ID" or "id". " ID"
            // keeps its leading space.
            text.replace(QStringLiteral("OTHER"), QString::fromStdString(Uuid::random().string()));
            text.replace(QStringLiteral("ID"), id);
            text.replace(QStringLiteral("id"), id.toLower());
            return QVariant(text);
        };
        // Kept in a variable because fill() makes a new random id for "OTHER" at each call, so
        // filling the same value again for the final comparison would not match.
        const QVariant storedValue = fill(stored);
        // Has to be in the settings before the library is made, since the stored default is read
        // at its creation.
        QSettings().setValue(key, storedValue);
        TemplateLibrary library;
        QCOMPARE(library.defaultTemplateID().has_value(), found);
        if (found) QCOMPARE(library.defaultTemplate(), std::optional<GraphTemplate>(kept));
        // A stale or unusable value is left as it was.
        QCOMPARE(storedDefault(), afterwards.isValid() ? fill(afterwards) : storedValue);
    }

    void assigningTheListWritesNothingAndTellsOnlyChanges() {
        TemplateLibrary library;
        const GraphTemplate a = library.add("A", styledGraph("a"));
        QVERIFY(QFile::remove(fixture.filePath(file)));
        QSignalSpy changed(&library, &TemplateLibrary::templatesChanged);
        // The same list as before, so there is no notice. The next assignment differs only in a
        // name and does give one.
        library.setTemplates({a});
        QCOMPARE(changed.count(), 0);
        GraphTemplate renamed = a;
        renamed.name = "B";
        library.setTemplates({renamed});
        QCOMPARE(changed.count(), 1);
        QVERIFY(!fixture.exists(file));
    }

    void unreadableFileIsKept() {
        // One malformed template (its date is text) among good ones.
        std::vector<GraphTemplate> stored{GraphTemplate(Uuid::random(), "A", styledGraph("a"), Date{1.5}),
                                          GraphTemplate(Uuid::random(), "B", styledGraph("b"), Date{2.5})};
        Json json = Coding::write(stored);
        // The creation date is stored as a number, so a text in its place makes this template
        // malformed, and with it the whole file is refused.
        json[1]["created"] = "2024-01-01T00:00:00Z";
        const QByteArray original = QByteArray::fromStdString(json.dump(2));
        fixture.writeFile(file, original);
        // The default names the undamaged template. It must still come out empty, since none of
        // the file's templates were loaded.
        QSettings().setValue(key, QString::fromStdString(stored[0].id.string()));

        TemplateLibrary library;
        QVERIFY(library.templates().empty());
        QVERIFY(!library.defaultTemplateID());
        QVERIFY(library.readProblem().contains(QStringLiteral("GraphTemplates.json")));
        QCOMPARE(fixture.readFile(file), original);

        QSignalSpy problems(&library, &TemplateLibrary::problem);
        // The first write after the failed reading sets the old file aside with its bytes
        // unchanged, then stores a list that holds the new template alone.
        const GraphTemplate added = library.add("New", styledGraph("n"));
        QCOMPARE(problems.count(), 0);
        QCOMPARE(fixture.readFile(QStringLiteral("GraphTemplates-unreadable.json")), original);
        TemplateLibrary restarted;
        // The new file must be readable on its own, with nothing of the damaged list carried over
        // into it.
        QCOMPARE(restarted.templates(), std::vector<GraphTemplate>{added});
    }

    void failedWriteIsReportedAndTheChangeKept() {
        TemplateLibrary library;
        // A folder takes the place of the file after the library has been made, so the write in
        // add() fails while the reading before it did not.
        QVERIFY(QDir().mkpath(fixture.filePath(file)));
        QSignalSpy problems(&library, &TemplateLibrary::problem);
        library.add("A", styledGraph("a"));
        QCOMPARE(problems.count(), 1);
        // The template stays in the list despite the failed write, and the one problem notice is
        // how a reader learns that it was not stored.
        QCOMPARE(library.templates().size(), std::size_t(1));
    }
};

LUMETRAX_TEST_GUILESS_MAIN(TemplateLibraryTest)

}  // namespace template_library_test

#include "TemplateLibraryTest.moc"
