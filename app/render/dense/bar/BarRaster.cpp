// Bars sorted into tiles of pixel columns, each tile walking its bars last first with, per pixel,
// the light still coming through, the colour gathered, and links past the pixels no longer seen.
#include "app/render/dense/bar/BarParts.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "app/render/base/StopCheck.hpp"
#include "app/render/dense/CairoCopies.hpp"
#include "core/model/OnThreads.hpp"

namespace lumetrax::BarRaster {

namespace {

constexpr long long tileWidth = 64;    // a tile's seven numbers per pixel stay in the caches
constexpr float unseen = 1.0f / 1024;  // under a quarter of a level of 255 shows through
constexpr long long pixelsPerThread = 1 << 16;
constexpr long long mostThreads = 4;

// Edges in pixels rather than origin and size. Grid::box hands them out with x0 <= x1 and y0 <=
// y1, which overlap and layer count on.
struct Box {
    double x0, y0, x1, y1;
};

// The length of [lo, hi] that falls in pixel i, from 0 to 1: for 2.25 to 5, pixel 2 gets 0.75,
// pixel 3 gets 1 and pixel 5 gets 0.
inline double overlap(double lo, double hi, long long i) {
    const double a = static_cast<double>(i);
    return std::max(0.0, std::min(hi, a + 1) - std::max(lo, a));
}

// A scale and shift per axis, without rotation, so that a rectangle stays a box. In paint one grid
// maps to the surface's pixels and a shifted copy of it to the region's.
struct Grid {
    double xx = 1, x0 = 0, yy = 1, y0 = 0;
    Box box(const Rect& r) const {
        // To cairo's 1/256 pixel, ties to even as it rounds, by adding and taking off 1.5 · 2^52.
        auto fixed = [](double v) {
            // Near 1.5 · 2^52 neighbouring doubles are 1 apart, so the addition itself rounds v ·
            // 256 to a whole number: 0.3 gives 76.8, then 77, then 77/256. The two steps must not
            // be folded into one, or the rounding is lost.
            constexpr double magic = 6755399441055744.0;
            const double t = v * 256 + magic;
            return (t - magic) / 256;
        };
        const double a = fixed(xx * r.minX() + x0), b = fixed(xx * r.maxX() + x0);
        const double c = fixed(yy * r.minY() + y0), d = fixed(yy * r.maxY() + y0);
        // A negative scale swaps the ends, so they are put in order again.
        return {std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
    }
};

// A colour multiplied by its alpha, as ARGB32 stores it: (1, 0.5, 0) at alpha 0.5 becomes (0.5,
// 0.25, 0, 0.5). The sums in Tile::paint then need no division at the end.
struct Ink {
    float r, g, b, a;
    static Ink of(const Color& color) {
        // std::clamp would pass a NaN on, and it would spread to the pixels' sums, so a NaN counts
        // as 1.
        auto channel = [](double v) { return static_cast<float>(std::isnan(v) ? 1.0 : std::clamp(v, 0.0, 1.0)); };
        const float a = channel(color.a);
        return {channel(color.r) * a, channel(color.g) * a, channel(color.b) * a, a};
    }
};

// What the threads share. paint fills it in before they start, and they change nothing in it but
// the pixels behind `out`, where each tile writes its own columns.
struct Job {
    std::span<const Rect> bars;
    Grid grid;                    // relative to the region's corner
    double halfX = 0, halfY = 0;  // half the outline, across and along, in pixels
    bool stroked = false;
    Ink fill{}, stroke{};
    long long width = 0, height = 0;          // the region, in pixels
    std::vector<std::uint32_t> start, order;  // per tile, the bars reaching into it
    // The clip's cover of the region's pixels, row by row, width · height bytes: 0 is clipped
    // away, 255 is fully inside.
    std::vector<std::uint8_t> clip;
    unsigned char* out = nullptr;
    std::ptrdiff_t stride = 0;
    const TaskControl::State* control = nullptr;
    bool stopped() const { return control && control->cancelled(); }
};

// One thread's working memory, used again for tile after tile; draw sets it up anew, so nothing
// carries over. The numbers per pixel lie column by column (c · rows + j), while the links across
// lie row by row, always tileWidth + 1 apart, even in a narrower last tile.
class Tile {
public:
    explicit Tile(const Job& job) : job_(job), rows_(job.height) {
        const auto n = static_cast<std::size_t>(tileWidth * rows_);
        through_.resize(n);
        colour_.resize(3 * n);
        clip_.resize(n);
        // One link more than there are pixels in a line: the last points to itself and stops a
        // search that finds no pixel still seen.
        down_.resize(static_cast<std::size_t>(tileWidth * (rows_ + 1)));
        across_.resize(static_cast<std::size_t>((tileWidth + 1) * rows_));
    }

