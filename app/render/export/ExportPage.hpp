// ExportPage: the page an export draws, a graph or a page layout, with its size in points, its
// name and the drawing of it into any context.
#pragma once

#include <functional>
#include <string>
#include <variant>

#include "app/render/base/DrawingContext.hpp"
#include "app/render/text/TextService.hpp"
#include "core/model/FigureLayout.hpp"
#include "core/model/Graph.hpp"
#include "core/model/Project.hpp"

namespace lumetrax {

struct ExportPage {
    std::variant<Graph, FigureLayout> page;

    static ExportPage graph(Graph graph) { return {std::move(graph)}; }
    static ExportPage layout(FigureLayout layout) { return {std::move(layout)}; }

    // Width and height in points; a side below 2 cm (or one that is not a number) counts as 2 cm.
    Size size() const;
    // The same sides in centimetres, as the user gave them (an infinite one stays infinite).
    Size sizeCM() const;
    // The graph's or the layout's name, the title of an exported PDF.
    const std::string& name() const;
    // Draws the whole page, white background included, into a context whose transform maps page
    // points (y down from the top-left corner) to its output. The project resolves the page's
    // references to worksheets, columns and graphs. Text is measured by `texts` when given (it must
    // be the context's own measurer), else by the shared Pango service.
    void draw(DrawingContext& ctx, Size size, const Project& project, const TextService* texts = nullptr) const;

    // A test seam: when set, called at the start of every draw() on the drawing thread, and what
    // it throws leaves draw() as a failure of the drawing itself would (running out of memory
    // among others). Set and cleared only while no export runs.
    static inline std::function<void()> failDrawingForTests;
};

}  // namespace lumetrax
