// The measured legend of a graph: the entry texts, the sample width, line height and inner
// spacing, the size of the whole box and where each entry stands in it.
#pragma once

#include <vector>

#include "app/render/PlotRenderer.hpp"

namespace lumetrax {

struct PlotRenderer::LegendMetrics {
    std::vector<StyledText> texts;  // one per plot, in plot order
    double sampleW = 0;
    double lineH = 0;
    double inner = 0;  // box edge to entries, and sample to text
    Size size;
    // Per entry: the left end of its sample and the vertical centre of its line, from the box's
    // top-left corner.
    std::vector<Point> anchors;
    std::vector<Size> textSizes;  // the measured size of each text
};

}  // namespace lumetrax
