// Every edge adds its winding to the first sample below it on each line it crosses, as differences
// along the lines (column by column for steep edges, row by row for flat ones), summed across and
// down a band of rows at a time; the samples inside become runs.
#include "app/render/dense/fill/FillParts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/render/base/StopCheck.hpp"
#include "core/model/OnThreads.hpp"

namespace lumetrax::DenseFill {

namespace {

constexpr double edgesPerLine = 2;
// Fewer crossings per line: the outline does not turn back on itself, and the output fills it
// exactly and soon, where sampling would blur a noisy edge.
constexpr double crossingsPerLine = 8;
constexpr double linesPerCell = 4;
constexpr double linesCounted = 1 << 18;
constexpr double mostSamples = 1 << 26;  // a larger window is followed on cells of several pixels
constexpr std::size_t bandSamples = 1 << 19;
constexpr int mostSamplesPerCellSide = 16;
constexpr std::size_t samplesPerThread = 1 << 20;
constexpr std::size_t mostThreads = 4;

// An edge's crossing of sample line k is v0 + dv · (k − first) sample rows down; row s stands s + ½ down.
struct Edge {
    double v0 = 0;
    double dv = 0;
    std::int32_t first = 0, end = 0;   // the sample lines crossed
    std::int32_t top = 0, bottom = 0;  // the sample rows its crossings may fall in, at least
    std::int32_t winding = 0;
    bool byRows = false;
};

struct Run {
    std::int32_t from, to;
};

using Wide = long double;  // no difference of two doubles overflows it

// x held to [lo, hi], as a double: rounded far quicker than long double, and exact there.
double within(Wide x, double lo, double hi) {
    return static_cast<double>(x >= lo ? (x <= hi ? x : Wide(hi)) : Wide(lo));
}

// The runs of every sample row within lines [from, to).
struct Stretch {
    static constexpr double fixedRow = 4294967296.0;  // a row in the fixed point lines step in
    static constexpr std::int64_t fixedHalfRow = std::int64_t{1} << 31;

    const std::vector<Edge>& edges;
    const std::vector<std::uint32_t>& byTop;
    std::int32_t R, S, from, to, width;
    std::int32_t bandRows;
    std::size_t kept;  // rows kept per line
    // Kept line by line, so an edge's entries on consecutive lines lie a short, even step apart;
    // `single` holds what adds to one line only.
    std::vector<std::int32_t> diff, single, lineSums, winding;
    std::vector<std::uint8_t> inside;
    std::vector<std::vector<Run>> rows;

    Stretch(const std::vector<Edge>& all, const std::vector<std::uint32_t>& order, std::int32_t perCell,
            std::int32_t samples, std::int32_t first, std::int32_t end)
        : edges(all), byTop(order), R(perCell), S(samples), from(first), to(end), width(end - first) {
        bandRows = std::max<std::int32_t>(
            R, static_cast<std::int32_t>(bandSamples / static_cast<std::size_t>(std::max(width, 1))) / R * R);
        kept = static_cast<std::size_t>(bandRows);
        diff.assign(kept * static_cast<std::size_t>(width), 0);
        single.assign(diff.size(), 0);
        lineSums.assign(kept, 0);
        winding.assign(static_cast<std::size_t>(width), 0);
        inside.assign(kept, 0);
        rows.resize(static_cast<std::size_t>(S));
    }

