// The region of a dense polygon, followed down vertical sample lines: each line's crossings with
// the edges, sorted down the line, with the winding number summed from the top.
#include "app/render/dense/DenseFill.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lumetrax::DenseFill {

namespace {

// Sample lines per device pixel.
constexpr double linesPerCell = 4;
// More sample lines than this and they are spread wider.
constexpr double maximumLines = 1 << 18;
// A polygon with fewer edges than this many per sample line is filled as it is.
constexpr double edgesPerLine = 2;
// Nor is one whose edges cross a sample line fewer times than this on average: its outline does
// not turn back on itself (a curve over X rising crosses each line once), and cairo fills it
// exactly and soon, where sampling would blur a noisy edge.
constexpr double crossingsPerLine = 8;

struct Crossing {
    float y;
    std::int32_t winding;
};

}  // namespace

bool sample(std::span<const Point> polygon, double cellsPerUnit, const Rect& window, Path& out) {
    const std::size_t n = polygon.size();
    if (n < 3 || !std::isfinite(cellsPerUnit) || !(cellsPerUnit > 0)) return false;
    if (!std::isfinite(window.width) || !std::isfinite(window.height) || !(window.width > 0) ||
        !(window.height > 0))
        return false;
    const double left = window.minX(), right = window.maxX();
    double pitch = 1 / (linesPerCell * cellsPerUnit);
    pitch = std::max(pitch, (right - left) / maximumLines);
    const std::size_t lines = static_cast<std::size_t>(std::ceil((right - left) / pitch));
    if (static_cast<double>(n) < edgesPerLine * static_cast<double>(lines)) return false;
    for (const Point& p : polygon)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;

    // Line k stands at x = left + (k + ½) · pitch. An edge crosses the lines whose x lies in
    // [its smaller x, its larger x): a vertex shared by two edges is counted once.
    auto crossed = [&](Point a, Point b) -> std::pair<std::size_t, std::size_t> {
        const double lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
        const double first = std::max(std::ceil((lo - left) / pitch - 0.5), 0.0);
        const double end = std::min(std::ceil((hi - left) / pitch - 0.5), static_cast<double>(lines));
        if (!(first < end)) return {0, 0};
        return {static_cast<std::size_t>(first), static_cast<std::size_t>(end)};
    };
    std::vector<std::size_t> start(lines + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const auto [first, end] = crossed(polygon[i], polygon[(i + 1) % n]);
        for (std::size_t k = first; k < end; ++k) ++start[k + 1];
    }
    for (std::size_t k = 0; k < lines; ++k) start[k + 1] += start[k];
    if (static_cast<double>(start[lines]) < crossingsPerLine * static_cast<double>(lines)) return false;
    std::vector<Crossing> crossings(start[lines]);
    {
        std::vector<std::size_t> fill(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < n; ++i) {
            const Point a = polygon[i], b = polygon[(i + 1) % n];
            const auto [first, end] = crossed(a, b);
            if (first == end) continue;
            const double slope = (b.y - a.y) / (b.x - a.x);
            const std::int32_t winding = b.x > a.x ? 1 : -1;
            for (std::size_t k = first; k < end; ++k) {
                const double x = left + (static_cast<double>(k) + 0.5) * pitch;
                crossings[fill[k]++] = {static_cast<float>(a.y + (x - a.x) * slope), winding};
            }
        }
    }

    const double top = window.minY(), bottom = window.maxY();
    Path::Builder rects;
    for (std::size_t k = 0; k < lines; ++k) {
        const auto first = crossings.begin() + static_cast<std::ptrdiff_t>(start[k]);
        const auto last = crossings.begin() + static_cast<std::ptrdiff_t>(start[k + 1]);
        if (first == last) continue;
        std::sort(first, last, [](const Crossing& a, const Crossing& b) { return a.y < b.y; });
        const double x = left + static_cast<double>(k) * pitch;
        std::int32_t winding = 0;
        double from = 0;
        for (auto c = first; c != last; ++c) {
            const bool inside = winding != 0;
            winding += c->winding;
            if (!inside && winding != 0) {
                from = c->y;
            } else if (inside && winding == 0) {
                const double lo = std::max(from, top), hi = std::min<double>(c->y, bottom);
                if (lo < hi) rects.addRect({x, lo, pitch, hi - lo});
            }
        }
    }
    out = rects.build();
    return true;
}

}  // namespace lumetrax::DenseFill
