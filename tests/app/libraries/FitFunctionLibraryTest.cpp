// The user's fit-function library: built-in models merged with the user's, categories, look-up,
// user copies of built-in models, the file that survives a restart, and an unreadable file kept.
#include <string>
#include <vector>

#include <QSignalSpy>
#include <QtTest>

#include "UserFolderFixture.hpp"
#include "app/libraries/FitFunctionLibrary.hpp"
#include "core/model/Uuid.hpp"
#include "support/QtTestMain.hpp"

namespace fit_function_library_test {

using namespace lumetrax;

namespace {

// Taken from the library's own constant, so these tests follow a change of the file name. The two
// tests that spell the name out would then fail.
const QString file = QString::fromLatin1(FitFunctionLibrary::fileName);

// The id is used as given, and the last argument marks the model as not built-in, so save() keeps
// that id. Tests can therefore expect ids such as "U1" in the results.
CustomFitFunction userModel(std::string id, std::string name, std::string category) {
    return CustomFitFunction(std::move(id), std::move(name), std::move(category), "a*x + b", {{"a", "1"}, {"b", "0"}},
                             {{"Ratio", "a/b"}}, "notes", false);
}

// The reference points into the list that library() gives, and callers keep it across saves. An
// unknown name ends the program through qFatal, which does not return, so no value is needed after
// it.
const CustomFitFunction& builtIn(const std::string& name) {
    for (const auto& model : CustomFitFunction::library())
        if (model.name == name) return model;
    qFatal("no built-in model %s", name.c_str());
}

// Keeps the order of the list, so comparing ids checks order as well as membership.
std::vector<std::string> ids(const std::vector<CustomFitFunction>& models) {
    std::vector<std::string> out;
    for (const auto& model : models) out.push_back(model.id);
    return out;
}

}  // namespace

// Qt Test calls init() before each test function and before each data row, so the fixture is set
// up anew every time and a row of a look-up test does not see the models saved by the one before.
class FitFunctionLibraryTest : public QObject {
    Q_OBJECT
    testing::UserFolderFixture fixture;

private slots:
    void initTestCase() { fixture.setUpProgram("FitFunctionLibraryTest"); }
    void init() { fixture.setUpTest(); }

    void creationReadsButNeverWrites() {
        FitFunctionLibrary library;
        QVERIFY(library.userFunctions().empty());
        QVERIFY(library.readProblem().isEmpty());
        // The folder is made on first use; the file is not.
        QVERIFY(QFileInfo(fixture.expectedFolder()).isDir());
        QVERIFY(fixture.entries().isEmpty());

        const std::vector<CustomFitFunction> stored{userModel("U1", "Mine", "Kinetics")};
        // The file is written after the first library was made, so only the second one can have
        // read it.
        fixture.writeFile(file, QByteArray::fromStdString(Coding::encode(stored)));
        // Read back from disk before the second library opens, so the comparison below would show
        // even a rewrite that changed nothing but the formatting.
        const QByteArray before = fixture.readFile(file);
        FitFunctionLibrary again;
        QCOMPARE(again.userFunctions(), stored);
        QCOMPARE(fixture.readFile(file), before);
    }

    void modelsSurviveARestart() {
        std::vector<CustomFitFunction> expected;
        {
            // The inner scope destroys this library before the next one is made, so whatever the
            // restarted one knows must have come from the file.
            FitFunctionLibrary library;
            expected.push_back(library.save(userModel("U1", "Straight", "Power")));
            // The returned model is kept and not the one passed in, because a built-in model gets
            // a new id when it is saved.
            expected.push_back(library.save(builtIn("Gauss")));
            expected.push_back(library.save(userModel("U3", "Odd one", "My own")));
            QCOMPARE(library.userFunctions(), expected);
        }
        FitFunctionLibrary restarted;
        QCOMPARE(restarted.userFunctions(), expected);
        QVERIFY(restarted.readProblem().isEmpty());
        // The file holds the user's models only, in the library file form.
        QCOMPARE(fixture.readFile(file).toStdString(), Coding::encode(expected));
        // The file must be the only entry, so no temporary or set-aside file may be left behind by
        // the three saves.
        QCOMPARE(fixture.entries(), QStringList{file});
    }

