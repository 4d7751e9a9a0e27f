// Annotations made and moved from the graph page: a new text, arrow or guide line placed within
// the data as far as the plot shows it (else in the middle of what it shows), so that it is
// visible at once, and the replacement of a dragged annotation.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <QString>

#include "app/localization/L10n.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// The smallest and largest of the values seen; 0 ... 1 when none was.
struct Extent {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();

    void add(double v) {
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    bool empty() const { return lo > hi; }
    double min() const { return empty() ? 0.0 : lo; }
    double max() const { return empty() ? 1.0 : hi; }

    // The part of the range the axis shows; all the axis shows where that is none of it (a view
    // zoomed elsewhere, categories drawn at 1, 2, 3 … whatever the worksheet's X column holds),
    // or where there is no range and the axis does not show all of 0 … 1 (an axis without a plot
    // beside one with).
    Extent within(const ResolvedAxis& axis) const {
        const double a = std::min(axis.lo, axis.hi), b = std::max(axis.lo, axis.hi);
        if (empty()) return a <= 0 && 1 <= b ? *this : Extent{a, b};
        Extent out{std::max(lo, a), std::min(hi, b)};
        if (!(out.lo <= out.hi)) out = Extent{a, b};
        return out;
    }
};

// A value the axis shows: one inside the axis' break goes to the break's lower end.
double shown(double v, const ResolvedAxis& axis) {
    if (axis.breakRange && axis.breakRange->lower < v && v < axis.breakRange->upper) return axis.breakRange->lower;
    return v;
}

}  // namespace

void AppState::addAnnotation(AnnotationKind kind) {
    const std::optional<Uuid> graphID = activeGraphID();
    if (!graphID) return;
    const auto index = project_.graphIndex(*graphID);
    if (!index) return;
    Graph graph = project_.graphs[*index];

    // Right-axis plots are scaled apart only while the graph shows its right axis.
    Extent xs, ys;
    for (const PlotSpec& plot : graph.plots) {
        if (graph.useY2 && plot.onRightAxis) continue;
        const Series series = project_.series(plot.worksheetID, plot.xColumnID, plot.yColumnID, plot.errorColumnID,
                                              plot.xErrorColumnID, false);
        for (double x : series.x) xs.add(x);
        for (double y : series.y) ys.add(y + plot.offsetY);
    }
    // Within what the plot shows, so that the new annotation is seen at once.
    const std::optional<PlotRenderer::Window> window = PlotRenderer(graph, PlotRenderer::borrowed(project_)).window();
    if (window) {
        xs = xs.within(window->x);
        ys = ys.within(window->y);
    }
    auto x = [&](double v) { return window ? shown(v, window->x) : v; };
    auto y = [&](double v) { return window ? shown(v, window->y) : v; };
    const double xmin = xs.min(), xmax = xs.max(), ymin = ys.min(), ymax = ys.max();
    const double xmid = x((xmin + xmax) / 2), ymid = y((ymin + ymax) / 2);

    Annotation note(Uuid::random(), kind, xmid, ymid, 0, 0, "", RGBAColor::black, 1, LineStyle::solid, 1);
    switch (kind) {
        case AnnotationKind::text:
            note.text = L10n::text(QStringLiteral("Text"), language_.resolved()).toStdString();
            break;
        case AnnotationKind::arrow:
            // Tail in the upper left of the data, head at its centre.
            note.x = x(xmin + 0.3 * (xmax - xmin));
            note.y = y(ymin + 0.75 * (ymax - ymin));
            note.x2 = xmid;
            note.y2 = ymid;
            break;
        case AnnotationKind::verticalLine:
        case AnnotationKind::horizontalLine:
            note.lineStyle = LineStyle::dash;
            break;
    }
    const Uuid noteID = note.id;
    if (!graph.annotations) graph.annotations.emplace();
    graph.annotations->push_back(std::move(note));
    updateProject([&](Project& p) { p.graphs[*index] = std::move(graph); });

    setSelection(sidebar::Graph{*graphID});
    setGraphTarget(target::Annotation{noteID});
    setShowInspector(true);
    setIsDirty(true);
}

void AppState::moveAnnotation(const Uuid& graphID, const Annotation& annotation) {
    const EditingBinding<Graph> binding = graphBinding(graphID);
    Graph graph = binding.get();
    if (!graph.annotations) return;
    auto& notes = *graph.annotations;
    const auto found =
        std::find_if(notes.begin(), notes.end(), [&](const Annotation& a) { return a.id == annotation.id; });
    if (found == notes.end()) return;
    *found = annotation;
    binding.set(graph);
}

}  // namespace lumetrax
