// The layout canvas under real mouse events: clicks and double clicks on grid cells, gaps and
// free items (the topmost wins), moving and resizing free items with the 0.1 cm snap and without
// it under Alt, the 1 cm minimum and negative positions, the cursors of a drag, the page image
// cache, what grab() shows of the outlines, the selection and the resize handle, and pages drawn
// on a worker: the picture before stays, with the clicks, drags and outlines that go by it, until
// the new one lands, and what lands is what a drawing in place shows.
#include <QDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <string>

#include "app/canvas/CanvasFixtures.hpp"
#include "app/canvas/LayoutCanvas.hpp"
#include "app/render/graph/page/LayoutRenderer.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"

namespace layout_canvas_test {

using namespace lumetrax;
using namespace lumetrax::canvastest;

namespace {

constexpr double k = 72 / 2.54;

struct Report {
    std::vector<std::pair<std::optional<std::int64_t>, bool>> selections;
    std::vector<std::pair<std::int64_t, QRectF>> frames;
};

// A page 288 × 144 points (10.16 × 5.08 cm) in a 624 × 400 view: scale 2, page corner (24, 56).
FigureLayout page(bool freeform, const Uuid& graph, double spacingCM = 1) {
    FigureLayout l;
    l.id = Uuid::random();
    l.name = "Figure1";
    l.rows = 1;
    l.columns = 2;
    l.panels = {graph, std::nullopt};
    l.widthCM = 4 * 2.54;
    l.heightCM = 2 * 2.54;
    l.spacingCM = spacingCM;
    l.labelStyle = PanelLabelStyle::parenLower;
    if (freeform) {
        l.freeform = true;
        // The second item overlaps the first one's right part.
        l.items = std::vector<LayoutItem>{{Uuid::random(), graph, 1, 1, 4, 3}, {Uuid::random(), graph, 3, 0.5, 4, 3}};
    }
    return l;
}

// The pixel whose square holds the point (a line centred on the point covers most of it).
QPoint pixel(QPointF p) {
    return QPoint(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

bool near(double a, double b, double tolerance = 1e-9) {
    return std::abs(a - b) <= tolerance;
}

// The fixture's graph as a step plot over `rows` rows of a wavy series, scaled to its data.
void lengthen(Document& d, int rows) {
    std::vector<std::optional<double>> xs, ys;
    for (int i = 0; i < rows; ++i) {
        xs.push_back(i);
        ys.push_back(2 + std::sin(i * 0.01) + 0.3 * std::sin(i * 0.37));
    }
    Worksheet& sheet = d.project.worksheets[0];
    sheet.columns[0].values = Cells(xs);
    sheet.columns[1].values = Cells(ys);
    sheet.columns[2].values = Cells(ys);
    d.graph.plots[0].kind = PlotKind::step;
    d.graph.xAxis.autoScale = d.graph.yAxis.autoScale = true;
    d.project.graphs = {d.graph};
}

}  // namespace

class LayoutCanvasTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LayoutCanvas> canvas;
    Report report;
    Document doc;

    void show(FigureLayout layout, std::optional<std::int64_t> selected = std::nullopt) {
        report = Report{};
        LayoutCanvasView view;
        view.layout = std::move(layout);
        view.project = std::make_shared<const Project>(doc.project);
        view.selectedCell = selected;
        view.onSelectCell = [this](std::optional<std::int64_t> i, bool d) { report.selections.emplace_back(i, d); };
        view.onItemFrame = [this](std::int64_t i, const QRectF& f) { report.frames.emplace_back(i, f); };
        canvas->setView(std::move(view));
        canvas->ensureRendered();
    }
    // The view as the detail area makes it, without drawing it.
    LayoutCanvasView viewOf(FigureLayout layout, const Project& project,
                            std::optional<std::int64_t> selected = std::nullopt) {
        LayoutCanvasView view;
        view.layout = std::move(layout);
        view.project = std::make_shared<const Project>(project);
        view.selectedCell = selected;
        view.onSelectCell = [this](std::optional<std::int64_t> i, bool d) { report.selections.emplace_back(i, d); };
        view.onItemFrame = [this](std::int64_t i, const QRectF& f) { report.frames.emplace_back(i, f); };
        return view;
    }
    // Once the worker is done: the picture, cells and fit are those a canvas drawing in place shows.
    void showsAsInPlace(const LayoutCanvasView& view, const char* step) {
        QTRY_VERIFY2(!canvas->isDrawing(), step);
        LayoutCanvas inPlace;
        inPlace.resize(canvas->size());
        inPlace.setView(view);
        inPlace.ensureRendered();
        QVERIFY2(!canvas->pageImage().isNull(), step);
        QVERIFY2(canvas->pageImage() == inPlace.pageImage(), step);
        QVERIFY2(canvas->cells() == inPlace.cells(), step);
        QCOMPARE(canvas->scale(), inPlace.scale());
        QCOMPARE(canvas->pageOrigin(), inPlace.pageOrigin());
    }
    // The view point of a page point.
    QPointF at(double x, double y) const {
        return QPointF(canvas->pageOrigin().x + x * canvas->scale(), canvas->pageOrigin().y + y * canvas->scale());
    }

private slots:
    void init() {
        doc = document(AxisKind::linear);
        canvas = std::make_unique<LayoutCanvas>();
        canvas->resize(624, 400);
    }
    void cleanup() { canvas.reset(); }

    void geometryOfTheLastDraw() {
        const FigureLayout l = page(false, doc.graph.id);
        show(l);
        QCOMPARE(canvas->scale(), 2.0);
        QVERIFY(near(canvas->pageOrigin().x, 24) && near(canvas->pageOrigin().y, 56));
        const std::vector<Rect> expected = LayoutRenderer(l, doc.project).cellRects({288, 144});
        QCOMPARE(canvas->cells().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) QCOMPARE(canvas->cells()[i], expected[i]);
    }

    // Grid: the first cell containing the point; the cell's right and bottom edges belong to the
    // gap (half-open rectangles); gaps and the page outside the grid report nothing.
    void gridClicks_data() {
        QTest::addColumn<double>("spacingCM");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("cell");  // -1: no report
        const double w = (288 - k) / 2;
        QTest::newRow("graph cell") << 1.0 << 10.0 << 10.0 << 0;
        QTest::newRow("empty cell") << 1.0 << w + k + 5 << 100.0 << 1;
        QTest::newRow("gap") << 1.0 << w + k / 2 << 10.0 << -1;
        QTest::newRow("outside the page") << 1.0 << -5.0 << 10.0 << -1;
        // Without spacing the cells are 144 points wide, exact in every conversion.
        QTest::newRow("shared edge belongs to the right cell") << 0.0 << 144.0 << 10.0 << 1;
        QTest::newRow("just left of it") << 0.0 << 143.5 << 10.0 << 0;
        QTest::newRow("top edge") << 0.0 << 10.0 << 0.0 << 0;
        QTest::newRow("bottom edge is outside") << 0.0 << 10.0 << 144.0 << -1;
    }
    void gridClicks() {
        QFETCH(double, spacingCM);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(int, cell);
        show(page(false, doc.graph.id, spacingCM));
        click(canvas.get(), at(x, y));
        if (cell < 0) {
            QVERIFY(report.selections.empty());
        } else {
            QCOMPARE(report.selections.size(), std::size_t(1));
            QCOMPARE(report.selections[0].first, std::optional<std::int64_t>(cell));
            QVERIFY(!report.selections[0].second);
        }
        QVERIFY(report.frames.empty());
    }

    void doubleClickReportsTwice() {
        show(page(false, doc.graph.id));
        // What the platform delivers for a double click: press, release, double-click press, release.
        click(canvas.get(), at(10, 10));
        send(canvas.get(), QEvent::MouseButtonDblClick, at(10, 10));
        release(canvas.get(), at(10, 10));
        QCOMPARE(report.selections.size(), std::size_t(2));
        QCOMPARE(report.selections[0], (std::pair<std::optional<std::int64_t>, bool>{0, false}));
        QCOMPARE(report.selections[1], (std::pair<std::optional<std::int64_t>, bool>{0, true}));
    }

    // Free page: the later item wins where two overlap; empty page reports none.
    void freeClicks_data() {
        QTest::addColumn<double>("xCM");
        QTest::addColumn<double>("yCM");
        QTest::addColumn<int>("item");
        QTest::newRow("first only") << 1.5 << 3.0 << 0;
        QTest::newRow("overlap") << 4.0 << 2.0 << 1;
        QTest::newRow("second only") << 6.0 << 1.0 << 1;
        QTest::newRow("empty page") << 9.0 << 4.5 << -1;
    }
    void freeClicks() {
        QFETCH(double, xCM);
        QFETCH(double, yCM);
        QFETCH(int, item);
        show(page(true, doc.graph.id));
        click(canvas.get(), at(xCM * k, yCM * k));
        QCOMPARE(report.selections.size(), std::size_t(1));
        const std::optional<std::int64_t> expected = item < 0 ? std::nullopt : std::optional<std::int64_t>(item);
        QCOMPARE(report.selections[0].first, expected);
        QVERIFY(!report.selections[0].second);
    }

    // Moves: the recorded frame plus the mouse's page offset; snapped to 0.1 cm halves away from
    // zero, unrounded with Alt; a move past the left edge reports a negative x.
    void moves_data() {
        QTest::addColumn<double>("toX");  // the item's x in cm the drag aims at, unrounded
        QTest::addColumn<double>("toY");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<double>("reportedX");
        QTest::addColumn<double>("reportedY");
        QTest::newRow("snapped") << 2.347 << 1.0 << false << 2.3 << 1.0;
        QTest::newRow("free with Alt") << 2.347 << 1.0 << true << 2.347 << 1.0;
        QTest::newRow("upper half") << 1.2501 << 2.3501 << false << 1.3 << 2.4;
        QTest::newRow("past the left edge") << -1.26 << 1.0 << false << -1.3 << 1.0;
    }
    void moves() {
        QFETCH(double, toX);
        QFETCH(double, toY);
        QFETCH(bool, alt);
        QFETCH(double, reportedX);
        QFETCH(double, reportedY);
        show(page(true, doc.graph.id));
        const Qt::KeyboardModifiers m = alt ? Qt::AltModifier : Qt::NoModifier;
        const QPointF start = at(1.5 * k, 2 * k);  // item 0, away from the other and the corner
        const QPointF end = at((1.5 + toX - 1) * k, (2 + toY - 1) * k);
        press(canvas.get(), start, m);
        QCOMPARE(canvas->cursor().shape(), Qt::ArrowCursor);
        moveHeld(canvas.get(), end, m);
        QCOMPARE(canvas->cursor().shape(), Qt::ClosedHandCursor);
        release(canvas.get(), end, m);
        QCOMPARE(canvas->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(report.frames.size(), std::size_t(1));
        const auto& [index, frame] = report.frames[0];
        QCOMPARE(index, std::int64_t(0));
        QVERIFY2(near(frame.x(), reportedX, 1e-6), qPrintable(QString::number(frame.x(), 'g', 17)));
        QVERIFY2(near(frame.y(), reportedY, 1e-6), qPrintable(QString::number(frame.y(), 'g', 17)));
        QVERIFY(near(frame.width(), 4) && near(frame.height(), 3));
    }

    // At scale 2 the grip is 6.75 page points from the right and the bottom edge, selected or not:
    // inside it a drag resizes about the fixed top-left corner, outside it moves.
    void resizeGrip_data() {
        QTest::addColumn<double>("fromRight");
        QTest::addColumn<double>("fromBottom");
        QTest::addColumn<bool>("resizes");
        QTest::newRow("inside the grip") << 6.5 << 6.5 << true;
        QTest::newRow("left of the grip") << 7.0 << 1.0 << false;
        QTest::newRow("above the grip") << 1.0 << 7.0 << false;
    }
    void resizeGrip() {
        QFETCH(double, fromRight);
        QFETCH(double, fromBottom);
        QFETCH(bool, resizes);
        FigureLayout l = page(true, doc.graph.id);
        l.items->pop_back();  // item 0 alone, so its corner is not covered
        show(l);
        const double right = 5 * k, bottom = 4 * k;
        const QPointF start = at(right - fromRight, bottom - fromBottom);
        const QPointF end = at(right - fromRight + k, bottom - fromBottom + 0.5 * k);
        press(canvas.get(), start);
        moveHeld(canvas.get(), end);
        QCOMPARE(canvas->cursor().shape(), resizes ? Qt::CrossCursor : Qt::ClosedHandCursor);
        release(canvas.get(), end);
        QCOMPARE(report.frames.size(), std::size_t(1));
        const QRectF frame = report.frames[0].second;
        if (resizes)
            QVERIFY(near(frame.x(), 1) && near(frame.y(), 1) && near(frame.width(), 5) && near(frame.height(), 3.5));
        else
            QVERIFY(near(frame.x(), 2) && near(frame.y(), 1.5) && near(frame.width(), 4) && near(frame.height(), 3));
    }

    // Resizing below 1 cm reports 1 cm; every event of a drag reports from the press, so nothing
    // accumulates; the release reports nothing.
    void resizeFloorAndNoAccumulation() {
        FigureLayout l = page(true, doc.graph.id);
        l.items->pop_back();
        show(l);
        const QPointF grip = at(5 * k - 2, 4 * k - 2);
        press(canvas.get(), grip);
        moveHeld(canvas.get(), at(1 * k, 1 * k));
        moveHeld(canvas.get(), at(1 * k, 1 * k));
        moveHeld(canvas.get(), at(5 * k - 2 + 0.5 * k, 4 * k - 2));
        release(canvas.get(), at(5 * k - 2 + 0.5 * k, 4 * k - 2));
        QCOMPARE(report.frames.size(), std::size_t(3));
        for (int i = 0; i < 2; ++i) QCOMPARE(report.frames[i].second, QRectF(1, 1, 1, 1));
        QVERIFY(near(report.frames[2].second.width(), 4.5) && near(report.frames[2].second.height(), 3));
        // A move without a press that started a drag reports nothing.
        moveHeld(canvas.get(), at(2 * k, 2 * k));
        QCOMPARE(report.frames.size(), std::size_t(3));
    }

    // A grid page never drags.
    void gridDoesNotDrag() {
        show(page(false, doc.graph.id));
        drag(canvas.get(), at(10, 10), at(60, 60));
        QVERIFY(report.frames.empty());
    }

    // The page image is made again only when the layout, the project's drawing or the size change.
    void pageImageCache() {
        const FigureLayout l = page(true, doc.graph.id);
        show(l);
        const int first = canvas->renderCount();
        show(l, 1);  // only the selection
        QCOMPARE(canvas->renderCount(), first);
        canvas->grab();
        QCOMPARE(canvas->renderCount(), first);
        FigureLayout moved = l;
        (*moved.items)[0].x = 2;
        show(moved, 1);
        QCOMPARE(canvas->renderCount(), first + 1);
        canvas->resize(700, 420);
        canvas->ensureRendered();
        QCOMPARE(canvas->renderCount(), first + 2);
    }

    // A page far larger than the view (400 × 300 cm at the 5 % floor) is drawn only where the
    // view shows it, and a click still finds the item under it; a page of 1e308 cm costs no more.
    void hugePageDrawsOnlyTheVisiblePart() {
        FigureLayout l = page(true, doc.graph.id);
        l.widthCM = 400;
        l.heightCM = 300;
        l.items = std::vector<LayoutItem>{{Uuid::random(), doc.graph.id, 195, 145, 10, 8}};
        canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(canvas.get()));
        show(l);
        QCOMPARE(canvas->scale(), 0.05);
        const double ratio = canvas->devicePixelRatioF();
        QVERIFY(canvas->pageImage().width() <= std::ceil(canvas->width() * ratio));
        QVERIFY(canvas->pageImage().height() <= std::ceil(canvas->height() * ratio));
        const double k = 72 / 2.54;
        const QPointF inside = at(200 * k, 150 * k);
        QVERIFY(canvas->rect().contains(inside.toPoint()));
        click(canvas.get(), inside);
        QCOMPARE(report.selections.size(), std::size_t(1));
        QCOMPARE(report.selections[0].first, std::optional<std::int64_t>(0));

        l.widthCM = 1e308;
        l.heightCM = 1e308;
        show(l);
        QVERIFY(!canvas->grab().isNull());
        QVERIFY(canvas->pageImage().width() <= std::ceil(canvas->width() * ratio));
        QVERIFY(canvas->pageImage().height() <= std::ceil(canvas->height() * ratio));
    }

    // Damaged counts from a file: at most 6 × 6 cells; a click still finds its cell.
    void damagedCounts() {
        FigureLayout l = page(false, doc.graph.id);
        l.rows = 1000000000;
        l.columns = -3;
        show(l);
        QVERIFY(canvas->cells().empty());
        click(canvas.get(), at(10, 10));
        QVERIFY(report.selections.empty());
        l.columns = 1000000;
        show(l);
        QCOMPARE(canvas->cells().size(), std::size_t(36));
    }

    // What the screen shows: the empty grid cell's grey dashed outline 2 page points inside it,
    // none round the graph's cell, the selected cell's accent outline 1 point inside; the selected
    // free item's solid accent outline and its 9-point handle. Saved for a look.
    void drawing() {
        show(page(false, doc.graph.id), 1);
        QImage grid = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        grid.save(lumetrax::testing::reviewPath("layout-canvas-grid.png"));
        const Rect empty = canvas->cells()[1];
        const Rect filled = canvas->cells()[0];
        auto countAlong = [](const QImage& image, QPointF from, QPointF to, auto test) {
            int n = 0;
            for (int s = 0; s <= 100; ++s) {
                const QPointF p = from + (to - from) * (s / 100.0);
                if (test(QColor(image.pixel(pixel(p))))) ++n;
            }
            return n;
        };
        auto accent = [](const QColor& c) { return c.blue() > 200 && c.red() < 180 && c.blue() - c.red() > 60; };
        auto grey = [](const QColor& c) { return c.red() < 235 && std::abs(c.red() - c.blue()) < 12; };
        // Selected empty cell: accent 1 point inside (2 pixels), outline 2 points inside (4 pixels).
        const double midY = empty.y + empty.height / 2;
        QVERIFY(countAlong(grid, at(empty.x + 1, empty.y + 10), at(empty.x + 1, midY), accent) > 20);
        QVERIFY(countAlong(grid, at(empty.x + 2, empty.y + 10), at(empty.x + 2, midY), grey) > 20);
        // The graph's cell has no outline along its bottom edge inside.
        QCOMPARE(
            countAlong(grid, at(filled.x + 10, filled.maxY() - 2), at(filled.maxX() - 10, filled.maxY() - 2), grey), 0);

        show(page(true, doc.graph.id), 0);
        QImage free = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        free.save(lumetrax::testing::reviewPath("layout-canvas-free.png"));
        const Rect item = canvas->cells()[0];
        const QPointF corner = at(item.maxX(), item.maxY());
        QVERIFY(accent(QColor(free.pixel(pixel(corner - QPointF(4.5, 4.5))))));
        QVERIFY(!accent(QColor(free.pixel(pixel(corner - QPointF(12, 12))))));
        QVERIFY(countAlong(free, at(item.x, item.y + 20), at(item.x, item.maxY() - 20), accent) > 90);
    }

    // A page drawn on a worker that the paint does not wait for: a paint shows the empty page of a
    // new layout, then the picture before, until the worker is done, and what then shows is what
    // a drawing in place shows; inputs that follow each other faster than the worker draws land
    // the newest, and only that of the waiting ones is drawn; ensureRendered() waits; a change
    // back to the picture shown draws nothing, and a page drawn within the time the paint waits
    // shows in that paint.
    void pageDrawsOnAWorker() {
        canvas->show();  // a hidden widget does not paint
        QVERIFY(QTest::qWaitForWindowExposed(canvas.get()));
        constexpr int rows = 3000;
        lengthen(doc, rows);
        canvas->setWorkerDrawing(std::chrono::milliseconds(0));
        const FigureLayout grid = page(false, doc.graph.id);

        const int first = canvas->renderCount();
        canvas->setView(viewOf(grid, doc.project));
        canvas->repaint();
        QVERIFY(canvas->isDrawing());
        QVERIFY(canvas->pageImage().isNull());
        QVERIFY(canvas->cells().empty());
        // The empty page already sits where the page will be.
        QCOMPARE(canvas->scale(), 2.0);
        showsAsInPlace(viewOf(grid, doc.project), "first picture");
        QCOMPARE(canvas->renderCount(), first + 1);

        // The letters go and the spacing grows: the picture before and its cells stay until the
        // worker is done; a paint meanwhile shows them as before.
        const QImage before = canvas->pageImage();
        const std::vector<Rect> cellsBefore = canvas->cells();
        const QImage screenBefore = canvas->grab().toImage();
        FigureLayout edited = grid;
        edited.labelStyle = PanelLabelStyle::none;
        edited.spacingCM = 2;
        canvas->setView(viewOf(edited, doc.project));
        canvas->repaint();
        QVERIFY(canvas->isDrawing());
        QVERIFY(canvas->pageImage() == before);
        QVERIFY(canvas->cells() == cellsBefore);
        QVERIFY(canvas->grab().toImage() == screenBefore);
        showsAsInPlace(viewOf(edited, doc.project), "edited layout");
        QVERIFY(canvas->cells() != cellsBefore);

        // Three edits at once: the first is drawn, the second gives way to the third.
        const int beforeSteps = canvas->renderCount();
        FigureLayout step = edited;
        for (double spacing : {0.5, 1.0, 1.5}) {
            step.spacingCM = spacing;
            canvas->setView(viewOf(step, doc.project));
            canvas->repaint();
        }
        showsAsInPlace(viewOf(step, doc.project), "edits in a row");
        QVERIFY(canvas->renderCount() - beforeSteps <= 2);

        // New data in the same layout: a new snapshot is drawn, on the worker too.
        Document changed = doc;
        std::vector<std::optional<double>> flat(rows, 1.0);
        changed.project.worksheets[0].columns[1].values = Cells(flat);
        canvas->setView(viewOf(step, changed.project));
        canvas->repaint();
        QVERIFY(canvas->isDrawing());
        showsAsInPlace(viewOf(step, changed.project), "new data");

        // Asked for at once: waited for.
        canvas->setView(viewOf(edited, changed.project));
        canvas->repaint();
        canvas->ensureRendered();
        QVERIFY(!canvas->isDrawing());
        showsAsInPlace(viewOf(edited, changed.project), "asked for at once");

        // Back to the picture shown while another draws: nothing waits, nothing more is drawn.
        const int shown = canvas->renderCount();
        canvas->setView(viewOf(grid, changed.project));
        canvas->repaint();
        QVERIFY(canvas->isDrawing());
        canvas->setView(viewOf(edited, changed.project));
        canvas->repaint();
        QVERIFY(!canvas->isDrawing());
        QCOMPARE(canvas->renderCount(), shown);
        QTest::qWait(50);
        QCOMPARE(canvas->renderCount(), shown);
        showsAsInPlace(viewOf(edited, changed.project), "back to the picture shown");

        // Waited for long enough: drawn on the worker, shown in the paint that asked for it.
        canvas->setWorkerDrawing(std::chrono::minutes(1));
        FigureLayout small = edited;
        small.panels = {std::nullopt, std::nullopt};
        canvas->setView(viewOf(small, changed.project));
        canvas->repaint();
        QVERIFY(!canvas->isDrawing());
        showsAsInPlace(viewOf(small, changed.project), "drawn within the wait");

        // Another layout: nothing of the one before shows meanwhile.
        canvas->setWorkerDrawing(std::chrono::milliseconds(0));
        FigureLayout other = grid;
        other.id = Uuid::random();
        canvas->setView(viewOf(other, changed.project));
        canvas->repaint();
        QVERIFY(canvas->isDrawing());
        QVERIFY(canvas->pageImage().isNull());
        QVERIFY(canvas->cells().empty());
        click(canvas.get(), at(10, 10));
        QVERIFY(report.selections.empty());
        showsAsInPlace(viewOf(other, changed.project), "another layout");
        click(canvas.get(), at(10, 10));
        QCOMPARE(report.selections.size(), std::size_t(1));
    }

    // While a free page draws on a worker, clicks, drags and outlines go by the picture shown
    // (its items where they were drawn) and report the items as the layout now given numbers
    // them: an item moved is picked where the picture shows it, an item removed is not picked, an
    // item whose index changed is reported by its new index, and the selection and its handle
    // are drawn on the item as shown. Once the new picture lands, they go by it.
    void toolsGoByThePictureShown() {
        canvas->show();  // a hidden widget does not paint
        QVERIFY(QTest::qWaitForWindowExposed(canvas.get()));
        constexpr int rows = 3000;
        lengthen(doc, rows);
        canvas->setWorkerDrawing(std::chrono::milliseconds(0));
        const FigureLayout shown = page(true, doc.graph.id);
        canvas->setView(viewOf(shown, doc.project));
        canvas->repaint();
        showsAsInPlace(viewOf(shown, doc.project), "first picture");
        const std::vector<Rect> drawn = canvas->cells();

        // Item 1 moved to the lower right: while that draws, a click where the picture shows it
        // picks it, and one where it will be picks nothing.
        FigureLayout moved = shown;
        (*moved.items)[1].x = 5.5;
        (*moved.items)[1].y = 1.5;
        canvas->setView(viewOf(moved, doc.project));
        canvas->repaint();
        QVERIFY(canvas->isDrawing());
        QVERIFY(canvas->cells() == drawn);
        report = Report{};
        click(canvas.get(), at(6 * k, 1 * k));
        click(canvas.get(), at(9 * k, 4.2 * k));
        QCOMPARE(report.selections.size(), std::size_t(2));
        QCOMPARE(report.selections[0].first, std::optional<std::int64_t>(1));
        QCOMPARE(report.selections[1].first, std::optional<std::int64_t>());

        // A drag of item 0 meanwhile reports from the frame shown at the press, also after the
        // new picture lands in the middle of it.
        report = Report{};
        press(canvas.get(), at(1.5 * k, 2 * k));
        moveHeld(canvas.get(), at(2.5 * k, 2.5 * k));
        QTRY_VERIFY(!canvas->isDrawing());
        moveHeld(canvas.get(), at(3.5 * k, 3 * k));
        release(canvas.get(), at(3.5 * k, 3 * k));
        QCOMPARE(report.frames.size(), std::size_t(2));
        QCOMPARE(report.frames[0], (std::pair<std::int64_t, QRectF>{0, QRectF(2, 1.5, 4, 3)}));
        QCOMPARE(report.frames[1], (std::pair<std::int64_t, QRectF>{0, QRectF(3, 2, 4, 3)}));
        showsAsInPlace(viewOf(moved, doc.project), "moved item");
        report = Report{};
        click(canvas.get(), at(9 * k, 4.2 * k));
        QCOMPARE(report.selections.size(), std::size_t(1));
        QCOMPARE(report.selections[0].first, std::optional<std::int64_t>(1));

        // Item 0 removed and the other selected (index 0 now): while that draws, item 0's place in
        // the picture picks nothing, the other is reported by its new index, and the selection's
        // outline and handle are on the other as shown.
        const std::vector<Rect> before = canvas->cells();
        FigureLayout removed = moved;
        removed.items->erase(removed.items->begin());
        canvas->setView(viewOf(removed, doc.project, 0));
        canvas->repaint();
        QVERIFY(canvas->isDrawing());
        const QImage screen = canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY(canvas->isDrawing());
        auto accent = [](const QColor& c) { return c.blue() > 200 && c.red() < 180 && c.blue() - c.red() > 60; };
        const auto cornerOf = [&](const Rect& r) { return pixel(at(r.maxX(), r.maxY()) - QPointF(4.5, 4.5)); };
        QVERIFY(accent(QColor(screen.pixel(cornerOf(before[1])))));
        QVERIFY(!accent(QColor(screen.pixel(cornerOf(before[0])))));
        report = Report{};
        click(canvas.get(), at(1.5 * k, 2 * k));
        QVERIFY(report.selections.empty());
        QVERIFY(report.frames.empty());
        click(canvas.get(), at(9 * k, 4.2 * k));
        QCOMPARE(report.selections.size(), std::size_t(1));
        QCOMPARE(report.selections[0].first, std::optional<std::int64_t>(0));
        showsAsInPlace(viewOf(removed, doc.project, 0), "removed item");
        QCOMPARE(canvas->cells().size(), std::size_t(1));
        report = Report{};
        click(canvas.get(), at(1.5 * k, 2 * k));
        QCOMPARE(report.selections.size(), std::size_t(1));
        QCOMPARE(report.selections[0].first, std::optional<std::int64_t>());

        // Turned into a grid: until its picture lands, the free picture's clicks pick nothing.
        FigureLayout asGrid = page(false, doc.graph.id);
        asGrid.id = shown.id;
        canvas->setView(viewOf(asGrid, doc.project));
        canvas->repaint();
        QVERIFY(canvas->isDrawing());
        report = Report{};
        click(canvas.get(), at(9 * k, 4.2 * k));
        QVERIFY(report.selections.empty());
        showsAsInPlace(viewOf(asGrid, doc.project), "grid");
        click(canvas.get(), at(9 * k, 4.2 * k));
        QCOMPARE(report.selections.size(), std::size_t(1));
        QCOMPARE(report.selections[0].first, std::optional<std::int64_t>(1));
    }
};

LUMETRAX_TEST_MAIN(LayoutCanvasTest)

}  // namespace layout_canvas_test

#include "LayoutCanvasTest.moc"
