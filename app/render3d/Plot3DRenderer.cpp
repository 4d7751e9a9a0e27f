// The 3D graph page: fonts, white page, the data of every 3D plot, axis ranges, title, colour-bar
// reserve and plot area, the box fitted into the area, back faces, walls and grid, the plots in
// graph order, the three axes, the colour bar and the hit map. Every call recomputes everything
// from the graph and the project.
#include <algorithm>
#include <cmath>

#include "app/render/graph/placement/LabelRoom.hpp"
#include "app/render/graph/placement/PageBounds.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"
#include "app/render/output/RecordingContext.hpp"
#include "app/render3d/Drawers3D.hpp"
#include "app/render3d/Scene3D.hpp"

namespace lumetrax {

namespace {

// The box as the projector puts it on the page: the bounds of its eight corners.
Rect cornerBounds(const PlotRenderer::Projector3D& proj) {
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (int corner = 0; corner < 8; ++corner) {
        const Point p = proj.page(corner & 1, (corner >> 1) & 1, (corner >> 2) & 1);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace

HitMap PlotRenderer::render3D(DrawingContext& ctx, Size size, RoleSizes* taken) const {
    Scene3D scene(*this, size);

    ctx.saveGState();
    ctx.setFillColor(Color::white());
    ctx.fill({0, 0, size.width, size.height});
    ctx.restoreGState();

    scene.gatherData();
    scene.resolveAxes();
    scene.fitTitle();
    scene.layOut();
    // Where the box and its axes' texts do not fit the page at the texts' size, every text is
    // set smaller together, as little as makes them fit, as far as the least share of its size.
    // Where none does, the smallest size that leaves a box room is kept; a page too small for a
    // box at any size keeps its texts' own.
    if (!(scene.hasRoom() && scene.placeBox(ctx))) {
        bool placed = false;
        double roomAt = 1;
        // An inset without room for its box even so leaves its axis titles out, and tries again.
        for (int round = 0; !placed && round < (depth > 0 ? 2 : 1); ++round) {
            scene.titlesLeftOut = round == 1;
            for (int step = round; !placed && 1 - 0.025 * step >= LabelRoom::leastShare - 1e-9; ++step) {
                scene.setTextScale(1 - 0.025 * step);
                scene.fitTitle();
                scene.layOut();
                if (!scene.hasRoom()) continue;
                roomAt = scene.textScale;
                placed = scene.placeBox(ctx);
            }
        }
        // An inset too small for its box beside the smallest texts shows its box alone. Where its
        // margins and title at their size leave the box too little of the frame even so, they are
        // set smaller together, as little as gives it its share, as far as the least share of
        // their size.
        if (!placed && depth > 0) {
            scene.labelsLeftOut = true;
            for (int step = 0; !placed && 1 - 0.025 * step >= LabelRoom::leastShare - 1e-9; ++step) {
                scene.setTextScale(1 - 0.025 * step);
                scene.fitTitle();
                scene.layOut();
                placed = scene.hasRoom() && scene.placeBox(ctx);
            }
            if (!placed) scene.labelsLeftOut = false;
        }
        if (!placed) {
            scene.setTextScale(roomAt);
            scene.fitTitle();
            scene.layOut();
            if (scene.hasRoom()) scene.placeBox(ctx);
        }
    }
    // The axes' titles at one size: the smallest any of them was set in as the axes were
    // measured.
    if (scene.titlesAt < scene.axisTitleFont.size) scene.axisTitleFont.size = scene.titlesAt;
    if (taken && scene.hasRoom() && !scene.labelsLeftOut) {
        taken->tickLabels = scene.tickFont.size;
        if (std::isfinite(scene.titlesAt)) taken->axisTitles = scene.axisTitleFont.size;
    }
    // Measured only: the sizes are known before the box and its plots are drawn.
    if (taken) return std::move(scene.hitMap);
    scene.drawTitle(ctx);
    scene.hitMap.plotArea = scene.area;
    scene.hitMap.title = scene.titleRect;
    // A page too small for a box keeps only its white page and title.
    if (!scene.hasRoom()) return std::move(scene.hitMap);
    scene.drawWalls(ctx);
    scene.drawPlots(ctx);
    if (scene.labelsLeftOut) return std::move(scene.hitMap);
    scene.drawAxes(ctx);
    scene.drawColorBar(ctx);
    return std::move(scene.hitMap);
}

Scene3D::Scene3D(const PlotRenderer& renderer, Size size) : renderer(renderer), texts(renderer.texts()), size(size) {
    const Graph& graph = renderer.graph;
    graphFS = PageBounds::drawn(graph.fontSize, size);
    setTextScale(1);
    view = graph.resolvedView3D();
    for (const PlotSpec& plot : graph.plots)
        if (is3D(plot.kind)) plots.push_back(&plot);
}

void Scene3D::gatherData() {
    const Project& project = *renderer.project;
    for (const PlotSpec* plot : plots) {
        if (plot->kind == PlotKind::scatter3D) {
            Scatter3DData data = PlotRenderer::scatter3DData(*plot, project);
            xs.insert(xs.end(), data.x.begin(), data.x.end());
            ys.insert(ys.end(), data.y.begin(), data.y.end());
            zs.insert(zs.end(), data.z.begin(), data.z.end());
            scatters.emplace(plot->id, std::move(data));
            continue;
        }
        addGrid(plot->id, PlotRenderer::heatGrid(*plot, project));
    }
}

void Scene3D::addGrid(const Uuid& plotID, std::optional<HeatGrid> grid) {
    // A grid without a row or a column position has no first and last entry to read.
    if (!grid || grid->x.empty() || grid->y.empty()) return;
    xs.push_back(grid->x.front());
    xs.push_back(grid->x.back());
    ys.push_back(grid->y.front());
    ys.push_back(grid->y.back());
    zs.push_back(grid->zLo);
    zs.push_back(grid->zHi);
    grids.emplace(plotID, std::move(*grid));
}

void Scene3D::resolveAxes() {
    auto resolve = [](const AxisSpec& spec, const std::vector<double>& values) {
        const PlotRenderer::Extent e = PlotRenderer::Extent::of(values);
        return Axis3D::of(spec, e.min, e.max, e.positiveMin);
    };
    const Graph& graph = renderer.graph;
    ax = resolve(graph.xAxis, xs);
    ay = resolve(graph.yAxis, ys);
    az = resolve(view.zAxis, zs);
}

void Scene3D::setTextScale(double scale) {
    textScale = scale;
    fs = graphFS * scale;
    margin = 0.8 * fs;
    // However small the texts are set, none goes under the page's floor.
    const double floor = renderer.textFloor();
    baseFont = renderer.baseFont(texts);
    baseFont.size = std::max(fs, floor);
    // In a figure no larger than its panels' tick labels and axis titles.
    const PlotRenderer::RoleSizes caps = renderer.roleSizes.value_or(PlotRenderer::RoleSizes{});
    tickFont = baseFont;
    tickFont.size = std::max(std::min(0.85 * fs, caps.tickLabels), floor);
    titleFont = baseFont;
    titleFont.size = std::max(1.15 * fs, floor);
    axisTitleFont = baseFont;
    axisTitleFont.size = std::max(std::min(fs, caps.axisTitles), floor);
    titleLines.clear();
    titlesAt = INFINITY;
}

double Scene3D::floorSize() const {
    return std::max(LabelRoom::floorSize(fs, tickFont.size, renderer.depth), renderer.textFloor());
}

void Scene3D::fitTitle() {
    const Graph& graph = renderer.graph;
    top = margin;
    titleLines.clear();
    if (!graph.showTitle || graph.title.empty()) return;
    const StyledText text = PlotRenderer::attributed(graph.title, titleFont, Color::black(), texts);
    // Centred on the page within its margins and clear of a panel's letter on either side, at
    // most a quarter of the page high.
    double side = margin;
    if (renderer.keepClear && renderer.keepClear->maxY() > margin)
        side = std::max(side, renderer.keepClear->maxX() + 0.35 * fs);
    titleLines = LabelRoom::fitted({text, texts.size(text)}, size.width - 2 * side, floorSize(),
                                   LabelRoom::mostTitleLines, texts, 0.25 * size.height);
    if (!titleLines.empty()) top = margin + 0.5 * margin + TextLines::blockSize(titleLines).height;
}

void Scene3D::drawTitle(DrawingContext& ctx) {
    if (titleLines.empty()) fitTitle();
    titleRect.reset();
    double y = margin;
    for (const MeasuredText& line : titleLines) {
        const Point at{size.width / 2 - line.size.width / 2, y};
        ctx.drawText(line.text, at);
        const Rect r{at.x, at.y, line.size.width, line.size.height};
        titleRect = titleRect ? titleRect->united(r) : r;
        y += line.size.height;
    }
}

void Scene3D::layOut() {
    // An unset colorByZ does not count here, although surfaces and bars colour by height then.
    for (const PlotSpec* plot : plots)
        if (plot->colorByZ.value_or(false) && plot->kind != PlotKind::waterfall3D) {
            if (view.showColorBar) colorBarPlot = plot;
            break;
        }
    reserve = colorBarPlot ? 4.6 * fs : 0;
    if (labelsLeftOut) {
        reserve = 0;
        area = {margin, top, size.width - 2 * margin, size.height - top - margin};
        return;
    }
    area = {margin + 4.2 * fs, top + 0.5 * fs, size.width - 2 * margin - 6.2 * fs - reserve,
            size.height - top - margin - 3.2 * fs};
}

bool Scene3D::hasRoom() const {
    // An inset's box may be smaller: a third of its frame's smaller side is room enough.
    const double least = renderer.depth > 0 ? std::min(20.0, std::min(size.width, size.height) / 3) : 20;
    return area.width > least && area.height > least;
}

void Scene3D::fitBox() {
    proj = Projector3D(view);
    const Rect corners = cornerBounds(proj);
    const double dx = std::max(corners.width, 1e-6), dy = std::max(corners.height, 1e-6);
    proj.scale = std::min(area.width / dx, area.height / dy);
    proj.center = {area.midX() - corners.midX() * proj.scale, area.midY() - corners.midY() * proj.scale};
}

namespace {

// Records the axes without drawing them, at the resolution of the page they will be drawn on: the
// ticks kept, and so the labels, depend on it.
class AxisProbe final : public RecordingContext {
public:
    explicit AxisProbe(double resolution) : resolution_(resolution) {}
    double resolution() const override { return resolution_; }

private:
    double resolution_;
};

}  // namespace

bool Scene3D::keepAxesOnPage(const DrawingContext& target) {
    // The box gives up at most this share of the area's width and height: on a page too small
    // for the box and its decorations, the titles are moved in instead (drawAxis).
    const double narrowest = 0.6 * area.width, lowest = 0.6 * area.height;
    // The decorations move with the box, so a few rounds; each only narrows the area.
    for (int round = 0;; ++round) {
        AxisProbe probe(target.resolution());
        const HitMap kept = hitMap;
        titlesAt = INFINITY;
        measuring = true;
        drawAxes(probe);
        measuring = false;
        double left = hitMap.xAxis.minX(), right = hitMap.xAxis.maxX();
        double up = hitMap.xAxis.minY(), down = hitMap.xAxis.maxY();
        for (const Rect& r : {hitMap.yAxis, hitMap.zAxis.value_or(hitMap.xAxis)}) {
            left = std::min(left, r.minX());
            right = std::max(right, r.maxX());
            up = std::min(up, r.minY());
            down = std::max(down, r.maxY());
        }
        hitMap = kept;
        labelRects.clear();
        // The axes' rectangles reach 3 points beyond what they draw; above and below, only what
        // they draw counts.
        const double overLeft = std::max(0.0, -left), overRight = std::max(0.0, right - pageRight());
        const double overTop = std::max(0.0, -3 - up), overBottom = std::max(0.0, down - 3 - size.height);
        const bool across = overLeft + overRight > 0 && area.width > narrowest;
        const bool upDown = overTop + overBottom > 0 && area.height > lowest;
        if (round == 4 || (!across && !upDown))
            return left >= -3 - 1e-9 && right <= pageRight() + 3 + 1e-9 && overTop + overBottom <= 1e-9;
        if (across) {
            const double cut = std::min(overLeft + overRight, area.width - narrowest);
            area.x += cut * overLeft / (overLeft + overRight);
            area.width -= cut;
        }
        if (upDown) {
            const double cut = std::min(overTop + overBottom, area.height - lowest);
            area.y += cut * overTop / (overTop + overBottom);
            area.height -= cut;
        }
        fitBox();
    }
}

bool Scene3D::placeBox(const DrawingContext& target) {
    fitBox();
    findBackFaces();
    const bool onPage = labelsLeftOut || keepAxesOnPage(target);
    const Rect box = cornerBounds(proj);
    // An inset's box takes a third of its frame's smaller side at least.
    const double share = renderer.depth > 0 ? 1.0 / 3 : LabelRoom::leastPlotShare;
    const double least = share * std::min(size.width, size.height);
    return onPage && box.width >= least && box.height >= least;
}

double Scene3D::pageRight() const {
    return size.width - reserve;
}

void Scene3D::findBackFaces() {
    // Equal depths (a face seen edge-on) put the back face at 1.
    backX = proj.project(0, 0.5, 0.5).depth > proj.project(1, 0.5, 0.5).depth ? 0 : 1;
    backY = proj.project(0.5, 0, 0.5).depth > proj.project(0.5, 1, 0.5).depth ? 0 : 1;
    // Looking from above, the floor is the bottom face; from below or level, the top one.
    floor = proj.size.z * proj.sinE > 0 ? 0 : 1;
}

void Scene3D::drawPlots(DrawingContext& ctx) {
    ctx.saveGState();
    ctx.clip({0, 0, size.width, size.height});
    for (const PlotSpec* plot : plots) {
        PlotSpec drawn = *plot;
        PageBounds::bound(drawn, size);
        hitMap.curves.push_back({plot->id, drawPlot(drawn, ctx)});
    }
    ctx.restoreGState();
}

std::vector<Point> Scene3D::drawPlot(const PlotSpec& plot, DrawingContext& ctx) const {
    // Each kind's drawer takes the plot's stored grid or scatter data, the three axes, the fitted
    // projector (and the floor, for waterfalls and scatter plots) and paints its own primitives
    // far to near. A plot without stored data draws nothing.
    if (plot.kind == PlotKind::scatter3D) {
        const auto data = scatters.find(plot.id);
        if (data == scatters.end()) return {};
        return drawScatter3D(data->second, plot, ax, ay, az, proj, floor, ctx);
    }
    const auto grid = grids.find(plot.id);
    if (grid == grids.end()) return {};
    switch (plot.kind) {
        case PlotKind::surface3D:
            return drawSurface(grid->second, plot, ax, ay, az, proj, ctx);
        case PlotKind::waterfall3D:
            return drawWaterfall(grid->second, plot, ax, ay, az, proj, floor, ctx);
        case PlotKind::bar3D:
            return drawBars3D(grid->second, plot, ax, ay, az, proj, ctx);
        default:
            return {};
    }
}

void Scene3D::quad(std::span<const Point> points, DrawingContext& ctx) {
    if (points.empty()) return;
    ctx.move(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) ctx.addLine(points[i]);
    ctx.addLine(points.front());
}

}  // namespace lumetrax
