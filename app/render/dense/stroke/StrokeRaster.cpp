#include "app/render/dense/stroke/StrokeRaster.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "app/render/base/Geometry.hpp"
#include "app/render/base/StopCheck.hpp"
#include "app/render/dense/CairoCopies.hpp"
#include "app/render/dense/stroke/DashedStroke.hpp"
#include "core/model/OnThreads.hpp"

namespace lumetrax::StrokeRaster {

namespace {

// Whether `target`'s device pixels are user space (no scale, a whole offset along x and, where
// `wholeY`, y).
bool onPixels(cairo_surface_t* target, bool wholeY) {
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    auto whole = [](double v) { return std::isfinite(v) && v == std::floor(v); };
    return scaleX == 1 && scaleY == 1 && whole(offsetX) && (!wholeY || whole(offsetY));
}

// cairo's current path in device space (curves flattened where `flat`) and the clip's extents.
CairoPathCopy devicePath(cairo_t* cr, bool flat, double& left, double& top, double& right, double& bottom) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_identity_matrix(cr);
    CairoPathCopy path(flat ? cairo_copy_path_flat(cr) : cairo_copy_path(cr));
    cairo_clip_extents(cr, &left, &top, &right, &bottom);
    cairo_set_matrix(cr, &m);
    return path;
}

// Fewer segments than this are stroked whole: splitting gains nothing.
constexpr std::size_t minimumSegments = 512;
// Band width in device pixels: narrow enough to cross itself little, wide enough to pay setup.
constexpr double bandWidth = 16;
// The most bands a turning subpath's segments may cross on average for the bands to pay.
constexpr std::size_t maximumBandsPerSegment = 4;

struct Run {
    std::size_t begin;
    std::size_t end;
    bool descending;
    bool turning;
};

// visit(moving, point) for each move and line of `path`, while it returns true; false where it
// does not, or where the path holds a curve or closes a subpath.
template <class Visit>
bool forPoints(const cairo_path_t& path, Visit visit) {
    for (int i = 0; i < path.num_data; i += path.data[i].header.length) {
        const cairo_path_data_type_t type = path.data[i].header.type;
        if (type != CAIRO_PATH_MOVE_TO && type != CAIRO_PATH_LINE_TO) return false;
        if (!visit(type == CAIRO_PATH_MOVE_TO, Point{path.data[i + 1].point.x, path.data[i + 1].point.y})) return false;
    }
    return true;
}

// False for curves, closed subpaths, or, unless `turning`, a subpath turning back along x.
bool readRuns(const cairo_path_t& path, bool turning, std::vector<Point>& vertices, std::vector<Run>& runs) {
    auto closeRun = [&](std::size_t begin) {
        const std::size_t end = vertices.size();
        if (end - begin < 2) {
            vertices.resize(begin);
            return true;
        }
        bool ascending = true, descending = true;
        for (std::size_t i = begin + 1; i < end; ++i) {
            if (vertices[i].x < vertices[i - 1].x) ascending = false;
            if (vertices[i].x > vertices[i - 1].x) descending = false;
        }
        if (!ascending && !descending && !turning) return false;
        runs.push_back({begin, end, !ascending && descending, !ascending && !descending});
        return true;
    };
    std::size_t begin = 0, asked = 0;
    const bool read = forPoints(path, [&](bool move, Point p) {
        StopCheck::at(asked++, StopCheck::values);
        if (move && !closeRun(begin)) return false;
        if (move) begin = vertices.size();
        vertices.push_back(p);
        return true;
    });
    return read && closeRun(begin);
}

// Lists the items under each band they reach, in their order: pairs(add) calls add(item, band) for
// each; band b's list runs from lists[starts[b]] to lists[starts[b + 1]]. False, having listed
// nothing, where that takes more than `most` entries.
template <class Pairs, class Index>
bool listByBand(std::size_t bands, std::size_t most, Pairs pairs, std::vector<std::size_t>& starts,
                std::vector<Index>& lists) {
    starts.assign(bands + 1, 0);
    pairs([&](std::size_t, std::size_t b) { ++starts[b + 1]; });
    for (std::size_t b = 0; b < bands; ++b) starts[b + 1] += starts[b];
    if (starts[bands] > most) return false;
    lists.resize(starts[bands]);
    std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
    pairs([&](std::size_t i, std::size_t b) { lists[next[b]++] = static_cast<Index>(i); });
    return true;
}

// How far beyond a vertex its cap or join reaches, in half widths.
double reachFactor(cairo_t* cr) {
    double factor = 1;
    if (cairo_get_line_join(cr) == CAIRO_LINE_JOIN_MITER) factor = std::max(factor, cairo_get_miter_limit(cr));
    if (cairo_get_line_cap(cr) == CAIRO_LINE_CAP_SQUARE) factor = std::max(factor, std::sqrt(2.0));
    return factor;
}

// Samples a pixel each way: coverage in 65 steps, a pixel's samples one byte of a mask word.
constexpr int samples = 8;
// Pixel rows a band: its mask stays in the processor's cache.
constexpr int bandPixels = 16;
constexpr int bandRows = bandPixels * samples;
// Bands are shared among threads from this many dashes on.
constexpr std::size_t dashesPerThread = 20000;
// Fewer pattern periods along the path than this, cairo strokes soon enough.
constexpr double fewestPeriods = 1024;

struct Segment {
    double ax, ay, ux, uy, length;
    double phase;      // where the pattern stands at a
    bool first, last;  // of its subpath: the dashes running off its ends have caps there
};

enum class End : std::uint8_t { butt, round, square };

class Band {
public:
    Band(std::size_t words) : words_(words), bits_(words * bandRows) {}

