// Stamped marks on cairo image surfaces: the stamps per sub-pixel offset, the clip test that
// decides which marks may be stamped, and the OVER compositing of a stamp into the target.
#include "app/render/MarkStamps.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace lumetrax::MarkStamps {

struct IntRect {
    long long x0, y0, x1, y1;  // [x0, x1) × [y0, y1)
};

// Where the clip lets each pixel through whole, read by painting the clip into an alpha group: a
// stamp may stand in for cairo's mark only where all its pixels are wholly inside, whatever shape
// the clip has. Kept as bands of rows with the same runs of whole pixels (a rectangular clip is
// a band or three), so that a mark's test costs a look-up per band, not one per pixel. Covers
// the clip's extents; (left, top) in target pixels.
struct ClipMask {
    // Read for this target (held, so that no other surface takes its place in memory while the
    // mask is remembered), at this device offset.
    std::shared_ptr<cairo_surface_t> target;
    double offsetX = 0, offsetY = 0;
    struct Band {
        long long y0 = 0, y1 = 0;                           // rows [y0, y1), in target pixels
        std::vector<std::pair<long long, long long>> runs;  // [x0, x1) wholly inside, ascending
    };
    bool usable = false;
    long long left = 0, top = 0, width = 0, height = 0;
    std::vector<Band> bands;  // every row of the extents, top to bottom

    static ClipMask of(cairo_t* cr, cairo_surface_t* target, double targetOffsetX, double targetOffsetY) {
        ClipMask mask;
        mask.target.reset(cairo_surface_reference(target), cairo_surface_destroy);
        mask.offsetX = targetOffsetX, mask.offsetY = targetOffsetY;
        cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
        cairo_surface_t* group = cairo_get_group_target(cr);
        if (cairo_surface_get_type(group) == CAIRO_SURFACE_TYPE_IMAGE &&
            cairo_image_surface_get_format(group) == CAIRO_FORMAT_A8 &&
            cairo_surface_status(group) == CAIRO_STATUS_SUCCESS) {
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            cairo_paint(cr);
            cairo_surface_flush(group);
            double gx = 0, gy = 0;
            cairo_surface_get_device_offset(group, &gx, &gy);
            mask.left = std::llround(targetOffsetX - gx), mask.top = std::llround(targetOffsetY - gy);
            mask.width = cairo_image_surface_get_width(group), mask.height = cairo_image_surface_get_height(group);
            const unsigned char* data = cairo_image_surface_get_data(group);
            const int stride = cairo_image_surface_get_stride(group);
            if (data && mask.width > 0 && mask.height > 0) {
                std::vector<std::pair<long long, long long>> runs;
                for (long long y = 0; y < mask.height; ++y) {
                    const unsigned char* row = data + y * stride;
                    runs.clear();
                    for (long long x = 0; x < mask.width;) {
                        if (row[x] != 255) {
                            ++x;
                            continue;
                        }
                        const long long from = x;
                        while (x < mask.width && row[x] == 255) ++x;
                        runs.push_back({mask.left + from, mask.left + x});
                    }
                    if (!mask.bands.empty() && mask.bands.back().runs == runs)
                        ++mask.bands.back().y1;
                    else
                        mask.bands.push_back({mask.top + y, mask.top + y + 1, runs});
                }
            }
            mask.usable = true;
        }
        cairo_pattern_destroy(cairo_pop_group(cr));
        return mask;
    }

    // Whether every pixel of the rectangle is wholly inside the clip.
    bool inside(const IntRect& r) const {
        if (bands.empty() || r.x0 < left || r.y0 < top || r.x1 > left + width || r.y1 > top + height) return false;
        auto band =
            std::upper_bound(bands.begin(), bands.end(), r.y0, [](long long y, const Band& b) { return y < b.y1; });
        for (; band != bands.end() && band->y0 < r.y1; ++band) {
            // The run that starts at or before x0, if it reaches x1.
            auto run =
                std::upper_bound(band->runs.begin(), band->runs.end(), r.x0,
                                 [](long long x, const std::pair<long long, long long>& u) { return x < u.first; });
            if (run == band->runs.begin() || std::prev(run)->second < r.x1) return false;
        }
        return true;
    }
    // Whether no pixel of the rectangle lies within the clip's extents.
    bool outside(const IntRect& r) const {
        return r.x1 <= left || r.y1 <= top || r.x0 >= left + width || r.y0 >= top + height;
    }
};

