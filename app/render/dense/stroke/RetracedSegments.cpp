// Repeated segments of a stroke, found by their rounded end points in a hash set and left out.
#include "app/render/dense/stroke/RetracedSegments.hpp"

#include "app/render/base/StopCheck.hpp"
#include <cmath>

namespace lumetrax::RetracedSegments {

namespace {

// Below this many segments a path is drawn as it is: cairo strokes it soon enough.
constexpr std::size_t minimumSegments = 2048;
// Unless at least this share of the segments repeats, the path is drawn as it is: what little
// it saves is not worth cutting the polylines.
constexpr double leastShare = 0.125;
// End points are compared rounded to this fraction of a device pixel.
constexpr double stepsPerCell = 16;
// Rounded coordinates beyond this are not compared: such a segment lies far off the page.
constexpr double largestStep = 2147483647.0;
// The table holds at most this many segments (16 bytes each, at most half full): 32 MB.
constexpr std::size_t mostRecorded = std::size_t{1} << 20;
// No key is ever both ends of a recorded segment: its ends would round to one point.
constexpr std::uint64_t emptyKey = ~std::uint64_t{0};

// A point's rounded coordinates as one word, 32 bits each; false where they do not fit.
bool keyOf(Point p, double scale, std::uint64_t& key) {
    const double x = std::round(p.x * scale), y = std::round(p.y * scale);
    if (!(std::abs(x) < largestStep && std::abs(y) < largestStep)) return false;
    key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(x))) << 32) |
          static_cast<std::uint32_t>(static_cast<std::int32_t>(y));
    return true;
}

std::size_t hashOf(std::uint64_t a, std::uint64_t b) {
    std::uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 29;
    return static_cast<std::size_t>(h);
}

}  // namespace

Seen::Seen(double cellsPerUnit, bool directed)
    : scale_(stepsPerCell * cellsPerUnit), directed_(directed), slots_(1 << 12, Slot{emptyKey, emptyKey}) {}

bool Seen::place(std::vector<Slot>& table, std::uint64_t a, std::uint64_t b) const {
    const std::size_t mask = table.size() - 1;
    for (std::size_t i = hashOf(a, b) & mask;; i = (i + 1) & mask) {
        Slot& slot = table[i];
        if (slot.a == emptyKey && slot.b == emptyKey) {
            slot = {a, b};
            return true;
        }
        if (slot.a == a && slot.b == b) return false;
    }
}

bool Seen::repeats(Point a, Point b) {
    std::uint64_t from = 0, to = 0;
    if (!keyOf(a, scale_, from) || !keyOf(b, scale_, to) || from == to) return false;
    if (!directed_ && to < from) std::swap(from, to);
    if (count_ >= mostRecorded) {
        // Full: only looked up.
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hashOf(from, to) & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.a == emptyKey && slot.b == emptyKey) return false;
            if (slot.a == from && slot.b == to) return true;
        }
    }
    if (2 * (count_ + 1) > slots_.size()) {
        std::vector<Slot> larger(2 * slots_.size(), Slot{emptyKey, emptyKey});
        for (const Slot& slot : slots_)
            if (!(slot.a == emptyKey && slot.b == emptyKey)) place(larger, slot.a, slot.b);
        slots_.swap(larger);
    }
    if (!place(slots_, from, to)) return true;
    ++count_;
    return false;
}

bool reduce(const StrokeCover::Polylines& lines, double cellsPerUnit, bool dashed, StrokeCover::Polylines& out) {
    if (!std::isfinite(cellsPerUnit) || !(cellsPerUnit > 0)) return false;
    const std::size_t segments = lines.segments();
    if (segments < minimumSegments) return false;
    if (dashed)
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (lines[k].size() > 2) return false;
    Seen seen(cellsPerUnit, dashed);
    StrokeCover::Polylines kept;
    std::size_t dropped = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::span<const Point> line = lines[k];
        if (line.size() < 2) {
            kept.add(line);
            continue;
        }
        bool open = false;
        for (std::size_t i = 1; i < line.size(); ++i) {
            StopCheck::at(i, StopCheck::values);
            if (seen.repeats(line[i - 1], line[i])) {
                ++dropped;
                open = false;
                continue;
            }
            if (!open) {
                kept.starts.push_back(kept.points.size());
                kept.points.push_back(line[i - 1]);
                open = true;
            }
            kept.points.push_back(line[i]);
        }
    }
    if (static_cast<double>(dropped) < leastShare * static_cast<double>(segments)) return false;
    out = std::move(kept);
    return true;
}

bool addReduced(DrawingContext& ctx, const StrokeCover::Polylines& lines, const StrokeCover::Pen& pen,
                const Color& color, double cellsPerUnit, const Rect& window) {
    StrokeCover::Polylines fewer;
    if (!reduce(lines, cellsPerUnit, !pen.dash.empty(), fewer))
        return StrokeCover::addReduced(ctx, lines, pen, color, cellsPerUnit, window);
    // What is left may still paint over itself (passes a little apart); the dashes of single
    // segments kept whole start where they did.
    if (!StrokeCover::addReduced(ctx, fewer, pen, color, cellsPerUnit, window)) StrokeCover::addTo(ctx, fewer);
    return true;
}

void add(DrawingContext& ctx, const StrokeCover::Polylines& lines, const StrokeCover::Pen& pen, const Color& color,
         double cellsPerUnit, const Rect& window) {
    if (!RetracedSegments::addReduced(ctx, lines, pen, color, cellsPerUnit, window)) StrokeCover::addTo(ctx, lines);
}

}  // namespace lumetrax::RetracedSegments
