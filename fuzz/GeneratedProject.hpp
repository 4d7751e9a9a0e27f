// A project made from a fuzzer's bytes rather than read from them: one worksheet of generated data
// and a graph of any kind over it, shown alone, in the panels of a grid layout, or as free items.
// The bytes choose, in this order: the kind, page width and height, font size, number of plots,
// rows per plot, the data's shape, fixed axis ranges (with, in the same byte, outlines turning
// back at every row or translucent marks repeated at a few places), the layout, the screen's pixel
// ratio and the data generator's seed; what is left gives data values of its own. Each choice is
// taken from a short table whose values include the sizes that leave a plot area small, empty or
// negative, so that such pages with thousands of points come within a few hundred inputs.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/model/FigureLayout.hpp"
#include "core/model/Project.hpp"

namespace lumetrax::fuzzing {

// The input read byte by byte; zeros once it runs out.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint8_t next() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
    template <class T, std::size_t N>
    T pick(const std::array<T, N>& table) {
        return table[next() % N];
    }
    std::uint32_t word() {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w = w << 8 | next();
        return w;
    }
    // Eight bytes taken as a double, whatever they spell (NaN and infinities included).
    std::optional<double> number() {
        if (at_ + sizeof(double) > bytes_.size()) return std::nullopt;
        double d;
        std::memcpy(&d, bytes_.data() + at_, sizeof d);
        at_ += sizeof d;
        return d;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

enum class Shape { unsorted, sorted, sweeps, sameX, huge, allNaN, fromBytes, gaps, alternating, nearLargest };
constexpr int shapeCount = 10;

struct Generated {
    Project project;
    // Of the screen the canvas draws on: on a display of more pixels a small page is scaled up
    // and its curves keep more of their points.
    double pixelRatio = 1;
};

inline Generated generatedProject(std::span<const std::uint8_t> bytes) {
    ByteReader in(bytes);
    constexpr std::array<double, 8> widthsCM{4, 3, 6, 12, 1, 2, 8, 0.5};
    constexpr std::array<double, 8> heightsCM{3, 4, 9, 1, 2, 6, 12, 0.5};
    constexpr std::array<double, 8> fonts{36, 72, 24, 300, 8, 12, 100, 200};
    constexpr std::array<std::size_t, 8> plotCounts{1, 2, 3, 12, 100, 200, 400, 1};
    constexpr std::array<std::size_t, 8> rowCounts{2000, 5000, 600, 1500, 3000, 0, 1, 3};
    constexpr std::array<std::array<double, 2>, 8> ranges{
        {{1e6, 2e6}, {-10, 10}, {5, 5}, {0, 1e-300}, {-1e307, 1e307}, {10, -10}, {1e-300, 1e-299}, {0, 10}}};
    // All of a page's curves together stay within this many points, so that an input stays quick.
    constexpr std::size_t pointBudget = 40'000;

    const auto kind = static_cast<PlotKind>(in.next() % EnumStrings<PlotKind>::names.size());
    const double widthCM = in.pick(widthsCM);
    const double heightCM = in.pick(heightsCM);
    const double font = in.pick(fonts);
    const std::size_t plots = in.pick(plotCounts);
    const std::size_t rows = std::min(in.pick(rowCounts), pointBudget / plots);
    const auto shape = static_cast<Shape>(in.next() % shapeCount);
    const std::uint8_t axes = in.next();
    const std::array<double, 2> xRange = in.pick(ranges);
    const std::array<double, 2> yRange = in.pick(ranges);
    const std::uint8_t layoutChoice = in.next();
    constexpr std::array<double, 4> ratios{2, 1, 4, 1.5};
    const double pixelRatio = in.pick(ratios);
    std::mt19937 random(in.word());

    std::normal_distribution<double> noise(0, 1);
    std::uniform_real_distribution<double> unit(-1, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::optional<double>> xs(rows), ys(rows), zs(rows), ws(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(std::max<std::size_t>(rows, 2) - 1);
        double x = 100 * t, y = std::sin(12 * t) + 0.2 * noise(random);
        double z = 1 + std::abs(noise(random)), w = 1 + std::abs(noise(random));
        switch (shape) {
            case Shape::unsorted:
                x = 100 * unit(random);
                break;
            case Shape::sweeps:
                x = static_cast<double>(i % 97);
                break;
            case Shape::sameX:
                x = 5;
                break;
            case Shape::huge:
                x = 1e307 * unit(random), y = 1e300 * unit(random);
                z = 1e300 * std::abs(unit(random)), w = 1e307 * std::abs(unit(random));
                break;
            case Shape::allNaN:
                x = y = z = w = nan;
                break;
            case Shape::fromBytes:
                x = in.number().value_or(x), y = in.number().value_or(y);
                break;
            case Shape::gaps:
                if (i % 7 == 3) y = nan;
                break;
            // Spikes to a radar's centre at every other axis; values whose differences overflow.
            case Shape::alternating:
                y = static_cast<double>(i % 2);
                break;
            case Shape::nearLargest:
                y = std::numeric_limits<double>::max() * unit(random);
                break;
            default:
                break;
        }
        xs[i] = x, ys[i] = y, zs[i] = z, ws[i] = w;
        if (shape == Shape::gaps && i % 11 == 5) xs[i] = std::nullopt;
    }

    // The axes byte's top bit. Over sorted or unsorted data: outlines that turn back at every row,
    // as area plots meet them (X going back and forth as Y rises, a cyclic scan; or Y following X
    // in random X order). Over every other shape: translucent marks drawn again and again at three
    // places.
    const bool turnsBack = (axes & 128) != 0 && (shape == Shape::sorted || shape == Shape::unsorted);
    const bool repeated = (axes & 128) != 0 && !turnsBack;
    if (turnsBack)
        for (std::size_t i = 0; i < rows; ++i) {
            if (shape == Shape::sorted) xs[i] = static_cast<double>(i % 2), ys[i] = static_cast<double>(i);
            if (shape == Shape::unsorted && xs[i]) ys[i] = std::sin(0.12 * *xs[i]) + 0.2 * noise(random);
        }
    if (repeated)
        for (std::size_t i = 0; i < rows; ++i) {
            const auto place = static_cast<double>(i % 3);
            xs[i] = 10 * place, ys[i] = place, zs[i] = 1 + place, ws[i] = 2;
        }

    Project project;
    Worksheet sheet;
    sheet.id = Uuid::random();
    sheet.name = "Book1";
    auto add = [&](const char* name, ColumnRole role, std::vector<std::optional<double>> values) {
        sheet.columns.emplace_back(Uuid::random(), name, name, "", "", role, Cells(std::move(values)));
        return sheet.columns.back().id;
    };
    const Uuid x = add("A", ColumnRole::x, std::move(xs));
    const Uuid y = add("B", ColumnRole::y, std::move(ys));
    const Uuid z = add("C", ColumnRole::y, std::move(zs));
    const Uuid w = add("D", ColumnRole::y, std::move(ws));

    Graph graph;
    graph.id = Uuid::random();
    graph.name = "Generated";
    graph.widthCM = widthCM;
    graph.heightCM = heightCM;
    graph.fontSize = font;
    graph.xAxis.title = "Time (s)";
    graph.yAxis.title = "Signal (mV)";
    if (axes & 1) graph.xAxis.autoScale = false, graph.xAxis.min = xRange[0], graph.xAxis.max = xRange[1];
    if (axes & 2) graph.yAxis.autoScale = false, graph.yAxis.min = yRange[0], graph.yAxis.max = yRange[1];
    graph.xAxis.reversed = (axes & 4) != 0;
    graph.yAxis.logScale = (axes & 8) != 0;
    graph.legend.visible = (axes & 16) == 0;
    graph.showTitle = (axes & 32) != 0;
    graph.title = "A title as long as a sentence";
    for (std::size_t k = 0; k < plots; ++k) {
        PlotSpec p;
        p.id = Uuid::random();
        p.worksheetID = sheet.id;
        p.xColumnID = x;
        p.yColumnID = y;
        p.kind = kind;
        p.color = RGBAColor{0.1, 0.3, 0.8, 1};
        p.legendName = "Curve " + std::to_string(k + 1);
        p.boxColumns = std::vector<Uuid>{y, z, w};
        p.heatmapColumns = std::vector<Uuid>{y, z, w};
        p.ternaryColumnID = z;
        p.zColumnID = z;
        p.sizeColumnID = w;
        if (axes & 64) p.errorColumnID = w;
        if (repeated) p.color.a = 0.3;
        if (repeated && (kind == PlotKind::box || kind == PlotKind::violin)) p.showPoints = true;
        graph.plots.push_back(p);
    }
    project.worksheets.push_back(std::move(sheet));
    project.graphs.push_back(graph);

    // A layout of the graph in a few panels: grid cells held at their least height, most of it
    // taken by the letter band, or free items of tiny or no size.
    const int layoutKind = layoutChoice % 4;
    if (layoutKind == 1 || layoutKind == 2) {
        const std::int64_t gridRows = 1 + (layoutChoice >> 2) % 6;
        const std::int64_t gridColumns = 1 + (layoutChoice >> 5) % 6;
        std::vector<std::optional<Uuid>> panels(static_cast<std::size_t>(gridRows * gridColumns));
        // A few panels: every panel draws the whole graph.
        for (std::size_t i = 0; i < panels.size() && i < 3; ++i) panels[i] = graph.id;
        FigureLayout layout(Uuid::random(), "Panels", gridRows, gridColumns, panels, in.pick(widthsCM),
                            in.pick(heightsCM) / 4, in.pick(fonts) / 4, PanelLabelStyle::parenLower,
                            0.05 * static_cast<double>(in.next() % 16));
        if (layoutKind == 2) {
            layout.freeform = true;
            std::vector<LayoutItem> items;
            constexpr std::array<double, 8> sizes{0, -1, 1e-9, 0.001, 0.01, 0.1, 1, 4};
            for (int i = 0; i < 3; ++i) {
                LayoutItem item;
                item.id = Uuid::random();
                item.graphID = graph.id;
                item.x = in.pick(sizes);
                item.y = in.pick(sizes);
                item.width = in.pick(sizes);
                item.height = in.pick(sizes);
                items.push_back(item);
            }
            layout.items = std::move(items);
        }
        project.setFigureLayouts({std::move(layout)});
    }
    return {std::move(project), pixelRatio};
}

}  // namespace lumetrax::fuzzing