    void clear() { std::fill(bits_.begin(), bits_.end(), 0); }

    void set(int row, std::int64_t c0, std::int64_t c1) {
        std::uint64_t* w = bits_.data() + static_cast<std::size_t>(row) * words_;
        const std::int64_t i0 = c0 >> 6, i1 = (c1 - 1) >> 6;
        const std::uint64_t m0 = ~std::uint64_t{0} << (c0 & 63);
        const std::uint64_t m1 = ~std::uint64_t{0} >> (63 - ((c1 - 1) & 63));
        if (i0 == i1) {
            w[i0] |= m0 & m1;
            return;
        }
        w[i0] |= m0;
        for (std::int64_t i = i0 + 1; i < i1; ++i) w[i] = ~std::uint64_t{0};
        w[i1] |= m1;
    }

    // Marks in `full` (a byte a pixel, its row's `pixels` of them) the pixels of pixel row `row`
    // whose samples are all set.
    void fullPixels(int row, std::uint8_t* full, std::size_t pixels) const {
        const std::uint64_t* first = bits_.data() + static_cast<std::size_t>(row) * samples * words_;
        for (std::size_t w = 0; w < words_; ++w) {
            std::uint64_t all = ~std::uint64_t{0};
            for (int k = 0; k < samples && all; ++k) all &= first[static_cast<std::size_t>(k) * words_ + w];
            for (std::size_t k = 0; k < 8 && 8 * w + k < pixels; ++k)
                full[8 * w + k] = ((all >> (8 * k)) & 0xff) == 0xff;
        }
    }

    void coverage(int row, std::uint8_t* out, std::size_t pixels) const {
        const std::uint64_t* first = bits_.data() + static_cast<std::size_t>(row) * samples * words_;
        constexpr std::uint64_t m1 = 0x5555555555555555ull, m2 = 0x3333333333333333ull, m4 = 0x0f0f0f0f0f0f0f0full;
        for (std::size_t w = 0; w < words_; ++w) {
            std::uint64_t sum = 0;
            for (int k = 0; k < samples; ++k) {
                std::uint64_t v = first[static_cast<std::size_t>(k) * words_ + w];
                v = v - ((v >> 1) & m1);
                v = (v & m2) + ((v >> 2) & m2);
                sum += (v + (v >> 4)) & m4;  // each byte: its set samples, at most 8; summed, at most 64
            }
            if (sum == 0) continue;
            for (std::size_t k = 0; k < 8 && 8 * w + k < pixels; ++k) {
                const unsigned count = static_cast<unsigned>((sum >> (8 * k)) & 0xff);
                out[8 * w + k] = static_cast<std::uint8_t>((count * 255 + 32) >> 6);
            }
        }
    }

private:
    std::size_t words_;
    std::vector<std::uint64_t> bits_;
};

// Which pixels of a band every sample of is set already: a stroke that reaches only those adds
// nothing and is passed over. A curve going back and forth over the plot (rows in random order)
// covers each pixel with hundreds of dashes; once a band's pixels are full, what is left of it
// costs a look-up per pixel row, not the sampling of every dash. Kept as counts of pixels not yet
// full from each row's start, brought up to date every so many strokes drawn.
class Saturation {
public:
    Saturation(std::size_t pixels)
        : pixels_(pixels), full_(pixels), closed_(pixels), open_(bandPixels * (pixels + 1)), columnsOpen_(pixels + 1) {}

