// GraphTarget: the element of the active graph that the graph inspector edits and a click on
// the canvas picks: a plot or annotation by UUID, or the page, title, an axis or the legend.
// Equal when the case is equal and, for plots and annotations, the UUIDs too.
#pragma once

#include <variant>

#include "app/state/VariantCase.hpp"

namespace lumetrax {

namespace target {
struct PlotTag;
struct AnnotationTag;
struct PageTag;
struct TitleTag;
struct XAxisTag;
struct YAxisTag;
struct Y2AxisTag;
struct LegendTag;
struct ZAxisTag;
using Plot = IdCase<PlotTag>;
using Annotation = IdCase<AnnotationTag>;
using Page = UnitCase<PageTag>;
using Title = UnitCase<TitleTag>;
using XAxis = UnitCase<XAxisTag>;
using YAxis = UnitCase<YAxisTag>;
using Y2Axis = UnitCase<Y2AxisTag>;
using Legend = UnitCase<LegendTag>;
using ZAxis = UnitCase<ZAxisTag>;
}  // namespace target

// A default-constructed value is the first case; the state starts from target::Page{}.
using GraphTarget = std::variant<target::Plot, target::Annotation, target::Page, target::Title, target::XAxis,
                                 target::YAxis, target::Y2Axis, target::Legend, target::ZAxis>;

}  // namespace lumetrax
