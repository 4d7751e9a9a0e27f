// The data extents of a pass: what the X, left Y and right Y axes must show of the prepared
// plots (error bars, the zero line of bars and areas, stack bases, a fixed X range narrowing the
// Y data), with room for the outermost bars and bubbles on X.
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/render/PlotRendererPass.hpp"

namespace lumetrax {

PlotRenderer::Extent PlotRenderer::Extent::of(std::span<const double> values) {
    Extent e;
    for (double v : values) {
        if (!std::isfinite(v)) continue;
        if (!e.min || v < *e.min) e.min = v;
        if (!e.max || v > *e.max) e.max = v;
        if (v > 0 && (!e.positiveMin || v < *e.positiveMin)) e.positiveMin = v;
    }
    return e;
}

PlotRenderer::Extents PlotRenderer::extents(const std::vector<Prepared>& prepared) const {
    std::vector<double> xs, ys, y2s;
    const AxisSpec& xAxis = graph.xAxis;
    const bool fixedX = !xAxis.autoScale && xAxis.min < xAxis.max;
    auto inRange = [&](double x) { return xAxis.min <= x && x <= xAxis.max; };

    for (const Prepared& p : prepared) {
        const Series& s = p.series;
        xs.insert(xs.end(), s.x.begin(), s.x.end());
        if (s.xError) {
            const std::size_t n = std::min(s.x.size(), s.xError->size());
            for (std::size_t i = 0; i < n; ++i) {
                xs.push_back(s.x[i] + (*s.xError)[i]);
                xs.push_back(s.x[i] - (*s.xError)[i]);
            }
        }

        std::vector<double>& values = onRight(p.spec) ? y2s : ys;
        const std::size_t before = values.size();
        const std::size_t n = std::min(s.x.size(), s.y.size());
        if (fixedX && p.spec.kind != PlotKind::box && !p.heat) {
            // Only what lies within the fixed X range scales Y, error bars included.
            for (std::size_t i = 0; i < n; ++i) {
                if (!inRange(s.x[i])) continue;
                values.push_back(s.y[i]);
                if (s.error && i < s.error->size()) {
                    values.push_back(s.y[i] + (*s.error)[i]);
                    values.push_back(s.y[i] - (*s.error)[i]);
                }
            }
            if (p.lower) {
                const std::size_t m = std::min(p.lower->x.size(), p.lower->y.size());
                for (std::size_t i = 0; i < m; ++i)
                    if (inRange(p.lower->x[i])) values.push_back(p.lower->y[i]);
            }
            // Nothing there: the whole curve scales Y rather than an empty range.
            if (values.size() == before) values.insert(values.end(), s.y.begin(), s.y.end());
        } else {
            values.insert(values.end(), s.y.begin(), s.y.end());
            if (p.lower) values.insert(values.end(), p.lower->y.begin(), p.lower->y.end());
            if (s.error) {
                const std::size_t m = std::min(s.y.size(), s.error->size());
                for (std::size_t i = 0; i < m; ++i) {
                    values.push_back(s.y[i] + (*s.error)[i]);
                    values.push_back(s.y[i] - (*s.error)[i]);
                }
            }
        }
        const PlotKind k = p.spec.kind;
        // Bars, fills and sticks start at zero.
        if (k == PlotKind::column || k == PlotKind::stackedColumn || k == PlotKind::area || k == PlotKind::stick)
            values.push_back(0);
        if (p.stackBase) values.insert(values.end(), p.stackBase->begin(), p.stackBase->end());
    }

    Extents e;
    e.x = Extent::of(xs);
    e.y = Extent::of(ys);
    e.y2 = Extent::of(y2s);

    auto any = [&](PlotKind kind) {
        return std::any_of(prepared.begin(), prepared.end(), [&](const Prepared& p) { return p.spec.kind == kind; });
    };
    if (!xAxis.logScale && (any(PlotKind::column) || any(PlotKind::stackedColumn)) && e.x.min && e.x.max) {
        // Half the closest spacing of the X values on each side, so the outermost bars fit.
        std::vector<double> sorted;
        sorted.reserve(xs.size());
        for (double v : xs)
            if (std::isfinite(v)) sorted.push_back(v);
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        double g = std::numeric_limits<double>::infinity();
        for (std::size_t i = 1; i < sorted.size(); ++i) g = std::min(g, sorted[i] - sorted[i - 1]);
        if (!(std::isfinite(g) && g > 0)) g = std::max(std::abs(*e.x.min) * 0.2, 1.0);
        *e.x.min -= g / 2;
        *e.x.max += g / 2;
    }
    if (!xAxis.logScale && any(PlotKind::bubble) && e.x.min && e.x.max) {
        const double pad = std::max({(*e.x.max - *e.x.min) * 0.1, std::abs(*e.x.min) * 0.05, 0.5});
        *e.x.min -= pad;
        *e.x.max += pad;
    }
    return e;
}

}  // namespace lumetrax
