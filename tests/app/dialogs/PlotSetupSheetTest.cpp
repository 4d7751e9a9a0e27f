// The plot set-up sheet as the user meets it: chosen from the Plot menu, presented by the main
// window for the request, driven with the mouse and keyboard. Ticking order, the worksheet picker,
// grid selections of columns the sheet does not list, the kind's row, the rows that hide, the
// disabled "Plot", Escape and Return.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

#include "SheetFixture.hpp"
#include "app/dialogs/analysis/PlotSetupView.hpp"
#include "support/QtTestMain.hpp"

namespace plot_setup_sheet_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// findChild searches the whole tree below the sheet and gives null when no widget there has both
// this object name and type W. Callers use the result straight away, so the name passed must match
// the object name set by the sheet.
template <class W>
W* part(QWidget* sheet, const char* name) {
    return sheet->findChild<W*>(QString::fromLatin1(name));
}

// QVERIFY leaves only this helper when it fails: the failure is recorded, but the calling test
// goes on to its next line.
void click(QAbstractButton* button) {
    QVERIFY(button);
    QVERIFY(button->isVisible());
    // A check box reacts over its indicator and label, not over the empty width a layout may give
    // it, so a click in the centre could miss. Eight pixels from the left edge hits a check box as
    // well as a push button.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

}  // namespace

