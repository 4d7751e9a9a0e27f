// Project documents through AppState: the discard question and its answers, new
// project, open and save of project files with their panels, failures that keep
// the document and the previous file as they were (a number the file cannot
// hold is named by its place), the saved state through undo and redo, and open
// and save as long work: cancelled, failing, and the runner's held input and
// question before quitting; the pages users sent that had no room left for their
// plots, opened again and drawn.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "ScriptedPrompter.hpp"
#include "StateTestSupport.hpp"
#include "app/canvas/LayoutCanvas.hpp"
#include "app/canvas/RenderCache.hpp"
#include "app/localization/L10n.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/DegenerateProjects.hpp"
#include "app/shell/AppDelegate.hpp"
#include "app/state/LongTask.hpp"
#include "core/model/AnalysisOperation.hpp"
#include "core/model/PlotSpec.hpp"
#include "core/model/ProjectFile.hpp"
#include "core/model/TaskControl.hpp"
#include "support/QtTestMain.hpp"

namespace project_documents_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Gives empty bytes when the file cannot be opened, so two missing files would compare equal.
// Tests that compare old and new bytes therefore first check that the old bytes are not empty.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The file is closed when the QFile goes out of scope, so the bytes can be read through another
// handle once this returns. A failed QVERIFY ordinarily returns from this helper alone, and the
// calling test carries on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A project that uses every collection: numbers, texts, a formula, a plot, a
// layout, nested folders and a stored analysis.
Project fullProject() {
    Project project;
    ProjectFolder outer = makeFolder("Spectra");
    ProjectFolder inner = makeFolder("Run 3", outer.id);
    // The line break and the degree sign in the comment make the text pass through both string
    // escaping and UTF-8 when the project is written and read.
    Worksheet data(Uuid::random(), "Data", "measured\nat 25 \u00B0C", {});
    // The empty cell and 1e-300 test the number coding: a gap has to come back as a gap, and a
    // tiny value must not turn into zero. The next column has three cells against four here, so
    // columns of unequal length are covered too.
    data.appendColumn(ColumnRole::x, "Time", "s", Cells({0.5, 1.5, std::nullopt, 1e-300}));
    data.appendColumn(ColumnRole::y, "Signal", "mV", Cells({-2.25, 3.0, 4.0}));
    // The stored values do not follow the formula: 0.5 * 2 is 1, but the first cell holds -2.25. A
    // state that recalculates on setProject therefore ends up with other values than this project,
    // while a file written straight from it keeps -2.25.
    data.columns[1].formula = "col(A) * 2";
    data.columns[1].formulaAuto = true;
    data.columns[1].masked = std::vector<std::int64_t>{1};
    data.appendColumn(ColumnRole::label, "Name", "", Cells{});
    data.columns[2].texts =
        TextCells({std::optional<std::string>("a"), std::nullopt, std::optional<std::string>("\u00E9")});
    data.folderID = inner.id;
    Worksheet other = Worksheet::empty("Other");
    Graph graph = makeGraph("Graph1", outer.id);
    PlotSpec plot = PlotSpec::placeholder();
    // The identifiers have to be in place before anything refers to them. The plot takes the ids
    // of the worksheet and its columns, the layout takes the id of the graph, and the operation
    // below takes ids from both worksheets.
    plot.id = Uuid::random();
    plot.worksheetID = data.id;
    plot.xColumnID = data.columns[0].id;
    plot.yColumnID = data.columns[1].id;
    graph.plots = {plot};
    graph.xAxis.min = 0.125;
    FigureLayout layout = FigureLayout::placeholder();
    layout.id = Uuid::random();
    layout.name = "Figure1";
    layout.panels = {graph.id};
    project.worksheets = {data, other};
    project.graphs = {graph, makeGraph("Graph2")};
    project.layouts = std::vector<FigureLayout>{layout};
    project.folders = std::vector<ProjectFolder>{outer, inner};
    // The operation reads the first two columns of one worksheet and names a column of the other
    // as its result, so reading the file back has to keep links across worksheets.
    project.operations = std::vector<AnalysisOperation>{AnalysisOperation(
        Uuid::random(), AnalysisOp::smooth, AnalysisSource(data.id, data.columns[0].id, data.columns[1].id), {},
        other.id, {other.columns[1].id}, false)};
    return project;
}

// Compares the five collections and nothing else of the project. Equality of numbers is the
// ordinary one, so a NaN in either project makes this fail even against its own copy. A failed
// check returns from this helper, and the test that called it goes on.
void requireSameCollections(const Project& a, const Project& b) {
    QVERIFY(a.worksheets == b.worksheets);
    QVERIFY(a.graphs == b.graphs);
    QVERIFY(a.layouts == b.layouts);
    QVERIFY(a.folders == b.folders);
    QVERIFY(a.operations == b.operations);
}

// A state with a scripted prompter, the document edited (dirty) and the turn
// over.
struct DocumentState {
    // Must stay declared before the prompter, because members are initialized in the order of
    // their declaration and the prompter's initializer already uses the state.
    StateUnderTest state;
    ScriptedPrompter& prompter = scriptPrompter(*state);

    DocumentState() {
        // This edit makes the document dirty and gives it something to undo. Ending the turn
        // closes the step, so an edit that a test makes afterwards becomes a step of its own.
        state->editCell(firstSheetID(*state), 3, 1, "42");
        endTurn();
    }
    AppState& operator*() { return *state; }
    // Lets a test write doc-> for the document and doc.prompter for the scripted answers and the
    // log. The pointer is borrowed, and this object must outlive its use.
    AppState* operator->() { return state.state.get(); }
};

