#include "app/render/dense/mark/MarkStamps.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/render/base/StopCheck.hpp"
#include "app/render/dense/CairoCopies.hpp"
#include "app/render/dense/mark/MarkCover.hpp"
#include "core/model/HugePages.hpp"
#include "core/model/OnThreads.hpp"

namespace lumetrax::MarkStamps {

struct IntRect {
    long long x0, y0, x1, y1;  // [x0, x1) × [y0, y1)
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// Where the clip lets each pixel through whole (only there a stamp stands in for cairo), as bands
// of rows with the same runs of whole pixels over the clip's extents.
struct ClipMask {
    // Held, so that no other surface takes its place in memory while the mask is remembered.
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
        auto read = [&](const unsigned char* data, int stride, long long left, long long top, long long width,
                        long long height) {
            mask.left = left, mask.top = top, mask.width = width, mask.height = height;
            std::vector<std::pair<long long, long long>> runs;
            for (long long y = 0; data && width > 0 && y < height; ++y) {
                const unsigned char* row = data + y * stride;
                runs.clear();
                for (long long x = 0; x < width; ++x) {
                    if (row[x] != 255) continue;
                    const long long from = x;
                    while (x + 1 < width && row[x + 1] == 255) ++x;
                    runs.push_back({left + from, left + x + 1});
                }
                if (!mask.bands.empty() && mask.bands.back().runs == runs)
                    ++mask.bands.back().y1;
                else
                    mask.bands.push_back({top + y, top + y + 1, runs});
            }
        };
        mask.usable = readClipCover(cr, targetOffsetX, targetOffsetY, read);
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

// Sub-pixel offsets per pixel: cairo takes x to 1/256 pixel but samples 15 rows per pixel.
constexpr int phasesX = 64, phasesY = 15;
// Stamps only pay for themselves over many marks; larger marks are left to cairo.
constexpr std::size_t fewestMarks = 48;
constexpr int largestStamp = 256;
// Pixels per compositing thread (one costs about ten thousand pixels to start), a few at most.
constexpr std::size_t pixelsPerThread = 1 << 16;
constexpr std::size_t mostThreads = 4;
// Stamps per thread making them (one takes about as long as a thread to start).
constexpr std::size_t stampsPerThread = 16;
// A stamp row keeps a run of one value as that value and its length from this many pixels.
constexpr int shortestRun = 8;

void appendPath(cairo_t* cr, const Path& path, double dx, double dy) {
    for (const Path::Element& e : path.elements()) {
        auto x = [&](int i) { return e.points[i].x + dx; };
        auto y = [&](int i) { return e.points[i].y + dy; };
        switch (e.kind) {
            case Path::Kind::moveTo:
                cairo_move_to(cr, x(0), y(0));
                break;
            case Path::Kind::lineTo:
                cairo_line_to(cr, x(0), y(0));
                break;
            case Path::Kind::quadCurveTo: {
                // The cubic with controls 2/3 of the way from each end to the quadratic control.
                double x0 = x(0), y0 = y(0);
                if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &x0, &y0);
                cairo_curve_to(cr, x0 + 2.0 / 3 * (x(0) - x0), y0 + 2.0 / 3 * (y(0) - y0),
                               x(1) + 2.0 / 3 * (x(0) - x(1)), y(1) + 2.0 / 3 * (y(0) - y(1)), x(1), y(1));
                break;
            }
            case Path::Kind::curveTo:
                cairo_curve_to(cr, x(0), y(0), x(1), y(1), x(2), y(2));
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

// Whether a mark's outline shows apart from its inside (hollow marks, lines).
bool outlineShowsApart(const Paint& p) {
    return p.stroke && (!p.fill || !std::equal(p.fillRGBA, p.fillRGBA + 3, p.strokeRGBA));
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

#if defined(__SSE2__)
// over() for four pixels at once, the same arithmetic lane by lane (the products fit 16 bits).
inline __m128i over4(__m128i s, __m128i d) {
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80);
    __m128i ia = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(s, 24));
    ia = _mm_or_si128(ia, _mm_slli_epi32(ia, 16));
    const __m128i iaLow = _mm_unpacklo_epi32(ia, ia), iaHigh = _mm_unpackhi_epi32(ia, ia);
    __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), iaLow), half);
    __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), iaHigh), half);
    low = _mm_srli_epi16(_mm_add_epi16(low, _mm_srli_epi16(low, 8)), 8);
    high = _mm_srli_epi16(_mm_add_epi16(high, _mm_srli_epi16(high, 8)), 8);
    return _mm_adds_epu8(_mm_packus_epi16(low, high), s);
}
#endif