// Qt Test runs the private slots as tests, apart from the set-up slots and the one ending in
// _data. Each test builds its own document and fixture, so the user folder is all they share.
class PlotSetupSheetTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    // Runs once, before the first test.
    void initTestCase() { folder.setUpProgram("PlotSetupSheetTest"); }
    // Runs before each test, and for a data-driven test again before each row.
    void init() { folder.setUpTest(); }

    void theMenuOpensTheSheetAndPlotsInColumnOrder() {
        PlotDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.data.id});
        fx.choose({"Plot", "Scatter"});
        // The sheet need not exist yet when choose() returns, so the check is repeated while
        // events are processed. The pointer is fetched only after that.
        QTRY_VERIFY(fx.sheet<PlotSetupView>());
        PlotSetupView* sheet = fx.sheet<PlotSetupView>();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QVERIFY(sheet->isModal());
        QCOMPARE(sheet->size(), QSize(520, 560));
        // Equal minimum and maximum sizes mean that the user cannot resize the sheet.
        QCOMPARE(sheet->minimumSize(), sheet->maximumSize());
        QCOMPARE(part<QLabel>(sheet, "sheetTitle")->text(), QStringLiteral("Plot Setup"));
        QCOMPARE(part<QComboBox>(sheet, "kindPicker")->currentText(), QStringLiteral("Scatter"));
        QCOMPARE(part<QComboBox>(sheet, "worksheetPicker")->currentText(), QStringLiteral("Data"));

        // Everything starts checked; untick all, then tick F, B, D in this order.
        for (char c : std::string("BDF")) {
            // Checked just before the click, because that click unticks the box.
            QVERIFY(sheet->columnToggle(doc.id(c))->isChecked());
            click(sheet->columnToggle(doc.id(c)));
        }
        // With no column ticked there is nothing to plot, so the button must refuse.
        QVERIFY(!sheet->confirmButton()->isEnabled());
        for (char c : std::string("FBD")) click(sheet->columnToggle(doc.id(c)));
        QVERIFY(sheet->confirmButton()->isEnabled());
        click(sheet->confirmButton());

        // Tested without waiting: when the click returns, the sheet is already closed, the request
        // cleared and the graph added.
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->plotRequest());
        QCOMPARE(fx->project().graphs.size(), std::size_t{1});
        // Ticked as F, B, D but plotted as B, D, F: the worksheet's column order counts, not the
        // order of ticking.
        QCOMPARE(plottedColumns(fx->project().graphs[0]), doc.list("BDF"));
        QCOMPARE(fx->project().graphs[0].plots[0].kind, PlotKind::scatter);
        // The navigator moves from the worksheet to the graph just made.
        QCOMPARE(fx->selection(), std::optional<SidebarItem>(sidebar::Graph{fx->project().graphs[0].id}));
    }

    void theGridSelectionAndTheWorksheetPicker() {
        PlotDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.data.id});
        // Set before the menu is used, because the sheet takes its first ticks from the grid
        // selection. D is ticked and B is not, whereas without a selection all listed columns
        // start ticked.
        fx->setSelectedColumnIDs({doc.id('D'), doc.id('A')});
        fx.choose({"Plot", "Line"});
        QTRY_VERIFY(fx.sheet<PlotSetupView>());
        PlotSetupView* sheet = fx.sheet<PlotSetupView>();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QVERIFY(sheet->columnToggle(doc.id('D'))->isChecked());
        QVERIFY(!sheet->columnToggle(doc.id('B'))->isChecked());
        // columnToggle() gives null for a column that has no row in the list, so a null pointer
        // here means "not listed", not "unticked".
        QVERIFY(!sheet->columnToggle(doc.id('E')));  // no data: not listed
        QCOMPARE(sheet->columnToggle(doc.id('B'))->text(), QStringLiteral("B(Y)  Abs 1"));

        auto* worksheets = part<QComboBox>(sheet, "worksheetPicker");
        QCOMPARE(worksheets->count(), 2);  // the empty worksheet is not offered
        // Picking the other worksheet replaces the rows, so D has no toggle any more. Toggles must
        // be looked up again after each switch instead of being kept in a variable.
        pick(worksheets, 1);
        QVERIFY(sheet->columnToggle(doc.id('Q'))->isChecked());
        QVERIFY(sheet->columnToggle(doc.id('R'))->isChecked());
        QVERIFY(!sheet->columnToggle(doc.id('D')));
        pick(worksheets, 0);
        // B began unticked because of the grid selection, yet it is ticked now: coming back to a
        // worksheet starts with all its columns and does not bring the selection back.
        for (char c : std::string("BDF")) QVERIFY(sheet->columnToggle(doc.id(c))->isChecked());

        click(sheet->cancelButton());
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->plotRequest());
        QVERIFY(fx->project().graphs.empty());
    }

    // Columns selected in the grid that the sheet does not list (E holds no data) are never
    // chosen: D, E and F selected check D and F only, so a bubble chart pairs D with its sizes
    // in F and a line plot draws D and F; E selected alone counts as an X column selected alone
    // does, and every listed column starts checked.
    void gridColumnsThatAreNotListed_data() {
        // Each letter of "selected" and "checked" stands for one column of the Data worksheet.
        // "checked" is used three times: for the toggles, for the model's choice and for the
        // columns a line plot draws.
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("checked");
        QTest::newRow("D, E, F as bubbles") << "DEF"
                                            << "Bubble"
                                            << "DF";
        QTest::newRow("D, E, F as lines") << "DEF"
                                          << "Line"
                                          << "DF";
        QTest::newRow("E alone") << "E"
                                 << "Line"
                                 << "BDF";
    }
    void gridColumnsThatAreNotListed() {
        QFETCH(QString, selected);
        QFETCH(QString, kind);
        QFETCH(QString, checked);
        PlotDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.data.id});
        fx->setSelectedColumnIDs(doc.list(selected.toStdString()));
        // The kind in the data row is also the title of the menu entry, so it must be spelled as
        // the Plot menu shows it.
        fx.choose({QStringLiteral("Plot"), kind});
        QTRY_VERIFY(fx.sheet<PlotSetupView>());
        PlotSetupView* sheet = fx.sheet<PlotSetupView>();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QVERIFY(!sheet->columnToggle(doc.id('E')));
        for (char c : std::string("BDF"))
            QCOMPARE(sheet->columnToggle(doc.id(c))->isChecked(), checked.contains(QLatin1Char(c)));
        // The model is compared as well as the boxes, since the boxes could look right while
        // another set of columns is confirmed.
        QCOMPARE(sheet->model().chosen(), doc.ids(checked.toStdString()));
        click(sheet->confirmButton());

        QVERIFY(!fx.presenter->currentDialog());
        // Without a message the graph below comes from a plain success, not from a plot made with
        // a complaint.
        QVERIFY(!fx->message());
        QCOMPARE(fx->project().graphs.size(), std::size_t{1});
        const Graph& graph = fx->project().graphs[0];
        // A bubble chart uses up two ticked columns for one plot: D gives the y values and F the
        // sizes. The column count therefore differs from a line plot's, and the size column has to
        // be checked in its own field.
        if (kind == QLatin1String("Bubble")) {
            QCOMPARE(graph.plots.size(), std::size_t{1});
            QCOMPARE(graph.plots[0].kind, PlotKind::bubble);
            QCOMPARE(graph.plots[0].yColumnID, doc.id('D'));
            QCOMPARE(graph.plots[0].sizeColumnID, std::optional<Uuid>(doc.id('F')));
        } else {
            QCOMPARE(plottedColumns(graph), doc.list(checked.toStdString()));
        }
    }

    // A worksheet named with 10^5 characters is offered cut after 80 with an ellipsis, and
    // picking it still shows its columns.
    void aLongWorksheetNameIsCutInThePicker() {
        PlotDocument doc;
        // Changed before project() is called below, so that the fixture's project carries the long
        // name.
        doc.second.name = std::string(100'000, 'W');
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.data.id});
        fx.choose({"Plot", "Line"});
        QTRY_VERIFY(fx.sheet<PlotSetupView>());
        PlotSetupView* sheet = fx.sheet<PlotSetupView>();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        auto* worksheets = part<QComboBox>(sheet, "worksheetPicker");
        QCOMPARE(worksheets->count(), 2);
        QCOMPARE(worksheets->itemText(0), QStringLiteral("Data"));
        // The ellipsis is the eightieth character: 79 letters and U+2026.
        QCOMPARE(worksheets->itemText(1), QString(79, QChar('W')) + QChar(0x2026));
        pick(worksheets, 1);
        QVERIFY(sheet->columnToggle(doc.id('Q')));
        QVERIFY(!sheet->columnToggle(doc.id('D')));
        click(sheet->cancelButton());
        // Only the picker's text is cut. The project keeps all 100,000 characters of the name.
        QCOMPARE(fx->project().worksheets[2].name, doc.second.name);
    }

    void hintsFollowTheKind() {
        PlotDocument doc;
        SheetFixture fx(doc.project());
        fx.choose({"Plot", "Line"});
        QTRY_VERIFY(fx.sheet<PlotSetupView>());
        PlotSetupView* sheet = fx.sheet<PlotSetupView>();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        auto* toggle = part<QCheckBox>(sheet, "doubleY");
        auto* hint = part<QLabel>(sheet, "hint");
        auto* kinds = part<QComboBox>(sheet, "kindPicker");
        // A kind added to or dropped from the picker changes this number.
        QCOMPARE(kinds->count(), 20);
        QVERIFY(toggle->isVisible());
        QVERIFY(!hint->isVisible());
        // Ticked here so that the end of the test can show that the value outlives two kinds that
        // hide the row.
        click(toggle);
        QVERIFY(sheet->model().doubleY());

        // Entries are found by the kind stored as their data, so neither their order nor their
        // titles matter here.
        pick(kinds, kinds->findData(static_cast<int>(PlotKind::pie)));
        QVERIFY(!toggle->isVisible());
        QVERIFY(hint->isVisible());
        QVERIFY(hint->text().startsWith(QStringLiteral("Pie chart:")));
        pick(kinds, kinds->findData(static_cast<int>(PlotKind::bubble)));
        QVERIFY(hint->text().startsWith(QStringLiteral("Bubble chart:")));
        pick(kinds, kinds->findData(static_cast<int>(PlotKind::column)));
        // Hidden, not disabled, and its value kept.
        QVERIFY(toggle->isVisible());
        QVERIFY(toggle->isEnabled());
        QVERIFY(toggle->isChecked());
        QVERIFY(!hint->isVisible());
    }

    void rowsThatShowWithAGraphAndTemplates() {
        PlotDocument doc;
        Project p = doc.project();
        Graph current = defaultNewGraph("Current");
        // A marker value: the last line of the test reads it back to show that plotting into this
        // graph left its style alone.
        current.fontSize = 11;
        p.graphs.push_back(current);
        SheetFixture fx(p, sidebar::Graph{current.id});
        const GraphTemplate bold = fx->templates().add("Bold", styleSource(20));
        // The default template also gets the first entry, with its name in brackets, while "Bold"
        // itself stays in the list as the second.
        fx->templates().setDefaultTemplateID(bold.id);
        fx.choose({"Plot", "Line"});
        QTRY_VERIFY(fx.sheet<PlotSetupView>());
        PlotSetupView* sheet = fx.sheet<PlotSetupView>();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        auto* add = part<QCheckBox>(sheet, "addToCurrent");
        auto* templates = part<QComboBox>(sheet, "templatePicker");
        // Measured while both optional rows show. The click on "addToCurrent" below hides one of
        // them.
        QCOMPARE(part<QFrame>(sheet, "groupedForm")->height(), 236);
        QVERIFY(add->isVisible());
        QVERIFY(templates->isVisible());
        QCOMPARE(templates->itemText(0), QStringLiteral("Default (Bold)"));
        QCOMPARE(templates->itemText(1), QStringLiteral("Bold"));
        click(add);
        // A graph that is added to keeps its own style, so there is no template to choose.
        QVERIFY(!templates->isVisible());
        click(sheet->confirmButton());
        // Into the current graph, whose style stays.
        QCOMPARE(fx->project().graphs.size(), std::size_t{1});
        QCOMPARE(plottedColumns(fx->project().graphs[0]), doc.list("BDF"));
        QCOMPARE(fx->project().graphs[0].fontSize, 11.0);
    }

    void returnAndEscape() {
        PlotDocument doc;
        SheetFixture fx(doc.project());
        fx.choose({"Plot", "Line"});
        QTRY_VERIFY(fx.sheet<PlotSetupView>());
        PlotSetupView* sheet = fx.sheet<PlotSetupView>();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        for (char c : std::string("BDF")) click(sheet->columnToggle(doc.id(c)));
        // A disabled "Plot" ignores Return, also with the focus on another button.
        sheet->cancelButton()->setFocus();
        QTest::keyClick(sheet, Qt::Key_Return);
        QCOMPARE(fx.presenter->currentDialog(), sheet);
        QVERIFY(fx->project().graphs.empty());
        // One ticked column is enough to enable "Plot", and Return then confirms although the
        // focus was put on Cancel.
        click(sheet->columnToggle(doc.id('D')));
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(!fx.presenter->currentDialog());
        QCOMPARE(plottedColumns(fx->project().graphs.at(0)), doc.list("D"));

        // A new request makes a new sheet with fresh choices; Escape cancels it.
        fx.choose({"Plot", "Line"});
        QTRY_VERIFY(fx.sheet<PlotSetupView>());
        PlotSetupView* again = fx.sheet<PlotSetupView>();
        QVERIFY(QTest::qWaitForWindowExposed(again));
        // The project now holds a graph that could be added to, yet the new sheet starts with that
        // choice off.
        QVERIFY(!again->model().addToCurrent());
        QCOMPARE(part<QComboBox>(again, "worksheetPicker")->currentText(), QStringLiteral("Data"));
        QTest::keyClick(again, Qt::Key_Escape);
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->plotRequest());
        // Still the one graph from the first sheet: Escape plotted nothing.
        QCOMPARE(fx->project().graphs.size(), std::size_t{1});
    }

    void aWorksheetWithoutYColumns() {
        Project p;
        // The only column is an X column, so there is nothing to list. The label takes the place
        // of the list and "Plot" stays disabled.
        p.worksheets = {sheetOf("OnlyX", {numberColumn("A", "", "", ColumnRole::x)})};
        SheetFixture fx(p);
        fx.choose({"Plot", "Line"});
        QTRY_VERIFY(fx.sheet<PlotSetupView>());
        PlotSetupView* sheet = fx.sheet<PlotSetupView>();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QVERIFY(part<QLabel>(sheet, "noYColumns")->isVisible());
        QVERIFY(!part<QScrollArea>(sheet, "columnList")->isVisible());
        QVERIFY(!sheet->confirmButton()->isEnabled());
    }

    void aRefusedTernaryChangesNoGraph() {
        Project p;
        // Two Y columns and no X column: enough to enable "Plot", but the ternary plot is then
        // refused.
        p.worksheets = {
            sheetOf("NoX", {numberColumn("A", "a", "", ColumnRole::y), numberColumn("B", "b", "", ColumnRole::y)})};
        Graph older = defaultNewGraph("Older");
        p.graphs.push_back(older);
        SheetFixture fx(p, sidebar::Worksheet{p.worksheets[0].id});
        // The navigator is on the worksheet, but this graph is the last one used, so it is the one
        // at risk if a refused plot still wrote something.
        fx->setLastGraphID(older.id);
        const GraphTemplate bold = fx->templates().add("Bold", styleSource(20));
        fx.choose({"Plot", "Ternary"});
        QTRY_VERIFY(fx.sheet<PlotSetupView>());
        PlotSetupView* sheet = fx.sheet<PlotSetupView>();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        auto* templates = part<QComboBox>(sheet, "templatePicker");
        // With a template chosen, its style could also end up on the older graph. The comparison
        // at the end covers that too.
        pick(templates, templates->findText(QStringLiteral("Bold")));
        click(sheet->confirmButton());
        // The sheet closes on a refusal too, and the reason is left as a message in the state.
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(fx->message().has_value());
        QCOMPARE(fx->project().graphs.size(), std::size_t{1});
        // Compares the whole graph, not just its id, so a change of style or plots would show as
        // well.
        QCOMPARE(fx->project().graphs[0], older);
    }
};

LUMETRAX_TEST_MAIN(PlotSetupSheetTest)

}  // namespace plot_setup_sheet_test

#include "PlotSetupSheetTest.moc"
