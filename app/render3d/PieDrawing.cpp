// The pie chart: the first pie plot's values as slices of a disc or ring, clockwise from twelve
// o'clock, each slice's share of the total written inside it from 4 % up, and, when the graph's
// legend is visible, a column of names and percentages at the right of the area, as many rows as
// its height holds. A screen, and a vector export, draws a pie of many slices from what can show:
// runs of slices hidden under their own outlines as one white slice.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/render/base/ScreenOutput.hpp"
#include "app/render/base/StopCheck.hpp"
#include "app/render/base/VectorThinning.hpp"
#include "app/render/graph/furniture/LegendColumn.hpp"
#include "app/render/graph/placement/LabelRoom.hpp"
#include "app/render/graph/placement/TextPlacer.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render3d/ArcPath.hpp"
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
// From this many slices on, a screen draws runs of thin slices as one, and the widest legend row
// is found without measuring each.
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
                           DrawingContext& ctx, HitMap& hit, Size page, RoleSizes* taken) const {
    if (prepared.empty()) return;
    // Further pie plots of the graph are not drawn.
    const Prepared& plot = prepared.front();
    // In a figure the shares take the one size of its panels' tick labels.
    const Font shareFont = resized(font, std::min(font.size, roleSizes ? roleSizes->tickLabels : INFINITY));
    const Series& series = plot.series;

    // The slices' sizes are the values' sizes.
    const std::vector<double>& values = series.y;
    if (values.empty()) return;
    double total = 0;
    for (double v : values) total += std::abs(v);
    if (!(total > 0)) return;
    const std::vector<double> shares = sharesOf(values, total);

    // Each row's name (its category, or its X) and share, made in place: a million rows are a
    // million strings, not three.
    const std::size_t names = series.categories ? series.categories->size() : series.x.size();
    const std::size_t legendCount = std::min(names, values.size());
    // Rows are made in stretches on a few threads: formatting 10^6 numbers twice took longer than
    // drawing what they name.
    std::vector<std::string> legendStrings = reservedForFilling<std::string>(legendCount);
    legendStrings.resize(legendCount);
    const StopCheck::Shared stop;
    inStretches(legendCount, std::size_t{1} << 15, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to && !stop.stoppedAt(i - from, StopCheck::shapes); ++i) {
            std::string& row = legendStrings[i];
            row = series.categories ? (*series.categories)[i] : AxisScale::format(series.x[i], 1);
            row += "  ";
            row += CFormat::f(100 * shares[i], 1);
            row += '%';
        }
    });
    TaskControl::check();
    // The legend column and its gap from the pie (the swatch's room, 2.2 of the size, and 1 more)
    // take no more than about half of the area's width where they can help it, and its rows no
    // more than the area's height; a row's share is never cut. Without a whole row there is no
    // legend and the pie takes the whole area.
    // In a figure the rows keep its one legend size, shortened or fewer rather than smaller; only
    // where not one row shows at it are they set smaller, as little as shows one and never under
    // the text floor (and the figure then takes that size).
    LegendColumn::Rows column;
    const double held = std::min(font.size, roleSizes ? roleSizes->legend : INFINITY);
    if (graph.legend.visible) {
        auto rowsAt = [&](double size, double least) {
            return LegendColumn::laidOut(
                *this, legendStrings, [&](std::size_t k) { return CFormat::f(100 * shares[k], 1).size() + 3; },
                resized(font, size), {LabelRoom::labelShare * area.width, area.height}, 3.2, 1.5, 0, INFINITY,
                least);
        };
        // Measured for a figure (`taken`) as it is drawn in one: held first.
        if (!roleSizes && !taken) {
            column = rowsAt(held, 0);
        } else {
            // Never under the page's text floor: rows set there would show their swatches alone.
            const double floor = textFloor();
            column = rowsAt(held, held);
            for (int k = 1; k <= 8 && column.shown() == 0; ++k) {
                const double size = held * (1 - 0.025 * k);
                if (size < floor * (1 - 1e-9)) break;
                column = rowsAt(size, size);
            }
            if (column.shown() == 0) column = rowsAt(held, 0);
        }
    }
    if (taken) {
        if (column.shown() > 0) taken->legend = column.font.size;
        return;
    }
    const double q = column.font.size;
    const double columnWidth = column.textWidth + 2.2 * q;
    const Rect pie =
        column.shown() > 0 ? Rect{area.minX(), area.minY(), area.width - columnWidth - q, area.height} : area;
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
    auto thin = [&](std::size_t i) { return shares[i] < 0.04 && shares[i] * 2 * std::numbers::pi * R < sliceOutline; };

    // The page the area lies on: the special frame leaves a margin of area.minX() on its left,
    // right and bottom.
    const Rect sheet = page.width > 0 && page.height > 0
                           ? Rect{0, 0, page.width, page.height}
                           : Rect{0, 0, area.maxX() + area.minX(), area.maxY() + area.minX()};
    auto onPage = [&](const Rect& box) {
        return box.minX() >= sheet.minX() && box.maxX() <= sheet.maxX() && box.minY() >= sheet.minY() &&
               box.maxY() <= sheet.maxY();
    };
    std::vector<Point> labelPoints = reservedForFilling<Point>(values.size());
    std::vector<Rect> shareBoxes;
    double a0 = -std::numbers::pi / 2;
    std::size_t i = 0;
    StopCheck::Counter painted(StopCheck::paints);
    while (i < values.size()) {
        painted.step();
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
        if (shares[i] >= 0.04) {
            // A label the page cannot hold whole (a pie too small for it) is left out.
            // A label over one drawn before (two thin slices side by side) is left out too.
            const std::string share = CFormat::f(100 * shares[i], 0) + "%";
            const Rect box = markupBox(share, shareFont, label, 0.5, 0.5);
            if (onPage(box) &&
                std::ranges::none_of(shareBoxes, [&](const Rect& r) { return TextPlacer::meet(box, r); })) {
                drawMarkup(share, shareFont, Color::white(), label, 0.5, 0.5, ctx);
                shareBoxes.push_back(box);
            }
        }
        a0 = a1;
        ++i;
    }
    hit.curves.push_back({plot.spec.id, std::move(labelPoints)});

    if (column.shown() == 0) return;
    const double g = 1.5 * q;
    const double G = g * static_cast<double>(column.lines());
    const double x0 = pie.maxX() + q;
    double y = c.y - 0.5 * G;
    for (std::size_t k = 0; k < column.lines(); ++k) {
        if (k < column.shown()) {
            ctx.setFillColor(sliceColors[k % sliceColors.size()]);
            ctx.fill({x0, y + 0.5 * g - 0.4 * q, 1.2 * q, 0.8 * q});
        }
        const MeasuredText& text = k < column.shown() ? column.rows[k] : *column.more;
        ctx.saveGState();
        ctx.translateBy(x0 + 1.6 * q, y + 0.5 * g);
        ctx.drawText(text.text, {0, -0.5 * text.size.height});
        ctx.restoreGState();
        y += g;
    }
    hit.legend = Rect{x0, c.y - 0.5 * G, columnWidth, G};
}

}  // namespace lumetrax