    void byColumns(const Edge& e, std::int32_t sb, std::int32_t se) {
        std::int32_t kA = e.first, kB = e.end;
        if (e.dv != 0) {
            double lo = (sb - 1 - e.v0) / e.dv, hi = (se + 1 - e.v0) / e.dv;
            if (lo > hi) std::swap(lo, hi);
            const double span = e.end - e.first;
            lo = std::clamp(lo, -1.0, span + 1), hi = std::clamp(hi, -1.0, span + 1);
            kA = std::max(e.first, e.first + static_cast<std::int32_t>(std::floor(lo)) - 1);
            kB = std::min(e.end, e.first + static_cast<std::int32_t>(std::ceil(hi)) + 2);
        }
        kA = std::max(kA, from), kB = std::min(kB, to);
        if (kA >= kB) return;
        // In fixed point, from the same start in every band and stretch.
        const auto start = static_cast<std::int64_t>(std::llround(e.v0 * fixedRow));
        const auto step = static_cast<std::int64_t>(std::llround(e.dv * fixedRow));
        std::int64_t v = start + step * (kA - e.first);
        std::int32_t* at = single.data() + static_cast<std::size_t>(kA - from) * kept;
        for (std::int32_t k = kA; k < kB; ++k, at += kept, v += step) {
            const std::int64_t row = std::max<std::int64_t>(((v - fixedHalfRow) >> 32) + 1, 0);
            if (row >= sb && row < se) at[row - sb] += e.winding;
        }
    }

    // The stretches of lines of consecutive rows meet: every line is counted once.
    void byRows(const Edge& e, std::int32_t sb, std::int32_t se) {
        const std::int32_t rLo = std::max(sb, e.top), rHi = std::min({se, e.bottom + 1, S});
        const std::int32_t first = std::max(e.first, from), end = std::min(e.end, to);
        if (first >= end) return;
        auto put = [&](std::int32_t r, std::int32_t kA, std::int32_t kB) {
            kA = std::max(kA, first), kB = std::min(kB, end);
            if (kA >= kB) return;
            const auto row = static_cast<std::size_t>(r - sb);
            diff[static_cast<std::size_t>(kA - from) * kept + row] += e.winding;
            if (kB < to) diff[static_cast<std::size_t>(kB - from) * kept + row] -= e.winding;
        };
        if (e.dv == 0) {
            const double u = e.v0 - 0.5;
            const std::int32_t r = u < 0 ? 0 : static_cast<std::int32_t>(std::min<double>(std::floor(u) + 1, S));
            if (r >= sb && r < se) put(r, e.first, e.end);
            return;
        }
        const bool rising = e.dv > 0;
        // Rising: the first line whose sample row is r or below; falling: one past the last such line.
        auto bound = [&](std::int32_t r) -> std::int32_t {
            if (r <= 0) return rising ? e.first : e.end;
            double q = (r - 0.5 - e.v0) / e.dv + e.first;
            q = std::clamp(q, e.first - 1.0, e.end + 1.0);
            const auto k = static_cast<std::int32_t>(rising ? std::ceil(q) : std::floor(q) + 1);
            return std::clamp(k, e.first, e.end);
        };
        std::int32_t here = bound(rLo);
        for (std::int32_t r = rLo; r < rHi; ++r) {
            const std::int32_t below = bound(r + 1);
            put(r, rising ? here : below, rising ? below : here);
            here = below;
        }
    }

