// LayoutRenderer: draws a page layout (a grid of panels or freely placed items) into any drawing
// context, each graph through a nested PlotRenderer laid out anew for its frame and set in the
// layout's one font size, with the panel letters over the drawn panels and, on request, one
// common X axis for every graph of the page. The panels' tick labels and axis titles take one
// size across the page: the smallest any panel needs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "app/render/base/DrawingContext.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/text/TextService.hpp"
#include "core/model/FigureLayout.hpp"
#include "core/model/Project.hpp"

namespace lumetrax {

struct PassMemo;

class LayoutRenderer {
public:
    // As with the plot renderer, a project given by value becomes a snapshot of the renderer's own;
    // one given as a snapshot is shared with every panel's renderer.
    LayoutRenderer(FigureLayout layout, Project project)
        : LayoutRenderer(std::move(layout), std::make_shared<const Project>(std::move(project))) {}
    LayoutRenderer(FigureLayout layout, std::shared_ptr<const Project> project)
        : layout(std::move(layout)), project(project ? std::move(project) : PlotRenderer::emptyProject()) {}

    FigureLayout layout;
    std::shared_ptr<const Project> project;  // where the graphs, worksheets and columns are looked up
    // What the letters and the panels measure text with; none: the shared Pango service. Tests put
    // fixed metrics here.
    const TextService* textService = nullptr;
    const TextService& texts() const { return textService ? *textService : TextService::shared(); }

    // A layout read from a file is drawn as stored, not normalised: its row and column counts are
    // taken within 0 … 6 here so that a damaged count cannot make the grid unbounded.
    static constexpr std::int64_t maxGridSize = FigureLayout::maxGridSize;
    std::int64_t gridRows() const;
    std::int64_t gridColumns() const;

    // Fills the page white and draws every panel inside (0, 0)-(size); returns one rectangle per
    // grid cell (row-major, empty cells included) or per free item (stored order, items without a
    // graph included), in page points. The context's state is left as found but for the fill
    // colour.
    std::vector<Rect> render(DrawingContext& ctx, Size size) const;

    // The grid cells of a page of this size: no outer margin, the spacing between cells, every
    // side at least 10 points.
    std::vector<Rect> cellRects(Size size) const;
    // The free items' rectangles in points, in stored order, unclamped.
    std::vector<Rect> itemRects() const;

    // The panel letters' font: "Arial" bold at 1.2 × the layout's font size, the system font at
    // that size where the system lacks Arial (and its metric twin).
    Font labelFont() const;
    // The height of the band above each graph that the letter reaches into: 0.55 of the letter
    // font's full line (ascender − descender); 0 without letters.
    double labelBand() const;
    // The letter of the panel with this zero-based number, as drawn (font and black).
    StyledText labelText(std::size_t index) const;
    // Where a letter of this size is drawn over a panel (a grid cell or a free item's rectangle)
    // whose drawing put its texts in these boxes: at its place, 1 point inside the panel's top-left
    // corner, when that is clear of them; else moved right along the top edge only as far as it
    // takes to pass them, as long as it then stays within the panel; at its place when it cannot.
    static Point labelOrigin(const Rect& panel, Size label, std::span<const Rect> texts);

    // The page's graphs with the common X axis applied, by graph id; empty unless X axes are linked.
    std::unordered_map<Uuid, Graph> linkedGraphs() const;
    // The X axis every graph of the page takes while X axes are linked (each keeping its own
    // title); none when they are not or the page has no graph.
    std::optional<AxisSpec> commonXAxis() const;

private:
    std::vector<Rect> renderFreeform(DrawingContext& ctx, Size size) const;
    // The graph a panel names, or none when the project no longer has it.
    const Graph* graphNamed(const Uuid& id) const;
    // A panel to draw: its graph, the frame the graph is laid out for, the grid cell or free
    // item's rectangle, and its letter's number, text and box when it has one (page coordinates).
    struct Panel {
        Graph graph;
        Rect frame;
        Rect area;
        std::optional<std::size_t> letter;
        StyledText letterText;
        Rect letterBox;
    };
    Panel panel(Graph graph, const Rect& frame, const Rect& area, std::optional<std::size_t> letter) const;
    static bool drawable(const Rect& frame);
    // The renderer of a panel's graph, laid out at the origin of its frame, its texts clear of
    // the letter.
    PlotRenderer panelRenderer(const Panel& panel, PassMemo* memo) const;
    // Every panel in order, each clipped to its frame, then its letter clear of the texts drawn
    // there; the panels' tick labels and axis titles set at one size for the figure.
    void drawPanels(std::vector<Panel>& panels, DrawingContext& ctx) const;
    void drawPanel(const Panel& panel, const PlotRenderer::RoleSizes& shared, PassMemo* memo,
                   DrawingContext& ctx) const;
    // The graph a panel draws: the stored one in the layout's font size, with the common X axis
    // when X axes are linked; a copy that lives only while its panel is drawn.
    Graph panelGraph(const Graph& stored, const std::optional<AxisSpec>& commonX) const;
};

}  // namespace lumetrax
