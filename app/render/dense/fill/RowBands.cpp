/*
 * Paints cairo's current path by drawing all of it once per band of rows, each band through a
 * context of its own over the target's pixel memory. The calling thread first tests whether the
 * drawing can be split, then copies path, clip and state out of the given context, which the
 * workers leave alone. They draw numbered bands from a shared counter, and a band whose context
 * ended in error is drawn again on the given context once they are done. Refusals all come before
 * the first pixel changes, so a caller told false can still paint as usual.
 */
#include "app/render/dense/fill/FillParts.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

#include "app/render/base/StopCheck.hpp"
#include "app/render/dense/CairoCopies.hpp"
#include "core/model/OnThreads.hpp"

namespace lumetrax::RowBands {

namespace {

// A band repeats the path's setup (stroking, sorting edges): fewer rows cost more than they spare.
constexpr int fewestRowsPerBand = 48;
// More bands than threads, so that a band crossed by much of the path keeps none waiting.
constexpr int mostBands = 12;
constexpr int mostThreads = 4;

// Infinity equals its own floor, so the finite test is needed besides the comparison.
bool whole(double v) {
    return std::isfinite(v) && v == std::floor(v);
}

bool paint(cairo_t* cr, bool stroke) {
    cairo_surface_t* target = cairo_get_target(cr);
    // Inside a pushed group the group target differs from the context's target, and pixels written
    // straight to the latter would bypass the group.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS || cairo_get_group_target(cr) != target ||
        cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE)
        return false;
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if (scaleX != 1 || scaleY != 1 || offsetX != 0 || offsetY != 0) return false;
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
    double rgba[4];
    // The call fails for a source that is not a solid pattern, so it both tests the source and
    // reads its colour.
    if (cairo_pattern_get_rgba(cairo_get_source(cr), &rgba[0], &rgba[1], &rgba[2], &rgba[3]) != CAIRO_STATUS_SUCCESS)
        return false;
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    const int stride = cairo_image_surface_get_stride(target);
    const cairo_format_t format = cairo_image_surface_get_format(target);

    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    // Under the identity matrix the path, clip and extents come out in device pixels, the units
    // rows are counted in. The caller's matrix is back before any return below.
    cairo_identity_matrix(cr);
    const CairoPathCopy path(cairo_copy_path(cr));
    const CairoClipCopy clip(cairo_copy_clip_rectangle_list(cr));
    double left = 0, top = 0, right = 0, bottom = 0;
    cairo_path_extents(cr, &left, &top, &right, &bottom);
    cairo_set_matrix(cr, &ctm);
    // A clip that cannot be given as rectangles arrives as an error status in the list.
    if (path->status != CAIRO_STATUS_SUCCESS || clip->status != CAIRO_STATUS_SUCCESS) return false;
    if (path->num_data == 0) return true;
    // These start crossed over, so a clip without rectangles gives a negative row count and is
    // refused below.
    double clipTop = height, clipBottom = 0;
    for (int k = 0; k < clip->num_rectangles; ++k) {
        const cairo_rectangle_t& r = clip->rectangles[k];
        if (!whole(r.x) || !whole(r.y) || !whole(r.width) || !whole(r.height)) return false;
        clipTop = std::min(clipTop, r.y);
        clipBottom = std::max(clipBottom, r.y + r.height);
    }

    // How far paint reaches beyond the points, a pixel to spare.
    double reach = 1;
    // Path extents ignore the line width. Both axes of the pen are measured since the matrix may
    // stretch them differently: width 4, scaled 1 across and 3 down, with miter limit 10 reaches 1
    // + 0.5 · 12 · 10 = 61 pixels.
    if (stroke) {
        double wx = cairo_get_line_width(cr), wy = 0, hx = 0, hy = cairo_get_line_width(cr);
        cairo_user_to_device_distance(cr, &wx, &wy);
        cairo_user_to_device_distance(cr, &hx, &hy);
        double factor = 1;
        if (cairo_get_line_join(cr) == CAIRO_LINE_JOIN_MITER) factor = std::max(factor, cairo_get_miter_limit(cr));
        if (cairo_get_line_cap(cr) == CAIRO_LINE_CAP_SQUARE) factor = std::max(factor, std::sqrt(2.0));
        reach += 0.5 * std::max(std::hypot(wx, wy), std::hypot(hx, hy)) * factor;
    }
    if (!std::isfinite(reach) || !std::isfinite(top) || !std::isfinite(bottom)) return false;
    const double first = std::max({std::floor(top - reach), clipTop, 0.0});
    const double last = std::min({std::ceil(bottom + reach), clipBottom, static_cast<double>(height)});
    // Fewer than 96 rows, or a path wholly outside clip or image, ends here.
    if (!(last - first >= 2 * fewestRowsPerBand)) return false;
    const int firstRow = static_cast<int>(first), rows = static_cast<int>(last - first);
    // 500 rows make 10 bands, 1000 rows the full 12; none gets fewer than 48 rows.
    const int bands = std::min(mostBands, rows / fewestRowsPerBand);
    const int threads = std::clamp(std::min<int>(mostThreads, static_cast<int>(usableProcessors())), 1, bands);

