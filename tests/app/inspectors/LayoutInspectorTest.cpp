// The layout inspector on real widgets over a real state: the page rows (name as typed, the
// arrangement, rows and columns through normalisation, locale number fields that refuse junk,
// infinity and NaN, journal widths, font size, linked X axes stored absent when off, spacing,
// panel letters), the cell pickers, the freeform sections (rows, Add Graph, the selected item's
// bounded fields, order, alignment, removal), merged undo steps, a missing layout, damaged grid
// counts, and the inspector column choosing the editor by the selection.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/inspectors/InspectorControls.hpp"
#include "app/inspectors/InspectorView.hpp"
#include "app/inspectors/LayoutInspector.hpp"
#include "app/state/EditingFixture.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"

namespace layout_inspector_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Graphs are numbered from 1 in their names but from 0 in the list: "Graph1" is graphs[0].
Project projectWithGraphs(int count) {
    Project p;
    for (int i = 0; i < count; ++i) p.graphs.push_back(makeGraph("Graph" + std::to_string(i + 1)));
    return p;
}

// Reads the first layout out of the current project. The tests call it again after an edit and do
// not hold on to an earlier reference, since an edit may replace what it refers to. The project
// must have a layout.
const FigureLayout& layoutOf(const EditingFixture& f) {
    return f.project().layouts->front();
}

// Looks a control up by its object name at any depth and returns null if there is none, which the
// tests use to show that a section is absent. An edit can rebuild the form, so controls are looked
// up again after each one.
template <class W>
W* find(const LayoutInspector& inspector, const char* name) {
    return inspector.widget()->findChild<W*>(QString::fromUtf8(name));
}

// QVERIFY in a helper returns from the helper alone: the failure is recorded, but the calling test
// runs on.
void clickStepper(const LayoutInspector& inspector, const char* name, bool up) {
    auto* stepper = find<Stepper>(inspector, name);
    QVERIFY(stepper);
    QTest::mouseClick(up ? stepper->upButton() : stepper->downButton(), Qt::LeftButton);
}

// Types the text into a field as the user does and commits it with Return.
void type(QLineEdit* field, const QString& text) {
    QVERIFY(field);
    // The old text is deleted with a key of its own, because typing an empty string sends no key
    // and would leave the old text standing.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Setting the index from code does not emit activated, which Qt sends when the user picks an
// entry. It is emitted by hand so that the inspector takes this as a user's choice.
void choose(QComboBox* box, int index) {
    QVERIFY(box);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

QStringList titles(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions()) out << a->text();
    return out;
}

}  // namespace

// Each test builds a project, puts a state over it and opens an inspector that knows its layout by
// id. The test then works the controls as a user would and reads the result from the project, or
// changes the state and reads the controls. The .moc include after the namespace supplies the
// meta-object of this class, which is declared in a source file.
class LayoutInspectorTest : public QObject {
    Q_OBJECT

