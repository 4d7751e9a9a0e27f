// The layout canvas: the cached page image drawn by the layout renderer (in place or on a worker),
// the dashed outlines of empty cells and free items with the selection over it, and the mouse:
// picking a cell or item, double clicks, and moving and resizing free items in snapped centimetres.
#include "app/canvas/LayoutCanvas.hpp"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/canvas/CanvasPens.hpp"
#include "app/render/graph/page/LayoutRenderer.hpp"

namespace lumetrax {

namespace {

constexpr double pointsPerCM = Graph::pointsPerCentimetre;
// A resized item is never smaller than 1 cm a side.
constexpr double smallestSide = pointsPerCM;

bool contains(const Rect& r, Point q) {
    return r.minX() <= q.x && q.x < r.maxX() && r.minY() <= q.y && q.y < r.maxY();
}

// Centimetres on the 0.1 cm grid, halves away from zero.
double snapped(double cm) {
    return std::round(cm * 10) / 10;
}

// The cell or item of `to` that is cell or item `index` of `from`: the grid cell of the same
// number, the free item of the same id; none when `to` has no such cell or item or another
// arrangement. While a page draws on a worker the picture, and so every click and outline, is of
// the layout before an edit, and the document goes by the layout now given.
std::optional<std::size_t> sameCell(const FigureLayout& from, std::size_t index, const FigureLayout& to) {
    if (from.isFreeform() != to.isFreeform()) return std::nullopt;
    if (!from.isFreeform()) {
        const auto cells = std::clamp<std::int64_t>(to.rows, 0, FigureLayout::maxGridSize) *
                           std::clamp<std::int64_t>(to.columns, 0, FigureLayout::maxGridSize);
        if (index < static_cast<std::size_t>(cells)) return index;
        return std::nullopt;
    }
    if (!from.items || index >= from.items->size() || !to.items) return std::nullopt;
    const Uuid& id = (*from.items)[index].id;
    const std::vector<LayoutItem>& items = *to.items;
    if (index < items.size() && items[index].id == id) return index;
    for (std::size_t n = 0; n < items.size(); ++n)
        if (items[n].id == id) return n;
    return std::nullopt;
}

}  // namespace

LayoutCanvas::LayoutCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName("layoutCanvas");
    setMinimumSize(200, 150);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    view_.layout = FigureLayout::placeholder();
}

void LayoutCanvas::setView(LayoutCanvasView view) {
    if (!view.project) view.project = PlotRenderer::emptyProject();
    view_ = std::move(view);
    update();
}

bool LayoutPage::sameDrawing(const Inputs& a, const Inputs& b) {
    return a.viewSize == b.viewSize && a.pixelRatio == b.pixelRatio && a.layout == b.layout &&
           (a.project == b.project || PageDrawing::sameDrawingSource(*a.project, *b.project));
}

PageFit LayoutPage::fit(const Inputs& inputs) {
    const Size bounds{static_cast<double>(inputs.viewSize.width()), static_cast<double>(inputs.viewSize.height())};
    return PageFitting::fit(bounds, inputs.layout.widthCM, inputs.layout.heightCM);
}

LayoutPage::Drawing LayoutPage::draw(const Inputs& inputs, Memo&) {
    Drawing drawing;
    const Size bounds{static_cast<double>(inputs.viewSize.width()), static_cast<double>(inputs.viewSize.height())};
    drawing.fit = fit(inputs);
    drawing.image = PageFitting::pageImage(drawing.fit, bounds, inputs.pixelRatio, [&](DrawingContext& context) {
        drawing.cells = LayoutRenderer(inputs.layout, inputs.project).render(context, drawing.fit.page);
    });
    return drawing;
}

LayoutPage::Inputs LayoutCanvas::inputs() const {
    return {view_.layout, view_.project, size(), devicePixelRatioF()};
}

void LayoutCanvas::ensureRendered() {
    picture_.update(inputs());
}

void LayoutCanvas::drawingArrived() {
    if (picture_.collect()) update();
}

Point LayoutCanvas::pagePoint(QPointF viewPoint) const {
    return fit().toPage({viewPoint.x(), viewPoint.y()});
}

QRectF LayoutCanvas::viewRect(const Rect& page) const {
    const Point a = fit().toView({page.minX(), page.minY()});
    const Point b = fit().toView({page.maxX(), page.maxY()});
    return QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y));
}

