// Value labels: decimals and the stacking scan over a uniform grid of placed rectangles.
#include "app/render/ValueLabels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace lumetrax::ValueLabels {

namespace {

constexpr int maxMoves = 6;
// Labels stacked one height apart touch exactly; rounding must not make them overlap.
constexpr double touching = 1e-9;

bool overlaps(const Rect& a, const Rect& b) {
    return std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX()) > touching &&
           std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY()) > touching;
}

// Placed rectangles filed under every grid cell they reach. A rectangle reaching very many cells
// (far larger than the usual label) is kept in a list of its own, tested every time.
class RectIndex {
public:
    RectIndex(double cellWidth, double cellHeight) : cw_(cellWidth), ch_(cellHeight) {}

    bool hits(const Rect& r) const {
        for (std::size_t k : large_)
            if (overlaps(rects_[k], r)) return true;
        const Span s = span(r);
        if (s.cells() > maxCells) {
            for (const Rect& placed : rects_)
                if (overlaps(placed, r)) return true;
            return false;
        }
        for (std::int64_t cx = s.x0; cx <= s.x1; ++cx)
            for (std::int64_t cy = s.y0; cy <= s.y1; ++cy) {
                auto found = cells_.find(key(cx, cy));
                if (found == cells_.end()) continue;
                for (std::uint32_t k : found->second)
                    if (overlaps(rects_[k], r)) return true;
            }
        return false;
    }

    void add(const Rect& r) {
        const auto k = static_cast<std::uint32_t>(rects_.size());
        rects_.push_back(r);
        const Span s = span(r);
        if (s.cells() > maxCells) {
            large_.push_back(k);
            return;
        }
        for (std::int64_t cx = s.x0; cx <= s.x1; ++cx)
            for (std::int64_t cy = s.y0; cy <= s.y1; ++cy) cells_[key(cx, cy)].push_back(k);
    }

private:
    static constexpr std::int64_t maxCells = 64;

    struct Span {
        std::int64_t x0, x1, y0, y1;
        std::int64_t cells() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
    };

    static std::int64_t cell(double v, double size) {
        // Far-off coordinates share the outermost cells; that costs only comparisons.
        return static_cast<std::int64_t>(std::clamp(std::floor(v / size), -1e9, 1e9));
    }
    Span span(const Rect& r) const {
        return {cell(r.minX(), cw_), cell(r.maxX(), cw_), cell(r.minY(), ch_), cell(r.maxY(), ch_)};
    }
    static std::uint64_t key(std::int64_t cx, std::int64_t cy) {
        return (static_cast<std::uint64_t>(cx) << 32) ^ static_cast<std::uint64_t>(cy & 0xffffffff);
    }

    double cw_, ch_;
    std::vector<Rect> rects_;
    std::vector<std::uint32_t> large_;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
};

bool usable(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

}  // namespace

int decimals(double span) {
    if (!(span > 0)) return 2;
    const double d = 3 - std::floor(std::log10(span));
    return static_cast<int>(std::clamp(d, 0.0, 4.0));
}

Rect box(const Label& label, double y, double sign) {
    const double w = label.size.width, h = label.size.height;
    return {label.at.x - w / 2 - 1, sign > 0 ? y : y - h, w + 2, h};
}

std::vector<double> place(std::span<const Label> labels, double sign, double offset) {
    std::vector<double> ys;
    ys.reserve(labels.size());
    // Cells about the size of an average label keep each look-up to a few cells.
    double width = 0, height = 0;
    for (const Label& label : labels) {
        width += std::abs(label.size.width) + 2;
        height += std::abs(label.size.height);
    }
    const double count = std::max<double>(1, static_cast<double>(labels.size()));
    const double cw = std::isfinite(width) && width > 0 ? width / count : 1;
    const double ch = std::isfinite(height) && height > 0 ? height / count : 1;
    RectIndex placed(cw, ch);

    for (const Label& label : labels) {
        double y = label.at.y + sign * offset;
        Rect candidate = box(label, y, sign);
        if (usable(candidate)) {
            for (int move = 0; move < maxMoves && placed.hits(candidate); ++move) {
                y += sign * label.size.height;
                candidate = box(label, y, sign);
            }
            placed.add(candidate);
        }
        ys.push_back(y);
    }
    return ys;
}

}  // namespace lumetrax::ValueLabels