// One mark rasterised at one sub-pixel offset, cut to its painted pixels; (left, top) from the
// pixel that holds the mark's origin.
struct Stamp {
    // Painted pixels from x0 to x1, among them a run of one value from runStart to runEnd.
    struct Row {
        int x0 = 0, x1 = 0, runStart = 0, runEnd = 0;
        std::uint32_t runValue = 0;
        const std::uint32_t* before = nullptr;  // the pixels from x0 to runStart
        const std::uint32_t* after = nullptr;   // the pixels from runEnd to x1
    };
    bool rendered = false;
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<Row> rows;  // height rows
};

// The stamps' pixels, on huge pages: faulting tens of MB in 4 KiB at a time cost as much as
// rasterising them.
class PixelStore {
public:
    PixelStore() = default;
    ~PixelStore() {
        for (const Block& b : blocks_) HugePageAllocator<std::uint32_t>().deallocate(b.data, b.size);
    }
    PixelStore(const PixelStore&) = delete;
    PixelStore& operator=(const PixelStore&) = delete;

    // Room for `count` pixels, uninitialised; throws std::bad_alloc.
    std::uint32_t* take(std::size_t count) {
        if (blocks_.empty() || used_ + count > blocks_.back().size) {
            const std::size_t size = std::max(count, blockPixels);
            blocks_.push_back({HugePageAllocator<std::uint32_t>().allocate(size), size});
            used_ = 0;
        }
        std::uint32_t* out = blocks_.back().data + used_;
        used_ += count;
        return out;
    }

    // The pixels it holds room for.
    std::size_t pixels() const {
        std::size_t n = 0;
        for (const Block& b : blocks_) n += b.size;
        return n;
    }

private:
    static constexpr std::size_t blockPixels = std::size_t{1} << 20;  // 4 MiB
    struct Block {
        std::uint32_t* data;
        std::size_t size;
    };
    std::vector<Block> blocks_;
    std::size_t used_ = 0;
};

// How one mark of a batch is stamped: its square, its origin there, per offset its stamp's index.
struct MarkStamping {
    const Path* mark = nullptr;
    std::span<const Point> at;
    bool stamped = false;  // else drawn by cairo, mark by mark
    int side = 0, anchorX = 0, anchorY = 0;
    std::vector<int> stampOf;
    std::vector<bool> hidden;  // marks hidden under later ones of the same set
};