    // Left early once the drawing is no longer wanted (the caller then asks).
    void sweep(const StopCheck::Shared& stop) {
        std::vector<std::uint32_t> active;
        std::size_t next = 0;
        for (std::int32_t sb = 0; sb < S && !stop.stopped(); sb += bandRows) {
            const std::int32_t se = std::min(S, sb + bandRows);
            for (; next < byTop.size() && edges[byTop[next]].top < se; ++next) {
                const Edge& e = edges[byTop[next]];
                if (e.end > from && e.first < to) active.push_back(byTop[next]);
            }
            for (std::uint32_t i : active) {
                const Edge& e = edges[i];
                if (e.byRows)
                    byRows(e, sb, se);
                else
                    byColumns(e, sb, se);
            }
            std::erase_if(active, [&](std::uint32_t i) { return edges[i].bottom < se; });

            const std::int32_t height = se - sb;
            std::fill(inside.begin(), inside.end(), 0);
            std::fill(lineSums.begin(), lineSums.end(), 0);
            std::int32_t* sums = lineSums.data();
            for (std::int32_t k = from; k < to; ++k) {
                const auto local = static_cast<std::size_t>(k - from);
                std::int32_t* column = diff.data() + local * kept;
                std::int32_t* own = single.data() + local * kept;
                std::int32_t w = winding[local];
                for (std::int32_t r = 0; r < height; ++r) {
                    w += (sums[r] += column[r]) + own[r];
                    column[r] = own[r] = 0;
                    const std::uint8_t in = w != 0;
                    if (in != inside[static_cast<std::size_t>(r)]) {
                        inside[static_cast<std::size_t>(r)] = in;
                        std::vector<Run>& row = rows[static_cast<std::size_t>(sb + r)];
                        if (in)
                            row.push_back({k, to});
                        else
                            row.back().to = k;
                    }
                }
                winding[local] = w;
            }
        }
    }
};

class Region {
public:
    Region(const Grid& grid, double left, double top, double cellsPerUnit,
           const std::function<void(const Path&)>& paint)
        : rows_(grid.rows),
          left_(left),
          top_(top),
          cellsPerUnit_(cellsPerUnit),
          rectsPerPath_(std::max<std::size_t>(grid.rectsPerPath, 1)),
          mostRects_(grid.mostRects),
          paint_(paint),
          streamed_(grid.mostRects == std::numeric_limits<std::size_t>::max()) {}

    // Row s's runs, each continuing a run of the rows above with the same ends.
    void row(std::int32_t s, std::span<const Run> runs) {
        next_.clear();
        std::size_t o = 0;
        for (const Run& run : runs) {
            while (o < open_.size() && open_[o].run.from < run.from) close(open_[o++], s);
            if (o < open_.size() && open_[o].run.from == run.from && open_[o].run.to == run.to) {
                next_.push_back(open_[o++]);
            } else {
                next_.push_back({run, s});
            }
        }
        while (o < open_.size()) close(open_[o++], s);
        open_.swap(next_);
    }

    void partial(std::int32_t j, Run cells, double share) {
        const double unit = 1 / cellsPerUnit_;
        rects_.push_back({left_ + cells.from * unit, top_ + j * unit, (cells.to - cells.from) * unit, share * unit});
    }

    bool cellRowDone(std::int32_t nextRow) {
        if (rects_.size() - pieces_.back() >= rectsPerPath_) {
            row(nextRow, {});
            cut();
        }
        return rects_.size() <= mostRects_;
    }

    bool finish(std::int32_t lastRow) {
        row(lastRow, {});
        if (rects_.size() > mostRects_) return false;
        cut();
        for (std::size_t p = 0; p + 1 < pieces_.size(); ++p) paintRects(pieces_[p], pieces_[p + 1]);
        return true;
    }

private:
    struct Open {
        Run run;
        std::int32_t from;
    };

    void close(const Open& o, std::int32_t s) {
        const double across = 1 / cellsPerUnit_, down = 1 / (rows_ * cellsPerUnit_);
        rects_.push_back(
            {left_ + o.run.from * across, top_ + o.from * down, (o.run.to - o.run.from) * across, (s - o.from) * down});
    }

    // Painted now where not held back for mostRects.
    void cut() {
        if (rects_.size() == pieces_.back()) return;
        if (!streamed_) {
            pieces_.push_back(rects_.size());
            return;
        }
        paintRects(0, rects_.size());
        rects_.clear();
    }

    void paintRects(std::size_t from, std::size_t to) {
        Path::Builder path;
        for (std::size_t r = from; r < to; ++r) path.addRect(rects_[r]);
        paint_(path.build());
    }

