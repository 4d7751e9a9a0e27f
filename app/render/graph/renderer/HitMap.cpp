// Hit testing of a drawn graph and the outline rectangles of its elements.
#include "app/render/graph/renderer/HitMap.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumetrax {

namespace {

double pointDistance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// From q to the nearest point of the segment a–b; a segment of length zero is its point a.
double segmentDistance(Point q, Point a, Point b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double length2 = dx * dx + dy * dy;
    if (length2 == 0) return pointDistance(q, a);
    // u is where q projects onto the segment, as a share of its length; the clamp keeps the
    // nearest point between the ends. With a (0, 0), b (10, 0) and q (13, 4), 130 / 100 is cut to
    // 1, so the distance is measured to b: 5.
    double u = std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / length2, 0.0, 1.0);
    return pointDistance(q, {a.x + u * dx, a.y + u * dy});
}

// An empty curve is infinitely far, so no finite tolerance reaches it.
double curveDistance(Point q, const std::vector<Point>& points) {
    if (points.empty()) return std::numeric_limits<double>::infinity();
    // The division rounds down: 7,999 points still give a stride of 1, and 10,000 give 2, so that
    // 4,999 segments are measured. The count stays below twice the limit.
    std::size_t stride = points.size() < HitMap::curveSampleLimit ? 1 : points.size() / HitMap::curveSampleLimit;
    // Starting from the first point lets a curve of a single point, which has no segment, still be
    // hit.
    double best = pointDistance(q, points.front());
    // Points after the last sample are not used.
    for (std::size_t i = stride; i < points.size(); i += stride)
        best = std::min(best, segmentDistance(q, points[i - stride], points[i]));
    return best;
}

}  // namespace

GraphTarget HitMap::hit(Point q, double tolerance) const {
    // Later annotations are drawn over earlier ones, so the search runs backwards. Their margin is
    // a fixed 2 points, whatever the tolerance.
    for (auto it = annotations.rbegin(); it != annotations.rend(); ++it)
        if (it->rect.insetBy(-2, -2).contains(q)) return target::Annotation{it->annotationID};
    if (legend && legend->contains(q)) return target::Legend{};
    if (title && title->contains(q)) return target::Title{};
    if (plotArea.insetBy(-tolerance, -tolerance).contains(q)) {
        const Curve* best = nullptr;
        double bestDistance = 0;
        for (const Curve& curve : curves) {
            double d = curveDistance(q, curve.points);
            // The strict comparison keeps the earlier curve on a tie.
            if (d <= tolerance && (!best || d < bestDistance)) {
                best = &curve;
                bestDistance = d;
            }
        }
        if (best) return target::Plot{best->plotID};
    }
    if (zAxis && zAxis->contains(q)) return target::ZAxis{};
    if (y2Axis && y2Axis->contains(q)) return target::Y2Axis{};
    if (yAxis.contains(q)) return target::YAxis{};
    if (xAxis.contains(q)) return target::XAxis{};
    return target::Page{};
}

std::optional<Rect> HitMap::rect(const GraphTarget& target) const {
    return std::visit(
        [this](const auto& t) -> std::optional<Rect> {
            using T = std::decay_t<decltype(t)>;
            // One branch per kind of target; the assertion in the last one stops compilation if a
            // kind is added without a branch here. Elements the graph lacks yield none through
            // their own optionals.
            if constexpr (std::is_same_v<T, target::Page>)
                return std::nullopt;
            else if constexpr (std::is_same_v<T, target::Title>)
                return title;
            else if constexpr (std::is_same_v<T, target::XAxis>)
                return xAxis;
            else if constexpr (std::is_same_v<T, target::YAxis>)
                return yAxis;
            else if constexpr (std::is_same_v<T, target::Y2Axis>)
                return y2Axis;
            else if constexpr (std::is_same_v<T, target::ZAxis>)
                return zAxis;
            else if constexpr (std::is_same_v<T, target::Legend>)
                return legend;
            else if constexpr (std::is_same_v<T, target::Annotation>) {
                for (const AnnotationBox& a : annotations)
                    if (a.annotationID == t.id) return a.rect;
                return std::nullopt;
            } else {
                static_assert(std::is_same_v<T, target::Plot>);
                auto curve =
                    std::find_if(curves.begin(), curves.end(), [&](const Curve& c) { return c.plotID == t.id; });
                if (curve == curves.end() || curve->points.empty()) return std::nullopt;
                double x0 = curve->points.front().x, x1 = x0, y0 = curve->points.front().y, y1 = y0;
                for (const Point& p : curve->points) {
                    x0 = std::min(x0, p.x);
                    x1 = std::max(x1, p.x);
                    y0 = std::min(y0, p.y);
                    y1 = std::max(y1, p.y);
                }
                // Growing the box first gives a single point, or a level or upright line, an area
                // to outline.
                Rect box = Rect{x0, y0, x1 - x0, y1 - y0}.insetBy(-4, -4);
                // Points may lie outside the plot. With x from 90 to 150 and a plot starting at
                // 100, the box spans 86 to 154 and the outline 96 to 154.
                Rect limit = plotArea.insetBy(-4, -4);
                double ix0 = std::max(box.minX(), limit.minX()), ix1 = std::min(box.maxX(), limit.maxX());
                double iy0 = std::max(box.minY(), limit.minY()), iy1 = std::min(box.maxY(), limit.maxY());
                // A curve wholly beyond the grown plot area has no outline; without this test its
                // width or height would be negative.
                if (ix1 < ix0 || iy1 < iy0) return std::nullopt;
                return Rect{ix0, iy0, ix1 - ix0, iy1 - iy0};
            }
        },
        target);
}

}  // namespace lumetrax
