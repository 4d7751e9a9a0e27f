// The stacked-panels sheet as the user meets it: chosen from the Plot menu, presented for
// showStacked. The six kinds, the non-empty Y columns ticked at first in column order, "Plot" only
// from two columns, and the panels of the new layout in ticking order, top to bottom.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "SheetParts.hpp"
#include "StandardSheets.hpp"
#include "app/dialogs/statistics/ColumnChooser.hpp"
#include "app/dialogs/worksheet/StackedView.hpp"
#include "support/QtTestMain.hpp"

namespace stacked_sheet_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

StackedView* open(SheetFixture& fx) {
    return openSheet<StackedView>(fx, {"Plot", "Stacked Panels (shared X axis)…"});
}

// The Y columns of the layout's panels, top to bottom.
std::vector<Uuid> panelColumns(const AppState& state) {
    std::vector<Uuid> out;
    const FigureLayout layout = state.project().figureLayouts().at(0);
    for (const auto& panel : layout.panels) {
        const auto index = state.project().graphIndex(panel.value());
        out.push_back(state.project().graphs[*index].plots.at(0).yColumnID);
    }
    return out;
}

}  // namespace

class StackedSheetTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    void initTestCase() { folder.setUpProgram("StackedSheetTest"); }
    void init() { folder.setUpTest(); }

    void theNonEmptyYColumnsAreTickedInColumnOrder() {
        // X, Y, Y, Y error, Y, and an empty Y.
        Worksheet sheetData = sheetOf(
            "Traces", {numberColumn("A", "Time", "s", ColumnRole::x), numberColumn("B", "I", "", ColumnRole::y),
                       numberColumn("C", "II", "", ColumnRole::y), numberColumn("D", "", "", ColumnRole::yError),
                       numberColumn("E", "III", "", ColumnRole::y), numberColumn("F", "", "", ColumnRole::y, 0)});
        PlotDocument doc;
        Project p = doc.project();
        p.worksheets.push_back(sheetData);
        SheetFixture fx(p, sidebar::Worksheet{sheetData.id});
        presentStandardSheets(fx);
        StackedView* sheet = open(fx);
        QVERIFY(sheet->isModal());
        QCOMPARE(sheet->size(), QSize(520, 540));
        QCOMPARE(part<QLabel>(sheet, "sheetTitle")->text(), QStringLiteral("Stacked Panels (shared X axis)"));
        auto* kinds = part<QComboBox>(sheet, "kindPicker");
        QStringList labels;
        for (int i = 0; i < kinds->count(); ++i) labels << kinds->itemText(i);
        QCOMPARE(labels, (QStringList{"Line", "Scatter", "Line + Symbol", "Column", "Area", "Stick (drop lines)"}));
        QCOMPARE(kinds->currentText(), QStringLiteral("Line"));

        const auto id = [&](int c) { return sheetData.columns[static_cast<std::size_t>(c)].id; };
        QCOMPARE(sheet->model().chosen(), (std::vector<Uuid>{id(1), id(2), id(4)}));
        QCOMPARE(sheet->chooser()->chosen(), sheet->model().chosen());
        QVERIFY(sheet->chooser()->tickBox(id(2))->isChecked());
        QVERIFY(!sheet->chooser()->tickBox(id(3))->isChecked());
        QVERIFY(!sheet->chooser()->tickBox(id(5)));  // no number: not listed
        QVERIFY(sheet->confirmButton()->isEnabled());

        // Untick all, then tick E, B, C: the panels run E, B, C from the top.
        for (int c : {1, 2, 4}) clickEnabled(sheet->chooser()->tickBox(id(c)));
        QVERIFY(!sheet->confirmButton()->isEnabled());
        clickEnabled(sheet->chooser()->tickBox(id(4)));
        QVERIFY(!sheet->confirmButton()->isEnabled());
        clickEnabled(sheet->chooser()->tickBox(id(1)));
        QVERIFY(sheet->confirmButton()->isEnabled());
        clickEnabled(sheet->chooser()->tickBox(id(2)));
        pick(kinds, 3);
        QCOMPARE(sheet->model().kind(), PlotKind::column);
        clickEnabled(sheet->confirmButton());
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->showStacked());
        QCOMPARE(fx->project().graphs.size(), std::size_t{3});
        QCOMPARE(panelColumns(*fx), (std::vector<Uuid>{id(4), id(1), id(2)}));
        QCOMPARE(fx->project().graphs[0].plots[0].kind, PlotKind::column);
        const FigureLayout layout = fx->project().figureLayouts().at(0);
        QCOMPARE(layout.name, std::string("Stack1"));
        QCOMPARE(fx->selection(), std::optional<SidebarItem>(sidebar::Layout{layout.id}));
    }

    void oneYColumnWaitsForASecond() {
        PlotDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.second.id});
        presentStandardSheets(fx);
        // "Second": P x, Q y, R y; make R a label column so that one Y column is left.
        fx->updateProject([&](Project& p) { p.worksheets[2].columns[2].role = ColumnRole::label; });
        StackedView* sheet = open(fx);
        QCOMPARE(sheet->model().chosen(), doc.list("Q"));
        QVERIFY(!sheet->confirmButton()->isEnabled());
        QTest::keyClick(sheet, Qt::Key_Return);
        QCOMPARE(fx.sheet<StackedView>(), sheet);
        clickEnabled(sheet->chooser()->tickBox(doc.id('P')));
        QVERIFY(sheet->confirmButton()->isEnabled());

        // Another worksheet empties the list.
        auto* worksheets = sheet->chooser()->findChild<QComboBox*>(QStringLiteral("worksheetPicker"));
        pick(worksheets, worksheets->findText(QStringLiteral("Data")));
        QVERIFY(sheet->model().chosen().empty());
        QCOMPARE(sheet->model().worksheetID(), std::optional<Uuid>(doc.data.id));
        QVERIFY(!sheet->confirmButton()->isEnabled());
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(fx->project().graphs.empty());
    }
};

LUMETRAX_TEST_MAIN(StackedSheetTest)

}  // namespace stacked_sheet_test

#include "StackedSheetTest.moc"
