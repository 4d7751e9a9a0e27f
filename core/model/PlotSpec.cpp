// The plot placeholder and the JSON coding of plots.
#include "core/model/PlotSpec.hpp"

namespace lumetrax {

// Sets only the fields that are not kind-specific; the optional settings from offsetX on start as
// none and are assigned afterwards, as fromJSON does. The initialisers follow the declaration
// order of the members, which is the order C++ runs them in whatever is written here. Inside each
// pair of brackets the name means the parameter, so legendName is moved from the by-value argument
// and not from the member.
PlotSpec::PlotSpec(Uuid id, Uuid worksheetID, std::optional<Uuid> xColumnID, Uuid yColumnID,
                   std::optional<Uuid> errorColumnID, PlotKind kind, RGBAColor color, double lineWidth,
                   LineStyle lineStyle, SymbolShape symbol, double symbolSize, bool symbolFilled, bool onRightAxis,
                   std::string legendName, double offsetY)
    : id(id),
      worksheetID(worksheetID),
      xColumnID(xColumnID),
      yColumnID(yColumnID),
      errorColumnID(errorColumnID),
      kind(kind),
      color(color),
      lineWidth(lineWidth),
      lineStyle(lineStyle),
      symbol(symbol),
      symbolSize(symbolSize),
      symbolFilled(symbolFilled),
      onRightAxis(onRightAxis),
      legendName(std::move(legendName)),
      offsetY(offsetY) {}

// The plot is built on the first call and lives until the program ends, so the reference may be
// kept. Later calls return the same object with the same identifiers, and it is const: an editor
// that wants to change it must work on a copy.
const PlotSpec& PlotSpec::placeholder() {
    // The style values repeat the member defaults in the header (black, width 1, solid, circle of
    // size 5, filled). They are written out here, so changing a default there leaves the
    // placeholder as it is.
    static const PlotSpec plot(Uuid::random(), Uuid::random(), std::nullopt, Uuid::random(), std::nullopt,
                               PlotKind::line, RGBAColor::black, 1, LineStyle::solid, SymbolShape::circle, 5, true,
                               false, "", 0);
    return plot;
}

// Reads in two steps: the constructor takes the fields that are not kind-specific, then the
// kind-specific ones are assigned by name. C++ leaves open the order in which constructor
// arguments are evaluated, so these look-ups must not depend on one another. A new field needs a
// line here and one in toJSON under the same key; the defaulted comparison picks it up by itself.
PlotSpec PlotSpec::fromJSON(const Json& json) {
    using namespace Coding;
    PlotSpec p(required<Uuid>(json, "id"), required<Uuid>(json, "worksheetID"), optional<Uuid>(json, "xColumnID"),
               required<Uuid>(json, "yColumnID"), optional<Uuid>(json, "errorColumnID"),
               required<PlotKind>(json, "kind"), required<RGBAColor>(json, "color"),
               required<double>(json, "lineWidth"), required<LineStyle>(json, "lineStyle"),
               required<SymbolShape>(json, "symbol"), required<double>(json, "symbolSize"),
               required<bool>(json, "symbolFilled"), required<bool>(json, "onRightAxis"),
               required<std::string>(json, "legendName"), required<double>(json, "offsetY"));
    // No setting is checked against the plot's kind, so a line plot may carry zMin or boxColumns
    // and keeps them through loading and saving.
    p.offsetX = optional<double>(json, "offsetX");
    p.xErrorColumnID = optional<Uuid>(json, "xErrorColumnID");
    p.boxColumns = optional<std::vector<Uuid>>(json, "boxColumns");
    p.showPoints = optional<bool>(json, "showPoints");
    p.ternaryColumnID = optional<Uuid>(json, "ternaryColumnID");
    p.innerRadius = optional<double>(json, "innerRadius");
    p.fillToColumnID = optional<Uuid>(json, "fillToColumnID");
    p.fillOpacity = optional<double>(json, "fillOpacity");
    p.barWidth = optional<double>(json, "barWidth");
    p.heatmapColumns = optional<std::vector<Uuid>>(json, "heatmapColumns");
    p.colorMap = optional<ColorMap>(json, "colorMap");
    p.zMin = optional<double>(json, "zMin");
    p.zMax = optional<double>(json, "zMax");
    p.contourLevels = optional<std::int64_t>(json, "contourLevels");
    p.colorBarTitle = optional<std::string>(json, "colorBarTitle");
    p.pointLabels = optional<bool>(json, "pointLabels");
    p.labelsBelow = optional<bool>(json, "labelsBelow");
    p.zColumnID = optional<Uuid>(json, "zColumnID");
    p.dropLines = optional<bool>(json, "dropLines");
    // None is kept as none here; showsMeshLines() and colorsByZ() turn it into true only when
    // asked.
    p.meshLines = optional<bool>(json, "meshLines");
    p.colorByZ = optional<bool>(json, "colorByZ");
    p.sizeColumnID = optional<Uuid>(json, "sizeColumnID");
    return p;
}

Json PlotSpec::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "id", id);
    put(json, "worksheetID", worksheetID);
    putOptional(json, "xColumnID", xColumnID);
    put(json, "yColumnID", yColumnID);
    putOptional(json, "errorColumnID", errorColumnID);
    put(json, "kind", kind);
    put(json, "color", color);
    put(json, "lineWidth", lineWidth);
    put(json, "lineStyle", lineStyle);
    put(json, "symbol", symbol);
    put(json, "symbolSize", symbolSize);
    put(json, "symbolFilled", symbolFilled);
    put(json, "onRightAxis", onRightAxis);
    put(json, "legendName", legendName);
    put(json, "offsetY", offsetY);
    putOptional(json, "offsetX", offsetX);
    putOptional(json, "xErrorColumnID", xErrorColumnID);
    putOptional(json, "boxColumns", boxColumns);
    putOptional(json, "showPoints", showPoints);
    putOptional(json, "ternaryColumnID", ternaryColumnID);
    putOptional(json, "innerRadius", innerRadius);
    putOptional(json, "fillToColumnID", fillToColumnID);
    // Passes the stored optional, not resolvedFillOpacity(), so a plot that never set an opacity
    // doesn't get 0.35 fixed into its file and goes on following the standard value. The same
    // holds for colorMap, meshLines and colorByZ below.
    putOptional(json, "fillOpacity", fillOpacity);
    putOptional(json, "barWidth", barWidth);
    putOptional(json, "heatmapColumns", heatmapColumns);
    putOptional(json, "colorMap", colorMap);
    putOptional(json, "zMin", zMin);
    putOptional(json, "zMax", zMax);
    putOptional(json, "contourLevels", contourLevels);
    putOptional(json, "colorBarTitle", colorBarTitle);
    putOptional(json, "pointLabels", pointLabels);
    putOptional(json, "labelsBelow", labelsBelow);
    putOptional(json, "zColumnID", zColumnID);
    putOptional(json, "dropLines", dropLines);
    putOptional(json, "meshLines", meshLines);
    putOptional(json, "colorByZ", colorByZ);
    putOptional(json, "sizeColumnID", sizeColumnID);
    return json;
}

}  // namespace lumetrax
