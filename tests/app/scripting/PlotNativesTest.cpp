// Plot, graph, template, export and layout natives run from scripts through the real engine:
// kind names, template rules, failure sentences, one undo step per call, the graphSet keys with
// the 3D view rule, exported files read back for their resolution, and new page layouts.
#include <cmath>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <tiffio.h>

#include "NativeScriptRunner.hpp"
#include "app/libraries/TemplateLibrary.hpp"
#include "app/libraries/UserFolderFixture.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"

namespace plot_natives_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// The horizontal resolution a PNG declares in its pHYs chunk, in dots per inch; none without one.
std::optional<double> pngDPI(const QByteArray& bytes) {
    // The eight signature bytes are checked first, so a file of another format gives none instead
    // of being read as chunks. The first chunk starts right after them, at offset 8.
    if (!bytes.startsWith("\x89PNG\r\n\x1a\n")) return std::nullopt;
    qsizetype at = 8;
    // PNG numbers are big-endian. The bytes go through an unsigned 8-bit type before the shift,
    // because a plain char may be signed and a byte such as 0x89 would then fill the upper bits
    // with ones. The caller must keep i + 3 inside the array.
    const auto word = [&](qsizetype i) {
        return (std::uint32_t(std::uint8_t(bytes[i])) << 24) | (std::uint32_t(std::uint8_t(bytes[i + 1])) << 16) |
               (std::uint32_t(std::uint8_t(bytes[i + 2])) << 8) | std::uint32_t(std::uint8_t(bytes[i + 3]));
    };
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so the loop goes
    // on only while a whole length and type can still be read.
    while (at + 8 <= bytes.size()) {
        const std::uint32_t length = word(at);
        const QByteArray type = bytes.mid(at + 4, 4);
        // The data starts at offset 8 of the chunk: horizontal density, vertical density, then the
        // unit byte at 16, where 1 means pixels per metre. One inch is 0.0254 m, so 23622 pixels
        // per metre give 599.9988 dpi.
        if (type == "pHYs" && length == 9 && bytes[at + 16] == 1) return word(at + 8) * 0.0254;
        // The 12 bytes are length, type and checksum, which the length field leaves out. The
        // 13-byte header chunk at 8 therefore leads to 8 + 12 + 13 = 33.
        at += 12 + qsizetype(length);
    }
    return std::nullopt;
}

// The zeros matter: libtiff leaves a variable untouched when the file lacks the tag, and 0 is
// neither a resolution the tests expect nor a valid unit, so a missing tag fails the comparison.
struct TIFFResolution {
    float x = 0;
    std::uint16_t unit = 0;
};

std::optional<TIFFResolution> tiffResolution(const QString& path) {
    // The encoded name is a temporary that lives until the end of this statement, long enough for
    // the open call. A file that libtiff cannot open gives none.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif) return std::nullopt;
    TIFFResolution r;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &r.x);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &r.unit);
    TIFFClose(tif);
    return r;
}

}  // namespace