// A surface with the line settings of the target context `like` to rasterise stamps on, one per
// thread (made on the target's thread, which alone reads its context).
class Scratch {
public:
    Scratch(cairo_t* like, int side) : side_(side) {
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
        cr_ = cairo_create(surface_);
        cairo_set_line_width(cr_, cairo_get_line_width(like));
        cairo_set_line_cap(cr_, cairo_get_line_cap(like));
        cairo_set_line_join(cr_, cairo_get_line_join(like));
        cairo_set_miter_limit(cr_, cairo_get_miter_limit(like));
        cairo_set_tolerance(cr_, cairo_get_tolerance(like));
        cairo_set_antialias(cr_, cairo_get_antialias(like));
        std::vector<double> dashes(static_cast<std::size_t>(cairo_get_dash_count(like)));
        double dashOffset = 0;
        cairo_get_dash(like, dashes.data(), &dashOffset);
        if (!dashes.empty()) cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), dashOffset);
    }
    ~Scratch() {
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    bool usable() const { return cairo_status(cr_) == CAIRO_STATUS_SUCCESS; }

    void render(Stamp& s, PixelStore& store, const MarkStamping& m, const cairo_matrix_t& linear, const Paint& paint,
                int fx, int fy) {
        cairo_surface_flush(surface_);
        unsigned char* data = cairo_image_surface_get_data(surface_);
        const int stride = cairo_image_surface_get_stride(surface_);
        // Only the last stamp's pixels are not clear (a new surface is).
        for (int y = dirty_.y0; y < dirty_.y1; ++y)
            std::memset(data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(dirty_.x0) * 4, 0,
                        static_cast<std::size_t>(dirty_.x1 - dirty_.x0) * 4);
        dirty_ = {};
        cairo_surface_mark_dirty(surface_);
        cairo_matrix_t matrix = linear;
        matrix.x0 = m.anchorX + static_cast<double>(fx) / phasesX;
        matrix.y0 = m.anchorY + static_cast<double>(fy) / phasesY;
        cairo_set_matrix(cr_, &matrix);
        appendPath(cr_, *m.mark, 0, 0);
        paintPath(cr_, paint);
        cairo_surface_flush(surface_);

        int x0 = side_, y0 = side_, x1 = 0, y1 = 0;
        for (int y = 0; y < side_; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            int first = 0;
            while (first < side_ && row[first] == 0) ++first;
            if (first == side_) continue;
            int last = side_ - 1;
            while (row[last] == 0) --last;
            x0 = std::min(x0, first), x1 = std::max(x1, last + 1);
            y0 = std::min(y0, y), y1 = y + 1;
        }
        if (x1 > x0) dirty_ = {x0, y0, x1, y1};
        // A stamp keeps what lies within its mark's own square, as a scratch of that size would.
        x1 = std::min(x1, m.side), y1 = std::min(y1, m.side);
        if (x1 <= x0 || y1 <= y0) {
            s.rendered = true;
            return;
        }
        // Should there be no room, the stamp stays unmade.
        const int width = x1 - x0, height = y1 - y0;
        std::vector<Stamp::Row> rows(static_cast<std::size_t>(height));
        for (int y = y0; y < y1; ++y) {
            const auto* pixel =
                reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride) + x0;
            Stamp::Row& r = rows[y - y0];
            int first = 0, last = width;
            while (first < width && pixel[first] == 0) ++first;
            while (last > first && pixel[last - 1] == 0) --last;
            // The longest run of one value, where it is long enough to be worth keeping as one.
            int runStart = last, runEnd = last;
            for (int x = first; x < last;) {
                int end = x + 1;
                while (end < last && pixel[end] == pixel[x]) ++end;
                if (end - x > runEnd - runStart) runStart = x, runEnd = end;
                x = end;
            }
            if (runEnd - runStart < shortestRun) runStart = runEnd = last;
            r.x0 = first, r.x1 = last, r.runStart = runStart, r.runEnd = runEnd;
            r.runValue = runEnd > runStart ? pixel[runStart] : 0;
            std::uint32_t* kept = store.take(static_cast<std::size_t>((runStart - first) + (last - runEnd)));
            std::memcpy(kept, pixel + first, static_cast<std::size_t>(runStart - first) * 4);
            std::memcpy(kept + (runStart - first), pixel + runEnd, static_cast<std::size_t>(last - runEnd) * 4);
            r.before = kept, r.after = kept + (runStart - first);
        }
        s.left = x0 - m.anchorX, s.top = y0 - m.anchorY, s.width = width, s.height = height;
        s.rows = std::move(rows);
        s.rendered = true;
    }

private:
    int side_;
    struct {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    } dirty_;  // the scratch's pixels that are not clear
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

// A stamp placed with its corner at (left, top) in target pixels, showing within `shown`.
struct Placement {
    const Stamp* stamp;
    long long left, top;
    IntRect shown;

    // The parts of the stamp's row on target row y, in target columns cut to what shows, as
    // visit(from, to, pixels, value): the stamp's pixels from `from` on, or null for its run of `value`.
    template <class Visit>
    void parts(long long y, const Visit& visit) const {
        const Stamp::Row& r = stamp->rows[y - top];
        auto part = [&](long long from, long long to, const std::uint32_t* pixels) {
            const long long a = std::max(left + from, shown.x0), b = std::min(left + to, shown.x1);
            if (a < b) visit(a, b, pixels ? pixels + (a - left - from) : nullptr, r.runValue);
        };
        part(r.x0, r.runStart, r.before);
        part(r.runStart, r.runEnd, nullptr);
        part(r.runEnd, r.x1, r.after);
    }
};

