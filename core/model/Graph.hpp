// Graph: one graph page of a project: name, title, page size and font, the three axes, the plots
// in drawing order, the legend, and the optional decorations.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/model/Annotation.hpp"
#include "core/model/AxisSpec.hpp"
#include "core/model/Coding.hpp"
#include "core/model/Inset.hpp"
#include "core/model/LegendSpec.hpp"
#include "core/model/PlotSpec.hpp"
#include "core/model/TopAxis.hpp"
#include "core/model/Uuid.hpp"
#include "core/model/View3D.hpp"

namespace lumetrax {

struct Graph {
    Uuid id;
    std::string name;   // shown in the project tree
    std::string title;  // label markup
    bool showTitle = false;
    // Page size, stored as given: nothing limits it, zero and negative sizes included.
    double widthCM = 12;
    double heightCM = 9;
    std::string fontName = "Helvetica";  // an unknown family falls back to the system font
    double fontSize = 12;
    AxisSpec xAxis;
    AxisSpec yAxis;
    AxisSpec y2Axis;
    bool useY2 = false;           // while false, plots marked onRightAxis are scaled against yAxis
    std::vector<PlotSpec> plots;  // drawing and legend order
    LegendSpec legend;
    std::optional<bool> equalAspect;  // none counts as false
    // An empty list is a value of its own, distinct from none, and is stored as an empty array.
    std::optional<std::vector<Inset>> insets;  // later entries are drawn over earlier ones
    std::optional<TopAxis> topAxis;
    std::optional<std::vector<Annotation>> annotations;
    std::optional<Uuid> folderID;  // none: the top level of the project tree
    std::optional<View3D> view3D;  // none: View3D::standard()

    Graph() = default;
    Graph(Uuid id, std::string name, std::string title, bool showTitle, double widthCM, double heightCM,
          std::string fontName, double fontSize, AxisSpec xAxis, AxisSpec yAxis, AxisSpec y2Axis, bool useY2,
          std::vector<PlotSpec> plots, LegendSpec legend);

    // An empty graph with the standard page, axes and legend; its identifier is made once per run and
    // names no graph of any project. Shown by the canvas and editors that have no graph to show.
    static const Graph& placeholder();

    static constexpr double pointsPerCentimetre = 72.0 / 2.54;

    // Whether the 3D renderer draws it: decided by the plots, not by the presence of view3D.
    bool is3D() const;
    bool isEqualAspect() const { return equalAspect.value_or(false); }
    View3D resolvedView3D() const { return view3D.value_or(View3D::standard()); }

    static Graph fromJSON(const Json& json);
    Json toJSON() const;

    friend bool operator==(const Graph&, const Graph&) = default;
};

}  // namespace lumetrax
