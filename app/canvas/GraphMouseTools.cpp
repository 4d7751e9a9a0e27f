// The graph canvas's mouse machine: press, drag and release for the pointer logic (selection,
// legend and annotation drags, 3D rotation) and the zoom, pan, reader, range, mask and anchor
// tools; pinch zoom from the trackpad gesture or Ctrl + wheel; the data reader on mouse movement.
// Every result leaves through one of the view's callbacks.
#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "app/canvas/GraphCanvas.hpp"
#include "core/model/CFormat.hpp"
#include "core/model/RichText.hpp"

namespace lumetrax {

namespace {

using Mapper = PlotRenderer::Mapper;

// Zoom and range tools: both ends finite and different, else no range.
std::optional<ClosedRange> strictRange(const Mapper& m, double a, double b) {
    // Sorting the ends here lets callers pass them in either order, so a Y axis whose page
    // coordinate grows downward needs no special case. The strict test drops a band of zero width,
    // which would make an axis with no extent.
    const auto u = m.invert(a), v = m.invert(b);
    if (!u || !v || !std::isfinite(*u) || !std::isfinite(*v) || *u == *v) return std::nullopt;
    return ClosedRange{std::min(*u, *v), std::max(*u, *v)};
}

// Pan and pinch: any two finite ends form a range; an end that is not finite (a NaN or an
// overflow of a log axis) gives none rather than a range the axis cannot take.
std::optional<ClosedRange> looseRange(const Mapper& m, double a, double b) {
    // Equal ends pass here, unlike in strictRange, so a result may have lo equal to hi.
    const auto u = m.invert(a), v = m.invert(b);
    if (!u || !v || !std::isfinite(*u) || !std::isfinite(*v)) return std::nullopt;
    return ClosedRange{std::min(*u, *v), std::max(*u, *v)};
}

// A value moved by a page offset along its axis: inverse of (its page coordinate + offset).
std::optional<double> shifted(const Mapper& m, double value, double offset) {
    // The offset is added in page space, not to the value, so on a log axis an equal drag
    // multiplies the value instead of adding to it. Callers must handle an empty result when
    // either direction has no mapping.
    const auto at = m.map(value);
    if (!at) return std::nullopt;
    return m.invert(*at + offset);
}

// Six significant digits for the reader label: 0.5 stays 0.5, while 1234567 becomes 1.23457e+06.
std::string formatted(double value) {
    return CFormat::format("%.6g", value);
}

}  // namespace

// Converts to page space once and hands on both points: the tools and hit testing work in page
// units, 3D rotation in view points.
void GraphCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    press(pagePoint(event->position()), event->position(), 1);
}

// Qt reports the second press of a double click here instead of as a press.
void GraphCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    press(pagePoint(event->position()), event->position(), 2);
}

// Moves with the left button held continue the gesture begun by press; others feed the data
// reader. Qt sends moves without a button only while mouse tracking is on for the widget.
void GraphCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        drag(pagePoint(event->position()), event->position());
    else
        readerMove(pagePoint(event->position()));
}

// Alt is read at the release, not at the press, so it can still be pressed or let go during the
// gesture to change what a zoom or anchor click does.
void GraphCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    release(event->modifiers().testFlag(Qt::AltModifier));
}

// Without this the reader's marker would stay painted after the pointer has left, since no further
// move arrives to remove it.
void GraphCanvas::leaveEvent(QEvent* event) {
    readerExit();
    QWidget::leaveEvent(event);
}

// Ctrl + wheel is the pinch of a mouse: one notch (120 eighths of a degree) is a magnification
// of 0.1, wheel up zooming in.
void GraphCanvas::wheelEvent(QWheelEvent* event) {
    // A wheel turn without Ctrl goes to the base class, which ignores it so that a scrolling
    // parent can use it.
    if (!event->modifiers().testFlag(Qt::ControlModifier)) return QWidget::wheelEvent(event);
    magnify(event->angleDelta().y() / 1200.0, event->position());
    event->accept();
}

// Native gestures have no handler of their own in QWidget, so they are caught here. Only the zoom
// gesture is consumed; others take the normal route.
bool GraphCanvas::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            magnify(gesture->value(), gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}