    void clear() {
        std::fill(open_.begin(), open_.end(), 0);
        any_ = anyClosed_ = false;
        drawn_ = 0;
    }

    // After a stroke is drawn into `band`: every `refreshAfter` strokes the counts are made anew.
    void drawn(const Band& band, int rows) {
        if (++drawn_ % refreshAfter != 0) return;
        any_ = anyClosed_ = false;
        std::fill(closed_.begin(), closed_.end(), std::uint8_t{1});
        for (int row = 0; row < rows; ++row) {
            band.fullPixels(row, full_.data(), pixels_);
            std::uint32_t* open = open_.data() + static_cast<std::size_t>(row) * (pixels_ + 1);
            open[0] = 0;
            for (std::size_t x = 0; x < pixels_; ++x) {
                open[x + 1] = open[x] + (full_[x] ? 0 : 1);
                any_ = any_ || full_[x];
                closed_[x] &= full_[x];
            }
        }
        columnsOpen_[0] = 0;
        for (std::size_t x = 0; x < pixels_; ++x) {
            columnsOpen_[x + 1] = columnsOpen_[x] + (closed_[x] ? 0 : 1);
            anyClosed_ = anyClosed_ || closed_[x];
        }
        for (int row = rows; row < bandPixels; ++row) {
            std::uint32_t* open = open_.data() + static_cast<std::size_t>(row) * (pixels_ + 1);
            for (std::size_t x = 0; x <= pixels_; ++x) open[x] = static_cast<std::uint32_t>(x);
        }
    }

    // Whether everything a stroke from a to b (band pixels: x from the mask's left, y from the
    // band's top) paints within `reach` of it lies on full pixels. Rows outside the band are not
    // asked: the band's own rows are all it paints.
    bool covers(double ax, double ay, double bx, double by, double reach) const {
        if (!any_) return false;
        const double margin = reach + 1;
        const double dy = by - ay;
        // First the columns whose every pixel of the band is full: within a curve that covers the
        // plot, nearly every stroke lies on them alone, and one look-up answers it. The band's rows
        // below the picture's last are not asked: nothing painted there is shown.
        if (anyClosed_) {
            double x0 = std::min(ax, bx), x1 = std::max(ax, bx);
            if (std::abs(dy) > 1e-9) {
                const double t0 = std::clamp((-margin - ay) / dy, 0.0, 1.0);
                const double t1 = std::clamp((bandPixels + margin - ay) / dy, 0.0, 1.0);
                const double u0 = ax + t0 * (bx - ax), u1 = ax + t1 * (bx - ax);
                x0 = std::min(u0, u1), x1 = std::max(u0, u1);
            }
            x0 -= margin, x1 += margin;
            if (!(x0 < static_cast<double>(pixels_)) || !(x1 >= 0)) return true;
            const auto from = static_cast<std::size_t>(std::max(std::floor(x0), 0.0));
            const auto to = static_cast<std::size_t>(std::min(std::ceil(x1) + 1, static_cast<double>(pixels_)));
            if (!(from < to) || columnsOpen_[to] == columnsOpen_[from]) return true;
        }
        const double top = std::min(ay, by) - margin, bottom = std::max(ay, by) + margin;
        const int first = static_cast<int>(std::max(std::floor(top), 0.0));
        const int last = static_cast<int>(std::min(std::ceil(bottom), static_cast<double>(bandPixels)));
        for (int row = first; row < last; ++row) {
            // The stretch of the line within the rows the pen can reach this row from.
            double x0 = std::min(ax, bx), x1 = std::max(ax, bx);
            if (std::abs(dy) > 1e-9) {
                const double t0 = std::clamp((row - margin - ay) / dy, 0.0, 1.0);
                const double t1 = std::clamp((row + 1 + margin - ay) / dy, 0.0, 1.0);
                const double u0 = ax + std::min(t0, t1) * (bx - ax), u1 = ax + std::max(t0, t1) * (bx - ax);
                x0 = std::min(u0, u1), x1 = std::max(u0, u1);
            }
            x0 -= margin, x1 += margin;
            if (!(x0 < static_cast<double>(pixels_)) || !(x1 >= 0)) continue;
            const auto from = static_cast<std::size_t>(std::max(std::floor(x0), 0.0));
            const auto to = static_cast<std::size_t>(std::min(std::ceil(x1) + 1, static_cast<double>(pixels_)));
            const std::uint32_t* open = open_.data() + static_cast<std::size_t>(row) * (pixels_ + 1);
            if (from < to && open[to] != open[from]) return false;
        }
        return true;
    }

private:
    static constexpr std::size_t refreshAfter = 256;
    std::size_t pixels_;
    std::vector<std::uint8_t> full_;
    std::vector<std::uint8_t> closed_;        // per pixel column: every row of the band full
    std::vector<std::uint32_t> open_;         // per pixel row, pixels + 1 counts
    std::vector<std::uint32_t> columnsOpen_;  // the columns not closed from the row's start
    bool any_ = false, anyClosed_ = false;
    std::size_t drawn_ = 0;
};

// A round end as cairo makes it: a polygon on the circle, n the fewest even for which no chord
// strays past the tolerance. A pixel-wide dot is a decagon, a tenth smaller than its disc: dots
// drawn as discs came out that much darker.
class Pen {
public:
    Pen(double r, double tolerance) {
        int n = 4;
        if (tolerance < r) {
            const double step = std::acos(1 - tolerance / r);
            n = step > 0 ? static_cast<int>(std::ceil(2 * std::numbers::pi / step)) : 4;
            n = std::max(n + n % 2, 4);
        }
        // The first quadrant's vertices; the polygon is symmetric about both axes (n even).
        for (int k = 0; 4 * k <= n; ++k) {
            const double angle = 2 * std::numbers::pi * k / n;
            ys_.push_back(r * std::sin(angle)), xs_.push_back(r * std::cos(angle));
        }
        if (n % 4 == 0) xs_.back() = 0, ys_.back() = r;
    }

