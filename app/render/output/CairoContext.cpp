// The cairo drawing context: state bookkeeping that cairo lacks, paths, paint, images and text.
#include "app/render/output/CairoContext.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/render/dense/bar/BarParts.hpp"
#include "app/render/dense/fill/FillParts.hpp"
#include "app/render/dense/mark/MarkStamps.hpp"
#include "app/render/dense/stroke/StrokeRaster.hpp"
#include "app/render/output/DensePDFPaths.hpp"
#include "app/render/text/PangoText.hpp"
#include "core/model/TaskControl.hpp"

namespace lumetrax {

namespace {

double channel(double v) {
    return std::isnan(v) ? 1.0 : std::clamp(v, 0.0, 1.0);
}

// Keeps the pending path of a cairo context aside while an operation that needs cairo's path
// (a rectangle, a clip, text placement) runs, and puts it back afterwards, since on this
// interface those operations never touch the current path.
class PathAside {
public:
    explicit PathAside(cairo_t* cr) : cr_(cr) {
        if (cairo_has_current_point(cr)) path_ = cairo_copy_path(cr);
        cairo_new_path(cr);
    }
    ~PathAside() {
        cairo_new_path(cr_);
        if (path_) {
            cairo_append_path(cr_, path_);
            cairo_path_destroy(path_);
        }
    }
    PathAside(const PathAside&) = delete;
    PathAside& operator=(const PathAside&) = delete;

private:
    cairo_t* cr_;
    cairo_path_t* path_ = nullptr;
};

// The paint of marks stamped on an image surface (whether to thin is decided per mark).
MarkStamps::Paint stampPaint(PathDrawingMode mode, const Color& fill, const Color& stroke) {
    MarkStamps::Paint paint;
    paint.fill = mode != PathDrawingMode::stroke;
    paint.evenOdd = mode == PathDrawingMode::eoFill || mode == PathDrawingMode::eoFillStroke;
    paint.stroke =
        mode == PathDrawingMode::stroke || mode == PathDrawingMode::fillStroke || mode == PathDrawingMode::eoFillStroke;
    const double fillRGBA[4] = {channel(fill.r), channel(fill.g), channel(fill.b), channel(fill.a)};
    const double strokeRGBA[4] = {channel(stroke.r), channel(stroke.g), channel(stroke.b), channel(stroke.a)};
    std::copy(fillRGBA, fillRGBA + 4, paint.fillRGBA);
    std::copy(strokeRGBA, strokeRGBA + 4, paint.strokeRGBA);
    return paint;
}

// Whether marks drawn in `mode` paint as one filled shape in one colour: filled alone, or filled
// and stroked alike and opaque (a filled marker, the default). Translucent, the loop's stroke
// darkens where it lies over the fill, which a viewer drawing the mark as one shape (as poppler
// draws a glyph) would not show; marks only stroked (crosses, hollow marks without fill) poppler
// draws visibly bolder as glyphs than as paths.
bool oneColour(PathDrawingMode mode, const Color& fill, const Color& stroke) {
    const bool filled = mode != PathDrawingMode::stroke;
    const bool stroked =
        mode == PathDrawingMode::stroke || mode == PathDrawingMode::fillStroke || mode == PathDrawingMode::eoFillStroke;
    if (!filled) return false;
    if (!stroked) return true;
    return channel(fill.r) == channel(stroke.r) && channel(fill.g) == channel(stroke.g) &&
           channel(fill.b) == channel(stroke.b) && channel(fill.a) == 1 && channel(stroke.a) == 1;
}

// Where `mark` is a circle (as Path::circle makes it) and a stroke `lineWidth` wide round it shows
// in the colour of its fill, though not in its alpha: the ring that stroke paints, as a shape
// to fill by the even-odd rule. Filled alone, the mark and the ring paint what the mark filled and
// stroked paints, in either order (in one colour the order of painting does not show), each as one
// shape, as a viewer draws a glyph.
std::optional<Path> ringOf(const Path& mark, PathDrawingMode mode, const Color& fill, const Color& stroke,
                           double lineWidth) {
    if (mode != PathDrawingMode::fillStroke && mode != PathDrawingMode::eoFillStroke) return std::nullopt;
    if (channel(fill.r) != channel(stroke.r) || channel(fill.g) != channel(stroke.g) ||
        channel(fill.b) != channel(stroke.b) || !(lineWidth > 0) || !std::isfinite(lineWidth))
        return std::nullopt;
    const std::vector<Path::Element>& elements = mark.elements();
    if (elements.empty() || elements.front().kind != Path::Kind::moveTo) return std::nullopt;
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Path::Element& e : elements)
        for (int i = 0; i < e.pointCount(); ++i) {
            x0 = std::min(x0, e.points[i].x), x1 = std::max(x1, e.points[i].x);
            y0 = std::min(y0, e.points[i].y), y1 = std::max(y1, e.points[i].y);
        }
    const double diameter = x1 - x0;
    if (!std::isfinite(diameter) || !(diameter > 0) || y1 - y0 != diameter) return std::nullopt;
    const Point centre{(x0 + x1) / 2, (y0 + y1) / 2};
    const Path same = Path::circle(centre, diameter);
    const std::vector<Path::Element>& circle = same.elements();
    if (circle.size() != elements.size()) return std::nullopt;
    const double tolerance = 1e-9 * (diameter + std::abs(centre.x) + std::abs(centre.y));
    for (std::size_t k = 0; k < circle.size(); ++k) {
        if (circle[k].kind != elements[k].kind) return std::nullopt;
        for (int i = 0; i < circle[k].pointCount(); ++i)
            if (!(std::abs(circle[k].points[i].x - elements[k].points[i].x) <= tolerance &&
                  std::abs(circle[k].points[i].y - elements[k].points[i].y) <= tolerance))
                return std::nullopt;
    }
    const double outer = diameter + lineWidth, inner = diameter - lineWidth;
    Path::Builder ring;
    ring.addEllipse({centre.x - outer / 2, centre.y - outer / 2, outer, outer});
    if (inner > 0) ring.addEllipse({centre.x - inner / 2, centre.y - inner / 2, inner, inner});
    return ring.build();
}

// The bounds of a mark around its origin with room for its stroke (a miter join reaches furthest,
// up to the miter limit times half the line width), as x, y, width, height; nothing for a mark
// without finite points.
std::optional<cairo_rectangle_t> markExtents(cairo_t* cr, const Path& mark, double lineWidth) {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Path::Element& e : mark.elements())
        for (int i = 0; i < e.pointCount(); ++i) {
            x0 = std::min(x0, e.points[i].x), x1 = std::max(x1, e.points[i].x);
            y0 = std::min(y0, e.points[i].y), y1 = std::max(y1, e.points[i].y);
        }
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return std::nullopt;
    const double width = std::isfinite(lineWidth) && lineWidth > 0 ? lineWidth : 0;
    const double joins =
        std::max(cairo_get_line_join(cr) == CAIRO_LINE_JOIN_MITER ? cairo_get_miter_limit(cr) : 1.0, std::sqrt(2.0));
    const double pad = 1 + 0.5 * width * joins;
    return cairo_rectangle_t{x0 - pad, y0 - pad, x1 - x0 + 2 * pad, y1 - y0 + 2 * pad};
}

