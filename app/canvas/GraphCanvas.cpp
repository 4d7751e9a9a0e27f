// The graph canvas's inputs, its paint (cached page image, selection outline, tool overlays) and
// the data reader's label. The mouse machine is in GraphMouseTools.cpp.
#include "app/canvas/GraphCanvas.hpp"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/canvas/CanvasPens.hpp"

namespace lumetrax {

namespace {

using CanvasPens::accentColor;
using CanvasPens::dashedPen;
using CanvasPens::solidPen;
using CanvasPens::withAlpha;

// The roles of the desktop's system colours.
QColor blueColor() {
    return QColor(0, 122, 255);
}
QColor orangeColor() {
    return QColor(255, 149, 0);
}
QColor redColor() {
    return QColor(255, 59, 48);
}
QColor pinkColor() {
    return QColor(255, 45, 85);
}

}  // namespace

GraphCanvas::GraphCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName("graphCanvas");
    setMinimumSize(200, 150);
    // Moves arrive with no button held too, not only during a drag.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
    // widget itself; it hands the full rect to the backdrop for that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    applyToolCursor();
    // Each start begins the second afresh, so rest() runs once, a second after the last new
    // picture was painted.
    restTimer_.setSingleShot(true);
    restTimer_.setInterval(std::chrono::seconds(1));
    connect(&restTimer_, &QTimer::timeout, this, [this] { rest(); });
}

void GraphCanvas::setView(GraphCanvasView view) {
    // The canvas outlives the graphs it shows; a reader label from the previous graph must not be
    // what a click on this one copies.
    if (view.graph.id != view_.graph.id) {
        readerLabel_.reset();
        readerPoint_.reset();
    }
    // A view that comes without a project is given the renderer's empty one before it is stored,
    // since the cache is later handed view_.project as it stands.
    if (!view.project) view.project = PlotRenderer::emptyProject();
    // Compared before the move below, which overwrites the old tool.
    const bool toolChanged = view.tool != view_.tool;
    view_ = std::move(view);
    if (toolChanged) applyToolCursor();
    update();
}

bool GraphCanvas::is3DGraph() const {
    return view_.graph.is3D();
}

// One plot of these kinds is enough, whatever else the graph holds; a graph without plots is not
// special.
bool GraphCanvas::isSpecialGraph() const {
    return std::any_of(view_.graph.plots.begin(), view_.graph.plots.end(), [](const PlotSpec& plot) {
        return plot.kind == PlotKind::pie || plot.kind == PlotKind::polar || plot.kind == PlotKind::ternary ||
               plot.kind == PlotKind::radar;
    });
}

// Goes through the fit held by the cache, so the answer belongs to the layout last given to the
// cache and not to a resize that has yet to be painted.
Point GraphCanvas::pagePoint(QPointF viewPoint) const {
    return cache_.fit().toPage({viewPoint.x(), viewPoint.y()});
}

void GraphCanvas::applyToolCursor() {
    switch (view_.tool) {
        case GraphTool::pointer:
            // Gives up the canvas's own cursor, so the parent's shows again.
            unsetCursor();
            break;
        case GraphTool::pan:
            setCursor(Qt::OpenHandCursor);
            break;
        default:
            setCursor(Qt::CrossCursor);
            break;
    }
}

void GraphCanvas::ensureRendered() {
    cache_.update(view_.graph, view_.project, size(), devicePixelRatioF());
}

// Runs on the canvas's thread, queued there by the call paintEvent gives the cache; it repaints
// only when collect() reports something taken up.
void GraphCanvas::drawingArrived() {
    if (cache_.collect()) update();
}

void GraphCanvas::rest() {
    // A drawing still on its way: the rest starts once it is shown.
    cache_.releaseSpare();
}

