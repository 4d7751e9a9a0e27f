// The working records of one PlotRenderer pass: data extents, resolved axes, the route a graph
// takes at dispatch, a plot's page points, and the pass itself, which every phase reads and
// extends in turn. Nothing here outlives one call of render.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PageLayout.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "core/model/AxisScale.hpp"

namespace lumetrax {

// Smallest finite value, largest finite value and smallest finite value above zero (what a
// logarithmic axis starts from); each none when the values hold no such number.
struct PlotRenderer::Extent {
    std::optional<double> min;
    std::optional<double> max;
    std::optional<double> positiveMin;

    static Extent of(std::span<const double> values);

    friend bool operator==(const Extent&, const Extent&) = default;
};

// The data extents of the X, left Y and right Y axes; only X is padded (bars and bubbles).
struct PlotRenderer::Extents {
    Extent x;
    Extent y;
    Extent y2;

    friend bool operator==(const Extents&, const Extents&) = default;
};

// The three axes as drawn, and which prepared plot's grid the colour bar shows.
struct PlotRenderer::Axes {
    ResolvedAxis x;
    ResolvedAxis y;
    ResolvedAxis y2;  // resolved always; drawn only while the graph uses its right axis
    // Whether the X labels name categories, which are never thinned while turning them helps.
    bool xNames = false;
    // Index into the prepared plots of the first heat map, when the graph has no right axis.
    std::optional<std::size_t> colorBar;
};

// Who draws a graph: the ordinary pass, the 3D renderer, or the special renderer of one kind
// with the prepared plots of that kind (indices in prepared order).
struct PlotRenderer::Route {
    enum class Kind { ordinary, threeD, special };
    Kind kind = Kind::ordinary;
    PlotKind special = PlotKind::pie;
    std::vector<std::size_t> records;

    friend bool operator==(const Route&, const Route&) = default;
};

// The page points of a plot's series that map on both axes, with the series index of each.
struct PlotRenderer::PagePoints {
    std::vector<Point> points;
    std::vector<std::size_t> indices;

    // The lists are filled into memory the memo holds spare, when it has some.
    static PagePoints of(const Series& series, const Mapper& mx, const Mapper& my, PassMemo* memo = nullptr);
};

// Everything one pass of render builds, phase by phase.
struct PlotRenderer::Pass {
    Size size;
    std::vector<Prepared> prepared;  // graph order, less the plots preparation leaves out
    Extents extents;
    Axes axes;
    Layout layout;  // fonts from phase 1, the rest from phase 7
    HitMap hitMap;
    // The share of their size the plots' own marks are drawn at (see PlotRenderer::markScale),
    // for the marks of fixed size that no plot setting holds.
    double marks = 1;
};

}  // namespace lumetrax