// A point placed to a thousandth of a device unit (of a point, on a PDF page), as the SVG writer
// writes every coordinate: cairo then writes three decimals where it would write six.
Point placedPoint(cairo_t* cr, Point p) {
    double x = p.x, y = p.y;
    cairo_user_to_device(cr, &x, &y);
    x = std::round(x * 1000) / 1000;
    y = std::round(y * 1000) / 1000;
    cairo_device_to_user(cr, &x, &y);
    return {x, y};
}

// About what a mark takes of a compressed PDF page: a placement of a form ("q 1 0 0 1 x y cm /x5
// Do Q"), a glyph shown ("dx dy Td <00>Tj"). Measured on scatters of 10^6 points: 15.5 and 3.4 bytes
// with x rising, about twice as much with x at random.
constexpr double placementBytes = 16;
constexpr double glyphBytes = 5;

// A bitmap export stamps marks once per device pixel, as the screen does, from this many marks
// on: fewer are each stamped, so that the exports of small graphs stay as they were, byte for
// byte. It is the count from which the canvas draws a page on a worker.
constexpr std::size_t fewestMarksThinnedInExports = 100'000;

// A mark as the only glyph of a font of its own: what drawing the glyph needs, owned by the font
// face, which cairo keeps until it writes the font at the end of the document.
struct GlyphMark {
    Path mark;
    PathDrawingMode mode = PathDrawingMode::fill;
    double lineWidth = 0;
    cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;
    cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
    double miterLimit = 10;
    cairo_text_extents_t extents{};
};
const cairo_user_data_key_t glyphMarkKey{};

// The glyph is the mark drawn by the calls the loop makes for each, at the origin, in font units
// that are the page's user units (the font's size is 1). Its colours do not count: cairo writes a
// glyph of a user font without colours of its own (a PDF Type 3 glyph begun with d1), painted in
// the colour of the text that places it.
cairo_status_t renderGlyphMark(cairo_scaled_font_t* font, unsigned long, cairo_t* cr, cairo_text_extents_t* extents) {
    const auto* glyph = static_cast<const GlyphMark*>(
        cairo_font_face_get_user_data(cairo_scaled_font_get_font_face(font), &glyphMarkKey));
    if (!glyph) return CAIRO_STATUS_USER_FONT_ERROR;
    cairo_set_line_cap(cr, glyph->cap);
    cairo_set_line_join(cr, glyph->join);
    cairo_set_miter_limit(cr, glyph->miterLimit);
    {
        CairoContext once(cr);
        once.setLineWidth(glyph->lineWidth);
        once.addPath(glyph->mark);
        once.drawPath(glyph->mode);
    }
    // Given rather than measured: cairo would measure the ink of the fill alone.
    *extents = glyph->extents;
    return cairo_status(cr);
}

// cairo bounds a run of glyphs by their positions padded by the font's largest advance or height,
// and clips what it writes of the run to those bounds: both reach as far as the mark does.
cairo_status_t initGlyphMarkFont(cairo_scaled_font_t* font, cairo_t*, cairo_font_extents_t* extents) {
    const auto* glyph = static_cast<const GlyphMark*>(
        cairo_font_face_get_user_data(cairo_scaled_font_get_font_face(font), &glyphMarkKey));
    if (!glyph) return CAIRO_STATUS_USER_FONT_ERROR;
    const cairo_text_extents_t& e = glyph->extents;
    const double reach = std::max({-e.x_bearing, -e.y_bearing, e.x_bearing + e.width, e.y_bearing + e.height});
    extents->ascent = -e.y_bearing;
    extents->descent = e.y_bearing + e.height;
    extents->height = reach;
    extents->max_x_advance = reach;
    extents->max_y_advance = 0;
    return CAIRO_STATUS_SUCCESS;
}

bool invertible(const cairo_matrix_t& m) {
    double det = m.xx * m.yy - m.yx * m.xy;
    return std::isfinite(det) && det != 0 && std::isfinite(m.x0) && std::isfinite(m.y0);
}

}  // namespace

CairoContext::CairoContext(cairo_t* cr, const TextService& text) : cr_(cairo_reference(cr)), text_(&text) {
    pango_ = pango_cairo_create_context(cr_);
    PangoText::useLinearMetrics(pango_);
    layout_ = pango_layout_new(pango_);
}

// The glyphs Pango sets the printable ASCII characters of one font in, each alone and each beside
// another, under one transform of the Pango context, found as they are first needed.
struct CairoContext::CharacterGlyphs {
    // A character's glyph alone, or what a pair does.
    struct Glyph {
        bool known = false, usable = false;
        PangoGlyph id = 0;
        int width = 0, xOffset = 0;
    };
    static constexpr int unknownPair = std::numeric_limits<int>::min(), unusablePair = unknownPair + 1;

    std::string font;
    std::array<double, 4> turn{};  // the Pango context's transform without its translation
    PangoFontDescription* description = nullptr;
    PangoFont* setIn = nullptr;  // the font every character is set in (a reference held)
    int baseline = 0;            // Pango units below the line's top
    std::array<Glyph, 128> single{};
    std::vector<int> pair = std::vector<int>(128 * 128, unknownPair);  // what the first's width gains
    std::size_t texts = 0;
    bool disabled = false;
    PangoGlyphString* assembled = pango_glyph_string_new();

    ~CharacterGlyphs() {
        if (description) pango_font_description_free(description);
        if (setIn) g_object_unref(setIn);
        pango_glyph_string_free(assembled);
    }

    // The glyphs of `text` set whole in `layout`, when they are one line of one run left to right
    // in one font, with no offsets of the run; null otherwise.
    const PangoGlyphString* setWhole(PangoLayout* layout, std::string_view text, PangoFont** font, int* top) const {
        pango_layout_set_font_description(layout, description);
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        if (pango_layout_get_line_count(layout) != 1) return nullptr;
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
        if (!line || !line->runs || line->runs->next) return nullptr;
        PangoRectangle logical{};
        pango_layout_line_get_extents(line, nullptr, &logical);
        const auto* run = static_cast<const PangoGlyphItem*>(line->runs->data);
        if (logical.x != 0 || !run->item || (run->item->analysis.level & 1) != 0 || run->y_offset != 0 ||
            run->start_x_offset != 0 || run->end_x_offset != 0)
            return nullptr;
        *font = run->item->analysis.font;
        *top = pango_layout_get_baseline(layout);
        return run->glyphs;
    }

    // A plain glyph of the font every character is set in.
    bool plain(const PangoGlyphInfo& g, PangoFont* font, int top) const {
        return font == setIn && top == baseline && g.geometry.y_offset == 0 && g.glyph != PANGO_GLYPH_EMPTY &&
               (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) == 0;
    }