// Starts a gesture by recording what drag and release will need. A tool other than the pointer
// acts only on ordinary graphs; on 3D and special graphs the press falls through to the pointer
// logic, so selection works there under any tool.
void GraphCanvas::press(Point p, QPointF viewPoint, int clickCount) {
    toolDrag_.reset();
    panStart_.reset();
    const HitMap& hits = cache_.hitMap();
    const GraphTool tool = view_.tool;
    if (tool != GraphTool::pointer && !is3DGraph() && !isSpecialGraph()) {
        switch (tool) {
            case GraphTool::reader:
                // The label outlives its marker, so a click still copies the last values read
                // after the pointer has strayed from the plot. Line breaks become tabs, so the
                // name with its row, x and y paste into a spreadsheet as three cells of one row.
                if (readerLabel_) {
                    QString text = QString::fromStdString(*readerLabel_);
                    text.replace('\n', '\t');
                    QGuiApplication::clipboard()->setText(text);
                }
                break;
            case GraphTool::pan:
                // The mappers are copied because the drag reports new ranges as it goes, and the
                // hit map then changes with each new picture. Measuring from the axes as they were
                // at the press keeps the page from running away under the pointer.
                if (hits.xMap && hits.yMap) panStart_ = PanStart{p, *hits.xMap, *hits.yMap, hits.y2Map};
                setCursor(Qt::ClosedHandCursor);
                break;
            default:
                // The zoom, range, mask and anchor tools share this band. It starts with no size,
                // so a release without movement counts as a click.
                toolDrag_ = ToolDrag{p, p};
                break;
        }
        return;
    }

    // The tolerance is 6 view points turned into page units, so picking feels the same at any
    // zoom: at scale 2 it is 3 page units.
    const GraphTarget target = hits.hit(p, 6 / scale());
    dragAnnotation_.reset();
    rotateStart_.reset();
    // Rotation starts only over the plot's background; a press on an element such as the legend
    // selects or drags that element instead.
    if (is3DGraph() && hits.plotArea.contains(p) &&
        (std::holds_alternative<target::Page>(target) || std::holds_alternative<target::Plot>(target))) {
        const View3D view3D = view_.graph.resolvedView3D();
        rotateStart_ = RotateStart{{viewPoint.x(), viewPoint.y()}, view3D.azimuth, view3D.elevation};
    }
    const auto* annotationTarget = std::get_if<target::Annotation>(&target);
    const Annotation* annotation = nullptr;
    // The hit map belongs to the picture shown, while the annotations come from the view now
    // given. An id that is no longer there leaves the pointer null, so nothing is dragged.
    if (annotationTarget && view_.graph.annotations)
        for (const Annotation& a : *view_.graph.annotations)
            if (a.id == annotationTarget->id) {
                annotation = &a;
                break;
            }
    // A set dragLegendOrigin_ marks a legend drag and a set dragAnnotation_ an annotation drag;
    // dragStart_ serves both, and the other two are kept exclusive here.
    if (std::holds_alternative<target::Legend>(target) && hits.legend) {
        dragStart_ = p;
        dragLegendOrigin_ = Point{hits.legend->minX(), hits.legend->minY()};
    } else if (annotation) {
        dragStart_ = p;
        dragLegendOrigin_.reset();
        // A copy, not the pointer, because the callbacks may replace view_ and with it the list
        // the pointer leads into.
        dragAnnotation_ = *annotation;
    } else {
        dragStart_.reset();
        dragLegendOrigin_.reset();
    }
    // Called last, when the drag state is complete, since the callback may hand the canvas a new
    // view.
    if (view_.onSelect) view_.onSelect(target, clickCount > 1);
}

