// Row, worksheet-operation, folder, selection and project natives run from scripts through the
// real engine: masks, conditions, sorting, extraction, gridding, folders, moves, selection and
// saving, with their error sentences and one undo step per call.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "NativeScriptRunner.hpp"
#include "app/libraries/UserFolderFixture.hpp"
#include "core/model/ProjectFile.hpp"
#include "support/QtTestMain.hpp"

namespace row_and_folder_natives_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Takes the vector by value so that a braced list such as {1, 2, 3} turns into optional numbers,
// which are then moved into the Cells.
Cells cells(std::vector<std::optional<double>> values) {
    return Cells(std::move(values));
}

using Rows = std::vector<std::int64_t>;

}  // namespace

// Each test works on a new engine, a new temporary folder and the small Book1 that init()
// prepares. A test runs script text through the runner, then reads the result from the project
// state and counts undo steps against a baseline. The _data functions feed the test of the same
// name, and init() and cleanup() run around each of their rows, so no row sees changes of another.
class RowAndFolderNativesTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;
    // Held by pointer so that init() can build a new engine for each test and cleanup() can end it
    // before the folder goes.
    std::unique_ptr<NativeScriptRunner> runner;
    std::unique_ptr<QTemporaryDir> folder;
    // Undo steps that were there before the calls under test. A test that changes the project
    // itself first must set this again, or its own preparation may be counted as a step of the
    // native call.
    std::size_t baseSteps = 0;

    AppState& state() { return runner->state(); }
    // The difference is unsigned: should the undo count fall below the baseline, the result wraps
    // to a huge number, so take it before any undo().
    std::size_t steps() const { return runner->undoSteps() - baseSteps; }
    // Looks the worksheet up in the current project at each use, so a check after a native call
    // sees that call's result. Index 0 is Book1; natives that add a worksheet put it behind.
    const Worksheet& sheet(std::size_t i = 0) { return state().project().worksheets.at(i); }
    const Column& column(std::size_t c, std::size_t s = 0) { return sheet(s).columns.at(c); }
    // Rows of the mask counted from 0, by default for column B. No value means that the column has
    // no mask at all, which the tests keep apart from an empty list.
    std::optional<Rows> masked(std::size_t c = 1) { return column(c).masked; }
    // Puts single quotes around the text without escaping anything, so it suits ids, file paths
    // and plain words but not a text with a quote or a backslash in it.
    QString js(const std::string& text) { return "'" + QString::fromStdString(text) + "'"; }

    // Book1: A = 1, 2, 3 (x), B = 10, 20, 30 (y), clean.
    void setUpBook() {
        // Setting the data goes through the document's own update, so it may dirty the document
        // and add to the undo history; the lines below take care of both.
        state().updateProject([](Project& p) {
            p.worksheets[0].columns[0].values = cells({1, 2, 3});
            p.worksheets[0].columns[1].values = cells({10, 20, 30});
        });
        // Gives the document a file inside the temporary folder and makes it clean, so that a
        // later isDirty() tells about the script alone.
        state().markSaved(QUrl::fromLocalFile(folder->filePath("doc.lumetrax")));
        // Lets events queued by the update run before the baseline is read, so that nothing still
        // pending is counted later as a step of the test.
        QCoreApplication::processEvents();
        baseSteps = runner->undoSteps();
    }

