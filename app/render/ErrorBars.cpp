// Error bars of the plot being drawn: vertical bars with caps from the Y errors, horizontal ones
// from the X errors, and the page points of a series they stand on.
#include <algorithm>
#include <cmath>
#include <span>

#include "app/render/PassMemo.hpp"
#include "app/render/PlotRendererPass.hpp"

namespace lumetrax {

PlotRenderer::PagePoints PlotRenderer::PagePoints::of(const Series& series, const Mapper& mx, const Mapper& my,
                                                      PassMemo* memo) {
    PagePoints p;
    const std::size_t n = std::min(series.x.size(), series.y.size());
    p.points = PassMemo::take(memo ? &memo->points : nullptr, n);
    p.indices = PassMemo::take(memo ? &memo->indices : nullptr, n);
    // Mapped in blocks: a curve of a million points is mapped in tight loops, not value by value.
    constexpr std::size_t block = 1024;
    double us[block], vs[block];
    for (std::size_t first = 0; first < n; first += block) {
        const std::size_t count = std::min(block, n - first);
        mx.mapAll(std::span<const double>(series.x).subspan(first, count), us);
        my.mapAll(std::span<const double>(series.y).subspan(first, count), vs);
        for (std::size_t k = 0; k < count; ++k) {
            // A mapped value is never NaN (the ends of a mapping are finite): NaN stands for none.
            if (std::isnan(us[k]) || std::isnan(vs[k])) continue;
            p.points.push_back({us[k], vs[k]});
            p.indices.push_back(first + k);
        }
    }
    return p;
}

void PlotRenderer::drawErrorBars(const Prepared& plot, const PagePoints& points, const Rect& plotRect, const Mapper& mx,
                                 const Mapper& my, double shift, DrawingContext& ctx) {
    const Series& s = plot.series;
    if (!s.error && !s.xError) return;
    const PlotSpec& spec = plot.spec;
    // Column bars carry black bars with longer caps, so that they read against the filled bar.
    const bool column = spec.kind == PlotKind::column;
    const double cap = column ? std::max(4.0, 0.8 * spec.symbolSize) : std::max(2.0, 0.5 * spec.symbolSize);
    ctx.saveGState();
    ctx.setStrokeColor(column ? Color::black() : Color::fromRGBA(spec.color));
    ctx.setLineWidth(column ? std::max(0.8, 0.7 * spec.lineWidth) : std::max(0.5, 0.7 * spec.lineWidth));

    const std::size_t count = std::min(points.points.size(), points.indices.size());
    if (s.error) {
        const std::vector<double>& error = *s.error;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = points.indices[k];
            if (i >= error.size() || i >= s.y.size() || !(error[i] > 0)) continue;
            std::optional<double> top = my.map(s.y[i] + error[i]);
            if (!top) continue;
            // The lower end may not exist (below zero on a logarithmic axis): the bar then runs
            // to the bottom of the plot.
            const double bottom = my.map(s.y[i] - error[i]).value_or(plotRect.maxY());
            const double x = points.points[k].x + shift;
            ctx.move({x, *top});
            ctx.addLine({x, bottom});
            ctx.move({x - cap, *top});
            ctx.addLine({x + cap, *top});
            ctx.move({x - cap, bottom});
            ctx.addLine({x + cap, bottom});
        }
    }
    if (s.xError) {
        const std::vector<double>& xError = *s.xError;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = points.indices[k];
            if (i >= xError.size() || i >= s.x.size() || !(xError[i] > 0)) continue;
            std::optional<double> left = mx.map(s.x[i] - xError[i]);
            std::optional<double> right = mx.map(s.x[i] + xError[i]);
            if (!left || !right) continue;
            const double y = points.points[k].y;
            ctx.move({*left, y});
            ctx.addLine({*right, y});
            ctx.move({*left, y - cap});
            ctx.addLine({*left, y + cap});
            ctx.move({*right, y - cap});
            ctx.addLine({*right, y + cap});
        }
    }
    ctx.strokePath();
    ctx.restoreGState();
}

}  // namespace lumetrax