// Checks of natives by their answer and by what they leave in the project. A test calls run() with
// a script expression, compares the JSON text or the "error: " sentence, then reads the result
// through graph() or project(). Undo steps are counted from the last mark(), so a test marks again
// after preparing its graphs and before the call it measures.
class PlotNativesTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;
    std::unique_ptr<NativeScriptRunner> runner;
    std::unique_ptr<QTemporaryDir> folder;
    // Size of the undo stack at the last mark(). steps() subtracts it without a sign, so it must
    // not be read after an undo has taken the stack below the mark: the result would wrap to a
    // huge number.
    std::size_t baseSteps = 0;

    AppState& state() { return runner->state(); }
    std::size_t steps() const { return runner->undoSteps() - baseSteps; }
    const Project& project() { return state().project(); }
    // The reference points into the live project, so a test that compares before and after takes a
    // copy first. A missing index throws, which is why tests compare the number of graphs before
    // they use one.
    const Graph& graph(std::size_t i = 0) { return project().graphs.at(i); }
    // Pending events run first, so that an undo group still open from the last edit closes before
    // the count is taken and is not added to the next call's steps.
    void mark() {
        QCoreApplication::processEvents();
        baseSteps = runner->undoSteps();
    }
    // The answer is JSON text: a returned id comes back inside double quotes and an empty result
    // as null, which is why the expected values below carry the quotes.
    QString run(const QString& expression) { return runner->evaluate(expression); }
    QString id(std::size_t i = 0) { return QString::fromStdString(graph(i).id.string()); }

    // Book1: A = 1 … 5 (x), B and C (y).
    void setUpBook() {
        // C starts as a copy of B and so has all its other settings. It needs an id of its own,
        // since the copy carries B's, and is pushed last to stand after B. The edit is marked
        // afterwards so that it does not count as a step of the test.
        state().updateProject([](Project& p) {
            auto& columns = p.worksheets[0].columns;
            columns[0].values = Cells(std::vector<std::optional<double>>{1, 2, 3, 4, 5});
            columns[1].values = Cells(std::vector<std::optional<double>>{2, 4, 5, 4, 1});
            Column c = columns[1];
            c.id = Uuid::random();
            c.shortName = "C";
            c.values = Cells(std::vector<std::optional<double>>{1, 3, 9, 27, 81});
            columns.push_back(std::move(c));
        });
        mark();
    }
    // A template "Wide" of a 21 cm page in 15 pt Courier, and optionally a starred default of 19 cm.
    void addTemplates(bool withDefault) {
        // The widths 21 and 19 differ from each other, so a graph's width alone tells which
        // template was applied to it.
        Graph wide;
        wide.widthCM = 21;
        wide.fontName = "Courier";
        wide.fontSize = 15;
        state().templates().add("Wide", wide);
        if (withDefault) {
            Graph starred;
            starred.widthCM = 19;
            // The default is chosen by id, and the id is taken from the entry that add() returns.
            const GraphTemplate added = state().templates().add("Starred", starred);
            state().templates().setDefaultTemplateID(added.id);
        }
    }

