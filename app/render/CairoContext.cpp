// The cairo drawing context: state bookkeeping that cairo lacks, paths, paint, images and text.
#include "app/render/CairoContext.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "app/render/BandedStroke.hpp"
#include "app/render/MarkStamps.hpp"
#include "app/render/PangoText.hpp"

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

CairoContext::~CairoContext() {
    g_object_unref(layout_);
    g_object_unref(pango_);
    cairo_destroy(cr_);
}

void CairoContext::saveGState() {
    stack_.push_back(state_);
    cairo_save(cr_);
}

void CairoContext::restoreGState() {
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
        cairo_set_dash(cr_, nullptr, 0, 0);
        return;
    }
    cairo_set_dash(cr_, lengths.data(), static_cast<int>(lengths.size()), std::isfinite(phase) ? phase : 0);
}

void CairoContext::setLineCap(LineCap cap) {
    cairo_set_line_cap(cr_, cap == LineCap::round    ? CAIRO_LINE_CAP_ROUND
                            : cap == LineCap::square ? CAIRO_LINE_CAP_SQUARE
                                                     : CAIRO_LINE_CAP_BUTT);
}

void CairoContext::setLineJoin(LineJoin join) {
    cairo_set_line_join(cr_, join == LineJoin::round   ? CAIRO_LINE_JOIN_ROUND
                             : join == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL
                                                       : CAIRO_LINE_JOIN_MITER);
}

void CairoContext::concat(const cairo_matrix_t& m) {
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
    PathAside aside(cr_);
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
}

void CairoContext::addLine(Point to) {
    if (state_.singular) return;
    Point p = userPoint(to);
    // As on the other back-ends, a line with no current point starts the subpath there.
    cairo_line_to(cr_, p.x, p.y);
}

void CairoContext::addLines(const std::vector<Point>& points) {
    if (state_.singular || points.empty()) return;
    move(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) addLine(points[i]);
}

void CairoContext::addPath(const Path& path) {
    if (state_.singular) return;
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
    if (state_.singular) {
        cairo_new_path(cr_);
        return;
    }
    bool fill = mode != PathDrawingMode::stroke;
    bool stroke =
        mode == PathDrawingMode::stroke || mode == PathDrawingMode::fillStroke || mode == PathDrawingMode::eoFillStroke;
    bool evenOdd = mode == PathDrawingMode::eoFill || mode == PathDrawingMode::eoFillStroke;
    if (fill) {
        cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        setSource(state_.fill);
        cairo_fill_preserve(cr_);
    }
    if (stroke) {
        setSource(state_.stroke);
        // A long polyline on a bitmap is stroked band by band, to the same pixels, far sooner;
        // on a screen also one that turns back along x (a polar or ternary curve).
        if (fill || !BandedStroke::stroke(cr_, forScreen_, false)) cairo_stroke_preserve(cr_);
    }
    cairo_new_path(cr_);
}

void CairoContext::fill(const Rect& rect) {
    if (state_.singular) return;
    PathAside aside(cr_);
    cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.maxX() - rect.minX(), rect.maxY() - rect.minY());
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    setSource(state_.fill);
    cairo_fill(cr_);
}

void CairoContext::stroke(const Rect& rect) {
    if (state_.singular) return;
    PathAside aside(cr_);
    cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.maxX() - rect.minX(), rect.maxY() - rect.minY());
    setSource(state_.stroke);
    cairo_stroke(cr_);
}

void CairoContext::drawImage(const RGBAImage& image, const Rect& rect, bool smooth) {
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
    if (state_.singular || text.empty() || !std::isfinite(at.x) || !std::isfinite(at.y)) return;
    TextService::Line line = text_->layout(text);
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

bool CairoContext::drawMarks(const Path& mark, std::span<const Point> at, PathDrawingMode mode, const Color& fill,
                             const Color& stroke, double lineWidth) {
    if (state_.singular) return false;
    MarkStamps::Paint paint;
    paint.fill = mode != PathDrawingMode::stroke;
    paint.evenOdd = mode == PathDrawingMode::eoFill || mode == PathDrawingMode::eoFillStroke;
    paint.stroke =
        mode == PathDrawingMode::stroke || mode == PathDrawingMode::fillStroke || mode == PathDrawingMode::eoFillStroke;
    const double fillRGBA[4] = {channel(fill.r), channel(fill.g), channel(fill.b), channel(fill.a)};
    const double strokeRGBA[4] = {channel(stroke.r), channel(stroke.g), channel(stroke.b), channel(stroke.a)};
    std::copy(fillRGBA, fillRGBA + 4, paint.fillRGBA);
    std::copy(strokeRGBA, strokeRGBA + 4, paint.strokeRGBA);
    paint.thinPerPixel = forScreen_;
    // The line as the loop would set it: this width (as setLineWidth takes it), solid.
    cairo_save(cr_);
    setLineWidth(lineWidth);
    cairo_set_dash(cr_, nullptr, 0, 0);
    const bool drawn = MarkStamps::paint(cr_, mark, at, paint);
    cairo_restore(cr_);
    return drawn;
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

}  // namespace lumetrax