    bool across(double dy, double& half) const {
        dy = std::abs(dy);
        if (!(dy < ys_.back()) && !(dy == ys_.back() && xs_.back() > 0)) return false;
        std::size_t k = 1;
        while (ys_[k] < dy) ++k;
        const double t = (dy - ys_[k - 1]) / (ys_[k] - ys_[k - 1]);
        half = xs_[k - 1] + t * (xs_[k] - xs_[k - 1]);
        return true;
    }

    double top() const { return ys_.back(); }

private:
    std::vector<double> xs_, ys_;
};

// The x interval where lo ≤ k·x + c ≤ hi; {1, 0} where there is none.
std::pair<double, double> within(double k, double c, double lo, double hi) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    if (std::abs(k) < 1e-12) return c < lo || c > hi ? std::pair{1.0, 0.0} : std::pair{-infinity, infinity};
    const double a = (lo - c) / k, b = (hi - c) / k;
    return {std::min(a, b), std::max(a, b)};
}

// Sets the samples of a dash from p, `length` along unit u, half-width r, with its ends, within
// the band's sample rows and `columns` sample columns.
void dash(Band& band, int rowFirst, std::int64_t columns, double px, double py, double ux, double uy, double length,
          double r, const Pen& pen, End start, End end) {
    const double e0 = start == End::square ? r : 0, e1 = end == End::square ? r : 0;
    const bool body = length + e0 + e1 > 0;
    const double qx = px + length * ux, qy = py + length * uy;
    double top = INFINITY, bottom = -INFINITY;
    if (body) {
        const double y0 = py - e0 * uy, y1 = py + (length + e1) * uy, across = r * std::abs(ux);
        top = std::min(y0, y1) - across, bottom = std::max(y0, y1) + across;
    }
    const double tip = pen.top();
    if (start == End::round) top = std::min(top, py - tip), bottom = std::max(bottom, py + tip);
    if (end == End::round) top = std::min(top, qy - tip), bottom = std::max(bottom, qy + tip);
    if (!(top < bottom)) return;
    const int first = std::max(rowFirst, static_cast<int>(std::ceil(top * samples - 0.5)));
    const int last = std::min(rowFirst + bandRows, static_cast<int>(std::ceil(bottom * samples - 0.5)));
    for (int j = first; j < last; ++j) {
        const double y = (j + 0.5) / samples;
        double lo = INFINITY, hi = -INFINITY;
        if (body) {
            // Along: (x − p)·u within [−e0, length + e1]; across: (x − p)·n within [−r, r], n = (−uy, ux).
            const auto [a0, a1] = within(ux, (y - py) * uy - px * ux, -e0, length + e1);
            const auto [b0, b1] = within(-uy, (y - py) * ux + px * uy, -r, r);
            const double l = std::max(a0, b0), h = std::min(a1, b1);
            if (l < h) lo = l, hi = h;
        }
        double half = 0;
        if (start == End::round && pen.across(y - py, half)) lo = std::min(lo, px - half), hi = std::max(hi, px + half);
        if (end == End::round && pen.across(y - qy, half)) lo = std::min(lo, qx - half), hi = std::max(hi, qx + half);
        if (!(lo < hi)) continue;
        const double c0 = std::max(std::ceil(lo * samples - 0.5), 0.0);
        const double c1 = std::min(std::ceil(hi * samples - 0.5), static_cast<double>(columns));
        if (c0 < c1) band.set(j - rowFirst, static_cast<std::int64_t>(c0), static_cast<std::int64_t>(c1));
    }
}