// Carries on whichever gesture press recorded, testing rotation, pan, tool band, annotation and
// legend in that order. Offsets are counted from the press rather than from the previous move, so
// rounding does not build up and returning to the start undoes the drag.
void GraphCanvas::drag(Point c, QPointF viewPoint) {
    const HitMap& hits = cache_.hitMap();
    if (rotateStart_) {
        // Half a degree of azimuth for each view point across and 0.4 of elevation for each one
        // down: a drag by 100 and 50 adds 50 and 20 to the angles at the press.
        if (view_.onRotate3D)
            view_.onRotate3D(rotateStart_->azimuth + (viewPoint.x() - rotateStart_->viewPoint.x) * 0.5,
                             rotateStart_->elevation + (viewPoint.y() - rotateStart_->viewPoint.y) * 0.4);
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (panStart_) {
        const double dx = c.x - panStart_->start.x, dy = c.y - panStart_->start.y;
        const Rect& P = hits.plotArea;
        // The plot's edges are moved against the drag and inverted, so the data follows the
        // pointer. With the plot from 100 to 500 and a drag of 40 to the right, the new range is
        // what lay at 60 to 460.
        const auto x = looseRange(panStart_->x, P.minX() - dx, P.maxX() - dx);
        const auto y = looseRange(panStart_->y, P.maxY() - dy, P.minY() - dy);
        const auto y2 = panStart_->y2 ? looseRange(*panStart_->y2, P.maxY() - dy, P.minY() - dy) : std::nullopt;
        if (view_.onSetRanges) view_.onSetRanges(x, y, y2);
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (toolDrag_) {
        toolDrag_->current = c;
        update();
        return;
    }
    if (dragAnnotation_ && dragStart_ && hits.xMap && hits.yMap) {
        const double dx = c.x - dragStart_->x, dy = c.y - dragStart_->y;
        const Mapper& mx = *hits.xMap;
        const Mapper& my = *hits.yMap;
        Annotation moved = *dragAnnotation_;
        switch (moved.kind) {
            case AnnotationKind::text: {
                const auto x = shifted(mx, moved.x, dx), y = shifted(my, moved.y, dy);
                if (x && y) moved.x = *x, moved.y = *y;
                break;
            }
            case AnnotationKind::arrow: {
                const auto x = shifted(mx, moved.x, dx), x2 = shifted(mx, moved.x2, dx);
                const auto y = shifted(my, moved.y, dy), y2 = shifted(my, moved.y2, dy);
                // An arrow moves only when all four coordinates can be mapped; moving some of them
                // would bend or stretch it.
                if (x && x2 && y && y2) moved.x = *x, moved.x2 = *x2, moved.y = *y, moved.y2 = *y2;
                break;
            }
            case AnnotationKind::verticalLine:
                if (const auto x = shifted(mx, moved.x, dx)) moved.x = *x;
                break;
            case AnnotationKind::horizontalLine:
                if (const auto y = shifted(my, moved.y, dy)) moved.y = *y;
                break;
        }
        if (view_.onAnnotationMove) view_.onAnnotationMove(moved);
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (dragStart_ && dragLegendOrigin_) {
        const Rect& P = hits.plotArea;
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // sizes, before both are used as divisors below.
        if (!(P.width > 0) || !(P.height > 0)) return;
        const Size page = PageFitting::pageSize(view_.graph.widthCM, view_.graph.heightCM);
        const double lw = hits.legend ? std::abs(hits.legend->width) : 0;
        const double lh = hits.legend ? std::abs(hits.legend->height) : 0;
        const double dx = c.x - dragStart_->x, dy = c.y - dragStart_->y;
        // Keeps the legend on the page: 100 wide on a page of 400, its left edge stays within 0 to
        // 300. The upper limit is applied last, so a legend wider than the page gets a negative
        // left edge and ends flush at the right.
        const double left = std::min(std::max(dragLegendOrigin_->x + dx, 0.0), page.width - lw);
        const double top = std::min(std::max(dragLegendOrigin_->y + dy, 0.0), page.height - lh);
        // The fraction is relative to the plot area, not the page, so a legend beside the plot
        // gives values below 0 or above 1. A left edge at 150 with the plot from 100 and 400 wide
        // gives 0.125.
        if (view_.onLegendDrag) view_.onLegendDrag((left - P.minX()) / P.width, (top - P.minY()) / P.height);
        setCursor(Qt::ClosedHandCursor);
    }
}

// Finishes the gesture. Only the band tools have work left to do here, as pan, rotation and the
// pointer drags have reported along the way; all gesture state is then cleared for the next press.
void GraphCanvas::release(bool option) {
    const HitMap& hits = cache_.hitMap();
    const bool handShown = dragStart_ || rotateStart_ || panStart_;
    if (toolDrag_ && hits.xMap && hits.yMap) {
        // The band is copied and cleared before any callback runs, so a repaint caused by one no
        // longer shows it.
        const ToolDrag band = *toolDrag_;
        toolDrag_.reset();
        const Point s = band.start;
        const Rect R{std::min(band.start.x, band.current.x), std::min(band.start.y, band.current.y),
                     std::abs(band.current.x - band.start.x), std::abs(band.current.y - band.start.y)};
        const Rect& P = hits.plotArea;
        const double k = scale();
        // Both sides must be under 4 view points, so a long, flat band is still a drag and not a
        // shaky click.
        const bool click = R.width < 4 / k && R.height < 4 / k;
        const Mapper& mx = *hits.xMap;
        const Mapper& my = *hits.yMap;
        switch (view_.tool) {
            case GraphTool::zoom: {
                std::optional<ClosedRange> x, y, y2;
                if (click) {
                    // The factor scales the visible span around the click: with a plot 400 wide
                    // and a click at 300, zooming in takes 200 to 400 and Alt zooms out to -100 to
                    // 700.
                    const double f = option ? 2 : 0.5;
                    x = strictRange(mx, s.x - f * P.width / 2, s.x + f * P.width / 2);
                    y = strictRange(my, s.y + f * P.height / 2, s.y - f * P.height / 2);
                    if (hits.y2Map) y2 = strictRange(*hits.y2Map, s.y + f * P.height / 2, s.y - f * P.height / 2);
                } else {
                    // The band is cut to the plot area, so dragging past an edge zooms up to that
                    // edge and not beyond it.
                    const double x0 = std::max(R.minX(), P.minX()), x1 = std::min(R.maxX(), P.maxX());
                    const double y0 = std::max(R.minY(), P.minY()), y1 = std::min(R.maxY(), P.maxY());
                    // A band that misses the plot area has no intersection and gives no range.
                    if (x0 <= x1 && y0 <= y1) {
                        x = strictRange(mx, x0, x1);
                        y = strictRange(my, y1, y0);
                        if (hits.y2Map) y2 = strictRange(*hits.y2Map, y1, y0);
                    }
                }
                if (view_.onSetRanges) view_.onSetRanges(x, y, y2);
                break;
            }
            case GraphTool::range:
                // A click passes no range, which clears the band. The range is not cut to the plot
                // area, unlike the zoom band.
                if (view_.onRange) view_.onRange(click ? std::nullopt : strictRange(mx, R.minX(), R.maxX()));
                break;
            case GraphTool::mask: {
                const ScreenPoints& points = cache_.points();
                std::vector<std::size_t> picked;
                if (click) {
                    // Masked points are included in both searches so that the same gesture can
                    // unmask them; the click reaches 8 view points.
                    if (const auto nearest = points.nearest(s, 8 / k, true)) picked.push_back(*nearest);
                } else {
                    picked = points.inside(R, true);
                }
                if (!picked.empty() && view_.onMask) {
                    // Two plots of one Y column draw the same cell twice; it is toggled once.
                    std::unordered_set<PointRef> seen;
                    std::vector<PointRef> refs;
                    for (std::size_t i : picked)
                        if (seen.insert(points.all()[i].ref).second) refs.push_back(points.all()[i].ref);
                    view_.onMask(refs);
                }
                break;
            }
            case GraphTool::anchor:
                if (const auto v = mx.invert(s.x)) {
                    // The tolerance is 8 view points expressed in X units at the click, so on a
                    // log axis it depends on where the click falls. If that second position has no
                    // value, the tolerance is 0.
                    const double w = mx.invert(s.x + 8 / k).value_or(*v);
                    if (view_.onAnchor) view_.onAnchor(*v, option, std::abs(w - *v));
                }
                break;
            default:
                break;
        }
        update();
    } else {
        toolDrag_.reset();
    }
    if (handShown) applyToolCursor();
    rotateStart_.reset();
    dragStart_.reset();
    dragLegendOrigin_.reset();
    dragAnnotation_.reset();
    panStart_.reset();
}

// Zooms the axes about the pointer. Each step works from the axes of the picture shown, and does
// nothing on 3D and special graphs or outside the plot area.
void GraphCanvas::magnify(double magnification, QPointF viewPoint) {
    if (is3DGraph() || isSpecialGraph()) return;
    const HitMap& hits = cache_.hitMap();
    if (!hits.xMap || !hits.yMap) return;
    const Point p = pagePoint(viewPoint);
    const Rect& P = hits.plotArea;
    if (!P.contains(p)) return;
    // A magnification of 1 halves the span. The floor of 0.2 limits one step to five times the
    // span and keeps the divisor positive for strongly negative steps.
    const double f = 1 / std::max(1 + magnification, 0.2);
    // Each edge's distance from the pointer is scaled by f, so the value under the pointer stays
    // put. With the plot from 100 to 500, the pointer at 200 and f at 0.5, the range covers 150 to
    // 350, and the pointer is still a quarter of the way across.
    const auto x = looseRange(*hits.xMap, p.x + f * (P.minX() - p.x), p.x + f * (P.maxX() - p.x));
    const double ya = p.y + f * (P.maxY() - p.y), yb = p.y + f * (P.minY() - p.y);
    const auto y = looseRange(*hits.yMap, ya, yb);
    const auto y2 = hits.y2Map ? looseRange(*hits.y2Map, ya, yb) : std::nullopt;
    if (view_.onSetRanges) view_.onSetRanges(x, y, y2);
}

// Snaps to the nearest unmasked point within 40 view points, or else reads the axes at the pointer
// itself. The marker and label set here are what the paint shows and what a reader click copies.
void GraphCanvas::readerMove(Point p) {
    if (view_.tool != GraphTool::reader || is3DGraph()) {
        if (readerPoint_) {
            readerPoint_.reset();
            update();
        }
        return;
    }
    const HitMap& hits = cache_.hitMap();
    // The negative inset widens the area by 8 page units, so points on the frame can still be
    // reached from just outside it.
    if (!hits.plotArea.insetBy(-8, -8).contains(p)) {
        readerPoint_.reset();
        update();
        return;
    }
    const ScreenPoints& points = cache_.points();
    if (const auto nearest = points.nearest(p, 40 / scale(), false)) {
        const ScreenPoint& point = points.all()[*nearest];
        // The plot of the picture shown, which drew the point: while a new picture draws, the graph
        // given since may have lost plots.
        const PlotSpec& plot = cache_.shownGraph()->plots[point.plotIndex];
        std::string name;
        if (!plot.legendName.empty()) {
            // The plot's own legend name comes first, then the text of its Y column, looked up in
            // the project the picture was drawn from. With neither, the name stays empty.
            name = RichText::plain(plot.legendName);
        } else if (const auto column = cache_.shownProject()->column(plot.worksheetID, plot.yColumnID)) {
            name = RichText::plain(column->legendText());
        }
        readerPoint_ = point.position;
        // Rows are stored from 0 and shown from 1.
        readerLabel_ = name + "  [row " + std::to_string(point.ref.row + 1) + "]\nx = " + formatted(point.x) +
                       "\ny = " + formatted(point.y);
        update();
        return;
    }
    if (hits.xMap && hits.yMap) {
        const auto vx = hits.xMap->invert(p.x), vy = hits.yMap->invert(p.y);
        // Both values are needed; if either axis has none at this spot, the previous marker and
        // label stay as they were.
        if (vx && vy) {
            readerPoint_ = p;
            readerLabel_ = "x = " + formatted(*vx) + "\ny = " + formatted(*vy);
        }
    }
    update();
}

void GraphCanvas::readerExit() {
    // Only the marker goes. The label is kept for copying, and the repaint is skipped when there
    // was nothing to remove.
    if (readerPoint_) {
        readerPoint_.reset();
        update();
    }
}

}  // namespace lumetrax
