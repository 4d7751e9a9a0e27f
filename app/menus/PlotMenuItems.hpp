// The plot kinds of the Plot menu's first groups, in menu order. The tool bar's Plot menu builds
// from the same tables so the two lists cannot drift apart.
#pragma once

#include "core/model/PlotKind.hpp"

namespace lumetrax::PlotMenu {

struct PlotItem {
    const char* title;
    PlotKind kind;
    bool doubleY;
};

inline constexpr PlotItem firstGroup[] = {
    {"Line", PlotKind::line, false},
    {"Scatter", PlotKind::scatter, false},
    {"Line + Symbol", PlotKind::lineSymbol, false},
    {"Column", PlotKind::column, false},
    {"Stacked Column", PlotKind::stackedColumn, false},
    {"Area", PlotKind::area, false},
    {"Stick (drop lines)", PlotKind::stick, false},
    {"Energy Levels (step)", PlotKind::step, false},
    {"Heatmap / Contour", PlotKind::heatmap, false},
    {"Box Plot", PlotKind::box, false},
    {"Pie / Doughnut", PlotKind::pie, false},
    {"Polar", PlotKind::polar, false},
    {"Ternary", PlotKind::ternary, false},
};

inline constexpr PlotItem threeD[] = {
    {"3D Surface", PlotKind::surface3D, false},
    {"3D Waterfall", PlotKind::waterfall3D, false},
    {"3D Scatter", PlotKind::scatter3D, false},
};

// "Double-Y Axis" takes ⌥⌘5 although it stands after the 3D items.
inline constexpr PlotItem doubleYGroup[] = {{"Double-Y Axis", PlotKind::line, true}};

}  // namespace lumetrax::PlotMenu
