// RenderCache: the graph page as last drawn for the canvas: the image of the page's visible part
// at the screen's pixel ratio, its hit map, the page fitting it was drawn at and the data-point
// positions of that drawing. It is redone only when what the drawing depends on changes: the
// graph, the project's data (compared by column storage identity, never cell by cell), the view
// size or the pixel ratio. A render at a new size reuses the plots the previous render prepared
// from the same data, and the memory of its page points. It holds the project snapshot it drew
// from, never a copy of it, and the graph as the snapshot's own whenever the snapshot holds that
// very graph. Overlays and the selection outline are drawn over the image by the canvas, so a tool
// change, a rubber band or the reader does not render the graph again.
//
// A page may also be drawn on a worker (request(), see PagePicture): the picture, hit map, fit and
// data points shown meanwhile stay those of the last drawing, so that the tools work on what is on
// screen, and the new ones replace them together when the worker is done.
#pragma once

#include <QImage>
#include <QSize>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "app/canvas/PageFitting.hpp"
#include "app/canvas/PagePicture.hpp"
#include "app/canvas/ScreenPoints.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PassMemo.hpp"
#include "core/model/Graph.hpp"
#include "core/model/Project.hpp"

namespace lumetrax {

// The graph page as PagePicture draws it.
struct GraphPage {
    struct Inputs {
        // Into the snapshot when the snapshot holds that very graph, else a copy of its own.
        std::shared_ptr<const Graph> graph;
        std::shared_ptr<const Project> project;
        QSize viewSize;
        double pixelRatio = 1;
    };
    struct Drawing {
        PageFit fit;
        PageFitting::PageImage image;
        HitMap hitMap;
    };
    // Kept from render to render while the graph's plots and the worksheets stay the same.
    using Memo = PassMemo;

    static Inputs inputs(const Graph& graph, std::shared_ptr<const Project> project, QSize viewSize,
                         double devicePixelRatio);
    static bool sameDrawing(const Inputs& a, const Inputs& b);
    static bool samePage(const Inputs& a, const Inputs& b) { return a.graph->id == b.graph->id; }
    static PageFit fit(const Inputs& inputs);
    static Drawing draw(const Inputs& inputs, Memo& memo);
    static void keepMemo(Memo& memo, const Inputs* shown, const Inputs& next);
    static void recycle(Memo& memo, Drawing& replaced);
    static void releaseSpare(Memo& memo);
};

class RenderCache {
public:
    // Renders again when any input differs from the last render's; true when it did. A drawing
    // still running on a worker is waited for first.
    bool update(const Graph& graph, std::shared_ptr<const Project> project, QSize viewSize, double devicePixelRatio) {
        return picture_.update(GraphPage::inputs(graph, std::move(project), viewSize, devicePixelRatio));
    }
    // As update(), but the page is drawn on a worker and the call waits at most `wait` for it;
    // when the drawing takes longer, `ready` is called on the worker's thread once it is done, and
    // the owner calls collect() on its own thread.
    void request(const Graph& graph, std::shared_ptr<const Project> project, QSize viewSize, double devicePixelRatio,
                 std::chrono::milliseconds wait, std::function<void()> ready) {
        picture_.request(GraphPage::inputs(graph, std::move(project), viewSize, devicePixelRatio), wait,
                         std::move(ready));
    }
    // Takes what the worker drew, when it is still wanted, and starts the drawing that waited;
    // true when the picture changed.
    bool collect() { return picture_.collect(); }
    // Whether the picture shown is not yet that of the last inputs given.
    bool isPending() const { return picture_.isPending(); }
    // The first picture is still being drawn: nothing is shown, the fit is that of the inputs.
    bool hasPicture() const { return picture_.hasPicture(); }

    const QImage& image() const { return picture_.drawing().image.image; }
    // Where the image goes in the view, in view points: the page's part inside the view.
    const QRectF& imageRect() const { return picture_.drawing().image.viewRect; }
    const HitMap& hitMap() const { return picture_.drawing().hitMap; }
    const PageFit& fit() const { return picture_.drawing().fit; }
    // The graph and the project the picture shown was drawn from (or, while the first picture of a
    // page draws, will be); none before any drawing. The plots the data points name are this
    // graph's, which the graph given since may no longer hold.
    const Graph* shownGraph() const { return picture_.shown() ? picture_.shown()->graph.get() : nullptr; }
    const Project* shownProject() const { return picture_.shown() ? picture_.shown()->project.get() : nullptr; }
    // Built on the first question after a render: a repaint that no reader or mask click follows
    // does not pay for the extraction.
    const ScreenPoints& points() const;
    // How many times the plot renderer ran (for tests and benchmarks).
    int renderCount() const { return picture_.renderCount(); }
    void invalidate() { picture_.invalidate(); }
    // Once the page rests: the memory of the page points the pictures replaced left for the next
    // drawing goes back to the system, their room kept, so that the next drawing fills the same
    // lists. True when nothing was drawing.
    bool releaseSpare() { return picture_.releaseSpare(); }

private:
    PagePicture<GraphPage> picture_;
    mutable std::optional<ScreenPoints> points_;
    mutable std::uint64_t pointsGeneration_ = 0;
};

}  // namespace lumetrax