    // Composites one tile from front to back. bucketed keeps the bars in drawing order, so walking
    // its list from the end meets the topmost bar first. A stop returns before write, leaving the
    // tile's pixels as they were; paint then drops the whole image.
    void draw(long long tile) {
        left_ = tile * tileWidth;
        right_ = std::min(left_ + tileWidth, job_.width);
        const long long columns = right_ - left_;
        std::fill_n(through_.begin(), columns * rows_, 1.0f);
        std::fill_n(colour_.begin(), 3 * columns * rows_, 0.0f);
        for (long long j = 0; j < rows_; ++j) {
            std::int32_t* link = acrossLinks(j);
            for (long long c = 0; c < columns; ++c) {
                const std::uint8_t m = job_.clip[static_cast<std::size_t>(j * job_.width + left_ + c)];
                clip_[static_cast<std::size_t>(c * rows_ + j)] = static_cast<float>(m) / 255;
                // Pixels wholly clipped away are linked past from the start, so that no bar spends
                // time on them; their light stays at 1 and write leaves them out.
                link[c] = static_cast<std::int32_t>(m == 0 ? c + 1 : c);
                down_[static_cast<std::size_t>(c * (rows_ + 1) + j)] = static_cast<std::int32_t>(m == 0 ? j + 1 : j);
            }
            // The end link sits at this tile's own column count, which in the last tile can be
            // less than tileWidth.
            link[columns] = static_cast<std::int32_t>(columns);
        }
        for (long long c = 0; c < columns; ++c)
            down_[static_cast<std::size_t>(c * (rows_ + 1) + rows_)] = static_cast<std::int32_t>(rows_);

        const std::size_t first = job_.start[static_cast<std::size_t>(tile)];
        for (std::size_t k = job_.start[static_cast<std::size_t>(tile) + 1]; k > first;) {
            // The mask stands for a remainder, so it counts on StopCheck::shapes being a power of
            // two.
            if ((k & (StopCheck::shapes - 1)) == 0 && job_.stopped()) return;
            const Box f = job_.grid.box(job_.bars[job_.order[--k]]);
            if (job_.stroked && (f.x1 > f.x0 || f.y1 > f.y0)) {
                // A bar of no height (width): the mitre gives way to a bevel, its outline ends with it.
                const double alongX = f.y1 > f.y0 ? job_.halfX : 0, alongY = f.x1 > f.x0 ? job_.halfY : 0;
                const Box outer{f.x0 - alongX, f.y0 - alongY, f.x1 + alongX, f.y1 + alongY};
                // Only a bar wider and higher than the line leaves a hole: with a half line of 1,
                // a bar 3 wide leaves 1 open, one 2 wide leaves none. Otherwise the inner box
                // would be empty or turned inside out, and the outline is painted as a full box.
                const bool hollow = f.x1 - f.x0 > 2 * job_.halfX && f.y1 - f.y0 > 2 * job_.halfY;
                const Box inner{f.x0 + job_.halfX, f.y0 + job_.halfY, f.x1 - job_.halfX, f.y1 - job_.halfY};
                // The outline goes first because it lies over its own bar's fill, and layers are
                // added from the top down.
                layer(outer, hollow ? &inner : nullptr, job_.stroke);
            }
            // The fill takes the whole bar, the inner half of the outline included, as it shows
            // through there when the stroke is not opaque.
            layer(f, nullptr, job_.fill);
        }
        write();
    }

private:
    // Links to the next pixel still seen, down each column and across each row.
    std::int32_t* downLinks(long long c) { return &down_[static_cast<std::size_t>((c - left_) * (rows_ + 1))]; }
    std::int32_t* acrossLinks(long long j) { return &across_[static_cast<std::size_t>(j * (tileWidth + 1))]; }
    // Follows the links from i to the next pixel still seen, or to the end link. On the way it
    // points links two steps on, so later searches are shorter: with 3→4→5→5, a search from 3
    // leaves 3→5. Indices count from the start of the line within the tile.
    static long long find(std::int32_t* link, long long i) {
        while (link[i] != i) {
            link[i] = link[link[i]];
            i = link[i];
        }
        return i;
    }