// Takes CAP_DAC_OVERRIDE out of the calling thread's effective capabilities for its lifetime, so
// that file modes bind a superuser too; the capability stays permitted and comes back after.
class WithoutModeOverride {
public:
    // Reads the thread's capability sets, clears one bit in a copy and writes the copy back. When
    // either call fails, changed_ stays false and the destructor has nothing to restore.
    // Capabilities belong to a thread, so this binds a save that runs in place on the same thread.
    WithoutModeOverride() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        // CAP_DAC_OVERRIDE is number 1, so the mask is 1 shifted left by 1, which is 2, in the
        // first of the two 32-bit words. The permitted set is left alone, since a capability
        // dropped from there could not be raised again by the destructor.
        reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        changed_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    // Has to run on the thread that ran the constructor, because capset here changes the calling
    // thread alone.
    ~WithoutModeOverride() {
        if (changed_) ::syscall(SYS_capset, &header_, saved_);
    }
    // Whether modes now bind: not the superuser, or the capability was given up.
    bool applies() const { return ::geteuid() != 0 || changed_; }

private:
    // A process id of 0 stands for the calling thread. Version 3 of the interface spreads 64
    // capability bits over two data structures, which is why saved_ has two elements; with one,
    // the kernel would write past its end.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool changed_ = false;
};

// The expected log entry for one question, in the order title, explanation, then the three
// buttons. The position counts, because a test looks up the Save button at index 2.
QStringList discardQuestion(Lang lang) {
    QStringList english{"Save changes to the current project?", "Your changes will be lost if you don't save them.",
                        "Save", "Don't Save", "Cancel"};
    QStringList shown;
    for (const QString& text : english) shown << L10n::text(text, lang);
    return shown;
}

}  // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. The one temporary folder serves all of them and is removed with this object, so
// files left by one test are still there for the next. Names that stand for absent files, such as
// missing.lumetrax and absent.lumetrax, must not be created by another test.
class ProjectDocumentsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }

private slots:
    void confirmDiscard_data() {
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<int>("answer");      // Prompter::DiscardAnswer
        QTest::addColumn<QString>("saveTo");  // file chosen in the save panel; empty: cancelled
        QTest::addColumn<bool>("mayGoOn");
        QTest::addColumn<bool>("dirtyAfter");
        QTest::addColumn<bool>("failureShown");

        using A = Prompter::DiscardAnswer;
        // The queued answer is cancel on purpose: if a clean document did ask, the call would
        // return false and the row would fail.
        QTest::newRow("clean: no question") << false << int(A::cancel) << "" << true << false << false;
        // The document stays dirty after "Don't Save". The answer merely permits going on; the
        // mark is cleared by the action that then replaces the document.
        QTest::newRow("don't save") << true << int(A::dontSave) << "" << true << true << false;
        QTest::newRow("cancel") << true << int(A::cancel) << "" << false << true << false;
        QTest::newRow("save, panel cancelled") << true << int(A::save) << "" << false << true << false;
        QTest::newRow("save") << true << int(A::save) << "discard-saved.lumetrax" << true << false << false;
        // The folder in this path is not created, so the write itself fails. The caller may then
        // not go on, because the edits exist nowhere but in memory.
        QTest::newRow("save fails") << true << int(A::save) << "missing-folder/x.lumetrax" << false << true << true;
    }

    void confirmDiscard() {
        QFETCH(bool, dirty);
        QFETCH(int, answer);
        QFETCH(QString, saveTo);
        QFETCH(bool, mayGoOn);
        QFETCH(bool, dirtyAfter);
        QFETCH(bool, failureShown);

        DocumentState doc;
        // Overrides the mark that the edit in DocumentState left, which is how the first row gets
        // a clean document.
        doc->setIsDirty(dirty);
        // The answer travels through the table as an int, which Qt's test data can hold without
        // the enumeration being registered as a meta type.
        doc.prompter.discardAnswers.push_back(Prompter::DiscardAnswer(answer));
        // With nothing queued, the scripted panel behaves as cancelled. The row "save, panel
        // cancelled" relies on that.
        if (!saveTo.isEmpty()) doc.prompter.saveAnswers.push_back(url(saveTo));

        QCOMPARE(doc->confirmDiscard(), mayGoOn);
        QCOMPARE(doc->isDirty(), dirtyAfter);
        QCOMPARE(doc.prompter.log.discardQuestions.size(), std::size_t{dirty ? 1u : 0u});
        if (dirty) QCOMPARE(doc.prompter.log.discardQuestions[0], discardQuestion(Lang::english));
        QCOMPARE(doc->message().has_value(), failureShown);
        if (failureShown) QVERIFY(doc->message()->startsWith("Save failed.\n"));
        // Of the rows that name a file, the one that succeeds must also have adopted it as the
        // document's file and written it to disk.
        if (!saveTo.isEmpty() && !failureShown) {
            QCOMPARE(doc->fileURL(), std::optional<QUrl>(url(saveTo)));
            QVERIFY(QFile::exists(path(saveTo)));
        }
    }

    void discardQuestionIsTranslated() {
        DocumentState doc;
        doc->setLanguage(AppLanguage::ja);
        doc.prompter.discardAnswers.push_back(Prompter::DiscardAnswer::cancel);
        QVERIFY(!doc->confirmDiscard());
        QCOMPARE(doc.prompter.log.discardQuestions[0], discardQuestion(Lang::japanese));
        // The comparison above takes its expected texts from the same translation table, so it
        // would pass if both sides stayed English. This line rules that out.
        QVERIFY(doc.prompter.log.discardQuestions[0][2] != "Save");
    }

    void newProjectStartsOver() {
        DocumentState doc;
        const ProjectFolder folder = makeFolder("F");
        // Fills everything that a new project has to clear: a second worksheet, a graph, a folder,
        // and below them the file, the last graph and the active folder. Without these, the checks
        // for emptiness would hold before the call as well.
        doc->updateProject([&](Project& p) {
            p.worksheets.push_back(Worksheet::empty("Book2"));
            p.graphs.push_back(makeGraph("Graph1"));
            p.folders = std::vector<ProjectFolder>{folder};
        });
        doc->setFileURL(url("old.lumetrax"));
        doc->setLastGraphID(doc->project().graphs[0].id);
        doc->setActiveFolderID(folder.id);
        endTurn();
        doc.prompter.discardAnswers.push_back(Prompter::DiscardAnswer::dontSave);

        doc->newProject();

        const Project& p = doc->project();
        QCOMPARE(p.worksheets.size(), std::size_t{1});
        QCOMPARE(p.worksheets[0].name, std::string("Book1"));
        QVERIFY(p.worksheets[0].isEmpty());
        QVERIFY(!p.worksheets[0].folderID);  // the active folder is gone with the old document
        QVERIFY(p.graphs.empty() && !p.layouts && !p.folders && !p.operations);
        QVERIFY(doc->selection() == std::optional<SidebarItem>(sidebar::Worksheet{p.worksheets[0].id}));
        QVERIFY(!doc->fileURL());
        QVERIFY(!doc->lastGraphID());
        QVERIFY(!doc->activeFolderID());
        QVERIFY(!doc->isDirty());
        QVERIFY(!doc->canUndo() && !doc->canRedo());
        // Equal versions mean that the history counts the fresh document as saved. If the saved
        // version still came from the old document, a later undo could arrive at a wrong dirty
        // mark.
        QCOMPARE(doc->history().savedVersion(), doc->history().currentVersion());
    }

    void newProjectCancelledChangesNothing() {
        DocumentState doc;
        const Project before = doc->project();
        // Two refusals in a row are tested here: the answer asks for a save, the save is given up,
        // and that has to stop the new project too.
        doc.prompter.discardAnswers.push_back(Prompter::DiscardAnswer::save);  // then the save panel is cancelled
        doc->newProject();
        requireSameCollections(doc->project(), before);
        QVERIFY(doc->isDirty());
        QVERIFY(doc->canUndo());
        // The name is logged although the panel was cancelled, which proves that the panel was
        // reached.
        QCOMPARE(doc.prompter.log.proposedNames, std::vector<QString>{"Untitled.lumetrax"});
    }

    void saveThenOpenGivesEqualCollections() {
        DocumentState doc;
        const Project project = fullProject();
        doc->setProject(project);
        doc->setIsDirty(true);
        // Has to be taken after setProject and not from the local project, whose formula column
        // still holds the values that were typed in.
        const Project saved = doc->project();  // with the formula column recalculated
        doc.prompter.saveAnswers.push_back(url("full.lumetrax"));
        doc->saveProject(false);
        QVERIFY2(!doc->message(), qPrintable(doc->message().value_or("")));
        QVERIFY(!doc->isDirty());
        QCOMPARE(doc->fileURL(), std::optional<QUrl>(url("full.lumetrax")));
        QCOMPARE(doc.prompter.log.saveTypes.size(), std::size_t{1});
        QVERIFY(doc.prompter.log.saveTypes[0] == AppState::projectType());
        QCOMPARE(AppState::projectType().extensions, QStringList{"lumetrax"});

        // The file is the sorted, indented coding, and an unchanged project saves
        // to the same bytes.
        const QByteArray first = readBytes(path("full.lumetrax"));
        QCOMPARE(first.toStdString(), ProjectFile::serialize(doc->project()));
        QVERIFY(first.startsWith("{\n  \"folders\": ["));
        // The second save finds a file already attached to the document, so it needs no queued
        // answer. Equal bytes show that the order of keys and the form of numbers do not depend on
        // the run.
        doc->saveProject(false);
        QCOMPARE(readBytes(path("full.lumetrax")), first);
        QCOMPARE(doc.prompter.log.proposedNames.size(), std::size_t{1});  // a filed document asks no more

        // A second state reads the file, so nothing can come from the memory of the state that
        // wrote it.
        StateUnderTest reader;
        scriptPrompter(*reader);
        // The folder id exists in the file that is about to be opened. The active folder still has
        // to be empty afterwards, so opening must reset it and not merely drop ids that are
        // unknown.
        reader->setActiveFolderID(project.folders->front().id);
        reader->openProject(url("full.lumetrax"));
        QVERIFY2(!reader->message(), qPrintable(reader->message().value_or("")));
        requireSameCollections(reader->project(), saved);
        QCOMPARE(reader->fileURL(), std::optional<QUrl>(url("full.lumetrax")));
        QVERIFY(reader->selection() == std::optional<SidebarItem>(sidebar::Graph{project.graphs[0].id}));
        QVERIFY(!reader->isDirty());
        QVERIFY(!reader->canUndo());
        QVERIFY(!reader->activeFolderID());
        QVERIFY(!reader->lastGraphID());
    }

    void reproductionsOpenAndDraw() {
        // The pages users sent that took the application down: saved, opened again through the
        // document, and drawn as the canvases draw them and as export writes them.
        StateUnderTest writer;
        ScriptedPrompter& prompter = scriptPrompter(*writer);
        writer->setProject(reproductionsProject());
        writer->setIsDirty(true);
        prompter.saveAnswers.push_back(url("sent.lumetrax"));
        writer->saveProject(false);
        QVERIFY2(!writer->message(), qPrintable(writer->message().value_or("")));

        StateUnderTest reader;
        scriptPrompter(*reader);
        reader->openProject(url("sent.lumetrax"));
        QVERIFY2(!reader->message(), qPrintable(reader->message().value_or("")));
        requireSameCollections(reader->project(), writer->project());
        // Guards the loops below, which would pass without drawing a thing if the sample project
        // lost its pages.
        QCOMPARE(reader->project().graphs.size(), std::size_t{5});
        QCOMPARE(reader->project().figureLayouts().size(), std::size_t{2});

        // One immutable copy is shared by all the drawings, so each page is drawn from the same
        // data as the others.
        const auto snapshot = std::make_shared<const Project>(reader->project());
        const QSize view(420, 320);
        for (const Graph& graph : snapshot->graphs) {
            // A new memo for each graph, so that no drawing can be taken from the page before it.
            GraphPage::Memo memo;
            const GraphPage::Drawing drawing = GraphPage::draw(GraphPage::inputs(graph, snapshot, view, 1), memo);
            QVERIFY2(!drawing.image.image.isNull(), graph.name.c_str());
            QVERIFY2(!GraphExporter::pdfData(ExportPage::graph(graph), *snapshot).empty(), graph.name.c_str());
        }
        for (const FigureLayout& layout : snapshot->figureLayouts()) {
            LayoutPage::Memo memo;
            const LayoutPage::Drawing drawing = LayoutPage::draw({layout, snapshot, view, 2}, memo);
            QVERIFY2(!drawing.image.image.isNull(), layout.name.c_str());
            // The drawing must report one cell for each place in the grid: a layout of 2 rows and
            // 3 columns has to give 6.
            QCOMPARE(drawing.cells.size(), std::size_t(layout.rows * layout.columns));
            QVERIFY2(GraphExporter::imageData(ExportPage::layout(layout), *snapshot, GraphExporter::ImageType::png, 72),
                     layout.name.c_str());
        }
    }

    void openTakesStoredResultsAsTheyAre() {
        // A formula column whose stored values do not match its formula stays as
        // stored: opening recalculates nothing and files nothing into folders.
        Project project;
        Worksheet sheet(Uuid::random(), "S", "", {});
        sheet.appendColumn(ColumnRole::x, "", "", Cells({1.0}));
        // The formula would give 1 * 2 = 2, so finding 100 after the open proves that the stored
        // value was kept.
        sheet.appendColumn(ColumnRole::y, "", "", Cells({100.0}));
        sheet.columns[1].formula = "col(A) * 2";
        sheet.columns[1].formulaAuto = true;
        project.worksheets = {sheet};
        // Written directly and not through a state, because setProject recalculates formulas and
        // would put 2 in place of the stale 100.
        ProjectFile::write(project, path("stale.lumetrax").toStdString());

        StateUnderTest state;
        scriptPrompter(*state);
        const ProjectFolder folder = makeFolder("F");
        state->updateProject([&](Project& p) { p.folders = std::vector<ProjectFolder>{folder}; });
        // An active folder is set so that a worksheet filed on arrival would show up with a
        // folderID.
        state->setActiveFolderID(folder.id);
        state->openProject(url("stale.lumetrax"));
        QCOMPARE(state->project().worksheets[0].value(0, 1), std::optional<double>(100));
        QVERIFY(!state->project().worksheets[0].folderID);
        QVERIFY(state->selection() == std::optional<SidebarItem>(sidebar::Worksheet{sheet.id}));
    }

    void openSelection_data() {
        QTest::addColumn<int>("graphs");
        QTest::addColumn<int>("worksheets");
        QTest::addColumn<QString>("selected");
        // The first graph wins over the first worksheet when both exist, a worksheet is taken when
        // there is no graph, and an empty project leaves nothing selected.
        QTest::newRow("graphs") << 2 << 2 << "graph 0";
        QTest::newRow("worksheets only") << 0 << 2 << "worksheet 0";
        QTest::newRow("neither") << 0 << 0 << "none";
    }

    void openSelection() {
        QFETCH(int, graphs);
        QFETCH(int, worksheets);
        QFETCH(QString, selected);
        Project project;
        for (int i = 0; i < graphs; ++i) project.graphs.push_back(makeGraph("G" + std::to_string(i)));
        for (int i = 0; i < worksheets; ++i) project.worksheets.push_back(Worksheet::empty("W" + std::to_string(i)));
        // Each row gets a file of its own, for example sel-0-2.lumetrax for no graphs and two
        // worksheets.
        const QString name = QStringLiteral("sel-%1-%2.lumetrax").arg(graphs).arg(worksheets);
        ProjectFile::write(project, path(name).toStdString());

        StateUnderTest state;
        scriptPrompter(*state);
        state->openProject(url(name));
        // Stays empty for the row "none", so the same comparison also covers a project with
        // nothing to select.
        std::optional<SidebarItem> expected;
        if (selected == "graph 0") expected = sidebar::Graph{project.graphs[0].id};
        if (selected == "worksheet 0") expected = sidebar::Worksheet{project.worksheets[0].id};
        QVERIFY(state->selection() == expected);
    }

    void openThroughThePanel() {
        Project project;
        project.worksheets.push_back(Worksheet::empty("FromJSON"));
        ProjectFile::write(project, path("plain.json").toStdString());

        DocumentState doc;
        // Cancel at the question: no panel.
        doc.prompter.discardAnswers.push_back(Prompter::DiscardAnswer::cancel);
        // The document is still dirty at each of the three calls, so each one asks first and uses
        // up one queued answer.
        doc->openProject();
        QVERIFY(doc.prompter.log.openTypes.empty());
        // Panel cancelled: nothing.
        doc.prompter.discardAnswers.push_back(Prompter::DiscardAnswer::dontSave);
        doc->openProject();
        // A count of one after two calls also shows that the first call stopped at the question.
        QCOMPARE(doc.prompter.log.openTypes.size(), std::size_t{1});
        const std::vector<Prompter::FileType> types = doc.prompter.log.openTypes[0];
        QCOMPARE(types.size(), std::size_t{2});
        QVERIFY(types[0] == AppState::projectType());
        QCOMPARE(types[1].extensions, QStringList{"json"});
        // Answering "Don't Save" and then leaving the panel must not throw the document away; it
        // is replaced once a file has really been read.
        QCOMPARE(doc->project().worksheets[0].name, std::string("Book1"));
        // A plain JSON file that holds a project opens like a project file.
        doc.prompter.discardAnswers.push_back(Prompter::DiscardAnswer::dontSave);
        doc.prompter.openAnswers.push_back(url("plain.json"));
        doc->openProject();
        QCOMPARE(doc->project().worksheets[0].name, std::string("FromJSON"));
        QVERIFY(!doc->isDirty());
    }

    void unreadableFileKeepsTheDocument_data() {
        QTest::addColumn<QString>("name");
        // Null and empty differ here. A null array leaves the disk alone, as the missing file and
        // the folder need, and the enumeration row also starts null because its text is built in
        // the test.
        QTest::addColumn<QByteArray>("bytes");  // written first unless null
        QTest::newRow("missing") << "missing.lumetrax" << QByteArray();
        QTest::newRow("folder") << "folder.lumetrax" << QByteArray();
        // From here the rows fail at successively later stages: text that is no JSON, JSON that
        // breaks off, a wrong top-level value, a missing key, an unknown value, and a repeated key
        // whose two values are even the same.
        QTest::newRow("not JSON") << "text.lumetrax" << QByteArray("Time,Signal\n1,2\n");
        QTest::newRow("truncated") << "cut.lumetrax" << QByteArray("{\"version\": 1, \"worksheets\": [");
        QTest::newRow("JSON, not a project") << "array.lumetrax" << QByteArray("[1, 2]");
        QTest::newRow("required key missing") << "nokey.lumetrax" << QByteArray("{\"version\": 1}");
        QTest::newRow("unknown enumeration text") << "enum.lumetrax" << QByteArray();
        QTest::newRow("key twice") << "twice.lumetrax"
                                   << QByteArray(
                                          "{\"graphs\": [], \"version\": 1, \"worksheets\": [], "
                                          "\"worksheets\": []}");
    }

    void unreadableFileKeepsTheDocument() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        if (name == "folder.lumetrax") QDir(dir_.path()).mkpath(name);
        if (name == "enum.lumetrax") {
            Project project;
            project.worksheets.push_back(Worksheet::empty("W"));
            std::string text = ProjectFile::serialize(project);
            // Changes one letter in otherwise correct output, so that nothing but the check of the
            // enumeration can refuse the file. The searched text has 11 characters: 6 for the
            // quoted key, 2 for colon and space, 3 for the quoted value.
            const std::size_t at = text.find("\"role\": \"x\"");
            // Fails plainly if the spacing of the written file changes; otherwise the replacement
            // would have no valid position to work on.
            QVERIFY(at != std::string::npos);
            text.replace(at, 11, "\"role\": \"q\"");
            bytes = QByteArray::fromStdString(text);
        }
        if (!bytes.isNull()) writeBytes(path(name), bytes);

        DocumentState doc;
        // This file need not exist. It is here so that a failed open which took over the new name
        // would be noticed.
        doc->setFileURL(url("current.lumetrax"));
        const Project before = doc->project();
        const auto selection = doc->selection();
        const std::size_t depth = doc->history().undoStack().size();

        doc->openProject(url(name));

        QVERIFY(doc->message());
        const QString prefix = "Could not open the project file.\n";
        QVERIFY2(doc->message()->startsWith(prefix), qPrintable(*doc->message()));
        // A message made of the prefix alone would pass the check above but tell the user nothing.
        QVERIFY(doc->message()->size() > prefix.size());  // with the reason
        requireSameCollections(doc->project(), before);
        QCOMPARE(doc->fileURL(), std::optional<QUrl>(url("current.lumetrax")));
        QVERIFY(doc->selection() == selection);
        QVERIFY(doc->isDirty());
        QCOMPARE(doc->history().undoStack().size(), depth);
    }

    void failedSaveKeepsTheOldFile_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason");  // a part of the message after "Save failed.\n"
        // JSON has no form for NaN or infinity, so the save has to refuse them and say where they
        // are. Places are counted from one for the reader: the test sets row 0, column 1, and the
        // message speaks of column B, row 1.
        QTest::newRow("NaN in a cell") << "nan cell"
                                       << QString::fromUtf8("worksheet \u201CBook1\u201D, column \u201CB\u201D, row 1");
        QTest::newRow("infinity in an axis") << "inf axis" << QString::fromUtf8("graph \u201CG\u201D, xAxis.max");
        QTest::newRow("NaN in a plot") << "nan plot" << QString::fromUtf8("graph \u201CG\u201D, plot 1, lineWidth");
        QTest::newRow("NaN in a page layout") << "nan layout" << QString::fromUtf8("page layout \u201CFig\u201D");
        QTest::newRow("read-only file") << "read-only file"
                                        << "EACCES";
        QTest::newRow("read-only folder") << "read-only folder"
                                          << "EACCES";
    }

    void failedSaveKeepsTheOldFile() {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        // The system's description, in the language of the process locale.
        if (reason == "EACCES") reason = QString::fromLocal8Bit(std::strerror(EACCES));

        // Each row works in its own folder, for example save-NaN-in-a-cell, so changed modes and
        // leftover files cannot reach another row.
        const QString folder = dir_.filePath("save-" + QString(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/doc.lumetrax";
        DocumentState doc;
        doc.prompter.saveAnswers.push_back(QUrl::fromLocalFile(file));
        // A first save that succeeds provides the file that the failing save must leave untouched.
        doc->saveProject(false);
        QVERIFY(!doc->message());
        const QByteArray old = readBytes(file);
        QVERIFY(!old.isEmpty());

        // The graph is added in every row, so the document differs from the file even when only
        // modes are changed. A save that went through by mistake would then show in the bytes.
        Graph graph = makeGraph("G");
        if (failure == "inf axis") graph.xAxis.max = std::numeric_limits<double>::infinity();
        if (failure == "nan layout") {
            FigureLayout layout = FigureLayout::placeholder();
            layout.id = Uuid::random();
            layout.name = "Fig";
            layout.widthCM = std::numeric_limits<double>::quiet_NaN();
            doc->updateProject([&](Project& p) { p.layouts = std::vector<FigureLayout>{layout}; });
        }
        if (failure == "nan plot") {
            PlotSpec plot = PlotSpec::placeholder();
            plot.lineWidth = std::numeric_limits<double>::quiet_NaN();
            graph.plots.push_back(plot);
        }
        doc->updateProject([&](Project& p) { p.graphs.push_back(graph); });
        if (failure == "nan cell")
            doc->updateProject(
                [](Project& p) { p.worksheets[0].setValue(std::numeric_limits<double>::quiet_NaN(), 0, 1); });
        doc->setIsDirty(true);
        endTurn();
        if (failure == "read-only file") QFile::setPermissions(file, QFileDevice::ReadOwner);
        // Reading and entering the folder stay allowed, but no entry can be created, replaced or
        // removed in it.
        if (failure == "read-only folder")
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const Project before = doc->project();
        const std::int64_t savedVersion = doc->history().savedVersion();
        const std::int64_t version = doc->history().currentVersion();
        const std::size_t depth = doc->history().undoStack().size();

        {
            // The superuser writes into read-only folders unless it gives up overriding modes.
            WithoutModeOverride asOrdinaryUser;
            if (failure == "read-only folder" && !asOrdinaryUser.applies())
                QSKIP("cannot give up overriding file modes");
            // The capability is given up around this one call and is back before the checks.
            doc->saveProject(false);
        }

        // Comes before the checks because a failing check leaves the function, and a folder
        // without write permission could not be emptied when the temporary directory is removed.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(doc->message());
        QVERIFY2(doc->message()->startsWith("Save failed.\n"), qPrintable(*doc->message()));
        QVERIFY2(doc->message()->contains(reason), qPrintable(*doc->message()));
        QCOMPARE(readBytes(file), old);
        // Hidden and system entries are listed as well, so a temporary file with a leading dot
        // would be found.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"doc.lumetrax"});
        QVERIFY(doc->isDirty());
        QCOMPARE(doc->fileURL(), std::optional<QUrl>(QUrl::fromLocalFile(file)));
        QCOMPARE(doc->history().savedVersion(), savedVersion);
        QCOMPARE(doc->history().currentVersion(), version);
        QCOMPARE(doc->history().undoStack().size(), depth);
        // The three rows whose key begins with "nan" are left out. Infinity equals itself, so the
        // axis row can be compared.
        if (!failure.startsWith("nan")) requireSameCollections(doc->project(), before);  // NaN equals nothing
    }

    void failedSaveAsForgetsThePanelsFile() {
        DocumentState doc;
        doc->setFileURL(url("kept.lumetrax"));
        doc.prompter.saveAnswers.push_back(url("no-such-folder/new.lumetrax"));
        // The argument true asks for a file although the document has one. The document must keep
        // its old file when writing the new one fails, or the next plain save would go to a place
        // that does not work.
        doc->saveProject(true);
        QVERIFY(doc->message() && doc->message()->startsWith("Save failed.\n"));
        QCOMPARE(doc->fileURL(), std::optional<QUrl>(url("kept.lumetrax")));
        QVERIFY(doc->isDirty());
    }

    // No save answer is queued, so each of the three panels is cancelled and the document stays
    // unfiled until the test sets a file itself. The third name comes from that file, without its
    // folder.
    void proposedNames() {
        DocumentState doc;
        doc->saveProject(false);  // untitled: asks; cancelled: nothing
        QVERIFY(doc->isDirty() && !doc->fileURL() && !doc->message());
        doc->setLanguage(AppLanguage::zh);
        doc->saveProject(false);
        doc->setFileURL(url("run 7.lumetrax"));
        doc->saveProject(true);
        QCOMPARE(doc.prompter.log.proposedNames,
                 (std::vector<QString>{"Untitled.lumetrax", L10n::text("Untitled", Lang::chinese) + ".lumetrax",
                                       "run 7.lumetrax"}));
        QVERIFY(doc.prompter.log.proposedNames[1] != "Untitled.lumetrax");
    }

    // The dirty mark follows the position in the history, not the number of edits. The save marks
    // the state with the first edit; the second edit leaves it, one undo returns to it, another
    // goes behind it, and redo arrives at it again.
    void undoAfterSaveMakesDirtyAndRedoCleanAgain() {
        DocumentState doc;
        doc.prompter.saveAnswers.push_back(url("undo.lumetrax"));
        doc->saveProject(false);
        QVERIFY(!doc->isDirty());
        // A write right after the save opens a new step, even within the same turn.
        doc->editCell(firstSheetID(*doc), 4, 1, "7");
        QVERIFY(doc->isDirty());
        doc->undo();
        QVERIFY(!doc->isDirty());
        doc->undo();
        QVERIFY(doc->isDirty());
        doc->redo();
        QVERIFY(!doc->isDirty());
    }

    // Long work, in place (the tests' default) and on a worker as in the application: Cancel of a
    // save keeps the old file byte for byte and leaves no temporary file, whether it saves to the
    // document's file or to a new one; a save that runs writes the edit.
    void cancelledSaveKeepsTheOldFile_data() {
        QTest::addColumn<bool>("onWorker");
        QTest::newRow("in place") << false;
        QTest::newRow("on a worker") << true;
    }
    void cancelledSaveKeepsTheOldFile() {
        QFETCH(bool, onWorker);
        const QString folder = dir_.filePath(onWorker ? "cancel-save-worker" : "cancel-save-in-place");
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/doc.lumetrax";
        DocumentState doc;
        doc.prompter.workInPlace = !onWorker;
        doc.prompter.saveAnswers.push_back(QUrl::fromLocalFile(file));
        doc->saveProject(false);
        QVERIFY(!doc->message());
        // The log is compared as a whole, so this also shows that one save starts exactly one
        // piece of long work.
        QCOMPARE(doc.prompter.log.progressTexts, QStringList{QString::fromUtf8("Saving \u201Cdoc.lumetrax\u201D\u2026")});
        const QByteArray old = readBytes(file);
        QVERIFY(!old.isEmpty());

        doc->editCell(firstSheetID(*doc), 4, 1, "7");
        endTurn();
        // Title and saved version are recorded after the edit, when the document is dirty, since a
        // cancelled save has to leave it in just that condition.
        const QString title = doc->windowTitle();
        const std::int64_t savedVersion = doc->history().savedVersion();
        // One cancellation for each of the next two saves: the first goes to the document's own
        // file, the second to a new one. The save at the end finds the list used up and runs
        // through.
        doc.prompter.progressCancels = {true, true};
        doc->saveProject(false);
        doc.prompter.saveAnswers.push_back(QUrl::fromLocalFile(folder + "/other.lumetrax"));
        doc->saveProject(true);
        // A cancelled worker may still be winding down when the save call returns, so the folder
        // is examined after it has ended.
        LongTask::waitForWorkers();
        QCOMPARE(readBytes(file), old);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"doc.lumetrax"});
        QVERIFY(!doc->message());
        QVERIFY(doc->isDirty());
        QCOMPARE(doc->windowTitle(), title);
        QCOMPARE(doc->fileURL(), std::optional<QUrl>(QUrl::fromLocalFile(file)));
        QCOMPARE(doc->history().savedVersion(), savedVersion);

        doc->saveProject(false);
        QVERIFY(!doc->isDirty());
        requireSameCollections(ProjectFile::read(file.toStdString()), doc->project());
        // Together with reading the file back, this shows that the edit reached the disk and that
        // the comparison with the old bytes was able to fail.
        QVERIFY(readBytes(file) != old);
    }

    // A save on a worker is measured in cells from its start, and Cancel pressed while the cells
    // are being written keeps the old file byte for byte and leaves no temporary file.
    void saveCancelledHalfWayKeepsTheOldFile() {
        const QString folder = dir_.filePath("cancel-save-half-way");
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + "/big.lumetrax";
        DocumentState doc;
        doc.prompter.workInPlace = false;
        doc.prompter.saveAnswers.push_back(QUrl::fromLocalFile(file));
        doc->saveProject(false);
        const QByteArray old = readBytes(file);
        QVERIFY(!old.isEmpty());

        // Enough cells that the dialog looks at the save several times while it writes.
        Project big = doc->project();
        // The values rise in steps of one half, 0, 0.5, 1 and so on. They replace the last column
        // of the first worksheet.
        std::vector<std::optional<double>> cells(1'000'000);
        for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = 0.5 * static_cast<double>(i);
        big.worksheets.front().columns.back().values = Cells(std::move(cells));
        doc->setProject(big);
        endTurn();
        // Counted from the document and not from the local copy, as it is the document that gets
        // written. Every column of every worksheet counts with its full length, empty cells
        // included.
        std::int64_t total = 0;
        for (const Worksheet& sheet : doc->project().worksheets)
            for (const Column& column : sheet.columns) total += static_cast<std::int64_t>(column.values.size());
        const std::int64_t savedVersion = doc->history().savedVersion();
        // The small save above logged a total of its own. Clearing the list lets the check below
        // demand exactly one entry.
        doc.prompter.log.progressTotals.clear();
        doc.prompter.cancelsHalfWay = true;
        doc->saveProject(false);
        LongTask::waitForWorkers();
        QCOMPARE(doc.prompter.log.progressTotals, std::vector<std::int64_t>{total});
        QCOMPARE(readBytes(file), old);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"big.lumetrax"});
        QCOMPARE(doc->history().savedVersion(), savedVersion);
        QVERIFY(!doc->message());
    }

    // The open's progress rises steadily from reading the bytes through parsing them, in one
    // measure from start to end, and never goes back.
    void openProgressRisesSteadily() {
        Project big = fullProject();
        std::vector<std::optional<double>> cells(1'000'000);
        // The small addend gives the numbers more digits, for example 0.2500001 for the second
        // cell, and so more text to read and parse.
        for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = 0.25 * static_cast<double>(i) + 1e-7;
        big.worksheets.front().columns.back().values = Cells(std::move(cells));
        ProjectFile::write(big, path("progress.lumetrax").toStdString());
        DocumentState doc;
        doc.prompter.workInPlace = false;
        doc->openProject(url("progress.lumetrax"));
        // Checked before the progress, so that a steady rise is not accepted from an open that
        // failed or stopped early. The project can be compared directly because opening does not
        // recalculate its stale formula column.
        requireSameCollections(doc->project(), big);
        const QString unsteady = unsteadyProgress(doc.prompter.log);
        QVERIFY2(unsteady.isEmpty(), qPrintable(unsteady));
    }

    // Cancel of an open keeps the document, its file, title, selection and undo history; the open
    // that runs then reads the same file. A failure on the worker is shown as before.
    void cancelledOpenKeepsTheDocument_data() { cancelledSaveKeepsTheOldFile_data(); }
    void cancelledOpenKeepsTheDocument() {
        QFETCH(bool, onWorker);
        const Project stored = fullProject();
        ProjectFile::write(stored, path("stored.lumetrax").toStdString());
        DocumentState doc;
        doc.prompter.workInPlace = !onWorker;
        doc->setFileURL(url("current.lumetrax"));
        doc->editCell(firstSheetID(*doc), 4, 1, "7");
        endTurn();
        const Project before = doc->project();
        const QString title = doc->windowTitle();
        const auto selection = doc->selection();
        const std::size_t depth = doc->history().undoStack().size();
        // One step comes from DocumentState and one from the edit above. With an empty history,
        // the later comparison of depths would prove little.
        QVERIFY(depth >= 2);

        // One cancellation is queued, so the first open is cancelled and the two after it run.
        doc.prompter.progressCancels.push_back(true);
        doc->openProject(url("stored.lumetrax"));
        QCOMPARE(doc.prompter.log.progressTexts,
                 QStringList{QString::fromUtf8("Opening \u201Cstored.lumetrax\u201D\u2026")});
        requireSameCollections(doc->project(), before);
        QCOMPARE(doc->windowTitle(), title);
        QCOMPARE(doc->fileURL(), std::optional<QUrl>(url("current.lumetrax")));
        QVERIFY(doc->selection() == selection);
        QVERIFY(doc->isDirty());
        QCOMPARE(doc->history().undoStack().size(), depth);
        QVERIFY(doc->canUndo());
        QVERIFY(!doc->message());

        // In the worker row the failure arises on another thread and must still arrive as the
        // usual message, with the document unchanged.
        doc->openProject(url("absent.lumetrax"));
        QVERIFY(doc->message() && doc->message()->startsWith("Could not open the project file.\n"));
        requireSameCollections(doc->project(), before);

        doc->openProject(url("stored.lumetrax"));
        requireSameCollections(doc->project(), stored);
        QVERIFY(!doc->isDirty() && !doc->canUndo());
        QCOMPARE(doc->fileURL(), std::optional<QUrl>(url("stored.lumetrax")));
    }

    // The runner itself: a failure of the work comes back as its exception on the main thread;
    // input to the windows is held while the work runs; quitting then asks, and "Stop and Quit"
    // cancels the work before the program goes on quitting, while "Continue" lets it finish.
    void longWorkFailuresInputAndQuitting() {
        StateUnderTest state;
        ScriptedPrompter& prompter = scriptPrompter(*state);
        prompter.workInPlace = false;
        // The return type is spelled out because a body that only throws would otherwise be
        // deduced as void, while the runner is used here with a result.
        QVERIFY_THROWS_EXCEPTION(FileError, LongTask::run(*state, "failing", []() -> int {
            throw FileError("Could not read \"x\": broken");
        }));
        // The running mark has to be cleared on the way out through an exception too, or input
        // would stay held and quitting would keep asking.
        QVERIFY(!LongTask::isRunning());

        // Work that runs until it is cancelled or released.
        std::atomic<bool> release = false;
        const auto waiting = [&release] {
            while (!release) {
                // This call is how a cancellation gets out of the loop; without it the work would
                // end by release alone and "Stop and Quit" would wait for ever.
                TaskControl::check();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return 7;
        };
        QLineEdit editor;
        editor.show();
        AppDelegate delegate;
        delegate.setState(&*state);
        bool terminate = false;
        // The timer fires on the main thread while the runner waits below, which works because the
        // runner keeps processing events. A failed check inside the lambda leaves the lambda and
        // not the test.
        QTimer::singleShot(30, &*state, [&] {
            QVERIFY(LongTask::isRunning());
            // These keys and the click must be dropped, not stored for later. The editor is
            // checked for being empty after the work and again for holding nothing but "after" at
            // the end.
            QTest::keyClicks(&editor, "typed");
            QTest::mouseClick(&editor, Qt::LeftButton);
            prompter.stopAnswers.push_back(true);
            terminate = delegate.applicationShouldTerminate();
        });
        // An empty optional stands for cancelled work, in contrast to the 7 that finished work
        // returns.
        QCOMPARE(LongTask::run(*state, "stopped", waiting), std::optional<int>());
        QVERIFY(terminate);
        QVERIFY(editor.text().isEmpty());
        QCOMPARE(prompter.log.stopQuestions.size(), std::size_t{1});
        QCOMPARE(prompter.log.stopQuestions[0],
                 (QStringList{"The current task has not finished.",
                              "Stopping it leaves the project and its files as they were before the task began.",
                              "Stop and Quit", "Continue"}));

        // The order matters: the work is released after the question has been answered, so it is
        // still unfinished when the program wants to quit. With "Continue" the quit is refused and
        // the work then ends by itself.
        QTimer::singleShot(30, &*state, [&] {
            prompter.stopAnswers.push_back(false);
            terminate = delegate.applicationShouldTerminate();
            release = true;
        });
        QCOMPARE(LongTask::run(*state, "continued", waiting), std::optional<int>(7));
        // The variable was true from the first round, so false can only come from the second
        // question.
        QVERIFY(!terminate);
        QTest::keyClicks(&editor, "after");
        QCOMPARE(editor.text(), QStringLiteral("after"));
        // The work refers to the release flag on this function's stack, so no worker may still be
        // running when the function returns.
        LongTask::waitForWorkers();
    }
};

// Supplies the program's entry point for this class. The class with Q_OBJECT is defined in a
// source file and not in a header, so the generated moc code has to be included below, after the
// definition.
LUMETRAX_TEST_MAIN(ProjectDocumentsTest)

}  // namespace project_documents_test

#include "ProjectDocumentsTest.moc"