// Composites `count` stamp pixels over the target's, in place.
void overRow(std::uint32_t* target, const std::uint32_t* source, long long count) {
    long long x = 0;
#if defined(__SSE2__)
    // A clear stamp pixel leaves its target as it is, as over() does.
    for (; x + 4 <= count; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xffff) continue;
        auto* d = reinterpret_cast<__m128i*>(target + x);
        _mm_storeu_si128(d, over4(v, _mm_loadu_si128(d)));
    }
#endif
    for (; x < count; ++x)
        if (source[x] != 0) target[x] = over(source[x], target[x]);
}

// Composites one stamp pixel `count` times over the target's, in place.
void overRun(std::uint32_t* target, std::uint32_t value, long long count) {
    if ((value >> 24) == 255) {
        std::fill(target, target + count, value);
        return;
    }
    long long x = 0;
#if defined(__SSE2__)
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    for (; x + 4 <= count; x += 4) {
        auto* d = reinterpret_cast<__m128i*>(target + x);
        _mm_storeu_si128(d, over4(v, _mm_loadu_si128(d)));
    }
#endif
    for (; x < count; ++x) target[x] = over(value, target[x]);
}

// Composites the placements in their order into the target's rows from y0 to y1.
void composite(const std::vector<Placement>& placed, long long y0, long long y1, unsigned char* data,
               std::ptrdiff_t stride) {
    for (const Placement& q : placed)
        for (long long y = std::max(q.shown.y0, y0); y < std::min(q.shown.y1, y1); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
            q.parts(y, [&](long long a, long long b, const std::uint32_t* pixels, std::uint32_t value) {
                if (pixels)
                    overRow(row + a, pixels, b - a);
                else
                    overRun(row + a, value, b - a);
            });
        }
}

// What shows through the marks laid so far, the last drawn first, per pixel of a region.
class ShowingThrough {
public:
    ShowingThrough(long long left, long long top, long long width, long long height)
        : left_(left),
          top_(top),
          width_(std::max(width, 0LL)),
          height_(std::max(height, 0LL)),
          words_((width_ + 63) / 64),
          through_(static_cast<std::size_t>(width_ * height_), whole),
          hidden_(static_cast<std::size_t>(words_ * height_), 0) {}

    // Whether under half a level shows through at every pixel the stamp paints within `shown`.
    bool hides(const Placement& q) const {
        for (long long y = q.shown.y0; y < q.shown.y1; ++y) {
            const Stamp::Row& r = q.stamp->rows[y - q.top];
            const long long x0 = std::max(q.left + r.x0, q.shown.x0), x1 = std::min(q.left + r.x1, q.shown.x1);
            if (x0 < x1 && !allHidden(y, x0, x1)) return false;
        }
        return true;
    }

    // The stamp's pixels within `shown` laid over what shows through.
    void lay(const Placement& q) {
        for (long long y = q.shown.y0; y < q.shown.y1; ++y)
            q.parts(y, [&](long long a, long long b, const std::uint32_t* pixels, std::uint32_t value) {
                for (long long x = a; x < b; ++x) cover(y, x, (pixels ? pixels[x - a] : value) >> 24);
            });
    }

    // Whether the region holds the rectangle.
    bool holds(const IntRect& r) const {
        return r.x0 >= left_ && r.y0 >= top_ && r.x1 <= left_ + width_ && r.y1 <= top_ + height_;
    }

private:
    // Sixteen bits: rounding each layer to 1/65535 gathers far under half a level of 255.
    static constexpr std::uint16_t whole = 65535, underHalfALevel = 128;

    void cover(long long y, long long x, std::uint32_t alpha) {
        if (alpha == 0) return;
        const std::size_t at = static_cast<std::size_t>((y - top_) * width_ + (x - left_));
        std::uint16_t& t = through_[at];
        if (t <= underHalfALevel) return;
        t = static_cast<std::uint16_t>((static_cast<std::uint32_t>(t) * (255 - alpha) + 127) / 255);
        if (t <= underHalfALevel)
            hidden_[static_cast<std::size_t>((y - top_) * words_ + (x - left_) / 64)] |= 1ULL << ((x - left_) % 64);
    }

    bool allHidden(long long y, long long x0, long long x1) const {
        return MarkCover::allSet(&hidden_[static_cast<std::size_t>((y - top_) * words_)], x0 - left_, x1 - left_ - 1);
    }

    long long left_, top_, width_, height_, words_;
    std::vector<std::uint16_t> through_;
    std::vector<std::uint64_t> hidden_;  // a bit per pixel where under half a level shows through
};

}  // namespace

