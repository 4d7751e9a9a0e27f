// Value labels: decimals, the stacking scan over a uniform grid of placed rectangles, and the
// placement of a crowd over a bounded grid of the plot area.
#include "app/render/graph/plots/ValueLabels.hpp"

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

std::size_t stackingLimit(const Rect& area, Size label) {
    const double room = std::abs(area.width * area.height);
    const double one = (std::abs(label.width) + 2) * std::abs(label.height);
    if (!(one > 0) || !std::isfinite(room)) return maxStacked;
    const double fits = std::floor(room / one);
    if (!(fits < static_cast<double>(maxStacked))) return maxStacked;
    return static_cast<std::size_t>(fits);
}

// Placed rectangles of a crowd filed under every cell of a fixed grid they reach. The grid spans
// the area with room for the stacked positions around it, and has a bounded number of cells;
// rectangles beyond it are filed under its edge cells. Placed labels never overlap, so a cell
// holds only the few rectangles that fit into it.
struct Crowd::Index {
    static constexpr double maxCells = 1 << 16;

    double x0, y0, cw, ch;
    std::int64_t cols = 1, rows = 1;
    std::vector<std::vector<std::uint32_t>> cells;
    std::vector<Rect> rects;

    Index(const Rect& area, Size cell, double reach) {
        const Rect grid = usable(area) ? area.insetBy(-reach, -reach) : Rect{0, 0, 1, 1};
        x0 = grid.minX();
        y0 = grid.minY();
        cw = std::isfinite(cell.width) && cell.width > 0 ? cell.width : 1;
        ch = std::isfinite(cell.height) && cell.height > 0 ? cell.height : 1;
        const double w = std::max(grid.maxX() - x0, 1.0), h = std::max(grid.maxY() - y0, 1.0);
        double c = std::ceil(w / cw), r = std::ceil(h / ch);
        if (!std::isfinite(c * r) || c * r > maxCells) {
            // Coarser cells, in the same proportion, until the grid fits.
            const double f = std::sqrt(c / maxCells * r);
            cw *= f;
            ch *= f;
            c = std::min(std::ceil(w / cw), maxCells);
            r = std::min(std::ceil(h / ch), std::floor(maxCells / c));
        }
        cols = std::max<std::int64_t>(1, static_cast<std::int64_t>(c));
        rows = std::max<std::int64_t>(1, static_cast<std::int64_t>(r));
        cells.resize(static_cast<std::size_t>(cols * rows));
    }

    static std::int64_t cell(double v, double origin, double size, std::int64_t count) {
        const double k = std::floor((v - origin) / size);
        return static_cast<std::int64_t>(std::clamp(k, 0.0, static_cast<double>(count - 1)));
    }

    template <typename Visit>
    void forCells(const Rect& r, Visit visit) const {
        const std::int64_t cx0 = cell(r.minX(), x0, cw, cols), cx1 = cell(r.maxX(), x0, cw, cols);
        const std::int64_t cy0 = cell(r.minY(), y0, ch, rows), cy1 = cell(r.maxY(), y0, ch, rows);
        for (std::int64_t cy = cy0; cy <= cy1; ++cy)
            for (std::int64_t cx = cx0; cx <= cx1; ++cx)
                if (visit(static_cast<std::size_t>(cy * cols + cx))) return;
    }

    bool hits(const Rect& r) const {
        bool hit = false;
        forCells(r, [&](std::size_t c) {
            for (std::uint32_t k : cells[c])
                if (overlaps(rects[k], r)) return hit = true;
            return false;
        });
        return hit;
    }

    void add(const Rect& r) {
        const auto k = static_cast<std::uint32_t>(rects.size());
        rects.push_back(r);
        forCells(r, [&](std::size_t c) {
            cells[c].push_back(k);
            return false;
        });
    }
};

// Where a label's position can be turned down by one look-up: a grid over the points a
// position's centre can take (a point wide, half a label high), each cell holding the least
// half-width (the text's half plus the point on either side, in quarter points, rounded up) from
// which a label centred anywhere in the cell overlaps a placed one, for labels at least as high
// as the grid was made for. Gaps between placed labels narrower than the label tried count as
// covered too, so on a full area nearly every position is answered here, and only the rest goes
// to the index. Left empty where the area would need too many cells.
struct Crowd::Blocked {
    static constexpr double maxCells = 1 << 22;
    // Half-widths are kept in quarter points up to this many quarters; wider ones are not known.
    static constexpr int unknown = 255;
    static constexpr double reach = (unknown - 1) / 4.0;

    double x0 = 0, y0 = 0, cw = 1, ch = 1, height = 0, margin = touching;
    std::int64_t cols = 0, rows = 0;
    std::vector<std::uint8_t> cells;

    Blocked(const Rect& grid, double labelHeight) : height(labelHeight) {
        ch = height / 2;
        if (!usable(grid) || !(ch > 0.01) || !std::isfinite(ch)) return;
        x0 = grid.minX();
        y0 = grid.minY();
        // Enough to stay clear of rounding at these coordinates.
        margin =
            1e-6 * (1 + std::abs(grid.minX()) + std::abs(grid.maxX()) + std::abs(grid.minY()) + std::abs(grid.maxY()));
        const double c = std::ceil((grid.maxX() - x0) / cw), r = std::ceil((grid.maxY() - y0) / ch);
        if (!(c * r <= maxCells)) return;
        cols = static_cast<std::int64_t>(c);
        rows = static_cast<std::int64_t>(r);
        cells.assign(static_cast<std::size_t>(cols * rows), unknown);
    }

