// The report sheet: presented while the state holds a report, its title as given, one block per
// table (headline title, bold header, a divider also without header, selectable monospaced cells,
// notes), the caption, the sizes it may take, and "Copy Results", whose text is checked exactly
// for one, two and no tables; "Done" and Return close it and clear the report.
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "SheetFixture.hpp"
#include "app/dialogs/statistics/ReportView.hpp"
#include "support/QtTestMain.hpp"

namespace report_sheet_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// The rows differ in length on purpose. The "t" row has an empty third cell and the last row has
// none, which gives eight cell labels, and in the copied text a trailing tab after 8.3666 but none
// after 6.840e-05.
StatTable ttest() {
    return StatTable{"Paired t-test",
                     {"Statistic", "", ""},
                     {{"Data", "Before", "After"}, {"t", "8.3666", ""}, {"p (two-tailed)", "6.840e-05"}},
                     {"Two-tailed."}};
}

// The opposite case: neither header nor notes.
StatTable matrix() {
    return StatTable{"Correlation (Pearson r)", {}, {{"After", "1"}}, {}};
}

// Putting the report into the state is what brings up the sheet; no menu is involved. QVERIFY
// cannot be used in a function that returns a value, so a sheet that fails to appear gives null
// and the caller has to check for it.
ReportView* openReport(SheetFixture& fx, ReportItem item) {
    fx->setReport(std::move(item));
    if (!QTest::qWaitFor([&] { return fx.sheet<ReportView>() != nullptr; })) return nullptr;
    ReportView* report = fx.sheet<ReportView>();
    if (!QTest::qWaitForWindowExposed(report)) return nullptr;
    return report;
}

// Keeps the order of the labels, so comparing the list checks their sequence as well as their
// words.
QStringList texts(const QList<QLabel*>& labels) {
    QStringList out;
    for (const QLabel* label : labels) out << label->text();
    return out;
}

}  // namespace

class ReportSheetTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    void initTestCase() { folder.setUpProgram("ReportSheetTest"); }
    void init() { folder.setUpTest(); }

    void copyResults_data() {
        QTest::addColumn<int>("tables");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "";
        // Title, header, rows and notes each take a line, with cells joined by tabs. The three
        // header cells, two of them empty, give "Statistic" and two tabs. No line break follows
        // the last line.
        QTest::newRow("one") << 1
                             << "Paired t-test\nStatistic\t\t\nData\tBefore\tAfter\nt\t8.3666\t\n"
                                "p (two-tailed)\t6.840e-05\nTwo-tailed.";
        // A blank line separates the tables. The second has no header, but its header line is
        // still written, empty, between the title and "After".
        QTest::newRow("two") << 2
                             << "Paired t-test\nStatistic\t\t\nData\tBefore\tAfter\nt\t8.3666\t\n"
                                "p (two-tailed)\t6.840e-05\nTwo-tailed.\n\nCorrelation (Pearson r)\n\nAfter\t1";
    }
    void copyResults() {
        QFETCH(int, tables);
        QFETCH(QString, text);
        std::vector<StatTable> list;
        if (tables > 0) list.push_back(ttest());
        if (tables > 1) list.push_back(matrix());
        SheetFixture fx(Project{});
        ReportView* report = openReport(fx, ReportItem{Uuid::random(), QStringLiteral("t-Test"), list});
        QVERIFY(report);
        // Filled beforehand so that the case without tables proves something: the button must
        // replace this text with an empty one.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::mouseClick(report->copyButton(), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), text);
        // The static function must give the same text as the button, without any sheet.
        QCOMPARE(ReportView::copyText(list), text);
        // The sheet stays open.
        QCOMPARE(fx.sheet<ReportView>(), report);
        // Copying leaves the report in the state; "Done" and Return are what clear it.
        QVERIFY(fx->report());
    }

    void eachTableIsABlock() {
        SheetFixture fx(Project{});
        // A title that is also a key of the string tables is shown as given.
        ReportView* report = openReport(fx, ReportItem{Uuid::random(), QStringLiteral("Done"), {ttest(), matrix()}});
        QVERIFY(report);
        QCOMPARE(report->titleLabel()->text(), QStringLiteral("Done"));
        QVERIFY(report->titleLabel()->font().bold());
        QCOMPARE(report->size(), QSize(720, 520));
        QCOMPARE(report->minimumSize(), QSize(620, 360));
        // QWIDGETSIZE_MAX is Qt's value for "no limit", so this sheet can grow freely but not
        // shrink below its minimum.
        QCOMPARE(report->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QCOMPARE(report->findChild<QLabel*>("caption")->text(),
                 QStringLiteral("The results were also written to a new worksheet."));
        QCOMPARE(report->copyButton()->text(), QStringLiteral("Copy Results"));
        QCOMPARE(report->confirmButton()->text(), QStringLiteral("Done"));

        const QList<QWidget*> blocks =
            report->tablesArea()->widget()->findChildren<QWidget*>("table", Qt::FindDirectChildrenOnly);
        QCOMPARE(blocks.size(), 2);
        // Title, header cells, data cells; the header in bold, the data cells selectable and
        // monospaced; then the notes.
        const QList<QLabel*> first = blocks[0]->findChildren<QLabel*>();
        QCOMPARE(first[0]->text(), QStringLiteral("Paired t-test"));
        QVERIFY(first[0]->font().bold());
        QCOMPARE(first[1]->text(), QStringLiteral("Statistic"));
        QVERIFY(first[1]->font().bold());
        const QList<QLabel*> cells = blocks[0]->findChildren<QLabel*>("cell");
        QCOMPARE(texts(cells),
                 QStringList({"Data", "Before", "After", "t", "8.3666", "", "p (two-tailed)", "6.840e-05"}));
        for (const QLabel* cell : cells) {
            QVERIFY(cell->textInteractionFlags() & Qt::TextSelectableByMouse);
            // Monospaced: narrow and wide letters take the same advance.
            const QFontMetricsF metrics(cell->font());
            QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iiii")),
                     metrics.horizontalAdvance(QStringLiteral("MMMM")));
        }
        QVERIFY(!(first[0]->textInteractionFlags() & Qt::TextSelectableByMouse));
        QCOMPARE(texts(blocks[0]->findChildren<QLabel*>("note")), QStringList({"Two-tailed."}));
        // Exactly one divider per block: the first table has a header, the second has none, and
        // the count is the same.
        QCOMPARE(blocks[0]->findChildren<QFrame*>("divider").size(), 1);

        // No header: the divider still shows; no notes: none.
        QCOMPARE(blocks[1]->findChildren<QFrame*>("divider").size(), 1);
        QVERIFY(blocks[1]->findChildren<QFrame*>("divider")[0]->isVisible());
        QVERIFY(blocks[1]->findChildren<QLabel*>("note").isEmpty());

        // Return is Done: the sheet goes and the report is cleared.
        QTest::keyClick(report, Qt::Key_Return);
        // Waits for the sheet to go, then checks that the state was cleared along with it.
        QTRY_VERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->report());
    }

    void aLongReportScrollsUnderAFixedTitle() {
        // Twelve tables are more than the area can show at once. The scroll bar check below
        // confirms it, since without a range to scroll the rest would prove nothing.
        std::vector<StatTable> many(12, ttest());
        SheetFixture fx(Project{});
        ReportView* report = openReport(fx, ReportItem{Uuid::random(), QStringLiteral("Long"), many});
        QVERIFY(report);
        QScrollArea* area = report->tablesArea();
        QVERIFY(area->verticalScrollBar()->maximum() > 0);
        // Taken in the sheet's coordinates before scrolling. An unchanged position afterwards
        // shows that the title lies outside the scrolled widget.
        const QPoint title = report->titleLabel()->mapTo(report, QPoint());
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QCOMPARE(report->titleLabel()->mapTo(report, QPoint()), title);
        QVERIFY(report->confirmButton()->isVisible());
        click(report->confirmButton());
        QTRY_VERIFY(!fx->report());
    }

    void withoutTablesTheAreaIsEmpty() {
        SheetFixture fx(Project{});
        ReportView* report = openReport(fx, ReportItem{Uuid::random(), QStringLiteral("Empty"), {}});
        QVERIFY(report);
        // A report without tables is still presented, with caption and copy button but no block.
        QVERIFY(report->tablesArea()->widget()->findChildren<QWidget*>("table").isEmpty());
        QVERIFY(report->findChild<QLabel*>("caption")->isVisible());
        QVERIFY(report->copyButton()->isVisible());
    }

private:
    // Clicks the centre, which suits push buttons because their whole surface reacts.
    static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
};

LUMETRAX_TEST_MAIN(ReportSheetTest)

}  // namespace report_sheet_test

#include "ReportSheetTest.moc"
