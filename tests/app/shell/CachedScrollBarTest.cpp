// The painting the worksheet grid and the navigator keep off the raster engine's worker threads:
// a resting CachedScrollBar looks exactly like a plain scroll bar in the same state, draws its
// kept picture while nothing shown changes and a new one when the range, value or size
// changes; the grid's filled lines lie exactly where the table would stroke its own; a
// CachedToolBar in a main window looks exactly like a plain tool bar there and keeps its
// background until its size changes.
#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QtTest>

#include "app/shell/CachedScrollBar.hpp"
#include "app/shell/CachedToolBar.hpp"
#include "app/shell/WorksheetGrid.hpp"
#include "support/QtTestMain.hpp"

namespace cached_scroll_bar_test {

using namespace lumetrax;

namespace {

QImage picture(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

Worksheet sheet(int columns, std::size_t rows) {
    std::vector<std::optional<double>> values(rows);
    for (std::size_t r = 0; r < rows; ++r) values[r] = r * 0.25;
    std::vector<Column> list;
    for (int c = 0; c < columns; ++c)
        list.emplace_back(Uuid::random(), std::string(1, char('A' + c)), "", "", "",
                          c == 0 ? ColumnRole::x : ColumnRole::y, Cells(values));
    return Worksheet(Uuid::random(), "Sheet", "", std::move(list));
}

}  // namespace

class CachedScrollBarTest : public QObject {
    Q_OBJECT

private slots:
    void looksLikeAPlainScrollBar_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::newRow("vertical at the top") << int(Qt::Vertical) << QSize(14, 600) << 100000 << 0;
        QTest::newRow("vertical in the middle") << int(Qt::Vertical) << QSize(14, 300) << 500 << 250;
        QTest::newRow("horizontal at the end") << int(Qt::Horizontal) << QSize(700, 14) << 2400 << 2400;
        QTest::newRow("nothing to scroll") << int(Qt::Horizontal) << QSize(200, 14) << 0 << 0;
    }

    void looksLikeAPlainScrollBar() {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(int, maximum);
        QFETCH(int, value);
        const auto direction = static_cast<Qt::Orientation>(orientation);
        CachedScrollBar cached(direction);
        QScrollBar plain(direction);
        for (QScrollBar* bar : {static_cast<QScrollBar*>(&cached), &plain}) {
            bar->resize(size);
            bar->setRange(0, maximum);
            bar->setPageStep(300);
            bar->setValue(value);
        }
        QCOMPARE(picture(cached), picture(plain));
        QCOMPARE(cached.picturesMade(), 1);
    }

    void keepsItsPictureUntilSomethingShownChanges() {
        CachedScrollBar bar(Qt::Vertical);
        bar.resize(14, 400);
        bar.setRange(0, 1000);
        bar.setPageStep(100);
        const QImage first = picture(bar);
        picture(bar);
        picture(bar);
        QCOMPARE(bar.picturesMade(), 1);

        bar.setValue(500);
        const QImage moved = picture(bar);
        QCOMPARE(bar.picturesMade(), 2);
        QVERIFY(moved != first);

        bar.setMaximum(5000);
        picture(bar);
        QCOMPARE(bar.picturesMade(), 3);
        bar.resize(14, 300);
        picture(bar);
        QCOMPARE(bar.picturesMade(), 4);

        bar.setRange(0, 1000);
        bar.setValue(0);
        bar.resize(14, 400);
        QCOMPARE(picture(bar), first);
    }

    void gridLinesLieWhereTheTableStrokesThem_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("scrollTo");
        QTest::newRow("top of a long sheet") << QSize(640, 480) << 0;
        QTest::newRow("scrolled down and right") << QSize(500, 360) << 4000;
        QTest::newRow("wider than its columns") << QSize(1200, 300) << 0;
    }

    void gridLinesLieWhereTheTableStrokesThem() {
        QFETCH(QSize, size);
        QFETCH(int, scrollTo);
        WorksheetGrid grid;
        grid.resize(size);
        grid.setView({sheet(size.width() > 1000 ? 3 : 8, 10000), {"Long Name", "Units", "Comments"}, {}, {}});
        grid.setColumnWidth(2, 75);
        grid.verticalScrollBar()->setValue(scrollTo);
        grid.horizontalScrollBar()->setValue(scrollTo / 20);
        const QImage filled = picture(grid);
        // With a stroking pen the table draws its own lines as well: over ours they change no
        // pixel, beside them they would show.
        grid.setGridStyle(Qt::SolidLine);
        QCOMPARE(picture(grid), filled);
        // And the lines are there at all: without them the picture differs.
        grid.setShowGrid(false);
        QVERIFY(picture(grid) != filled);
    }

    void toolBarLooksLikeAPlainToolBar() {
        QMainWindow withCached;
        QMainWindow withPlain;
        auto* cached = new CachedToolBar;
        auto* plain = new QToolBar;
        for (QToolBar* bar : {static_cast<QToolBar*>(cached), plain}) {
            bar->setMovable(false);
            bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            bar->addAction(QStringLiteral("Import Data…"));
            bar->addAction(QStringLiteral("Export Graph…"));
        }
        for (auto [window, bar] : {std::pair<QMainWindow*, QToolBar*>{&withCached, cached}, {&withPlain, plain}}) {
            window->addToolBar(bar);
            window->setCentralWidget(new QWidget);
            window->resize(700, 300);
            window->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(&withCached));
        QVERIFY(QTest::qWaitForWindowExposed(&withPlain));
        const QImage first = picture(*cached);
        QCOMPARE(first, picture(*plain));
        const int made = cached->picturesMade();
        QVERIFY(made >= 1);
        picture(*cached);
        withCached.repaint();
        QCOMPARE(cached->picturesMade(), made);

        withCached.resize(900, 300);
        withPlain.resize(900, 300);
        QTRY_COMPARE(cached->width(), plain->width());
        QCOMPARE(picture(*cached), picture(*plain));
        QVERIFY(cached->picturesMade() > made);
    }
};

LUMETRAX_TEST_MAIN(CachedScrollBarTest)

}  // namespace cached_scroll_bar_test

#include "CachedScrollBarTest.moc"