    int rows_;
    double left_, top_, cellsPerUnit_;
    std::size_t rectsPerPath_, mostRects_;
    const std::function<void(const Path&)>& paint_;
    bool streamed_;
    std::vector<Open> open_, next_;
    std::vector<Rect> rects_;
    std::vector<std::size_t> pieces_{0};  // where each path's rectangles start, and the last ends
};

}  // namespace

Grid pixels(double pixelsPerUnit) {
    return {.cellsPerUnit = pixelsPerUnit, .rows = 16, .rowsCrossed = true, .rectsPerPath = 1 << 16};
}

Grid printerDots(double dotsPerUnit, std::size_t edges) {
    // 8192 rectangles: some 600 kB of SVG path data (librsvg takes up to 1 MB).
    Grid g{.cellsPerUnit = dotsPerUnit, .rows = 1, .rectsPerPath = 8192};
    // A rectangle takes about the bytes of six points; a polygon of more points than an SVG
    // attribute holds is never written whole.
    if (edges < (1U << 16)) g.mostRects = edges / 6;
    return g;
}

bool fill(std::span<const Point> polygon, const Grid& grid, const Rect& window,
          const std::function<void(const Path&)>& paint) {
    const std::size_t n = polygon.size();
    const int R = grid.rows;
    double c = grid.cellsPerUnit;
    if (n < 3 || !std::isfinite(c) || !(c > 0) || R < 1 || R > mostSamplesPerCellSide) return false;
    const double windowLeft = window.minX(), windowRight = window.maxX();
    const double windowTop = window.minY(), windowBottom = window.maxY();
    if (!std::isfinite(windowLeft) || !std::isfinite(windowRight) || !std::isfinite(windowTop) ||
        !std::isfinite(windowBottom) || !(windowRight > windowLeft) || !(windowBottom > windowTop))
        return false;

    // Whether sampling pays, counted on lines `pitch` apart across the window (and rows down it);
    // what the polygon reaches is found on the way.
    double minX = polygon[0].x, maxX = minX, minY = polygon[0].y, maxY = minY;
    {
        const double pitch = std::max(1 / (linesPerCell * c), (windowRight - windowLeft) / linesCounted);
        const double lines = std::ceil((windowRight - windowLeft) / pitch);
        if (static_cast<double>(n) < edgesPerLine * lines) return false;
        const double rowPitch = std::max(1 / (linesPerCell * c), (windowBottom - windowTop) / linesCounted);
        const double rows = std::ceil((windowBottom - windowTop) / rowPitch);
        double crossings = 0, rowCrossings = 0;
        for (std::size_t i = 0; i < n; ++i) {
            StopCheck::at(i, StopCheck::values);
            const Point a = polygon[i], b = polygon[(i + 1) % n];
            if (!std::isfinite(a.x) || !std::isfinite(a.y)) return false;
            minX = std::min(minX, a.x), maxX = std::max(maxX, a.x);
            minY = std::min(minY, a.y), maxY = std::max(maxY, a.y);
            const double lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
            const double first = std::max(std::ceil((lo - windowLeft) / pitch - 0.5), 0.0);
            const double end = std::min(std::ceil((hi - windowLeft) / pitch - 0.5), lines);
            if (first < end) crossings += end - first;
            const double top = std::max(std::min(a.y, b.y), windowTop),
                         bottom = std::min(std::max(a.y, b.y), windowBottom);
            if (top < bottom) rowCrossings += (bottom - top) / rowPitch;
        }
        if (crossings < crossingsPerLine * lines) return false;
        if (grid.rowsCrossed && rowCrossings < crossingsPerLine * rows) return false;
    }

    // Cells on multiples of a cell (the device's pixels), over what the polygon reaches of the window.
    const double x0 = std::max(windowLeft, minX), x1 = std::min(windowRight, maxX);
    const double y0 = std::max(windowTop, minY), y1 = std::min(windowBottom, maxY);
    if (!(x0 < x1 && y0 < y1)) return true;  // nothing of it can be seen
    double across = 0, down = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        across = std::ceil(x1 * c) - std::floor(x0 * c);
        down = std::ceil(y1 * c) - std::floor(y0 * c);
        const double samples = across * down * R;
        if (samples <= mostSamples) break;
        c /= std::ceil(std::sqrt(samples / mostSamples));
    }
    if (!(across >= 1 && down >= 1 && across * down * R <= mostSamples)) return false;
    const double left = std::floor(x0 * c) / c, top = std::floor(y0 * c) / c;
    const auto W = static_cast<std::int32_t>(across), H = static_cast<std::int32_t>(down);
    const std::int32_t S = R * H;
    const double Rc = R * c;

