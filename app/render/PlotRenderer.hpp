// PlotRenderer: draws one ordinary graph page of a project through a DrawingContext. This header
// holds the renderer value (graph, project, nesting depth), its axis mapper, and the label text
// every drawer makes its styled text with; the drawing passes join it as they are built.
#pragma once

#include <optional>
#include <string_view>

#include "app/render/StyledText.hpp"
#include "app/render/TextService.hpp"
#include "core/model/AxisSpec.hpp"
#include "core/model/Graph.hpp"
#include "core/model/Project.hpp"

namespace lumetrax {

class PlotRenderer {
public:
    // One axis between data values and page coordinates: linear or base-10 logarithmic, possibly
    // reversed, possibly with a data interval cut out by an axis break. A value that cannot be
    // shown (not finite, not positive on a logarithmic axis, inside the break, on an axis of zero
    // span) maps to no value; values far outside come out at most 50 axis lengths away.
    struct Mapper {
        double lo = 0;
        double hi = 1;
        bool log = false;
        bool reversed = false;  // hi at start, lo at end
        double start = 0;       // page coordinate of lo (of hi when reversed)
        double end = 1;
        std::optional<AxisBreak> breakRange;

        // Called for every drawn value of every plot: arithmetic only, nothing allocated.
        std::optional<double> map(double value) const;
        // The exact inverse of map outside the break's gap; inside the gap the break's lower value.
        std::optional<double> invert(double coordinate) const;

        friend bool operator==(const Mapper&, const Mapper&) = default;
    };

    PlotRenderer(Graph graph, Project project, int depth = 0)
        : graph(std::move(graph)), project(std::move(project)), depth(depth) {}

    Graph graph;
    Project project;
    int depth = 0;  // 0 for a page, 1 for an inset graph drawn inside one

    // Label markup as styled text: bold and italic faces where the family has them, superscripts
    // and subscripts at 0.7 of the size, raised 0.36 or lowered 0.16 of the unreduced size.
    static StyledText attributed(std::string_view text, const Font& font, const Color& color,
                                 const TextService& service = TextService::shared());

    // The graph's font at its size, or the system font when the system lacks that family.
    Font baseFont(const TextService& service = TextService::shared()) const;
};

}  // namespace lumetrax
