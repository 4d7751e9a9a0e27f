// PlotKind: the twenty kinds of plot, in the order every list of kinds shows them.
#pragma once

#include <array>
#include <string_view>

#include "core/model/Coding.hpp"

namespace lumetrax {

enum class PlotKind {
    line,
    scatter,
    lineSymbol,
    column,
    stackedColumn,
    area,
    stick,
    step,
    heatmap,
    box,
    pie,
    polar,
    ternary,
    surface3D,
    scatter3D,
    waterfall3D,
    bubble,
    violin,
    radar,
    bar3D,
};

template <>
struct EnumStrings<PlotKind> {
    static constexpr std::array<std::string_view, 20> names{
        "line",      "scatter",     "lineSymbol", "column", "stackedColumn", "area",    "stick",
        "step",      "heatmap",     "box",        "pie",    "polar",         "ternary", "surface3D",
        "scatter3D", "waterfall3D", "bubble",     "violin", "radar",         "bar3D"};
};

// The kinds drawn by the 3D renderer; a graph holding any of them is a 3D graph.
constexpr bool is3D(PlotKind kind) {
    return kind == PlotKind::surface3D || kind == PlotKind::scatter3D || kind == PlotKind::waterfall3D ||
           kind == PlotKind::bar3D;
}

}  // namespace lumetrax