void LayoutCanvas::paintEvent(QPaintEvent*) {
    if (!paintWait_) {
        ensureRendered();
    } else {
        // Called on the worker's thread while this canvas lives (the picture forgets the call
        // before it goes); the drawing is taken up on this thread.
        picture_.request(inputs(), *paintWait_, [this] {
            QMetaObject::invokeMethod(this, [this] { drawingArrived(); }, Qt::QueuedConnection);
        });
    }
    QPainter painter(this);
    PageFitting::drawBackdrop(painter, QRectF(rect()), fit());
    if (picture_.hasPicture()) painter.drawImage(picture_.drawing().image.viewRect, picture_.drawing().image.image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawOutlines(painter);
}

const FigureLayout& LayoutCanvas::shownLayout() const {
    return picture_.shown() ? picture_.shown()->layout : view_.layout;
}

// Drawn in view points over the page image: a 1-point line dashed 4 on, 3 off at any zoom.
void LayoutCanvas::drawOutlines(QPainter& painter) const {
    using namespace CanvasPens;
    painter.setBrush(Qt::NoBrush);
    const QPen outline = dashedPen(tertiaryLabelColor(), 1, {4, 3});
    const FigureLayout& shown = shownLayout();
    const std::vector<Rect>& cells = this->cells();
    std::optional<std::size_t> selected;
    if (view_.selectedCell && *view_.selectedCell >= 0)
        selected = sameCell(view_.layout, static_cast<std::size_t>(*view_.selectedCell), shown);
    if (shown.isFreeform()) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const QRectF r = viewRect(cells[i]);
            painter.setPen(outline);
            painter.drawRect(r);
            if (selected == i) {
                painter.setPen(solidPen(accentColor(), 1.5));
                painter.drawRect(r);
                painter.fillRect(QRectF(r.right() - handleSize, r.bottom() - handleSize, handleSize, handleSize),
                                 accentColor());
            }
        }
        return;
    }
    const std::vector<std::optional<Uuid>>& panels = shown.panels;
    for (std::size_t i = 0; i < cells.size() && i < panels.size(); ++i) {
        const Rect& cell = cells[i];
        if (!panels[i]) {
            painter.setPen(outline);
            painter.drawRect(viewRect({cell.x + 2, cell.y + 2, cell.width - 4, cell.height - 4}));
        }
        if (selected == i) {
            painter.setPen(dashedPen(accentColor(), 1.5, {4, 3}));
            painter.drawRect(viewRect({cell.x + 1, cell.y + 1, cell.width - 2, cell.height - 2}));
        }
    }
}

void LayoutCanvas::press(Point q, int clickCount) {
    drag_.reset();
    const bool doubleClick = clickCount > 1;
    const FigureLayout& shown = shownLayout();
    const std::vector<Rect>& cells = this->cells();
    if (shown.isFreeform()) {
        // The item drawn last lies on top and wins.
        for (std::size_t n = cells.size(); n-- > 0;) {
            const Rect& r = cells[n];
            if (!contains(r, q)) continue;
            // An item removed since the picture was drawn is not picked.
            const auto item = sameCell(shown, n, view_.layout);
            if (!item) return;
            const double grip = handleGrip / fit().scale;
            const DragMode mode = q.x >= r.maxX() - grip && q.y >= r.maxY() - grip ? DragMode::resize : DragMode::move;
            const auto index = static_cast<std::int64_t>(*item);
            drag_ = Drag{mode, index, q, r};
            if (view_.onSelectCell) view_.onSelectCell(index, doubleClick);
            return;
        }
        if (view_.onSelectCell) view_.onSelectCell(std::nullopt, false);
        return;
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (!contains(cells[i], q)) continue;
        const auto cell = sameCell(shown, i, view_.layout);
        if (cell && view_.onSelectCell) view_.onSelectCell(static_cast<std::int64_t>(*cell), doubleClick);
        return;
    }
    // The gaps between cells and the page outside the grid select nothing.
}

void LayoutCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    press(pagePoint(event->position()), 1);
}

// Qt reports the second press of a double click here instead of as a press.
void LayoutCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    press(pagePoint(event->position()), 2);
}

void LayoutCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!drag_ || !(event->buttons() & Qt::LeftButton)) return;
    const Point q = pagePoint(event->position());
    const Rect& f = drag_->frame;
    const Point& s = drag_->start;
    Rect frame = f;
    if (drag_->mode == DragMode::resize) {
        // The top-left corner stays put.
        frame.width = std::max(q.x + f.width - s.x, smallestSide);
        frame.height = std::max(q.y + f.height - s.y, smallestSide);
    } else {
        // Not limited to the page: the document's own bounds keep part of the item on it.
        frame.x = f.x + q.x - s.x;
        frame.y = f.y + q.y - s.y;
    }
    double x = frame.x / pointsPerCM, y = frame.y / pointsPerCM;
    double w = frame.width / pointsPerCM, h = frame.height / pointsPerCM;
    if (!event->modifiers().testFlag(Qt::AltModifier)) {
        x = snapped(x);
        y = snapped(y);
        w = snapped(w);
        h = snapped(h);
    }
    const DragMode mode = drag_->mode;
    const std::int64_t index = drag_->index;
    setCursor(mode == DragMode::resize ? Qt::CrossCursor : Qt::ClosedHandCursor);
    // Last: the callback may hand this canvas a new view.
    if (view_.onItemFrame) view_.onItemFrame(index, QRectF(x, y, w, h));
}

void LayoutCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    if (drag_) unsetCursor();
    drag_.reset();
}

}  // namespace lumetrax
