// Path: an immutable drawing path (move, line, quadratic and cubic curve, close) that drawers
// build once and hand to any drawing context; copies share the elements.
#pragma once

#include <memory>
#include <vector>

#include "app/render/base/Geometry.hpp"

namespace lumetrax {

class Path {
public:
    enum class Kind { moveTo, lineTo, quadCurveTo, curveTo, closeSubpath };

    // The points an element carries: 1 for move and line, 2 for quadratic (control, end),
    // 3 for cubic (control 1, control 2, end), none for close.
    struct Element {
        Kind kind = Kind::moveTo;
        Point points[3];

        int pointCount() const;
    };

    // Assembles a path; `build()` hands the elements over and leaves the builder empty.
    class Builder {
    public:
        Builder& move(Point p);
        Builder& addLine(Point p);
        Builder& addQuadCurve(Point control, Point end);
        Builder& addCurve(Point control1, Point control2, Point end);
        Builder& addRect(const Rect& r);
        // An ellipse inscribed in the rectangle, as four cubic arcs starting at the right edge.
        Builder& addEllipse(const Rect& r);
        Builder& closeSubpath();
        Path build();

    private:
        std::vector<Element> elements_;
    };

    Path() = default;

    // A circle of the given diameter about centre.
    static Path circle(Point centre, double diameter);

    const std::vector<Element>& elements() const;
    bool empty() const { return !elements_ || elements_->empty(); }

private:
    explicit Path(std::vector<Element> elements);

    std::shared_ptr<const std::vector<Element>> elements_;
};

}  // namespace lumetrax