namespace {

// Sub-pixel offsets per pixel along each axis. cairo's rasteriser takes x to 1/256 pixel but
// samples 15 rows per pixel, so a stamp is placed to 1/64 pixel across and to cairo's own row
// grid down: close to the pixels cairo gives at the exact position.
constexpr int phasesX = 64, phasesY = 15;
// Stamps only pay for themselves over many marks; larger marks are left to cairo.
constexpr std::size_t fewestMarks = 48;
constexpr int largestStamp = 256;
// Compositing goes to more threads only from this many pixels per thread (a thread costs about
// as much to start as some ten thousand pixels take), and to a few at most.
constexpr long long pixelsPerThread = 1 << 16;
constexpr long long mostThreads = 4;
// Stamps are rendered ahead on more threads from this many per thread.
constexpr std::size_t stampsPerThread = 32;

void appendPath(cairo_t* cr, const Path& path, double dx, double dy) {
    for (const Path::Element& e : path.elements()) {
        switch (e.kind) {
            case Path::Kind::moveTo:
                cairo_move_to(cr, e.points[0].x + dx, e.points[0].y + dy);
                break;
            case Path::Kind::lineTo:
                cairo_line_to(cr, e.points[0].x + dx, e.points[0].y + dy);
                break;
            case Path::Kind::quadCurveTo: {
                // The cubic with controls 2/3 of the way from each end to the quadratic control.
                double x0 = e.points[0].x + dx, y0 = e.points[0].y + dy;
                if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &x0, &y0);
                const double cx = e.points[0].x + dx, cy = e.points[0].y + dy;
                const double ex = e.points[1].x + dx, ey = e.points[1].y + dy;
                cairo_curve_to(cr, x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), ex + 2.0 / 3 * (cx - ex),
                               ey + 2.0 / 3 * (cy - ey), ex, ey);
                break;
            }
            case Path::Kind::curveTo:
                cairo_curve_to(cr, e.points[0].x + dx, e.points[0].y + dy, e.points[1].x + dx, e.points[1].y + dy,
                               e.points[2].x + dx, e.points[2].y + dy);
                break;
            case Path::Kind::closeSubpath:
                cairo_close_path(cr);
                break;
        }
    }
}

