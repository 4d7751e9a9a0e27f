// A retraced curve's repeated segments left out, the joins at the cut corners kept.
#include "app/render/dense/stroke/RetracedCurve.hpp"

#include <algorithm>
#include <cmath>

#include "app/render/dense/stroke/RetracedSegments.hpp"

namespace lumetrax::RetracedCurve {

namespace {

constexpr std::size_t fewestSegments = 2048;

}  // namespace

bool reduce(std::span<const Point> line, double cellsPerUnit, StrokeCover::Polylines& out, Path& joins) {
    const std::size_t segments = line.size() < 2 ? 0 : line.size() - 1;
    if (!std::isfinite(cellsPerUnit) || !(cellsPerUnit > 0) || segments < fewestSegments) return false;
    RetracedSegments::Seen seen(cellsPerUnit);
    StrokeCover::Polylines kept;
    std::vector<Point> corners;  // where a kept stretch ends at a corner of the line
    std::size_t dropped = 0;
    bool open = false;
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (seen.repeats(line[i - 1], line[i])) {
            ++dropped;
            if (open) corners.push_back(line[i - 1]);
            open = false;
            continue;
        }
        if (!open) {
            if (i > 1) corners.push_back(line[i - 1]);
            kept.starts.push_back(kept.points.size());
            kept.points.push_back(line[i - 1]);
            open = true;
        }
        kept.points.push_back(line[i]);
    }
    if (2 * dropped < segments) return false;
    std::sort(corners.begin(), corners.end(),
              [](const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    // An eighth of a cell from the corner: the triangle's stroke reaches that little farther than
    // the join did, and no less far but by as much.
    const double e = 0.125 / cellsPerUnit;
    Path::Builder triangles;
    for (const Point& p : corners)
        triangles.move({p.x + e, p.y})
            .addLine({p.x - 0.5 * e, p.y + 0.866 * e})
            .addLine({p.x - 0.5 * e, p.y - 0.866 * e})
            .closeSubpath();
    out = std::move(kept);
    joins = triangles.build();
    return true;
}

}  // namespace lumetrax::RetracedCurve
