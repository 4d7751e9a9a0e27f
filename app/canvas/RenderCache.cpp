// Rendering the graph page into the canvas's cached image, and deciding when that is needed.
#include "app/canvas/RenderCache.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>

#include <QThreadPool>

#include "app/render/PlotRenderer.hpp"
#include "core/model/TaskControl.hpp"

namespace lumetrax {

namespace {

bool sameColumn(const Column& a, const Column& b) {
    if (a.id != b.id || a.shortName != b.shortName || a.longName != b.longName || a.units != b.units ||
        a.comments != b.comments || a.role != b.role || a.formula != b.formula || a.formulaAuto != b.formulaAuto ||
        a.masked != b.masked)
        return false;
    // Cells compare by storage: an edit always makes new storage, so shared storage means equal
    // cells and different storage is taken as changed without reading a cell.
    if (!a.values.sharesStorageWith(b.values) && !(a.values.size() == 0 && b.values.size() == 0)) return false;
    if (a.texts.has_value() != b.texts.has_value()) return false;
    if (a.texts && !a.texts->sharesStorageWith(*b.texts) && !(a.texts->size() == 0 && b.texts->size() == 0))
        return false;
    return true;
}

}  // namespace

bool RenderCache::sameDrawingSource(const Project& a, const Project& b) {
    if (a.graphs != b.graphs) return false;  // inset graphs are drawn from the project's list
    return sameWorksheets(a, b);
}

bool RenderCache::sameWorksheets(const Project& a, const Project& b) {
    if (a.worksheets.size() != b.worksheets.size()) return false;
    for (std::size_t w = 0; w < a.worksheets.size(); ++w) {
        const Worksheet& wa = a.worksheets[w];
        const Worksheet& wb = b.worksheets[w];
        if (wa.id != wb.id || wa.name != wb.name || wa.columns.size() != wb.columns.size()) return false;
        for (std::size_t c = 0; c < wa.columns.size(); ++c)
            if (!sameColumn(wa.columns[c], wb.columns[c])) return false;
    }
    return true;
}

namespace {

// The graph as a shared pointer: into the snapshot when the snapshot holds an equal graph of the
// same id (the canvas's usual case), else a copy of its own.
std::shared_ptr<const Graph> sharedGraph(const Graph& graph, const std::shared_ptr<const Project>& project) {
    if (const auto index = project->graphIndex(graph.id); index && project->graphs[*index] == graph)
        return std::shared_ptr<const Graph>(project, &project->graphs[*index]);
    return std::make_shared<const Graph>(graph);
}

}  // namespace

namespace {

// One drawing of the page for the canvas.
struct Drawing {
    PageFit fit;
    PageFitting::PageImage image;
    HitMap hitMap;
};

Drawing draw(const Graph& graph, const std::shared_ptr<const Project>& project, QSize viewSize,
             double devicePixelRatio, PassMemo& memo) {
    Drawing drawing;
    const Size bounds{static_cast<double>(viewSize.width()), static_cast<double>(viewSize.height())};
    drawing.fit = PageFitting::fit(bounds, graph.widthCM, graph.heightCM);
    drawing.image = PageFitting::pageImage(drawing.fit, bounds, devicePixelRatio, [&](DrawingContext& context) {
        PlotRenderer renderer(graph, project, 0);
        renderer.memo = &memo;
        drawing.hitMap = renderer.render(context, drawing.fit.page);
    });
    memo.points.clear();  // what a page of another kind left unused
    return drawing;
}

QThreadPool& pool() {
    // Destroyed at exit after the drawings still running, which stop soon once abandoned.
    static QThreadPool workers;
    static const bool once = [] {
        // A page at a time is drawn per canvas; two leave room for a second canvas.
        workers.setMaxThreadCount(2);
        return true;
    }();
    (void)once;
    return workers;
}

}  // namespace

// A drawing on a worker. Inputs and memo are the worker's alone until `finished`; the waiting side
// reads the results only after it.
struct RenderCache::Job {
    Inputs inputs;
    std::shared_ptr<const Graph> graph;
    PassMemo memo;
    Drawing drawing;
    bool failed = false;
    TaskControl::State control;
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;         // under mutex
    std::function<void()> ready;   // under mutex; emptied once nobody waits for the drawing
};

RenderCache::~RenderCache() { abandon(); }

bool RenderCache::shows(const Graph& graph, const std::shared_ptr<const Project>& project, QSize viewSize,
                        double devicePixelRatio) const {
    return valid_ && viewSize == viewSize_ && devicePixelRatio == pixelRatio_ && graph == *graph_ &&
           (project == project_ || sameDrawingSource(*project, *project_));
}

std::size_t RenderCache::plottedRows(const Graph& graph, const Project& project) {
    std::size_t rows = 0;
    for (const PlotSpec& plot : graph.plots)
        if (const auto index = project.worksheetIndex(plot.worksheetID)) rows += project.worksheets[*index].rowCount();
    return rows;
}

bool RenderCache::update(const Graph& graph, std::shared_ptr<const Project> project, QSize viewSize,
                         double devicePixelRatio) {
    if (!project) project = PlotRenderer::emptyProject();
    settle();
    waiting_.reset();
    if (shows(graph, project, viewSize, devicePixelRatio)) {
        // The same drawing from a newer snapshot: hold that one, so the older can go.
        if (project != project_) {
            graph_ = sharedGraph(graph, project);
            project_ = std::move(project);
        }
        return false;
    }
    // The plots prepared last time hold while the plots and the data they read are the same; the
    // last page points are about to be replaced, so their memory goes to the new render.
    if (!(valid_ && graph.plots == graph_->plots && (project == project_ || sameWorksheets(*project, *project_)))) {
        memo_.prepared.reset();
        memo_.extents.reset();
        memo_.indices.clear();
    }
    memo_.points.clear();
    for (HitMap::Curve& curve : hitMap_.curves) memo_.points.push_back(std::move(curve.points));
    hitMap_.curves.clear();
    points_.reset();

    valid_ = true;
    graph_ = sharedGraph(graph, project);
    project_ = std::move(project);
    viewSize_ = viewSize;
    pixelRatio_ = devicePixelRatio;

    Drawing drawing = draw(*graph_, project_, viewSize, devicePixelRatio, memo_);
    fit_ = drawing.fit;
    image_ = std::move(drawing.image);
    hitMap_ = std::move(drawing.hitMap);
    ++renders_;

    points_.reset();
    return true;
}

void RenderCache::request(const Graph& graph, std::shared_ptr<const Project> project, QSize viewSize,
                          double devicePixelRatio, std::size_t backgroundRows, std::function<void()> ready) {
    if (!project) project = PlotRenderer::emptyProject();
    ready_ = std::move(ready);
    const auto same = [&](const Inputs& inputs) {
        return inputs.viewSize == viewSize && inputs.pixelRatio == devicePixelRatio && inputs.graph == graph &&
               (inputs.project == project || sameDrawingSource(*inputs.project, *project));
    };
    // Already being drawn, or next in line.
    if (waiting_ ? same(*waiting_) : running_ && same(running_->inputs)) return;
    if (shows(graph, project, viewSize, devicePixelRatio)) {
        // Back to the picture on screen: whatever the worker draws is no longer wanted.
        abandon();
        waiting_.reset();
        update(graph, std::move(project), viewSize, devicePixelRatio);
        return;
    }
    if (plottedRows(graph, *project) < backgroundRows) {
        abandon();
        waiting_.reset();
        update(graph, std::move(project), viewSize, devicePixelRatio);
        return;
    }
    Inputs inputs{graph, std::move(project), viewSize, devicePixelRatio};
    if (running_) {
        waiting_ = std::move(inputs);
        return;
    }
    start(std::move(inputs));
}

void RenderCache::start(Inputs inputs) {
    auto job = std::make_shared<Job>();
    // The memo goes with the drawing and comes back with it; the shown hit map keeps its points,
    // which the tools still use.
    job->memo = std::move(memo_);
    memo_ = PassMemo();
    if (!(valid_ && inputs.graph.plots == graph_->plots &&
          (inputs.project == project_ || sameWorksheets(*inputs.project, *project_)))) {
        job->memo.prepared.reset();
        job->memo.extents.reset();
        job->memo.indices.clear();
    }
    job->graph = sharedGraph(inputs.graph, inputs.project);
    job->inputs = std::move(inputs);
    job->ready = ready_;
    if (!valid_ || graph_->id != job->inputs.graph.id) {
        // Another page: nothing of the one before is shown meanwhile, only the empty page where
        // the new one will be.
        valid_ = false;
        image_ = {};
        hitMap_ = HitMap();
        points_.reset();
        graph_ = job->graph;
        project_ = job->inputs.project;
        viewSize_ = job->inputs.viewSize;
        pixelRatio_ = job->inputs.pixelRatio;
        const Size bounds{static_cast<double>(viewSize_.width()), static_cast<double>(viewSize_.height())};
        fit_ = PageFitting::fit(bounds, graph_->widthCM, graph_->heightCM);
    }
    running_ = job;
    pool().start([job] {
        {
            TaskControl::Scope scope(job->control);
            try {
                job->drawing = draw(*job->graph, job->inputs.project, job->inputs.viewSize, job->inputs.pixelRatio,
                                    job->memo);
            } catch (const TaskControl::Cancelled&) {
                job->failed = true;
            } catch (...) {
                // Kept from the screen: the picture before stays, and the next change draws again.
                job->failed = true;
            }
        }
        std::lock_guard lock(job->mutex);
        job->finished = true;
        job->ended.notify_all();
        if (job->ready) job->ready();
    });
}

void RenderCache::settle() {
    if (!running_) return;
    const std::shared_ptr<Job> job = std::move(running_);
    {
        std::unique_lock lock(job->mutex);
        job->ready = nullptr;
        job->ended.wait(lock, [&] { return job->finished; });
    }
    if (!job->failed) adopt(*job);
}

void RenderCache::abandon() {
    if (!running_) return;
    running_->control.cancel();
    {
        std::lock_guard lock(running_->mutex);
        running_->ready = nullptr;
    }
    running_.reset();
}

void RenderCache::adopt(Job& job) {
    memo_ = std::move(job.memo);
    // The points of the picture going away are memory for the next drawing.
    for (HitMap::Curve& curve : hitMap_.curves) memo_.points.push_back(std::move(curve.points));
    fit_ = job.drawing.fit;
    image_ = std::move(job.drawing.image);
    hitMap_ = std::move(job.drawing.hitMap);
    graph_ = job.graph;
    project_ = job.inputs.project;
    viewSize_ = job.inputs.viewSize;
    pixelRatio_ = job.inputs.pixelRatio;
    valid_ = true;
    points_.reset();
    ++renders_;
}

bool RenderCache::collect() {
    if (!running_) return false;
    {
        std::lock_guard lock(running_->mutex);
        if (!running_->finished) return false;  // the call of a drawing abandoned since
    }
    const std::shared_ptr<Job> job = std::move(running_);
    bool changed = false;
    // Shown when drawn from the newest inputs, or when newer ones of the same page wait: a step
    // of a pan or a resize is better than the picture before it.
    if (!job->failed && (!waiting_ || waiting_->graph.id == job->inputs.graph.id)) {
        adopt(*job);
        changed = true;
    }
    if (waiting_) {
        Inputs next = std::move(*waiting_);
        waiting_.reset();
        if (shows(next.graph, next.project, next.viewSize, next.pixelRatio)) {
            update(next.graph, std::move(next.project), next.viewSize, next.pixelRatio);
        } else {
            start(std::move(next));
        }
    }
    return changed;
}

const ScreenPoints& RenderCache::points() const {
    if (!points_) points_ = ScreenPoints::build(*graph_, *project_, hitMap_);
    return *points_;
}

}  // namespace lumetrax