    // A 2 × 2 grid holding Graph1 … Graph4 on a 17.8 × 13 cm page.
    static Project gridProject(std::vector<std::optional<Uuid>>* cells = nullptr) {
        Project p = projectWithGraphs(4);
        std::vector<std::optional<Uuid>> panels;
        // The cells are filled in reading order: Graph1 and Graph2 in the upper row, Graph3 and
        // Graph4 in the lower. The optional out parameter hands their ids to the caller, who can
        // then tell which graph ended up in which cell.
        for (const Graph& g : p.graphs) panels.emplace_back(g.id);
        FigureLayout l = makeGridLayout("Figure1", 2, 2, panels);
        l.heightCM = 13;
        p.layouts = std::vector<FigureLayout>{l};
        if (cells) *cells = panels;
        return p;
    }
    // The items are stored as given, with no check that they lie on the page or that their graphs
    // exist, so tests can build odd pages with it.
    static Project freeProject(int graphs, std::vector<LayoutItem> items) {
        Project p = projectWithGraphs(graphs);
        FigureLayout l = makeGridLayout("Figure1", 1, 1, {});
        l.heightCM = 13;
        l.freeform = true;
        l.items = std::move(items);
        p.layouts = std::vector<FigureLayout>{l};
        return p;
    }

private slots:
    void pageRowsShowTheLayout() {
        EditingFixture f(gridProject());
        LayoutInspector inspector(*f, layoutOf(f).id);
        QCOMPARE(find<QLineEdit>(inspector, "name")->text(), QString("Figure1"));
        QVERIFY(find<QPushButton>(inspector, "arrangementGrid")->isChecked());
        QCOMPARE(find<Stepper>(inspector, "rows")->label()->text(), QString("Rows: 2"));
        QCOMPARE(find<Stepper>(inspector, "columns")->label()->text(), QString("Columns: 2"));
        // Lengths and font sizes keep one decimal even when it is zero, while the counts of rows
        // and columns are shown as whole numbers.
        QCOMPARE(find<Stepper>(inspector, "fontSize")->label()->text(), QString("Font size (all panels): 8.0 pt"));
        QCOMPARE(find<Stepper>(inspector, "spacing")->label()->text(), QString("Spacing: 0.2 cm"));
        QVERIFY(!find<QCheckBox>(inspector, "linkX")->isChecked());
        auto* labels = find<QComboBox>(inspector, "panelLabels");
        // The order of the entries matters beyond this test: panelLabelStyle picks its styles by
        // index.
        QCOMPARE(labels->count(), 4);
        QCOMPARE(labels->itemText(0), QString("(a) (b) (c)"));
        QCOMPARE(labels->itemText(1), QString("a b c"));
        QCOMPARE(labels->itemText(2), QString("A B C"));
        QCOMPARE(labels->itemText(3), QString("None"));
        QCOMPARE(labels->currentIndex(), 0);
        // The first entry is also the one the journalWidth test triggers by position, with its
        // 8.25 cm.
        QCOMPARE(titles(find<QToolButton>(inspector, "journalWidth")->menu()),
                 (QStringList{"ACS · single column · 8.25 cm", "ACS · double column · 17.78 cm",
                              "RSC · single column · 8.3 cm", "RSC · double column · 17.1 cm",
                              "Elsevier · single column · 9 cm", "Elsevier · 1.5 column · 14 cm",
                              "Elsevier · double column · 19 cm"}));
        // The two sections exclude each other: a grid has pickers for its cells, a free page has a
        // list of items.
        QVERIFY(find<QGroupBox>(inspector, "panelsSection"));
        QVERIFY(!find<QGroupBox>(inspector, "itemsSection"));
        inspector.resize(340, 720);
        inspector.grab().save(lumetrax::testing::reviewPath("layout-inspector-grid.png"));
    }

    // Columns to 3 keeps the list order (A B C / D _ _); rows to 1 drops C and D from the page.
    void rowsAndColumnsNormalise_data() {
        QTest::addColumn<bool>("rows");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("c");
        // Graphs are numbered from 1 here so that 0 is free to mean an empty cell; the check takes
        // one off to index the ids.
        QTest::addColumn<QList<int>>("graphs");  // graph number per cell, 0 for empty
        QTest::newRow("columns to 3") << false << true << 2 << 3 << QList<int>{1, 2, 3, 4, 0, 0};
        QTest::newRow("rows to 1") << true << false << 1 << 2 << QList<int>{1, 2};
    }
    void rowsAndColumnsNormalise() {
        QFETCH(bool, rows);
        QFETCH(bool, up);
        QFETCH(int, r);
        QFETCH(int, c);
        QFETCH(QList<int>, graphs);
        std::vector<std::optional<Uuid>> ids;
        EditingFixture f(gridProject(&ids));
        LayoutInspector inspector(*f, layoutOf(f).id);
        clickStepper(inspector, rows ? "rows" : "columns", up);
        const FigureLayout& l = layoutOf(f);
        QCOMPARE(l.rows, std::int64_t(r));
        QCOMPARE(l.columns, std::int64_t(c));
        // The number of cells is compared first. It must equal rows × columns, 6 for 2 × 3, and
        // the loop below indexes the panels by it.
        QCOMPARE(l.panels.size(), static_cast<std::size_t>(graphs.size()));
        for (qsizetype i = 0; i < graphs.size(); ++i)
            QVERIFY(l.panels[static_cast<std::size_t>(i)] ==
                    (graphs[i] ? ids[static_cast<std::size_t>(graphs[i] - 1)] : std::nullopt));
        // The form was rebuilt: the label reads the new count, the pickers match the cells.
        QCOMPARE(find<Stepper>(inspector, rows ? "rows" : "columns")->label()->text(),
                 QString(rows ? "Rows: %1" : "Columns: %1").arg(rows ? r : c));
        // The pattern matches "cell" followed by digits alone, so the other combo boxes of the
        // form are not counted.
        QCOMPARE(inspector.widget()->findChildren<QComboBox*>(QRegularExpression("^cell\\d+$")).size(), graphs.size());
        QVERIFY(f->isDirty());
    }