struct Stroke {
    DashedStroke::Pattern pattern;  // in the region's pixels
    double r;                       // half the width, in pixels
    Pen pen;
    End cap, join;  // join: how a dash running on over a vertex is joined
    double reach;   // how far a dash paints beyond its stretch
};

// The dashes of `s` within the band, but those wholly on full pixels; whether any was drawn.
bool dashesOf(const Segment& s, const Stroke& k, Band& band, int rowFirst, std::int64_t columns,
              const Saturation& full) {
    // Pixels of the band: the saturation's coordinates.
    const double bandTop = static_cast<double>(rowFirst) / samples;
    auto covered = [&](double lo, double hi) {
        return full.covers(s.ax + lo * s.ux, s.ay + lo * s.uy - bandTop, s.ax + hi * s.ux, s.ay + hi * s.uy - bandTop,
                           k.reach);
    };
    const double top = static_cast<double>(rowFirst) / samples - k.reach;
    const double bottom = static_cast<double>(rowFirst + bandRows) / samples + k.reach;
    double from = 0, to = s.length;
    if (std::abs(s.uy) > 1e-12) {
        double a = (top - s.ay) / s.uy, b = (bottom - s.ay) / s.uy;
        if (a > b) std::swap(a, b);
        from = std::max(from, a), to = std::min(to, b);
    } else if (s.ay < top || s.ay > bottom) {
        return false;
    }
    if (from > to || covered(from, to)) return false;
    bool drew = false;
    const double period = k.pattern.period;
    k.pattern.forDashes(std::floor((s.phase + from) / period) * period - s.phase, to, [&](double edge, double on) {
        if (edge + on < from) return;
        if (on > 0) {
            const double lo = std::max(edge, 0.0), hi = std::min(edge + on, s.length);
            if (lo < hi && !covered(lo, hi)) {
                const End start = edge < 0 && !s.first ? k.join : k.cap;
                const End end = edge + on > s.length && !s.last ? k.join : k.cap;
                drew = true;
                dash(band, rowFirst, columns, s.ax + lo * s.ux, s.ay + lo * s.uy, s.ux, s.uy, hi - lo, k.r, k.pen,
                     start, end);
            }
        } else if (edge >= 0 && (edge < s.length || (s.last && edge <= s.length)) && !covered(edge, edge)) {
            drew = true;
            dash(band, rowFirst, columns, s.ax + edge * s.ux, s.ay + edge * s.uy, s.ux, s.uy, 0, k.r, k.pen, k.cap,
                 k.cap);
        }
    });
    return drew;
}

}  // namespace

