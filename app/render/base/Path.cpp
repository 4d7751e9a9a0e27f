// The immutable path and its builder.
#include "app/render/base/Path.hpp"

#include <utility>

namespace lumetrax {

// Builder calls append elements in order, and build() moves them into a constant vector held by
// shared pointer, so a finished path cannot change and copying one copies no elements. Rectangles,
// ellipses and circles are reduced to the same moves, lines, cubic curves and closes. Of an
// element's three points only the first pointCount() carry data; the others stay (0, 0).
int Path::Element::pointCount() const {
    switch (kind) {
        case Kind::moveTo:
        case Kind::lineTo:
            return 1;
        case Kind::quadCurveTo:
            return 2;
        case Kind::curveTo:
            return 3;
        case Kind::closeSubpath:
            return 0;
    }
    return 0;
}

Path::Path(std::vector<Element> elements)
    : elements_(std::make_shared<const std::vector<Element>>(std::move(elements))) {}

const std::vector<Path::Element>& Path::elements() const {
    // A default-constructed path has no vector; the static one gives the returned reference
    // something lasting to refer to.
    static const std::vector<Element> none;
    return elements_ ? *elements_ : none;
}

Path::Builder& Path::Builder::move(Point p) {
    elements_.push_back({Kind::moveTo, {p}});
    return *this;
}

Path::Builder& Path::Builder::addLine(Point p) {
    elements_.push_back({Kind::lineTo, {p}});
    return *this;
}

Path::Builder& Path::Builder::addQuadCurve(Point control, Point end) {
    elements_.push_back({Kind::quadCurveTo, {control, end}});
    return *this;
}

Path::Builder& Path::Builder::addCurve(Point control1, Point control2, Point end) {
    elements_.push_back({Kind::curveTo, {control1, control2, end}});
    return *this;
}

Path::Builder& Path::Builder::addRect(const Rect& r) {
    move({r.minX(), r.minY()});
    addLine({r.maxX(), r.minY()});
    addLine({r.maxX(), r.maxY()});
    addLine({r.minX(), r.maxY()});
    // The close draws the fourth edge, so a stroke gets a join at the first corner instead of two
    // caps.
    return closeSubpath();
}

Path Path::circle(Point centre, double diameter) {
    return Builder().addEllipse({centre.x - diameter / 2, centre.y - diameter / 2, diameter, diameter}).build();
}

Path::Builder& Path::Builder::addEllipse(const Rect& r) {
    // Four cubic quarter arcs; 0.5523 is the usual control-point factor 4(√2 − 1)/3.
    constexpr double k = 0.55228474983079334;
    double cx = r.midX(), cy = r.midY();
    double rx = (r.maxX() - r.minX()) / 2, ry = (r.maxY() - r.minY()) / 2;
    move({cx + rx, cy});
    // For centre (0, 0) and radii 1, this arc leaves (1, 0) with controls (1, 0.552) and (0.552,
    // 1) and ends at (0, 1): clockwise on the y-down page.
    addCurve({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
    addCurve({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
    addCurve({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
    addCurve({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
    return closeSubpath();
}

Path::Builder& Path::Builder::closeSubpath() {
    elements_.push_back({Kind::closeSubpath, {}});
    return *this;
}

Path Path::Builder::build() {
    Path path(std::move(elements_));
    // A moved-from vector has unspecified contents; clearing it lets the builder start another
    // path.
    elements_.clear();
    return path;
}

}  // namespace lumetrax
