/*
 * Cuts several plots' bars to the window up front, then draws one plot at a time by whichever
 * route the output takes. The constructor reads the output's grid, and on a bitmap searches the
 * dense plots of wider bars for hidden ones; draw reuses that result or searches on demand. Each
 * faster route may decline, and control then falls through to the next, ending in plain fills and
 * strokes. The grid is read once, so draw needs a context with the same one.
 */
#include "app/render/dense/bar/BarRoad.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/render/base/ScreenOutput.hpp"
#include "app/render/base/VectorThinning.hpp"
#include "app/render/dense/bar/BarParts.hpp"
#include "app/render/dense/window/WindowClip.hpp"
#include "core/model/OnThreads.hpp"

namespace lumetrax {

namespace {

// Bars a few pixels across on average: composited, each costs less than looking for its cover.
bool thinOnTheGrid(std::span<const Rect> bars, double perUnit) {
    // The mean shorter side in pixels is compared with 4: at 2 pixels per unit, sides of 1, 2 and
    // 3 give 12 against 4 * 3, which still counts as thin.
    double lines = 0;
    for (const Rect& bar : bars) lines += std::min(std::abs(bar.width), std::abs(bar.height));
    return lines * perUnit <= 4 * static_cast<double>(bars.size());
}

std::optional<std::vector<Rect>> coverSearch(const BarRoad::Plot& plot, double perUnit) {
    std::optional<std::vector<BarCover::Shown>> shown =
        BarCover::shown(plot.bars, perUnit, plot.fill.a, plot.lineWidth);
    // No result means draw keeps all bars, whereas an empty list would draw none.
    if (!shown) return std::nullopt;
    std::vector<Rect> kept;
    kept.reserve(shown->size());
    for (const BarCover::Shown& bar : *shown) kept.push_back(bar.rect);
    return kept;
}

}  // namespace

BarRoad::BarRoad(const DrawingContext& ctx, const Rect& window, std::span<const Plot> plots)
    : window_(window), resolution_(thinningGrid(ctx)), printer_(vectorThinningGrid(ctx)), plots_(plots.size()) {
    const bool cuts = cutsSeriesToWindow(ctx);
    for (std::size_t k = 0; k < plots.size(); ++k) {
        // plots_ never changes size after this, so spans into `cut` and the pointers gathered
        // below stay valid.
        Ready& ready = plots_[k];
        ready.plot = plots[k];
        // The outline reaches only half its width beyond a bar, so edges made by the cut stay
        // outside the window: width 2 gives a reach of 2.5 against 1.
        const double reach = plots[k].lineWidth + 0.5;
        if (cuts && WindowClip::rects(plots[k].bars, window.insetBy(-reach, -reach), ready.cut))
            ready.plot.bars = ready.cut;
    }
    // All plots searched at once: the stacks of one X column would otherwise wait for one another.
    if (!std::isfinite(resolution_)) return;
    std::vector<Ready*> wide;
    for (Ready& ready : plots_)
        if (ready.plot.bars.size() >= BarCover::fewestBars && !thinOnTheGrid(ready.plot.bars, resolution_))
            wide.push_back(&ready);
    // Each index writes only its own plot, so no lock is needed; with no wide plot the check on k
    // skips the body.
    onThreads(std::max<std::size_t>(wide.size(), 1), [&](std::size_t k) {
        if (k < wide.size()) wide[k]->shown = coverSearch(wide[k]->plot, resolution_), wide[k]->searched = true;
    });
}

void BarRoad::draw(DrawingContext& ctx, std::size_t k) {
    Ready& ready = plots_[k];
    const Plot& plot = ready.plot;
    const std::span<const Rect> all = plot.bars;
    const bool bitmap = std::isfinite(resolution_), dense = all.size() >= BarCover::fewestBars;
    if (bitmap && dense && !ready.searched && thinOnTheGrid(all, resolution_) &&
        ctx.drawBars(all, plot.fill, plot.outline, plot.lineWidth))
        return;
    if (!bitmap && dense && std::isfinite(printer_)) {
        if (const auto printed =
                PrinterBars::flatten(all, plot.fill, plot.outline, plot.lineWidth, printer_, window_)) {
            for (const PrinterBars::Paint& paint : *printed) {
                Path::Builder rects;
                for (const Rect& r : paint.rects) rects.addRect(r);
                ctx.setFillColor(paint.color);
                ctx.addPath(rects.build());
                ctx.drawPath(PathDrawingMode::fill);
            }
            return;
        }
    }
    // Reached also by thin plots that drawBars declined and by plots too small for the early
    // search.
    if (bitmap && !ready.searched) ready.shown = coverSearch(plot, resolution_);
    const std::span<const Rect> bars = ready.shown ? std::span<const Rect>(*ready.shown) : all;
    if (bitmap && dense && ctx.drawBars(bars, plot.fill, plot.outline, plot.lineWidth)) return;
    const double width = plot.lineWidth;
    for (const Rect& bar : bars) {
        ctx.setFillColor(plot.fill);
        ctx.fill(bar);
        // An outline as wide as the bar covers the bar grown by half of it: filled, at half the cost.
        if (bitmap && dense && std::min(std::abs(bar.width), std::abs(bar.height)) <= width) {
            // With width 2, a 10 by 2 bar becomes 12 by 4, with no gap left inside for the fill.
            ctx.setFillColor(plot.outline);
            ctx.fill(bar.insetBy(-width / 2, -width / 2));
            continue;
        }
        ctx.setStrokeColor(plot.outline);
        ctx.setLineWidth(width);
        ctx.stroke(bar);
    }
}

}  // namespace lumetrax