// Brings the cache up to date first, then paints backdrop, picture, outline and overlays in that
// order. With paintWait_ set, the drawing is requested with that wait and may arrive later through
// drawingArrived(), which causes another paint. Everything is placed by the cache's own fit and
// hit map.
void GraphCanvas::paintEvent(QPaintEvent*) {
    if (!paintWait_) {
        ensureRendered();
    } else {
        // Called on the worker's thread while this canvas lives (the cache forgets the call
        // before it goes); the drawing is taken up on this thread.
        cache_.request(view_.graph, view_.project, size(), devicePixelRatioF(), *paintWait_, [this] {
            // The queued call is posted to this object's thread, and Qt drops it if the canvas is
            // destroyed before it is delivered.
            QMetaObject::invokeMethod(this, [this] { drawingArrived(); }, Qt::QueuedConnection);
        });
    }
    QPainter painter(this);
    const PageFit& fit = cache_.fit();
    PageFitting::drawBackdrop(painter, QRectF(rect()), fit);
    if (cache_.hasPicture()) painter.drawImage(cache_.imageRect(), cache_.image());
    // Only a new rendering restarts the timer; repaints of the same picture, as for a moving
    // overlay, do not put the rest off.
    if (cache_.renderCount() != paintedRenders_) {
        paintedRenders_ = cache_.renderCount();
        restTimer_.start();
    }
    painter.setRenderHint(QPainter::Antialiasing);
    drawOutline(painter);
    drawOverlays(painter);
}

namespace {

QRectF viewRect(const PageFit& fit, const Rect& r) {
    const Point a = fit.toView({r.minX(), r.minY()});
    const Point b = fit.toView({r.maxX(), r.maxY()});
    return QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y));
}

}  // namespace

void GraphCanvas::drawOutline(QPainter& painter) const {
    if (view_.tool != GraphTool::pointer) return;
    const auto box = cache_.hitMap().rect(view_.highlight);
    if (!box) return;
    // The dashes are in points: 4 and 3 at width 1.5 reach QPen as about 2.67 and 2 pen widths.
    painter.setPen(dashedPen(accentColor(), 1.5, {4, 3}));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(viewRect(cache_.fit(), *box));
}