    // Each edge cut into the part crossing lines above the grid and the part within it.
    std::vector<Edge> edges;
    edges.reserve(n);
    auto push = [&](std::int32_t first, std::int32_t end, Wide v0, Wide v1, std::int32_t winding) {
        if (first >= end) return;
        Edge e;
        e.first = first, e.end = end, e.winding = winding;
        v0 = std::clamp<Wide>(v0, -2, S + 2), v1 = std::clamp<Wide>(v1, -2, S + 2);
        e.v0 = static_cast<double>(v0);
        e.dv = end - first > 1 ? static_cast<double>((v1 - v0) / (end - 1 - first)) : 0;
        // Row s + φ lies below crossing v when s ≥ ⌊v − φ⌋ + 1; a row of margin against rounding.
        const Wide lo = std::min(v0, v1), hi = std::max(v0, v1);
        e.top = static_cast<std::int32_t>(std::max(std::floor(within(lo, -1, S)) - 1, 0.0));
        e.bottom = static_cast<std::int32_t>(std::min(std::floor(within(hi, -1, S)) + 2, S - 1.0));
        e.byRows = 4 * static_cast<std::int64_t>(e.bottom - e.top + 1) < e.end - e.first;
        edges.push_back(e);
    };
    for (std::size_t i = 0; i < n; ++i) {
        StopCheck::at(i, StopCheck::values);
        const Point a = polygon[i], b = polygon[(i + 1) % n];
        if (a.x == b.x) continue;
        const Wide lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
        const double kFirst = std::ceil(within((lo - left) * c - 0.5L, 0, W));
        const double kEnd = std::ceil(within((hi - left) * c - 0.5L, 0, W));
        if (!(kFirst < kEnd)) continue;
        const std::int32_t winding = b.x > a.x ? 1 : -1;
        const Wide slope = (Wide(b.y) - a.y) / (Wide(b.x) - a.x);
        auto crossing = [&](Wide k) { return ((Wide(a.y) - top) + (left + (k + 0.5L) / c - a.x) * slope) * Rc; };
        auto lineAt = [&](Wide v) { return ((v / Rc - (Wide(a.y) - top)) / slope + a.x - left) * c - 0.5L; };
        const auto first = static_cast<std::int32_t>(kFirst), end = static_cast<std::int32_t>(kEnd);
        // The lines [from, to) where it crosses within the grid.
        double from = kFirst, to = kEnd;
        bool aboveFirst = false;
        if (slope == 0) {
            const Wide v = crossing(kFirst);
            if (v < 0) from = to = kEnd, aboveFirst = true;
            if (v >= S) from = to = kEnd;
        } else if (slope > 0) {
            from = std::ceil(within(lineAt(0), kFirst, kEnd));
            to = std::ceil(within(lineAt(S), from, kEnd));
            aboveFirst = true;
        } else {
            from = std::min(std::floor(within(lineAt(S), kFirst - 1, kEnd)) + 1, kEnd);
            to = std::min(std::floor(within(lineAt(0), from - 1, kEnd)) + 1, kEnd);
        }
        const auto f = static_cast<std::int32_t>(from), t = static_cast<std::int32_t>(to);
        if (aboveFirst)
            push(first, f, -1, -1, winding);
        else
            push(t, end, -1, -1, winding);
        if (f < t) push(f, t, crossing(from), crossing(to - 1), winding);
    }