void paintPath(cairo_t* cr, const Paint& p) {
    if (p.fill) {
        cairo_set_fill_rule(cr, p.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_set_source_rgba(cr, p.fillRGBA[0], p.fillRGBA[1], p.fillRGBA[2], p.fillRGBA[3]);
        cairo_fill_preserve(cr);
    }
    if (p.stroke) {
        cairo_set_source_rgba(cr, p.strokeRGBA[0], p.strokeRGBA[1], p.strokeRGBA[2], p.strokeRGBA[3]);
        cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
}

// How many marks on one place hide what lies under them: enough that what shows through all of
// them is under half a level of 255. The inside of a mark is its fill, or its stroke when it has
// none; an opaque one hides everything alone.
std::uint8_t marksThatHide(const Paint& p) {
    const double alpha = std::clamp(p.fill ? p.fillRGBA[3] : p.strokeRGBA[3], 0.0, 1.0);
    const double through = 1 - alpha;
    if (through <= 0.5 / 255) return 1;
    if (!(through < 1)) return 255;
    return static_cast<std::uint8_t>(std::clamp(std::ceil(std::log(0.5 / 255) / std::log(through)), 1.0, 255.0));
}

// Premultiplied source OVER destination, rounded as pixman rounds it: each channel
// d·(255 − αs)/255 to nearest, then added with saturation.
inline std::uint32_t over(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t ia = 255 - (s >> 24);
    std::uint32_t rb = (d & 0x00ff00ffu) * ia + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    std::uint32_t ag = ((d >> 8) & 0x00ff00ffu) * ia + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    const std::uint32_t t = rb | ag;
    std::uint32_t lo = (t & 0x00ff00ffu) + (s & 0x00ff00ffu);
    lo |= 0x01000100u - ((lo >> 8) & 0x00ff00ffu);
    std::uint32_t hi = ((t >> 8) & 0x00ff00ffu) + ((s >> 8) & 0x00ff00ffu);
    hi |= 0x01000100u - ((hi >> 8) & 0x00ff00ffu);
    return (lo & 0x00ff00ffu) | ((hi & 0x00ff00ffu) << 8);
}

// One mark rasterised at one sub-pixel offset, cut to its painted pixels; (left, top) is its
// corner relative to the pixel that holds the mark's origin.
struct Stamp {
    bool rendered = false;
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

// How the scratch surfaces stamps are rendered on are set up: like the target context (line
// width, dash, cap, join, miter limit, tolerance, antialiasing), read once from it.
struct ScratchSetup {
    double lineWidth = 1, miterLimit = 10, tolerance = 0.1, dashOffset = 0;
    cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
    cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;
    std::vector<double> dashes;

    static ScratchSetup of(cairo_t* cr) {
        ScratchSetup s;
        s.lineWidth = cairo_get_line_width(cr);
        s.cap = cairo_get_line_cap(cr);
        s.join = cairo_get_line_join(cr);
        s.miterLimit = cairo_get_miter_limit(cr);
        s.tolerance = cairo_get_tolerance(cr);
        s.antialias = cairo_get_antialias(cr);
        if (const int n = cairo_get_dash_count(cr); n > 0) {
            s.dashes.resize(static_cast<std::size_t>(n));
            cairo_get_dash(cr, s.dashes.data(), &s.dashOffset);
        }
        return s;
    }
};

// Renders stamps of one mark on a scratch surface of its own. Whatever scratch renders a stamp,
// its pixels are the same: each is rendered on clear pixels with the same state.
class StampRenderer {
public:
    StampRenderer(const ScratchSetup& setup, const Path& mark, const Paint& paint, const cairo_matrix_t& linear,
                  int side, int anchorX, int anchorY)
        : mark_(mark), paint_(paint), linear_(linear), side_(side), anchorX_(anchorX), anchorY_(anchorY) {
        scratch_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
        sc_ = cairo_create(scratch_);
        cairo_set_line_width(sc_, setup.lineWidth);
        cairo_set_line_cap(sc_, setup.cap);
        cairo_set_line_join(sc_, setup.join);
        cairo_set_miter_limit(sc_, setup.miterLimit);
        cairo_set_tolerance(sc_, setup.tolerance);
        cairo_set_antialias(sc_, setup.antialias);
        if (!setup.dashes.empty())
            cairo_set_dash(sc_, setup.dashes.data(), static_cast<int>(setup.dashes.size()), setup.dashOffset);
    }
    ~StampRenderer() {
        cairo_destroy(sc_);
        cairo_surface_destroy(scratch_);
    }
    StampRenderer(const StampRenderer&) = delete;
    StampRenderer& operator=(const StampRenderer&) = delete;

    bool usable() const { return cairo_status(sc_) == CAIRO_STATUS_SUCCESS; }

    void render(Stamp& s, int fx, int fy) {
        s.rendered = true;
        cairo_surface_flush(scratch_);
        unsigned char* data = cairo_image_surface_get_data(scratch_);
        const int stride = cairo_image_surface_get_stride(scratch_);
        // Only the last stamp's pixels are not clear (a new surface is).
        for (int y = dirty_.y0; y < dirty_.y1; ++y)
            std::memset(data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(dirty_.x0) * 4, 0,
                        static_cast<std::size_t>(dirty_.x1 - dirty_.x0) * 4);
        dirty_ = {};
        cairo_surface_mark_dirty(scratch_);
        cairo_matrix_t m = linear_;
        m.x0 = anchorX_ + static_cast<double>(fx) / phasesX;
        m.y0 = anchorY_ + static_cast<double>(fy) / phasesY;
        cairo_set_matrix(sc_, &m);
        appendPath(sc_, mark_, 0, 0);
        paintPath(sc_, paint_);
        cairo_surface_flush(scratch_);

        int x0 = side_, y0 = side_, x1 = 0, y1 = 0;
        for (int y = 0; y < side_; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < side_; ++x) {
                if (row[x] == 0) continue;
                x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
                y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
            }
        }
        if (x1 <= x0) return;
        dirty_ = {x0, y0, x1, y1};
        s.left = x0 - anchorX_, s.top = y0 - anchorY_, s.width = x1 - x0, s.height = y1 - y0;
        s.pixels.resize(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
        for (int y = y0; y < y1; ++y)
            std::memcpy(&s.pixels[static_cast<std::size_t>(y - y0) * static_cast<std::size_t>(s.width)],
                        data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x0) * 4,
                        static_cast<std::size_t>(s.width) * 4);
    }

private:
    const Path& mark_;
    const Paint& paint_;
    cairo_matrix_t linear_;
    int side_, anchorX_, anchorY_;
    struct {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    } dirty_;  // the scratch's pixels that are not clear
    cairo_surface_t* scratch_ = nullptr;
    cairo_t* sc_ = nullptr;
};

// The stamps of one mark, one per sub-pixel offset, each rendered as it is first needed or ahead
// of the marks, on several threads, when many will be needed: rendering a stamp through cairo
// costs as much as compositing it a few hundred times, and dense marks need most of the 960.
class StampSet {
public:
    StampSet(cairo_t* cr, const Path& mark, const Paint& paint, const cairo_matrix_t& linear, int side, int anchorX,
             int anchorY)
        : setup_(ScratchSetup::of(cr)),
          mark_(mark),
          paint_(paint),
          linear_(linear),
          side_(side),
          anchorX_(anchorX),
          anchorY_(anchorY),
          stamps_(phasesX * phasesY),
          own_(setup_, mark, paint, linear, side, anchorX, anchorY) {}

    bool usable() const { return own_.usable(); }

    const Stamp& at(int fx, int fy) {
        Stamp& s = stamps_[static_cast<std::size_t>(fy * phasesX + fx)];
        if (!s.rendered) own_.render(s, fx, fy);
        return s;
    }

    // Renders the stamps of the offsets marked in `needed` (fy · phasesX + fx) not yet rendered.
    void renderAhead(const std::vector<bool>& needed) {
        std::vector<int> pending;
        for (std::size_t k = 0; k < needed.size() && k < stamps_.size(); ++k)
            if (needed[k] && !stamps_[k].rendered) pending.push_back(static_cast<int>(k));
        const std::size_t threads = std::clamp<std::size_t>(
            std::min<std::size_t>(pending.size() / stampsPerThread, std::thread::hardware_concurrency()), 1,
            mostThreads);
        auto work = [&](std::size_t t, StampRenderer& renderer) {
            for (std::size_t k = t; k < pending.size(); k += threads) {
                const int slot = pending[k];
                renderer.render(stamps_[static_cast<std::size_t>(slot)], slot % phasesX, slot / phasesX);
            }
        };
        std::vector<std::thread> workers;
        std::size_t started = 1;
        try {
            for (; started < threads; ++started)
                workers.emplace_back([&, t = started] {
                    StampRenderer renderer(setup_, mark_, paint_, linear_, side_, anchorX_, anchorY_);
                    // A scratch that cannot be had leaves its stamps to be rendered as they are needed.
                    if (renderer.usable()) work(t, renderer);
                });
        } catch (const std::system_error&) {
            // No more threads to be had: the stamps left are rendered here.
        }
        work(0, own_);
        for (std::size_t t = started; t < threads; ++t) work(t, own_);
        for (std::thread& w : workers) w.join();
    }

private:
    ScratchSetup setup_;
    const Path& mark_;
    const Paint& paint_;
    cairo_matrix_t linear_;
    int side_, anchorX_, anchorY_;
    std::vector<Stamp> stamps_;
    StampRenderer own_;
};

// A stamp placed with its corner at (left, top) in target pixels, showing within `shown`.
struct Placement {
    const Stamp* stamp;
    long long left, top;
    IntRect shown;
};

// Composites the placements in their order into the target's rows from y0 to y1.
void composite(const std::vector<Placement>& placed, long long y0, long long y1, unsigned char* data,
               std::ptrdiff_t stride) {
    // The last pixel composited: source, target and result (0 over 0 gives 0).
    std::uint32_t lastSource = 0, lastTarget = 0, lastResult = 0;
    for (const Placement& q : placed) {
        const Stamp& s = *q.stamp;
        for (long long y = std::max(q.shown.y0, y0); y < std::min(q.shown.y1, y1); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
            const std::uint32_t* src =
                &s.pixels[static_cast<std::size_t>((y - q.top) * s.width + (q.shown.x0 - q.left))];
            for (long long x = q.shown.x0; x < q.shown.x1; ++x, ++src) {
                const std::uint32_t v = *src, d = row[x];
                if (v == 0) continue;
                // Inside a translucent mark laid over a place already deep in its colour, pixel
                // after pixel composites the same stamp pixel over the same target pixel.
                if (v != lastSource || d != lastTarget) {
                    lastSource = v, lastTarget = d;
                    lastResult = (v >> 24) == 255 ? v : over(v, d);
                }
                if (lastResult != d) row[x] = lastResult;
            }
        }
    }
}

}  // namespace

bool paint(cairo_t* cr, const Path& mark, std::span<const Point> at, const Paint& paint,
           std::shared_ptr<const ClipMask>* remembered) {
    if (at.size() < fewestMarks || mark.empty() || (!paint.fill && !paint.stroke)) return false;
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 ||
        cairo_surface_status(target) != CAIRO_STATUS_SUCCESS)
        return false;
    for (const Point& p : at)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;

    // User space to the surface's pixels: the transform, then the device scale and offset.
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    double sx = 1, sy = 1, ox = 0, oy = 0;
    cairo_surface_get_device_scale(target, &sx, &sy);
    cairo_surface_get_device_offset(target, &ox, &oy);
    cairo_matrix_t m{sx * ctm.xx, sy * ctm.yx, sx * ctm.xy, sy * ctm.yy, sx * ctm.x0 + ox, sy * ctm.y0 + oy};
    auto toPixels = [&m](double x, double y) { return Point{m.xx * x + m.xy * y + m.x0, m.yx * x + m.yy * y + m.y0}; };

    const long long width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    std::shared_ptr<const ClipMask> read;
    if (remembered && *remembered && (*remembered)->target.get() == target && (*remembered)->offsetX == ox &&
        (*remembered)->offsetY == oy)
        read = *remembered;
    else
        read = std::make_shared<const ClipMask>(ClipMask::of(cr, target, ox, oy));
    if (remembered) *remembered = read;
    const ClipMask& clip = *read;
    if (!clip.usable) return false;

    // The mark's extent in pixels around its origin, with room for the stroke and its joins.
    double bx0 = INFINITY, by0 = INFINITY, bx1 = -INFINITY, by1 = -INFINITY;
    for (const Path::Element& e : mark.elements())
        for (int i = 0; i < e.pointCount(); ++i) {
            const double x = m.xx * e.points[i].x + m.xy * e.points[i].y,
                         y = m.yx * e.points[i].x + m.yy * e.points[i].y;
            bx0 = std::min(bx0, x), bx1 = std::max(bx1, x), by0 = std::min(by0, y), by1 = std::max(by1, y);
        }
    if (!std::isfinite(bx0) || !std::isfinite(bx1) || !std::isfinite(by0) || !std::isfinite(by1)) return false;
    double pad = 2;
    if (paint.stroke) {
        const double norm = std::sqrt(m.xx * m.xx + m.xy * m.xy + m.yx * m.yx + m.yy * m.yy);
        const double joins = std::max(
            cairo_get_line_join(cr) == CAIRO_LINE_JOIN_MITER ? cairo_get_miter_limit(cr) : 1.0, std::sqrt(2.0));
        pad += 0.5 * cairo_get_line_width(cr) * norm * joins;
    }
    const double anchorX = std::ceil(pad - bx0) + 1, anchorY = std::ceil(pad - by0) + 1;
    const double side = std::max(anchorX + std::ceil(bx1 + pad), anchorY + std::ceil(by1 + pad)) + 2;
    if (!(side <= largestStamp)) return false;

    const cairo_matrix_t linear{m.xx, m.yx, m.xy, m.yy, 0, 0};
    StampSet stamps(cr, mark, paint, linear, static_cast<int>(side), static_cast<int>(anchorX),
                    static_cast<int>(anchorY));
    if (!stamps.usable()) return false;

    cairo_new_path(cr);
    cairo_surface_flush(target);
    auto* data = cairo_image_surface_get_data(target);
    const std::ptrdiff_t stride = cairo_image_surface_get_stride(target);
    bool written = false;  // pixels changed behind cairo's back since it last drew
    // The stamps placed since cairo last drew, composited together (in bands of rows on several
    // threads when there are many pixels: each pixel still sees the stamps in their order).
    std::vector<Placement> placed;
    long long placedPixels = 0;
    auto flush = [&] {
        if (placed.empty()) return;
        long long first = height, last = 0;
        for (const Placement& q : placed) first = std::min(first, q.shown.y0), last = std::max(last, q.shown.y1);
        const long long threads = placedPixels < pixelsPerThread
                                      ? 1
                                      : std::clamp<long long>(std::min<long long>(placedPixels / pixelsPerThread,
                                                                                  std::thread::hardware_concurrency()),
                                                              1, mostThreads);
        const long long band = (last - first + threads - 1) / threads;
        std::vector<std::thread> workers;
        long long started = 1;
        try {
            for (; started < threads; ++started)
                workers.emplace_back(composite, std::cref(placed), first + started * band,
                                     std::min(last, first + (started + 1) * band), data, stride);
        } catch (const std::system_error&) {
            // No more threads to be had: the bands left are composited here.
        }
        composite(placed, first, std::min(last, first + band), data, stride);
        for (long long t = started; t < threads; ++t)
            composite(placed, first + t * band, std::min(last, first + (t + 1) * band), data, stride);
        for (std::thread& w : workers) w.join();
        placed.clear();
        placedPixels = 0;
        written = true;
    };
    // Far beyond the surface a mark cannot show; this also keeps the arithmetic in range.
    const double far = 1e7;

    // The pixel that holds a mark's origin and the stamp's offset within it.
    struct Cell {
        long long ix, iy;
        int fx, fy;
    };
    auto cellOf = [&](Point d) {
        const long long nx = std::llround(d.x * phasesX), ny = std::llround(d.y * phasesY);
        const long long ix = nx >= 0 ? nx / phasesX : -((-nx + phasesX - 1) / phasesX);
        const long long iy = ny >= 0 ? ny / phasesY : -((-ny + phasesY - 1) / phasesY);
        return Cell{ix, iy, static_cast<int>(nx - ix * phasesX), static_cast<int>(ny - iy * phasesY)};
    };
    // The stamps the marks that can show will need, to be rendered ahead together: those of
    // marks whose origins lie within a stamp's side of the surface.
    const bool ahead = at.size() >= stampsPerThread * 2;
    std::vector<bool> needed(ahead ? static_cast<std::size_t>(phasesX * phasesY) : 0, false);
    auto need = [&, reach = side](Point d) {
        if (!ahead || !(d.x > -reach && d.y > -reach && d.x < static_cast<double>(width) + reach &&
                        d.y < static_cast<double>(height) + reach))
            return;
        const Cell c = cellOf(d);
        needed[static_cast<std::size_t>(c.fy * phasesX + c.fx)] = true;
    };

    // Marks hidden under later ones on the same pixel, found walking back from the last mark
    // with a count per pixel of the surface.
    std::vector<bool> hidden;
    if (paint.thinPerPixel) {
        const std::uint8_t enough = marksThatHide(paint);
        hidden.assign(at.size(), false);
        std::vector<std::uint8_t> taken(static_cast<std::size_t>(width * height), 0);
        for (std::size_t i = at.size(); i-- > 0;) {
            const Point d = toPixels(at[i].x, at[i].y);
            if (!(d.x >= 0 && d.y >= 0 && d.x < static_cast<double>(width) && d.y < static_cast<double>(height))) {
                need(d);
                continue;
            }
            const std::size_t pixel =
                static_cast<std::size_t>(static_cast<long long>(d.y) * width + static_cast<long long>(d.x));
            if (taken[pixel] == enough) {
                hidden[i] = true;
            } else {
                ++taken[pixel];
                need(d);
            }
        }
    } else {
        for (const Point& p : at) need(toPixels(p.x, p.y));
    }
    if (ahead) stamps.renderAhead(needed);

    for (std::size_t i = 0; i < at.size(); ++i) {
        if (!hidden.empty() && hidden[i]) continue;
        const Point& p = at[i];
        const Point d = toPixels(p.x, p.y);
        if (std::abs(d.x) > far || std::abs(d.y) > far) continue;
        const auto [ix, iy, fx, fy] = cellOf(d);
        const Stamp& s = stamps.at(fx, fy);
        if (s.width == 0) continue;
        const long long left = ix + s.left, top = iy + s.top;
        const IntRect shown{std::max(left, 0LL), std::max(top, 0LL), std::min(left + s.width, width),
                            std::min(top + s.height, height)};
        if (shown.x1 <= shown.x0 || shown.y1 <= shown.y0) continue;
        if (clip.outside(shown)) continue;
        if (!clip.inside(shown)) {
            // Cut by the edge of the clip: cairo draws this one, in its turn.
            flush();
            if (written) cairo_surface_mark_dirty(target), written = false;
            cairo_save(cr);
            appendPath(cr, mark, p.x, p.y);
            paintPath(cr, paint);
            cairo_restore(cr);
            cairo_surface_flush(target);
            continue;
        }
        placed.push_back({&s, left, top, shown});
        placedPixels += (shown.x1 - shown.x0) * (shown.y1 - shown.y0);
    }
    flush();
    if (written) cairo_surface_mark_dirty(target);
    return true;
}

}  // namespace lumetrax::MarkStamps