    double dashOffset = 0;
    std::vector<double> dashes(static_cast<std::size_t>(cairo_get_dash_count(cr)));
    if (!dashes.empty()) cairo_get_dash(cr, dashes.data(), &dashOffset);
    const cairo_antialias_t antialias = cairo_get_antialias(cr);
    const cairo_fill_rule_t fillRule = cairo_get_fill_rule(cr);
    const double tolerance = cairo_get_tolerance(cr), lineWidth = cairo_get_line_width(cr);
    const double miterLimit = cairo_get_miter_limit(cr);
    const cairo_line_cap_t cap = cairo_get_line_cap(cr);
    const cairo_line_join_t join = cairo_get_line_join(cr);

    // Pending drawing must reach the memory before the bands blend over it; marking the surface
    // dirty afterwards tells cairo that its pixels changed.
    cairo_surface_flush(target);
    unsigned char* data = cairo_image_surface_get_data(target);
    if (!data) return false;
    // Each band ends where the next begins, so no row is missed or blended twice: 1000 rows in 12
    // bands start 0–83, 83–166, 166–250.
    auto rowsOf = [&](int band) {
        return std::pair{firstRow + static_cast<int>(static_cast<long long>(rows) * band / bands),
                         firstRow + static_cast<int>(static_cast<long long>(rows) * (band + 1) / bands)};
    };
    // A band is a whole fill or stroke of the path over its rows: a drawing let go of starts no
    // more of them, and stops once the bands under way are done.
    const StopCheck::Shared stop;
    std::atomic<int> next{0};
    // Bands cairo could not paint on a surface of their own (no memory: it paints nothing then).
    std::vector<char> failed(static_cast<std::size_t>(bands), 0);
    auto work = [&] {
        for (int band = next++; band < bands && !stop.stopped(); band = next++) {
            const auto [from, to] = rowsOf(band);
            cairo_surface_t* surface = cairo_image_surface_create_for_data(
                data + static_cast<std::ptrdiff_t>(from) * stride, format, width, to - from, stride);
            cairo_t* c = cairo_create(surface);
            // Moved up by whole rows, the path's fixed-point corners are those of the whole path.
            cairo_translate(c, 0, -from);
            // The winding rule keeps overlapping clip rectangles from cancelling out; the caller's
            // rule is set later, for the path itself.
            cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);
            for (int k = 0; k < clip->num_rectangles; ++k) {
                const cairo_rectangle_t& r = clip->rectangles[k];
                cairo_rectangle(c, r.x, r.y, r.width, r.height);
            }
            cairo_clip(c);
            // Appended while only the row shift is in force, as the points are already in device
            // pixels. The matrix set next no longer moves them, but shapes the pen and dashes.
            cairo_append_path(c, path.get());
            cairo_matrix_t moved = ctm;
            moved.y0 -= from;
            cairo_set_matrix(c, &moved);
            cairo_set_antialias(c, antialias);
            cairo_set_tolerance(c, tolerance);
            cairo_set_fill_rule(c, fillRule);
            cairo_set_source_rgba(c, rgba[0], rgba[1], rgba[2], rgba[3]);
            if (stroke) {
                cairo_set_line_width(c, lineWidth);
                cairo_set_line_cap(c, cap);
                cairo_set_line_join(c, join);
                cairo_set_miter_limit(c, miterLimit);
                if (!dashes.empty()) cairo_set_dash(c, dashes.data(), static_cast<int>(dashes.size()), dashOffset);
                cairo_stroke(c);
            } else {
                cairo_fill(c);
            }
            // Errors stick to a cairo context, so one look at the end covers every call above.
            // Elements of a vector of char can be written by different threads at once; packed
            // bools could not.
            if (cairo_status(c) != CAIRO_STATUS_SUCCESS) failed[static_cast<std::size_t>(band)] = 1;
            cairo_destroy(c);
            cairo_surface_finish(surface);
            cairo_surface_destroy(surface);
        }
    };
    onThreads(static_cast<std::size_t>(threads), [&](std::size_t) { work(); });
    cairo_surface_mark_dirty(target);
    TaskControl::check();
    for (int band = 0; band < bands; ++band) {
        if (!failed[static_cast<std::size_t>(band)]) continue;
        const auto [from, to] = rowsOf(band);
        // The clip to this band's rows keeps its neighbours from being painted a second time.
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, 0, from, width, to - from);
        cairo_clip(cr);
        cairo_append_path(cr, path.get());  // the current path, as copied above
        cairo_set_matrix(cr, &ctm);
        // Restoring does not bring back a path, so the preserving calls are what leave it in place
        // for the caller.
        if (stroke)
            cairo_stroke_preserve(cr);
        else
            cairo_fill_preserve(cr);
        cairo_restore(cr);
    }
    return true;
}

}  // namespace

bool fill(cairo_t* cr) {
    return paint(cr, false);
}

bool stroke(cairo_t* cr) {
    return paint(cr, true);
}

}  // namespace lumetrax::RowBands