struct Kept {
    std::string key;  // everything the stamps were made from, bit for bit; empty: none kept
    std::deque<Stamp> stamps;
    std::deque<PixelStore> stores;
    std::vector<int> stampOf;
    std::vector<std::uint8_t> taken;  // zero between calls
    std::vector<Placement> waiting;   // room, empty between calls
};

void KeptDeleter::operator()(Kept* kept) const {
    delete kept;
}

namespace {

// Stamps kept for the next call up to this many pixels (of 4 bytes).
constexpr std::size_t mostKeptPixels = std::size_t{16} << 20;

// The bytes a stamp is made from: the mark, the transform without its translation, the paint,
// the line and cairo's tolerance and antialiasing.
std::string stampKey(cairo_t* cr, const Path& mark, const cairo_matrix_t& linear, const Paint& paint) {
    std::string key;
    auto put = [&key](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(linear.xx), put(linear.yx), put(linear.xy), put(linear.yy);
    put(paint.fill), put(paint.evenOdd), put(paint.stroke);
    for (double v : paint.fillRGBA) put(v);
    for (double v : paint.strokeRGBA) put(v);
    put(cairo_get_line_width(cr)), put(cairo_get_line_cap(cr)), put(cairo_get_line_join(cr));
    put(cairo_get_miter_limit(cr)), put(cairo_get_tolerance(cr)), put(cairo_get_antialias(cr));
    std::vector<double> dashes(static_cast<std::size_t>(cairo_get_dash_count(cr)));
    double dashOffset = 0;
    cairo_get_dash(cr, dashes.data(), &dashOffset);
    put(dashOffset);
    for (double d : dashes) put(d);
    for (const Path::Element& e : mark.elements()) {
        put(e.kind);
        for (int i = 0; i < e.pointCount(); ++i) put(e.points[i].x), put(e.points[i].y);
    }
    return key;
}

}  // namespace

bool paint(cairo_t* cr, std::span<const Marks> sets, const Paint& paint, std::shared_ptr<const ClipMask>* remembered,
           bool everyMarkStamped, KeptStamps* keptStamps) {
    std::size_t total = 0;
    for (const Marks& set : sets) total += set.at.size();
    if (total < fewestMarks || (!paint.fill && !paint.stroke)) return false;
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 ||
        cairo_surface_status(target) != CAIRO_STATUS_SUCCESS)
        return false;
    for (const Marks& set : sets)
        for (const Point& p : set.at)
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
    const bool known = remembered && *remembered && (*remembered)->target.get() == target &&
                       (*remembered)->offsetX == ox && (*remembered)->offsetY == oy;
    const auto read = known ? *remembered : std::make_shared<const ClipMask>(ClipMask::of(cr, target, ox, oy));
    if (remembered) *remembered = read;
    const ClipMask& clip = *read;
    if (!clip.usable) return false;

    double pad = 2;
    if (paint.stroke) {
        const double norm = std::sqrt(m.xx * m.xx + m.xy * m.xy + m.yx * m.yx + m.yy * m.yy);
        const double joins = std::max(
            cairo_get_line_join(cr) == CAIRO_LINE_JOIN_MITER ? cairo_get_miter_limit(cr) : 1.0, std::sqrt(2.0));
        pad += 0.5 * cairo_get_line_width(cr) * norm * joins;
    }
    std::vector<MarkStamping> marks(sets.size());
    int largestSide = 0;
    for (std::size_t k = 0; k < sets.size(); ++k) {
        MarkStamping& ms = marks[k];
        ms.mark = &sets[k].mark;
        ms.at = sets[k].at;
        // The mark's extent in pixels around its origin, with room for the stroke and its joins.
        double bx0 = INFINITY, by0 = INFINITY, bx1 = -INFINITY, by1 = -INFINITY;
        for (const Path::Element& e : ms.mark->elements())
            for (int i = 0; i < e.pointCount(); ++i) {
                const double x = m.xx * e.points[i].x + m.xy * e.points[i].y,
                             y = m.yx * e.points[i].x + m.yy * e.points[i].y;
                bx0 = std::min(bx0, x), bx1 = std::max(bx1, x), by0 = std::min(by0, y), by1 = std::max(by1, y);
            }
        const double anchorX = std::ceil(pad - bx0) + 1, anchorY = std::ceil(pad - by0) + 1;
        const double side = std::max(anchorX + std::ceil(bx1 + pad), anchorY + std::ceil(by1 + pad)) + 2;
        ms.stamped = std::isfinite(bx0) && std::isfinite(bx1) && std::isfinite(by0) && std::isfinite(by1) &&
                     side <= largestStamp;
        if (everyMarkStamped && !ms.stamped) return false;
        if (!ms.stamped) continue;
        ms.side = static_cast<int>(side);
        ms.anchorX = static_cast<int>(anchorX), ms.anchorY = static_cast<int>(anchorY);
        ms.stampOf.assign(phasesX * phasesY, -1);
        largestSide = std::max(largestSide, ms.side);
    }