private slots:
    void initTestCase() { fixture.setUpProgram("PlotNativesTest"); }
    // Qt Test calls this before each test function and again before each data row. Every row
    // therefore starts with Book1 and no graphs, which checks such as "exactly one graph" rely on.
    void init() {
        fixture.setUpTest();
        folder = std::make_unique<QTemporaryDir>();
        runner = std::make_unique<NativeScriptRunner>();
        setUpBook();
    }
    // Called after a failed test too. The runner goes first, so the engine and the state are gone
    // before the folder is deleted from disk with its files.
    void cleanup() {
        runner.reset();
        folder.reset();
    }

    // A kind of -1 marks a row whose call must fail with the given sentence. In the other rows the
    // error text is empty and is not compared.
    void plotKinds_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("kind");
        QTest::newRow("default line") << "__lx.plot(null, ['B'])" << "" << int(PlotKind::line);
        QTest::newRow("Bar is a column plot") << "__lx.plot(null, ['B'], 'Bar')" << "" << int(PlotKind::column);
        QTest::newRow("SYMBOL") << "__lx.plot(null, ['B'], 'SYMBOL')" << "" << int(PlotKind::scatter);
        QTest::newRow("stacked") << "__lx.plot('Book1', ['B', 'C'], 'stacked')" << ""
                                 << int(PlotKind::stackedColumn);
        QTest::newRow("lineSymbol") << "__lx.plot(null, [2], 'lineSymbol')" << "" << int(PlotKind::lineSymbol);
        QTest::newRow("stored name bubble") << "__lx.plot(null, ['B', 'C'], 'bubble')" << ""
                                            << int(PlotKind::bubble);
        // A kind that is not a string counts as not given, so the number 5 yields the default line
        // plot and no error.
        QTest::newRow("kind as a number") << "__lx.plot(null, ['B'], 5)" << "" << int(PlotKind::line);
        // The sentence quotes the kind in lower case, so 'bar3D' is reported as “bar3d” and
        // 'Pillar' below as “pillar”.
        QTest::newRow("bar3D never matches") << "__lx.plot(null, ['B'], 'bar3D')" << "error: Unknown plot type “bar3d”"
                                             << -1;
        QTest::newRow("unknown kind") << "__lx.plot(null, ['B'], 'Pillar')" << "error: Unknown plot type “pillar”"
                                      << -1;
        // A reference outside a list is not taken as a list of one: it gives the same sentence as
        // an empty list.
        QTest::newRow("reference not in a list") << "__lx.plot(null, 'B')"
                                                 << "error: plot needs at least one Y column" << -1;
        QTest::newRow("empty list") << "__lx.plot(null, [])" << "error: plot needs at least one Y column" << -1;
        // One bad reference fails the whole call. B exists, yet no graph is made for it.
        QTest::newRow("unknown column") << "__lx.plot(null, ['B', 'Q'])" << "error: No column “Q” in “Book1”" << -1;
        QTest::newRow("unknown sheet") << "__lx.plot('Book9', ['B'])" << "error: No worksheet “Book9”" << -1;
        QTest::newRow("unknown template") << "__lx.plot(null, ['B'], 'line', {template: 'Nope'})"
                                          << "error: No template “Nope”" << -1;
        QTest::newRow("unknown add graph") << "__lx.plot(null, ['B'], 'line', {add: 'Graph9'})"
                                           << "error: No graph “Graph9”" << -1;
    }
    void plotKinds() {
        QFETCH(QString, call);
        QFETCH(QString, error);
        QFETCH(int, kind);
        const QString answer = run(call);
        // A refused call must leave the project as it was: no half-made graph and no undo step
        // that would undo nothing.
        if (kind < 0) {
            QCOMPARE(answer, error);
            QCOMPARE(project().graphs.size(), std::size_t{0});
            QCOMPARE(steps(), std::size_t{0});
            return;
        }
        // This comes before id() and graph(), since a failed comparison leaves the test function
        // and the missing graph is then not accessed.
        QCOMPARE(project().graphs.size(), std::size_t{1});
        QCOMPARE(answer, "\"" + id() + "\"");
        QVERIFY(!graph().plots.empty());
        QCOMPARE(int(graph().plots[0].kind), kind);
        QCOMPARE(steps(), std::size_t{1});
    }

    void plotTemplatesAndName() {
        addTemplates(true);
        // A new 2D graph gets the starred default.
        QVERIFY(!run("__lx.plot(null, ['B'])").startsWith("error"));
        QCOMPARE(graph(0).widthCM, 19.0);
        // Adding to it without a template applies none, even with a default.
        state().updateProject([](Project& p) { p.graphs[0].widthCM = 10; });
        mark();
        QCOMPARE(run("__lx.plot(null, ['C'], 'line', {add: '" + id(0) + "'})"), "\"" + id(0) + "\"");
        QCOMPARE(project().graphs.size(), std::size_t{1});
        QCOMPARE(graph(0).plots.size(), std::size_t{2});
        QCOMPARE(graph(0).widthCM, 10.0);
        QCOMPARE(steps(), std::size_t{1});
        // An explicit template (name in another case) applies to the existing graph too.
        mark();
        // The lookup ignores case: 'wIDE' finds "Wide", and the graph goes from 10 to 21 cm.
        QVERIFY(!run("__lx.plot(null, ['C'], 'line', {add: '" + id(0) + "', template: 'wIDE'})").startsWith("error"));
        QCOMPARE(graph(0).widthCM, 21.0);
        QCOMPARE(graph(0).fontName, std::string("Courier"));
        QCOMPARE(steps(), std::size_t{1});
        // Plot, template and rename are one undo step, and undo takes all three back.
        mark();
        const QString made = run("__lx.plot(null, ['B'], 'scatter', {template: 'Wide', name: 'Spectrum', doubleY: true})");
        QCOMPARE(project().graphs.size(), std::size_t{2});
        QCOMPARE(made, "\"" + id(1) + "\"");
        QCOMPARE(graph(1).name, std::string("Spectrum"));
        QCOMPARE(graph(1).fontSize, 15.0);
        QCOMPARE(steps(), std::size_t{1});
        // A single undo has to remove the second graph. Had the rename or the template been a step
        // of its own, the graph would still be there with only that change taken back.
        state().undo();
        QCOMPARE(project().graphs.size(), std::size_t{1});
    }

    void graphQueries() {
        QCOMPARE(run("__lx.graphs()"), QString("[]"));
        QCOMPARE(run("__lx.findGraph(null)"), QString("error: There is no graph"));
        run("__lx.plot(null, ['B'], 'line', {name: 'First'})");
        run("__lx.plot(null, ['B', 'C'], 'line', {name: 'Second'})");
        mark();
        // The text is compared whole, so the order of the graphs and of the keys counts too:
        // graphs in project order, and in graphInfo below the keys in alphabetical order.
        QCOMPARE(run("__lx.graphs()"),
                 "[{\"id\":\"" + id(0) + "\",\"name\":\"First\"},{\"id\":\"" + id(1) + "\",\"name\":\"Second\"}]");
        QCOMPARE(run("__lx.findGraph('second')"), "\"" + id(1) + "\"");
        QCOMPARE(run("__lx.graphInfo('First')"), "{\"curves\":1,\"height\":" + QString::number(graph(0).heightCM) +
                                                      ",\"id\":\"" + id(0) + "\",\"name\":\"First\",\"width\":" +
                                                      QString::number(graph(0).widthCM) + "}");
        // The curve count follows the graph's plots: with them cleared, the graph is still found
        // and reports 0.
        state().updateProject([](Project& p) { p.graphs[0].plots.clear(); });
        QVERIFY(run("__lx.graphInfo('First')").startsWith("{\"curves\":0,"));
        mark();
        QCOMPARE(run("__lx.graphInfo('Third')"), QString("error: No graph “Third”"));
        QCOMPARE(steps(), std::size_t{0});
    }

    void graphSetKeys() {
        run("__lx.plot(null, ['B', 'C'], 'line', {name: 'G'})");
        mark();
        // The flag is cleared so that the next check proves something: even an empty set of
        // options marks the document as changed.
        state().setIsDirty(false);
        QCOMPARE(run("__lx.graphSet('G', {})"), QString("null"));
        QVERIFY(state().isDirty());
        // A copy, not a reference, because the values that must stay are compared with it after
        // the call.
        const Graph before = graph();
        // One call mixes good keys with ones to be skipped: a height and a step given as strings,
        // a colour that is not in # form, a third curve where the graph has two, and an unknown
        // key. None of them may fail the call or stop the other keys from being applied.
        QCOMPARE(run("__lx.graphSet('G', {name: 'H', title: 'T', xtitle: 'X', ytitle: 'Y', y2title: 'Y2', "
                     "xmin: 0, xauto: true, ymax: 7, ystep: 0.5, xlog: 1, yreverse: true, grid: true, width: 15, "
                     "height: 'tall', font: 'Courier', fontSize: 10, legend: false, xstep: '3', "
                     "curves: [{lineWidth: 3, legend: 'one', offsetY: 2, color: '#ff0000'}, "
                     "{color: 'red'}, {color: '#00ff00'}], unknown: 1})"),
                 QString("null"));
        const Graph& g = graph();
        QCOMPARE(g.name, std::string("H"));
        QCOMPARE(g.title, std::string("T"));
        QVERIFY(g.showTitle);
        QCOMPARE(g.xAxis.title, std::string("X"));
        QCOMPARE(g.yAxis.title, std::string("Y"));
        QCOMPARE(g.y2Axis.title, std::string("Y2"));
        // The range key fixes the range, then "xauto" makes it automatic again: minimum 0 kept.
        QVERIFY(g.xAxis.autoScale);
        QCOMPARE(g.xAxis.min, 0.0);
        QVERIFY(!g.yAxis.autoScale);
        QCOMPARE(g.yAxis.max, 7.0);
        // "ymax" alone fixes the range, but only the maximum changes: the minimum stays at the
        // value the axis already had.
        QCOMPARE(g.yAxis.min, before.yAxis.min);
        QVERIFY(!g.yAxis.autoStep);
        QCOMPARE(g.yAxis.step, 0.5);
        // "xstep" was the string '3', which is not read as a number, so the step stays as
        // automatic as it was.
        QCOMPARE(g.xAxis.autoStep, before.xAxis.autoStep);
        // "xlog" was given as 1, so a number that is not zero counts as true for a switch.
        QVERIFY(g.xAxis.logScale);
        QVERIFY(g.yAxis.reversed);
        QVERIFY(g.xAxis.showGrid && g.yAxis.showGrid);
        // "grid" sets the x and y axes together and leaves the second y axis alone.
        QCOMPARE(g.y2Axis.showGrid, before.y2Axis.showGrid);
        QCOMPARE(g.widthCM, 15.0);
        QCOMPARE(g.heightCM, before.heightCM);
        QCOMPARE(g.fontName, std::string("Courier"));
        QCOMPARE(g.fontSize, 10.0);
        QVERIFY(!g.legend.visible);
        QVERIFY(!g.view3D);
        QCOMPARE(g.plots[0].lineWidth, 3.0);
        QCOMPARE(g.plots[0].legendName, std::string("one"));
        QCOMPARE(g.plots[0].offsetY, 2.0);
        QCOMPARE(g.plots[0].color, RGBAColor(1, 0, 0, 1));
        // The word 'red' is ignored and the curve keeps its colour. The third entry, though its
        // colour is valid, has no curve to go to and must not add one.
        QCOMPARE(g.plots[1].color, before.plots[1].color);
        QCOMPARE(g.plots.size(), std::size_t{2});
        // An empty title hides it; "xauto" false leaves the axis as it is.
        run("__lx.graphSet('H', {title: '', xauto: false})");
        QVERIFY(!graph().showTitle);
        QVERIFY(graph().xAxis.autoScale);
    }

    void graphSetIgnoresNonFiniteNumbers() {
        run("__lx.plot(null, ['B'], 'line', {name: 'G'})");
        const Graph before = graph();
        run("__lx.graphSet('G', {xmin: NaN, xmax: Infinity, ymin: -Infinity, width: NaN, height: Infinity, "
            "fontSize: NaN, xstep: Infinity, grid: NaN, curves: [{lineWidth: NaN, offsetY: -Infinity}]})");
        // Comparing the whole graph also catches side effects, such as an "xmin" of NaN that
        // stores no number but still switches the automatic range off.
        QCOMPARE(graph(), before);
    }

    // The rows show which keys create a view: "azimuth" and "ztitle" do, "elevation" and "zmin"
    // alone do not. A new view starts at azimuth -55 and elevation 25, so those numbers stand
    // wherever a row sets no usable value.
    void graphSet3DView_data() {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("hasView");
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("elevation");
        QTest::addColumn<QString>("zTitle");
        QTest::newRow("elevation alone") << "{elevation: 30, zmin: 1}" << false << 0.0 << 0.0 << "";
        QTest::newRow("azimuth") << "{azimuth: 10}" << true << 10.0 << 25.0 << "";
        // The key's presence is enough to create the view, even with a value of the wrong type.
        // The number 4 is not turned into text, so the title stays empty.
        QTest::newRow("ztitle of another type") << "{ztitle: 4, elevation: 30}" << true << -55.0 << 30.0 << "";
        QTest::newRow("ztitle") << "{ztitle: 'Z', zmax: 3}" << true << -55.0 << 25.0 << "Z";
        // The same holds for a number that is not finite: the view is made, and its azimuth keeps
        // the starting value of -55.
        QTest::newRow("azimuth not finite") << "{azimuth: NaN}" << true << -55.0 << 25.0 << "";
    }
    void graphSet3DView() {
        QFETCH(QString, options);
        QFETCH(bool, hasView);
        QFETCH(double, azimuth);
        QFETCH(double, elevation);
        QFETCH(QString, zTitle);
        run("__lx.plot(null, ['B'], 'line', {name: 'G'})");
        run("__lx.graphSet('G', " + options + ")");
        QCOMPARE(graph().view3D.has_value(), hasView);
        // Without a view there is nothing to compare, so the numbers in that row are only fillers.
        if (!hasView) return;
        const View3D& view = *graph().view3D;
        QCOMPARE(view.azimuth, azimuth);
        QCOMPARE(view.elevation, elevation);
        QCOMPARE(QString::fromStdString(view.zAxis.title), zTitle);
        QCOMPARE(view.aspectZ, 0.75);
        QVERIFY(view.showWalls && view.showColorBar);
        QCOMPARE(view.zAxis.step, 0.2);
        // A graph that has a view takes "elevation" alone.
        run("__lx.graphSet('G', {elevation: 40, zmin: -1})");
        QCOMPARE(graph().view3D->elevation, 40.0);
        // "zmin" fixes the range of the z axis just as "xmin" and "ymin" do for theirs.
        QVERIFY(!graph().view3D->zAxis.autoScale);
        QCOMPARE(graph().view3D->zAxis.min, -1.0);
    }

    void rescaleMakesAxesAutomatic() {
        run("__lx.plot(null, ['B'], 'line', {name: 'G'})");
        // Both ranges are fixed first, so that the automatic flags checked below can only come
        // from the rescale call.
        run("__lx.graphSet('G', {xmin: 2, xmax: 3, ymin: 0, ymax: 1})");
        mark();
        QCOMPARE(run("__lx.rescale('G')"), QString("null"));
        QVERIFY(graph().xAxis.autoScale && graph().yAxis.autoScale);
        QCOMPARE(steps(), std::size_t{1});
    }

    void templates() {
        addTemplates(false);
        run("__lx.plot(null, ['B'], 'line', {name: 'G'})");
        mark();
        QCOMPARE(run("__lx.applyTemplate('G', 'WIDE')"), QString("null"));
        QCOMPARE(graph().widthCM, 21.0);
        QCOMPARE(steps(), std::size_t{1});
        QCOMPARE(run("__lx.applyTemplate('G', 'Narrow')"), QString("error: No template “Narrow”"));
        // A missing name and one that is not a string both read as an empty name, hence the empty
        // quotes in the sentence.
        QCOMPARE(run("__lx.applyTemplate('G')"), QString("error: No template “”"));
        QCOMPARE(run("__lx.applyTemplate('G', 3)"), QString("error: No template “”"));
        // Saving without a name uses the graph's name; saving again replaces it. No undo step.
        mark();
        QCOMPARE(run("__lx.saveTemplate('G')"), QString("null"));
        state().updateProject([](Project& p) { p.graphs[0].fontSize = 9; });
        mark();
        // The number 5 is not a name, so this save falls back to "G" as well and meets the
        // template stored before.
        run("__lx.saveTemplate('G', 5)");
        std::size_t named = 0;
        // All templates are gone through, because a lookup by name could not show a second "G"
        // beside the first. The size 9 proves that the later save won.
        for (const GraphTemplate& t : state().templates().templates())
            if (t.name == "G") {
                ++named;
                QCOMPARE(t.graph.fontSize, 9.0);
            }
        QCOMPARE(named, std::size_t{1});
        QCOMPARE(steps(), std::size_t{0});
    }

    // A dpi of 0 stands for the formats whose resolution is not read back, PDF and SVG. Paths with
    // folders in them name folders that do not exist yet in the fresh temporary folder, so the
    // export has to make them.
    void exportFormats_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QByteArray>("magic");
        QTest::addColumn<double>("dpi");
        QTest::newRow("PNG by extension, 600 dpi") << "new/inner/g.PNG" << "" << QByteArray("\x89PNG") << 600.0;
        QTest::newRow("PNG 150 dpi") << "g.png" << ", {dpi: 150}" << QByteArray("\x89PNG") << 150.0;
        // A resolution that is too low is raised to 36 and not refused, while one that is not
        // finite, in the next row, gives the default of 600.
        QTest::newRow("dpi below the limit") << "g.png" << ", {dpi: 20}" << QByteArray("\x89PNG") << 36.0;
        QTest::newRow("dpi not finite") << "g.png" << ", {dpi: NaN}" << QByteArray("\x89PNG") << 600.0;
        // The format option wins over the extension "out". The length 4 is given because the magic
        // ends in a zero byte, at which a plain C string would stop.
        QTest::newRow("TIFF by format") << "made/g.out" << ", {format: 'TIFF', dpi: 300}" << QByteArray("II*\0", 4)
                                        << 300.0;
        QTest::newRow("tif") << "g.tif" << "" << QByteArray("II*\0", 4) << 600.0;
        // An unknown format falls back to PDF whatever the extension says, and the file keeps the
        // name it was asked for.
        QTest::newRow("jpg format gives PDF") << "g.jpg" << ", {format: 'jpg'}" << QByteArray("%PDF") << 0.0;
        QTest::newRow("no extension gives PDF") << "made/graph" << "" << QByteArray("%PDF") << 0.0;
        QTest::newRow("SVG") << "g.svg" << "" << QByteArray("<?xml") << 0.0;
    }
    void exportFormats() {
        QFETCH(QString, file);
        QFETCH(QString, options);
        QFETCH(QByteArray, magic);
        QFETCH(double, dpi);
        run("__lx.plot(null, ['B'], 'line', {name: 'G'})");
        mark();
        const QString path = folder->filePath(file);
        QCOMPARE(run("__lx.exportGraph('G', '" + path + "'" + options + ")"), "\"" + path + "\"");
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        // On a mismatch the first eight bytes are shown in hex, enough to tell which format was
        // written instead.
        QVERIFY2(bytes.startsWith(magic), bytes.left(8).toHex().constData());
        if (magic.startsWith("\x89PNG")) {
            // For review: the exported picture beside the other tests' pictures.
            if (dpi == 150.0) {
                // QFile::copy does not overwrite, so the picture of an earlier run is removed
                // first.
                QFile::remove(lumetrax::testing::reviewPath("PlotNativesTest-export.png"));
                QFile::copy(path, lumetrax::testing::reviewPath("PlotNativesTest-export.png"));
            }
            const auto declared = pngDPI(bytes);
            QVERIFY(declared);
            // PNG holds whole pixels per metre, so the value read back is slightly off: 150 dpi is
            // 5905.5 per metre, and 5906 reads as 150.01. The 2 % allowance covers that rounding
            // and still tells the rows apart.
            QVERIFY2(std::abs(*declared - dpi) < 0.02 * dpi, QByteArray::number(*declared).constData());
        } else if (magic.startsWith("II")) {
            const auto resolution = tiffResolution(path);
            QVERIFY(resolution);
            // The unit is checked first, since the same number would mean another resolution in
            // dots per centimetre.
            QCOMPARE(resolution->unit, std::uint16_t(RESUNIT_INCH));
            QCOMPARE(double(resolution->x), dpi);
        }
        // Exporting only reads the document, so there must be nothing to undo.
        QCOMPARE(steps(), std::size_t{0});
    }

    // A page is drawn for a script as long work, as Export Graph draws it: its progress dialog
    // shows, and its Cancel stops the export with no file written.
    void exportDrawsAsLongWork() {
        run("__lx.plot(null, ['B'], 'line', {name: 'G'})");
        const QString path = folder->filePath("g.png");
        QCOMPARE(run("__lx.exportGraph('G', '" + path + "', {dpi: 150})"), "\"" + path + "\"");
        // The scripted prompter asks for no delay, so the dialog shows even for a page this small.
        // The list is compared whole: one export, one dialog.
        QCOMPARE(runner->prompter().progressTexts, QStringList{QString::fromUtf8("Exporting \u201CG\u201D\u2026")});
        // A progress object takes this flag when it is created, so it has to be set before the
        // export starts.
        runner->prompter().cancelsProgress = true;
        // Another file name is needed, because g.png already exists from the first export and
        // would hide whether this one wrote anything.
        const QString stopped = folder->filePath("stopped.png");
        QCOMPARE(run("__lx.exportGraph('G', '" + stopped + "', {dpi: 150})"), QString("error: Stopped"));
        QVERIFY(!QFile::exists(stopped));
    }

    void exportPathsAndFailures() {
        run("__lx.plot(null, ['B'], 'line', {name: 'G'})");
        QCOMPARE(run("__lx.exportGraph('G')"), QString("error: exportGraph needs a file path"));
        QCOMPARE(run("__lx.exportGraph('G', 7)"), QString("error: exportGraph needs a file path"));
        QCOMPARE(run("__lx.exportGraph('Nope', 'x.pdf')"), QString("error: No graph “Nope”"));
        // "~" is the home folder, written out in the answer.
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", folder->path().toUtf8());
        const QString answer = run("__lx.exportGraph('G', '~/plots/g.PNG')");
        // HOME is put back before anything is compared: a failed comparison leaves the function at
        // once, and later tests would then run with a home folder that has been deleted.
        qputenv("HOME", home);
        QCOMPARE(answer, "\"" + folder->path() + "/plots/g.PNG\"");
        QVERIFY(QFile::exists(folder->filePath("plots/g.PNG")));
        // A folder that cannot be made: the system's reason, no file.
        QFile blocker(folder->filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString failed = run("__lx.exportGraph('G', '" + folder->filePath("blocker/sub/g.pdf") + "')");
        // The reason's wording depends on the system, so only its presence is checked: "error: "
        // is 7 characters long, and something has to follow it.
        QVERIFY2(failed.startsWith("error: ") && failed.size() > 7, failed.toUtf8().constData());
        // A page too large for a bitmap at this resolution: the failure says so.
        run("__lx.graphSet('G', {width: 5000, height: 5000})");
        QCOMPARE(run("__lx.exportGraph('G', '" + folder->filePath("huge.png") + "', {dpi: 2400})"),
                 QString::fromUtf8("error: Export failed: The page is 5000 \u00D7 5000 cm, 4724409 \u00D7 4724409 "
                                   "pixels at 2400 dpi; PNG images can be at most 32767 pixels on each side and "
                                   "268435456 pixels in all."));
        QVERIFY(!QFile::exists(folder->filePath("huge.png")));
    }

    void newLayouts() {
        for (int i = 0; i < 5; ++i) run("__lx.plot(null, ['B'])");
        mark();
        state().setIsDirty(false);
        const QString ids = "['" + id(0) + "', '" + id(1) + "', '" + id(2) + "']";
        const QString first = run("__lx.newLayout(" + ids + ")");
        QCOMPARE(steps(), std::size_t{1});
        QVERIFY(state().isDirty());
        // This list is fetched again after further calls, as later layouts are not expected to
        // appear in it.
        auto layouts = project().figureLayouts();
        QCOMPARE(layouts.size(), std::size_t{1});
        QCOMPARE(first, "\"" + QString::fromStdString(layouts[0].id.string()) + "\"");
        QCOMPARE(layouts[0].name, std::string("Figure1"));
        // Without options the grid follows the number of graphs: three stand in one row of three,
        // and the five further below take two rows of three.
        QCOMPARE(layouts[0].rows, std::int64_t{1});
        QCOMPARE(layouts[0].columns, std::int64_t{3});
        QCOMPARE(layouts[0].widthCM, 17.8);
        QCOMPARE(layouts[0].heightCM, 13.0);
        QCOMPARE(layouts[0].panels.size(), std::size_t{3});
        QCOMPARE(layouts[0].panels[1], std::optional<Uuid>(graph(1).id));
        QVERIFY(!layouts[0].isFreeform());
        run("__lx.newLayout(" + ids + ")");
        QCOMPARE(project().figureLayouts().at(1).name, std::string("Figure2"));

        const QString five = "['" + id(0) + "', '" + id(1) + "', '" + id(2) + "', '" + id(3) + "', '" + id(4) + "']";
        // A grid of 1 × 2 has room for two panels, so only the first two of the five graphs are
        // placed and the others are left out without an error.
        run("__lx.newLayout(" + five + ", {rows: 1, cols: 2, name: 'Pair', width: 20, height: 10})");
        layouts = project().figureLayouts();
        QCOMPARE(layouts[2].name, std::string("Pair"));
        QCOMPARE(layouts[2].panels, (std::vector<std::optional<Uuid>>{graph(0).id, graph(1).id}));
        QCOMPARE(layouts[2].widthCM, 20.0);
        QCOMPARE(layouts[2].heightCM, 10.0);
        run("__lx.newLayout(" + five + ")");
        QCOMPARE(project().figureLayouts().at(3).rows, std::int64_t{2});
        QCOMPARE(project().figureLayouts().at(3).columns, std::int64_t{3});
        // Numbers outside the range are moved to its nearest end: 10 rows become 6, and 0 columns
        // become 1.
        run("__lx.newLayout(" + ids + ", {rows: 10, cols: 0})");
        QCOMPARE(project().figureLayouts().at(4).rows, std::int64_t{6});
        QCOMPARE(project().figureLayouts().at(4).columns, std::int64_t{1});
        // Numbers that are not finite are ignored: the grid and page size stay the defaults.
        run("__lx.newLayout(" + ids + ", {rows: NaN, cols: 1e300, width: Infinity, height: NaN})");
        QCOMPARE(project().figureLayouts().at(5).rows, std::int64_t{1});
        QCOMPARE(project().figureLayouts().at(5).columns, std::int64_t{3});
        QCOMPARE(project().figureLayouts().at(5).widthCM, 17.8);
        QCOMPARE(project().figureLayouts().at(5).heightCM, 13.0);
        run("__lx.newLayout(" + ids + ", {free: true})");
        QVERIFY(project().figureLayouts().at(6).isFreeform());
        // A free layout keeps its graphs as items, one for each graph in the list.
        QCOMPARE(project().figureLayouts().at(6).items->size(), std::size_t{3});

        mark();
        // Graphs are given by id here, so a name is refused. So are a well-formed id that belongs
        // to no graph and a valid id outside a list, all with the same sentence.
        QCOMPARE(run("__lx.newLayout(['Graph1'])"), QString("error: newLayout needs a list of graphs"));
        QCOMPARE(run("__lx.newLayout(['" + QString::fromStdString(Uuid::random().string()) + "'])"),
                 QString("error: newLayout needs a list of graphs"));
        QCOMPARE(run("__lx.newLayout('" + id(0) + "')"), QString("error: newLayout needs a list of graphs"));
        QCOMPARE(steps(), std::size_t{0});
    }
};

LUMETRAX_TEST_MAIN(PlotNativesTest)

}  // namespace plot_natives_test

#include "PlotNativesTest.moc"
