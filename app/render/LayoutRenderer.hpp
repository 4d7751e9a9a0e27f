// LayoutRenderer: draws a page layout (a grid of panels or freely placed items) into any drawing
// context, each graph through a nested PlotRenderer laid out anew for its frame.
#pragma once

#include <vector>

#include "app/render/DrawingContext.hpp"
#include "core/model/FigureLayout.hpp"
#include "core/model/Project.hpp"

namespace lumetrax {

class LayoutRenderer {
public:
    LayoutRenderer(FigureLayout layout, Project project) : layout(std::move(layout)), project(std::move(project)) {}

    FigureLayout layout;
    Project project;  // where the graphs, worksheets and columns are looked up

    // Fills the page white and draws every panel inside (0, 0)-(size); returns one rectangle per
    // grid cell (row-major, empty cells included) or per free item (stored order, items without a
    // graph included), in page points.
    std::vector<Rect> render(DrawingContext& ctx, Size size) const;

    // The grid cells of a page of this size: no outer margin, the spacing between cells, every
    // side at least 10 points.
    std::vector<Rect> cellRects(Size size) const;
    // The free items' rectangles in points, in stored order, unclamped.
    std::vector<Rect> itemRects() const;

private:
    std::vector<Rect> renderFreeform(DrawingContext& ctx, Size size) const;
    // The graph a panel names, or none when the project no longer has it.
    const Graph* graphNamed(const Uuid& id) const;
    // One panel: the graph laid out for the frame, clipped to it; the context's state is kept.
    void drawPanel(const Graph& graph, const Rect& frame, DrawingContext& ctx) const;
};

}  // namespace lumetrax
