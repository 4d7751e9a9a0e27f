// Band-by-band stroking of long polylines on bitmaps.
#include "app/render/dense/stroke/BandedStroke.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/render/base/StopCheck.hpp"
#include "app/render/dense/CairoCopies.hpp"

namespace lumetrax::BandedStroke {

namespace {

// Fewer segments than this are stroked whole: splitting them gains nothing.
constexpr std::size_t minimumSegments = 512;
// Band width in device pixels: narrow enough that a band's polygon crosses itself little, wide
// enough that the per-band setup stays small beside it.
constexpr double bandWidth = 16;
// The most bands a turning subpath's segments may cross on average for the bands to pay.
constexpr std::size_t maximumBandsPerSegment = 4;

struct Vertex {
    double x;
    double y;
};

// One subpath as a stretch of the vertex list, its x values ascending, descending or turning.
struct Run {
    std::size_t begin;
    std::size_t end;
    bool descending;
    bool turning;
};

// The subpaths of a path of moves and lines; false for curves, closed subpaths, or, unless
// `turning`, a subpath that turns back along x.
bool readRuns(const cairo_path_t& path, bool turning, std::vector<Vertex>& vertices, std::vector<Run>& runs) {
    auto closeRun = [&](std::size_t begin) {
        const std::size_t end = vertices.size();
        if (end - begin < 2) {
            // A lone move strokes nothing.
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
    std::size_t begin = 0;
    for (int i = 0; i < path.num_data; i += path.data[i].header.length) {
        const cairo_path_data_t& header = path.data[i];
        switch (header.header.type) {
            case CAIRO_PATH_MOVE_TO:
                if (!closeRun(begin)) return false;
                begin = vertices.size();
                vertices.push_back({path.data[i + 1].point.x, path.data[i + 1].point.y});
                break;
            case CAIRO_PATH_LINE_TO:
                vertices.push_back({path.data[i + 1].point.x, path.data[i + 1].point.y});
                break;
            default:
                return false;
        }
    }
    return closeRun(begin);
}

// How far beyond a vertex its cap or join can reach, in multiples of half the line width.
double reachFactor(cairo_t* cr) {
    double factor = 1;
    if (cairo_get_line_join(cr) == CAIRO_LINE_JOIN_MITER) factor = std::max(factor, cairo_get_miter_limit(cr));
    if (cairo_get_line_cap(cr) == CAIRO_LINE_CAP_SQUARE) factor = std::max(factor, std::sqrt(2.0));
    return factor;
}

}  // namespace

bool stroke(cairo_t* cr, bool turning, bool keepPath) {
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    // Band edges must be pixel edges, so that no pixel is shared by two bands.
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    if (scaleX != 1 || scaleY != 1 || offsetX != std::floor(offsetX)) return false;
    // A dash pattern runs along the whole path; other operators reach beyond the stroke.
    if (cairo_get_dash_count(cr) != 0 || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;

    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    cairo_identity_matrix(cr);
    const CairoPathCopy path(cairo_copy_path(cr));
    double clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    cairo_clip_extents(cr, &clipLeft, &clipTop, &clipRight, &clipBottom);
    cairo_set_matrix(cr, &ctm);
    if (path->status != CAIRO_STATUS_SUCCESS) return false;

    std::vector<Vertex> vertices;
    vertices.reserve(static_cast<std::size_t>(std::max(path->num_data, 0)) / 2);
    std::vector<Run> runs;
    if (!readRuns(*path, turning, vertices, runs)) return false;
    if (vertices.size() < runs.size() + minimumSegments) return false;

    double minX = vertices.front().x, maxX = minX, minY = vertices.front().y, maxY = minY;
    for (const Vertex& v : vertices) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    }
    // The pen's reach on the device: half the width through the transform, times what a join or
    // cap adds, and a pixel to spare.
    double wx = cairo_get_line_width(cr), wy = 0, hx = 0, hy = cairo_get_line_width(cr);
    cairo_user_to_device_distance(cr, &wx, &wy);
    cairo_user_to_device_distance(cr, &hx, &hy);
    const double reach = 0.5 * std::max(std::hypot(wx, wy), std::hypot(hx, hy)) * reachFactor(cr) + 1;
    if (!std::isfinite(reach) || !std::isfinite(maxX - minX) || !std::isfinite(maxY - minY)) return false;
    if (maxX - minX < 2 * bandWidth) return false;

    // Bands only where something can be painted: a curve clamped far beyond the page is not
    // walked pixel column by pixel column.
    const double firstBand = std::max(std::floor(minX - reach), std::floor(clipLeft));
    const double lastEdge = std::min(std::ceil(maxX + reach), std::ceil(clipRight));
    const double top = std::max(std::floor(minY - reach), std::floor(clipTop) - 1);
    const double bottom = std::min(std::ceil(maxY + reach), std::ceil(clipBottom) + 1);
    // A clip that leaves nothing (a plot area used up by its text, a panel off the image) or a
    // curve wholly beside it: nothing can be painted, and there are no bands to share it out.
    if (!(firstBand < lastEdge) || !(top < bottom)) {
        if (!keepPath) cairo_new_path(cr);
        return true;
    }
    // The segments of turning subpaths that can reach each band, in path order, found in one walk
    // over them rather than one walk per band: band k (left edge firstBand + k · bandWidth) takes
    // a segment unless the segment ends more than the reach to its left or starts more than the
    // reach to its right.
    std::size_t bandCount = 0;
    for (double x0 = firstBand; x0 < lastEdge; x0 += bandWidth) ++bandCount;
    auto reaches = [&](std::size_t k, double lo, double hi) {
        const double x0 = firstBand + static_cast<double>(k) * bandWidth;
        return !(hi < x0 - reach || lo > x0 + bandWidth + reach);
    };
    std::vector<std::size_t> bandStart(bandCount + 1, 0), bandSegments;
    auto bandRange = [&](double lo, double hi, auto&& visit) {
        // Candidates from the arithmetic, each confirmed by the same test as reaches states.
        const double first = std::ceil((lo - reach - bandWidth - firstBand) / bandWidth) - 1;
        const double last = std::floor((hi + reach - firstBand) / bandWidth) + 1;
        if (!(last >= 0) || !(first < static_cast<double>(bandCount))) return;
        const std::size_t k0 = first < 0 ? 0 : static_cast<std::size_t>(first);
        const std::size_t k1 = static_cast<std::size_t>(std::min(last, static_cast<double>(bandCount - 1)));
        for (std::size_t k = k0; k <= k1; ++k)
            if (reaches(k, lo, hi)) visit(k);
    };
    const bool anyTurning = std::any_of(runs.begin(), runs.end(), [](const Run& run) { return run.turning; });
    if (anyTurning) {
        for (const Run& run : runs) {
            if (!run.turning) continue;
            for (std::size_t i = run.begin + 1; i < run.end; ++i) {
                const Vertex& a = vertices[i - 1];
                const Vertex& b = vertices[i];
                bandRange(std::min(a.x, b.x), std::max(a.x, b.x), [&](std::size_t k) { ++bandStart[k + 1]; });
            }
        }
        for (std::size_t k = 0; k < bandCount; ++k) bandStart[k + 1] += bandStart[k];
        // Long segments (rows in random order, each crossing much of the plot) would be stroked
        // whole once for every band they cross: cairo's one stroke of the path costs far less.
        std::size_t turningSegments = 0;
        for (const Run& run : runs)
            if (run.turning) turningSegments += run.end - run.begin - 1;
        if (bandStart[bandCount] > maximumBandsPerSegment * turningSegments) return false;
        bandSegments.resize(bandStart[bandCount]);
        std::vector<std::size_t> fill(bandStart.begin(), bandStart.end() - 1);
        for (const Run& run : runs) {
            if (!run.turning) continue;
            for (std::size_t i = run.begin + 1; i < run.end; ++i) {
                const Vertex& a = vertices[i - 1];
                const Vertex& b = vertices[i];
                bandRange(std::min(a.x, b.x), std::max(a.x, b.x), [&](std::size_t k) { bandSegments[fill[k]++] = i; });
            }
        }
    }

    std::size_t band = 0;
    for (double x0 = firstBand; x0 < lastEdge; x0 += bandWidth, ++band) {
        // A drawing nobody waits for stops between bands.
        TaskControl::check();
        const double x1 = x0 + bandWidth;
        // Segments whose stroke can reach the band: those overlapping [x0 − reach, x1 + reach]
        // along x. Where a stretch is cut, its new end lies more than the reach outside the band,
        // so the cap drawn there cannot touch the band's pixels.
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
        for (const Run& run : runs) {
            if (run.turning) {
                // Every stretch of consecutive segments that overlaps the band along x. A stretch
                // begins and ends at vertices whose neighbouring segment lies wholly outside
                // [from, to], so neither their caps nor the joins beyond them reach the band.
                std::size_t previous = 0;
                for (; cursor < bandEnd && bandSegments[cursor] < run.end; ++cursor) {
                    const std::size_t i = bandSegments[cursor];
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
            // The stretch keeps the path's own order, so that cairo meets the same segments.
            std::vector<Vertex>::const_iterator start, stop;
            if (!run.descending) {
                if (first->x > to || (last - 1)->x < from) continue;
                start = std::lower_bound(first, last, from, [](const Vertex& v, double x) { return v.x < x; });
                stop = std::upper_bound(start, last, to, [](double x, const Vertex& v) { return x < v.x; });
            } else {
                if (first->x < from || (last - 1)->x > to) continue;
                start = std::lower_bound(first, last, to, [](const Vertex& v, double x) { return v.x > x; });
                stop = std::upper_bound(start, last, from, [](double x, const Vertex& v) { return x > v.x; });
            }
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

    // The caller's path as it was, unless the caller drops it anyway.
    cairo_new_path(cr);
    if (!keepPath) return true;
    cairo_identity_matrix(cr);
    cairo_append_path(cr, path.get());
    cairo_set_matrix(cr, &ctm);
    return true;
}

}  // namespace lumetrax::BandedStroke
