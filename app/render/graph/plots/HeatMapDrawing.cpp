// Drawing heat maps: the grid as one bounded raster image sampled cell by cell (no values are
// blended), contour lines over it in one stroke, and the gradient image of colour bars.
//
// The images are straight (not premultiplied) RGBA: an empty cell is white with zero alpha,
// which every back-end must show as clear; the cairo back-end premultiplies as it hands them on.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/render/base/StopCheck.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "core/analysis/Contour.hpp"

namespace lumetrax {

namespace {

// Wider tables are sampled: the image never exceeds this many pixels either way.
constexpr std::size_t maxColumns = 1600;
constexpr std::size_t maxRows = 800;
// Contour levels come from the project file; each costs one pass over the grid, so their number
// is bounded far above anything that can be told apart on a page.
constexpr std::int64_t maxContourLevels = 200;

// The index of the grid position nearest to v, positions ascending; halfway goes to the lower one.
std::size_t nearest(const std::vector<double>& p, double v) {
    std::size_t lo = 0, hi = p.size() - 1;
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (p[mid] <= v) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return std::abs(p[lo] - v) <= std::abs(p[hi] - v) ? lo : hi;
}

// The pixel's grid index of each of `count` pixels spaced evenly from `from` to `to` in data value.
std::vector<std::size_t> sampleIndices(const std::vector<double>& positions, double from, double to,
                                       std::size_t count) {
    std::vector<std::size_t> indices(count);
    for (std::size_t i = 0; i < count; ++i)
        indices[i] =
            nearest(positions, from + (to - from) * (static_cast<double>(i) + 0.5) / static_cast<double>(count));
    return indices;
}

// 255 c rounded down into 0-255; a value that is no number is 0. (Truncation is floor here, as
// only positive values reach it, and it needs no call into the maths library.)
std::uint8_t byte(double c) {
    const double v = 255 * c;
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<std::uint8_t>(static_cast<int>(v));
}

}  // namespace

void PlotRenderer::drawHeatmap(const HeatGrid& grid, const PlotSpec& plot, const Mapper& mx, const Mapper& my,
                               DrawingContext& ctx) {
    // The grids made here always have one row per x; one that does not is drawn as nothing.
    if (grid.x.empty() || grid.y.empty() || grid.z.size() < grid.x.size()) return;
    const std::optional<double> xFirst = mx.map(grid.x.front()), xLast = mx.map(grid.x.back());
    const std::optional<double> yFirst = my.map(grid.y.front()), yLast = my.map(grid.y.back());
    if (!xFirst || !xLast || !yFirst || !yLast) return;

    // From the centre of the first cell to the centre of the last, each way.
    const Rect rect{std::min(*xFirst, *xLast), std::min(*yFirst, *yLast), std::abs(*xLast - *xFirst),
                    std::abs(*yLast - *yFirst)};
    if (!(rect.width > 0.5) || !(rect.height > 0.5)) return;

    const std::size_t width = std::clamp<std::size_t>(grid.x.size(), 2, maxColumns);
    const std::size_t height = grid.y.size() <= 16 ? 64 : std::min(4 * grid.y.size(), maxRows);

    // The sampling runs linearly in data value from the grid end drawn at the left (top) edge to
    // the other one, so a reversed axis shows the cells in its own order.
    const bool xForward = *xFirst <= *xLast;
    const std::vector<std::size_t> column = sampleIndices(grid.x, xForward ? grid.x.front() : grid.x.back(),
                                                          xForward ? grid.x.back() : grid.x.front(), width);
    const bool yLastOnTop = *yLast <= *yFirst;
    const std::vector<std::size_t> row = sampleIndices(grid.y, yLastOnTop ? grid.y.back() : grid.y.front(),
                                                       yLastOnTop ? grid.y.front() : grid.y.back(), height);

    const ColorMap map = plot.resolvedColorMap();
    const double span = grid.zHi - grid.zLo;
    std::vector<std::uint8_t> pixels(width * height * 4, 255);
    for (std::size_t k = 0; k < height; ++k) {
        StopCheck::at(k, 64);
        const std::size_t j = row[k];
        std::uint8_t* out = pixels.data() + k * width * 4;
        // Pixel rows of one grid row are alike: the row above is copied.
        if (k > 0 && j == row[k - 1]) {
            std::copy(out - width * 4, out, out);
            continue;
        }
        for (std::size_t i = 0; i < width; ++i, out += 4) {
            // Neighbouring pixels of one cell repeat its colour rather than sampling the map again.
            if (i > 0 && column[i] == column[i - 1]) {
                std::copy(out - 4, out, out);
                continue;
            }
            const std::vector<std::optional<double>>& cells = grid.z[column[i]];
            if (j >= cells.size() || !cells[j]) {
                out[3] = 0;  // clear; the colour bytes stay white
                continue;
            }
            const ColorMapRGB c = rgb(map, (*cells[j] - grid.zLo) / span);
            out[0] = byte(c.red);
            out[1] = byte(c.green);
            out[2] = byte(c.blue);
        }
    }
    RGBAImage image(static_cast<int>(width), static_cast<int>(height), std::move(pixels));
    if (image.empty()) return;
    ctx.drawImage(image, rect, true);

    if (!plot.contourLevels || *plot.contourLevels <= 0) return;
    const int count = static_cast<int>(std::min(*plot.contourLevels, maxContourLevels));
    ctx.saveGState();
    ctx.setStrokeColor(Color::black().withAlpha(0.65));
    ctx.setLineWidth(0.5);
    // Levels follow the colour range (a fixed zMin/zMax included), not the data range.
    StopCheck::Counter segments(StopCheck::values);
    const std::vector<double> levels = Contour::levels(grid.zLo, grid.zHi, count);
    // All levels in one pass over the grid, drawn level by level.
    TaskControl::check();
    for (const std::vector<Contour::Segment>& level : Contour::segments(grid.x, grid.y, grid.z, levels)) {
        TaskControl::check();
        for (const Contour::Segment& s : level) {
            segments.step();
            const std::optional<double> x1 = mx.map(s.x1), x2 = mx.map(s.x2);
            const std::optional<double> y1 = my.map(s.y1), y2 = my.map(s.y2);
            if (!x1 || !x2 || !y1 || !y2) continue;
            ctx.move({*x1, *y1});
            ctx.addLine({*x2, *y2});
        }
    }
    ctx.strokePath();
    ctx.restoreGState();
}

std::optional<RGBAImage> PlotRenderer::colorBarImage(ColorMap map) {
    constexpr int height = 256;
    std::vector<std::uint8_t> pixels(height * 4, 255);
    for (int k = 0; k < height; ++k) {
        const ColorMapRGB c = rgb(map, static_cast<double>(255 - k) / 255.0);
        pixels[k * 4 + 0] = byte(c.red);
        pixels[k * 4 + 1] = byte(c.green);
        pixels[k * 4 + 2] = byte(c.blue);
    }
    RGBAImage image(1, height, std::move(pixels));
    if (image.empty()) return std::nullopt;
    return image;
}

}  // namespace lumetrax