    // Adds a layer beneath those already there: it gets the light still coming through times its
    // cover and the clip, and takes its alpha's share of that light away. Full layers of alpha 0.5
    // add 0.5, 0.25, 0.125 of their colour; after ten the light is exactly 1/1024, not yet unseen,
    // and the eleventh closes the pixel.
    void paint(long long c, long long j, double cover, const Ink& ink) {
        const std::size_t at = static_cast<std::size_t>((c - left_) * rows_ + j);
        const float shown = static_cast<float>(std::min(cover, 1.0)) * clip_[at];
        const float t = through_[at], part = t * shown;
        float* rgb = &colour_[3 * at];
        rgb[0] += part * ink.r, rgb[1] += part * ink.g, rgb[2] += part * ink.b;
        through_[at] = t * (1 - ink.a * shown);
        if (through_[at] < unseen) {
            // Both links have to go on together, since layer walks columns for some boxes and rows
            // for others.
            downLinks(c)[j] = static_cast<std::int32_t>(j + 1);
            acrossLinks(j)[c - left_] = static_cast<std::int32_t>(c - left_ + 1);
        }
    }

    // The paint under what is there: the box less the hole; tall boxes by columns, wide ones by rows.
    void layer(const Box& box, const Box* hole, const Ink& ink) {
        if (ink.a <= 0) return;
        // Limits the value before the cast, as turning a double out of range into an integer is
        // undefined. One pixel past either side is kept, so that an edge outside the tile still
        // reads as outside.
        auto pixel = [](double v, long long lo, long long hi) {
            return static_cast<long long>(std::clamp(v, static_cast<double>(lo - 1), static_cast<double>(hi + 1)));
        };
        const long long c0 = std::max(pixel(std::floor(box.x0), left_, right_), left_);
        const long long c1 = std::min(pixel(std::ceil(box.x1), left_, right_), right_);
        const long long j0 = std::max(pixel(std::floor(box.y0), 0, rows_), 0LL);
        const long long j1 = std::min(pixel(std::ceil(box.y1), 0, rows_), rows_);
        if (c0 >= c1 || j0 >= j1) return;
        long long in0 = 0, in1 = 0, hc0 = 0, hc1 = 0;
        if (hole) {
            // The pixels wholly inside the hole, hence rounded inwards: a hole from 2.3 to 6.7
            // gives 3 up to 6, without 6. Those it covers in part are still visited and lose its
            // share there.
            in0 = pixel(std::ceil(hole->y0), 0, rows_), in1 = pixel(std::floor(hole->y1), 0, rows_);
            hc0 = pixel(std::ceil(hole->x0), left_, right_), hc1 = pixel(std::floor(hole->x1), left_, right_);
        }
        // Along each line (a column of a tall box, a row of a wide one) the pixels still seen, less the hole.
        auto lines = [&](auto tall) {
            // `tall` is a type, true_type or false_type, so each direction is compiled on its own
            // and the choices on it cost nothing per pixel.
            const long long from = tall ? j0 : c0, to = tall ? j1 : c1, holeFrom = tall ? in0 : hc0;
            const long long holeTo = tall ? in1 : hc1, base = tall ? 0 : left_;  // a line's links start at base
            for (long long line = tall ? c0 : j0; line < (tall ? c1 : j1); ++line) {
                const double across = tall ? overlap(box.x0, box.x1, line) : 0;
                // A box without width inside a pixel column, as a fill from 2.5 to 2.5, still
                // spans that column after rounding outwards, but covers nothing.
                if (tall && !(across > 0)) continue;
                std::int32_t* link = tall ? downLinks(line) : acrossLinks(line);
                auto pixels = [&](long long a, long long b) {
                    if (a >= b) return;  // (a hole reaching past the box or tile leaves nothing)
                    // The search goes on from t + 1, as paint may just have closed t. That index
                    // is at most the end link, so it stays within the line.
                    for (long long t = base + find(link, a - base); t < b; t = base + find(link, t + 1 - base)) {
                        const long long c = tall ? line : t, j = tall ? t : line;
                        // Exact for boxes along the axes: width covered times height covered, less
                        // the same for the hole. A pixel full across whose lower half lies in the
                        // hole gets 0.5.
                        double v = (tall ? across : overlap(box.x0, box.x1, c)) * overlap(box.y0, box.y1, j);
                        if (hole) v -= overlap(hole->x0, hole->x1, c) * overlap(hole->y0, hole->y1, j);
                        if (v > 0) paint(c, j, v, ink);
                    }
                };
                // Lines that run through the hole's whole pixels are walked in two pieces, before
                // and after it, so a large bar's outline costs about its rim and not its area.
                if (hole && line >= (tall ? hc0 : in0) && line < (tall ? hc1 : in1) && holeFrom < holeTo) {
                    pixels(from, std::min(to, holeFrom));
                    pixels(std::max(from, holeTo), to);
                } else {
                    pixels(from, to);
                }
            }
        };
        // Walking along the longer side means fewer lines, and longer runs for the links to skip.
        if (j1 - j0 >= c1 - c0)
            lines(std::true_type{});
        else
            lines(std::false_type{});
    }