    // Whether a label of this half-width (at least as high as `height`) whose rectangle's centre
    // is `centre` overlaps a placed label.
    bool blocked(Point centre, double halfWidth) const {
        const double i = std::floor((centre.x - x0) / cw), j = std::floor((centre.y - y0) / ch);
        if (!(i >= 0 && j >= 0 && i < static_cast<double>(cols) && j < static_cast<double>(rows))) return false;
        const std::uint8_t need =
            cells[static_cast<std::size_t>(static_cast<std::int64_t>(j) * cols + static_cast<std::int64_t>(i))];
        return need != unknown && halfWidth * 4 > need;
    }

    void add(const Rect& r) {
        if (cells.empty() || !(r.width > 2 * margin && r.height > 2 * margin)) return;
        // Centres of rectangles at least `height` high whose span overlaps r's by more than the
        // tolerance, for every centre in the cell.
        const double top = r.minY() - height / 2 + margin, bottom = r.maxY() + height / 2 - margin;
        const double j0 = std::max(0.0, std::ceil((top - y0) / ch));
        const double j1 = std::min(static_cast<double>(rows), std::floor((bottom - y0) / ch));
        const double i0 = std::max(0.0, std::floor((r.minX() - reach - x0) / cw));
        const double i1 = std::min(static_cast<double>(cols), std::ceil((r.maxX() + reach - x0) / cw));
        for (auto i = static_cast<std::int64_t>(i0); i < static_cast<std::int64_t>(i1); ++i) {
            // A centre anywhere in [left, right) is overlapped horizontally by a half-width beyond
            // both distances (each rectangle is wider than the tolerance).
            const double left = x0 + static_cast<double>(i) * cw, right = left + cw;
            const double need = std::max({0.0, r.minX() - left, right - r.maxX()}) + margin;
            const double quarters = std::ceil(need * 4);
            if (!(quarters < unknown)) continue;
            const auto q = static_cast<std::uint8_t>(quarters);
            for (auto j = static_cast<std::int64_t>(j0); j < static_cast<std::int64_t>(j1); ++j) {
                std::uint8_t& cell = cells[static_cast<std::size_t>(j * cols + i)];
                cell = std::min(cell, q);
            }
        }
    }
};

Crowd::Crowd(const Rect& area, Size typical, double sign, double offset)
    : sign_(sign),
      offset_(offset),
      height_(std::abs(typical.height)),
      probe_(std::abs(typical.width)),
      area_(std::abs(area.width * area.height)) {
    const double reach = std::abs(offset) + (maxMoves + 1) * height_;
    const double margin = std::isfinite(reach) ? reach : 0;
    index_ = std::make_unique<Index>(area, Size{probe_ + 2, height_}, margin);
    blocked_ = std::make_unique<Blocked>(usable(area) ? area.insetBy(-margin, -margin) : Rect{}, height_);
    bounds_ = area;
}

Crowd::~Crowd() = default;

bool Crowd::mayFit(Point at) const {
    const Label probe{at, {probe_, height_}};
    double y = at.y + sign_ * offset_;
    for (int move = 0; move <= maxMoves; ++move, y += sign_ * height_) {
        const Rect candidate = box(probe, y, sign_);
        if (!usable(candidate)) return false;
        if (blocked_->blocked({at.x, candidate.midY()}, probe_ / 2 + 1)) continue;
        if (!index_->hits(candidate)) return true;
    }
    return false;
}

std::optional<double> Crowd::place(const Label& label) {
    probe_ = std::abs(label.size.width);
    // The grid of blocked centres answers for labels at least as high as it was made for.
    const bool quick = label.size.height >= height_ && label.size.width >= 0;
    const double halfWidth = std::abs(label.size.width) / 2 + 1;
    double y = label.at.y + sign_ * offset_;
    for (int move = 0; move <= maxMoves; ++move, y += sign_ * label.size.height) {
        const Rect candidate = box(label, y, sign_);
        if (!usable(candidate)) return std::nullopt;
        if (quick && blocked_->blocked({label.at.x, candidate.midY()}, halfWidth)) continue;
        if (index_->hits(candidate)) continue;
        index_->add(candidate);
        blocked_->add(candidate);
        // Only the part inside the area fills it.
        const double w = std::min(candidate.maxX(), bounds_.maxX()) - std::max(candidate.minX(), bounds_.minX());
        const double h = std::min(candidate.maxY(), bounds_.maxY()) - std::max(candidate.minY(), bounds_.minY());
        if (w > 0 && h > 0) filled_ += w * h;
        return y;
    }
    return std::nullopt;
}

bool Crowd::full() const {
    return filled_ >= area_ || index_->rects.size() >= maxStacked;
}

}  // namespace lumetrax::ValueLabels