    const Glyph& alone(PangoLayout* layout, unsigned char c) {
        Glyph& g = single[c];
        if (g.known) return g;
        g.known = true;
        PangoFont* font = nullptr;
        int top = 0;
        const char text[1] = {static_cast<char>(c)};
        const PangoGlyphString* set = setWhole(layout, {text, 1}, &font, &top);
        if (set && !setIn && font) {
            setIn = static_cast<PangoFont*>(g_object_ref(font));
            baseline = top;
        }
        if (!set || set->num_glyphs != 1 || !plain(set->glyphs[0], font, top)) return g;
        g = {true, true, set->glyphs[0].glyph, set->glyphs[0].geometry.width, set->glyphs[0].geometry.x_offset};
        return g;
    }

    int beside(PangoLayout* layout, unsigned char b, unsigned char c) {
        int& p = pair[b * 128 + c];
        if (p != unknownPair) return p;
        p = unusablePair;
        const Glyph &first = alone(layout, b), &second = alone(layout, c);
        if (!first.usable || !second.usable) return p;
        PangoFont* font = nullptr;
        int top = 0;
        const char text[2] = {static_cast<char>(b), static_cast<char>(c)};
        const PangoGlyphString* set = setWhole(layout, {text, 2}, &font, &top);
        if (!set || set->num_glyphs != 2 || !plain(set->glyphs[0], font, top) || !plain(set->glyphs[1], font, top))
            return p;
        const PangoGlyphGeometry &g0 = set->glyphs[0].geometry, &g1 = set->glyphs[1].geometry;
        if (set->glyphs[0].glyph != first.id || set->glyphs[1].glyph != second.id || g0.x_offset != first.xOffset ||
            g1.x_offset != second.xOffset || g1.width != second.width)
            return p;
        p = g0.width - first.width;
        return p;
    }

    // The text's glyphs from those of its characters and pairs into `assembled`, each glyph
    // lowered by the baseline (where a set text's run is drawn from); false where some
    // character or pair is not set as plain glyphs.
    bool assemble(PangoLayout* layout, std::string_view text) {
        const int n = static_cast<int>(text.size());
        pango_glyph_string_set_size(assembled, n);
        for (int k = 0; k < n; ++k) {
            const auto c = static_cast<unsigned char>(text[static_cast<std::size_t>(k)]);
            const Glyph& g = alone(layout, c);
            if (!g.usable) return false;
            int width = g.width;
            if (k + 1 < n) {
                const int gain = beside(layout, c, static_cast<unsigned char>(text[static_cast<std::size_t>(k) + 1]));
                if (gain == unusablePair) return false;
                width += gain;
            }
            PangoGlyphInfo& out = assembled->glyphs[k];
            out.glyph = g.id;
            out.geometry.width = width;
            out.geometry.x_offset = g.xOffset;
            out.geometry.y_offset = baseline;
            out.attr = PangoGlyphVisAttr{};
            out.attr.is_cluster_start = 1;
            assembled->log_clusters[k] = k;
        }
        return true;
    }

    // Whether `text` set whole gives the assembled glyphs (less the baseline).
    bool agrees(PangoLayout* layout, std::string_view text) const {
        PangoFont* font = nullptr;
        int top = 0;
        const PangoGlyphString* set = setWhole(layout, text, &font, &top);
        if (!set || set->num_glyphs != assembled->num_glyphs) return false;
        for (int k = 0; k < set->num_glyphs; ++k) {
            const PangoGlyphInfo &a = set->glyphs[k], &b = assembled->glyphs[k];
            if (!plain(a, font, top) || a.glyph != b.glyph || a.geometry.width != b.geometry.width ||
                a.geometry.x_offset != b.geometry.x_offset)
                return false;
        }
        return true;
    }
};

// Texts of one font and colour shown in one call, each glyph where Pango would put it.
struct CairoContext::GlyphBatch {
    cairo_scaled_font_t* font = nullptr;  // a reference held: the Pango font it came with may go first
    Color color = Color::black();
    std::string text;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;

    GlyphBatch() = default;
    GlyphBatch(const GlyphBatch&) = delete;
    GlyphBatch& operator=(const GlyphBatch&) = delete;
    ~GlyphBatch() {
        if (font) cairo_scaled_font_destroy(font);
    }
    void setFont(cairo_scaled_font_t* f) {
        cairo_scaled_font_reference(f);
        if (font) cairo_scaled_font_destroy(font);
        font = f;
    }
};

void CairoContext::showBatch(GlyphBatch& batch) {
    if (batch.glyphs.empty()) return;
    PathAside aside(cr_);
    cairo_save(cr_);
    setSource(batch.color);
    cairo_set_scaled_font(cr_, batch.font);
    cairo_show_text_glyphs(cr_, batch.text.data(), static_cast<int>(batch.text.size()), batch.glyphs.data(),
                           static_cast<int>(batch.glyphs.size()), batch.clusters.data(),
                           static_cast<int>(batch.clusters.size()), cairo_text_cluster_flags_t{});
    cairo_restore(cr_);
    batch.text.clear();
    batch.glyphs.clear();
    batch.clusters.clear();
}

// The fonts of marks a page shows as glyphs, one a mark and style: a mark drawn again (another
// set of it, another alpha) is more glyphs of the font it has, where a font of its own each time
// would be another font in the document and another font face for cairo to make and lock.
struct CairoContext::MarkFonts {
    std::map<std::string, cairo_font_face_t*> faces;

    ~MarkFonts() {
        for (const auto& [key, face] : faces) cairo_font_face_destroy(face);
    }
};

CairoContext::~CairoContext() {
    endRun();
    markFonts_.reset();
    g_object_unref(layout_);
    g_object_unref(pango_);
    cairo_destroy(cr_);
}

void CairoContext::saveGState() {
    endRun();
    stack_.push_back(state_);
    cairo_save(cr_);
}

void CairoContext::restoreGState() {
    endRun();
    // cairo turns a restore without a save into an error that stops all later drawing.
    if (stack_.empty()) return;
    state_ = stack_.back();
    stack_.pop_back();
    cairo_restore(cr_);
}

void CairoContext::setStrokeColor(const Color& c) {
    state_.stroke = c;
}
void CairoContext::setFillColor(const Color& c) {
    state_.fill = c;
}

void CairoContext::setSource(const Color& c) {
    cairo_set_source_rgba(cr_, channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

void CairoContext::setLineWidth(double width) {
    cairo_set_line_width(cr_, std::isfinite(width) && width > 0 ? width : 0);
}

void CairoContext::setLineDash(double phase, const std::vector<double>& lengths) {
    // cairo refuses negative, non-finite or all-zero lengths with a permanent error; such a
    // pattern draws solid instead.
    bool usable = !lengths.empty();
    bool anyLength = false;
    for (double length : lengths) {
        if (!std::isfinite(length) || length < 0) usable = false;
        if (length > 0) anyLength = true;
    }
    if (!usable || !anyLength) {
        // Solid again where solid already: a run of paintings goes on.
        if (cairo_get_dash_count(cr_) == 0) return;
        endRun();
        cairo_set_dash(cr_, nullptr, 0, 0);
        return;
    }
    endRun();
    cairo_set_dash(cr_, lengths.data(), static_cast<int>(lengths.size()), std::isfinite(phase) ? phase : 0);
}

void CairoContext::setLineCap(LineCap cap) {
    endRun();
    cairo_set_line_cap(cr_, cap == LineCap::round    ? CAIRO_LINE_CAP_ROUND
                            : cap == LineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                     : CAIRO_LINE_CAP_BUTT);
}

void CairoContext::setLineJoin(LineJoin join) {
    endRun();
    cairo_set_line_join(cr_, join == LineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                             : join == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                       : CAIRO_LINE_JOIN_MITER);
}

void CairoContext::concat(const cairo_matrix_t& m) {
    endRun();
    if (state_.singular) return;
    cairo_matrix_t current, next;
    cairo_get_matrix(cr_, &current);
    cairo_matrix_multiply(&next, &m, &current);
    // A collapsed transform draws nothing until the state before it is restored.
    if (!invertible(next)) {
        state_.singular = true;
        return;
    }
    cairo_set_matrix(cr_, &next);
}

void CairoContext::translateBy(double dx, double dy) {
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, dx, dy);
    concat(m);
}

void CairoContext::scaleBy(double sx, double sy) {
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, sx, sy);
    concat(m);
}