    const cairo_matrix_t linear{m.xx, m.yx, m.xy, m.yy, 0, 0};
    // The stamps of the call before, where it drew the same mark alike.
    if (keptStamps && !*keptStamps) keptStamps->reset(new Kept);
    Kept* const kept = keptStamps && sets.size() == 1 && marks[0].stamped ? keptStamps->get() : nullptr;
    std::string key;
    std::deque<Stamp> stamps;
    std::deque<PixelStore> stores;
    if (kept) {
        key = stampKey(cr, *marks[0].mark, linear, paint);
        if (kept->key == key) {
            stamps = std::move(kept->stamps);
            stores = std::move(kept->stores);
            marks[0].stampOf = std::move(kept->stampOf);
        }
        kept->key.clear();
        kept->stamps.clear(), kept->stores.clear(), kept->stampOf.clear();
    }
    // Far beyond the surface a mark cannot show; this also keeps the arithmetic in range.
    const double far = 1e7;
    // Where a mark's stamp goes: the pixel holding its origin and the sub-pixel offset there;
    // none where the pixels any stamp of the mark there may cover lie off the surface or the clip.
    struct Spot {
        long long ix, iy;
        int fx, fy;
    };
    auto spotOf = [&](const MarkStamping& ms, Point p) -> std::optional<Spot> {
        const Point d = toPixels(p.x, p.y);
        if (std::abs(d.x) > far || std::abs(d.y) > far) return std::nullopt;
        const long long nx = std::llround(d.x * phasesX), ny = std::llround(d.y * phasesY);
        const long long ix = nx >= 0 ? nx / phasesX : -((-nx + phasesX - 1) / phasesX);
        const long long iy = ny >= 0 ? ny / phasesY : -((-ny + phasesY - 1) / phasesY);
        const long long left = ix - ms.anchorX, top = iy - ms.anchorY;
        const IntRect r{std::max(left, 0LL), std::max(top, 0LL), std::min(left + ms.side, width),
                        std::min(top + ms.side, height)};
        if (r.empty() || clip.outside(r)) return std::nullopt;
        return Spot{ix, iy, static_cast<int>(nx - ix * phasesX), static_cast<int>(ny - iy * phasesY)};
    };
    // A stamp at the spot, showing on the surface within `shown`.
    auto placed = [&](const Spot& spot, const Stamp* s) {
        const long long left = spot.ix + s->left, top = spot.iy + s->top;
        return Placement{s, left, top,
                         IntRect{std::max(left, 0LL), std::max(top, 0LL), std::min(left + s->width, width),
                                 std::min(top + s->height, height)}};
    };

