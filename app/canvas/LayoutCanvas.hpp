// LayoutCanvas: the interactive view of one page layout in the detail area. LayoutCanvasView is
// what the detail area hands it: the layout, the project, the selected cell or item, and the
// callbacks for picking a cell or item and for moving or resizing a freely placed item.
//
// The page is fitted into the view and drawn by the layout renderer into a cached image, redone
// only when the layout, the project's drawing or the view size change; the outlines of empty
// cells and free items and the selection are painted over it at screen sizes. The canvas never
// edits the document: every click and drag leaves through a callback.
#pragma once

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
#include "app/render/Geometry.hpp"
#include "app/render/PlotRenderer.hpp"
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
    const std::vector<Rect>& cells() const { return cells_; }
    Point pageOrigin() const { return fit_.origin; }
    double scale() const { return fit_.scale; }
    // How many times the layout renderer ran (for tests and benchmarks).
    int renderCount() const { return renders_; }
    // The screen image of the page's visible part, as last drawn.
    const QImage& pageImage() const { return image_.image; }

    // Renders now if the page image is out of date (normally done by the next paint).
    void ensureRendered();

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

    Point pagePoint(QPointF viewPoint) const;
    QRectF viewRect(const Rect& page) const;
    void press(Point q, int clickCount);
    void drawOutlines(QPainter& painter) const;

    LayoutCanvasView view_;
    std::optional<Drag> drag_;

    // The page as last drawn and what it was drawn from: the layout and the snapshot it read.
    bool valid_ = false;
    FigureLayout drawnLayout_;
    std::shared_ptr<const Project> drawnProject_;
    QSize drawnSize_;
    double drawnRatio_ = 1;
    PageFitting::PageImage image_;
    PageFit fit_;
    std::vector<Rect> cells_;
    int renders_ = 0;
};

}  // namespace lumetrax
