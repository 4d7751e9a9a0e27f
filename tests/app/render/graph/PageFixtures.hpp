// Helpers for the page layout, series, legend and box tests: text metrics chosen so that a tick
// label of a 10-point graph is exactly 10 points high and 6 points per character wide, a pass
// run up to its page layout, the recorded calls near a point, and reference pages written to
// PNG (through cairo and Pango) for a reviewer to look at.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <cairo.h>

#include <cmath>
#include <string>

#include "app/render/graph/PlotFixtures.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"
#include "app/render/output/CairoContext.hpp"
#include "app/render/output/RecordingContext.hpp"
#include "support/ReviewFolder.hpp"

namespace lumetrax::testing {

// Heights of size / 0.92 (ascender 0.8, descender 0.2 of it) and 0.6 of that per character:
// on a graph of font size 10 the tick font (9.2 points) gives labels 10 high and 6 per character.
class PageMetrics : public TextService {
public:
    FontMetrics metrics(const Font& font) const override {
        const double h = font.size / 0.92;
        return {0.8 * h, -0.2 * h};
    }
    double width(std::string_view text, const Font& font) const override {
        std::size_t n = 0;
        for (unsigned char c : text)
            if ((c & 0xC0) != 0x80) ++n;
        return static_cast<double>(n) * 0.6 * font.size / 0.92;
    }
    bool hasFace(const Font&) const override { return true; }
    bool hasFamily(std::string_view) const override { return true; }
};

inline const PageMetrics& pageMetrics() {
    static const PageMetrics metrics;
    return metrics;
}

// A pass run through preparation, stacking, extents, axes and page layout, without drawing.
inline PlotRenderer::Pass laidOut(const PlotRenderer& renderer, Size size) {
    RecordingContext ctx;
    PlotRenderer::Pass pass;
    pass.size = size;
    renderer.beginPage(pass, ctx);
    pass.prepared = renderer.prepare();
    PlotRenderer::stack(pass.prepared);
    pass.extents = renderer.extents(pass.prepared);
    pass.axes = renderer.resolveAxes(pass.prepared, pass.extents);
    renderer.layOutPage(pass, ctx);
    return pass;
}

inline bool near(double a, double b, double tolerance = 1e-9) {
    return std::abs(a - b) <= tolerance;
}
inline bool near(Point a, Point b, double tolerance = 1e-9) {
    return near(a.x, b.x, tolerance) && near(a.y, b.y, tolerance);
}
inline bool near(const Rect& a, const Rect& b, double tolerance = 1e-9) {
    return near(a.x, b.x, tolerance) && near(a.y, b.y, tolerance) && near(a.width, b.width, tolerance) &&
           near(a.height, b.height, tolerance);
}
inline QString text(const Rect& r) {
    return QString("(%1, %2, %3, %4)")
        .arg(r.x, 0, 'g', 12)
        .arg(r.y, 0, 'g', 12)
        .arg(r.width, 0, 'g', 12)
        .arg(r.height, 0, 'g', 12);
}
inline QString text(Point p) {
    return QString("(%1, %2)").arg(p.x, 0, 'g', 12).arg(p.y, 0, 'g', 12);
}

// Every point the recorded path calls name, in order (moves, lines, polylines, path elements).
inline std::vector<Point> pathPoints(const RecordingContext& ctx) {
    std::vector<Point> points;
    for (const RecordingContext::Call& call : ctx.calls()) {
        if (auto* m = std::get_if<RecordingContext::Move>(&call)) points.push_back(m->to);
        if (auto* l = std::get_if<RecordingContext::AddLine>(&call)) points.push_back(l->to);
        if (auto* ls = std::get_if<RecordingContext::AddLines>(&call))
            points.insert(points.end(), ls->points.begin(), ls->points.end());
        if (auto* p = std::get_if<RecordingContext::AddPath>(&call))
            for (const Path::Element& e : p->path.elements())
                for (int k = 0; k < e.pointCount(); ++k) points.push_back(e.points[k]);
    }
    return points;
}

// The bounding box of a path (of its end and control points).
inline Rect bounds(const Path& path) {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Path::Element& e : path.elements())
        for (int k = 0; k < e.pointCount(); ++k) {
            x0 = std::min(x0, e.points[k].x);
            x1 = std::max(x1, e.points[k].x);
            y0 = std::min(y0, e.points[k].y);
            y1 = std::max(y1, e.points[k].y);
        }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Where reference pages go: a folder beside the test programs, with a folder of each test
// process inside it (the twin run under de_DE draws the same pages at the same time).
inline QString reviewFolder() {
    QString folder = QCoreApplication::applicationDirPath() + "/render-review/" + reviewRunName();
    QDir().mkpath(folder);
    return folder;
}

// Draws the page through cairo at twice its size in points (real Pango text) into a PNG file
// named after the case; returns the file path, empty when writing failed.
inline QString writeReviewPNG(const PlotRenderer& renderer, Size size, const QString& name) {
    const int w = static_cast<int>(std::ceil(size.width * 2)), h = static_cast<int>(std::ceil(size.height * 2));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 2, 2);
    {
        CairoContext ctx(cr);
        PlotRenderer page = renderer;
        page.textService = nullptr;
        page.render(ctx, size);
    }
    cairo_destroy(cr);
    QString path = reviewFolder() + "/" + name + ".png";
    const bool ok = cairo_surface_write_to_png(surface, path.toUtf8().constData()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok ? path : QString();
}

}  // namespace lumetrax::testing
