// Error bars of the plot being drawn: vertical bars with caps from the Y errors, horizontal ones
// from the X errors, and the page points of a series they stand on. All of a plot's bars and caps
// are one stroke, so where they overlap they draw as their union; where the picture may be
// reduced and many of them share a quarter of a device pixel across their direction, they are
// stroked as that union, one line per stretch they cover there. Vector output joins them so on
// the printer's grid, where a quarter of its cell is far finer than any printer shows.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "app/render/base/StopCheck.hpp"
#include "app/render/dense/stroke/CurveStroke.hpp"
#include "app/render/graph/renderer/PassMemo.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"
#include "core/model/OnThreads.hpp"

namespace lumetrax {

PlotRenderer::PagePoints PlotRenderer::PagePoints::of(const Series& series, const Mapper& mx, const Mapper& my,
                                                      PassMemo* memo) {
    PagePoints p;
    const std::size_t n = std::min(series.x.size(), series.y.size());
    p.points = PassMemo::take(memo ? &memo->points : nullptr, n);
    p.indices = PassMemo::take(memo ? &memo->indices : nullptr, n);
    // Mapped in blocks: a curve of a million points is mapped in tight loops, not value by value;
    // a long one in stretches on a few threads, each written where it starts and the stretches
    // closed up after where points were left out.
    constexpr std::size_t perThread = 1 << 17;
    const std::size_t threads = threadsFor(n, perThread);
    if (threads > 1) {
        p.points.resize(n);
        p.indices.resize(n);
    }
    std::vector<std::size_t> kept(threads, 0);
    const StopCheck::Shared stop;
    onThreads(threads, [&](std::size_t t) {
        constexpr std::size_t block = 1024;
        double us[block], vs[block];
        const std::size_t from = n * t / threads, to = n * (t + 1) / threads;
        Point* points = threads > 1 ? p.points.data() + from : nullptr;
        std::size_t* indices = threads > 1 ? p.indices.data() + from : nullptr;
        std::size_t count = 0;
        for (std::size_t first = from; first < to && !stop.stoppedAt(first / block, 16); first += block) {
            const std::size_t size = std::min(block, to - first);
            mx.mapAll(std::span<const double>(series.x).subspan(first, size), us);
            my.mapAll(std::span<const double>(series.y).subspan(first, size), vs);
            for (std::size_t k = 0; k < size; ++k) {
                // A mapped value is never NaN (the ends of a mapping are finite): NaN stands for none.
                if (std::isnan(us[k]) || std::isnan(vs[k])) continue;
                if (points) {
                    points[count] = {us[k], vs[k]};
                    indices[count] = first + k;
                } else {
                    p.points.push_back({us[k], vs[k]});
                    p.indices.push_back(first + k);
                }
                ++count;
            }
        }
        kept[t] = count;
    });
    TaskControl::check();
    if (threads > 1) {
        std::vector<std::size_t> starts(threads);
        for (std::size_t t = 0; t < threads; ++t) starts[t] = n * t / threads;
        p.points.resize(closeUpStretches(p.points.begin(), starts, kept));
        p.indices.resize(closeUpStretches(p.indices.begin(), starts, kept));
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

    // Every bar and cap as a line from its first point to its second, in drawing order.
    const std::size_t count = std::min(points.points.size(), points.indices.size());
    const double width = column ? std::max(0.8, 0.7 * spec.lineWidth) : std::max(0.5, 0.7 * spec.lineWidth);
    CurveStroke::Lines lines(ctx, width, plotRect, 3 * count);
    auto add = [&](Point a, Point b) { lines.add(a, b); };
    if (s.error) {
        const std::vector<double>& error = *s.error;
        for (std::size_t k = 0; k < count; ++k) {
            StopCheck::at(k, StopCheck::values);
            const std::size_t i = points.indices[k];
            if (i >= error.size() || i >= s.y.size() || !(error[i] > 0)) continue;
            std::optional<double> top = my.map(s.y[i] + error[i]);
            if (!top) continue;
            // The lower end may not exist (below zero on a logarithmic axis): the bar then runs
            // to the bottom of the plot.
            const double bottom = my.map(s.y[i] - error[i]).value_or(plotRect.maxY());
            const double x = points.points[k].x + shift;
            add({x, *top}, {x, bottom});
            add({x - cap, *top}, {x + cap, *top});
            add({x - cap, bottom}, {x + cap, bottom});
        }
    }
    if (s.xError) {
        const std::vector<double>& xError = *s.xError;
        for (std::size_t k = 0; k < count; ++k) {
            StopCheck::at(k, StopCheck::values);
            const std::size_t i = points.indices[k];
            if (i >= xError.size() || i >= s.x.size() || !(xError[i] > 0)) continue;
            std::optional<double> left = mx.map(s.x[i] - xError[i]);
            std::optional<double> right = mx.map(s.x[i] + xError[i]);
            if (!left || !right) continue;
            const double y = points.points[k].y;
            add({*left, y}, {*right, y});
            add({*left, y - cap}, {*left, y + cap});
            add({*right, y - cap}, {*right, y + cap});
        }
    }

    ctx.saveGState();
    ctx.setStrokeColor(column ? Color::black() : Color::fromRGBA(spec.color));
    ctx.setLineWidth(width);
    lines.stroke(ctx);
    ctx.restoreGState();
}

}  // namespace lumetrax