bool bands(cairo_t* cr, bool turning, bool keepPath) {
    // Band edges are pixel edges: no pixel is shared by two bands.
    if (!onPixels(cairo_get_target(cr), false)) return false;
    if (cairo_get_dash_count(cr) != 0 || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;

    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    double clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    // Copying a path of 10^6 points cannot be stopped once begun: asked just before.
    TaskControl::check();
    const CairoPathCopy path = devicePath(cr, false, clipLeft, clipTop, clipRight, clipBottom);
    if (path->status != CAIRO_STATUS_SUCCESS) return false;

    std::vector<Point> vertices;
    vertices.reserve(static_cast<std::size_t>(std::max(path->num_data, 0)) / 2);
    std::vector<Run> runs;
    if (!readRuns(*path, turning, vertices, runs)) return false;
    if (vertices.size() < runs.size() + minimumSegments) return false;

    double minX = vertices.front().x, maxX = minX, minY = vertices.front().y, maxY = minY;
    for (const Point& v : vertices) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    }
    // The pen's reach on the device, and a pixel to spare.
    double wx = cairo_get_line_width(cr), wy = 0, hx = 0, hy = cairo_get_line_width(cr);
    cairo_user_to_device_distance(cr, &wx, &wy);
    cairo_user_to_device_distance(cr, &hx, &hy);
    const double reach = 0.5 * std::max(std::hypot(wx, wy), std::hypot(hx, hy)) * reachFactor(cr) + 1;
    if (!std::isfinite(reach) || !std::isfinite(maxX - minX) || !std::isfinite(maxY - minY)) return false;
    if (maxX - minX < 2 * bandWidth) return false;

    // Bands only where something can be painted: a curve clamped far off is not walked.
    const double firstBand = std::max(std::floor(minX - reach), std::floor(clipLeft));
    const double lastEdge = std::min(std::ceil(maxX + reach), std::ceil(clipRight));
    const double top = std::max(std::floor(minY - reach), std::floor(clipTop) - 1);
    const double bottom = std::min(std::ceil(maxY + reach), std::ceil(clipBottom) + 1);
    // A clip that leaves nothing (a plot used up by text, a panel off the image): no bands.
    if (!(firstBand < lastEdge) || !(top < bottom)) {
        if (!keepPath) cairo_new_path(cr);
        return true;
    }
    // Segments of turning subpaths that can reach each band, in path order, found in one walk
    // rather than one per band.
    std::size_t bandCount = 0;
    for (double x0 = firstBand; x0 < lastEdge; x0 += bandWidth) ++bandCount;
    std::size_t turningSegments = 0;
    for (const Run& run : runs)
        if (run.turning) turningSegments += run.end - run.begin - 1;
    auto pairs = [&](auto add) {
        for (const Run& run : runs)
            for (std::size_t i = run.begin + 1; run.turning && i < run.end; ++i) {
                StopCheck::at(i, StopCheck::values);
                const double lo = std::min(vertices[i - 1].x, vertices[i].x);
                const double hi = std::max(vertices[i - 1].x, vertices[i].x);
                const double first = std::ceil((lo - reach - bandWidth - firstBand) / bandWidth) - 1;
                const double last = std::floor((hi + reach - firstBand) / bandWidth) + 1;
                if (!(last >= 0) || !(first < static_cast<double>(bandCount))) continue;
                const std::size_t k0 = first < 0 ? 0 : static_cast<std::size_t>(first);
                const std::size_t k1 = static_cast<std::size_t>(std::min(last, static_cast<double>(bandCount - 1)));
                for (std::size_t k = k0; k <= k1; ++k) {
                    const double x0 = firstBand + static_cast<double>(k) * bandWidth;
                    if (!(hi < x0 - reach || lo > x0 + bandWidth + reach)) add(i, k);
                }
            }
    };
    // Long segments (random rows) would be stroked once per band they cross: cairo's one stroke
    // costs far less.
    const bool anyTurning = turningSegments > 0;
    std::vector<std::size_t> bandStart, bandSegments;
    if (anyTurning && !listByBand(bandCount, maximumBandsPerSegment * turningSegments, pairs, bandStart, bandSegments))
        return false;

    std::size_t band = 0;
    for (double x0 = firstBand; x0 < lastEdge; x0 += bandWidth, ++band) {
        TaskControl::check();
        const double x1 = x0 + bandWidth;
        // Where a stretch is cut, its new end lies more than the reach outside the band, so its
        // cap cannot touch the band's pixels.
        const double from = x0 - reach, to = x1 + reach;
        bool any = false;
        auto startBand = [&] {
            if (any) return;
            cairo_save(cr);
            cairo_identity_matrix(cr);
            cairo_new_path(cr);
            cairo_rectangle(cr, x0, top, bandWidth, bottom - top);
            cairo_clip(cr);
            any = true;
        };
        std::size_t cursor = anyTurning ? bandStart[band] : 0;
        const std::size_t bandEnd = anyTurning ? bandStart[band + 1] : 0;
        // Many short subpaths (contour segments) are each looked at by every band.
        StopCheck::Counter asked(StopCheck::shapes);
        for (const Run& run : runs) {
            asked.step();
            if (run.turning) {
                // Stretches begin and end at vertices whose neighbouring segment lies wholly
                // outside [from, to], so neither caps nor joins beyond them reach the band.
                std::size_t previous = 0;
                for (; cursor < bandEnd && bandSegments[cursor] < run.end; ++cursor) {
                    const std::size_t i = bandSegments[cursor];
                    asked.step();
                    if (previous == 0 || i != previous + 1) {
                        startBand();
                        cairo_move_to(cr, vertices[i - 1].x, vertices[i - 1].y);
                    }
                    cairo_line_to(cr, vertices[i].x, vertices[i].y);
                    previous = i;
                }
                continue;
            }
            const auto first = vertices.cbegin() + static_cast<std::ptrdiff_t>(run.begin);
            const auto last = vertices.cbegin() + static_cast<std::ptrdiff_t>(run.end);
            // The path's own order, so that cairo meets the same segments: a descending run is
            // searched along −x.
            const double sign = run.descending ? -1 : 1, lo = run.descending ? -to : from,
                         hi = run.descending ? -from : to;
            if (sign * first->x > hi || sign * (last - 1)->x < lo) continue;
            auto start = std::lower_bound(first, last, lo, [sign](const Point& v, double x) { return sign * v.x < x; });
            auto stop = std::upper_bound(start, last, hi, [sign](double x, const Point& v) { return x < sign * v.x; });
            if (start != first) --start;
            if (stop != last) ++stop;
            if (stop - start < 2) continue;
            startBand();
            cairo_move_to(cr, start->x, start->y);
            for (auto v = start + 1; v != stop; ++v) cairo_line_to(cr, v->x, v->y);
        }
        if (!any) continue;
        cairo_set_matrix(cr, &ctm);
        cairo_stroke(cr);
        cairo_restore(cr);
    }

    cairo_new_path(cr);
    if (!keepPath) return true;
    cairo_identity_matrix(cr);
    cairo_append_path(cr, path.get());
    cairo_set_matrix(cr, &ctm);
    return true;
}