    void savingABuiltInModelMakesAUserCopy() {
        FitFunctionLibrary library;
        QSignalSpy changed(&library, &FitFunctionLibrary::userFunctionsChanged);
        const CustomFitFunction& gauss = builtIn("Gauss");

        const CustomFitFunction copy = library.save(gauss);
        QVERIFY(!copy.builtIn);
        QVERIFY(copy.id != gauss.id);
        const auto uuid = Uuid::parse(copy.id);
        QVERIFY(uuid.has_value());
        // Parsing accepts the id and string() writes it in canonical form, so equality shows that
        // it was stored in that form from the start.
        QCOMPARE(copy.id, uuid->string());  // canonical upper-case text
        // Starts from the built-in model and changes just the id and the flag. Comparing whole
        // models then shows that formula, parameters and the rest were copied unaltered.
        CustomFitFunction expected = gauss;
        expected.id = copy.id;
        expected.builtIn = false;
        QCOMPARE(copy, expected);

        // The same built-in model again: a second copy.
        const CustomFitFunction second = library.save(gauss);
        QVERIFY(second.id != copy.id);
        QCOMPARE(library.userFunctions().size(), std::size_t(2));

        // The returned copy, edited, replaces itself in place.
        CustomFitFunction edited = copy;
        edited.notes = "edited";
        // The copy is no longer built-in and its id is already in the list, so this save replaces
        // the entry at its place and adds none: the list stays at two, with the edited one first.
        QCOMPARE(library.save(edited), edited);
        QCOMPARE(ids(library.userFunctions()), (std::vector<std::string>{copy.id, second.id}));
        QCOMPARE(library.userFunctions().front().notes, std::string("edited"));
        // One notice for each of the three saves, whether it added a model or replaced one.
        QCOMPARE(changed.count(), 3);
        // The built-in list itself is untouched.
        QCOMPARE(builtIn("Gauss").id, std::string("builtin.Gauss"));
        QVERIFY(builtIn("Gauss").builtIn);
    }

    // The library under test holds the built-in models and one user copy of Gauss with the id
    // "COPY". Names match in any letter case and ids only exactly, and for a shared name the
    // user's model comes before the built-in one.
    void lookUpByNameOrID_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expectedID");  // empty: none
        QTest::newRow("user copy by name") << "gauss"
                                           << "COPY";
        QTest::newRow("any letter case") << "GAUSS"
                                         << "COPY";
        QTest::newRow("built-in id") << "builtin.Gauss"
                                     << "builtin.Gauss";
        // The id differs in case and no model has this text as its name, so neither way of
        // matching applies.
        QTest::newRow("id in other case") << "BUILTIN.GAUSS"
                                          << "";
        QTest::newRow("other built-in by name") << "lorentz"
                                                << "builtin.Lorentz";
        QTest::newRow("user copy by id") << "COPY"
                                         << "COPY";
        // The letters that change case here are plain ASCII, but the dash is not, so it has to
        // come through the conversion to UTF-8 unharmed.
        QTest::newRow("non-ASCII name") << "randles–SEVCIK"
                                        << "builtin.Randles–Sevcik";
        // Begins with the name "Gauss" but is longer: a partial match is not a match.
        QTest::newRow("unknown") << "Gaussian"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void lookUpByNameOrID() {
        QFETCH(QString, text);
        QFETCH(QString, expectedID);
        FitFunctionLibrary library;
        CustomFitFunction copy = builtIn("Gauss");
        // Clearing the flag before saving makes the library keep the id set below. Saved as
        // built-in, the copy would get a random id that the data rows could not name.
        copy.builtIn = false;
        copy.id = "COPY";
        library.save(copy);
        const auto found = library.functionNamed(text.toStdString());
        QCOMPARE(found.has_value(), !expectedID.isEmpty());
        // A wrong result in either direction has already failed above. The test for a value keeps
        // the rows that expect none from reading an empty optional.
        if (found) QCOMPARE(QString::fromStdString(found->id), expectedID);
    }

    // Built-in models come first in their own order, then the user's in the order they were saved.
    // The model in "Power" must not appear.
    void functionsOfACategory() {
        FitFunctionLibrary library;
        std::vector<std::string> builtInPeaks;
        for (const auto& model : CustomFitFunction::library())
            if (model.category == "Peak Functions") builtInPeaks.push_back(model.id);
        QVERIFY(!builtInPeaks.empty());
        QCOMPARE(ids(library.functions("Peak Functions")), builtInPeaks);

        const CustomFitFunction copy = library.save(builtIn("Gauss"));
        library.save(userModel("U2", "Other", "Peak Functions"));
        library.save(userModel("U3", "Elsewhere", "Power"));
        std::vector<std::string> expected = builtInPeaks;
        expected.push_back(copy.id);
        expected.push_back("U2");
        QCOMPARE(ids(library.functions("Peak Functions")), expected);
        QVERIFY(library.functions("peak functions").empty());  // exact text
        // A category name that is known but has no models gives an empty list.
        QVERIFY(library.functions("User Defined").empty());
    }

    void categories() {
        FitFunctionLibrary library;
        // Every built-in category that holds a model, in the fixed order: "User Defined" has none.
        const std::vector<std::string> builtInUsed{"Exponential", "Growth/Sigmoidal", "Peak Functions",
                                                   "Power",       "Rational",         "Adsorption Isotherms",
                                                   "Kinetics",    "Electrochemistry"};
        QCOMPARE(library.categories(), builtInUsed);

        library.save(userModel("U1", "One", "Zeta"));
        // Saved after "Zeta" but listed before it, because "User Defined" is one of the built-in
        // categories and takes its fixed place as soon as a model uses it.
        library.save(userModel("U2", "Two", "User Defined"));
        library.save(userModel("U3", "Three", "Alpha"));
        // "Kinetics" is already listed and the next model repeats "Zeta", so neither adds an
        // entry. The eight used built-in categories and three new ones make eleven.
        library.save(userModel("U4", "Four", "Kinetics"));
        library.save(userModel("U5", "Five", "Zeta"));
        std::vector<std::string> expected = builtInUsed;
        // A used built-in category keeps its fixed place; the user's own follow in order of first use.
        for (const char* category : {"User Defined", "Zeta", "Alpha"}) expected.push_back(category);
        QCOMPARE(library.categories(), expected);
    }