    void write() {
        for (long long c = left_; c < right_; ++c) {
            const float* through = &through_[static_cast<std::size_t>((c - left_) * rows_)];
            const float* colour = &colour_[static_cast<std::size_t>(3 * (c - left_) * rows_)];
            for (long long j = 0; j < rows_; ++j) {
                // Nothing was painted here; a new image surface starts out transparent, so the
                // pixel is right as it is.
                if (through[j] >= 1) continue;
                auto level = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
                const std::uint32_t a = level(1 - through[j]);
                // ARGB32 holds colours multiplied by alpha, so none may exceed it; rounding in the
                // sums could otherwise put one a level above.
                const std::uint32_t r = std::min(a, level(colour[3 * j])), g = std::min(a, level(colour[3 * j + 1])),
                                    b = std::min(a, level(colour[3 * j + 2]));
                auto* row = reinterpret_cast<std::uint32_t*>(job_.out + j * job_.stride);
                row[c] = a << 24 | r << 16 | g << 8 | b;
            }
        }
    }

    const Job& job_;
    long long rows_;
    long long left_ = 0, right_ = 0;
    std::vector<float> through_, colour_, clip_;
    std::vector<std::int32_t> down_, across_;
};

}  // namespace

// Checks first that cairo's state is one it can match, then finds the region of pixels to paint,
// sorts the bars into tiles, reads the clip, has threads composite the tiles into an image of its
// own and paints that image once. The context is not drawn on until the image is complete, so the
// caller can still draw the bars itself after a false.
bool paint(cairo_t* cr, std::span<const Rect> bars, const Color& fill, const Color& stroke, double lineWidth) {
    // bucketed stores the bars' indices in 32 bits.
    if (bars.empty() || bars.size() >= (std::size_t{1} << 32)) return false;
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
    if (cairo_get_antialias(cr) != CAIRO_ANTIALIAS_DEFAULT || cairo_get_dash_count(cr) != 0) return false;
    // At a right angle the mitre is √2 line widths long. With a lower limit cairo would bevel the
    // corners, and the outline would not be the plain frame drawn here.
    if (cairo_get_line_join(cr) != CAIRO_LINE_JOIN_MITER || !(cairo_get_miter_limit(cr) >= std::sqrt(2.0)))
        return false;
    // The surface that drawing goes to now, which within a pushed group is the group's and not the
    // context's own.
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 ||
        cairo_surface_status(target) != CAIRO_STATUS_SUCCESS)
        return false;

    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    if (ctm.xy != 0 || ctm.yx != 0) return false;
    double sx = 1, sy = 1, ox = 0, oy = 0;
    cairo_surface_get_device_scale(target, &sx, &sy);
    cairo_surface_get_device_offset(target, &ox, &oy);
    // From user units straight to the surface's pixels: the context's matrix, then the device
    // scale, then the device offset. With xx = 1, x0 = 10, scale 2 and offset 3, x = 5 lands at 2
    // · 5 + 2 · 10 + 3 = 33.
    Grid grid{sx * ctm.xx, sx * ctm.x0 + ox, sy * ctm.yy, sy * ctm.y0 + oy};
    if (!std::isfinite(grid.xx) || !std::isfinite(grid.yy) || grid.xx == 0 || grid.yy == 0) return false;
    if (!std::isfinite(lineWidth) || !(lineWidth > 0)) lineWidth = 0;  // as the context's setLineWidth takes it
    const double halfX = lineWidth / 2 * std::abs(grid.xx), halfY = lineWidth / 2 * std::abs(grid.yy);

    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (const Rect& r : bars) {
        const Box b = grid.box(r);
        // Tested after the scaling, as a finite bar can still overflow there.
        if (!std::isfinite(b.x0) || !std::isfinite(b.x1) || !std::isfinite(b.y0) || !std::isfinite(b.y1)) return false;
        left = std::min(left, b.x0 - halfX), right = std::max(right, b.x1 + halfX);
        top = std::min(top, b.y0 - halfY), bottom = std::max(bottom, b.y1 + halfY);
    }
    double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    const Box clip = grid.box({cx0, cy0, cx1 - cx0, cy1 - cy0});
    const double surfaceWidth = cairo_image_surface_get_width(target),
                 surfaceHeight = cairo_image_surface_get_height(target);
    // The part common to the bars with their outlines, the clip and the surface, widened to whole
    // pixels. The buffers are sized by it, so they stay within the surface's size however far the
    // bars reach.
    const double x0 = std::floor(std::max({left, clip.x0, 0.0})),
                 x1 = std::ceil(std::min({right, clip.x1, surfaceWidth}));
    const double y0 = std::floor(std::max({top, clip.y0, 0.0})),
                 y1 = std::ceil(std::min({bottom, clip.y1, surfaceHeight}));
    if (!(x0 < x1) || !(y0 < y1)) return true;  // nothing of them can be seen