void CairoContext::rotate(double radians) {
    cairo_matrix_t m;
    cairo_matrix_init_rotate(&m, std::isfinite(radians) ? radians : 0);
    concat(m);
}

void CairoContext::clip(const Rect& rect) {
    endRun();
    PathAside aside(cr_);
    state_.clip = ++clips_;
    if (state_.singular || !std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
        !std::isfinite(rect.height)) {
        // Nothing drawn under this state can show.
        cairo_rectangle(cr_, 0, 0, 0, 0);
        cairo_clip(cr_);
        return;
    }
    cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.maxX() - rect.minX(), rect.maxY() - rect.minY());
    cairo_clip(cr_);
}

Point CairoContext::userPoint(Point p) const {
    if (std::isfinite(p.x) && std::isfinite(p.y)) return p;
    // A coordinate that is not finite goes to 0 on the page, as the SVG writer writes it.
    double x = std::isfinite(p.x) ? p.x : 0, y = std::isfinite(p.y) ? p.y : 0;
    cairo_user_to_device(cr_, &x, &y);
    if (!std::isfinite(p.x)) x = 0;
    if (!std::isfinite(p.y)) y = 0;
    cairo_device_to_user(cr_, &x, &y);
    return {x, y};
}

void CairoContext::move(Point to) {
    if (state_.singular) return;
    Point p = userPoint(to);
    cairo_move_to(cr_, p.x, p.y);
    ++pathPoints_;
    pathEnd_ = p;
}

void CairoContext::addLine(Point to) {
    if (state_.singular) return;
    Point p = userPoint(to);
    // As on the other back-ends, a line with no current point starts the subpath there.
    cairo_line_to(cr_, p.x, p.y);
    ++pathPoints_;
    if (densePaths_) pathLength_ += std::hypot(p.x - pathEnd_.x, p.y - pathEnd_.y), pathEnd_ = p;
}

void CairoContext::addLines(const std::vector<Point>& points) {
    if (state_.singular || points.empty()) return;
    move(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) addLine(points[i]);
}

void CairoContext::addPath(const Path& path) {
    if (state_.singular) return;
    pathPoints_ += path.elements().size();
    for (const Path::Element& e : path.elements()) {
        switch (e.kind) {
            case Path::Kind::moveTo:
                move(e.points[0]);
                break;
            case Path::Kind::lineTo:
                addLine(e.points[0]);
                break;
            case Path::Kind::quadCurveTo: {
                // cairo has cubic curves only; a quadratic one is the cubic with controls 2/3 of
                // the way from each end to the quadratic control point.
                double x0 = 0, y0 = 0;
                if (cairo_has_current_point(cr_))
                    cairo_get_current_point(cr_, &x0, &y0);
                else
                    x0 = e.points[0].x, y0 = e.points[0].y;
                Point c = userPoint(e.points[0]), end = userPoint(e.points[1]);
                cairo_curve_to(cr_, x0 + 2.0 / 3 * (c.x - x0), y0 + 2.0 / 3 * (c.y - y0),
                               end.x + 2.0 / 3 * (c.x - end.x), end.y + 2.0 / 3 * (c.y - end.y), end.x, end.y);
                break;
            }
            case Path::Kind::curveTo: {
                Point c1 = userPoint(e.points[0]), c2 = userPoint(e.points[1]), end = userPoint(e.points[2]);
                cairo_curve_to(cr_, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
                break;
            }
            case Path::Kind::closeSubpath:
                cairo_close_path(cr_);
                break;
        }
    }
}

void CairoContext::strokePath() {
    drawPath(PathDrawingMode::stroke);
}

void CairoContext::drawPath(PathDrawingMode mode) {
    paintPath(mode, false);
}

void CairoContext::drawDensePath(PathDrawingMode mode) {
    endRun();
    paintPath(mode, true);
}

namespace {

// How many times the dash pattern of `cr` repeats along `length` user units; 0 for a solid line.
double dashPeriods(cairo_t* cr, double length) {
    const int count = cairo_get_dash_count(cr);
    if (count <= 0) return 0;
    std::vector<double> dashes(static_cast<std::size_t>(count));
    double offset = 0;
    cairo_get_dash(cr, dashes.data(), &offset);
    double period = 0;
    for (double d : dashes) period += d;
    // An odd count of lengths goes round twice, on and off swapped.
    if (count % 2 == 1) period *= 2;
    return period > 0 ? length / period : 0;
}

}  // namespace

void CairoContext::paintPath(PathDrawingMode mode, bool inRowBands) {
    const double length = std::exchange(pathLength_, 0);
    if (state_.singular) {
        cairo_new_path(cr_);
        pathPoints_ = 0;
        return;
    }
    if (densePaths_ && !inRowBands) {
        if (pathPoints_ < DensePDFPaths::fewestPoints && keptInRun(mode)) {
            pathPoints_ = 0;
            return;
        }
        endRun();
        const bool many = pathPoints_ >= DensePDFPaths::fewestPoints;
        if (many || (mode != PathDrawingMode::fill && mode != PathDrawingMode::eoFill &&
                     dashPeriods(cr_, length) >= DensePDFPaths::fewestDashPeriods))
            densePaths_->standIn(cr_, !many);
    }
    pathPoints_ = 0;
    paintCurrentPath(mode, inRowBands);
}

void CairoContext::paintCurrentPath(PathDrawingMode mode, bool inRowBands) {
    bool fill = mode != PathDrawingMode::stroke;
    bool stroke =
        mode == PathDrawingMode::stroke || mode == PathDrawingMode::fillStroke || mode == PathDrawingMode::eoFillStroke;
    bool evenOdd = mode == PathDrawingMode::eoFill || mode == PathDrawingMode::eoFillStroke;
    if (fill) {
        cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        setSource(state_.fill);
        if (!inRowBands || !RowBands::fill(cr_)) cairo_fill_preserve(cr_);
    }
    if (stroke) {
        setSource(state_.stroke);
        if (inRowBands) {
            if (!RowBands::stroke(cr_)) cairo_stroke_preserve(cr_);
        } else if (fill || !(StrokeRaster::bands(cr_, forScreen_, false) ||
                             ((forScreen_ || thins_) && StrokeRaster::dashes(cr_)))) {
            // A long polyline on a bitmap is stroked band by band, to the same pixels, far sooner;
            // on a screen also one that turns back along x (a polar or ternary curve). Where dense
            // data is thinned, a line of many dashes has them rasterised here, as one mask.
            cairo_stroke_preserve(cr_);
        }
    }
    cairo_new_path(cr_);
}

// A run of short paintings on a PDF page as drawn, and the state they share.
struct CairoContext::PendingRun {
    struct Drawing {
        PathDrawingMode mode;
        Color fill, stroke;
        double width;
        std::uint32_t first, count;  // of the run's path elements
    };
    std::vector<Drawing> drawings;
    DensePDFPaths::Run run;  // the path elements, paintings filled in at the end
    cairo_matrix_t ctm;
    cairo_line_cap_t cap;
    cairo_line_join_t join;
    double miter;
    std::uint64_t clips;
};

bool CairoContext::keptInRun(PathDrawingMode mode) {
    cairo_surface_t* target = cairo_get_target(cr_);
    cairo_matrix_t ctm;
    cairo_get_matrix(cr_, &ctm);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_PDF || cairo_get_group_target(cr_) != target ||
        cairo_get_dash_count(cr_) != 0 || cairo_get_operator(cr_) != CAIRO_OPERATOR_OVER || ctm.xx != 1 ||
        ctm.yy != 1 || ctm.xy != 0 || ctm.yx != 0 || !cairo_has_current_point(cr_)) {
        endRun();
        return false;
    }
    if (run_ && (run_->ctm.x0 != ctm.x0 || run_->ctm.y0 != ctm.y0 || run_->cap != cairo_get_line_cap(cr_) ||
                 run_->join != cairo_get_line_join(cr_) || run_->miter != cairo_get_miter_limit(cr_) ||
                 run_->clips != clips_ || run_->run.kinds.size() > 0x7fffffff))
        endRun();
    if (!run_) {
        run_ = std::make_unique<PendingRun>();
        run_->ctm = ctm;
        run_->cap = cairo_get_line_cap(cr_);
        run_->join = cairo_get_line_join(cr_);
        run_->miter = cairo_get_miter_limit(cr_);
        run_->clips = clips_;
    }
    // The path in device space, which the transform only moves.
    cairo_identity_matrix(cr_);
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_set_matrix(cr_, &ctm);
    const bool copied = path->status == CAIRO_STATUS_SUCCESS;
    if (copied) {
        DensePDFPaths::Run& run = run_->run;
        const auto first = static_cast<std::uint32_t>(run.kinds.size());
        for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
            const cairo_path_data_t* d = &path->data[i];
            run.kinds.push_back(static_cast<std::uint8_t>(d->header.type));
            for (int k = 1; k < d->header.length; ++k) run.points.push_back({d[k].point.x, d[k].point.y});
        }
        run_->drawings.push_back({mode, state_.fill, state_.stroke, cairo_get_line_width(cr_), first,
                                  static_cast<std::uint32_t>(run.kinds.size()) - first});
    }
    cairo_path_destroy(path);
    if (!copied) return false;
    cairo_new_path(cr_);
    return true;
}

