// LayoutCanvas: the interactive view of one page layout in the detail area. LayoutCanvasView is
// what the detail area hands it: the layout, the project, the selected cell or item, and the
// callbacks for picking a cell or item and for moving or resizing a freely placed item.
//
// The page is fitted into the view and drawn by the layout renderer into a cached image, redone
// only when the layout, the project's drawing or the view size change; the outlines of empty
// cells and free items and the selection are painted over it at screen sizes. The page may be
// drawn on a worker (setWorkerDrawing, PagePicture): a page that takes longer than a paint waits
// leaves the picture before until the new one is done, and the outlines, clicks and drags keep to
// the cells of the picture shown. The canvas never edits the document: every click and drag
// leaves through a callback.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QWidget>

#include "app/canvas/PageFitting.hpp"
#include "app/canvas/PagePicture.hpp"
#include "app/render/base/Geometry.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "core/model/FigureLayout.hpp"
#include "core/model/Project.hpp"

namespace lumetrax {

struct LayoutCanvasView {
    FigureLayout layout;
    // The document snapshot the page is drawn from, shared with the state; never null.
    std::shared_ptr<const Project> project = PlotRenderer::emptyProject();
    std::optional<std::int64_t> selectedCell;

    // A click on a cell (grid page) or item (free page), none on empty page; the flag tells a
    // double click.
    std::function<void(std::optional<std::int64_t> index, bool doubleClick)> onSelectCell;
    // An item dragged or resized: its new frame in centimetres from the page's top-left corner.
    std::function<void(std::int64_t index, const QRectF& frameCM)> onItemFrame;
};

// The layout page as PagePicture draws it.
struct LayoutPage {
    struct Inputs {
        FigureLayout layout;
        std::shared_ptr<const Project> project;
        QSize viewSize;
        double pixelRatio = 1;
    };
    struct Drawing {
        PageFit fit;
        PageFitting::PageImage image;
        // What the layout renderer returned: every grid cell or free item, in page points.
        std::vector<Rect> cells;
    };
    // The panels' graphs are laid out anew for each drawing: nothing carries over.
    struct Memo {};

    static bool sameDrawing(const Inputs& a, const Inputs& b);
    static bool samePage(const Inputs& a, const Inputs& b) { return a.layout.id == b.layout.id; }
    static PageFit fit(const Inputs& inputs);
    static Drawing draw(const Inputs& inputs, Memo& memo);
    static void keepMemo(Memo&, const Inputs*, const Inputs&) {}
    static void recycle(Memo&, Drawing&) {}
    static void releaseSpare(Memo&) {}
};

class LayoutCanvas : public QWidget {
    Q_OBJECT
public:
    // Side of the resize handle of the selected free item, in screen points; a press this many
    // times 1.5 from an item's bottom-right corner resizes it.
    static constexpr double handleSize = 9;
    static constexpr double handleGrip = 13.5;

    explicit LayoutCanvas(QWidget* parent = nullptr);

    void setView(LayoutCanvasView view);
    const LayoutCanvasView& view() const { return view_; }

    // Results of the last render: the cell or item rectangles in page points, the page's view
    // origin and the scale (view points per page point).
    const std::vector<Rect>& cells() const { return picture_.drawing().cells; }
    Point pageOrigin() const { return picture_.drawing().fit.origin; }
    double scale() const { return picture_.drawing().fit.scale; }
    // How many times the layout renderer ran (for tests and benchmarks).
    int renderCount() const { return picture_.renderCount(); }
    // The screen image of the page's visible part, as last drawn.
    const QImage& pageImage() const { return picture_.drawing().image.image; }

    // Renders now if the page image is out of date (normally done by the next paint); a drawing
    // on a worker is waited for.
    void ensureRendered();

    // Pages are drawn on a worker, and a paint waits at most `paintWait` for the drawing it
    // started: a page drawn by then shows in that paint; a slower one leaves the picture before
    // (for another layout, the empty page) while the window goes on, and the canvas repaints once
    // the worker is done. None, the default: every page is drawn in the paint that needs it.
    void setWorkerDrawing(std::optional<std::chrono::milliseconds> paintWait) { paintWait_ = paintWait; }
    std::optional<std::chrono::milliseconds> workerDrawing() const { return paintWait_; }
    // Whether a drawing on a worker is still to replace what is shown.
    bool isDrawing() const { return picture_.isPending(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class DragMode { move, resize };
    struct Drag {
        DragMode mode;
        std::int64_t index;
        Point start;  // page point of the press
        Rect frame;   // the item's rectangle at the press, page points
    };

    LayoutPage::Inputs inputs() const;
    // The layout of the picture shown, which clicks and outlines go by.
    const FigureLayout& shownLayout() const;
    const PageFit& fit() const { return picture_.drawing().fit; }
    Point pagePoint(QPointF viewPoint) const;
    QRectF viewRect(const Rect& page) const;
    void press(Point q, int clickCount);
    void drawOutlines(QPainter& painter) const;
    // The worker's drawing is done: show it, when still wanted.
    void drawingArrived();

    LayoutCanvasView view_;
    std::optional<Drag> drag_;
    std::optional<std::chrono::milliseconds> paintWait_;
    // The page as last drawn and what it was drawn from: the layout and the snapshot it read.
    PagePicture<LayoutPage> picture_;
};

}  // namespace lumetrax
