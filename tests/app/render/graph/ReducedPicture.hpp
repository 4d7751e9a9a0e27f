// A page drawn twice, as the screen draws it (what cannot show left out) and as an export draws
// it (every mark), into bitmaps at 1.5 pixels per point, with the count of what each asked cairo
// to paint; and how far the screen's picture strays from the exact one. A reduction keeps the
// picture the same within anti-aliasing when it strays only at the edges of what it draws.
#pragma once

#include <QImage>
#include <QString>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/output/CairoContext.hpp"

namespace lumetrax::testing {

// The cairo context counting the work it is asked for: each fill, stroke and path painted, each
// point of a path, and a set of marks stamped at once as one (each set of a call as one).
class CountingCairo : public CairoContext {
public:
    using CairoContext::CairoContext;
    std::size_t paints = 0;

    void move(Point to) override { ++paints, CairoContext::move(to); }
    void addLine(Point to) override { ++paints, CairoContext::addLine(to); }
    void addLines(const std::vector<Point>& points) override {
        paints += points.size();
        CairoContext::addLines(points);
    }
    void addPath(const Path& path) override {
        paints += path.elements().size();
        CairoContext::addPath(path);
    }

    void strokePath() override { ++paints, CairoContext::strokePath(); }
    void drawPath(PathDrawingMode mode) override { ++paints, CairoContext::drawPath(mode); }
    void fill(const Rect& rect) override { ++paints, CairoContext::fill(rect); }
    void stroke(const Rect& rect) override { ++paints, CairoContext::stroke(rect); }
    bool drawMarks(const Path& mark, std::span<const Point> at, PathDrawingMode mode, const Color& fill,
                   const Color& stroke, double lineWidth) override {
        const bool drawn = CairoContext::drawMarks(mark, at, mode, fill, stroke, lineWidth);
        if (drawn) ++paints;
        return drawn;
    }
    bool drawMarkSets(std::span<const MarkSet> sets, PathDrawingMode mode, const Color& fill, const Color& stroke,
                      double lineWidth) override {
        const bool drawn = CairoContext::drawMarkSets(sets, mode, fill, stroke, lineWidth);
        if (drawn) paints += sets.size();
        return drawn;
    }
};

struct PagePicture {
    QImage image;
    std::size_t paints = 0;
};

inline PagePicture pagePicture(const Graph& graph, const Project& project, bool screen, double scale = 1.5) {
    const Size size{graph.widthCM / 2.54 * 72, graph.heightCM / 2.54 * 72};
    const int w = static_cast<int>(std::ceil(size.width * scale)), h = static_cast<int>(std::ceil(size.height * scale));
    PagePicture picture{QImage(w, h, QImage::Format_ARGB32_Premultiplied), 0};
    picture.image.fill(Qt::white);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(picture.image.bits(), CAIRO_FORMAT_ARGB32, w, h,
                                                                   static_cast<int>(picture.image.bytesPerLine()));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    {
        CountingCairo context(cr);
        context.setDrawsForScreen(screen);
        PlotRenderer(graph, project, 0).render(context, size);
        picture.paints = context.paints;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return picture;
}

// How far the reduced picture strays from the exact one, channel by channel: an edge moved by less
// than a pixel changes the anti-aliased pixels along it a little, and the thinnest features (a
// one-pixel spike of noise) a lot, but only at a few pixels.
struct Stray {
    std::size_t painted = 0;    // pixels the exact picture paints
    std::size_t far = 0;        // pixels more than a quarter of the range off
    double meanDifference = 0;  // per painted pixel, in levels of 255

    // Within anti-aliasing: a small mean difference, and few pixels far off.
    bool small() const { return meanDifference <= 5 && far * 50 <= painted; }
    QString text() const {
        return QString("mean difference %1, %2 of %3 painted pixels more than 64 levels off")
            .arg(meanDifference)
            .arg(far)
            .arg(painted);
    }
};

inline Stray stray(const QImage& exact, const QImage& reduced) {
    Stray s;
    double total = 0;
    for (int y = 0; y < exact.height(); ++y) {
        const auto* e = reinterpret_cast<const QRgb*>(exact.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(reduced.constScanLine(y));
        for (int x = 0; x < exact.width(); ++x) {
            if (e[x] != 0xffffffffu) ++s.painted;
            int largest = 0;
            for (int shift : {0, 8, 16})
                largest = std::max(largest, std::abs(static_cast<int>((e[x] >> shift) & 0xff) -
                                                     static_cast<int>((r[x] >> shift) & 0xff)));
            total += largest;
            if (largest > 64) ++s.far;
        }
    }
    s.meanDifference = s.painted ? total / static_cast<double>(s.painted) : 0;
    return s;
}

}  // namespace lumetrax::testing