    Job job;
    job.bars = bars;
    // x0 and y0 are whole pixels, so the shift leaves the rounding to 1/256 as it was.
    job.grid = {grid.xx, grid.x0 - x0, grid.yy, grid.y0 - y0};
    job.halfX = halfX, job.halfY = halfY;
    job.stroked = lineWidth > 0;
    job.fill = Ink::of(fill), job.stroke = Ink::of(stroke);
    job.width = static_cast<long long>(x1 - x0), job.height = static_cast<long long>(y1 - y0);

    const long long tiles = (job.width + tileWidth - 1) / tileWidth;
    StopCheck::Counter counted(StopCheck::values);
    // bucketed calls this twice per bar, to count and then to place, so it must name the same
    // tiles both times. An outlined bar from 60.5 to 130.2 touches pixels 60 to 130 and goes into
    // tiles 0, 1 and 2; one ending exactly at 128 stops at pixel 127, in tile 1.
    auto tilesOf = [&](std::size_t i, const auto& put) {
        counted.step();
        const Box b = job.grid.box(bars[i]);
        if (b.y1 + halfY <= 0 || b.y0 - halfY >= static_cast<double>(job.height)) return;
        const double from = std::floor(b.x0 - halfX), to = std::ceil(b.x1 + halfX) - 1;
        if (to < 0 || from >= static_cast<double>(job.width)) return;
        // Limited to the region before the cast, as a bar may reach far outside it.
        const long long last = static_cast<long long>(std::min(to, static_cast<double>(job.width - 1))) / tileWidth;
        for (long long t = static_cast<long long>(std::max(from, 0.0)) / tileWidth; t <= last; ++t)
            put(static_cast<std::size_t>(t));
    };
    bucketed(bars.size(), static_cast<std::size_t>(tiles), tilesOf, job.start, job.order);

