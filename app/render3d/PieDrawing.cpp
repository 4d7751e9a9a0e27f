// The pie chart: the first pie plot's values as slices of a disc or ring, clockwise from twelve
// o'clock, each slice's share of the total written inside it from 4 % up, and, when the graph's
// legend is visible, a column of names and percentages at the right of the area. A screen, and a
// vector export, draws a pie of many slices from what can show: runs of slices hidden under their
// own outlines as one white slice, and only the legend rows on the page.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/render/base/ScreenOutput.hpp"
#include "app/render/base/VectorThinning.hpp"
#include "app/render/graph/HitMap.hpp"
#include "app/render/graph/PlotRenderer.hpp"
#include "app/render/text/TextWidths.hpp"
#include "app/render3d/ArcPath.hpp"
#include "app/render3d/SpecialText.hpp"
#include "core/model/CFormat.hpp"
#include "core/model/HugePages.hpp"
#include "core/model/OnThreads.hpp"

namespace lumetrax {

const std::array<Color, 10> PlotRenderer::sliceColors{{
    {0.27, 0.47, 0.76, 1},
    {0.93, 0.49, 0.19, 1},
    {0.65, 0.65, 0.65, 1},
    {1.0, 0.75, 0.0, 1},
    {0.36, 0.61, 0.84, 1},
    {0.44, 0.68, 0.28, 1},
    {0.15, 0.27, 0.47, 1},
    {0.62, 0.28, 0.07, 1},
    {0.39, 0.39, 0.39, 1},
    {0.6, 0.45, 0.0, 1},
}};

namespace {

// The white outline of every slice.
constexpr double sliceOutline = 1;
// From this many slices on, a screen draws runs of thin slices as one and leaves out the legend
// rows off the page.
constexpr std::size_t fewestSlicesMerged = 1000;
// A closed path's corner of a smaller angle than this is bevelled (cairo's miter limit, 10).
constexpr double widestThinRun = 10 * std::numbers::pi / 180;

// Each value's size's share of the sum of all. Values whose sum overflows are scaled down by the
// largest first, so the shares stay right instead of all becoming 0.
std::vector<double> sharesOf(const std::vector<double>& values, double total) {
    // Long lists on huge pages: filling fresh memory otherwise costs a page fault per 4 KiB.
    std::vector<double> shares = reservedForFilling<double>(values.size());
    if (std::isfinite(total)) {
        for (double v : values) shares.push_back(std::abs(v) / total);
        return shares;
    }
    double largest = 0;
    for (double v : values) largest = std::max(largest, std::abs(v));
    double scaled = 0;
    for (double v : values) scaled += std::abs(v) / largest;
    for (double v : values) shares.push_back(std::abs(v) / largest / scaled);
    return shares;
}

}  // namespace

void PlotRenderer::drawPie(const std::vector<Prepared>& prepared, const Rect& area, const Font& font,
                           DrawingContext& ctx, HitMap& hit, Size page) const {
    if (prepared.empty()) return;
    // Further pie plots of the graph are not drawn.
    const Prepared& plot = prepared.front();
    const Series& series = plot.series;

    // The slices' sizes are the values' sizes.
    const std::vector<double>& values = series.y;
    if (values.empty()) return;
    double total = 0;
    for (double v : values) total += std::abs(v);
    if (!(total > 0)) return;
    const std::vector<double> shares = sharesOf(values, total);

    const double p = font.size;
    // Each row's name (its category, or its X) and share, made in place: a million rows are a
    // million strings, not three.
    const std::size_t names = series.categories ? series.categories->size() : series.x.size();
    const std::size_t legendCount = std::min(names, values.size());
    const TextService& service = texts();
    // Rows are made in stretches on a few threads: formatting 10^6 numbers twice took longer than
    // drawing what they name.
    std::vector<std::string> legendStrings = reservedForFilling<std::string>(legendCount);
    legendStrings.resize(legendCount);
    inStretches(legendCount, std::size_t{1} << 15, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            std::string& row = legendStrings[i];
            row = series.categories ? (*series.categories)[i] : AxisScale::format(series.x[i], 1);
            row += "  ";
            row += CFormat::f(100 * shares[i], 1);
            row += '%';
        }
    });
    // A row's text, styled, when it is drawn.
    auto legendText = [&](std::size_t k) { return attributed(legendStrings[k], font, Color::black(), service); };
    auto rowWidth = [&](std::size_t k) { return service.size(legendText(k)).width; };
    double widest = 0;
    if (legendCount >= fewestSlicesMerged) {
        // Rows of numbers are plain text: the widest of many is found without measuring each.
        widest = TextWidths::widest(legendStrings, font, service, rowWidth);
    } else {
        for (std::size_t k = 0; k < legendCount; ++k) widest = std::max(widest, rowWidth(k));
    }
    const double legendWidth = widest + 2.2 * p;

    const bool legend = graph.legend.visible;
    const Rect pie = legend ? Rect{area.minX(), area.minY(), area.width - legendWidth - p, area.height} : area;
    const double R = std::min(pie.width, pie.height) * 0.5 * 0.92;
    const Point c{pie.midX(), pie.midY()};
    const double hole =
        (plot.spec.innerRadius && *plot.spec.innerRadius > 0) ? std::min(*plot.spec.innerRadius, 0.9) : 0.0;
    const double r = R * hole;
    const double rho = r > 0 ? (R + r) * 0.5 : R * 0.62;

    // The slice between two angles, filled and outlined in white.
    auto slice = [&](double from, double to, const Color& fill) {
        Path::Builder b;
        ArcPath::add(b, c, R, from, to, false);
        if (r > 0)
            ArcPath::add(b, c, r, to, from, true);
        else
            b.addLine(c);
        b.closeSubpath();
        ctx.saveGState();
        ctx.setFillColor(fill);
        ctx.setStrokeColor(Color::white());
        ctx.setLineWidth(sliceOutline);
        ctx.addPath(b.build());
        ctx.drawPath(PathDrawingMode::fillStroke);
        ctx.restoreGState();
    };
    // A run of slices each narrower at the rim than the outline around it shows as nothing but
    // the white of those outlines: on a screen, and on vector output of so many slices, it is
    // drawn as one white slice. Runs stay narrower than the angle below which the outline's corner
    // at the centre is bevelled, as each thin slice's is.
    const bool mergeThin = values.size() >= fewestSlicesMerged &&
                           (std::isfinite(thinningGrid(ctx)) || std::isfinite(vectorThinningGrid(ctx)));
    auto thin = [&](std::size_t i) {
        return shares[i] < 0.04 && shares[i] * 2 * std::numbers::pi * R < sliceOutline;
    };

    std::vector<Point> labelPoints = reservedForFilling<Point>(values.size());
    double a0 = -std::numbers::pi / 2;
    std::size_t i = 0;
    while (i < values.size()) {
        if (mergeThin && i + 1 < values.size() && thin(i) && thin(i + 1)) {
            const double from = a0;
            std::size_t j = i;
            for (; j < values.size() && thin(j); ++j) {
                const double sweep = shares[j] * 2 * std::numbers::pi;
                if (j > i && a0 + sweep - from > widestThinRun) break;
                const double mid = a0 + sweep / 2;
                labelPoints.push_back({c.x + rho * std::cos(mid), c.y + rho * std::sin(mid)});
                a0 = a0 + sweep;
            }
            slice(from, a0, Color::white());
            i = j;
            continue;
        }
        const double sweep = shares[i] * 2 * std::numbers::pi;
        const double a1 = a0 + sweep;
        slice(a0, a1, sliceColors[i % sliceColors.size()]);

        const double mid = a0 + sweep / 2;
        const Point label{c.x + rho * std::cos(mid), c.y + rho * std::sin(mid)};
        labelPoints.push_back(label);
        if (shares[i] >= 0.04)
            SpecialText::draw(*this, CFormat::f(100 * shares[i], 0) + "%", font, Color::white(), label, 0.5, 0.5, ctx);
        a0 = a1;
        ++i;
    }
    hit.curves.push_back({plot.spec.id, std::move(labelPoints)});

    if (!legend) return;
    const double g = 1.5 * p;
    const double G = g * static_cast<double>(legendCount);
    const double x0 = pie.maxX() + p;
    double y = c.y - 0.5 * G;
    // On a screen, and on vector output of so many rows, rows wholly off the page are not drawn:
    // nothing of them can show or print.
    const bool onPageOnly = legendCount >= fewestSlicesMerged && page.width > 0 && page.height > 0 &&
                            (std::isfinite(thinningGrid(ctx)) || std::isfinite(vectorThinningGrid(ctx)));
    for (std::size_t k = 0; k < legendCount; ++k) {
        if (onPageOnly && (y + g + p < 0 || y - p > page.height)) {
            y += g;
            continue;
        }
        ctx.setFillColor(sliceColors[k % sliceColors.size()]);
        ctx.fill({x0, y + 0.5 * g - 0.4 * p, 1.2 * p, 0.8 * p});
        const StyledText text = legendText(k);
        ctx.saveGState();
        ctx.translateBy(x0 + 1.6 * p, y + 0.5 * g);
        ctx.drawText(text, {0, -0.5 * service.size(text).height});
        ctx.restoreGState();
        y += g;
    }
    hit.legend = Rect{x0, c.y - 0.5 * G, legendWidth, G};
}

}  // namespace lumetrax
