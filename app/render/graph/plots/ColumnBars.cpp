// Column bars: the page rectangles of every column and stacked-column plot in a plot rectangle.
// Plain column plots stand side by side at each X position, all stacked columns share one more
// position, and each bar's footprint reaches up to its error bar for the legend to avoid.
#include <algorithm>
#include <cmath>

#include "app/render/base/StopCheck.hpp"
#include "app/render/graph/renderer/PassMemo.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"
#include "core/model/HugePages.hpp"
#include "core/model/OnThreads.hpp"

namespace lumetrax {

namespace {

// Bars worked out per thread at the least: a bar takes some nanoseconds, a thread tens of
// microseconds to start.
constexpr std::size_t barsPerThread = 1 << 16;

}  // namespace

double PlotRenderer::baselineValue(const Mapper& my) {
    return !my.log && my.lo <= 0 && 0 <= my.hi ? 0 : my.lo;
}

double PlotRenderer::baselineY(const Mapper& my, const Rect& plot) {
    return my.map(baselineValue(my)).value_or(plot.maxY());
}

std::map<Uuid, BarGroup> PlotRenderer::columnBars(const std::vector<Prepared>& prepared, const Axes& axes,
                                                  const Rect& plot) const {
    std::vector<Uuid> columnPlots;
    bool stacked = false;
    for (const Prepared& p : prepared) {
        if (p.spec.kind == PlotKind::column) columnPlots.push_back(p.spec.id);
        if (p.spec.kind == PlotKind::stackedColumn) stacked = true;
    }
    const std::size_t positions = std::max<std::size_t>(1, columnPlots.size() + (stacked ? 1 : 0));
    const std::array<Mapper, 3> maps = mappers(axes, plot);
    const Mapper& mx = maps[0];

    std::map<Uuid, BarGroup> groups;
    // The page x of the last plot whose slot took a sort, and that slot: stacked plots of one X
    // column have the same positions, and a million of them take long to sort.
    std::vector<double> sortedFor;
    double sortedSlot = 0;
    for (const Prepared& p : prepared) {
        if (p.spec.kind != PlotKind::column && p.spec.kind != PlotKind::stackedColumn) continue;
        const Mapper& my = yMapper(p.spec, maps);
        const Series& s = p.series;
        // The page points' memory goes back to the pass memo for the series drawing to fill again.
        PassMemo* const pageMemo = depth == 0 ? memo : nullptr;
        PagePoints centres = PagePoints::of(s, mx, my, pageMemo);

        // Bars are as wide as the closest two positions allow; positions closer than half a
        // point count as one.
        // Data with rising X come in order already and need no sorted copy.
        const bool rising = std::is_sorted(centres.points.begin(), centres.points.end(),
                                           [](const Point& a, const Point& b) { return a.x < b.x; });
        std::vector<double> xs;
        const bool sortedBefore = !rising && sortedFor.size() == centres.points.size() &&
                                  std::equal(sortedFor.begin(), sortedFor.end(), centres.points.begin(),
                                             [](double x, const Point& c) { return x == c.x; });
        if (!rising && !sortedBefore) {
            xs.reserve(centres.points.size());
            for (const Point& c : centres.points) xs.push_back(c.x);
            sortedFor = xs;
            std::size_t compared = 0;
            std::sort(xs.begin(), xs.end(), StopCheck::checked(std::less<>(), compared));
        }
        auto xAt = [&](std::size_t k) { return rising ? centres.points[k].x : xs[k]; };
        double slot = 0.25 * plot.width;
        if (sortedBefore) {
            slot = sortedSlot;
        } else {
            // The closest spacing over stretches on a few threads, then the closest of theirs.
            const std::size_t m = centres.points.size();
            const std::size_t threads = threadsFor(m, barsPerThread);
            std::vector<double> closest(threads, INFINITY);
            const StopCheck::Shared stop;
            onThreads(threads, [&](std::size_t t) {
                double own = INFINITY;
                for (std::size_t k = std::max<std::size_t>(m * t / threads, 1);
                     k < m * (t + 1) / threads && !stop.stoppedAt(k, StopCheck::values); ++k) {
                    const double d = xAt(k) - xAt(k - 1);
                    if (d > 0.5 && d < own) own = d;
                }
                closest[t] = own;
            });
            TaskControl::check();
            const double found = *std::min_element(closest.begin(), closest.end());
            if (std::isfinite(found)) {
                slot = std::min(slot, found);
            } else if (m > 1 && xAt(m - 1) - xAt(0) > 0.5) {
                // Every neighbour closer than half a point, yet the positions spread wider (many
                // rows across the plot): positions count as one over half a point from the first
                // of them, and the slot is the closest spacing of those groups. Taken as a single
                // position instead, a million bars would each be a quarter of the plot wide.
                double start = xAt(0);
                for (std::size_t k = 1; k < m; ++k) {
                    StopCheck::at(k, StopCheck::values);
                    const double d = xAt(k) - start;
                    if (d > 0.5) slot = std::min(slot, d), start = xAt(k);
                }
            }
        }
        if (!rising) sortedSlot = slot;

        std::size_t j = positions - 1;
        if (p.spec.kind == PlotKind::column) {
            auto it = std::find(columnPlots.begin(), columnPlots.end(), p.spec.id);
            j = it == columnPlots.end() ? 0 : static_cast<std::size_t>(it - columnPlots.begin());
        }
        double fraction = 0.7;
        if (p.spec.barWidth) fraction = *p.spec.barWidth <= 0.05 ? 0.05 : *p.spec.barWidth > 1 ? 1 : *p.spec.barWidth;
        const double n = static_cast<double>(positions);
        const double w = fraction * slot / n;
        BarGroup group;
        group.offset = w * (static_cast<double>(j) - (n - 1) / 2);

        const double base = baselineY(my, plot);
        // Only a plot with error bars keeps a list of footprints; the others' are their bars cut
        // to the plot.
        auto raised = [&](std::size_t i) { return s.error && i < s.error->size() && (*s.error)[i] > 0; };
        const bool anyRaised = s.error && std::any_of(centres.indices.begin(), centres.indices.end(), raised);
        // Long lists on huge pages: filling fresh memory otherwise costs a page fault per 4 KiB.
        group.rects = reservedForFilling<Rect>(centres.points.size());
        auto barAt = [&](std::size_t k) {
            const Point c = centres.points[k];
            const std::size_t i = centres.indices[k];
            double y0 = base;
            if (p.stackBase && i < p.stackBase->size()) y0 = my.map((*p.stackBase)[i]).value_or(base);
            return Rect{c.x + group.offset - w / 2, std::min(y0, c.y), w, std::abs(y0 - c.y)};
        };
        if (!anyRaised) {
            // Each bar stands alone: stretches of a long plot are worked out on a few threads.
            group.rects.resize(centres.points.size());
            const StopCheck::Shared stop;
            inStretches(centres.points.size(), barsPerThread, [&](std::size_t from, std::size_t to) {
                for (std::size_t k = from; k < to && !stop.stoppedAt(k, StopCheck::values); ++k)
                    group.rects[k] = barAt(k);
            });
            TaskControl::check();
        }
        std::vector<Rect> footprints;
        if (anyRaised) footprints = reservedForFilling<Rect>(centres.points.size());
        for (std::size_t k = 0; anyRaised && k < centres.points.size(); ++k) {
            StopCheck::at(k, StopCheck::values);
            const std::size_t i = centres.indices[k];
            const Rect bar = barAt(k);
            group.rects.push_back(bar);
            Rect footprint = bar;
            if (raised(i)) {
                if (std::optional<double> t = my.map(s.y[i] + (*s.error)[i])) {
                    const double top = std::min(bar.minY(), *t), bottom = std::max(bar.maxY(), *t);
                    const double mid = bar.midX();
                    const double left = std::min(bar.minX(), mid), right = std::max(bar.maxX(), mid);
                    footprint = {left, top, right - left, bottom - top};
                }
            }
            footprints.push_back(BarFootprints::overlap(footprint, plot));
        }
        group.footprint =
            anyRaised ? BarFootprints(std::move(footprints)) : BarFootprints(std::span<const Rect>(group.rects), plot);
        groups[p.spec.id] = std::move(group);
        if (pageMemo) {
            pageMemo->points.push_back(std::move(centres.points));
            pageMemo->indices.push_back(std::move(centres.indices));
        }
    }
    return groups;
}

}  // namespace lumetrax