    std::vector<std::uint32_t> byTop(edges.size());
    {
        std::vector<std::size_t> at(static_cast<std::size_t>(S) + 1, 0);
        for (const Edge& e : edges) ++at[static_cast<std::size_t>(e.top) + 1];
        for (std::size_t r = 0; r < static_cast<std::size_t>(S); ++r) at[r + 1] += at[r];
        for (std::size_t i = 0; i < edges.size(); ++i)
            byTop[at[static_cast<std::size_t>(edges[i].top)]++] = static_cast<std::uint32_t>(i);
    }

    const std::size_t parts =
        std::min(threadsFor(static_cast<std::size_t>(W) * static_cast<std::size_t>(S), samplesPerThread, mostThreads),
                 static_cast<std::size_t>(W));
    std::vector<std::vector<std::vector<Run>>> partRuns(parts);
    const StopCheck::Shared stop;
    onThreads(parts, [&](std::size_t p) {
        const auto from = static_cast<std::int32_t>(static_cast<std::size_t>(W) * p / parts);
        const auto to = static_cast<std::int32_t>(static_cast<std::size_t>(W) * (p + 1) / parts);
        Stretch stretch(edges, byTop, R, S, from, to);
        stretch.sweep(stop);
        partRuns[p] = std::move(stretch.rows);
    });
    TaskControl::check();

    Region region(grid, left, top, c, paint);
    std::vector<Run> runs, full;
    std::vector<std::size_t> runStart(static_cast<std::size_t>(R) + 1);
    std::vector<std::int32_t> cover(static_cast<std::size_t>(W)), edgeCount(static_cast<std::size_t>(W) + 1, 0);
    for (std::int32_t s = 0; s < S; s += R) {
        StopCheck::at(static_cast<std::size_t>(s / R), StopCheck::paints);
        runs.clear();
        for (std::int32_t sub = 0; sub < R; ++sub) {
            const std::size_t rowAt = runStart[static_cast<std::size_t>(sub)] = runs.size();
            for (const std::vector<std::vector<Run>>& part : partRuns)
                for (const Run& r : part[static_cast<std::size_t>(s + sub)]) {
                    if (runs.size() > rowAt && runs.back().to == r.from)
                        runs.back().to = r.to;
                    else
                        runs.push_back(r);
                }
        }
        runStart[static_cast<std::size_t>(R)] = runs.size();
        const std::int32_t cellRow = s / R;

        // Many runs: one rectangle per stretch of cells of equal cover may be fewer.
        bool byCover = false;
        if (runs.size() >= 16) {
            for (const Run& r : runs) {
                ++edgeCount[static_cast<std::size_t>(r.from)];
                --edgeCount[static_cast<std::size_t>(r.to)];
            }
            std::size_t stretches = 0;
            for (std::int32_t i = 0, v = 0; i < W; ++i) {
                const std::int32_t previous = v;
                v += std::exchange(edgeCount[static_cast<std::size_t>(i)], 0);
                cover[static_cast<std::size_t>(i)] = v;
                if (v != 0 && v != previous) ++stretches;
            }
            edgeCount[static_cast<std::size_t>(W)] = 0;
            byCover = 2 * stretches < runs.size();
        }
        if (!byCover) {
            for (std::int32_t sub = 0; sub < R; ++sub) {
                const std::size_t from = runStart[static_cast<std::size_t>(sub)];
                region.row(s + sub, std::span(runs).subspan(from, runStart[static_cast<std::size_t>(sub) + 1] - from));
            }
        } else {
            full.clear();
            for (std::int32_t i = 0; i < W;) {
                const std::int32_t v = cover[static_cast<std::size_t>(i)];
                std::int32_t j = i + 1;
                while (j < W && cover[static_cast<std::size_t>(j)] == v) ++j;
                if (v == R)
                    full.push_back({i, j});
                else if (v > 0)
                    region.partial(cellRow, {i, j}, static_cast<double>(v) / R);
                i = j;
            }
            for (std::int32_t sub = 0; sub < R; ++sub) region.row(s + sub, full);
        }
        if (!region.cellRowDone(s + R)) return false;
    }
    return region.finish(S);
}

}  // namespace lumetrax::DenseFill
