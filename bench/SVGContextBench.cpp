// The SVG writer on long curves: a path of n points added (as one point list, or point by point),
// stroked and assembled into the document. Target: 10^6 points in under 100 ms, and time growing
// in proportion to n (the path text is never copied while it grows). Baseline in the same run:
// the same 2n coordinates formatted by the core's general "%.3f" formatter into one text.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/render/output/SVGContext.hpp"
#include "core/model/CFormat.hpp"

using namespace lumetrax;

namespace {

std::vector<Point> curve(std::size_t n) {
    std::vector<Point> points(n);
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / static_cast<double>(n);
        points[i] = {40 + 300 * t, 150 - 100 * std::sin(40 * t) * std::exp(-2 * t)};
    }
    return points;
}

void BM_SVGPathDocument(benchmark::State& state) {
    const std::vector<Point> points = curve(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        SVGContext svg({400, 300});
        svg.setStrokeColor({0.8, 0.1, 0.1, 1});
        svg.setLineWidth(1.5);
        svg.addLines(points);
        svg.strokePath();
        std::string document = svg.document(std::string("Lumetrax dev"));
        bytes = document.size();
        benchmark::DoNotOptimize(document.data());
    }
    state.counters["document_MB"] = static_cast<double>(bytes) / 1e6;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SVGPathDocument)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same curve as a move and one line per point, as drawers that break curves at gaps add it.
void BM_SVGPathPointByPoint(benchmark::State& state) {
    const std::vector<Point> points = curve(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        SVGContext svg({400, 300});
        svg.move(points.front());
        for (std::size_t i = 1; i < points.size(); ++i) svg.addLine(points[i]);
        svg.strokePath();
        std::string document = svg.document();
        benchmark::DoNotOptimize(document.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SVGPathPointByPoint)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: "%.3f" of every coordinate through the core's general formatter alone, appended to one
// text (the writer takes a shorter exact road for ordinary magnitudes).
void BM_FormatCoordinates(benchmark::State& state) {
    const std::vector<Point> points = curve(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string text;
        for (const Point& p : points) {
            text += CFormat::f(p.x, 3);
            text += ' ';
            text += CFormat::f(p.y, 3);
            text += ' ';
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FormatCoordinates)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
