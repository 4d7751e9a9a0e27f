// The measured legend of a graph: the entry texts, the sample width, line height and inner
// spacing, the size of the whole box and where each entry stands in it. A legend too large for
// the room it may take stands in columns and lists only the entries that fit, ending with a line
// that counts the others.
#pragma once

#include <optional>
#include <vector>

#include "app/render/graph/PlotRenderer.hpp"

namespace lumetrax {

struct PlotRenderer::LegendMetrics {
    std::vector<StyledText> texts;  // one per plot, in plot order
    double fontSize = 0;  // the size the entries are set in: the font's, or smaller where they lack room
    double sampleW = 0;
    double lineH = 0;
    double inner = 0;  // box edge to entries, and sample to text
    Size size;
    // Per shown entry: the left end of its sample and the vertical centre of its line, from the
    // box's top-left corner. The first anchors.size() plots are shown.
    std::vector<Point> anchors;
    std::vector<Size> textSizes;  // the measured size of each text

    // The line that counts the entries left out, when some are: its text, the text's size, and
    // the text's left end and the vertical centre of its line from the box's top-left corner.
    struct More {
        StyledText text;
        Size size;
        Point at;
    };
    std::optional<More> more;

    std::size_t shown() const { return anchors.size(); }
};

}  // namespace lumetrax
