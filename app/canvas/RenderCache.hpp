// RenderCache: the graph page as last drawn for the canvas: the image of the page's visible part
// at the screen's pixel ratio, its hit map, the page fitting it was drawn at and the data-point
// positions of that drawing. It is redone only when what the drawing depends on changes: the
// graph, the project's data (compared by column storage identity, never cell by cell), the view
// size or the pixel ratio. A render at a new size reuses the plots the previous render prepared
// from the same data, and the memory of its page points. It holds the project snapshot it drew from, never a copy of it, and
// the graph as the snapshot's own whenever the snapshot holds that very graph. Overlays and the selection outline are drawn over the image by the canvas, so a tool
// change, a rubber band or the reader does not render the graph again.
#pragma once

#include <QImage>
#include <QSize>

#include <memory>
#include <optional>

#include "app/canvas/PageFitting.hpp"
#include "app/canvas/ScreenPoints.hpp"
#include "app/render/HitMap.hpp"
#include "app/render/PassMemo.hpp"
#include "core/model/Graph.hpp"
#include "core/model/Project.hpp"

namespace lumetrax {

class RenderCache {
public:
    // Renders again when any input differs from the last render's; true when it did.
    bool update(const Graph& graph, std::shared_ptr<const Project> project, QSize viewSize, double devicePixelRatio);

    const QImage& image() const { return image_.image; }
    // Where the image goes in the view, in view points: the page's part inside the view.
    const QRectF& imageRect() const { return image_.viewRect; }
    const HitMap& hitMap() const { return hitMap_; }
    const PageFit& fit() const { return fit_; }
    // Built on the first question after a render: a repaint that no reader or mask click follows
    // does not pay for the extraction.
    const ScreenPoints& points() const;
    // How many times the plot renderer ran (for tests and benchmarks).
    int renderCount() const { return renders_; }
    void invalidate() { valid_ = false; }

    // Whether two projects draw a graph the same way: equal graphs and worksheets whose columns
    // equal in everything but the cells, and share the cells' storage.
    static bool sameDrawingSource(const Project& a, const Project& b);
    // Whether two projects hold the same worksheets as far as drawing reads them (the second
    // half of sameDrawingSource).
    static bool sameWorksheets(const Project& a, const Project& b);

private:
    bool valid_ = false;
    std::shared_ptr<const Graph> graph_;
    std::shared_ptr<const Project> project_;
    QSize viewSize_;
    double pixelRatio_ = 1;

    // Kept from render to render while the graph's plots and the worksheets stay the same.
    PassMemo memo_;
    PageFitting::PageImage image_;
    HitMap hitMap_;
    PageFit fit_;
    mutable std::optional<ScreenPoints> points_;
    int renders_ = 0;
};

}  // namespace lumetrax
