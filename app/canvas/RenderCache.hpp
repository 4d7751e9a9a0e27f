// RenderCache: the graph page as last drawn for the canvas: the image of the page's visible part
// at the screen's pixel ratio, its hit map, the page fitting it was drawn at and the data-point
// positions of that drawing. It is redone only when what the drawing depends on changes: the
// graph, the project's data (compared by column storage identity, never cell by cell), the view
// size or the pixel ratio. A render at a new size reuses the plots the previous render prepared
// from the same data, and the memory of its page points. It holds the project snapshot it drew from, never a copy of it, and
// the graph as the snapshot's own whenever the snapshot holds that very graph. Overlays and the selection outline are drawn over the image by the canvas, so a tool
// change, a rubber band or the reader does not render the graph again.
//
// A large page may also be drawn on a worker (request()): the picture, hit map and fit shown
// meanwhile stay those of the last drawing, so that the tools work on what is on screen, and the
// new ones replace them together when the worker is done. One worker drawing runs at a time;
// inputs that arrive meanwhile wait, only the newest, and are drawn next.
#pragma once

#include <QImage>
#include <QSize>

#include <functional>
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
    RenderCache() = default;
    ~RenderCache();
    RenderCache(const RenderCache&) = delete;
    RenderCache& operator=(const RenderCache&) = delete;

    // Renders again when any input differs from the last render's; true when it did. A drawing
    // still running on a worker is waited for first.
    bool update(const Graph& graph, std::shared_ptr<const Project> project, QSize viewSize, double devicePixelRatio);

    // As update(), but a page whose plots read at least `backgroundRows` rows in all is drawn on a
    // worker, and the call returns at once; `ready` is then called on the worker's thread when
    // the drawing is done, and the owner calls collect() on its own thread. A smaller page is
    // drawn at once, as update() draws it.
    void request(const Graph& graph, std::shared_ptr<const Project> project, QSize viewSize, double devicePixelRatio,
                 std::size_t backgroundRows, std::function<void()> ready);
    // Takes what the worker drew, when it is still wanted, and starts the drawing that waited;
    // true when the picture changed.
    bool collect();
    // Whether the picture shown is not yet that of the last inputs given.
    bool isPending() const { return running_ != nullptr; }
    // The first picture is still being drawn: nothing is shown, the fit is that of the inputs.
    bool hasPicture() const { return valid_; }

    // The rows the plots of a graph read, counted by their worksheets' lengths without reading a
    // cell: what a drawing of the page costs, roughly.
    static std::size_t plottedRows(const Graph& graph, const Project& project);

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
    struct Inputs {
        Graph graph;
        std::shared_ptr<const Project> project;
        QSize viewSize;
        double pixelRatio = 1;
    };
    struct Job;

    // Whether the picture shown was drawn from these inputs.
    bool shows(const Graph& graph, const std::shared_ptr<const Project>& project, QSize viewSize,
               double devicePixelRatio) const;
    void start(Inputs inputs);
    // Waits for the worker and takes its drawing when it is still wanted.
    void settle();
    // Lets the worker's drawing go unseen; it stops as soon as it notices.
    void abandon();
    // Puts a drawing in place; `fresh` memos come from a drawing of other plots or data.
    void adopt(Job& job);

    std::shared_ptr<Job> running_;
    std::optional<Inputs> waiting_;
    std::function<void()> ready_;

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