    // Marks hidden under later ones on the same pixel, counted back from the last (those whose
    // outline shows apart are thinned below; the count bounds how many a pixel keeps).
    std::vector<std::uint8_t> taken;
    if (keptStamps) taken = std::move((*keptStamps)->taken);
    const bool apart = outlineShowsApart(paint);
    const std::uint8_t enough =
        apart ? 255 : MarkCover::layersThatHide(paint.fill ? paint.fillRGBA[3] : paint.strokeRGBA[3]);
    for (std::size_t k = 0; k < sets.size(); ++k) {
        if (!sets[k].thinPerPixel || !marks[k].stamped) continue;
        const std::span<const Point> at = marks[k].at;
        if (taken.size() != static_cast<std::size_t>(width * height))
            taken.assign(static_cast<std::size_t>(width * height), 0);
        std::vector<bool>& hidden = marks[k].hidden;
        hidden.assign(at.size(), false);
        auto pixelOf = [&](std::size_t i) -> std::optional<std::size_t> {
            const Point d = toPixels(at[i].x, at[i].y);
            if (!(d.x >= 0 && d.y >= 0 && d.x < static_cast<double>(width) && d.y < static_cast<double>(height)))
                return std::nullopt;
            return static_cast<std::size_t>(static_cast<long long>(d.y) * width + static_cast<long long>(d.x));
        };
        for (std::size_t i = at.size(); i-- > 0;)
            if (StopCheck::at(i, StopCheck::values); const auto pixel = pixelOf(i)) {
                if (taken[*pixel] == enough)
                    hidden[i] = true;
                else
                    ++taken[*pixel];
            }
        if (at.size() * 8 >= taken.size())
            std::fill(taken.begin(), taken.end(), 0);
        else
            for (std::size_t i = 0; i < at.size(); ++i)
                if (const auto pixel = pixelOf(i)) taken[*pixel] = 0;
    }

    // The stamps the marks will use, made first, on threads when there are many.
    struct Job {
        std::size_t mark;
        int fx, fy;
    };
    std::vector<Job> jobs;
    for (std::size_t k = 0; k < marks.size(); ++k) {
        MarkStamping& ms = marks[k];
        if (!ms.stamped) continue;
        for (std::size_t i = 0; i < ms.at.size(); ++i) {
            StopCheck::at(i, StopCheck::values);
            if (!ms.hidden.empty() && ms.hidden[i]) continue;
            const std::optional<Spot> s = spotOf(ms, ms.at[i]);
            if (!s) continue;
            int& index = ms.stampOf[static_cast<std::size_t>(s->fy * phasesX + s->fx)];
            if (index >= 0) continue;
            index = static_cast<int>(stamps.size() + jobs.size());
            jobs.push_back({k, s->fx, s->fy});
        }
    }
    const std::size_t firstMade = stamps.size();
    stamps.resize(firstMade + jobs.size());
    // A store and a scratch per thread making stamps, the first of them this one.
    std::vector<std::unique_ptr<Scratch>> scratches(threadsFor(jobs.size(), stampsPerThread, mostThreads));
    while (stores.size() < scratches.size()) stores.emplace_back();
    for (std::unique_ptr<Scratch>& scratch : scratches) scratch = std::make_unique<Scratch>(cr, largestSide);
    std::atomic<std::size_t> next{0};
    onThreads(scratches.size(), [&](std::size_t t) {
        // A thread that cannot get its scratch leaves its stamps to be made when used.
        if (!scratches[t]->usable()) return;
        try {
            for (std::size_t j; (j = next.fetch_add(1)) < jobs.size();)
                scratches[t]->render(stamps[firstMade + j], stores[t], marks[jobs[j].mark], linear, paint, jobs[j].fx,
                                     jobs[j].fy);
        } catch (const std::bad_alloc&) {
        }
    });
    // The stamp of a mark at a spot, made here should it not be made yet.
    auto stampAt = [&](MarkStamping& ms, const Spot& s) -> const Stamp* {
        int& index = ms.stampOf[static_cast<std::size_t>(s.fy * phasesX + s.fx)];
        if (index < 0) index = static_cast<int>(stamps.size()), stamps.emplace_back();
        Stamp& stamp = stamps[static_cast<std::size_t>(index)];
        if (!stamp.rendered) {
            if (!scratches.front()->usable()) return nullptr;
            try {
                scratches.front()->render(stamp, stores.front(), ms, linear, paint, s.fx, s.fy);
            } catch (const std::bad_alloc&) {
                stamp = Stamp{};
                return nullptr;
            }
        }
        return &stamp;
    };

