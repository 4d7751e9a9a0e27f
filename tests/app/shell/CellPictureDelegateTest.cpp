// The worksheet grid's kept cell pictures: the grid drawn from them matches, pixel for pixel, the
// grid the plain delegate draws (plain, selected, current and scrolled cells, masked and label
// columns); a repaint of unchanged cells makes no new picture; changed numbers are drawn anew.
#include <QApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QtTest>

#include "app/shell/CellPictureDelegate.hpp"
#include "app/shell/WorksheetGrid.hpp"
#include "support/QtTestMain.hpp"

namespace cell_picture_delegate_test {

using namespace lumetrax;

namespace {

// Both sides of a comparison go through the same conversion, because QImage equality also depends
// on the pixel format.
QImage picture(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Row r holds r * scale - 3, so at 0.25 row 0 is -3 and row 4 is -2; rows 3, 10, 17 and so on stay
// empty. The columns share these values and differ in role, name and units. At least three columns
// are needed, since the third gets the mask; the disregard role appears from four columns on.
Worksheet sheet(int columns, std::size_t rows, double scale = 0.25) {
    std::vector<std::optional<double>> values(rows);
    for (std::size_t r = 0; r < rows; ++r)
        if (r % 7 != 3) values[r] = double(r) * scale - 3;
    std::vector<Column> list;
    for (int c = 0; c < columns; ++c)
        list.emplace_back(Uuid::random(), std::string(1, char('A' + c)), c == 1 ? "Absorbance of a long name" : "",
                          c == 1 ? "a.u." : "", "", c == 0 ? ColumnRole::x : c == 3 ? ColumnRole::disregard : ColumnRole::y,
                          Cells(values));
    list[2].masked = std::vector<std::int64_t>{1, 2, 5};
    return Worksheet(Uuid::random(), "Sheet", "", std::move(list));
}

const QStringList labels{"Long Name", "Units", "Comments"};

}  // namespace

class CellPictureDelegateTest : public QObject {
    Q_OBJECT

private slots:
    void drawsWhatThePlainDelegateDraws_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("scrollTo");
        QTest::addColumn<bool>("select");
        QTest::newRow("top of the sheet") << QSize(640, 480) << 0 << false;
        QTest::newRow("selected column and current cell") << QSize(640, 480) << 0 << true;
        // The horizontal bar gets scrollTo / 40, here 100; Qt clamps both values to the range of
        // their bars.
        QTest::newRow("scrolled down and right") << QSize(500, 360) << 4000 << true;
    }
    void drawsWhatThePlainDelegateDraws() {
        QFETCH(QSize, size);
        QFETCH(int, scrollTo);
        QFETCH(bool, select);
        WorksheetGrid grid;
        grid.resize(size);
        grid.setView({sheet(6, 5000), labels, {}, {}});
        grid.setColumnWidth(2, 55);
        if (select) {
            grid.selectColumn(2);
            grid.setCurrentIndex(grid.model()->index(6, 4));
            // Select adds this cell to the selection without clearing what is already selected.
            grid.selectionModel()->select(grid.model()->index(6, 4), QItemSelectionModel::Select);
        }
        grid.verticalScrollBar()->setValue(scrollTo);
        grid.horizontalScrollBar()->setValue(scrollTo / 40);
        auto* kept = qobject_cast<CellPictureDelegate*>(grid.itemDelegate());
        QVERIFY(kept);
        const QImage fromPictures = picture(grid);
        QVERIFY(kept->picturesMade() > 10);
        // Drawn again from the kept pictures: still the same.
        const int made = kept->picturesMade();
        QCOMPARE(picture(grid), fromPictures);
        // An unchanged count shows that the second grab was served from kept pictures; equal
        // pixels alone would not tell that from drawing anew.
        QCOMPARE(kept->picturesMade(), made);

        // A view does not own its delegate, so kept survives the swap and is put back before plain
        // goes out of scope.
        QStyledItemDelegate plain;
        grid.setItemDelegate(&plain);
        QCOMPARE(picture(grid), fromPictures);
        grid.setItemDelegate(kept);
    }

    void newNumbersAreDrawnAnew() {
        WorksheetGrid grid;
        grid.resize(400, 300);
        grid.setView({sheet(3, 100), labels, {}, {}});
        auto* kept = qobject_cast<CellPictureDelegate*>(grid.itemDelegate());
        const QImage before = picture(grid);
        const int made = kept->picturesMade();
        // Doubling the scale turns row 1 from -2.75 into -2.5, while row 0 stays at -3. The sheet
        // and its columns also get new ids, so this is a different worksheet, not an edit of the
        // first.
        grid.setView({sheet(3, 100, 0.5), labels, {}, {}});
        const QImage after = picture(grid);
        QVERIFY(after != before);
        QVERIFY(kept->picturesMade() > made);
        QStyledItemDelegate plain;
        grid.setItemDelegate(&plain);
        // The pixels must equal a plain drawing of the new sheet, which rules out a mix of old and
        // new cells.
        QCOMPARE(picture(grid), after);
        grid.setItemDelegate(kept);
    }
};

LUMETRAX_TEST_MAIN(CellPictureDelegateTest)

}  // namespace cell_picture_delegate_test

#include "CellPictureDelegateTest.moc"
