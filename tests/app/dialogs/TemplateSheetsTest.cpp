// The two template sheets as the user meets them, chosen from the Graph menu: "Save as Template"
// (default name, saving, replacing under the same name in place, the star) and "Graph Templates"
// (rows in library order, the star toggle, names stored per keystroke, the row description,
// Apply with and without axis ranges, deleting, the deferred save sheet, the help text naming
// this system's template folder in every language).
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

#include "SheetParts.hpp"
#include "StandardSheets.hpp"
#include "app/dialogs/templates/SaveTemplateView.hpp"
#include "app/dialogs/templates/TemplateManagerView.hpp"
#include "app/dialogs/templates/TemplateSheetsModel.hpp"
#include "app/libraries/UserFiles.hpp"
#include "support/QtTestMain.hpp"

namespace template_sheets_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// A project with one graph "Spectra" of 8.5 × 6 cm in 10-point Arial whose X axis runs 100 … 200.
Project graphProject(Uuid& graphID) {
    PlotDocument doc;
    Project p = doc.project();
    // The argument is the font size. The source brings 12 × 9 cm and Helvetica, so the size and
    // font set below differ from those of an unchanged style.
    Graph graph = styleSource(10);
    graph.name = "Spectra";
    graph.widthCM = 8.5;
    graph.heightCM = 6;
    graph.fontName = "Arial";
    // The fixed range 100 … 200 lets a test tell the graph's own axis from that of a template, for
    // example 0 … 7.
    graph.xAxis.autoScale = false;
    graph.xAxis.min = 100;
    graph.xAxis.max = 200;
    // Handed out through the parameter because callers need the id to select the graph, which goes
    // into the project as a copy. Call this function before building that selection.
    graphID = graph.id;
    p.graphs.push_back(graph);
    return p;
}

// Keeps the library's order, so comparing the result checks both the names and their positions.
std::vector<std::string> names(AppState& state) {
    std::vector<std::string> out;
    for (const GraphTemplate& t : state.templates().templates()) out.push_back(t.name);
    return out;
}

// Goes through the menu, so the texts must match the menu entries exactly, including the single
// character "…".
SaveTemplateView* openSave(SheetFixture& fx) {
    return openSheet<SaveTemplateView>(fx, {"Graph", "Save as Template…"});
}

TemplateManagerView* openManager(SheetFixture& fx) {
    return openSheet<TemplateManagerView>(fx, {"Graph", "Manage Templates…"});
}

}  // namespace