    void removing() {
        FitFunctionLibrary library;
        library.save(userModel("A", "One", "Power"));
        library.save(userModel("B", "Two", "Power"));
        // The id "A" is already there, so this replaces the first model and the list stays in the
        // order A, B, C.
        library.save(userModel("A", "One again", "Power"));
        library.save(userModel("C", "Three", "Power"));
        // Made after the four saves, so the counts below are of removals alone.
        QSignalSpy changed(&library, &FitFunctionLibrary::userFunctionsChanged);

        library.remove("B");
        QCOMPARE(ids(library.userFunctions()), (std::vector<std::string>{"A", "C"}));
        QCOMPARE(changed.count(), 1);

        // Built-in models cannot be removed, but the file is still rewritten and readers told.
        QVERIFY(QFile::remove(fixture.filePath(file)));
        library.remove("builtin.Gauss");
        QCOMPARE(ids(library.userFunctions()), (std::vector<std::string>{"A", "C"}));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(fixture.readFile(file).toStdString(), Coding::encode(library.userFunctions()));
        QVERIFY(library.functionNamed("builtin.Gauss").has_value());
    }

    // Assigning the whole list differs from saving a model: it changes only what is in memory. A
    // notice comes when the new list is unequal to the old, and a change in one field, here the
    // formula, is enough.
    void assigningTheListWritesNothingAndTellsOnlyChanges() {
        FitFunctionLibrary library;
        QSignalSpy changed(&library, &FitFunctionLibrary::userFunctionsChanged);
        const std::vector<CustomFitFunction> list{userModel("A", "One", "Power")};
        library.setUserFunctions(list);
        QCOMPARE(changed.count(), 1);
        library.setUserFunctions(list);
        QCOMPARE(changed.count(), 1);
        CustomFitFunction changedModel = list.front();
        changedModel.formula = "a*x";
        library.setUserFunctions({changedModel});
        QCOMPARE(changed.count(), 2);
        QVERIFY(fixture.entries().isEmpty());
    }

    void unreadableFileIsKept() {
        // One malformed model (its "builtIn" is missing) in an otherwise good file.
        std::vector<CustomFitFunction> stored{userModel("A", "One", "Power"), userModel("B", "Two", "Power")};
        Json json = Coding::write(stored);
        // Only the second model is damaged, yet the first is not loaded either: the file is
        // accepted as a whole or not at all.
        json[1].erase("builtIn");
        const QByteArray original = QByteArray::fromStdString(json.dump(2));
        fixture.writeFile(file, original);

        FitFunctionLibrary library;
        QVERIFY(library.userFunctions().empty());
        QVERIFY(!library.readProblem().isEmpty());
        QVERIFY(library.readProblem().contains(QStringLiteral("FitFunctions.json")));
        // Reading alone moves nothing aside. The file stays under its own name with its bytes
        // unchanged until something has to be written.
        QCOMPARE(fixture.entries(), QStringList{file});
        QCOMPARE(fixture.readFile(file), original);

        QSignalSpy problems(&library, &FitFunctionLibrary::problem);
        // This first write finds the unreadable file in its place. The old bytes end up under the
        // "-unreadable" name, and the new file holds this one model.
        const CustomFitFunction added = library.save(userModel("C", "Three", "Power"));
        QCOMPARE(problems.count(), 0);
        QCOMPARE(fixture.readFile(QStringLiteral("FitFunctions-unreadable.json")), original);
        FitFunctionLibrary restarted;
        QCOMPARE(restarted.userFunctions(), std::vector<CustomFitFunction>{added});
        QVERIFY(restarted.readProblem().isEmpty());
    }

    void failedWriteIsReportedAndTheChangeKept() {
        FitFunctionLibrary library;
        // Done after the library was made, so reading has found nothing wrong and the only failure
        // is the write, which cannot replace a folder with a file.
        QVERIFY(QDir().mkpath(fixture.filePath(file)));  // a folder in the file's place
        QSignalSpy problems(&library, &FitFunctionLibrary::problem);
        library.save(userModel("A", "One", "Power"));
        QCOMPARE(problems.count(), 1);
        // The first front() is the first emission and the second is its first argument, a message
        // that must name the file.
        QVERIFY(problems.front().front().toString().contains(QStringLiteral("FitFunctions.json")));
        // The model stays in memory although it could not be stored, so the user's work is not
        // lost for this session.
        QCOMPARE(library.userFunctions().size(), std::size_t(1));
    }
};

LUMETRAX_TEST_GUILESS_MAIN(FitFunctionLibraryTest)

}  // namespace fit_function_library_test

#include "FitFunctionLibraryTest.moc"
