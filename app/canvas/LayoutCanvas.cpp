// The layout canvas: the cached page image drawn by the layout renderer, the dashed outlines of
// empty cells and free items with the selection over it, and the mouse: picking a cell or item,
// double clicks, and moving and resizing free items in snapped centimetres.
#include "app/canvas/LayoutCanvas.hpp"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/canvas/CanvasPens.hpp"
#include "app/canvas/RenderCache.hpp"
#include "app/render/LayoutRenderer.hpp"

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

void LayoutCanvas::ensureRendered() {
    const QSize viewSize = size();
    const double ratio = devicePixelRatioF();
    if (valid_ && viewSize == drawnSize_ && ratio == drawnRatio_ && view_.layout == drawnLayout_ &&
        (view_.project == drawnProject_ || RenderCache::sameDrawingSource(*view_.project, *drawnProject_))) {
        drawnProject_ = view_.project;  // the same drawing: the older snapshot can go
        return;
    }
    valid_ = true;
    drawnLayout_ = view_.layout;
    drawnProject_ = view_.project;
    drawnSize_ = viewSize;
    drawnRatio_ = ratio;

    const Size bounds{static_cast<double>(viewSize.width()), static_cast<double>(viewSize.height())};
    fit_ = PageFitting::fit(bounds, view_.layout.widthCM, view_.layout.heightCM);
    image_ = PageFitting::pageImage(fit_, bounds, ratio, [&](DrawingContext& context) {
        cells_ = LayoutRenderer(view_.layout, drawnProject_).render(context, fit_.page);
    });
    ++renders_;
}

Point LayoutCanvas::pagePoint(QPointF viewPoint) const {
    return fit_.toPage({viewPoint.x(), viewPoint.y()});
}

QRectF LayoutCanvas::viewRect(const Rect& page) const {
    const Point a = fit_.toView({page.minX(), page.minY()});
    const Point b = fit_.toView({page.maxX(), page.maxY()});
    return QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y));
}

void LayoutCanvas::paintEvent(QPaintEvent*) {
    ensureRendered();
    QPainter painter(this);
    PageFitting::drawBackdrop(painter, QRectF(rect()), fit_);
    painter.drawImage(image_.viewRect, image_.image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawOutlines(painter);
}

// Drawn in view points over the page image: a 1-point line dashed 4 on, 3 off at any zoom.
void LayoutCanvas::drawOutlines(QPainter& painter) const {
    using namespace CanvasPens;
    painter.setBrush(Qt::NoBrush);
    const QPen outline = dashedPen(tertiaryLabelColor(), 1, {4, 3});
    const auto& selected = view_.selectedCell;
    if (view_.layout.isFreeform()) {
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            const QRectF r = viewRect(cells_[i]);
            painter.setPen(outline);
            painter.drawRect(r);
            if (selected && *selected == static_cast<std::int64_t>(i)) {
                painter.setPen(solidPen(accentColor(), 1.5));
                painter.drawRect(r);
                painter.fillRect(QRectF(r.right() - handleSize, r.bottom() - handleSize, handleSize, handleSize),
                                 accentColor());
            }
        }
        return;
    }
    const std::vector<std::optional<Uuid>>& panels = view_.layout.panels;
    for (std::size_t i = 0; i < cells_.size() && i < panels.size(); ++i) {
        const Rect& cell = cells_[i];
        if (!panels[i]) {
            painter.setPen(outline);
            painter.drawRect(viewRect({cell.x + 2, cell.y + 2, cell.width - 4, cell.height - 4}));
        }
        if (selected && *selected == static_cast<std::int64_t>(i)) {
            painter.setPen(dashedPen(accentColor(), 1.5, {4, 3}));
            painter.drawRect(viewRect({cell.x + 1, cell.y + 1, cell.width - 2, cell.height - 2}));
        }
    }
}

void LayoutCanvas::press(Point q, int clickCount) {
    drag_.reset();
    const bool doubleClick = clickCount > 1;
    if (view_.layout.isFreeform()) {
        // The item drawn last lies on top and wins.
        for (std::size_t n = cells_.size(); n-- > 0;) {
            const Rect& r = cells_[n];
            if (!contains(r, q)) continue;
            const double grip = handleGrip / fit_.scale;
            const DragMode mode = q.x >= r.maxX() - grip && q.y >= r.maxY() - grip ? DragMode::resize : DragMode::move;
            const auto index = static_cast<std::int64_t>(n);
            drag_ = Drag{mode, index, q, r};
            if (view_.onSelectCell) view_.onSelectCell(index, doubleClick);
            return;
        }
        if (view_.onSelectCell) view_.onSelectCell(std::nullopt, false);
        return;
    }
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (!contains(cells_[i], q)) continue;
        if (view_.onSelectCell) view_.onSelectCell(static_cast<std::int64_t>(i), doubleClick);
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