void CairoContext::endRun() {
    if (!run_) return;
    std::unique_ptr<PendingRun> pending = std::move(run_);
    DensePDFPaths::Run& run = pending->run;
    // Stood in for where long enough.
    if (pending->drawings.size() >= DensePDFPaths::fewestPaintings / 2 ||
        run.points.size() >= DensePDFPaths::fewestPoints) {
        for (const PendingRun::Drawing& d : pending->drawings) {
            const bool fill = d.mode != PathDrawingMode::stroke;
            const bool stroke = d.mode == PathDrawingMode::stroke || d.mode == PathDrawingMode::fillStroke ||
                                d.mode == PathDrawingMode::eoFillStroke;
            const bool evenOdd = d.mode == PathDrawingMode::eoFill || d.mode == PathDrawingMode::eoFillStroke;
            using P = DensePDFPaths::Painting;
            auto channels = [](const Color& c) { return std::array<double, 4>{channel(c.r), channel(c.g), channel(c.b), channel(c.a)}; };
            if (fill) {
                const auto c = channels(d.fill);
                run.paintings.push_back({evenOdd ? P::evenOddFill : P::fill, c[0], c[1], c[2], c[3], 0, d.first, d.count});
            }
            if (stroke) {
                const auto c = channels(d.stroke);
                run.paintings.push_back({P::stroke, c[0], c[1], c[2], c[3], d.width, d.first, d.count});
            }
        }
        if (run.paintings.size() >= DensePDFPaths::fewestPaintings || run.points.size() >= DensePDFPaths::fewestPoints) {
            // The path being built meanwhile is kept aside.
            cairo_matrix_t ctm;
            cairo_get_matrix(cr_, &ctm);
            cairo_identity_matrix(cr_);
            cairo_path_t* building = cairo_has_current_point(cr_) ? cairo_copy_path(cr_) : nullptr;
            cairo_set_matrix(cr_, &ctm);
            const bool stood = densePaths_->standIn(cr_, std::move(run));
            cairo_new_path(cr_);
            if (building) {
                cairo_identity_matrix(cr_);
                cairo_append_path(cr_, building);
                cairo_set_matrix(cr_, &ctm);
                cairo_path_destroy(building);
            }
            if (stood) return;
        }
    }
    // Painted as it came, through cairo, the path being built kept aside.
    cairo_matrix_t ctm;
    cairo_get_matrix(cr_, &ctm);
    cairo_identity_matrix(cr_);
    cairo_path_t* building = cairo_has_current_point(cr_) ? cairo_copy_path(cr_) : nullptr;
    const State state = state_;
    const double width = cairo_get_line_width(cr_);
    std::vector<cairo_path_data_t> data;
    std::size_t p = 0;  // the first point of the drawing's first element: each drawing's elements follow the last's
    for (const PendingRun::Drawing& d : pending->drawings) {
        data.clear();
        for (std::size_t e = d.first; e < d.first + d.count; ++e) {
            const auto kind = static_cast<cairo_path_data_type_t>(run.kinds[e]);
            const int points = kind == CAIRO_PATH_CURVE_TO ? 3 : kind == CAIRO_PATH_CLOSE_PATH ? 0 : 1;
            cairo_path_data_t header;
            header.header.type = kind;
            header.header.length = points + 1;
            data.push_back(header);
            for (int k = 0; k < points; ++k, ++p) {
                cairo_path_data_t point;
                point.point.x = run.points[p].x;
                point.point.y = run.points[p].y;
                data.push_back(point);
            }
        }
        cairo_path_t path{CAIRO_STATUS_SUCCESS, data.data(), static_cast<int>(data.size())};
        cairo_new_path(cr_);
        cairo_append_path(cr_, &path);
        cairo_set_matrix(cr_, &pending->ctm);
        cairo_set_line_width(cr_, d.width);
        state_.fill = d.fill, state_.stroke = d.stroke;
        paintCurrentPath(d.mode, false);
        cairo_identity_matrix(cr_);
    }
    state_ = state;
    cairo_set_line_width(cr_, width);
    cairo_new_path(cr_);
    if (building) {
        cairo_append_path(cr_, building);
        cairo_path_destroy(building);
    }
    cairo_set_matrix(cr_, &ctm);
}

