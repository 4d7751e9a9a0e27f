// A drawing pass built by hand for the axis and page-layer tests: a 400 × 300 page, the plot
// rectangle (60, 20, 300, 200), X 0…10 by 2 (minor at the odd numbers), left Y 0…100 by 20
// (minor at 10, 30, …), right Y 0…1 by 0.2, linear mappers, and the label texts as the page
// layout makes them, measured with the page metrics (tick labels 10 high, 6 per character).
#pragma once

#include <string>
#include <vector>

#include "app/render/graph/PageFixtures.hpp"
#include "app/render/graph/PageReading.hpp"

namespace lumetrax::testing {

inline ResolvedAxis handAxis(double lo, double hi, double step, std::vector<double> major, std::vector<double> minor) {
    ResolvedAxis a;
    a.lo = lo;
    a.hi = hi;
    a.step = step;
    a.major = std::move(major);
    a.minor = std::move(minor);
    for (double v : a.major) a.labels.push_back(AxisScale::format(v, step));
    return a;
}

struct HandPass {
    PlotRenderer renderer;
    PlotRenderer::Pass pass;

    explicit HandPass(Graph graph, Project project = {}, const TextService& service = pageMetrics())
        : renderer(std::move(graph), std::move(project)) {
        renderer.textService = &service;
        pass.size = {400, 300};
        RecordingContext scratch;
        renderer.beginPage(pass, scratch);
        pass.axes.x = handAxis(0, 10, 2, {0, 2, 4, 6, 8, 10}, {1, 3, 5, 7, 9});
        pass.axes.y = handAxis(0, 100, 20, {0, 20, 40, 60, 80, 100}, {10, 30, 50, 70, 90});
        pass.axes.y2 = handAxis(0, 1, 0.2, {0, 0.2, 0.4, 0.6, 0.8, 1}, {0.1, 0.3, 0.5, 0.7, 0.9});
        setPlot({60, 20, 300, 200});
        makeTexts();
    }

    PlotRenderer::Layout& layout() { return pass.layout; }
    const Graph& graph() const { return renderer.graph; }

    void setPlot(const Rect& plot) {
        pass.layout.plot = plot;
        pass.layout.maps = {linear(pass.axes.x.lo, pass.axes.x.hi, plot.minX(), plot.maxX()),
                            linear(pass.axes.y.lo, pass.axes.y.hi, plot.maxY(), plot.minY()),
                            linear(pass.axes.y2.lo, pass.axes.y2.hi, plot.maxY(), plot.minY())};
    }

    PlotRenderer::Layout::Text text(const std::string& markup, const Font& font) const {
        PlotRenderer::Layout::Text t;
        t.text = PlotRenderer::attributed(markup, font, Color::black(), renderer.texts());
        t.size = renderer.texts().size(t.text);
        return t;
    }

    // The texts and measures the page layout derives from the graph and the axes.
    void makeTexts() {
        PlotRenderer::Layout& l = pass.layout;
        const Graph& g = renderer.graph;
        l.xLabels.clear();
        l.yLabels.clear();
        l.y2Labels.clear();
        if (!g.xAxis.hidesLabels())
            for (const std::string& s : pass.axes.x.labels) l.xLabels.push_back(text(s, l.tickFont));
        for (const std::string& s : pass.axes.y.labels) l.yLabels.push_back(text(s, l.tickFont));
        for (const std::string& s : pass.axes.y2.labels) l.y2Labels.push_back(text(s, l.tickFont));
        l.xTitle = text(g.xAxis.title, l.baseFont);
        l.yTitle = text(g.yAxis.title, l.baseFont);
        l.y2Title = text(g.y2Axis.title, l.baseFont);
        l.xLabelH = l.xLabels.empty() ? 0 : l.xLabels.front().size.height;
        l.bottomTick = g.xAxis.ticksInward ? 0 : l.tickLen;
        l.leftTick = g.yAxis.ticksInward ? 0 : l.tickLen;
        l.rightTick = g.y2Axis.ticksInward ? 0 : l.tickLen;
        l.halfLast = l.xLabels.empty() ? 0 : l.xLabels.back().size.width / 2;
    }
};

// A graph of font size 10 (tick length 4.5, gap 3.5, margin 5) in Helvetica.
inline Graph handGraph() {
    Graph g;
    g.id = Uuid::random();
    g.fontSize = 10;
    return g;
}

}  // namespace lumetrax::testing