private slots:
    void initTestCase() { fixture.setUpProgram("RowAndFolderNativesTest"); }
    // The order matters: setUpBook() needs both the folder, for the document's path, and the
    // runner, for its state.
    void init() {
        fixture.setUpTest();
        folder = std::make_unique<QTemporaryDir>();
        runner = std::make_unique<NativeScriptRunner>();
        setUpBook();
    }
    // The engine goes first, while the folder that holds its document's file still exists.
    void cleanup() {
        runner.reset();
        folder.reset();
    }

    // Scripts count rows from 1 and the mask stores them from 0, sorted and without repeats: [3,
    // 1, 3] becomes {0, 2}. Entries that name no row are skipped without an error.
    void maskListedRows_data() {
        QTest::addColumn<QString>("calls");
        QTest::addColumn<std::optional<Rows>>("expected");
        QTest::addColumn<int>("undoSteps");
        QTest::newRow("rows from 1") << "__lx.mask(null, 'B', [1, 3])" << std::optional<Rows>(Rows{0, 2}) << 1;
        // The second call asks for rows that are already masked, so it changes nothing and adds no
        // undo step: two calls, one step.
        QTest::newRow("twice") << "__lx.mask(null, 'B', [3, 1, 3]); __lx.mask(null, 'B', [1, 3])"
                               << std::optional<Rows>(Rows{0, 2}) << 1;
        QTest::newRow("zero and negative") << "__lx.mask(null, 'B', [0, -2])" << std::optional<Rows>() << 0;
        // The list is not cut to the column's length. B has three values, yet row 7 is stored as
        // index 6.
        QTest::newRow("beyond the column") << "__lx.mask(null, 'B', [7])" << std::optional<Rows>(Rows{6}) << 1;
        // The fraction is dropped, not rounded: 2.9 becomes row 2, which is index 1.
        QTest::newRow("fraction") << "__lx.mask(null, 'B', [2.9])" << std::optional<Rows>(Rows{1}) << 1;
        // A text is not turned into a number, even where it reads as one.
        QTest::newRow("text") << "__lx.mask(null, 'B', ['3'])" << std::optional<Rows>() << 0;
        // These values have no usable row number, and one of them must not spoil the rest of the
        // list: only 2 is left, stored as index 1.
        QTest::newRow("not finite or too large")
            << "__lx.mask(null, 'B', [NaN, Infinity, -Infinity, 1e300, -1e300, 2])" << std::optional<Rows>(Rows{1})
            << 1;
        // Taking out the last masked row leaves no mask rather than an empty one. The order of the
        // listed rows plays no part.
        QTest::newRow("unmask all") << "__lx.mask(null, 'B', [1, 2, 3]); __lx.mask(null, 'B', [3, 1, 2], true)"
                                    << std::optional<Rows>() << 2;
        // The number 1 counts as true for the flag. Row 2 leaves {0, 1, 2}, the huge number is
        // skipped, and {0, 2} stays.
        QTest::newRow("unmask some") << "__lx.mask(null, 'B', [1, 2, 3]); __lx.mask(null, 'B', [2, 1e300], 1)"
                                     << std::optional<Rows>(Rows{0, 2}) << 2;
        QTest::newRow("unmask nothing masked") << "__lx.mask(null, 'B', [1], true)" << std::optional<Rows>() << 0;
        // A text flag is not taken as true, so the call masks instead of unmasking.
        QTest::newRow("flag of another type") << "__lx.mask(null, 'B', [1], 'yes')" << std::optional<Rows>(Rows{0})
                                              << 1;
    }
    void maskListedRows() {
        QFETCH(QString, calls);
        QFETCH(std::optional<Rows>, expected);
        QFETCH(int, undoSteps);
        // run() gives back an error text, so no value means that the script ended without one.
        QCOMPARE(runner->run(calls), std::optional<QString>());
        QCOMPARE(masked(), expected);
        QCOMPARE(steps(), std::size_t(undoSteps));
        // Holds for the rows without an undo step too: a call that leaves the mask as it was still
        // marks the document as changed.
        QVERIFY(state().isDirty());
    }

    // An empty error text stands for a script that must succeed. Otherwise it is the start of the
    // expected message, because the remainder may depend on the formula parser.
    void maskWhere_data() {
        QTest::addColumn<QString>("calls");
        QTest::addColumn<std::optional<Rows>>("expected");
        QTest::addColumn<QString>("error");
        // Leaving the condition out masks nothing; it does not mean every row.
        QTest::newRow("no condition") << "__lx.maskWhere(null, 'B')" << std::optional<Rows>() << "";
        QTest::newRow("condition") << "__lx.maskWhere(null, 'B', 'col(B) > 15')" << std::optional<Rows>(Rows{1, 2})
                                   << "";
        // The condition '1' is true for all three rows. The second call then unmasks those where A
        // is 1 or 2, which leaves index 2.
        QTest::newRow("unmask") << "__lx.maskWhere(null, 'B', '1'); __lx.maskWhere(null, 'B', 'col(A) < 3', true)"
                                << std::optional<Rows>(Rows{2}) << "";
        // A fault inside the condition gets its own prefix, while an unknown target column, in the
        // next row, is reported by a sentence without it.
        QTest::newRow("missing column") << "__lx.maskWhere(null, 'B', 'col(Z) > 1')" << std::optional<Rows>()
                                        << "Condition error: ";
        QTest::newRow("unknown target column") << "__lx.maskWhere(null, 'Q', '1')" << std::optional<Rows>()
                                               << "No column “Q” in “Book1”";
    }
    void maskWhere() {
        QFETCH(QString, calls);
        QFETCH(std::optional<Rows>, expected);
        QFETCH(QString, error);
        // The function wrapper lets several statements yield one value. 'ok' is reached only when
        // none of them threw, and evaluate() returns it with its JSON quotes.
        const QString got = runner->evaluate("(() => { " + calls + "; return 'ok' })()");
        if (error.isEmpty())
            QCOMPARE(got, QString("\"ok\""));
        else
            QVERIFY2(got.startsWith("error: " + error), qPrintable(got));
        QCOMPARE(masked(), expected);
        // A failed call must not leave an undo step that would undo nothing.
        if (!error.isEmpty()) QCOMPARE(steps(), std::size_t{0});
    }

    void sortSheet() {
        state().updateProject([](Project& p) { p.worksheets[0].columns[1].values = cells({20, 30, 10}); });
        // The unsorted data was set through an update as well, so the baseline is taken again.
        baseSteps = runner->undoSteps();
        QVERIFY(!runner->run("__lx.sortSheet(null, 'B')"));
        // Whole rows move together. B = 20, 30, 10 sorts to 10, 20, 30, and A = 1, 2, 3 follows it
        // as 3, 1, 2.
        QCOMPARE(column(1).values.vector(), (std::vector<std::optional<double>>{10, 20, 30}));
        QCOMPARE(column(0).values.vector(), (std::vector<std::optional<double>>{3, 1, 2}));
        // A column may be given by its number from 1, so 2 is B, and a third argument of 0 turns
        // the order to descending.
        QVERIFY(!runner->run("__lx.sortSheet('Book1', 2, 0)"));
        QCOMPARE(column(1).values.vector(), (std::vector<std::optional<double>>{30, 20, 10}));
        QCOMPARE(column(0).values.vector(), (std::vector<std::optional<double>>{2, 1, 3}));
        QCOMPARE(steps(), std::size_t{2});
        // Each sort is a step of its own: one undo brings back the ascending order, not the data
        // from before both sorts.
        state().undo();
        QCOMPARE(column(1).values.vector(), (std::vector<std::optional<double>>{10, 20, 30}));
    }

    void extract() {
        // Kept to show further down that extracting leaves the selection on the source worksheet.
        const Uuid selected = sheet().id;
        const QString first = runner->evaluate("__lx.extract(null)");
        QCOMPARE(first, QString::fromStdString('"' + sheet(1).id.string() + '"'));
        QCOMPARE(sheet(1).name, std::string("Book1_1"));
        // Without a condition all three rows are copied, unlike maskWhere, where no condition
        // touches nothing.
        QCOMPARE(sheet(1).columns[1].values.size(), std::size_t{3});
        // The result still has its quotes, so it can be put straight into the next script as a
        // text literal.
        QCOMPARE(runner->evaluate("__lx.sheetInfo(" + first + ").rows"), QString("3"));
        // A > 1 holds for the second and third row, so B keeps 20 and 30, closed up without a gap.
        QVERIFY(!runner->run("__lx.extract('Book1', 'col(A) > 1')"));
        QCOMPARE(sheet(2).name, std::string("Book1_2"));
        QCOMPARE(sheet(2).columns[1].values.vector(), (std::vector<std::optional<double>>{20, 30}));
        QCOMPARE(steps(), std::size_t{2});
        QCOMPARE(state().selection(), std::optional<SidebarItem>(sidebar::Worksheet{selected}));
        const QString bad = runner->evaluate("__lx.extract(null, '1+')");
        // Here the parser's message comes without the "Condition" prefix that maskWhere uses.
        // "error: " has 7 characters, so a length above 8 makes sure that some message follows.
        QVERIFY2(bad.startsWith("error: ") && !bad.startsWith("error: Condition") && bad.size() > 8, qPrintable(bad));
        QCOMPARE(state().project().worksheets.size(), std::size_t{3});
        QCOMPARE(steps(), std::size_t{2});
    }

    // The matrix has one X column and one column for each node along Y, so the count is ny + 1;
    // for the 3 × 3 lattice that is 4. Rows that expect an error have 0 there, which the test does
    // not read.
    void toMatrix_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("result");  // "id" for a new matrix's id
        QTest::addColumn<int>("matrixColumns");
        QTest::newRow("regular lattice, method in capitals") << "__lx.toMatrix(null, ['A', 'B', 'C'], {method: 'REGULAR'})"
                                                             << "id" << 4;
        // The fraction of nx is accepted without an error. The column count depends on ny alone: 5
        // + 1 = 6.
        QTest::newRow("fraction of nodes") << "__lx.toMatrix(null, [1, 2, 3], {method: 'average', nx: 30.7, ny: 5})"
                                           << "id" << 6;
        // NaN for nx is no error; ny = 4 still gives 5 columns.
        QTest::newRow("node count not finite") << "__lx.toMatrix(null, [1, 2, 3], {method: 'idw', nx: NaN, ny: 4})"
                                               << "id" << 5;
        // A finite count over the limit is refused, not lowered to 1000, and the message writes
        // the number out in full.
        QTest::newRow("node count too large")
            << "__lx.toMatrix(null, [1, 2, 3], {nx: 1e12})"
            << "error: toMatrix takes at most 1000 grid nodes along X and along Y (nx is 1000000000000)" << 0;
        // Infinity is not refused as 1e12 is, but treated as a count that was not given: 60 nodes
        // along Y and the X column make 61.
        QTest::newRow("node count infinite") << "__lx.toMatrix(null, [1, 2, 3], {method: 'bin', ny: Infinity, nx: 3})"
                                             << "id" << 61;
        // The number of columns is checked before their names, so the unknown Z is not what the
        // message complains about.
        QTest::newRow("two columns") << "__lx.toMatrix(null, ['A', 'Z'])"
                                     << "error: toMatrix needs [x, y, z] columns" << 0;
        QTest::newRow("unknown column") << "__lx.toMatrix(null, ['A', 'B', 'Z'])"
                                        << "error: No column “Z” in “Book1”" << 0;
        QTest::newRow("too few nodes") << "__lx.toMatrix(null, [1, 2, 3], {nx: 1})"
                                       << "error: Gridding failed" << 0;
        // A plot kind that is not known is ignored: the matrix is still made and selected, and no
        // error is raised.
        QTest::newRow("unknown plot kind") << "__lx.toMatrix(null, [1, 2, 3], {method: 'regular', plot: 'pie'})"
                                           << "id" << 4;
    }
    void toMatrix() {
        QFETCH(QString, call);
        QFETCH(QString, result);
        QFETCH(int, matrixColumns);
        // A 3 × 3 lattice, z = x + 10 y.
        state().updateProject([](Project& p) {
            Worksheet& w = p.worksheets[0];
            // X runs fastest: each value of Y in the second column covers three rows here.
            w.columns[0].values = cells({0, 1, 2, 0, 1, 2, 0, 1, 2});
            // The units of X must reach the matrix's first column and those of Z, "nm", its value
            // columns.
            w.columns[0].units = "mm";
            w.columns[1].values = cells({0, 0, 0, 1, 1, 1, 2, 2, 2});
            w.appendColumn(ColumnRole::y, "Height", "nm", cells({0, 1, 2, 10, 11, 12, 20, 21, 22}));
        });
        // Taken after the lattice is set, so that the one step counted below belongs to the call.
        baseSteps = runner->undoSteps();
        const QString got = runner->evaluate(call);
        // A refused call must leave the project as it was: no second worksheet and no undo step.
        if (result != "id") {
            QCOMPARE(got, result);
            QCOMPARE(state().project().worksheets.size(), std::size_t{1});
            QCOMPARE(steps(), std::size_t{0});
            return;
        }
        QCOMPARE(state().project().worksheets.size(), std::size_t{2});
        const Worksheet& matrix = sheet(1);
        QCOMPARE(got, QString::fromStdString('"' + matrix.id.string() + '"'));
        QCOMPARE(matrix.name, std::string("Matrix1"));
        QCOMPARE(matrix.columns.size(), std::size_t(matrixColumns));
        QCOMPARE(matrix.columns[0].units, std::string("mm"));
        QCOMPARE(matrix.columns[1].units, std::string("nm"));
        // Unlike extract, this native moves the selection to the worksheet it makes.
        QCOMPARE(state().selection(), std::optional<SidebarItem>(sidebar::Worksheet{matrix.id}));
        QCOMPARE(steps(), std::size_t{1});
        // The comparison minds case, so it picks only the row with the method in capitals. Its
        // nodes are the data points themselves, so exact values can be checked: column 2 is y = 1,
        // where z = x + 10 gives 10, 11, 12.
        if (call.contains("REGULAR")) {
            // Column j + 1 holds z at y_j, row i at x_i.
            QCOMPARE(matrix.columns[2].values.vector(), (std::vector<std::optional<double>>{10, 11, 12}));
        }
    }

    // With "plot" the matrix is plotted at once as a new graph of the kind from its grid columns
    // (as the plot-making action lays them out for the kind) and that graph is selected, all in
    // the call's one step; a 2D graph takes the starred template first, then the source's Y
    // title, and a heat map the Z title on its colour bar and 10 contour levels; a 3D graph takes
    // no template and the Z title on its Z axis.
    void toMatrixPlots_data() {
        // Kinds are read without regard to case and have several names: "bars" and "bar3d" both
        // give 3D bars, "heatmap" and "contour" both give a heat map.
        QTest::addColumn<QString>("plot");
        QTest::addColumn<int>("kind");
        QTest::newRow("surface") << "Surface" << int(PlotKind::surface3D);
        QTest::newRow("bars") << "bars" << int(PlotKind::bar3D);
        QTest::newRow("bar3d") << "BAR3D" << int(PlotKind::bar3D);
        QTest::newRow("heat map") << "heatmap" << int(PlotKind::heatmap);
        QTest::newRow("contour") << "Contour" << int(PlotKind::heatmap);
    }
    void toMatrixPlots() {
        QFETCH(QString, plot);
        QFETCH(int, kind);
        const PlotKind plotKind = static_cast<PlotKind>(kind);
        state().updateProject([](Project& p) {
            Worksheet& w = p.worksheets[0];
            w.columns[0].values = cells({0, 1, 2, 0, 1, 2, 0, 1, 2});
            w.columns[1].values = cells({0, 0, 0, 1, 1, 1, 2, 2, 2});
            w.columns[1].longName = "Depth";
            w.columns[1].units = "cm";
            w.appendColumn(ColumnRole::y, "Height", "nm", cells({0, 1, 2, 10, 11, 12, 20, 21, 22}));
        });
        // A starred template whose own Y title must not survive.
        Graph styled = Graph::placeholder();
        // An unusual size serves as a marker: a graph with font size 17 must have taken the
        // template.
        styled.fontSize = 17;
        styled.yAxis.title = "Template Y";
        state().templates().setDefaultTemplateID(state().templates().add("Journal", styled).id);
        // The expected titles are read from the source worksheet before the call, so they do not
        // depend on what the matrix's own columns say.
        const std::string yTitle = sheet().columns[1].axisTitle();
        const std::string zTitle = sheet().columns[2].axisTitle();
        const std::size_t graphsBefore = state().project().graphs.size();
        baseSteps = runner->undoSteps();

        const QString got =
            runner->evaluate("__lx.toMatrix(null, [1, 2, 3], {method: 'regular', plot: " + js(plot.toStdString()) + "})");
        // The matrix is made in either case; the plot comes on top of it, and the call still
        // returns the worksheet's id, not the graph's.
        QCOMPARE(state().project().worksheets.size(), std::size_t{2});
        const Worksheet& matrix = sheet(1);
        QCOMPARE(got, QString::fromStdString('"' + matrix.id.string() + '"'));
        QCOMPARE(state().project().graphs.size(), graphsBefore + 1);
        const Graph& graph = state().project().graphs.back();
        QCOMPARE(state().selection(), std::optional<SidebarItem>(sidebar::Graph{graph.id}));
        QCOMPARE(state().lastGraphID(), std::optional<Uuid>(graph.id));
        QVERIFY(!graph.plots.empty());
        // A layout may need more than one plot, so each one must have the kind and draw from the
        // new matrix rather than from the source.
        for (const PlotSpec& p : graph.plots) {
            QCOMPARE(p.kind, plotKind);
            QCOMPARE(p.worksheetID, matrix.id);
        }
        // The Y column must be one of the matrix's own columns; an id from the source worksheet
        // would not be found here.
        QVERIFY(matrix.column(graph.plots.front().yColumnID) != nullptr);
        QCOMPARE(graph.yAxis.title, yTitle);
        // Both directions in one check: 2D kinds must have the template's size and 3D kinds must
        // not.
        QCOMPARE(graph.fontSize == 17, !is3D(plotKind));
        if (plotKind == PlotKind::heatmap) {
            QCOMPARE(graph.plots.front().colorBarTitle, std::optional<std::string>(zTitle));
            QCOMPARE(graph.plots.front().contourLevels, std::optional<std::int64_t>(10));
        }
        if (is3D(plotKind) && graph.view3D) QCOMPARE(graph.view3D->zAxis.title, zTitle);
        // Matrix, graph and selection together are one step, so a single undo takes the whole call
        // back.
        QCOMPARE(steps(), std::size_t{1});
        // Takes the star off again, so that the template is not the default for graphs made later.
        state().templates().setDefaultTemplateID(std::nullopt);
    }

    void emptyGridShowsItsMessage() {
        // The script gets the general sentence only; the reason is shown to the user as the
        // application's message.
        QCOMPARE(runner->evaluate("__lx.toMatrix(null, [1, 2, 2], {nx: 1})"), QString("error: Gridding failed"));
        // Waits for the message, which need not be there yet when the script call returns.
        QTRY_COMPARE(state().message(), std::optional<QString>(QStringLiteral("Not enough data points.")));
    }

    void folders() {
        const QString batch = runner->evaluate("__lx.newFolder('Batch fit')");
        // A name already in use at the same level gives back that folder's id instead of a second
        // folder, and a parent that is no valid id counts as none. So this call adds no step.
        QCOMPARE(runner->evaluate("__lx.newFolder('Batch fit', 'not a uuid')"), batch);
        QCOMPARE(state().project().projectFolders().size(), std::size_t{1});
        QCOMPARE(steps(), std::size_t{1});
        const QString plain = runner->evaluate("__lx.newFolder()");
        QCOMPARE(state().project().projectFolders().back().name, std::string("Folder"));
        // A parent that names no folder gives a top-level folder, never one hanging outside the tree.
        const QString orphan = runner->evaluate("__lx.newFolder('Folder', '" + QString::fromStdString(Uuid::random().string()) + "')");
        // After falling back to the top level, the call finds the "Folder" made just before and
        // returns its id.
        QCOMPARE(orphan, plain);
        const QString child = runner->evaluate("__lx.newFolder('Run', " + batch + ")");
        // An id comes back in quotes: mid(1, 36) skips the opening one and takes the 36 characters
        // of the UUID.
        QCOMPARE(state().project().folderPath(Uuid::parse(child.mid(1, 36).toStdString())),
                 std::string("Batch fit / Run"));
        // Five calls made three folders: "Batch fit", "Folder" and "Run". The two that found an
        // existing one left no step.
        QCOMPARE(steps(), std::size_t{3});
        QVERIFY(state().isDirty());
    }

    void activeFolderAndSelection() {
        const QString f = runner->evaluate("__lx.newFolder('F')");
        const Uuid folderID = *Uuid::parse(f.mid(1, 36).toStdString());
        // Making the folder changed the document. It is marked as saved again so that the check
        // for changes at the end tells about activating and selecting only.
        state().markSaved(*state().fileURL());
        QCoreApplication::processEvents();
        baseSteps = runner->undoSteps();
        QVERIFY(!runner->run("__lx.setActiveFolder(" + f + ")"));
        QCOMPARE(state().activeFolderID(), std::optional<Uuid>(folderID));
        // A new worksheet goes into the active folder, which shows that the setting takes effect
        // and is not merely stored.
        QVERIFY(!runner->run("__lx.newSheet('In F')"));
        QCOMPARE(sheet(1).folderID, std::optional<Uuid>(folderID));
        // The new worksheet is a real change, so the clean state is set once more before the calls
        // that must not disturb it.
        state().markSaved(*state().fileURL());
        // An id that names no folder clears the active folder; it does not keep the one set
        // before.
        QVERIFY(!runner->run("__lx.setActiveFolder('" + QString::fromStdString(Uuid::random().string()) + "')"));
        QCOMPARE(state().activeFolderID(), std::optional<Uuid>());
        QVERIFY(!runner->run("__lx.setActiveFolder(" + f + "); __lx.setActiveFolder(null)"));
        QCOMPARE(state().activeFolderID(), std::optional<Uuid>());

        const Uuid book = sheet(0).id;
        QVERIFY(!runner->run("__lx.select('sheet', " + js(book.string()) + ")"));
        QCOMPARE(state().selection(), std::optional<SidebarItem>(sidebar::Worksheet{book}));
        // A well-formed id without a graph, an unreadable id and a kind that is no text are each
        // ignored without an error, so the worksheet stays selected.
        QVERIFY(!runner->run("__lx.select('graph', " + js(Uuid::random().string()) + ")"));
        QVERIFY(!runner->run("__lx.select('sheet', 'nonsense'); __lx.select(3, " + js(book.string()) + ")"));
        QCOMPARE(state().selection(), std::optional<SidebarItem>(sidebar::Worksheet{book}));
        QVERIFY(!runner->run("__lx.select('folder', " + f + ")"));
        QCOMPARE(state().selection(), std::optional<SidebarItem>(sidebar::Folder{folderID}));
        // Selection and the active folder are no document changes.
        QVERIFY(!state().isDirty());
        QCOMPARE(steps(), std::size_t{1});  // the new worksheet only
    }

    void moves() {
        const QString f = runner->evaluate("__lx.newFolder('F')");
        const Uuid folderID = *Uuid::parse(f.mid(1, 36).toStdString());
        const Uuid book = sheet(0).id;
        // Creating the folder was a step of its own and is left out of the count.
        baseSteps = runner->undoSteps();
        QVERIFY(!runner->run("__lx.moveTo('sheet', " + js(book.string()) + ", " + f + ")"));
        QCOMPARE(sheet().folderID, std::optional<Uuid>(folderID));
        QCOMPARE(steps(), std::size_t{1});
        // Malformed ids, a target that names no folder and a kind read as a worksheet's do nothing.
        QVERIFY(!runner->run("__lx.moveTo('sheet', 'x', null); __lx.moveTo(1, " + js(book.string()) +
                             "); __lx.moveTo('sheet', " + js(book.string()) + ", " +
                             js(Uuid::random().string()) + "); __lx.moveTo('Folder', " + f + ", null)"));
        QCOMPARE(sheet().folderID, std::optional<Uuid>(folderID));
        QCOMPARE(state().project().projectFolders().front().parentID, std::optional<Uuid>());
        QCOMPARE(steps(), std::size_t{1});
        // An explicit null as the target moves the worksheet out to the top level, in contrast to
        // an unknown folder id, which leaves it where it is.
        QVERIFY(!runner->run("__lx.moveTo('sheet', " + js(book.string()) + ", null)"));
        QCOMPARE(sheet().folderID, std::optional<Uuid>());
        QCOMPARE(steps(), std::size_t{2});
    }

    void saveCopyWritesTheDocumentBytes() {
        // Letters beyond ASCII show that both ways of saving write the name in the same encoding,
        // as plain UTF-8 text.
        state().updateProject([](Project& p) { p.worksheets[0].name = "Données ü"; });
        state().setIsDirty(true);
        const QString copy = folder->filePath("copy.lumetrax");
        QCOMPARE(runner->evaluate("__lx.saveProject(" + js(copy.toStdString()) + ")"), "\"" + copy + "\"");
        // The document's own Save, to another file, writes the same bytes.
        runner->prompter().saveAnswer = QUrl::fromLocalFile(folder->filePath("saved.lumetrax"));
        // The flag makes the document ask for a new file, so the answer has to be set beforehand.
        state().saveProject(true);
        QFile a(copy), b(folder->filePath("saved.lumetrax"));
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray bytes = a.readAll();
        QCOMPARE(bytes, b.readAll());
        QVERIFY(bytes.contains("Données ü"));
        // After the document's own Save to another file, the document belongs to that file.
        QCOMPARE(state().fileURL(), std::optional<QUrl>(QUrl::fromLocalFile(folder->filePath("saved.lumetrax"))));
    }

    void saveCopyLeavesTheDocumentAlone() {
        // An unsaved change is needed here: saving a copy must not mark it as saved.
        state().updateProject([](Project& p) { p.worksheets[0].name = "Edited"; });
        state().setIsDirty(true);
        const auto file = state().fileURL();
        const std::size_t undoSteps = runner->undoSteps();
        const QString home = qEnvironmentVariable("HOME");
        // Points the home directory at the temporary folder, so that "~" leads there and not to
        // the real one. It is restored right after the call, before a failing check can leave the
        // function.
        qputenv("HOME", folder->path().toUtf8());
        const QString got = runner->evaluate("__lx.saveProject('~/tilde.lumetrax')");
        qputenv("HOME", home.toUtf8());
        QCOMPARE(got, "\"" + folder->filePath("tilde.lumetrax") + "\"");
        QVERIFY(QFile::exists(folder->filePath("tilde.lumetrax")));
        QVERIFY(state().isDirty());
        QCOMPARE(state().fileURL(), file);
        // Compared with the count taken just before the call rather than with baseSteps, because
        // the edit above may have added a step.
        QCOMPARE(runner->undoSteps(), undoSteps);
        // A folder that does not exist: the error names the file; nothing is left behind.
        const QString missing = folder->filePath("none/x.lumetrax");
        const QString failed = runner->evaluate("__lx.saveProject(" + js(missing.toStdString()) + ")");
        QVERIFY2(failed.startsWith("error: ") && failed.contains(missing), qPrintable(failed));
        // The native does not create the missing parent folder to make the path work.
        QVERIFY(!QDir(folder->filePath("none")).exists());
    }

    void saveDocument() {
        // A new document: the panel is cancelled, then answered.
        state().setFileURL(std::nullopt);
        state().setIsDirty(true);
        // No answer has been set yet, which counts as cancelling: the script gets null, not an
        // error, and the change stays unsaved.
        QCOMPARE(runner->evaluate("__lx.saveProject()"), QString("null"));
        QCOMPARE(runner->prompter().saveQuestions, 1);
        QVERIFY(state().isDirty());
        const QString target = folder->filePath("new.lumetrax");
        runner->prompter().saveAnswer = QUrl::fromLocalFile(target);
        // Once answered, the call returns the chosen path and the document is clean.
        QCOMPARE(runner->evaluate("__lx.saveProject()"), "\"" + target + "\"");
        QVERIFY(!state().isDirty());
        QCOMPARE(QFile(target).size() > 0, true);
        // A file that cannot be written: the alert tells, the script gets null.
        state().setFileURL(QUrl::fromLocalFile(folder->filePath("gone/doc.lumetrax")));
        state().setIsDirty(true);
        QCOMPARE(runner->evaluate("__lx.saveProject()"), QString("null"));
        QVERIFY(state().message() && state().message()->startsWith("Save failed."));
        // Also when the document was clean before the failed save.
        state().setMessage(std::nullopt);
        // With nothing unsaved, a result taken from the changed flag alone would look like
        // success; the call must still report the failed write as null.
        state().setIsDirty(false);
        QCOMPARE(runner->evaluate("__lx.saveProject()"), QString("null"));
    }
};

LUMETRAX_TEST_MAIN(RowAndFolderNativesTest)

}  // namespace row_and_folder_natives_test

#include "RowAndFolderNativesTest.moc"