void CairoContext::beginGroup() {
    endRun();
    stack_.push_back(state_);
    cairo_push_group(cr_);
}

void CairoContext::endGroup(double alpha) {
    endRun();
    if (stack_.empty()) return;
    state_ = stack_.back();
    stack_.pop_back();
    cairo_pop_group_to_source(cr_);
    if (!state_.singular) cairo_paint_with_alpha(cr_, std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0);
    // The group's surface goes with the source that holds it; each painting sets its own.
    cairo_set_source_rgb(cr_, 0, 0, 0);
}

void CairoContext::fill(const Rect& rect) {
    endRun();
    if (state_.singular) return;
    PathAside aside(cr_);
    cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.maxX() - rect.minX(), rect.maxY() - rect.minY());
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    setSource(state_.fill);
    cairo_fill(cr_);
}

void CairoContext::stroke(const Rect& rect) {
    endRun();
    if (state_.singular) return;
    PathAside aside(cr_);
    cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.maxX() - rect.minX(), rect.maxY() - rect.minY());
    setSource(state_.stroke);
    cairo_stroke(cr_);
}

void CairoContext::drawImage(const RGBAImage& image, const Rect& rect, bool smooth) {
    endRun();
    double w = rect.maxX() - rect.minX(), h = rect.maxY() - rect.minY();
    if (state_.singular || image.empty() || !(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width(), image.height());
    // An error surface handed to cairo_set_source_surface would put the context itself in error.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_surface_flush(surface);
    unsigned char* dst = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const std::uint8_t* src = image.data();
    // cairo's pixels are premultiplied 32-bit words in native byte order; the rows stay in order
    // (first row on top), so the image needs no flip on a y-down page.
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < image.width(); ++x, src += 4) {
            std::uint32_t a = src[3];
            auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pre(src[0]) << 16) | (pre(src[1]) << 8) | pre(src[2]);
        }
    }
    cairo_surface_mark_dirty(surface);

    PathAside aside(cr_);
    cairo_save(cr_);
    cairo_translate(cr_, rect.minX(), rect.minY());
    cairo_scale(cr_, w / image.width(), h / image.height());
    cairo_set_source_surface(cr_, surface, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr_);
    cairo_pattern_set_filter(pattern, smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    // Padding keeps interpolation from fading the outer pixels into transparency at the edges.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_rectangle(cr_, 0, 0, image.width(), image.height());
    cairo_fill(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(surface);
}

void CairoContext::drawText(const StyledText& text, Point at) {
    endRun();
    if (state_.singular || text.empty() || belowLeastSize(text) || !std::isfinite(at.x) || !std::isfinite(at.y))
        return;
    // Lines one under the other as the SVG writer sets them, not at Pango's own line spacing.
    if (text.hasLineBreak()) {
        double y = at.y;
        for (const StyledText& part : text.lines()) {
            drawText(part, {at.x, y});
            y += text_->size(part).height;
        }
        return;
    }
    TextService::Line line = text_->layout(text, false);
    PathAside aside(cr_);
    // Glyphs are rendered for the transform in force now (turned text, device scale).
    pango_cairo_update_context(cr_, pango_);
    pango_layout_context_changed(layout_);
    for (const TextService::Line::Run& run : line.runs) {
        if (!(run.font.size > 0) || !std::isfinite(run.font.size)) continue;
        PangoFontDescription* d = PangoText::description(run.font);
        pango_layout_set_font_description(layout_, d);
        pango_font_description_free(d);
        pango_layout_set_text(layout_, run.run->text.data(), static_cast<int>(run.run->text.size()));
        // The run's baseline goes where the shared line layout puts it, whatever Pango's own line
        // box for this run alone would be, so that every back-end places it alike.
        double baseline = static_cast<double>(pango_layout_get_baseline(layout_)) / PANGO_SCALE;
        cairo_move_to(cr_, at.x + run.x, at.y + line.ascent - run.offset - baseline);
        setSource(run.run->color.value_or(Color::black()));
        pango_cairo_show_layout(cr_, layout_);
        cairo_new_path(cr_);
    }
}

void CairoContext::drawPlacedTexts(std::span<const PlacedText> texts) {
    endRun();
    // A surface that keeps text (PDF) takes plain texts of one font and colour in one call, as
    // their glyphs with the characters they stand for: cairo writes one text object of them
    // either way, and a call each (a radar chart's 10^5 row numbers) cost most of the export in
    // recording and replaying the calls.
    const bool keepsText = !state_.singular && cairo_surface_has_show_text_glyphs(cairo_get_target(cr_));
    GlyphBatch batch;
    for (const PlacedText& t : texts) {
        if (belowLeastSize(t.text)) continue;
        Point from;
        CharacterGlyphs* glyphs = nullptr;
        if (keepsText && std::isfinite(t.anchor.x) && std::isfinite(t.anchor.y))
            glyphs = characterGlyphsOf(t.text, {t.offset.x * t.size.width, t.offset.y * t.size.height}, &from);
        cairo_scaled_font_t* font =
            glyphs ? pango_cairo_font_get_scaled_font(reinterpret_cast<PangoCairoFont*>(glyphs->setIn)) : nullptr;
        if (font && cairo_scaled_font_status(font) == CAIRO_STATUS_SUCCESS) {
            const Color color = t.text.runs.front().color.value_or(Color::black());
            if (batch.font != font || !(batch.color == color)) {
                showBatch(batch);
                batch.setFont(font);
                batch.color = color;
            }
            // As Pango places a glyph string's glyphs from the current point (a translation by the
            // anchor away), which cairo keeps on the device in 24.8 fixed point: the same glyphs
            // in the same places, so that the file says what a call each writes.
            double x0 = t.anchor.x + from.x, y0 = t.anchor.y + from.y;
            cairo_user_to_device(cr_, &x0, &y0);
            x0 = std::nearbyint(x0 * 256) / 256;
            y0 = std::nearbyint(y0 * 256) / 256;
            cairo_device_to_user(cr_, &x0, &y0);
            const PangoGlyphString* set = glyphs->assembled;
            int position = 0;
            for (int k = 0; k < set->num_glyphs; ++k) {
                const PangoGlyphInfo& g = set->glyphs[k];
                const double y = g.geometry.y_offset == 0
                                     ? y0
                                     : y0 + static_cast<double>(g.geometry.y_offset) / PANGO_SCALE;
                batch.glyphs.push_back(
                    {g.glyph, x0 + static_cast<double>(position + g.geometry.x_offset) / PANGO_SCALE, y});
                batch.clusters.push_back({1, 1});
                position += g.geometry.width;
            }
            batch.text += t.text.runs.front().text;
            continue;
        }
        showBatch(batch);
        saveGState();
        translateBy(t.anchor.x, t.anchor.y);
        const Point at{t.offset.x * t.size.width, t.offset.y * t.size.height};
        if (!drawByCharacterGlyphs(t.text, at)) drawText(t.text, at);
        restoreGState();
    }
    showBatch(batch);
}

CairoContext::CharacterGlyphs* CairoContext::characterGlyphsOf(const StyledText& text, Point at, Point* from) {
    // Texts checked whole as their font's first, and then every this many.
    constexpr std::size_t checkedFirst = 32, checkedEvery = 512;
    if (state_.singular || text.runs.size() != 1 || !std::isfinite(at.x) || !std::isfinite(at.y)) return nullptr;
    const TextRun& run = text.runs.front();
    if (run.text.empty() || run.text.size() > 256) return nullptr;
    for (char c : run.text)
        if (c < 0x20 || c > 0x7E) return nullptr;
    const TextService::Line line = text_->layout(text, false);
    if (line.runs.size() != 1 || !(line.runs[0].font.size > 0) || !std::isfinite(line.runs[0].font.size))
        return nullptr;
    const Font& font = line.runs[0].font;

    pango_cairo_update_context(cr_, pango_);
    pango_layout_context_changed(layout_);
    std::string key = PangoText::family(font);
    key += '\x1f';
    key.append(reinterpret_cast<const char*>(&font.size), sizeof font.size);
    key += font.bold ? 'B' : '-';
    key += font.italic ? 'I' : '-';
    // The fonts Pango sets in depend on the transform but for its translation, which moves each
    // text to its place.
    std::array<double, 4> turn{1, 0, 0, 1};
    if (const PangoMatrix* m = pango_context_get_matrix(pango_)) turn = {m->xx, m->xy, m->yx, m->yy};
    CharacterGlyphs* glyphs = characterGlyphs_.get();
    if (!glyphs || glyphs->font != key || glyphs->turn != turn) {
        characterGlyphs_ = std::make_unique<CharacterGlyphs>();
        glyphs = characterGlyphs_.get();
        glyphs->font = std::move(key);
        glyphs->turn = turn;
        glyphs->description = PangoText::description(font);
    }
    if (glyphs->disabled) return nullptr;
    if (!glyphs->assemble(layout_, run.text)) return nullptr;
    const std::size_t count = glyphs->texts++;
    if ((count < checkedFirst || count % checkedEvery == 0) && !glyphs->agrees(layout_, run.text)) {
        glyphs->disabled = true;
        return nullptr;
    }
    // As drawText places the layout's top; Pango then draws its run's glyphs from the current
    // point lowered by the baseline, which the assembled glyphs carry as their offset.
    const double baseline = static_cast<double>(glyphs->baseline) / PANGO_SCALE;
    *from = {at.x + line.runs[0].x, at.y + line.ascent - line.runs[0].offset - baseline};
    return glyphs;
}

bool CairoContext::drawByCharacterGlyphs(const StyledText& text, Point at) {
    Point from;
    CharacterGlyphs* glyphs = characterGlyphsOf(text, at, &from);
    if (!glyphs) return false;
    PathAside aside(cr_);
    cairo_move_to(cr_, from.x, from.y);
    setSource(text.runs.front().color.value_or(Color::black()));
    pango_cairo_show_glyph_string(cr_, glyphs->setIn, glyphs->assembled);
    cairo_new_path(cr_);
    return true;
}


bool CairoContext::drawMarks(const Path& mark, std::span<const Point> at, PathDrawingMode mode, const Color& fill,
                             const Color& stroke, double lineWidth) {
    endRun();
    if (state_.singular || cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return false;
    switch (cairo_surface_get_type(cairo_get_target(cr_))) {
        case CAIRO_SURFACE_TYPE_PDF:
        case CAIRO_SURFACE_TYPE_PS:
            if (oneColour(mode, fill, stroke)) return showMarks(mark, at, mode, fill, lineWidth);
            // Circles filled and outlined in one colour of two alphas: the fills and then the
            // rings, each a glyph of one shape. A glyph is placed at a fraction of what a form
            // costs cairo, and a viewer draws it as one shape, as the fill and the ring are.
            if (at.size() >= markDefinitionsFrom())
                if (const std::optional<Path> ring = ringOf(mark, mode, fill, stroke, lineWidth)) {
                    const PathDrawingMode inside =
                        mode == PathDrawingMode::eoFillStroke ? PathDrawingMode::eoFill : PathDrawingMode::fill;
                    if (showMarks(mark, at, inside, fill, 0)) {
                        if (!showMarks(*ring, at, PathDrawingMode::eoFill, stroke, 0))
                            placeMarks(mark, at, PathDrawingMode::stroke, fill, stroke, lineWidth);
                        return true;
                    }
                }
            return placeMarks(mark, at, mode, fill, stroke, lineWidth);
        case CAIRO_SURFACE_TYPE_SVG:
        case CAIRO_SURFACE_TYPE_RECORDING:
            return placeMarks(mark, at, mode, fill, stroke, lineWidth);
        default:
            break;
    }
    const MarkStamps::Marks marks{mark, at, forScreen_ || (thins_ && at.size() >= fewestMarksThinnedInExports)};
    // The line as the loop would set it: this width (as setLineWidth takes it), solid.
    cairo_save(cr_);
    setLineWidth(lineWidth);
    cairo_set_dash(cr_, nullptr, 0, 0);
    const bool drawn =
        MarkStamps::paint(cr_, std::span(&marks, 1), stampPaint(mode, fill, stroke), rememberedClip(), true,
                          &keptStamps_);
    cairo_restore(cr_);
    return drawn;
}

std::shared_ptr<const MarkStamps::ClipMask>* CairoContext::rememberedClip() {
    // A clip read under another clip is of no use; the target and its offset the mask checks.
    if (clipMaskClip_ != state_.clip) clipMask_.reset();
    clipMaskClip_ = state_.clip;
    return &clipMask_;
}

bool CairoContext::drawMarkSets(std::span<const MarkSet> sets, PathDrawingMode mode, const Color& fill,
                                const Color& stroke, double lineWidth) {
    endRun();
    if (state_.singular || cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return false;
    if (cairo_surface_get_type(cairo_get_target(cr_)) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    std::vector<MarkStamps::Marks> marks;
    marks.reserve(sets.size());
    for (const MarkSet& set : sets)
        marks.push_back({set.mark, set.at, forScreen_ || (thins_ && set.at.size() >= fewestMarksThinnedInExports)});
    cairo_save(cr_);
    setLineWidth(lineWidth);
    cairo_set_dash(cr_, nullptr, 0, 0);
    const bool drawn = MarkStamps::paint(cr_, marks, stampPaint(mode, fill, stroke), rememberedClip());
    cairo_restore(cr_);
    return drawn;
}

bool CairoContext::drawBars(std::span<const Rect> bars, const Color& fill, const Color& stroke, double lineWidth) {
    endRun();
    if (state_.singular || cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return false;
    return BarRaster::paint(cr_, bars, fill, stroke, lineWidth);
}

bool CairoContext::placeMarks(const Path& mark, std::span<const Point> at, PathDrawingMode mode, const Color& fill,
                              const Color& stroke, double lineWidth) {
    if (at.size() < markDefinitionsFrom() || mark.empty()) return false;
    for (const Point& p : at)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;

    const std::optional<cairo_rectangle_t> bounds = markExtents(cr_, mark, lineWidth);
    if (!bounds) return false;
    const cairo_rectangle_t extents = *bounds;

    // The mark drawn once, by the same calls the loop makes for each, into a recording. cairo
    // writes a recording used as a source as one form XObject, however often it is painted, and
    // each paint of it as a placement of that object.
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    if (cairo_surface_status(recording) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(recording);
        return false;
    }
    cairo_t* mc = cairo_create(recording);
    cairo_set_line_cap(mc, cairo_get_line_cap(cr_));
    cairo_set_line_join(mc, cairo_get_line_join(cr_));
    cairo_set_miter_limit(mc, cairo_get_miter_limit(cr_));
    {
        CairoContext once(mc, *text_);
        once.setFillColor(fill);
        once.setStrokeColor(stroke);
        once.setLineWidth(lineWidth);
        once.addPath(mark);
        once.drawPath(mode);
    }
    const bool made = cairo_status(mc) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(mc);
    if (!made) {
        cairo_surface_destroy(recording);
        return false;
    }

    cairo_pattern_t* source = cairo_pattern_create_for_surface(recording);
    cairo_surface_destroy(recording);
    PathAside aside(cr_);
    cairo_save(cr_);
    const auto count = static_cast<std::int64_t>(at.size());
    try {
        for (std::int64_t i = 0; i < count; ++i) {
            if ((i & 0x3FF) == 0x3FF) {
                TaskControl::check();
                TaskControl::report(i, count);
            }
            const Point p = placedPoint(cr_, at[static_cast<std::size_t>(i)]);
            cairo_matrix_t placed;
            cairo_matrix_init_translate(&placed, -p.x, -p.y);
            cairo_pattern_set_matrix(source, &placed);
            cairo_set_source(cr_, source);
            cairo_paint(cr_);
        }
    } catch (...) {
        cairo_restore(cr_);
        cairo_pattern_destroy(source);
        throw;
    }
    cairo_restore(cr_);
    cairo_pattern_destroy(source);
    TaskControl::report(count, count);
    marksPlaced_ += count;
    markBytes_ += placementBytes * static_cast<double>(count);
    return true;
}

bool CairoContext::showMarks(const Path& mark, std::span<const Point> at, PathDrawingMode mode, const Color& fill,
                             double lineWidth) {
    if (at.size() < markDefinitionsFrom() || mark.empty()) return false;
    for (const Point& p : at)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    const std::optional<cairo_rectangle_t> bounds = markExtents(cr_, mark, lineWidth);
    if (!bounds) return false;

    const cairo_line_cap_t cap = cairo_get_line_cap(cr_);
    const cairo_line_join_t join = cairo_get_line_join(cr_);
    const double miterLimit = cairo_get_miter_limit(cr_);
    // The mark's font is found by everything its glyph is drawn from, bit for bit.
    std::string key;
    auto put = [&key](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(mode), put(lineWidth), put(cap), put(join), put(miterLimit);
    for (const Path::Element& e : mark.elements()) {
        put(e.kind);
        for (int i = 0; i < e.pointCount(); ++i) put(e.points[i].x), put(e.points[i].y);
    }
    if (!markFonts_) markFonts_ = std::make_unique<MarkFonts>();
    cairo_font_face_t*& face = markFonts_->faces[key];
    if (!face) {
        auto glyph = std::make_unique<GlyphMark>();
        glyph->mark = mark;
        glyph->mode = mode;
        glyph->lineWidth = lineWidth;
        glyph->cap = cap;
        glyph->join = join;
        glyph->miterLimit = miterLimit;
        // No advance: every glyph is placed where its mark goes.
        glyph->extents = {bounds->x, bounds->y, bounds->width, bounds->height, 0, 0};
        cairo_font_face_t* made = cairo_user_font_face_create();
        cairo_user_font_face_set_init_func(made, initGlyphMarkFont);
        cairo_user_font_face_set_render_glyph_func(made, renderGlyphMark);
        if (cairo_font_face_set_user_data(made, &glyphMarkKey, glyph.get(), [](void* data) {
                delete static_cast<GlyphMark*>(data);
            }) != CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(made);
            markFonts_->faces.erase(key);
            return false;
        }
        glyph.release();
        face = made;
    }

    PathAside aside(cr_);
    cairo_save(cr_);
    cairo_set_font_face(cr_, face);
    cairo_set_font_size(cr_, 1);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr_, options);
    cairo_font_options_destroy(options);
    setSource(fill);

    // In runs: each run is one command that cairo holds until it writes the page (a copy of the
    // run's glyphs, 24 bytes a mark), where a placement of a form is one of 336 bytes.
    constexpr std::size_t runLength = 4096;
    const std::size_t count = at.size();
    std::vector<cairo_glyph_t> run(std::min(count, runLength));
    try {
        for (std::size_t first = 0; first < count; first += runLength) {
            TaskControl::check();
            TaskControl::report(static_cast<std::int64_t>(first), static_cast<std::int64_t>(count));
            const std::size_t n = std::min(runLength, count - first);
            for (std::size_t i = 0; i < n; ++i) {
                const Point p = placedPoint(cr_, at[first + i]);
                run[i] = {0, p.x, p.y};
            }
            // Marks are no text: the run stands for none (an empty ActualText in PDF), so that
            // copying from the page or searching it finds nothing of them. Shown with their text,
            // glyphs are also kept however far outside the clip (cairo leaves out of a run of bare
            // glyphs those more than 10 font units outside, where a large mark still reaches in).
            const cairo_text_cluster_t none{0, static_cast<int>(n)};
            cairo_show_text_glyphs(cr_, "", 0, run.data(), static_cast<int>(n), &none, 1, cairo_text_cluster_flags_t{});
        }
    } catch (...) {
        cairo_restore(cr_);
        throw;
    }
    cairo_restore(cr_);
    TaskControl::report(static_cast<std::int64_t>(count), static_cast<std::int64_t>(count));
    marksPlaced_ += static_cast<std::int64_t>(count);
    markBytes_ += glyphBytes * static_cast<double>(count);
    return true;
}

double CairoContext::resolution() const {
    // The length on the device of one user unit along x, through the transform and any device scale.
    double dx = 1, dy = 0;
    cairo_user_to_device_distance(cr_, &dx, &dy);
    // The surface's device scale (a high-density screen) lies beyond cairo's user-to-device matrix.
    cairo_surface_t* target = cairo_get_target(cr_);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(target, &sx, &sy);
    const double perUnit = std::hypot(dx * sx, dy * sy);
    if (!std::isfinite(perUnit) || !(perUnit > 0)) return 10;
    const bool bitmap = cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE;
    return bitmap ? perUnit : 10 * perUnit;
}

double CairoContext::printerGrid() const {
    cairo_surface_t* target = cairo_get_target(cr_);
    if (forScreen_ || thins_ || cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE)
        return std::numeric_limits<double>::infinity();
    double dx = 1, dy = 0;
    cairo_user_to_device_distance(cr_, &dx, &dy);
    return printerColumns(std::hypot(dx, dy));
}

}  // namespace lumetrax
