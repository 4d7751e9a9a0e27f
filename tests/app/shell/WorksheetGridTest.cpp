// The worksheet grid: rows and columns for worksheets of several lengths, header titles, cell
// texts, alignments and colours, the number format, typing into meta and data cells through key
// events on the table, column selection reported on the next turn of the event loop, user column
// widths across reloads, a typed value going through AppState and back onto the screen, and the
// selection copied as tab-separated text (Ctrl+C and Edit > Copy), which pastes back as it was.
#include <cmath>
#include <limits>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QLineEdit>
#include <QtTest>

#include "app/libraries/UserFolderFixture.hpp"
#include "app/menus/StandardItems.hpp"
#include "app/shell/WorksheetGrid.hpp"
#include "app/state/AppState.hpp"
#include "app/state/ScriptedPrompter.hpp"
#include "app/state/StateTestSupport.hpp"
#include "support/QtTestMain.hpp"

namespace worksheet_grid_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

Column makeColumn(std::string shortName, ColumnRole role, std::vector<std::optional<double>> values) {
    return Column(Uuid::random(), std::move(shortName), "", "", "", role, Cells(std::move(values)));
}

Worksheet makeSheet(std::vector<Column> columns) {
    return Worksheet(Uuid::random(), "Sheet", "", std::move(columns));
}

std::vector<std::optional<double>> ramp(std::size_t n) {
    std::vector<std::optional<double>> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<double>(i);
    return v;
}

const QStringList labels{QStringLiteral("Long Name"), QStringLiteral("Units"), QStringLiteral("Comments")};

struct EditRecord {
    std::int64_t row;
    std::int64_t column;
    QString text;
};

// A grid on screen with recording callbacks.
struct GridUnderTest {
    WorksheetGrid grid;
    std::vector<EditRecord> edits;
    std::vector<std::vector<Uuid>> selections;

    explicit GridUnderTest(const Worksheet& sheet) {
        grid.resize(800, 600);
        show(sheet);
        grid.show();
    }
    void show(const Worksheet& sheet) {
        grid.setView({sheet, labels,
                      [this](std::int64_t r, std::int64_t c, const QString& t) {
                          edits.push_back({r, c, t});
                      },
                      [this](const std::vector<Uuid>& ids) { selections.push_back(ids); }});
    }
    QString text(int row, int column) const {
        return grid.model()->index(row, column).data(Qt::DisplayRole).toString();
    }
    QVariant data(int row, int column, int role) const { return grid.model()->index(row, column).data(role); }
};

// Types the text into the cell through key events: the first key opens the editor, Return
// commits it.
void typeInto(WorksheetGrid& grid, int row, int column, const QString& text) {
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(row, column));
    QTest::keyClick(&grid, text.at(0).toLatin1());
    // Closed editors linger until deleted later; the open one is visible.
    QLineEdit* editor = nullptr;
    for (QLineEdit* field : grid.viewport()->findChildren<QLineEdit*>())
        if (field->isVisible()) editor = field;
    QVERIFY(editor);
    if (text.size() > 1) QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits on the next turn of the event loop.
    QCoreApplication::processEvents();
}

// Presses and releases the mouse on a column header.
void clickHeader(WorksheetGrid& grid, int column, Qt::KeyboardModifiers modifiers = {}) {
    QHeaderView* header = grid.horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, QPoint(x, header->height() / 2));
}

// Clicks a cell of the table, with modifiers (Shift spans a block, Ctrl adds a cell).
void clickCell(WorksheetGrid& grid, int row, int column, Qt::KeyboardModifiers modifiers = {}) {
    const QRect rect = grid.visualRect(grid.model()->index(row, column));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, rect.center());
}

// A sheet whose copy shows every kind of cell: whole numbers, fractions, an empty cell, a text
// holding a tab, a shorter column and meta texts.
Worksheet copySheet() {
    Column a = makeColumn("A", ColumnRole::x, {152.0, 1.5, std::nullopt, 4.0});
    a.longName = "Time";
    a.units = "s";
    Column b = makeColumn("B", ColumnRole::y, {7.0, 1.0 / 3.0, -2.0, 1e15});
    Column c = makeColumn("C", ColumnRole::y, {});
    c.texts = TextCells(std::vector<std::optional<std::string>>{"north\tside", "south"});
    return makeSheet({std::move(a), std::move(b), std::move(c)});
}

}  // namespace

class WorksheetGridTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;

private slots:
    void initTestCase() { fixture.setUpProgram("WorksheetGridTest"); }
    void init() { fixture.setUpTest(); }

    void rowsAndColumns_data() {
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("longest");
        QTest::addColumn<int>("rows");
        QTest::newRow("no columns") << 0 << 0 << 103;
        QTest::newRow("empty columns") << 2 << 0 << 103;
        QTest::newRow("70 values") << 3 << 70 << 103;
        QTest::newRow("71 values") << 3 << 71 << 104;
        QTest::newRow("500 values") << 1 << 500 << 533;
    }
    void rowsAndColumns() {
        QFETCH(int, columns);
        QFETCH(int, longest);
        QFETCH(int, rows);
        std::vector<Column> list;
        for (int c = 0; c < columns; ++c)
            list.push_back(makeColumn(Worksheet::shortName(c), ColumnRole::y, ramp(c == columns - 1 ? longest : 1)));
        GridUnderTest g(makeSheet(list));
        QCOMPARE(g.grid.model()->rowCount(), rows);
        QCOMPARE(g.grid.model()->columnCount(), columns + 1);
        QCOMPARE(g.grid.model()->headerData(0, Qt::Horizontal, WorksheetGridModel::IdentifierRole).toString(),
                 QStringLiteral("rowhdr"));
        QCOMPARE(g.grid.columnWidth(0), 76);
        for (int c = 1; c <= columns; ++c) QCOMPARE(g.grid.columnWidth(c), 120);
        QCOMPARE(g.grid.rowHeight(0), 20);
        QCOMPARE(g.grid.rowHeight(rows - 1), 20);
        // Row header: the labels, then data rows counted from 1.
        QCOMPARE(g.text(0, 0), QStringLiteral("Long Name"));
        QCOMPARE(g.text(2, 0), QStringLiteral("Comments"));
        QCOMPARE(g.text(3, 0), QStringLiteral("1"));
        QCOMPARE(g.text(rows - 1, 0), QString::number(rows - 3));
    }

    void headerTitlesAndIdentifiers_data() {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("title");
        QTest::newRow("x") << int(ColumnRole::x) << "A(X)";
        QTest::newRow("y") << int(ColumnRole::y) << "A(Y)";
        QTest::newRow("yError") << int(ColumnRole::yError) << "A(yEr)";
        QTest::newRow("label") << int(ColumnRole::label) << "A(L)";
        QTest::newRow("disregard") << int(ColumnRole::disregard) << "A(N)";
        QTest::newRow("xError") << int(ColumnRole::xError) << "A(xEr)";
    }
    void headerTitlesAndIdentifiers() {
        QFETCH(int, role);
        QFETCH(QString, title);
        const Worksheet sheet = makeSheet({makeColumn("A", ColumnRole(role), {1.0})});
        GridUnderTest g(sheet);
        const QAbstractItemModel* m = g.grid.model();
        QCOMPARE(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), title);
        QCOMPARE(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
        QCOMPARE(m->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::Alignment(Qt::AlignCenter));
        QCOMPARE(m->headerData(1, Qt::Horizontal, WorksheetGridModel::IdentifierRole).toString(),
                 QString::fromStdString(sheet.columns[0].id.string()));
    }

    void numberTexts_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("3") << 3.0 << "3";
        QTest::newRow("-2") << -2.0 << "-2";
        QTest::newRow("2.5") << 2.5 << "2.5";
        QTest::newRow("0.1") << 0.1 << "0.1";
        QTest::newRow("1/3") << 1.0 / 3.0 << "0.3333333333";
        QTest::newRow("999999999999999") << 999999999999999.0 << "999999999999999";
        QTest::newRow("1e15") << 1e15 << "1e+15";
        QTest::newRow("-1e15") << -1e15 << "-1e+15";
        QTest::newRow("1.5e-7") << 1.5e-7 << "1.5e-07";
        QTest::newRow("2.50000000005e10") << 2.50000000005e10 << "2.5e+10";
        QTest::newRow("-0") << -0.0 << "-0";
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "inf";
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << "-inf";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
        QTest::newRow("1234567.5") << 1234567.5 << "1234567.5";
        QTest::newRow("12345678901.5") << 12345678901.5 << "1.23456789e+10";
    }
    void numberTexts() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(WorksheetGridModel::format(value), text);
        GridUnderTest g(makeSheet({makeColumn("A", ColumnRole::y, {value})}));
        QCOMPARE(g.text(3, 1), text);
        QCOMPARE(g.data(3, 1, Qt::EditRole).toString(), text);
    }

    void numbersIgnoreTheProcessLocale() {
        const char* previous = setlocale(LC_NUMERIC, nullptr);
        const std::string saved = previous ? previous : "C";
        if (!setlocale(LC_NUMERIC, "de_DE.UTF-8")) QSKIP("no German locale installed");
        QCOMPARE(WorksheetGridModel::format(2.5), QStringLiteral("2.5"));
        QCOMPARE(WorksheetGridModel::format(1.0 / 3.0), QStringLiteral("0.3333333333"));
        setlocale(LC_NUMERIC, saved.c_str());
    }

    void cellsTextsAlignmentAndColours() {
        Column mixed = makeColumn("A", ColumnRole::x, {1.5, std::nullopt, std::nullopt});
        mixed.texts = TextCells{std::string("both"), std::string("only text"), std::nullopt};
        mixed.longName = "Time";
        mixed.units = "s";
        mixed.comments = "run 1";
        Column ignored = makeColumn("B", ColumnRole::disregard, {7.0});
        ignored.longName = "Ignored";
        GridUnderTest g(makeSheet({mixed, ignored}));

        QCOMPARE(g.text(0, 1), QStringLiteral("Time"));
        QCOMPARE(g.text(1, 1), QStringLiteral("s"));
        QCOMPARE(g.text(2, 1), QStringLiteral("run 1"));
        QCOMPARE(g.text(3, 1), QStringLiteral("1.5"));  // the number wins over the text
        QCOMPARE(g.data(3, 1, Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(g.text(4, 1), QStringLiteral("only text"));
        QCOMPARE(g.data(4, 1, Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(g.text(5, 1), QString());
        QCOMPARE(g.data(0, 1, Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(g.data(3, 0, Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);

        // Tags: the worksheet column index, -1 in the row header.
        QCOMPARE(g.data(3, 0, WorksheetGridModel::TagRole).toInt(), -1);
        QCOMPARE(g.data(0, 2, WorksheetGridModel::TagRole).toInt(), 1);

        // Only the data of a disregarded column is faint; its meta rows keep the label colour.
        const QColor label = g.data(3, 1, Qt::ForegroundRole).value<QColor>();
        const QColor faint = g.data(3, 2, Qt::ForegroundRole).value<QColor>();
        QCOMPARE(faint.rgb(), label.rgb());
        QVERIFY(faint.alphaF() < 0.5f);
        QCOMPARE(label.alphaF(), 1.0f);
        QCOMPARE(g.data(0, 2, Qt::ForegroundRole).value<QColor>(), label);
        // Meta rows are tinted with the accent colour, data rows have the text background.
        QVERIFY(g.data(0, 1, Qt::BackgroundRole).value<QColor>().alphaF() < 0.1f);
        QCOMPARE(g.data(3, 1, Qt::BackgroundRole).value<QColor>().alphaF(), 1.0f);
        // The row header is neither editable nor selectable; data cells are both.
        QCOMPARE(g.grid.model()->flags(g.grid.model()->index(3, 0)) & (Qt::ItemIsEditable | Qt::ItemIsSelectable),
                 Qt::ItemFlags());
        QVERIFY(g.grid.model()->flags(g.grid.model()->index(0, 1)) & Qt::ItemIsEditable);
    }

    void typingReportsGridRowAndColumn_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("tableColumn");
        QTest::addColumn<QString>("typed");
        QTest::newRow("long name of the second column") << 0 << 2 << "Intensity";
        QTest::newRow("units of the second column") << 1 << 2 << "a.u.";
        QTest::newRow("comments of the second column") << 2 << 2 << "dark";
        QTest::newRow("first data row") << 3 << 1 << "42";
        QTest::newRow("far below the data") << 99 << 2 << "-1.5e3";
    }
    void typingReportsGridRowAndColumn() {
        QFETCH(int, row);
        QFETCH(int, tableColumn);
        QFETCH(QString, typed);
        GridUnderTest g(makeSheet({makeColumn("A", ColumnRole::x, {1.0}), makeColumn("B", ColumnRole::y, {2.0})}));
        QApplication::setActiveWindow(&g.grid);
        typeInto(g.grid, row, tableColumn, typed);
        QCOMPARE(g.edits.size(), std::size_t{1});
        QCOMPARE(g.edits[0].row, std::int64_t{row});
        QCOMPARE(g.edits[0].column, std::int64_t{tableColumn - 1});
        QCOMPARE(g.edits[0].text, typed);
    }

    void rowHeaderTakesNoTyping() {
        GridUnderTest g(makeSheet({makeColumn("A", ColumnRole::x, {1.0})}));
        QApplication::setActiveWindow(&g.grid);
        g.grid.setFocus();
        g.grid.setCurrentIndex(g.grid.model()->index(4, 0));
        QTest::keyClick(&g.grid, '7');
        QVERIFY(!g.grid.viewport()->findChild<QLineEdit*>());
        QVERIFY(!g.grid.model()->setData(g.grid.model()->index(4, 0), QStringLiteral("7"), Qt::EditRole));
        QVERIFY(g.edits.empty());
    }

    void headerClickReachesStateOnNextTurn() {
        StateUnderTest state;
        Worksheet sheet = makeSheet({makeColumn("A", ColumnRole::x, ramp(10)), makeColumn("B", ColumnRole::y, ramp(10)),
                                     makeColumn("C", ColumnRole::y, ramp(10))});
        WorksheetGrid grid;
        grid.resize(800, 600);
        grid.setView({sheet, labels, {}, [&](const std::vector<Uuid>& ids) { state->setSelectedColumnIDs(ids); }});
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        clickHeader(grid, 2);
        QVERIFY(state->selectedColumnIDs().empty());  // not inside the table's notification
        endTurn();
        QCOMPARE(state->selectedColumnIDs(), std::vector<Uuid>{sheet.columns[1].id});

        clickHeader(grid, 3, Qt::ControlModifier);
        endTurn();
        QCOMPARE(state->selectedColumnIDs(), (std::vector<Uuid>{sheet.columns[1].id, sheet.columns[2].id}));

        // The row header's column adds nothing.
        clickHeader(grid, 0);
        endTurn();
        QVERIFY(state->selectedColumnIDs().empty());
    }

    void rowsAloneSelectNoColumn() {
        GridUnderTest g(makeSheet({makeColumn("A", ColumnRole::x, ramp(5)), makeColumn("B", ColumnRole::y, ramp(5))}));
        QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
        const QAbstractItemModel* m = g.grid.model();
        // Whole rows: every selectable cell of rows 3 to 10.
        g.grid.selectionModel()->select(QItemSelection(m->index(3, 1), m->index(10, 2)), QItemSelectionModel::Select);
        endTurn();
        QVERIFY(!g.selections.empty());
        QVERIFY(g.selections.back().empty());
        // Covering a column from two ranges counts as the whole column.
        g.grid.selectionModel()->select(QItemSelection(m->index(0, 2), m->index(3, 2)), QItemSelectionModel::Select);
        g.grid.selectionModel()->select(QItemSelection(m->index(4, 2), m->index(m->rowCount() - 1, 2)),
                                        QItemSelectionModel::Select);
        endTurn();
        const Worksheet& shown = *g.grid.gridModel().shown();
        QCOMPARE(g.selections.back(), std::vector<Uuid>{shown.columns[1].id});
    }

    void userWidthsSurviveCellEditsOnly() {
        Worksheet sheet = makeSheet({makeColumn("A", ColumnRole::x, ramp(5)), makeColumn("B", ColumnRole::y, ramp(5))});
        GridUnderTest g(sheet);
        g.grid.setColumnWidth(1, 200);
        g.grid.setColumnWidth(0, 90);

        Worksheet edited = sheet;
        edited.setValue(99.0, 2, 1);
        edited.columns[0].shortName = "T";
        edited.columns[0].role = ColumnRole::y;
        g.show(edited);
        QCOMPARE(g.grid.columnWidth(1), 200);
        QCOMPARE(g.grid.columnWidth(0), 90);
        QCOMPARE(g.text(5, 2), QStringLiteral("99"));
        QCOMPARE(g.grid.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("T(Y)"));

        // A longer column adds rows; the widths stay.
        Worksheet longer = edited;
        longer.setValue(1.0, 200, 0);
        g.show(longer);
        QCOMPARE(g.grid.model()->rowCount(), 3 + 201 + 30);
        QCOMPARE(g.grid.columnWidth(1), 200);

        // A new column list rebuilds the columns.
        Worksheet wider = longer;
        wider.appendColumn(ColumnRole::y, "", "", Cells{});
        g.show(wider);
        QCOMPARE(g.grid.columnWidth(1), 120);
        QCOMPARE(g.grid.columnWidth(0), 76);

        // So does another worksheet.
        g.grid.setColumnWidth(2, 300);
        g.show(makeSheet({makeColumn("A", ColumnRole::x, ramp(5)), makeColumn("B", ColumnRole::y, ramp(5))}));
        QCOMPARE(g.grid.columnWidth(2), 120);
    }

    void unchangedWorksheetReloadsNothing() {
        Worksheet sheet = makeSheet({makeColumn("A", ColumnRole::x, ramp(1000))});
        WorksheetGridModel model;
        QCOMPARE(model.show(sheet, labels), WorksheetGridModel::Reload::columns);
        const Worksheet copy = sheet;  // shares the cells
        QCOMPARE(model.show(copy, labels), WorksheetGridModel::Reload::none);
        QCOMPARE(model.show(copy, QStringList{"a", "b", "c"}), WorksheetGridModel::Reload::cells);
        Worksheet other = sheet;
        other.id = Uuid::random();
        QCOMPARE(model.show(other, labels), WorksheetGridModel::Reload::columns);
    }

    void paintingAsksOnlyForVisibleCells_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("100 rows") << 100;
        QTest::newRow("200000 rows") << 200000;
    }
    void paintingAsksOnlyForVisibleCells() {
        QFETCH(int, rows);
        std::vector<Column> columns;
        for (int c = 0; c < 20; ++c) columns.push_back(makeColumn(Worksheet::shortName(c), ColumnRole::y, ramp(rows)));
        GridUnderTest g(makeSheet(columns));
        QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
        const std::uint64_t before = g.grid.gridModel().cellLookups();
        g.grid.viewport()->repaint();
        const std::uint64_t painted = g.grid.gridModel().cellLookups() - before;
        // 600 pixels of 20-pixel rows and 800 pixels of columns 76 + 120 * k wide.
        const std::uint64_t visible = std::uint64_t{31} * 8;
        QVERIFY2(painted > 0 && painted <= 2 * visible, qPrintable(QString::number(painted)));
        // Showing the same worksheet again computes no cell.
        const std::uint64_t again = g.grid.gridModel().cellLookups();
        g.show(*g.grid.gridModel().shown());
        QCOMPARE(g.grid.gridModel().cellLookups(), again);
    }

    // A long worksheet's rows reach the view one slice per turn of the event loop; what the view
    // ends with is the whole worksheet, and a column selected whole on the way stays whole.
    void longWorksheetRowsComeInSlices() {
        constexpr int n = 1'000'000;
        const int all = WorksheetGridModel::metaRows + n + WorksheetGridModel::spareRows;
        Worksheet sheet = makeSheet({makeColumn("A", ColumnRole::x, ramp(n)), makeColumn("B", ColumnRole::y, ramp(n))});
        GridUnderTest g(sheet);
        const WorksheetGridModel& m = g.grid.gridModel();
        QCOMPARE(m.allRows(), all);
        QCOMPARE(m.rowCount(), WorksheetGridModel::rowsPerTurn);
        QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
        QVERIFY(m.rowCount() < all);

        // Picked up while rows are still coming: the column is reported, and still whole at the end.
        clickHeader(g.grid, 2);
        int turns = 0;
        while (m.rowCount() < all && turns < 100) {
            const int before = m.rowCount();
            QCoreApplication::processEvents();
            QVERIFY(m.rowCount() - before <= std::max(WorksheetGridModel::rowsPerTurn, before / 4));
            ++turns;
        }
        QCOMPARE(m.rowCount(), all);
        QVERIFY2(turns > 2, qPrintable(QString::number(turns)));
        QCOMPARE(g.grid.verticalHeader()->count(), all);
        QCOMPARE(g.text(all - 31, 1), QString::number(n - 1));
        QCOMPARE(g.text(all - 31, 0), QString::number(n));
        QCOMPARE(g.grid.selectedColumnIDs(), std::vector<Uuid>{sheet.columns[1].id});
        endTurn();
        QCOMPARE(g.selections.back(), std::vector<Uuid>{sheet.columns[1].id});

        // A shorter worksheet while rows are coming: the view stops at its rows.
        g.show(makeSheet({makeColumn("A", ColumnRole::x, ramp(n))}));
        QVERIFY(m.rowCount() < all);
        Worksheet shorter = *m.shown();
        shorter.columns[0].values = Cells(ramp(10));
        g.show(shorter);
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        QCOMPARE(m.rowCount(), 103);
        QCOMPARE(m.allRows(), 103);

        // Longer again: rows come in slices up to the new length.
        Worksheet longer = shorter;
        longer.columns[0].values = Cells(ramp(n + 5));
        g.show(longer);
        QVERIFY(m.rowCount() < m.allRows());
        for (turns = 0; m.rowCount() < m.allRows() && turns < 100; ++turns) QCoreApplication::processEvents();
        QCOMPARE(m.rowCount(), all + 5);
        QCOMPARE(g.grid.verticalHeader()->count(), all + 5);
    }

    void fewerLabelsLeaveHeaderCellsEmpty() {
        WorksheetGrid grid;
        grid.setView({makeSheet({}), QStringList{"Only"}, {}, {}});
        QCOMPARE(grid.model()->index(0, 0).data().toString(), QStringLiteral("Only"));
        QCOMPARE(grid.model()->index(1, 0).data().toString(), QString());
        QCOMPARE(grid.model()->columnCount(), 1);
        QCOMPARE(grid.model()->rowCount(), 103);
    }

    void typedValueComesBackThroughState() {
        StateUnderTest state;
        WorksheetGrid grid;
        auto feed = [&] {
            const Worksheet& sheet = state->project().worksheets.front();
            const Uuid id = sheet.id;
            grid.setView(
                {sheet, labels,
                 [&state, id](std::int64_t r, std::int64_t c, const QString& t) { state->editCell(id, r, c, t); },
                 [&state](const std::vector<Uuid>& ids) { state->setSelectedColumnIDs(ids); }});
        };
        QObject::connect(state.state.get(), &AppState::projectChanged, &grid, feed);
        feed();
        grid.resize(800, 600);
        grid.show();
        QApplication::setActiveWindow(&grid);
        typeInto(grid, 4, 2, QStringLiteral("2.25"));
        QCOMPARE(state->project().worksheets.front().value(1, 1), std::optional<double>(2.25));
        QCOMPARE(grid.model()->index(4, 2).data().toString(), QStringLiteral("2.25"));
        typeInto(grid, 0, 1, QStringLiteral("Time"));
        QCOMPARE(grid.model()->index(0, 1).data().toString(), QStringLiteral("Time"));
        QCOMPARE(state->project().worksheets.front().columns[0].longName, std::string("Time"));
    }

    // Selections made with the mouse, copied with Ctrl+C: what the clipboard then holds.
    void copyTakesTheSelection_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        // A1:B3 by click and Shift-click.
        QTest::newRow("block") << 0 << QStringLiteral("152\t7\n1.5\t0.3333333333\n\t-2\n");
        // Two cells apart: the block between them keeps its shape, the cells not chosen empty.
        QTest::newRow("cells apart") << 1 << QStringLiteral("152\t\t\n\t\tsouth\n");
        // A whole column by its header: its name first, then every row; a text's tab is a space.
        QTest::newRow("whole columns") << 2 << QStringLiteral("Time\tC\n152\tnorth side\n1.5\tsouth\n\t\n4\t\n");
        // The meta rows as shown, and a block that reaches into the spare rows ends with the data.
        QTest::newRow("meta rows and spare rows") << 3 << QStringLiteral("B\ns\n\n7\n0.3333333333\n-2\n1e+15\n");
        // No selection: the current cell.
        QTest::newRow("current cell") << 4 << QStringLiteral("1.5");
    }
    void copyTakesTheSelection() {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        Worksheet sheet = copySheet();
        if (kind == 3) {
            // Long name of B empty, the units of A: meta rows of two columns.
            sheet.columns[1].units = "s";
            sheet.columns[1].longName = "B";
        }
        GridUnderTest g(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
        QApplication::setActiveWindow(&g.grid);
        g.grid.setFocus();
        QGuiApplication::clipboard()->clear();
        switch (kind) {
            case 0:
                clickCell(g.grid, 3, 1);
                clickCell(g.grid, 5, 2, Qt::ShiftModifier);
                break;
            case 1:
                clickCell(g.grid, 3, 1);
                clickCell(g.grid, 4, 3, Qt::ControlModifier);
                break;
            case 2:
                clickHeader(g.grid, 1);
                clickHeader(g.grid, 3, Qt::ControlModifier);
                break;
            case 3:
                clickCell(g.grid, 0, 2);
                clickCell(g.grid, 20, 2, Qt::ShiftModifier);
                break;
            case 4:
                g.grid.selectionModel()->clearSelection();
                g.grid.selectionModel()->setCurrentIndex(g.grid.model()->index(4, 1), QItemSelectionModel::NoUpdate);
                break;
        }
        QTest::keyClick(&g.grid, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
    }

    // Edit > Copy reaches the grid as Ctrl+C does, and the copy of whole columns pastes back as a
    // new worksheet with the same names and numbers.
    void copiedColumnsPasteBack() {
        StateUnderTest state;
        Worksheet sheet = makeSheet({makeColumn("A", ColumnRole::x, {0.5, 1.0, 1.5}),
                                     makeColumn("B", ColumnRole::y, {1e-7, 2.5e10, -3.0})});
        sheet.columns[0].longName = "Time";
        sheet.columns[1].longName = "Signal";
        GridUnderTest g(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(&g.grid));
        QApplication::setActiveWindow(&g.grid);
        g.grid.setFocus();
        clickHeader(g.grid, 1);
        clickHeader(g.grid, 2, Qt::ControlModifier);

        QMenu edit;
        StandardItems::addClipboardItems(&edit);
        QAction* copy = nullptr;
        for (QAction* action : edit.actions())
            if (action->text() == QStringLiteral("Copy")) copy = action;
        QVERIFY(copy);
        QGuiApplication::clipboard()->clear();
        copy->trigger();
        const QString copied = QGuiApplication::clipboard()->text();
        QCOMPARE(copied, QStringLiteral("Time\tSignal\n0.5\t1e-07\n1\t25000000000\n1.5\t-3\n"));

        scriptPrompter(*state).clipboard = copied;
        state->pasteData();
        QVERIFY(!state->message());
        const Worksheet& pasted = state->project().worksheets.back();
        QCOMPARE(pasted.columns.size(), std::size_t{2});
        QCOMPARE(pasted.columns[0].displayName(), std::string("Time"));
        QCOMPARE(pasted.columns[1].displayName(), std::string("Signal"));
        for (std::size_t row = 0; row < 3; ++row)
            for (std::size_t c = 0; c < 2; ++c) QCOMPARE(pasted.value(row, c), sheet.value(row, c));
    }
};

LUMETRAX_TEST_MAIN(WorksheetGridTest)

}  // namespace worksheet_grid_test

#include "WorksheetGridTest.moc"
