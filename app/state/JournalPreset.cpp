// The journal preset table and the restyling of a graph to one of its sizes.
#include "app/state/JournalPreset.hpp"

namespace lumetrax {

const std::vector<JournalPreset>& JournalPreset::all() {
    static const std::vector<JournalPreset> presets{
        {"acs1", "ACS", "single column", 8.25, 6.2},     {"acs2", "ACS", "double column", 17.78, 10},
        {"rsc1", "RSC", "single column", 8.3, 6.2},      {"rsc2", "RSC", "double column", 17.1, 10},
        {"els1", "Elsevier", "single column", 9, 6.75},  {"els15", "Elsevier", "1.5 column", 14, 9},
        {"els2", "Elsevier", "double column", 19, 10.5},
    };
    return presets;
}

Graph JournalPreset::applied(const Graph& graph) const {
    // Only values above the caps are lowered: a thinner line or a smaller symbol stays as chosen.
    constexpr double maxLineWidth = 1;
    constexpr double maxSymbolSize = 4.5;
    Graph result = graph;
    result.widthCM = widthCM;
    result.heightCM = heightCM;
    result.fontName = "Arial";
    result.fontSize = 8;
    for (PlotSpec& plot : result.plots) {
        if (plot.lineWidth > maxLineWidth) plot.lineWidth = maxLineWidth;
        if (plot.symbolSize > maxSymbolSize) plot.symbolSize = maxSymbolSize;
    }
    return result;
}

}  // namespace lumetrax