    // Marks whose outline shows apart, from the last back: those under half a level are left out.
    if (apart && clip.width > 0 && clip.height > 0) {
        std::optional<ShowingThrough> through;
        // The marks of a later set lie over those of an earlier one.
        for (auto set = marks.rbegin(); set != marks.rend(); ++set) {
            MarkStamping& ms = *set;
            if (ms.hidden.empty()) continue;
            if (!through) through.emplace(clip.left, clip.top, clip.width, clip.height);
            for (std::size_t i = ms.at.size(); i-- > 0;) {
                StopCheck::at(i, StopCheck::shapes);
                if (ms.hidden[i]) continue;
                const std::optional<Spot> spot = spotOf(ms, ms.at[i]);
                const Stamp* st = spot ? stampAt(ms, *spot) : nullptr;
                // A mark drawn by cairo, or cut by the clip, is kept and hides nothing.
                if (!st || st->width == 0) continue;
                const Placement q = placed(*spot, st);
                if (q.shown.empty() || !clip.inside(q.shown) || !through->holds(q.shown)) continue;
                if (through->hides(q))
                    ms.hidden[i] = true;
                else
                    through->lay(q);
            }
        }
    }

    cairo_new_path(cr);
    cairo_surface_flush(target);
    auto* data = cairo_image_surface_get_data(target);
    const std::ptrdiff_t stride = cairo_image_surface_get_stride(target);
    bool written = false;  // pixels changed behind cairo's back since it last drew
    // The stamps placed since cairo last drew, composited in bands of rows on threads.
    std::vector<Placement> waiting;
    if (keptStamps) waiting = std::move((*keptStamps)->waiting), waiting.clear();
    std::size_t waitingPixels = 0;
    auto flush = [&] {
        if (waiting.empty()) return;
        long long first = height, last = 0;
        for (const Placement& q : waiting) first = std::min(first, q.shown.y0), last = std::max(last, q.shown.y1);
        const std::size_t threads = threadsFor(waitingPixels, pixelsPerThread, mostThreads);
        const auto band = (last - first + static_cast<long long>(threads) - 1) / static_cast<long long>(threads);
        onThreads(threads, [&](std::size_t slot) {
            const auto t = static_cast<long long>(slot);
            composite(waiting, first + t * band, std::min(last, first + (t + 1) * band), data, stride);
        });
        waiting.clear();
        waitingPixels = 0;
        written = true;
    };
    // A mark drawn by cairo itself, in its turn.
    auto drawByCairo = [&](const Path& mark, Point p) {
        flush();
        if (written) cairo_surface_mark_dirty(target), written = false;
        cairo_save(cr);
        appendPath(cr, mark, p.x, p.y);
        paintPath(cr, paint);
        cairo_restore(cr);
        cairo_surface_flush(target);
    };

    for (MarkStamping& ms : marks) {
        if (!ms.stamped) {
            if (!ms.mark->empty())
                for (const Point& p : ms.at) drawByCairo(*ms.mark, p);
            continue;
        }
        for (std::size_t i = 0; i < ms.at.size(); ++i) {
            // A drawing nobody waits for stops here, cairo told of the pixels it changed.
            if ((i & (StopCheck::shapes - 1)) == StopCheck::shapes - 1 && TaskControl::cancelled()) {
                if (written) cairo_surface_mark_dirty(target);
                TaskControl::check();
            }
            if (!ms.hidden.empty() && ms.hidden[i]) continue;
            const Point& p = ms.at[i];
            const std::optional<Spot> spot = spotOf(ms, p);
            if (!spot) continue;
            const Stamp* s = stampAt(ms, *spot);
            if (!s) {
                drawByCairo(*ms.mark, p);
                continue;
            }
            if (s->width == 0) continue;
            const Placement q = placed(*spot, s);
            if (q.shown.empty() || clip.outside(q.shown)) continue;
            if (!clip.inside(q.shown)) {
                // Cut by the edge of the clip.
                drawByCairo(*ms.mark, p);
                continue;
            }
            waiting.push_back(q);
            waitingPixels += static_cast<std::size_t>((q.shown.x1 - q.shown.x0) * (q.shown.y1 - q.shown.y0));
        }
    }
    flush();
    if (written) cairo_surface_mark_dirty(target);
    if (keptStamps) {
        // Cleared where it was filled (see above), so the next call may use it as it is.
        (*keptStamps)->taken = std::move(taken);
        (*keptStamps)->waiting = std::move(waiting);
        std::size_t pixels = 0;
        for (const PixelStore& store : stores) pixels += store.pixels();
        if (kept && pixels <= mostKeptPixels) {
            kept->stamps = std::move(stamps);
            kept->stores = std::move(stores);
            kept->stampOf = std::move(marks[0].stampOf);
            kept->key = std::move(key);
        }
    }
    return true;
}

}  // namespace lumetrax::MarkStamps
