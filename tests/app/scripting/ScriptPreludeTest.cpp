// The script prelude over the real natives: it loads without calling any native, print's text
// forms, console, the column statistics with empty cells and without numbers, the path
// functions, handles and their chaining, column references given as Column objects, an import
// that yields nothing raising an error, and globals that scripts may shadow.
#include <cmath>
#include <optional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "NativeScriptRunner.hpp"
#include "app/libraries/UserFolderFixture.hpp"
#include "app/scripting/ScriptNatives.hpp"
#include "app/scripting/ScriptPrelude.hpp"
#include "support/QtTestMain.hpp"

namespace script_prelude_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// "Infinity", "-Infinity" and "NaN" as JavaScript writes them; otherwise the number.
bool sameNumber(const QString& printed, double expected) {
    // NaN is handled first because it equals nothing, itself included, so the difference below
    // could never accept it.
    if (std::isnan(expected)) return printed == QLatin1String("NaN");
    // Infinity minus infinity is NaN, which would fail the tolerance test, so infinite values are
    // compared by their spelling and sign.
    if (std::isinf(expected)) return printed == QLatin1String(expected > 0 ? "Infinity" : "-Infinity");
    bool ok = false;
    const double value = printed.toDouble(&ok);
    // The tolerance is absolute up to 1 and relative above it: 1e-12 for an expected 0, about
    // 0.003 for 3e9 + 6. Text that is not a number leaves ok false and is rejected.
    return ok && std::abs(value - expected) <= 1e-12 * std::max(1.0, std::abs(expected));
}

}  // namespace

// Drives the prelude through scripts and checks both what they print and what they leave in the
// project. QtTest calls init() and cleanup() around each data row as well as each plain test, so
// scripts start with a fresh engine and project.
class ScriptPreludeTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;
    std::unique_ptr<NativeScriptRunner> runner;
    // Holds the files that the import tests write. It is deleted with its contents in cleanup().
    std::unique_ptr<QTemporaryDir> folder;

    // Runs the script; fails the test when the run ends with an error.
    QStringList printed(const QString& script) {
        const auto message = runner->run(script);
        if (message) qWarning().noquote() << "run failed:" << *message;
        // A failed run is turned into a single line starting with "run: ". The caller's comparison
        // then fails and shows the error message instead of an empty list.
        return message ? QStringList{"run: " + *message} : runner->outputs();
    }
    // Gives direct access to the stored worksheet, for facts that the script's handles do not
    // print. An index past the end throws.
    const Worksheet& sheet(std::size_t index) const { return runner->state().project().worksheets.at(index); }

