// The default axis, new graph, 3D view and plot of the actions. Every value is written out here
// rather than taken from the model's member defaults: those serve file reading, and a change there
// must not silently change what the actions make.
#include "app/actions/DefaultFactories.hpp"

#include <utility>

namespace lumetrax {

AxisSpec defaultAxis() {
    return AxisSpec(/*title*/ "", /*autoScale*/ true, /*min*/ 0, /*max*/ 1, /*autoStep*/ true, /*step*/ 0.2,
                    /*minorCount*/ 1, /*reversed*/ false, /*logScale*/ false, /*showGrid*/ false,
                    /*ticksInward*/ true);
}

Graph defaultNewGraph(std::string name) {
    return Graph(
        Uuid::random(), std::move(name), /*title*/ "", /*showTitle*/ false, /*widthCM*/ 12,
        /*heightCM*/ 9, "Helvetica", /*fontSize*/ 12, defaultAxis(), defaultAxis(), defaultAxis(),
        /*useY2*/ false, {},
        LegendSpec(/*visible*/ true, LegendPosition::automatic, /*showFrame*/ false, std::nullopt, std::nullopt));
}

View3D defaultView3D() {
    return View3D(/*azimuth*/ -55, /*elevation*/ 25, defaultAxis(), /*aspectX*/ 1, /*aspectY*/ 1,
                  /*aspectZ*/ 0.75, /*showWalls*/ true, /*showColorBar*/ true);
}

PlotSpec defaultPlot(const Uuid& worksheetID, const std::optional<Uuid>& xColumnID, const Uuid& yColumnID,
                     PlotKind kind, const RGBAColor& color) {
    return PlotSpec(Uuid::random(), worksheetID, xColumnID, yColumnID, /*errorColumnID*/ std::nullopt, kind, color,
                    /*lineWidth*/ 1, LineStyle::solid, SymbolShape::circle, /*symbolSize*/ 5,
                    /*symbolFilled*/ true, /*onRightAxis*/ false, /*legendName*/ "", /*offsetY*/ 0);
}

}  // namespace lumetrax
