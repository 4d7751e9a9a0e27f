// The layout page: white first, then each panel's graph in its grid cell or free frame (later
// free items over earlier ones), each letter over its panel; the common X axis of linked pages.
#include "app/render/graph/page/LayoutRenderer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "app/render/graph/placement/LabelRoom.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PassMemo.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/output/TextBoxTap.hpp"
#include "core/model/AxisScale.hpp"
#include "core/model/TaskControl.hpp"

namespace lumetrax {

namespace {

// Letters are set 1.2 times the layout's font size.
constexpr double letterScale = 1.2;
// The share of the letter's line that lies above the graph.
constexpr double bandShare = 0.55;
// The letter's left edge lies this far inside its panel, and this far from a text it is moved past.
constexpr double letterInset = 1;
// A free item's graph is never flatter than this, whatever the band takes.
constexpr double smallestFreeGraphHeight = 10;

}  // namespace

std::int64_t LayoutRenderer::gridRows() const {
    return std::clamp<std::int64_t>(layout.rows, 0, maxGridSize);
}

std::int64_t LayoutRenderer::gridColumns() const {
    return std::clamp<std::int64_t>(layout.columns, 0, maxGridSize);
}

std::vector<Rect> LayoutRenderer::cellRects(Size size) const {
    std::vector<Rect> cells;
    const std::int64_t r = gridRows();
    const std::int64_t c = gridColumns();
    if (r <= 0 || c <= 0) return cells;
    // A negative spacing counts as none; a spacing that is not a number too.
    const double s = (layout.spacingCM > 0 ? layout.spacingCM : 0.0) * Graph::pointsPerCentimetre;
    const double w = std::max((size.width - s * static_cast<double>(c - 1)) / static_cast<double>(c), 10.0);
    const double h = std::max((size.height - s * static_cast<double>(r - 1)) / static_cast<double>(r), 10.0);
    cells.reserve(static_cast<std::size_t>(r * c));
    for (std::int64_t i = 0; i < r; ++i)
        for (std::int64_t j = 0; j < c; ++j)
            cells.push_back({static_cast<double>(j) * (w + s), static_cast<double>(i) * (h + s), w, h});
    return cells;
}

std::vector<Rect> LayoutRenderer::itemRects() const {
    std::vector<Rect> rects;
    if (!layout.items) return rects;
    constexpr double k = Graph::pointsPerCentimetre;
    rects.reserve(layout.items->size());
    for (const LayoutItem& item : *layout.items)
        rects.push_back({item.x * k, item.y * k, item.width * k, item.height * k});
    return rects;
}

Font LayoutRenderer::labelFont() const {
    const TextService& service = texts();
    const double size = layout.fontSize * letterScale;
    Font font = service.hasFamily("Arial") ? Font::named("Arial", size) : Font::systemFont(size);
    Font bold = font;
    bold.bold = true;
    // A family without a bold face keeps its regular one.
    return service.hasFace(bold) ? bold : font;
}

double LayoutRenderer::labelBand() const {
    if (layout.labelStyle == PanelLabelStyle::none) return 0;
    const TextService::FontMetrics m = texts().metrics(labelFont());
    const double band = bandShare * (m.ascender - m.descender);
    return std::isfinite(band) ? band : 0;
}

StyledText LayoutRenderer::labelText(std::size_t index) const {
    TextRun run;
    run.text = panelLabel(layout.labelStyle, index);
    run.font = labelFont();
    run.color = Color::black();
    return StyledText{{std::move(run)}};
}

const Graph* LayoutRenderer::graphNamed(const Uuid& id) const {
    const auto index = project->graphIndex(id);
    return index ? &project->graphs[*index] : nullptr;
}

std::optional<AxisSpec> LayoutRenderer::commonXAxis() const {
    if (!layout.linkX.value_or(false)) return std::nullopt;
    std::vector<const Graph*> graphs;
    for (const Uuid& id : layout.graphIDs())
        if (const Graph* graph = graphNamed(id)) graphs.push_back(graph);
    if (graphs.empty()) return std::nullopt;

    const Graph& first = *graphs.front();
    AxisSpec common = first.xAxis;
    if (common.autoScale) {
        double lo = std::numeric_limits<double>::infinity();
        double hi = -std::numeric_limits<double>::infinity();
        for (const Graph* graph : graphs) {
            for (const PlotSpec& plot : graph->plots) {
                const double offset = plot.offsetX.value_or(0);
                for (double x : project->series(plot).x) {
                    const double shifted = x + offset;
                    if (!std::isfinite(shifted)) continue;
                    lo = std::min(lo, shifted);
                    hi = std::max(hi, shifted);
                }
            }
        }
        // One x value or none gives no common range: each graph then scales itself.
        if (lo < hi) {
            const ResolvedAxis resolved =
                AxisScale::resolve(common, lo, hi, lo > 0 ? std::optional<double>(lo) : std::nullopt, 0);
            common.autoScale = false;
            common.min = resolved.lo;
            common.max = resolved.hi;
        }
    }
    return common;
}

namespace {

// A graph's X axis replaced by the common one, its own title kept.
void applyCommonX(Graph& graph, const AxisSpec& common) {
    AxisSpec axis = common;
    if (!graph.xAxis.title.empty()) axis.title = std::move(graph.xAxis.title);
    graph.xAxis = std::move(axis);
}

}  // namespace

std::unordered_map<Uuid, Graph> LayoutRenderer::linkedGraphs() const {
    std::unordered_map<Uuid, Graph> linked;
    const std::optional<AxisSpec> common = commonXAxis();
    if (!common) return linked;
    for (const Uuid& id : layout.graphIDs()) {
        const Graph* graph = graphNamed(id);
        if (!graph || linked.contains(graph->id)) continue;
        Graph copy = *graph;
        applyCommonX(copy, *common);
        linked.emplace(graph->id, std::move(copy));
    }
    return linked;
}

Graph LayoutRenderer::panelGraph(const Graph& stored, const std::optional<AxisSpec>& commonX) const {
    Graph graph = stored;
    if (commonX) applyCommonX(graph, *commonX);
    graph.fontSize = layout.fontSize;
    return graph;
}

PlotRenderer LayoutRenderer::panelRenderer(const Panel& panel, PassMemo* memo) const {
    PlotRenderer renderer(panel.graph, project, 0);
    renderer.textService = textService;
    renderer.memo = memo;
    const Rect& frame = panel.frame;
    if (panel.letter)
        renderer.keepClear = Rect{panel.letterBox.x - frame.x, panel.letterBox.y - frame.y, panel.letterBox.width,
                                  panel.letterBox.height};
    return renderer;
}

bool LayoutRenderer::drawable(const Rect& frame) {
    // A cell lower than the letter band has no room for a graph; it stays blank. So does a frame
    // off any finite position (an edited file), which would spoil the context's transform.
    return frame.height > 0 && frame.width > 0 && std::isfinite(frame.x) && std::isfinite(frame.y) &&
           std::isfinite(frame.width) && std::isfinite(frame.height);
}

LayoutRenderer::Panel LayoutRenderer::panel(Graph graph, const Rect& frame, const Rect& area,
                                            std::optional<std::size_t> letter) const {
    Panel p{std::move(graph), frame, area, letter, {}, {}};
    if (letter) {
        p.letterText = labelText(*letter);
        const Size size = texts().size(p.letterText);
        p.letterBox = Rect{area.x + letterInset, area.y, size.width, size.height};
    }
    return p;
}

void LayoutRenderer::drawPanels(std::vector<Panel>& panels, DrawingContext& ctx) const {
    // One size for each role across the figure: every panel is laid out for its frame first, and
    // then all are drawn with their tick labels, axis titles and legend no larger than the smallest size
    // any panel sets them in. The plots each panel read for that wait in its memo for its drawing.
    std::vector<PassMemo> memos(panels.size());
    // The figure's sizes never go under its text floor, and a panel that could hold its texts
    // only under it (a radar chart of many long names in a small cell) does not take the others
    // down with it: it gives way inside itself at the figure's size (fewer labels, shorter names,
    // texts left out), and the others keep a size that reads. A role no panel holds at the floor
    // takes the floor.
    const double floor = LabelRoom::textFloor(layout.fontSize);
    struct Smallest {
        double above = INFINITY;  // the smallest size at or above the floor
        bool below = false;       // some panel wants the role under the floor
        void take(double size, double floor) {
            if (!std::isfinite(size)) return;
            if (size >= floor * (1 - 1e-9))
                above = std::min(above, size);
            else
                below = true;
        }
        double size(double floor) const { return std::isfinite(above) ? above : below ? floor : INFINITY; }
    };
    auto sharedOf = [&](const std::optional<PlotRenderer::RoleSizes>& caps) {
        Smallest ticks, titles, legend;
        for (std::size_t i = 0; i < panels.size(); ++i) {
            // A drawing nobody waits for any more (a canvas's page replaced, an export cancelled)
            // stops between panels; on the main thread this asks nothing.
            TaskControl::check();
            if (!drawable(panels[i].frame)) continue;
            PlotRenderer renderer = panelRenderer(panels[i], &memos[i]);
            renderer.roleSizes = caps;
            const PlotRenderer::RoleSizes own = renderer.textSizes({panels[i].frame.width, panels[i].frame.height});
            ticks.take(caps ? std::min(own.tickLabels, caps->tickLabels) : own.tickLabels, floor);
            titles.take(caps ? std::min(own.axisTitles, caps->axisTitles) : own.axisTitles, floor);
            legend.take(caps ? std::min(own.legend, caps->legend) : own.legend, floor);
        }
        return PlotRenderer::RoleSizes{ticks.size(floor), titles.size(floor), legend.size(floor)};
    };
    PlotRenderer::RoleSizes shared = sharedOf(std::nullopt);
    // Laid out again no larger than that, a panel may set a role smaller still (its texts set
    // smaller together where its plot lacks room, a title shortened at another size): the
    // figure takes that size too, until every panel keeps the sizes it is given.
    for (int round = 0; round < 3; ++round) {
        PlotRenderer::RoleSizes next = sharedOf(shared);
        next.tickLabels = std::min(next.tickLabels, shared.tickLabels);
        next.axisTitles = std::min(next.axisTitles, shared.axisTitles);
        next.legend = std::min(next.legend, shared.legend);
        if (!(next.tickLabels < shared.tickLabels * (1 - 1e-9) || next.axisTitles < shared.axisTitles * (1 - 1e-9) ||
              next.legend < shared.legend * (1 - 1e-9)))
            break;
        shared = next;
    }
    for (std::size_t i = 0; i < panels.size(); ++i) {
        TaskControl::check();
        Panel& p = panels[i];
        if (!p.letter) {
            drawPanel(p, shared, &memos[i], ctx);
        } else {
            // The graph leaves its letter the panel's top left corner; its texts are measured as
            // they are drawn all the same, so that the letter keeps clear of any that reach there.
            TextBoxTap tap(ctx, texts());
            drawPanel(p, shared, &memos[i], tap);
            ctx.drawText(p.letterText, labelOrigin(p.area, {p.letterBox.width, p.letterBox.height}, tap.textBoxes()));
        }
        memos[i] = PassMemo{};
    }
}

void LayoutRenderer::drawPanel(const Panel& panel, const PlotRenderer::RoleSizes& shared, PassMemo* memo,
                               DrawingContext& ctx) const {
    if (!drawable(panel.frame)) return;
    const Rect& frame = panel.frame;
    ctx.saveGState();
    ctx.translateBy(frame.x, frame.y);
    ctx.clip({0, 0, frame.width, frame.height});
    PlotRenderer renderer = panelRenderer(panel, memo);
    renderer.roleSizes = shared;
    renderer.render(ctx, {frame.width, frame.height});
    ctx.restoreGState();
}

Point LayoutRenderer::labelOrigin(const Rect& panel, Size label, std::span<const Rect> texts) {
    const Point given{panel.x + letterInset, panel.y};
    // Only the texts on the letter's line can meet it as it moves along the top edge.
    std::vector<Rect> inLine;
    for (const Rect& t : texts)
        if (t.width > 0 && t.height > 0 && t.minY() < given.y + label.height && given.y < t.maxY()) inLine.push_back(t);
    std::ranges::sort(inLine, {}, &Rect::minX);
    // Past every text it meets, left to right: moving only right, a text passed stays clear.
    double x = given.x;
    for (const Rect& t : inLine) {
        if (t.minX() >= x + label.width) break;
        if (t.maxX() > x) x = t.maxX() + letterInset;
    }
    // Without room in the panel the letter stays where it belongs.
    if (x == given.x || !(x + label.width <= panel.maxX())) return given;
    return {x, given.y};
}

std::vector<Rect> LayoutRenderer::render(DrawingContext& ctx, Size size) const {
    ctx.setFillColor(Color::white());
    ctx.fill({0, 0, size.width, size.height});
    if (layout.isFreeform()) return renderFreeform(ctx, size);

    std::vector<Rect> cells = cellRects(size);
    const std::optional<AxisSpec> commonX = commonXAxis();
    const bool linkX = layout.linkX.value_or(false);
    const bool letters = layout.labelStyle != PanelLabelStyle::none;
    const double band = labelBand();
    const std::size_t columns = static_cast<std::size_t>(gridColumns());
    std::size_t letter = 0;
    std::vector<Panel> panels;
    for (std::size_t i = 0; i < cells.size() && i < layout.panels.size(); ++i) {
        if (!layout.panels[i]) continue;
        const Graph* stored = graphNamed(*layout.panels[i]);
        // A deleted graph leaves its cell blank and takes no letter.
        if (!stored) continue;
        Graph graph = panelGraph(*stored, commonX);
        if (linkX) {
            // Stacked panels share the X axis drawn under the lowest one; only whether the cell
            // below names a graph counts, not whether that graph still exists.
            const std::size_t below = i + columns;
            graph.xAxis.labelsHidden = below < layout.panels.size() && layout.panels[below].has_value();
        }
        const Rect& cell = cells[i];
        const Rect frame{cell.x, cell.y + band, cell.width, cell.height - band};
        panels.push_back(panel(std::move(graph), frame, cell, letters ? std::optional(letter) : std::nullopt));
        ++letter;
    }
    drawPanels(panels, ctx);
    return cells;
}

std::vector<Rect> LayoutRenderer::renderFreeform(DrawingContext& ctx, Size) const {
    std::vector<Rect> rects = itemRects();
    if (!layout.items) return rects;
    const std::vector<LayoutItem>& items = *layout.items;
    const std::optional<AxisSpec> commonX = commonXAxis();
    const bool letters = layout.labelStyle != PanelLabelStyle::none;
    const double band = labelBand();

    // Letters follow the reading order, which counts every item (a missing graph leaves a gap);
    // an id stored twice takes the first place it has in that order.
    std::unordered_map<Uuid, std::size_t> readingPlace;
    if (letters) {
        const std::vector<LayoutItem> ordered = layout.itemsInReadingOrder();
        for (std::size_t p = 0; p < ordered.size(); ++p) readingPlace.try_emplace(ordered[p].id, p);
    }

    std::vector<Panel> panels;
    for (std::size_t n = 0; n < rects.size(); ++n) {
        const Graph* stored = graphNamed(items[n].graphID);
        if (!stored) continue;
        const Rect& r = rects[n];
        const Rect frame{r.x, r.y + band, r.width, std::max(r.height - band, smallestFreeGraphHeight)};
        const bool lettered = letters && std::isfinite(r.x) && std::isfinite(r.y);
        panels.push_back(panel(panelGraph(*stored, commonX), frame, r,
                               lettered ? std::optional(readingPlace.at(items[n].id)) : std::nullopt));
    }
    drawPanels(panels, ctx);
    return rects;
}

}  // namespace lumetrax