private slots:
    void initTestCase() { fixture.setUpProgram("ScriptPreludeTest"); }
    void init() {
        fixture.setUpTest();
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        // Built anew for each test, so names, sheets and counters such as Book1 start from the
        // same point.
        runner = std::make_unique<NativeScriptRunner>();
    }
    void cleanup() {
        runner.reset();
        folder.reset();
    }

    // The prelude is strict code that only defines: an engine whose natives count their calls
    // sees none while the prelude is evaluated, and nothing is logged.
    void loadsWithoutNativeCalls() {
        // The directive has to come first, because JavaScript ignores "use strict" after another
        // statement.
        QVERIFY(ScriptPrelude::text().starts_with("\"use strict\";"));
        // Set before the engine is built: a matching warning from then on fails this test. Without
        // it an error in the prelude would only show up in the log.
        QTest::failOnWarning(QRegularExpression("prelude error"));
        int calls = 0;
        // Has the form of the engine's native factory but ignores the emitter. It registers a stub
        // under each real native name, so a call from the prelude would be counted rather than
        // fail as unknown.
        const auto counting = [&calls](const ScriptEngine::Emitter&) {
            std::vector<ScriptEngine::Native> natives;
            for (std::string_view name : ScriptNatives::names())
                natives.push_back({std::string(name), [&calls](const NativeArguments&, AppState&) {
                                       ++calls;
                                       return std::optional<ScriptValue>();
                                   }});
            return natives;
        };
        // Declared before the engine, which is given its address, so the state is destroyed after
        // it. The counter above outlives both for the same reason.
        AppState state;
        // The constructor is given the prelude's text, and no script is run on this engine, so the
        // count below covers the prelude alone.
        ScriptEngine engine(&state, counting, ScriptPrelude::text());
        QCOMPARE(calls, 0);

        // This part uses the runner with the real natives. typeof yields "undefined" for an
        // unknown name instead of throwing, so a missing global appears as one differing entry in
        // the list. Classes report "function", and project is the one plain object.
        QCOMPARE(runner->evaluate("[typeof print, typeof console.log, typeof alert, typeof wks, typeof graph, "
                                  "typeof newSheet, typeof importFile, typeof importFiles, typeof listFiles, "
                                  "typeof readText, typeof writeText, typeof newFolder, typeof setFolder, "
                                  "typeof newLayout, typeof fitFunctions, typeof basename, typeof stem, "
                                  "typeof dirname, typeof project, typeof Column, typeof Sheet, typeof Graph, "
                                  "typeof Folder]"),
                 QString("[\"function\",\"function\",\"function\",\"function\",\"function\",\"function\","
                         "\"function\",\"function\",\"function\",\"function\",\"function\",\"function\","
                         "\"function\",\"function\",\"function\",\"function\",\"function\",\"function\","
                         "\"object\",\"function\",\"function\",\"function\",\"function\"]"));
    }

    // Each row holds a script and the single line it must print. Line breaks inside that line come
    // from the indented JSON.
    void printFormatting_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("output");
        // print without arguments still produces one line, an empty one, and not zero lines.
        QTest::newRow("nothing") << "print()"
                                 << "";
        // Arguments are joined by one blank. Texts appear without quotes at the top level, while
        // arrays are written as JSON with one blank of indentation.
        QTest::newRow("number, text, array") << "print(1, 'a', [1, 2])"
                                             << "1 a [\n 1,\n 2\n]";
        // JSON has no NaN, so inside an object it becomes null. As a plain argument it keeps its
        // name, as the next row shows.
        QTest::newRow("NaN inside an object") << "print({x: NaN, s: 't'})"
                                              << "{\n \"x\": null,\n \"s\": \"t\"\n}";
        // Plain values follow JavaScript's own conversion to text, which drops the sign of -0 and
        // writes 1e21 with a plus sign.
        QTest::newRow("plain values") << "print(null, undefined, true, 2.5, -0, 1e21, NaN)"
                                      << "null undefined true 2.5 0 1e+21 NaN";
        QTest::newRow("nested, one blank per level") << "print([[1], {a: []}])"
                                                     << "[\n [\n  1\n ],\n {\n  \"a\": []\n }\n]";
        QTest::newRow("empty array and object") << "print([], {})"
                                                << "[] {}";
        QTest::newRow("console.log") << "console.log('x', [2])"
                                     << "x [\n 2\n]";
        QTest::newRow("console.error") << "console.error('e')"
                                       << "e";
        // A handle prints as the fields it stores, here just the id. No sheet called S exists in
        // the project, so creating and printing a handle needs no lookup.
        QTest::newRow("handle") << "print(new Sheet('S'))"
                                << "{\n \"id\": \"S\"\n}";
        // A column handle keeps its sheet's handle and the reference it was given; name, values
        // and the like are not stored in it.
        QTest::newRow("column handle") << "print(new Column(new Sheet('S'), 'B'))"
                                       << "{\n \"sheet\": {\n  \"id\": \"S\"\n },\n \"ref\": \"B\"\n}";
    }
    void printFormatting() {
        QFETCH(QString, script);
        QFETCH(QString, output);
        // The whole output is compared as a list with one entry, so a print that was split into
        // several lines would fail.
        QCOMPARE(printed(script), QStringList{output});
    }

    // The statistics use the numeric cells only. For [2, null, 4, null, 9] the sum is 15 over 3
    // numbers, the mean 5, and the deviation sqrt((9 + 1 + 16) / 2), about 3.606. The length is
    // still 5, because the empty cells lie before a filled one.
    void columnStatistics_data() {
        QTest::addColumn<QString>("values");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("sum");
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("sd");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("count");
        const double inf = INFINITY;
        const double nan = NAN;
        // Sample standard deviations worked out by hand: deviations -3, -1, 4 from 5.
        QTest::newRow("empty cells") << "[2, null, 4, null, 9]" << 2.0 << 9.0 << 15.0 << 5.0 << std::sqrt(26.0 / 2) << 5
                                     << 3;
        // Without numbers, min and max are the infinities that an empty search starts from, and
        // the mean is NaN. The length is 0 here, so empty cells with nothing after them do not
        // count.
        QTest::newRow("no numbers") << "[null, null]" << inf << -inf << 0.0 << nan << nan << 0 << 0;
        // Texts count towards the length but not as numbers, hence 2 and 0.
        QTest::newRow("only texts") << "['n/a', 'x']" << inf << -inf << 0.0 << nan << nan << 2 << 0;
        QTest::newRow("no cells") << "[]" << inf << -inf << 0.0 << nan << nan << 0 << 0;
        // The sample deviation divides by n - 1, which is 0 for a single number, so the result is
        // NaN and not 0.
        QTest::newRow("one number") << "[7]" << 7.0 << 7.0 << 7.0 << 7.0 << nan << 1 << 1;
        // The text is skipped: the mean is (-1.5 + 3) / 2 = 0.75, both deviations are 2.25 in
        // size, and the result is sqrt(10.125 / 1), about 3.182.
        QTest::newRow("text cell") << "['a', -1.5, 3]" << -1.5 << 3.0 << 1.5 << 0.75 << std::sqrt(2 * 2.25 * 2.25) << 3
                                   << 2;
        // The deviations are -1, 0 and 1, which gives exactly 1. A formula that subtracts sums of
        // squares would fail here: those are near 3e18, where neighbouring doubles lie 512 apart.
        QTest::newRow("large offset") << "[1e9 + 1, 1e9 + 2, 1e9 + 3]" << 1e9 + 1 << 1e9 + 3 << 3e9 + 6 << 1e9 + 2
                                      << 1.0 << 3 << 3;
    }
    void columnStatistics() {
        QFETCH(QString, values);
        // The values are written to column B and read back through the same handle, so the row
        // also covers storing numbers, texts and empty cells.
        const QStringList lines = printed("const c = wks().col('B'); c.values = " + values +
                                          "; print(c.min, c.max, c.sum, c.mean, c.sd, c.length, c.numbers.length)");
        QCOMPARE(lines.size(), 1);
        const QStringList fields = lines.front().split(' ');
        // Makes sure that the seven fields exist before they are indexed. None of the printed
        // values contains a blank, so splitting at blanks is unambiguous.
        QCOMPARE(fields.size(), 7);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, sum);
        QFETCH(double, mean);
        QFETCH(double, sd);
        QFETCH(int, length);
        QFETCH(int, count);
        QVERIFY2(sameNumber(fields[0], min), qPrintable(fields[0]));
        QVERIFY2(sameNumber(fields[1], max), qPrintable(fields[1]));
        QVERIFY2(sameNumber(fields[2], sum), qPrintable(fields[2]));
        QVERIFY2(sameNumber(fields[3], mean), qPrintable(fields[3]));
        QVERIFY2(sameNumber(fields[4], sd), qPrintable(fields[4]));
        QCOMPARE(fields[5].toInt(), length);
        QCOMPARE(fields[6].toInt(), count);
    }

    // The path column holds a JavaScript expression, quotes included, so a row can also pass
    // something that is not text.
    void pathFunctions_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("parts");  // basename, stem, dirname as JSON
        QTest::newRow("relative") << "'a/b/c.csv'"
                                  << R"(["c.csv","c","a/b"])";
        // Without a slash the folder part is empty, not a dot.
        QTest::newRow("no folder") << "'c.csv'"
                                   << R"(["c.csv","c",""])";
        // Only the last extension is cut, so x.tar.gz keeps .tar in its stem.
        QTest::newRow("last extension only") << "'d/x.tar.gz'"
                                             << R"(["x.tar.gz","x.tar","d"])";
        // The leading dot counts as the start of an extension, which leaves an empty stem. The ~
        // is passed through without being expanded.
        QTest::newRow("only a leading dot") << "'~/.profile'"
                                            << R"([".profile","","~"])";
        QTest::newRow("absolute") << "'/data/run 1/s.txt'"
                                  << R"(["s.txt","s","/data/run 1"])";
        // After a trailing slash nothing is left for the name, so name and stem are empty and the
        // rest is the folder.
        QTest::newRow("trailing slash") << "'dir/'"
                                        << R"(["","","dir"])";
        QTest::newRow("no extension") << "'a/README'"
                                      << R"(["README","README","a"])";
        // The number is converted to text first and then treated as a name without a folder.
        QTest::newRow("number") << "42"
                                << R"(["42","42",""])";
        // The raw C++ string passes two backslashes to JavaScript, which reads them as one. The
        // JSON result doubles it again, so the expected text shows two.
        QTest::newRow("backslashes are no separators") << R"('a\\b.c')"
                                                       << R"(["a\\b.c","a\\b",""])";
    }
    void pathFunctions() {
        QFETCH(QString, path);
        QFETCH(QString, parts);
        QCOMPARE(runner->evaluate("[basename(" + path + "), stem(" + path + "), dirname(" + path + ")]"), parts);
    }

    // A file without numbers gives no worksheet: the error reaches the script, which may catch it.
    void importYieldingNothingRaises() {
        const QString path = folder->filePath("words.csv");
        {
            // The inner block ends the life of the file object, so the content is written and
            // closed before the script opens it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("name,kind\nalpha,beta\ngamma,delta\n");
        }
        const std::size_t before = runner->state().project().worksheets.size();
        // Both import functions run through the same try block. A call that did not raise an error
        // would print "imported" and fail the checks on the lines below.
        const QStringList lines = printed(
            "for (const f of [importFile, importFiles]) {"
            "  try { f('" +
            path +
            "'); print('imported'); }"
            "  catch (e) { print('error: ' + e.message); } }");
        QCOMPARE(lines.size(), 2);
        for (const QString& line : lines) {
            QVERIFY2(line.startsWith("error: "), qPrintable(line));
            QVERIFY2(line.contains("words.csv"), qPrintable(line));
        }
        // The failed imports must not leave an empty worksheet behind.
        QCOMPARE(runner->state().project().worksheets.size(), before);
        // Uncaught, it ends the run with the message and the line.
        const auto message = runner->run("\nimportFile('" + path + "');");
        QVERIFY(message);
        QVERIFY2(message->endsWith("  (line 2)"), qPrintable(*message));
    }

    void importOfDataGivesSheets() {
        const QString path = folder->filePath("data.csv");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x,y\n1,10\n2,20\n3,30\n");
        }
        // The header line is not counted as a row, so three rows remain. A CSV file holds one
        // table, so importFiles returns a list of one sheet.
        QCOMPARE(printed("const s = importFile('" + path +
                         "'); print(s.rows, s.col(2).values.join(','));"
                         "print(importFiles('" +
                         path + "').length)"),
                 QStringList({"3 10,20,30", "1"}));
    }

    // The sheet's handle, its columns and their properties, read anew at every access.
    void sheetAndColumnHandles() {
        // The handle s keeps working after the sheet is renamed, and its columns can be given by
        // position, long name or another handle. The role is set as yErr but reads back as yError,
        // and B then no longer counts as a y column. With auto: false no formula is kept; with the
        // default, changing C recalculates E from 40,50 to 10,10.
        const QStringList lines = printed(
            "const s = wks(); const t = wks(undefined);"
            "print(s.id === t.id, s.id === wks(null).id, s.name, String(s));"
            "s.name = 'Data'; print(s.name);"
            "const b = s.col(2); b.values = [1, 2, 3]; b.longName = 'Signal'; b.units = 'mV'; b.comments = 'raw';"
            "print(b.name, b.longName, b.units, b.comments, b.role, String(b), s.rows, b.length);"
            "b.role = 'yErr'; print(s.col('Signal').role, s.col(b).name, s.yColumns.length, s.columns.length);"
            "const c = s.addCol({longName: 'Extra', values: [4, 5]}); print(c.name, c.values.join(','));"
            "const d = s.setValues(null, 'col(A)*0+2', {longName: 'Two', auto: false});"
            "print(d.name, d.longName, d.formula, s.columns.map(String).join(' '));"
            "const e = s.setValues(null, 'col(C)*10', {longName: 'Auto'}); print(e.formula);"
            "c.values = [1, 1]; print(e.values.join(','));"
            "s.deleteCol(c); print(s.columns.map((x) => x.name).join(''));");
        // The last entry shows that deleting C does not rename the later columns: D and E keep
        // their letters.
        QCOMPARE(lines,
                 QStringList({"true true Book1 Sheet Book1", "Data", "B Signal mV raw y Data!B 3 3", "yError B 0 2",
                              "C 4,5", "D Two null Data!A Data!B Data!C Data!D", "col(C)*10", "10,10", "ABDE"}));
    }

    // Every method that changes something returns its own handle.
    void chaining() {
        // The === operator compares object identity, so a method that returned a new handle to the
        // same sheet, graph or folder would print false.
        QCOMPARE(printed("const s = wks(); const b = s.col('B'); b.values = [3, 1, 2];"
                         "s.col('A').values = [1, 2, 3];"
                         "print(s.sort('B') === s, s.sort('B', false) === s, b.mask(2) === b,"
                         "      b.unmask([2]) === b, b.maskWhere('col(B) > 2') === b, s.show() === s);"
                         "const g = s.plot(b);"
                         "print(g.set({title: 'T'}) === g, g.rescale() === g, g.add(s, 'B', 'scatter') === g,"
                         "      g.show() === g);"
                         "const f = newFolder('F'); print(f.activate() === f, f.show() === f, s.moveTo(f) === s,"
                         "      g.moveTo(f) === g);"),
                 QStringList({"true true true true true true", "true true true true", "true true true true"}));
    }

    // Sorting, masks (rows counted from 1, one row wrapped in a list) and plots of a single column.
    void rowsAndPlots() {
        // Sorting by B moves whole rows: 40, 10, 30, 20 becomes 10, 20, 30, 40, and the values of
        // A follow as 2, 4, 3, 1.
        QCOMPARE(printed("const s = wks(); s.col('A').values = [1, 2, 3, 4]; s.col('B').values = [40, 10, 30, 20];"
                         "s.sort(s.col('B')); print(s.col('A').values.join(','));"
                         "s.col('B').mask(3);"
                         "const g = s.plot(s.col('B'), 'scatter'); print(g.name, String(g));"
                         "print(project.graphs.length, project.graphs[0].id === g.id, project.sheets[0].id === s.id)"),
                 QStringList({"2,4,3,1", "Graph1 Graph Graph1", "1 true true"}));
        const Worksheet& data = sheet(0);
        // The script masked row 3, counted from 1, and the stored index is 2, counted from 0. The
        // bare number was accepted like a list with one entry.
        QCOMPARE(data.columns[1].masked, std::optional<std::vector<std::int64_t>>(std::vector<std::int64_t>{2}));
        const Graph& graph = runner->state().project().graphs.at(0);
        QCOMPARE(graph.plots.size(), std::size_t(1));
        QCOMPARE(graph.plots[0].kind, PlotKind::scatter);
        QCOMPARE(graph.plots[0].yColumnID, data.columns[1].id);
    }

    // fit's own model argument wins over a "model" key of the options.
    void fitModelWins() {
        QString values;
        QString xs;
        for (int i = 0; i <= 60; ++i) {
            const double x = i * 0.1;
            xs += QString::number(x) + ",";
            // A Gaussian of height 5 around 3 on an offset of 1, written with 17 digits to keep it
            // exact. The comma after the last number is harmless, since JavaScript ignores one
            // trailing comma in an array.
            values += QString::number(1 + 5 * std::exp(-(x - 3) * (x - 3) / (2 * 0.4 * 0.4)), 'g', 17) + ",";
        }
        const QStringList lines =
            printed("const s = wks(); s.col('A').values = [" + xs + "]; s.col('B').values = [" + values +
                    "]; const r = s.fit('B', 'Gauss', {model: 'linear'});"
                    "print(Object.keys(r.params).sort().join(','), r.params.xc.toFixed(3))");
        // The parameter names show which model was fitted: a straight line has no centre xc. The
        // value 3.000 confirms that the fit converged on the data's centre.
        QCOMPARE(lines, QStringList{"A,w,xc,y0 3.000"});
    }

    void foldersAndMessages() {
        // New sheets go into the folder chosen by setFolder. Calling it without an argument
        // returns to the top level, so the second sheet lands outside. It is named Book2 because a
        // fresh project already has Book1.
        QCOMPARE(
            printed("const f = newFolder('Runs'); const sub = f.folder('Day 1'); const top = newFolder('Top', null);"
                    "setFolder(sub); const s = newSheet('In sub'); setFolder(); const t = newSheet();"
                    "print(typeof f.id, typeof sub.id, s.name, t.name); alert({a: 1});"),
            QStringList({"string string In sub Book2"}));
        const Project& project = runner->state().project();
        QVERIFY(project.folders);
        // Runs, Day 1 and Top.
        QCOMPARE(project.folders->size(), std::size_t(3));
        const Worksheet* inSub = nullptr;
        const Worksheet* outside = nullptr;
        for (const Worksheet& w : project.worksheets) {
            if (w.name == "In sub") inSub = &w;
            if (w.name == "Book2") outside = &w;
        }
        // Both pointers are checked before use; the loop leaves one null if its sheet was not
        // created.
        QVERIFY(inSub && outside);
        QVERIFY(inSub->folderID.has_value());
        // The path lists the parent first, which shows that Day 1 was created inside Runs and not
        // beside it.
        QCOMPARE(project.folderPath(inSub->folderID), std::string("Runs / Day 1"));
        QVERIFY(!outside->folderID.has_value());
        // alert converts its argument with JavaScript's plain text conversion, not with the JSON
        // form that print uses, and the text goes to the program's message instead of the printed
        // lines.
        QCOMPARE(runner->state().message(), std::optional<QString>("[object Object]"));
    }

    // Misuse that JavaScript itself rejects: null where a column's name is read, and a layout
    // given something other than a list.
    void misuseRaisesJavaScriptErrors_data() {
        // The rows hold one call each, without a semicolon, because the test builds the
        // surrounding script.
        QTest::addColumn<QString>("script");
        QTest::newRow("sort by null") << "wks().sort(null)";
        QTest::newRow("plot of null") << "wks().plot(null)";
        QTest::newRow("layout of a number") << "newLayout(5)";
    }
    void misuseRaisesJavaScriptErrors() {
        QFETCH(QString, script);
        // Raised inside the prelude, reported at the script's line that called it.
        const auto message = runner->run("let a = 1;\n\n" + script + ";\nprint('never');");
        QVERIFY(message);
        QVERIFY2(message->contains("TypeError"), qPrintable(*message));
        QVERIFY2(message->endsWith("  (line 3)"), qPrintable(*message));
    }

    // The prelude's names stay for later runs; a script may shadow them inside its own run.
    void globalsPersistAndMayBeShadowed() {
        // The script's print is its own function here, so it calls the native __lx.print directly.
        // The prefix "own" proves that the shadowing version ran.
        QCOMPARE(printed("const wks = 5; const print = (x) => __lx.print('own ' + x); print(wks);"),
                 QStringList{"own 5"});
        // In the next run wks is the prelude's function again, so the constant from the first run
        // did not outlive it.
        QCOMPARE(printed("print(typeof wks)"), QStringList{"function"});
    }
};

LUMETRAX_TEST_MAIN(ScriptPreludeTest)

}  // namespace script_prelude_test

#include "ScriptPreludeTest.moc"