    // The clip's cover is part of each bar's, as each painted in turn would be cut by it; the
    // result is painted unclipped.
    job.clip.assign(static_cast<std::size_t>(job.width * job.height), 0);
    const bool readable = readClipCover(
        cr, ox, oy,
        [&](const unsigned char* data, int stride, long long groupLeft, long long groupTop, long long groupWidth,
            long long groupHeight) {
            // The group's pixel of the region's (c, j) is (c + dx, j + dy).
            const long long dx = static_cast<long long>(x0) - groupLeft, dy = static_cast<long long>(y0) - groupTop;
            // Only the columns both the region and the group have: with dx = −3 the region's
            // column 3 is the group's column 0. What is not copied stays 0 and so counts as
            // clipped away, as does everything where `data` is null.
            const long long c0 = std::max(0LL, -dx), c1 = std::min(job.width, groupWidth - dx);
            for (long long j = std::max(0LL, -dy); data && c0 < c1 && j < std::min(job.height, groupHeight - dy); ++j)
                std::copy(data + (j + dy) * stride + dx + c0, data + (j + dy) * stride + dx + c1,
                          job.clip.begin() + j * job.width + c0);
        });
    if (!readable) return false;

    cairo_surface_t* image =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(job.width), static_cast<int>(job.height));
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return false;
    }
    // cairo asks for a flush before its pixels are written directly, and for mark_dirty
    // afterwards.
    cairo_surface_flush(image);
    job.out = cairo_image_surface_get_data(image);
    job.stride = cairo_image_surface_get_stride(image);

    // Threads take the next tile as they finish one, so a tile crowded with bars does not hold up
    // the others. No two get the same tile, and so no pixel is written twice.
    std::atomic<long long> nextTile{0};
    job.control = TaskControl::current();
    const auto threads = std::min<std::size_t>(
        threadsFor(static_cast<std::size_t>(job.width * job.height), static_cast<std::size_t>(pixelsPerThread),
                   static_cast<std::size_t>(mostThreads)),
        static_cast<std::size_t>(tiles));
    onThreads(std::max<std::size_t>(threads, 1), [&](std::size_t) {
        Tile tile(job);
        for (long long t = nextTile++; t < tiles && !job.stopped(); t = nextTile++) tile.draw(t);
    });
    if (job.stopped()) {
        // Released before the check, as a check that throws would leave the image behind.
        cairo_surface_destroy(image);
        TaskControl::check();
    }
    cairo_surface_mark_dirty(image);

    // cairo_save does not keep the path, so one left open by the caller would be filled along with
    // the rectangle below; it is gone after this call.
    cairo_new_path(cr);
    cairo_save(cr);
    // The clip's cover is already in the pixels; applied again, a pixel half clipped would show a
    // quarter instead of a half.
    cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
    // With the identity matrix set, user units times the scale plus the offset are surface pixels;
    // less the region's corner they are image pixels. Image and surface pixels then match one to
    // one, so the nearest filter reads each value unblended.
    const cairo_matrix_t toImage{sx, 0, 0, sy, ox - x0, oy - y0};
    cairo_pattern_set_matrix(pattern, &toImage);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_set_source(cr, pattern);
    // The region taken back to user units. Its edges fall on whole pixels, so the fill adds no
    // smoothing of its own.
    cairo_rectangle(cr, (x0 - ox) / sx, (y0 - oy) / sy, (x1 - x0) / sx, (y1 - y0) / sy);
    cairo_fill(cr);
    // The pattern holds its own reference to the image, and the context one to the pattern until
    // the restore, so letting go here is in order.
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
    cairo_surface_destroy(image);
    return true;
}

}  // namespace lumetrax::BarRaster
