// GraphCanvas: the interactive view of one graph page in the detail area. GraphCanvasView is
// what the detail area hands it: the graph, the project it draws from, the highlighted element,
// the mouse tool, the range band, the baseline anchors, and the callbacks through which every
// gesture is reported. The canvas itself never edits the document; the callbacks do.
//
// The page is fitted into the view and drawn by the plot renderer into a cached image; the
// selection outline and the tool overlays are painted over it at screen sizes on every paint.
// The mouse tools (GraphMouseTools.cpp) work on the hit map, page fitting and data points of the
// picture shown, which a drawing on a worker replaces only when it is done.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QTimer>
#include <QWidget>

#include "app/canvas/PageFitting.hpp"
#include "app/canvas/RenderCache.hpp"
#include "app/canvas/ScreenPoints.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/state/GraphTarget.hpp"
#include "app/state/GraphTool.hpp"
#include "app/state/PointRef.hpp"
#include "core/model/Annotation.hpp"
#include "core/model/Graph.hpp"
#include "core/model/Project.hpp"

class QNativeGestureEvent;

namespace lumetrax {

// A closed range of axis values, lo ... hi.
struct ClosedRange {
    double lo = 0;
    double hi = 0;
    friend bool operator==(const ClosedRange&, const ClosedRange&) = default;
};

struct GraphCanvasView {
    Graph graph;
    // The document snapshot the page is drawn from, shared with the state and the render cache;
    // never null.
    std::shared_ptr<const Project> project = PlotRenderer::emptyProject();
    GraphTarget highlight = target::Page{};
    GraphTool tool = GraphTool::pointer;
    std::optional<ClosedRange> rangeOverlay;
    std::vector<double> anchors;

    // A click picked an element; the flag tells a double click.
    std::function<void(const GraphTarget& target, bool doubleClick)> onSelect;
    std::function<void(const Annotation& moved)> onAnnotationMove;
    // The legend dragged to a position in fractions of the plot area.
    std::function<void(double x, double y)> onLegendDrag;
    std::function<void(double azimuth, double elevation)> onRotate3D;
    // New X, Y and right-Y ranges; an axis without a range keeps its own.
    std::function<void(std::optional<ClosedRange> x, std::optional<ClosedRange> y, std::optional<ClosedRange> y2)>
        onSetRanges;
    // The X range picked with the range tool; none clears it.
    std::function<void(std::optional<ClosedRange> range)> onRange;
    std::function<void(const std::vector<PointRef>& points)> onMask;
    // A click with the anchor tool at x; `option` tells Alt held (remove the nearest anchor within
    // the tolerance instead of adding one).
    std::function<void(double x, bool option, double tolerance)> onAnchor;
};

class GraphCanvas : public QWidget {
    Q_OBJECT
public:
    explicit GraphCanvas(QWidget* parent = nullptr);

    // Takes the new inputs and callbacks and redraws. A different graph (by id) clears the data
    // reader's label, so a reader click never copies the values of the graph shown before.
    void setView(GraphCanvasView view);
    const GraphCanvasView& view() const { return view_; }

    // Results of the last render: page-space geometry, the page's view origin and the scale.
    const HitMap& hitMap() const { return cache_.hitMap(); }
    Point pageOrigin() const { return cache_.fit().origin; }
    double scale() const { return cache_.fit().scale; }
    int renderCount() const { return cache_.renderCount(); }
    // The screen image of the page's visible part, as last drawn.
    const QImage& pageImage() const { return cache_.image(); }

    // The data points of the last render in their designed order (see ScreenPoints).
    std::vector<ScreenPoint> screenPoints(bool includeMasked) const { return cache_.points().list(includeMasked); }
    const ScreenPoints& pointIndex() const { return cache_.points(); }

    // Interaction state, readable for tests.
    struct ToolDrag {
        Point start;
        Point current;
    };
    const std::optional<ToolDrag>& toolDrag() const { return toolDrag_; }
    const std::optional<Point>& readerPoint() const { return readerPoint_; }
    const std::optional<std::string>& readerLabel() const { return readerLabel_; }

    // Renders now if the page image is out of date (normally done by the next paint); a drawing
    // on a worker is waited for.
    void ensureRendered();

    // Pages are drawn on a worker, and a paint waits at most `paintWait` for the drawing it
    // started: a page drawn by then shows in that paint, as if drawn there; a slower one leaves
    // the picture before (for another page, the empty page) while the window goes on, and the
    // canvas repaints once the worker is done, so that no page, whatever its drawing costs, stops
    // the window. None, the default: every page is drawn in the paint that needs it.
    void setWorkerDrawing(std::optional<std::chrono::milliseconds> paintWait) { paintWait_ = paintWait; }
    std::optional<std::chrono::milliseconds> workerDrawing() const { return paintWait_; }
    // Whether a drawing on a worker is still to replace what is shown.
    bool isDrawing() const { return cache_.isPending(); }
    // Called once the page has shown no new picture for a second (and by tests): the memory kept
    // for the next drawing goes back to the system; the next drawing draws the same.
    void rest();

    // The pinch step with a magnification (the change since the previous step of the gesture)
    // at a view point; Ctrl + wheel and the trackpad's zoom gesture both come here.
    void magnify(double magnification, QPointF viewPoint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct PanStart {
        Point start;
        PlotRenderer::Mapper x;
        PlotRenderer::Mapper y;
        std::optional<PlotRenderer::Mapper> y2;
    };
    struct RotateStart {
        Point viewPoint;
        double azimuth;
        double elevation;
    };

    bool is3DGraph() const;
    bool isSpecialGraph() const;
    Point pagePoint(QPointF viewPoint) const;
    void applyToolCursor();

    void drawOutline(QPainter& painter) const;
    void drawOverlays(QPainter& painter) const;

    void press(Point page, QPointF viewPoint, int clickCount);
    void drag(Point page, QPointF viewPoint);
    void release(bool option);
    void readerMove(Point page);
    void readerExit();

    // The worker's drawing is done: show it, when still wanted.
    void drawingArrived();

    GraphCanvasView view_;
    std::optional<std::chrono::milliseconds> paintWait_;
    RenderCache cache_;
    // Restarted by every new picture shown; when it runs out, the page rests.
    QTimer restTimer_;
    int paintedRenders_ = 0;

    std::optional<RotateStart> rotateStart_;
    std::optional<Annotation> dragAnnotation_;
    std::optional<Point> dragStart_;
    std::optional<Point> dragLegendOrigin_;
    std::optional<ToolDrag> toolDrag_;
    std::optional<PanStart> panStart_;
    std::optional<Point> readerPoint_;
    std::optional<std::string> readerLabel_;
};

}  // namespace lumetrax
