// PlotSpec: one plot of a graph: the worksheet columns it draws, its kind and look, its Y axis,
// legend text and offsets, and the settings only some kinds read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/Coding.hpp"
#include "core/model/ColorMap.hpp"
#include "core/model/LineStyle.hpp"
#include "core/model/PlotKind.hpp"
#include "core/model/RGBAColor.hpp"
#include "core/model/SymbolShape.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

struct PlotSpec {
    Uuid id;
    Uuid worksheetID;               // holds every column named below
    std::optional<Uuid> xColumnID;  // none: row numbers serve as x
    Uuid yColumnID;
    std::optional<Uuid> errorColumnID;
    PlotKind kind = PlotKind::line;
    RGBAColor color = RGBAColor::black;
    double lineWidth = 1;
    LineStyle lineStyle = LineStyle::solid;
    SymbolShape symbol = SymbolShape::circle;
    double symbolSize = 5;
    bool symbolFilled = true;
    bool onRightAxis = false;  // takes effect only while the graph uses its right Y axis
    std::string legendName;    // label markup; empty: the Y column's legend text
    double offsetY = 0;

    // Settings that only some kinds read. None means unused, or the drawing's standard value. A
    // setting that does not suit the kind is kept anyway and applies if the kind changes.
    std::optional<double> offsetX;
    std::optional<Uuid> xErrorColumnID;
    std::optional<std::vector<Uuid>> boxColumns;  // order and repeats are kept
    std::optional<bool> showPoints;
    std::optional<Uuid> ternaryColumnID;
    std::optional<double> innerRadius;
    std::optional<Uuid> fillToColumnID;
    std::optional<double> fillOpacity;
    std::optional<double> barWidth;
    std::optional<std::vector<Uuid>> heatmapColumns;
    std::optional<ColorMap> colorMap;
    std::optional<double> zMin;
    std::optional<double> zMax;
    std::optional<std::int64_t> contourLevels;
    std::optional<std::string> colorBarTitle;
    std::optional<bool> pointLabels;
    std::optional<bool> labelsBelow;
    std::optional<Uuid> zColumnID;
    std::optional<bool> dropLines;
    std::optional<bool> meshLines;  // none counts as true
    std::optional<bool> colorByZ;   // none counts as true
    std::optional<Uuid> sizeColumnID;

    PlotSpec() = default;
    PlotSpec(Uuid id, Uuid worksheetID, std::optional<Uuid> xColumnID, Uuid yColumnID,
             std::optional<Uuid> errorColumnID, PlotKind kind, RGBAColor color, double lineWidth, LineStyle lineStyle,
             SymbolShape symbol, double symbolSize, bool symbolFilled, bool onRightAxis, std::string legendName,
             double offsetY);

    // A line plot with the standard style; its three identifiers are made once per run and name
    // nothing in any project. Editors show it while the plot they were opened on is gone.
    static const PlotSpec& placeholder();

    // A plot that never set these shows mesh lines and colours by Z; switching off stores false.
    bool showsMeshLines() const { return meshLines.value_or(true); }
    bool colorsByZ() const { return colorByZ.value_or(true); }
    ColorMap resolvedColorMap() const { return colorMap.value_or(ColorMap::viridis); }
    static constexpr double standardFillOpacity = 0.35;
    double resolvedFillOpacity() const { return fillOpacity.value_or(standardFillOpacity); }

    static PlotSpec fromJSON(const Json& json);
    Json toJSON() const;

    friend bool operator==(const PlotSpec&, const PlotSpec&) = default;
};

}  // namespace lumetrax