// Every test has its own fixture, while the template library and QSettings live outside the
// document; init prepares the user folder before each test.
class TemplateSheetsTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    void initTestCase() { folder.setUpProgram("TemplateSheetsTest"); }
    void init() { folder.setUpTest(); }

    // Raises the request directly instead of through the menu, with no graph in the selection, to
    // see what the sheet does when there is nothing to save.
    void saveSheetWithoutAGraph() {
        PlotDocument doc;
        SheetFixture fx(doc.project());
        presentStandardSheets(fx);
        fx->setSaveTemplateRequest(true);
        QTRY_VERIFY(fx.sheet<SaveTemplateView>());
        SaveTemplateView* sheet = fx.sheet<SaveTemplateView>();
        QCOMPARE(sheet->size(), QSize(460, 300));
        QCOMPARE(part<QLabel>(sheet, "sheetTitle")->text(), QStringLiteral("Save as Template"));
        // The name used when no graph can lend its own.
        QCOMPARE(sheet->nameField()->text(), QStringLiteral("Template"));
        QVERIFY(!sheet->confirmButton()->isEnabled());
        QTest::keyClick(sheet, Qt::Key_Return);
        // The very same widget is still shown, so Return neither saved nor closed and reopened the
        // sheet.
        QCOMPARE(fx.sheet<SaveTemplateView>(), sheet);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!fx.presenter->currentDialog());
        // Closing has to clear the request as well as remove the dialog.
        QVERIFY(!fx->saveTemplateRequest());
        QVERIFY(fx->templates().templates().empty());
    }

    // The steps build on one another: each save finds the library as the one before left it, so
    // their order matters.
    void savingReplacingAndStarring() {
        Uuid graphID;
        Project project = graphProject(graphID);
        SheetFixture fx(project, sidebar::Graph{graphID});
        presentStandardSheets(fx);
        SaveTemplateView* sheet = openSave(fx);
        // The name of the selected graph is the default.
        QCOMPARE(sheet->nameField()->text(), QStringLiteral("Spectra"));
        QVERIFY(!sheet->defaultSwitch()->isChecked());
        clickEnabled(sheet->confirmButton());
        // Checked without waiting: the sheet closes within the click itself.
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->saveTemplateRequest());
        QCOMPARE(names(*fx), (std::vector<std::string>{"Spectra"}));
        QVERIFY(!fx->templates().defaultTemplateID());
        QVERIFY(!fx->isDirty());  // not a change of the document

        // A second one under a typed name, starred.
        sheet = openSave(fx);
        // Without clearing, the typed letters would join the preset "Spectra".
        sheet->nameField()->clear();
        QTest::keyClicks(sheet->nameField(), "Poster");
        clickEnabled(sheet->defaultSwitch());
        clickEnabled(sheet->confirmButton());
        QCOMPARE(names(*fx), (std::vector<std::string>{"Spectra", "Poster"}));
        // Kept to show later that replacing a template does not give it a new id.
        const Uuid posterID = fx->templates().templates()[1].id;
        QCOMPARE(fx->templates().defaultTemplateID(), std::optional<Uuid>(posterID));
        // The star is stored in the settings as the id of the template, not as its name, so it
        // does not depend on what the template is called.
        QCOMPARE(QSettings().value(TemplateLibrary::defaultTemplateKey).toString(),
                 QString::fromStdString(posterID.string()));

        // "Poster" again, switch off, after the graph changed: replaced in place, id and star kept.
        fx->updateProject([&](Project& p) { p.graphs[0].fontSize = 14; });
        sheet = openSave(fx);
        sheet->nameField()->clear();
        QTest::keyClicks(sheet->nameField(), "Poster");
        // Here "Save" is enabled, so Return confirms the sheet, unlike in the test without a
        // graph.
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(!fx.presenter->currentDialog());
        QCOMPARE(names(*fx), (std::vector<std::string>{"Spectra", "Poster"}));
        QCOMPARE(fx->templates().templates()[1].id, posterID);
        // The id is the old one but the content is new: 14 is the size the graph was given just
        // before.
        QCOMPARE(fx->templates().templates()[1].graph.fontSize, 14.0);
        QCOMPARE(fx->templates().defaultTemplateID(), std::optional<Uuid>(posterID));

        // Blanks only: the graph's own name; the switch on moves the star there.
        sheet = openSave(fx);
        sheet->nameField()->clear();
        // The fallback name "Spectra" is already taken, so this save replaces the first template
        // and the list stays at two.
        QTest::keyClicks(sheet->nameField(), "   ");
        clickEnabled(sheet->defaultSwitch());
        clickEnabled(sheet->confirmButton());
        QCOMPARE(names(*fx), (std::vector<std::string>{"Spectra", "Poster"}));
        QCOMPARE(fx->templates().defaultTemplateID(), std::optional<Uuid>(fx->templates().templates()[0].id));

        // Cancel changes nothing.
        const auto before = fx->templates().templates();
        sheet = openSave(fx);
        QTest::keyClicks(sheet->nameField(), " copy");
        // Both the name and the switch are changed, which gives Cancel two things to discard.
        clickEnabled(sheet->defaultSwitch());
        clickEnabled(sheet->cancelButton());
        QCOMPARE(fx->templates().templates(), before);
        QCOMPARE(fx->templates().defaultTemplateID(), std::optional<Uuid>(before[0].id));
    }

    // The manager opens with an empty library: a text stands in for the list, and the current
    // graph can still be saved.
    void managerWithoutTemplates() {
        Uuid graphID;
        Project project = graphProject(graphID);
        SheetFixture fx(project, sidebar::Graph{graphID});
        presentStandardSheets(fx);
        TemplateManagerView* sheet = openManager(fx);
        QCOMPARE(sheet->size(), QSize(640, 460));
        QCOMPARE(part<QLabel>(sheet, "sheetTitle")->text(), QStringLiteral("Graph Templates"));
        QVERIFY(sheet->emptyText()->isVisible());
        QVERIFY(!part<QWidget>(sheet, "templateList")->isVisible());
        QVERIFY(sheet->saveCurrentButton()->isEnabled());
        QVERIFY(!sheet->keepAxisRangesSwitch()->isChecked());
        // This button only closes the manager, so it works without any template.
        clickEnabled(sheet->confirmButton());
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->showTemplateManager());

        // Without an active graph "Save Current Graph as Template…" waits.
        fx->setSelection(sidebar::Worksheet{fx->project().worksheets[1].id});
        // Selecting a worksheet is not enough for this test; the remembered last graph is cleared
        // too, so that neither of them names a graph.
        fx->setLastGraphID(std::nullopt);
        sheet = openManager(fx);
        QVERIFY(!sheet->saveCurrentButton()->isEnabled());
    }

    void rowsStarsNamesAndTheDescription() {
        Uuid graphID;
        Project project = graphProject(graphID);
        SheetFixture fx(project, sidebar::Graph{graphID});
        presentStandardSheets(fx);
        // One template comes from the project's graph and one straight from a style, so the two
        // rows have different descriptions.
        const GraphTemplate spectra = *fx->saveTemplate("Spectra", std::nullopt);
        const GraphTemplate poster = fx->templates().add("Poster", styleSource(24));
        // The star starts on the second row, so a click on the first has to move it.
        fx->templates().setDefaultTemplateID(poster.id);
        TemplateManagerView* sheet = openManager(fx);
        QVERIFY(!sheet->emptyText()->isVisible());
        QCOMPARE(sheet->rows().size(), std::size_t{2});
        QCOMPARE(sheet->rows()[0].id, spectra.id);
        const auto* first = sheet->row(spectra.id);
        const auto* second = sheet->row(poster.id);
        QCOMPARE(first->name->text(), QStringLiteral("Spectra"));
        // Lengths and font size are written with one decimal, so 6 becomes "6.0" and 10 becomes
        // "10.0".
        QCOMPARE(first->description->text(), QStringLiteral("8.5 × 6.0 cm · Arial 10.0 pt"));
        QCOMPARE(second->description->text(), QStringLiteral("12.0 × 9.0 cm · Helvetica 24.0 pt"));
        QCOMPARE(first->star->toolTip(), QStringLiteral("Use for new graphs (default template)"));
        QCOMPARE(second->star->text(), QStringLiteral("★"));
        QCOMPARE(first->star->text(), QStringLiteral("☆"));

        clickEnabled(first->star);  // the star moves here
        QCOMPARE(fx->templates().defaultTemplateID(), std::optional<Uuid>(spectra.id));
        // The rows are looked up again by id instead of through first and second, so the check
        // also holds if the click rebuilt them.
        QCOMPARE(sheet->row(spectra.id)->star->text(), QStringLiteral("★"));
        QCOMPARE(sheet->row(poster.id)->star->text(), QStringLiteral("☆"));
        clickEnabled(sheet->row(spectra.id)->star);  // and goes out
        QVERIFY(!fx->templates().defaultTemplateID());
        // Taking the star away removes the key itself instead of leaving an empty value behind.
        QVERIFY(!QSettings().contains(TemplateLibrary::defaultTemplateKey));

        // Each keystroke stores the name and writes the library; an empty text is ignored.
        QLineEdit* name = sheet->row(poster.id)->name;
        name->setFocus();
        // Puts the cursor behind "Poster", so that " A" is appended.
        QTest::keyClick(name, Qt::Key_End);
        QTest::keyClicks(name, " A");
        QCOMPARE(names(*fx), (std::vector<std::string>{"Spectra", "Poster A"}));
        // Read from the file while the field is still being edited: nothing has to be confirmed or
        // closed for the name to be written.
        QVERIFY(folder.readFile("GraphTemplates.json").contains("Poster A"));
        // Rebuilding the rows on each stored name would replace this field and take the focus away
        // in the middle of typing.
        QCOMPARE(sheet->row(poster.id)->name, name);  // the same field, still focused
        QVERIFY(name->hasFocus());
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Backspace);
        QCOMPARE(name->text(), QString());
        // The field is empty, but the library keeps the last name that was not.
        QCOMPARE(names(*fx), (std::vector<std::string>{"Spectra", "Poster A"}));
        // Blanks are kept as typed, unlike in the save sheet, where a name of blanks gives way to
        // the graph's own.
        QTest::keyClicks(name, "  x");
        QCOMPARE(names(*fx), (std::vector<std::string>{"Spectra", "  x"}));
    }

    // One sheet stays open throughout, through applying, undoing and deleting, and has to follow
    // the state without being reopened.
    void applyAndDelete() {
        Uuid graphID;
        Project project = graphProject(graphID);
        SheetFixture fx(project, sidebar::Graph{graphID});
        presentStandardSheets(fx);
        Graph style = styleSource(20);
        style.xAxis.autoScale = false;
        // 0 … 7 does not overlap the graph's 100 … 200, so xAxis.min alone tells which range is in
        // use.
        style.xAxis.min = 0;
        style.xAxis.max = 7;
        const GraphTemplate wide = fx->templates().add("Wide", style);
        const GraphTemplate other = fx->templates().add("Other", styleSource(16));
        // The starred template is deleted last, so the star can be checked after each of the two
        // deletions.
        fx->templates().setDefaultTemplateID(wide.id);
        TemplateManagerView* sheet = openManager(fx);

        // The switch on: the graph keeps its own axis ranges.
        clickEnabled(sheet->keepAxisRangesSwitch());
        clickEnabled(sheet->row(wide.id)->apply);
        QCOMPARE(fx.sheet<TemplateManagerView>(), sheet);
        // The style arrives: the size goes from 10 to 20 while the axis keeps its minimum of 100.
        QCOMPARE(fx->project().graphs[0].fontSize, 20.0);
        QCOMPARE(fx->project().graphs[0].xAxis.min, 100.0);
        QVERIFY(fx->isDirty());
        // Off: the template's ranges too, as its own undo step.
        endTurn();
        // Together with the end of the turn this parts the second Apply from the first. If the two
        // shared one undo step, the undo below would also take the font size back to 10.
        fx.state.advance(5);
        // A second click, which turns the switch off again.
        clickEnabled(sheet->keepAxisRangesSwitch());
        clickEnabled(sheet->row(wide.id)->apply);
        QCOMPARE(fx->project().graphs[0].xAxis.min, 0.0);
        QCOMPARE(fx->project().graphs[0].xAxis.max, 7.0);
        endTurn();
        fx->undo();
        QCOMPARE(fx->project().graphs[0].xAxis.min, 100.0);
        // Only the second Apply is undone; the size of 20 from the first one remains.
        QCOMPARE(fx->project().graphs[0].fontSize, 20.0);

        // Deleting another template leaves the star; deleting the starred one takes it along.
        clickEnabled(sheet->row(other.id)->trash);
        // The row may go a little after the click, so the count is awaited.
        QTRY_COMPARE(sheet->rows().size(), std::size_t{1});
        QCOMPARE(fx->templates().defaultTemplateID(), std::optional<Uuid>(wide.id));
        clickEnabled(sheet->row(wide.id)->trash);
        QTRY_VERIFY(sheet->emptyText()->isVisible());
        QVERIFY(fx->templates().templates().empty());
        QVERIFY(!fx->templates().defaultTemplateID());
        // Deleting the last template does not close the manager.
        QCOMPARE(fx.sheet<TemplateManagerView>(), sheet);

        // Without an active graph Apply waits.
        const GraphTemplate again = fx->templates().add("Again", styleSource(9));
        // A template added to the library while the sheet is open gets its row at once.
        QVERIFY(sheet->row(again.id)->apply->isEnabled());
        fx->setSelection(sidebar::Worksheet{fx->project().worksheets[1].id});
        fx->setLastGraphID(std::nullopt);
        // The button follows the selection in the open sheet.
        QVERIFY(!sheet->row(again.id)->apply->isEnabled());
    }

    // The manager closes first and the save sheet is requested after a delay, so the two are not
    // presented at the same time.
    void saveCurrentGraphOpensTheSaveSheetLater() {
        Uuid graphID;
        Project project = graphProject(graphID);
        SheetFixture fx(project, sidebar::Graph{graphID});
        presentStandardSheets(fx);
        TemplateManagerView* sheet = openManager(fx);
        clickEnabled(sheet->saveCurrentButton());
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->showTemplateManager());
        // The request is not raised yet; for the moment neither sheet is asked for.
        QVERIFY(!fx->saveTemplateRequest());
        // Exactly one delay is pending, and its length is part of what is checked.
        QCOMPARE(pendingDelays(), std::vector<int>{300});
        // A real wait of 100 ms, well inside the delay of 300, so the request must still be off.
        QTest::qWait(100);
        QVERIFY(!fx->saveTemplateRequest());
        QTRY_VERIFY(fx.sheet<SaveTemplateView>());
        QCOMPARE(fx.sheet<SaveTemplateView>()->nameField()->text(), QStringLiteral("Spectra"));
    }

    void helpTextNamesThisSystemsFolder_data() {
        // The language travels as a plain int, which QtTest can store without a type registration,
        // and is cast back in the test.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("start");
        QTest::newRow("English") << int(AppLanguage::en) << QStringLiteral("Templates are saved in ");
        QTest::newRow("Chinese") << int(AppLanguage::zh) << QStringLiteral("模板保存在 ");
        // In Japanese too the path follows the opening words, so one check of the beginning serves
        // all three languages.
        QTest::newRow("Japanese") << int(AppLanguage::ja) << QStringLiteral("テンプレートは ");
    }
    void helpTextNamesThisSystemsFolder() {
        QFETCH(int, language);
        QFETCH(QString, start);
        PlotDocument doc;
        SheetFixture fx(doc.project());
        presentStandardSheets(fx);
        // Set before the sheet opens, so its text is built in this language from the start.
        fx->setLanguage(AppLanguage(static_cast<AppLanguage::Case>(language)));
        fx->setShowTemplateManager(true);
        QTRY_VERIFY(fx.sheet<TemplateManagerView>());
        const QString help = part<QLabel>(fx.sheet<TemplateManagerView>(), "help")->text();
        // The test's data home lies outside the home folder, so the path shows in full.
        const QString folderPath = folder.expectedFolder();
        QCOMPARE(TemplateSheetsModel::templateFolderText(), folderPath);
        // In each language a blank follows the path, which also shows that the folder name is
        // complete and not cut off. A failure prints the whole text.
        QVERIFY2(help.startsWith(start + folderPath + QLatin1Char(' ')), qPrintable(help));
        // That is the macOS location, which must not appear in the text here.
        QVERIFY(!help.contains(QStringLiteral("Library/Application Support")));
    }

    void theFolderUnderTheHomeFolderIsWrittenWithATilde() {
        // A home of the test's own, so that nothing is made in the real one.
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedData = qgetenv("XDG_DATA_HOME");
        // The test's data folder plays the home folder, and the data home is put below it, which
        // is the condition for the short form.
        qputenv("HOME", folder.dataHome().toUtf8());
        qputenv("XDG_DATA_HOME", (folder.dataHome() + QStringLiteral("/.local/share")).toUtf8());
        // Only this call runs under the changed environment. The comparison waits until both
        // variables are restored, since a failing QCOMPARE leaves the function at once and would
        // carry the changes into later tests.
        const QString text = TemplateSheetsModel::templateFolderText();
        qputenv("HOME", savedHome);
        qputenv("XDG_DATA_HOME", savedData);
        // The part up to the home folder becomes "~"; the rest, ".local/share" and the program's
        // own folders, stays as it is.
        QCOMPARE(text, QStringLiteral("~/.local/share/LumetraxTest/TemplateSheetsTest"));
    }
};

LUMETRAX_TEST_MAIN(TemplateSheetsTest)

}  // namespace template_sheets_test

#include "TemplateSheetsTest.moc"