bool dashes(cairo_t* cr) {
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS || cairo_get_dash_count(cr) <= 0) return false;
    if (!onPixels(cairo_get_group_target(cr), true)) return false;
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER || cairo_get_antialias(cr) == CAIRO_ANTIALIAS_NONE) return false;
    if (cairo_pattern_get_type(cairo_get_source(cr)) != CAIRO_PATTERN_TYPE_SOLID) return false;

    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double sx = std::hypot(m.xx, m.yx), sy = std::hypot(m.xy, m.yy);
    if (!(sx > 0) || !std::isfinite(sx) || std::abs(sx - sy) > 1e-9 * sx || m.xy != 0 || m.yx != 0) return false;
    std::vector<double> lengths(static_cast<std::size_t>(cairo_get_dash_count(cr)));
    double offset = 0;
    cairo_get_dash(cr, lengths.data(), &offset);
    for (double& d : lengths) d *= sx;
    std::optional<DashedStroke::Pattern> pattern = DashedStroke::Pattern::of(lengths);
    // A pattern finer than a sample is a solid line to the eye, and to cairo.
    if (!pattern || !(pattern->period >= 1.0 / samples)) return false;
    // Narrower than a fifth of a pixel, cairo's round ends are no polygons.
    const double r = 0.5 * cairo_get_line_width(cr) * sx, tolerance = cairo_get_tolerance(cr);
    if (!(r >= 0.1) || !std::isfinite(r) || !(tolerance > 0) || !(tolerance < r)) return false;
    const cairo_line_cap_t cap = cairo_get_line_cap(cr);
    Stroke k{*pattern,
             r,
             Pen(r, tolerance),
             cap == CAIRO_LINE_CAP_ROUND ? End::round : cap == CAIRO_LINE_CAP_SQUARE ? End::square : End::butt,
             End::round,
             0};
    bool runsOver = false;  // whether a dash can run over a vertex
    for (std::size_t i = 0; i < k.pattern.lengths.size(); i += 2) runsOver = runsOver || k.pattern.lengths[i] > 0;
    if (runsOver && cairo_get_line_join(cr) != CAIRO_LINE_JOIN_ROUND) return false;
    k.reach = k.cap == End::square ? k.r * std::sqrt(2.0) : k.r;
    double start = std::fmod(offset * sx, k.pattern.period);
    if (start < 0) start += k.pattern.period;
    if (!std::isfinite(start)) return false;

    double clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    // Copying a path of 10^6 points cannot be stopped once begun: asked just before.
    TaskControl::check();
    const CairoPathCopy path = devicePath(cr, true, clipLeft, clipTop, clipRight, clipBottom);
    if (path->status != CAIRO_STATUS_SUCCESS) return false;

    std::vector<Segment> segments;
    segments.reserve(static_cast<std::size_t>(std::max(path->num_data, 0)) / 2);
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY, total = 0;
    double x = 0, y = 0, phase = 0;
    std::size_t subpathFirst = 0;
    auto closeSubpath = [&] {
        if (segments.size() > subpathFirst) segments[subpathFirst].first = true, segments.back().last = true;
        subpathFirst = segments.size();
    };
    // A closed subpath joins its ends, which its dashes would have to follow round: not taken.
    std::size_t read = 0;
    const bool readAll = forPoints(*path, [&](bool move, Point p) {
        StopCheck::at(read++, StopCheck::values);
        if (move) {
            closeSubpath();
            phase = start;
        } else {
            const double length = std::hypot(p.x - x, p.y - y);
            if (!std::isfinite(length)) return false;
            if (length > 0) {
                segments.push_back({x, y, (p.x - x) / length, (p.y - y) / length, length, phase, false, false});
                minX = std::min({minX, x, p.x}), maxX = std::max({maxX, x, p.x});
                minY = std::min({minY, y, p.y}), maxY = std::max({maxY, y, p.y});
                total += length;
                phase = std::fmod(phase + length, k.pattern.period);
            }
        }
        x = p.x, y = p.y;
        return true;
    });
    if (!readAll) return false;
    closeSubpath();
    if (!(total / k.pattern.period >= fewestPeriods)) return false;

    const double left = std::max(std::floor(minX - k.reach - 1), std::floor(clipLeft));
    const double right = std::min(std::ceil(maxX + k.reach + 1), std::ceil(clipRight));
    const double top = std::max(std::floor(minY - k.reach - 1), std::floor(clipTop));
    const double bottom = std::min(std::ceil(maxY + k.reach + 1), std::ceil(clipBottom));
    if (!(left < right && top < bottom)) return true;
    if (right - left > 1 << 20 || bottom - top > 1 << 20) return false;
    const int width = static_cast<int>(right - left), height = static_cast<int>(bottom - top);
    const std::size_t words = (static_cast<std::size_t>(width) + 7) / 8;
    const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> mask(
        cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(8 * words), height), cairo_surface_destroy);
    if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS) return false;
    cairo_surface_flush(mask.get());
    std::uint8_t* const data = cairo_image_surface_get_data(mask.get());
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(mask.get()));

    const int bands = (height + bandPixels - 1) / bandPixels;
    for (Segment& s : segments) s.ax -= left, s.ay -= top;
    auto pairs = [&](auto add) {
        for (std::size_t i = 0; i < segments.size(); ++i) {
            StopCheck::at(i, StopCheck::values);
            const Segment& s = segments[i];
            const double y0 = std::min(s.ay, s.ay + s.length * s.uy) - k.reach - 1;
            const double y1 = std::max(s.ay, s.ay + s.length * s.uy) + k.reach + 1;
            const double b0 = std::clamp(std::floor(y0 / bandPixels), 0.0, static_cast<double>(bands));
            const double b1 = std::clamp(std::floor(y1 / bandPixels) + 1, 0.0, static_cast<double>(bands));
            for (auto b = static_cast<std::size_t>(b0); b < static_cast<std::size_t>(b1); ++b) add(i, b);
        }
    };
    std::vector<std::size_t> starts;
    std::vector<std::uint32_t> lists;
    constexpr std::size_t most = std::numeric_limits<std::uint32_t>::max();
    if (segments.size() > most || !listByBand(static_cast<std::size_t>(bands), most, pairs, starts, lists))
        return false;

    // On a few threads, each band's mask rows written by one of them.
    const std::int64_t columns = static_cast<std::int64_t>(width) * samples;
    const auto dashes = static_cast<std::size_t>(total / k.pattern.period);
    const std::size_t threads = std::min(threadsFor(dashes, dashesPerThread), static_cast<std::size_t>(bands));
    std::atomic<int> taken{0};
    const StopCheck::Shared stop;
    onThreads(std::max<std::size_t>(threads, 1), [&](std::size_t) {
        Band band(words);
        Saturation full(static_cast<std::size_t>(width));
        for (int b; !stop.stopped() && (b = taken.fetch_add(1)) < bands;) {
            const std::uint32_t* first = lists.data() + starts[static_cast<std::size_t>(b)];
            const std::uint32_t* last = lists.data() + starts[static_cast<std::size_t>(b) + 1];
            if (first == last) continue;
            band.clear();
            full.clear();
            const int rows = std::min(bandPixels, height - b * bandPixels);
            for (const std::uint32_t* i = first; i != last; ++i) {
                if (stop.stoppedAt(static_cast<std::size_t>(i - first), StopCheck::shapes)) return;
                if (dashesOf(segments[*i], k, band, b * bandRows, columns, full)) full.drawn(band, rows);
            }
            for (int row = 0; row < bandPixels && b * bandPixels + row < height; ++row)
                band.coverage(row, data + static_cast<std::size_t>(b * bandPixels + row) * stride,
                              static_cast<std::size_t>(width));
        }
    });
    cairo_surface_mark_dirty(mask.get());
    TaskControl::check();

    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_mask_surface(cr, mask.get(), left, top);
    cairo_restore(cr);
    return true;
}

}  // namespace lumetrax::StrokeRaster
