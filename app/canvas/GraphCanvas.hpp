// GraphCanvas: the interactive view of one graph page in the detail area. GraphCanvasView is
// what the detail area hands it: the graph, the project it draws from, the highlighted element,
// the mouse tool, the range band, the baseline anchors, and the callbacks through which every
// gesture is reported. The canvas itself never edits the document; the callbacks do.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "app/state/GraphTarget.hpp"
#include "app/state/GraphTool.hpp"
#include "app/state/PointRef.hpp"
#include "core/model/Annotation.hpp"
#include "core/model/Graph.hpp"
#include "core/model/Project.hpp"

namespace lumetrax {

// A closed range of axis values, lo ... hi.
struct ClosedRange {
    double lo = 0;
    double hi = 0;
    friend bool operator==(const ClosedRange&, const ClosedRange&) = default;
};

struct GraphCanvasView {
    Graph graph;
    Project project;
    GraphTarget highlight;
    GraphTool tool = GraphTool::pointer;
    std::optional<ClosedRange> rangeOverlay;
    std::vector<double> anchors;

    // A click picked an element; the flag tells a double click.
    std::function<void(const GraphTarget& target, bool doubleClick)> onSelect;
    std::function<void(const Annotation& moved)> onAnnotationMove;
    // The legend dragged to a position in fractions of the plot area.
    std::function<void(double x, double y)> onLegendDrag;
    std::function<void(double azimuth, double elevation)> onRotate3D;
    // New X, Y and right-Y ranges; an axis without a range keeps its own.
    std::function<void(std::optional<ClosedRange> x, std::optional<ClosedRange> y, std::optional<ClosedRange> y2)>
        onSetRanges;
    // The X range picked with the range tool; none clears it.
    std::function<void(std::optional<ClosedRange> range)> onRange;
    std::function<void(const std::vector<PointRef>& points)> onMask;
    // A click with the anchor tool at x; `option` tells Alt held (remove the nearest anchor within
    // the tolerance instead of adding one).
    std::function<void(double x, bool option, double tolerance)> onAnchor;
};

class GraphCanvas : public QWidget {
    Q_OBJECT
public:
    explicit GraphCanvas(QWidget* parent = nullptr);

    // Takes the new inputs and callbacks and redraws.
    void setView(GraphCanvasView view);
    const GraphCanvasView& view() const { return view_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GraphCanvasView view_;
};

}  // namespace lumetrax