    // Steppers stop at their ends; decimal steps land on the decimal.
    void steppers() {
        EditingFixture f(gridProject());
        const Uuid id = layoutOf(f).id;
        LayoutInspector inspector(*f, id);
        clickStepper(inspector, "spacing", true);
        // Compared with == on purpose, as QCOMPARE allows doubles a small difference. In binary
        // 0.2 + 0.1 gives 0.30000000000000004, so this holds only if the step is brought back to
        // the decimal.
        QVERIFY(layoutOf(f).spacingCM == 0.3);
        clickStepper(inspector, "fontSize", true);
        QCOMPARE(layoutOf(f).fontSize, 8.5);
        QCOMPARE(find<Stepper>(inspector, "fontSize")->label()->text(), QString("Font size (all panels): 8.5 pt"));
        // Changes the project past the inspector. The buttons must follow such a change too: at 6
        // rows the upper end is reached, and only the way down stays open.
        f->updateProject([&](Project& p) { p.layouts->front().rows = 6; });
        QVERIFY(!find<Stepper>(inspector, "rows")->upButton()->isEnabled());
        QVERIFY(find<Stepper>(inspector, "rows")->downButton()->isEnabled());
    }

    // Page size fields read the locale's numbers; junk, infinity and NaN leave the value.
    void pageSizeFields_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::newRow("plain") << "en_US"
                               << "20" << 20.0;
        QTest::newRow("decimal point") << "en_US"
                                       << "12.5" << 12.5;
        QTest::newRow("decimal comma") << "de_DE"
                                       << "12,5" << 12.5;
        // The field stores a negative width as typed; this row pins down that the inspector itself
        // sets no lower bound for the page.
        QTest::newRow("no limit here") << "en_US"
                                       << "-3" << -3.0;
        // From here on 17.8 is expected, the width the page starts with: the text is refused and
        // nothing is stored.
        QTest::newRow("junk") << "en_US"
                              << "wide" << 17.8;
        QTest::newRow("infinity") << "en_US"
                                  << "inf" << 17.8;
        QTest::newRow("nan") << "en_US"
                             << "nan" << 17.8;
        // The text is a well-formed number but lies beyond the largest double, about 1.8e308, so
        // it would read as infinity.
        QTest::newRow("overflow") << "en_US"
                                  << "1e400" << 17.8;
        QTest::newRow("empty") << "en_US"
                               << "" << 17.8;
    }
    void pageSizeFields() {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(double, stored);
        EditingFixture f(gridProject());
        // A default-constructed QLocale is a copy of the current default, kept to be put back.
        const QLocale before;
        // Set before the inspector is made, so its fields are first written in the row's locale:
        // 17.8 appears as "17,8" under de_DE.
        QLocale::setDefault(QLocale(locale));
        LayoutInspector inspector(*f, layoutOf(f).id);
        auto* width = find<QLineEdit>(inspector, "width");
        QCOMPARE(width->text(), QLocale(locale).toString(17.8));
        type(width, typed);
        // Put back before the checks, since a failing one returns at once and would leave the
        // row's locale to the tests that follow.
        QLocale::setDefault(before);
        QVERIFY(layoutOf(f).widthCM == stored);
        // Typing a width leaves the height alone; the proportion is kept by the journal widths,
        // not by this field.
        QVERIFY(layoutOf(f).heightCM == 13);
        // A refused text shows the stored value again.
        QCOMPARE(find<QLineEdit>(inspector, "width")->text(), QLocale(locale).toString(stored));
    }

    void numberReading_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("number") << "2.5" << true;
        QTest::newRow("spaces") << " 2.5 " << true;
        QTest::newRow("inf") << "inf" << false;
        QTest::newRow("-inf") << "-inf" << false;
        QTest::newRow("nan") << "nan" << false;
        QTest::newRow("NaN") << "NaN" << false;
        // A number followed by other text is refused as a whole and not cut down to 2.5, while the
        // spaces around a number are dropped.
        QTest::newRow("junk") << "2.5cm" << false;
    }
    void numberReading() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // The result is an optional, so a refused text cannot be mistaken for a value of zero.
        QCOMPARE(NumberField::read(text, QLocale::c()).has_value(), valid);
    }

    // A length with binary noise from arithmetic shows as its decimal.
    void numberWriting() {
        // The sum is 6.6000000000000005 as a double. The field must show the short decimal and not
        // the digits of the rounding error.
        QCOMPARE(NumberField::written(6.4 + 0.2, QLocale::c()), QString("6.6"));
        QCOMPARE(NumberField::written(17.78, QLocale(QLocale::German)), QString("17,78"));
        QCOMPARE(NumberField::written(-7.5, QLocale::c()), QString("-7.5"));
        // No group separators: a field shows what it reads back.
        QCOMPARE(NumberField::written(4000, QLocale(QLocale::English)), QString("4000"));
        // Six decimals have to survive, so removing binary noise must not turn into rounding to a
        // few places.
        QCOMPARE(NumberField::written(1207.861971, QLocale(QLocale::English)), QString("1207.861971"));
        QCOMPARE(NumberField::written(1207.861971, QLocale(QLocale::German)), QString("1207,861971"));
        QCOMPARE(NumberField::written(-12345678, QLocale(QLocale::French)), QString("-12345678"));
    }

    // Journal width: the width of the preset, the height in the page's proportion to 0.1 cm, items
    // scaled by the width's ratio.
    void journalWidth() {
        EditingFixture f(gridProject());
        LayoutInspector inspector(*f, layoutOf(f).id);
        find<QToolButton>(inspector, "journalWidth")->menu()->actions()[0]->trigger();
        // The width must be the preset's exact value; the rounding to 0.1 cm concerns the height.
        QVERIFY(layoutOf(f).widthCM == 8.25);
        QVERIFY(layoutOf(f).heightCM == 6.0);  // 8.25 × 13 / 17.8 = 6.025…

        FigureLayout narrow;
        narrow.widthCM = 0;
        narrow.heightCM = 13;
        // A width of 0 must not divide. The result is the one for a width of 0.1 cm: 8.25 × 13 /
        // 0.1 = 1072.5.
        QVERIFY(LayoutInspector::withJournalWidth(narrow, 8.25).heightCM == 1072.5);
        FigureLayout free;
        // 8.25 is half of 16.5, so all lengths halve: the height from 10 to 5, and the item from
        // 1, 2, 4, 3 to 0.5, 1, 2, 1.5. Vertical values use the width's ratio as well, which keeps
        // the item's shape.
        free.widthCM = 16.5;
        free.heightCM = 10;
        free.items = std::vector<LayoutItem>{{Uuid::random(), Uuid::random(), 1, 2, 4, 3}};
        const FigureLayout half = LayoutInspector::withJournalWidth(free, 8.25);
        QVERIFY(half.heightCM == 5);
        const LayoutItem& item = half.items->front();
        QCOMPARE(item.x, 0.5);
        QCOMPARE(item.y, 1.0);
        QCOMPARE(item.width, 2.0);
        QCOMPARE(item.height, 1.5);
    }

    // Off leaves no linkX at all, so the saved layout has no key for it.
    void linkXStoredAbsentWhenOff() {
        EditingFixture f(gridProject());
        LayoutInspector inspector(*f, layoutOf(f).id);
        find<QCheckBox>(inspector, "linkX")->click();
        // The value is an optional with three states. Switched on it holds true; switched off it
        // must be empty and not false, as a stored false would write the key.
        QCOMPARE(layoutOf(f).linkX, std::optional<bool>(true));
        QVERIFY(layoutOf(f).toJSON().contains("linkX"));
        find<QCheckBox>(inspector, "linkX")->click();
        QVERIFY(!layoutOf(f).linkX.has_value());
        QVERIFY(!layoutOf(f).toJSON().contains("linkX"));
    }

    void panelLabelStyle() {
        EditingFixture f(gridProject());
        LayoutInspector inspector(*f, layoutOf(f).id);
        // Index 2 is "A B C" and index 3 is "None", in the order that pageRowsShowTheLayout
        // checks.
        choose(find<QComboBox>(inspector, "panelLabels"), 2);
        QCOMPARE(layoutOf(f).labelStyle, PanelLabelStyle::upper);
        choose(find<QComboBox>(inspector, "panelLabels"), 3);
        QCOMPARE(layoutOf(f).labelStyle, PanelLabelStyle::none);
    }

    // The name is written at every key, and the field typed in stays the same widget.
    void nameWrittenAsTyped() {
        EditingFixture f(gridProject());
        LayoutInspector inspector(*f, layoutOf(f).id);
        auto* name = find<QLineEdit>(inspector, "name");
        name->setFocus();
        // With the old name selected, the first key replaces it and the others are added. Return
        // is not pressed, so the name can have reached the project only through the typing.
        name->selectAll();
        QTest::keyClicks(name, "Fig 2");
        QCOMPARE(layoutOf(f).name, std::string("Fig 2"));
        // Compares the widgets and not their texts. If the form were rebuilt at a key, the field
        // would be a new one, and focus and cursor would be lost in the middle of a word.
        QCOMPARE(find<QLineEdit>(inspector, "name"), name);
        QCOMPARE(name->text(), QString("Fig 2"));
    }

    // One picker per cell, "(empty)" and every graph, one graph offered in several cells.
    void cellPickers() {
        std::vector<std::optional<Uuid>> ids;
        EditingFixture f(gridProject(&ids));
        LayoutInspector inspector(*f, layoutOf(f).id);
        // Cells are counted from 0 along the rows. With two columns, cell 2 is in row 2 / 2 + 1 =
        // 2 and column 2 % 2 + 1 = 1, which is what its label says further down.
        auto* picker = find<QComboBox>(inspector, "cell2");
        // Four graphs and the entry for an empty cell, which comes first; a graph's entry is
        // therefore one higher than its index.
        QCOMPARE(picker->count(), 5);
        QCOMPARE(picker->itemText(0), QString("(empty)"));
        QCOMPARE(picker->itemText(4), QString("Graph4"));
        QCOMPARE(picker->currentText(), QString("Graph3"));
        auto* form = qobject_cast<QFormLayout*>(find<QGroupBox>(inspector, "panelsSection")->layout());
        auto* label = qobject_cast<QLabel*>(form->labelForField(picker));
        QCOMPARE(label->text(), QString("Row 2, Column 1"));
        // Entry 1 is Graph1, which cell 0 holds already. It is stored in cell 2 as well and not
        // moved there.
        choose(picker, 1);
        QVERIFY(layoutOf(f).panels[2] == ids[0]);
        choose(find<QComboBox>(inspector, "cell0"), 0);
        QVERIFY(!layoutOf(f).panels[0]);
        QVERIFY(find<QLabel>(inspector, "panelsCaption"));
    }

    // Without graphs the pickers still exist, one for each of the 1 × 2 cells, and offer the empty
    // entry alone.
    void cellPickersWithoutGraphs() {
        Project p;
        p.layouts = std::vector<FigureLayout>{makeGridLayout("Figure1", 1, 2, {})};
        EditingFixture f(p);
        LayoutInspector inspector(*f, layoutOf(f).id);
        for (const char* name : {"cell0", "cell1"}) {
            QCOMPARE(find<QComboBox>(inspector, name)->count(), 1);
            QCOMPARE(find<QComboBox>(inspector, name)->itemText(0), QString("(empty)"));
        }
    }

    // Free and back: an empty first cell gives no item; back to grid fills cells without a gap.
    void arrangement() {
        std::vector<std::optional<Uuid>> ids;
        Project p = gridProject(&ids);
        // Leaves a gap at the front, so the test can tell whether cells are carried over by
        // content or by position.
        p.layouts->front().panels[0] = std::nullopt;
        EditingFixture f(p);
        LayoutInspector inspector(*f, layoutOf(f).id);
        find<QPushButton>(inspector, "arrangementGrid")->click();  // already a grid
        // Pressing the arrangement already in force must not leave an undo step that would undo
        // nothing.
        QCOMPARE(f.steps(), std::size_t(0));
        find<QPushButton>(inspector, "arrangementFree")->click();
        QVERIFY(layoutOf(f).isFreeform());
        QCOMPARE(layoutOf(f).items->size(), std::size_t(3));
        QVERIFY(find<QPushButton>(inspector, "arrangementFree")->isChecked());
        QVERIFY(find<QGroupBox>(inspector, "itemsSection"));
        // Rows, columns and spacing describe a grid, and this shows that the rows and spacing
        // steppers are gone on a free page.
        QVERIFY(!find<Stepper>(inspector, "rows") && !find<Stepper>(inspector, "spacing"));
        // Selects an item so that the end of the test can show the selection being dropped: an
        // index into the items has no meaning once they are cells again.
        f->setSelectedLayoutCell(1);
        find<QPushButton>(inspector, "arrangementGrid")->click();
        QVERIFY(!layoutOf(f).isFreeform());
        // Three items make one row of three, not the 2 × 2 the page had before. Graph2, Graph3 and
        // Graph4 take cells 0 to 2, and the earlier gap is not restored.
        QCOMPARE(layoutOf(f).rows, std::int64_t(1));
        QCOMPARE(layoutOf(f).columns, std::int64_t(3));
        QVERIFY(layoutOf(f).panels[0] == ids[1] && layoutOf(f).panels[1] == ids[2] && layoutOf(f).panels[2] == ids[3]);
        QVERIFY(!f->selectedLayoutCell());
    }

    // Add Graph: 8 × 6 cm at 0.5 cm, the next 0.6 cm further, selected; rows show the selection,
    // the graph's name (twice for the same graph) and the size.
    void addGraphAndRows() {
        EditingFixture f(freeProject(2, {}));
        LayoutInspector inspector(*f, layoutOf(f).id);
        // With no item on the page nothing can be selected, so the section for the selected item
        // is absent.
        QVERIFY(!find<QGroupBox>(inspector, "selectedSection"));
        QCOMPARE(titles(find<QToolButton>(inspector, "addGraph")->menu()), (QStringList{"Graph1", "Graph2"}));
        find<QToolButton>(inspector, "addGraph")->menu()->actions()[1]->trigger();
        find<QToolButton>(inspector, "addGraph")->menu()->actions()[1]->trigger();
        const auto& items = *layoutOf(f).items;
        QCOMPARE(items.size(), std::size_t(2));
        // The ids are new with each item and cannot be foreseen, so they are taken from the items
        // themselves; the other fields are what is compared.
        QCOMPARE(items[0], (LayoutItem{items[0].id, f.project().graphs[1].id, 0.5, 0.5, 8, 6}));
        QCOMPARE(items[1], (LayoutItem{items[1].id, f.project().graphs[1].id, 1.1, 1.1, 8, 6}));
        // The index of the item added last. Adding moves the selection on, so the new item's
        // fields are at hand.
        QCOMPARE(f->selectedLayoutCell(), std::optional<std::int64_t>(1));
        for (int i = 0; i < 2; ++i) {
            auto* row = find<QPushButton>(inspector, qPrintable(QString("itemRow%1").arg(i)));
            QCOMPARE(row->findChild<QLabel*>("marker")->text(), QString(i == 1 ? "◉" : "○"));
            QCOMPARE(row->findChild<QLabel*>("name")->text(), QString("Graph2"));
            QCOMPARE(row->findChild<QLabel*>("size")->text(), QString("8.0 × 6.0 cm"));
        }
        QVERIFY(find<QGroupBox>(inspector, "selectedSection"));
        // A click on a row is the way to select an item in the list: the state's selection and the
        // markers must follow.
        find<QPushButton>(inspector, "itemRow0")->click();
        QCOMPARE(f->selectedLayoutCell(), std::optional<std::int64_t>(0));
        QCOMPARE(find<QPushButton>(inspector, "itemRow0")->findChild<QLabel*>("marker")->text(), QString("◉"));
        QCOMPARE(find<QComboBox>(inspector, "itemGraph")->currentText(), QString("Graph2"));
        // This picker has no empty entry, unlike those of the cells, so index 0 is Graph1 itself.
        choose(find<QComboBox>(inspector, "itemGraph"), 0);
        QVERIFY(layoutOf(f).items->front().graphID == f.project().graphs[0].id);
        inspector.resize(340, 720);
        inspector.grab().save(lumetrax::testing::reviewPath("layout-inspector-free.png"));
    }

    // The item's fields are bounded by the page (17.8 × 13 cm) through the state.
    void itemFieldsBounded_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        // A width below 1 cm is raised to 1 cm, and the position stays where it was.
        QTest::newRow("width 0.4") << "itemWidth"
                                   << "0.4" << 2.0 << 1.0;
        // The width is held at the page's 17.8 cm but not at the room left beside x: from 2 the
        // item then reaches to 19.8, past the page's edge.
        QTest::newRow("width 30") << "itemWidth"
                                  << "30" << 2.0 << 17.8;
        // An item may hang over the left edge as long as 0.5 cm of it stays on the page: 0.5 - 8 =
        // -7.5.
        QTest::newRow("x -20") << "itemX"
                               << "-20" << -7.5 << 8.0;
        // The same 0.5 cm at the right edge: 17.8 - 0.5 = 17.3.
        QTest::newRow("x 40") << "itemX"
                              << "40" << 17.3 << 8.0;
        QTest::newRow("x junk") << "itemX"
                                << "left" << 2.0 << 8.0;
    }
    void itemFieldsBounded() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(double, x);
        QFETCH(double, width);
        Project p = freeProject(1, {});
        p.layouts->front().items = std::vector<LayoutItem>{{Uuid::random(), p.graphs[0].id, 2, 1, 8, 6}};
        EditingFixture f(p);
        // Selected before the inspector is made, so the fields of the selected item are there when
        // the test looks for them.
        f->setSelectedLayoutCell(0);
        LayoutInspector inspector(*f, layoutOf(f).id);
        // Numbers are typed as the field's locale writes them (a decimal comma under de_DE).
        bool number = false;
        const double value = typed.toDouble(&number);
        type(find<QLineEdit>(inspector, qPrintable(field)), number ? QLocale().toString(value) : typed);
        const LayoutItem& item = layoutOf(f).items->front();
        // The limits come from sums and differences of decimals, so a tiny tolerance is allowed
        // here.
        QVERIFY2(std::abs(item.x - x) < 1e-12, qPrintable(QString::number(item.x)));
        QVERIFY(std::abs(item.width - width) < 1e-12);
        // The field must show the value that was stored, so a bounded 40 reads as 17.3 and a
        // refused "left" as 2.
        QCOMPARE(find<QLineEdit>(inspector, qPrintable(field))->text(),
                 QLocale().toString(field == "itemX" ? x : width));
    }

    // Field edits of one layout within a second are one undo step, also with a drag between.
    void fieldEditsMergeIntoOneStep() {
        Project p = freeProject(1, {});
        p.layouts->front().items = std::vector<LayoutItem>{{Uuid::random(), p.graphs[0].id, 2, 1, 8, 6}};
        EditingFixture f(p);
        f->setSelectedLayoutCell(0);
        endTurn();
        // Counted after the selection is made, so the comparison at the end concerns the three
        // edits alone.
        const std::size_t before = f.steps();
        LayoutInspector inspector(*f, layoutOf(f).id);
        type(find<QLineEdit>(inspector, "itemX"), "3");
        endTurn();
        // The state's clock is moved by hand, so the test need not wait. Two moves of 0.3 put the
        // last edit 0.6 after the first, inside the second in which edits merge.
        f.state.advance(0.3);
        f->updateLayoutItem(layoutOf(f).id, 0, [](LayoutItem& it) { it.y = 2; });  // as a canvas drag does
        endTurn();
        f.state.advance(0.3);
        type(find<QLineEdit>(inspector, "itemWidth"), "5");
        endTurn();
        QCOMPARE(f.steps(), before + 1);
        // One undo must take back all three edits: x from 3 to 2, y from 2 to 1 and the width from
        // 5 to 8.
        f->undo();
        QCOMPARE(layoutOf(f).items->front(), p.layouts->front().items->front());
    }

    void orderAlignRemove() {
        Project p = freeProject(1, {});
        const Uuid g = p.graphs[0].id;
        p.layouts->front().items = std::vector<LayoutItem>{
            {Uuid::random(), g, 1, 1, 4, 3}, {Uuid::random(), g, 6, 2, 5, 4}, {Uuid::random(), g, 12, 8, 7, 5}};
        // A copy of the items in their first order, as the buttons below change the list itself.
        const std::vector<LayoutItem> original = *p.layouts->front().items;
        EditingFixture f(p);
        f->setSelectedLayoutCell(2);
        LayoutInspector inspector(*f, layoutOf(f).id);
        // Front on the last item changes nothing and keeps it selected.
        find<QPushButton>(inspector, "bringToFront")->click();
        QCOMPARE(*layoutOf(f).items, original);
        QCOMPARE(f->selectedLayoutCell(), std::optional<std::int64_t>(2));
        // The list runs from back to front. Sending the last item back puts it at index 0, and the
        // selection must go with the item and not stay at index 2.
        find<QPushButton>(inspector, "sendToBack")->click();
        QCOMPARE(layoutOf(f).items->front(), original[2]);
        QCOMPARE(f->selectedLayoutCell(), std::optional<std::int64_t>(0));
        // Same size: every other item takes 7 × 5, also where it then leaves the page.
        auto* align = find<QToolButton>(inspector, "alignOthers");
        QCOMPARE(titles(align->menu()),
                 (QStringList{"Left edges", "Top edges", "Same width", "Same height", "Same size"}));
        align->menu()->actions()[4]->trigger();
        for (const LayoutItem& item : *layoutOf(f).items) QVERIFY(item.width == 7 && item.height == 5);
        // Index 2 now holds the item that was at index 1. Taking over the size leaves its x at 6.
        QCOMPARE((*layoutOf(f).items)[2].x, 6.0);
        find<QToolButton>(inspector, "alignOthers")->menu()->actions()[0]->trigger();
        // Aligning takes the selected item's left edge, 12, and moves the others to it.
        for (const LayoutItem& item : *layoutOf(f).items) QCOMPARE(item.x, 12.0);
        find<QPushButton>(inspector, "removeFromPage")->click();
        QCOMPARE(layoutOf(f).items->size(), std::size_t(2));
        // After the removal another item has the old index. The selection is cleared so that the
        // next command does not act on that item by accident.
        QVERIFY(!f->selectedLayoutCell());
        QVERIFY(!find<QGroupBox>(inspector, "selectedSection"));
        for (int i = 0; i < 2; ++i)
            QCOMPARE(find<QPushButton>(inspector, qPrintable(QString("itemRow%1").arg(i)))
                         ->findChild<QLabel*>("marker")
                         ->text(),
                     QString("○"));
    }

    // An item whose graph left the project shows "?" and no graph in the picker.
    void itemWithoutGraph() {
        // The second random id is the graph's and matches no graph of the project, as after a
        // graph has been deleted.
        Project p = freeProject(1, {{Uuid::random(), Uuid::random(), 1, 1, 4, 3}});
        EditingFixture f(p);
        f->setSelectedLayoutCell(0);
        LayoutInspector inspector(*f, layoutOf(f).id);
        QCOMPARE(find<QPushButton>(inspector, "itemRow0")->findChild<QLabel*>("name")->text(), QString("?"));
        // With index -1 the picker shows no graph. Falling back to the first entry would claim
        // that the item holds Graph1.
        QCOMPARE(find<QComboBox>(inspector, "itemGraph")->currentIndex(), -1);
    }

    // A layout no longer in the project: the placeholder's values, writes dropped.
    void missingLayout() {
        EditingFixture f(gridProject());
        const Project before = f.project();
        // A random id that no layout has. The inspector must still open and be usable, as its
        // layout can go away while it is shown.
        LayoutInspector inspector(*f, Uuid::random());
        QCOMPARE(find<QLineEdit>(inspector, "name")->text(), QString());
        QCOMPARE(find<QLineEdit>(inspector, "width")->text(), QLocale().toString(17.8));
        QCOMPARE(find<Stepper>(inspector, "rows")->label()->text(), QString("Rows: 1"));
        // Tries a number field, a stepper and an arrangement button, since each writes in its own
        // way.
        type(find<QLineEdit>(inspector, "width"), "10");
        clickStepper(inspector, "columns", true);
        find<QPushButton>(inspector, "arrangementFree")->click();
        QVERIFY(f.project().layouts == before.layouts);
        // A dropped write must not leave an undo step either, or undo would seem to do nothing.
        QCOMPARE(f.steps(), std::size_t(0));
    }

    // Counts from an edited file: shown within 0 … 6, at most 36 pickers, no division by zero.
    void damagedCounts() {
        Project p = projectWithGraphs(1);
        FigureLayout l = makeGridLayout("Figure1", 1, 1, {});
        // Values that the controls themselves would not produce: far too many rows, no columns,
        // and 50 cells that fit neither.
        l.rows = 1000000000;
        l.columns = 0;
        l.panels = std::vector<std::optional<Uuid>>(50, p.graphs[0].id);
        p.layouts = std::vector<FigureLayout>{l};
        EditingFixture f(p);
        LayoutInspector inspector(*f, layoutOf(f).id);
        QCOMPARE(find<Stepper>(inspector, "rows")->label()->text(), QString("Rows: 6"));
        QCOMPARE(find<Stepper>(inspector, "columns")->label()->text(), QString("Columns: 0"));
        // The pickers stop at 36, the 6 × 6 of the largest grid, although the layout holds 50
        // cells.
        QCOMPARE(inspector.widget()->findChildren<QComboBox*>(QRegularExpression("^cell\\d+$")).size(), 36);
        // The first edit also repairs what is stored: columns go from 0 to 1, rows from 1000000000
        // to 6, and the 50 cells are cut to 6 × 1 = 6.
        clickStepper(inspector, "columns", true);
        QCOMPARE(layoutOf(f).rows, std::int64_t(6));
        QCOMPARE(layoutOf(f).columns, std::int64_t(1));
        QCOMPARE(layoutOf(f).panels.size(), std::size_t(6));
    }

    // The inspector column: the layout inspector for a selected layout, another pane otherwise.
    void inspectorViewFollowsSelection() {
        EditingFixture f(gridProject());
        InspectorView view(*f);
        // With nothing selected there is no editor at all, so callers of editor() have to expect
        // null.
        QVERIFY(!view.editor());
        f->setSelection(sidebar::Layout{layoutOf(f).id});
        auto* inspector = qobject_cast<LayoutInspector*>(view.editor());
        QVERIFY(inspector);
        QCOMPARE(inspector->layoutID(), layoutOf(f).id);
        f->setSelection(sidebar::Graph{f.project().graphs[0].id});
        // The cast fails for a null editor as well as for another pane, so this asks just that the
        // layout inspector is gone.
        QVERIFY(!qobject_cast<LayoutInspector*>(view.editor()));
    }

    void translated() {
        EditingFixture f(gridProject());
        LayoutInspector inspector(*f, layoutOf(f).id);
        // The language changes while the inspector is standing, so its titles must be written
        // again without its being made anew.
        f->setLanguage(AppLanguage::ja);
        QCOMPARE(find<QGroupBox>(inspector, "figureSection")->title(),
                 L10n::text("Multi-Panel Figure", Lang::japanese));
        // The first check would also pass if the lookup fell back to the English text on both
        // sides; this one shows that a translation is there.
        QVERIFY(find<QGroupBox>(inspector, "figureSection")->title() != QString("Multi-Panel Figure"));
    }
};

LUMETRAX_TEST_MAIN(LayoutInspectorTest)

}  // namespace layout_inspector_test

#include "LayoutInspectorTest.moc"