void GraphCanvas::drawOverlays(QPainter& painter) const {
    const HitMap& hits = cache_.hitMap();
    // Every overlay below needs the flat plot area and its X mapping, so without them none is
    // drawn.
    if (!hits.xMap || is3DGraph()) return;
    const PageFit& fit = cache_.fit();
    const QRectF plot = viewRect(fit, hits.plotArea);
    const PlotRenderer::Mapper& xMap = *hits.xMap;
    auto viewX = [&](double pageX) { return fit.origin.x + pageX * fit.scale; };
    painter.setBrush(Qt::NoBrush);

    if (view_.rangeOverlay) {
        const auto a = xMap.map(view_.rangeOverlay->lo);
        const auto b = xMap.map(view_.rangeOverlay->hi);
        if (a && b) {
            // On a reversed axis lo maps to the right of hi, hence the minimum and the absolute
            // width. Clipping to the plot puts the edge line of a range that runs past it on the
            // plot's border.
            const QRectF band =
                QRectF(viewX(std::min(*a, *b)), plot.top(), std::abs(*a - *b) * fit.scale, plot.height())
                    .intersected(plot);
            // A range of no width, or one wholly outside the plot, draws nothing, its edge lines
            // included.
            if (!band.isEmpty()) {
                painter.fillRect(band, withAlpha(blueColor(), 0.12));
                painter.setPen(solidPen(withAlpha(blueColor(), 0.7), 1));
                painter.drawLine(QPointF(band.left(), plot.top()), QPointF(band.left(), plot.bottom()));
                painter.drawLine(QPointF(band.right(), plot.top()), QPointF(band.right(), plot.bottom()));
            }
        }
    }

    if (!view_.anchors.empty()) {
        std::vector<double> shown;
        for (double anchor : view_.anchors) {
            const auto x = xMap.map(anchor);
            // Tested in page coordinates, before the conversion to view points; an anchor outside
            // the plot area gets neither line nor dot.
            if (x && *x >= hits.plotArea.minX() && *x <= hits.plotArea.maxX()) shown.push_back(viewX(*x));
        }
        QPainterPath lines;
        for (double x : shown) {
            lines.moveTo(x, plot.top());
            lines.lineTo(x, plot.bottom());
        }
        painter.setPen(dashedPen(orangeColor(), 1.2, {3, 2}));
        painter.drawPath(lines);
        painter.setPen(Qt::NoPen);
        painter.setBrush(orangeColor());
        for (double x : shown) painter.drawEllipse(QRectF(x - 3, plot.bottom() - 3, 6, 6));
        // Without this the zoom or mask rectangle and the reader's circle below would be filled
        // orange.
        painter.setBrush(Qt::NoBrush);
    }

    if (toolDrag_) {
        const Point a = fit.toView(toolDrag_->start), b = fit.toView(toolDrag_->current);
        // The corners are sorted, so a drag up or to the left gives the same band as one down and
        // to the right.
        const QRectF band(QPointF(std::min(a.x, b.x), std::min(a.y, b.y)),
                          QPointF(std::max(a.x, b.x), std::max(a.y, b.y)));
        if (view_.tool == GraphTool::zoom || view_.tool == GraphTool::mask) {
            const QColor color = view_.tool == GraphTool::zoom ? accentColor() : redColor();
            painter.fillRect(band, withAlpha(color, 0.1));
            painter.setPen(dashedPen(color, 1, {4, 3}));
            painter.drawRect(band);
        } else if (view_.tool == GraphTool::range) {
            // Only the horizontal extent of the drag counts; the band takes the plot's full
            // height.
            painter.fillRect(QRectF(band.left(), plot.top(), band.width(), plot.height()),
                             withAlpha(blueColor(), 0.15));
        }
    }

    if (view_.tool == GraphTool::reader && readerPoint_ && readerLabel_) {
        const Point p = fit.toView(*readerPoint_);
        const QColor pink = withAlpha(pinkColor(), 0.8);
        QPainterPath cross;
        cross.moveTo(p.x, plot.top());
        cross.lineTo(p.x, plot.bottom());
        cross.moveTo(plot.left(), p.y);
        cross.lineTo(plot.right(), p.y);
        painter.setPen(dashedPen(pink, 0.8, {3, 2}));
        painter.drawPath(cross);
        painter.setPen(solidPen(pink, 0.8));
        painter.drawEllipse(QRectF(p.x - 4, p.y - 4, 8, 8));

        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(11);
        font.setWeight(QFont::Medium);
        const QString text = QString::fromStdString(*readerLabel_);
        // Only the size is wanted, so the layout rectangle is empty; line breaks in the label
        // count towards the height.
        const QSizeF size = QFontMetricsF(font).boundingRect(QRectF(), Qt::AlignLeft | Qt::AlignTop, text).size();
        double x0 = p.x + 8;
        // Flips to the left of the point when the text would cross the plot's right edge. With the
        // point at 480, a width of 90 and the edge at 500, 488 + 90 is too far, so the text starts
        // at 376 and ends at 466.
        if (plot.right() < x0 + size.width()) x0 = p.x - size.width() - 14;
        double y0 = p.y - size.height() - 10;
        // Above the point by default; below it when that would rise over the plot's top. A point
        // at 100 with a height of 30 gives 60, or 108 if the plot starts at 70.
        if (y0 < plot.top()) y0 = p.y + 8;
        QPainterPath background;
        background.addRoundedRect(QRectF(x0 - 4, y0 - 2, size.width() + 8, size.height() + 4), 3, 3);
        painter.fillPath(background, QColor(0, 0, 0, 191));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(x0, y0, size.width(), size.height()), Qt::AlignLeft | Qt::AlignTop, text);
    }
}

}  // namespace lumetrax
