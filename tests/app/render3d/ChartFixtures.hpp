// Graphs of a paper's figures made from public-style data, for the tests of chart texts: annual
// cycles of sea temperature as polar curves, shares of three sectors of work over decades as a
// ternary plot (names in Japanese), a surface, and violin, bubble, line and box graphs to stand
// beside them in a figure or to hold them as an inset. Each graph's worksheet joins the project.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "app/render/graph/PlotFixtures.hpp"
#include "core/model/FigureLayout.hpp"
#include "core/model/Project.hpp"

namespace lumetrax::testing::charts {

inline Graph sized(Graph g, double widthCM, double heightCM, double fontSize) {
    g.widthCM = widthCM;
    g.heightCM = heightCM;
    g.fontSize = fontSize;
    return g;
}

// `series` annual cycles of twelve months, named "1950–1951 Niño 1+2 annual cycle" and on, or
// "Cycle 1" … when not long; markers at the months.
inline Graph polarGraph(Project& project, int series = 8, bool longNames = true) {
    SheetBuilder sheet;
    Cells_ months;
    for (int m = 0; m < 12; ++m) months.push_back(30.0 * m);
    const Uuid x = sheet.add(months, "Month");
    std::vector<PlotSpec> plots;
    for (int k = 0; k < series; ++k) {
        Cells_ t;
        for (int m = 0; m < 12; ++m) t.push_back(22 + 3 * std::sin(2 * 3.14159265358979 * m / 12 + k) + 0.4 * k);
        const std::string name =
            longNames ? std::to_string(1950 + 3 * k) + "–" + std::to_string(1951 + 3 * k) + " Niño 1+2 annual cycle"
                      : "Cycle " + std::to_string(k + 1);
        PlotSpec plot = plotOf(PlotKind::polar, sheet.sheet, x, sheet.add(t, name));
        plot.showPoints = true;
        plots.push_back(plot);
    }
    project.worksheets.push_back(sheet.sheet);
    Graph g = graphOf(plots);
    g.legend.visible = true;
    return g;
}

// The shares of the three sectors of work, one decade a plot, named "1960年代の就業構造" and on
// (or "1960s" … when not long).
inline Graph ternaryGraph(Project& project, int decades = 5, bool longNames = true) {
    SheetBuilder sheet;
    const Uuid a = sheet.add({40, 30, 20, 15, 10, 8, 6}, "第一次産業");
    const Uuid b = sheet.add({25, 30, 33, 32, 30, 27, 25}, "第二次産業");
    const Uuid c = sheet.add({35, 40, 47, 53, 60, 65, 69}, "第三次産業");
    std::vector<PlotSpec> plots;
    for (int k = 0; k < decades; ++k) {
        PlotSpec plot = plotOf(PlotKind::ternary, sheet.sheet, a, b);
        plot.ternaryColumnID = c;
        const std::string decade = std::to_string(1960 + 10 * k);
        plot.legendName = longNames ? decade + "年代の就業構造" : decade + "s";
        plots.push_back(plot);
    }
    project.worksheets.push_back(sheet.sheet);
    Graph g = graphOf(plots);
    g.legend.visible = true;
    return g;
}

// A surface of sea temperature over month and depth.
inline Graph surfaceGraph(Project& project) {
    SheetBuilder sheet;
    Cells_ xs;
    for (int m = 1; m <= 6; ++m) xs.push_back(m);
    const Uuid x = sheet.add(xs, "Month");
    std::vector<Uuid> columns;
    for (int d = 0; d < 5; ++d) {
        Cells_ t;
        for (int m = 1; m <= 6; ++m) t.push_back(24 - 2.5 * d + std::sin(m + d));
        columns.push_back(sheet.add(t, "Depth " + std::to_string(10 * d) + " m"));
    }
    PlotSpec plot = plotOf(PlotKind::surface3D, sheet.sheet, x, columns.front());
    plot.heatmapColumns = columns;
    project.worksheets.push_back(sheet.sheet);
    Graph g = graphOf({plot});
    g.xAxis.title = "Month";
    g.yAxis.title = "Depth";
    return g;
}

// Rates of four regions over twenty years as a line, violin, bubble or box graph.
inline Graph regionGraph(Project& project, PlotKind kind) {
    SheetBuilder sheet;
    Cells_ years;
    for (int k = 0; k < 20; ++k) years.push_back(1995 + k);
    const Uuid x = sheet.add(years, "Year");
    const std::vector<std::string> regions{"Northeast", "Midwest", "South", "West"};
    std::vector<Uuid> ids;
    for (std::size_t r = 0; r < regions.size(); ++r) {
        Cells_ v;
        for (int k = 0; k < 20; ++k)
            v.push_back(400 + 60 * static_cast<double>(r) + 40 * std::sin(0.7 * k + static_cast<double>(r)));
        ids.push_back(sheet.add(v, regions[r]));
    }
    std::vector<PlotSpec> plots;
    if (kind == PlotKind::box || kind == PlotKind::violin) {
        PlotSpec plot = plotOf(kind, sheet.sheet, x, ids.front());
        plot.boxColumns = ids;
        plots.push_back(plot);
    } else if (kind == PlotKind::bubble) {
        PlotSpec plot = plotOf(kind, sheet.sheet, x, ids[0]);
        plot.sizeColumnID = ids[1];
        plots.push_back(plot);
    } else {
        for (const Uuid& id : ids) plots.push_back(plotOf(kind, sheet.sheet, x, id));
    }
    project.worksheets.push_back(sheet.sheet);
    Graph g = graphOf(plots);
    g.legend.visible = kind == PlotKind::line;
    g.xAxis.title = "Year";
    g.yAxis.title = "Rate";
    return g;
}

// Violent crimes per 100,000 in a region, one name a region (at most twelve): names that share a
// long beginning.
inline std::vector<std::string> crimeNames(int count) {
    const std::vector<std::string> regions{"Northeast",
                                           "Midwest",
                                           "South",
                                           "West",
                                           "New England",
                                           "Mid-Atlantic",
                                           "East North Central",
                                           "West North Central",
                                           "South Atlantic",
                                           "East South Central",
                                           "Mountain",
                                           "Pacific"};
    std::vector<std::string> names;
    for (int k = 0; k < count && k < 12; ++k)
        names.push_back("Violent crimes per 100,000 \u2014 " + regions[static_cast<std::size_t>(k)]);
    return names;
}

// The named series over twelve months as a radar (a month an axis) or a line graph with its
// legend.
inline Graph namedSeriesGraph(Project& project, PlotKind kind, const std::vector<std::string>& names) {
    SheetBuilder sheet;
    Cells_ months;
    for (int m = 1; m <= 12; ++m) months.push_back(m);
    const Uuid x = sheet.add(months, "Month");
    std::vector<PlotSpec> plots;
    for (std::size_t k = 0; k < names.size(); ++k) {
        Cells_ v;
        for (int m = 0; m < 12; ++m) v.push_back(300 + 40 * static_cast<double>(k) + 60 * std::sin(0.5 * m + k));
        plots.push_back(plotOf(kind, sheet.sheet, x, sheet.add(v, names[k])));
    }
    project.worksheets.push_back(sheet.sheet);
    Graph g = graphOf(plots);
    g.legend.visible = true;
    g.xAxis.title = "Month";
    g.yAxis.title = "Rate";
    return g;
}

// A 3D scatter of capital stock against year and investment, its Y axis titled by its series'
// long name (as making it from columns titles it); it shows no legend.
inline Graph scatter3DGraph(Project& project, const std::string& name) {
    SheetBuilder sheet;
    Cells_ years, investment, stock;
    for (int k = 0; k < 20; ++k) {
        years.push_back(1935 + k);
        investment.push_back(300 + 80 * std::sin(0.6 * k));
        stock.push_back(900 + 25 * k);
    }
    const Uuid x = sheet.add(years, "Year");
    PlotSpec plot = plotOf(PlotKind::scatter3D, sheet.sheet, x, sheet.add(investment, name));
    plot.zColumnID = sheet.add(stock, "Capital stock");
    project.worksheets.push_back(sheet.sheet);
    Graph g = graphOf({plot});
    g.xAxis.title = "Year";
    g.yAxis.title = name;
    return g;
}

// A 3 × 2 figure of violin, bubble, polar, ternary, 3D surface and line panels, 17 × 8 cm.
inline FigureLayout mixedFigure(Project& project, double fontSize) {
    project.graphs = {regionGraph(project, PlotKind::violin),
                      regionGraph(project, PlotKind::bubble),
                      polarGraph(project),
                      ternaryGraph(project),
                      surfaceGraph(project),
                      regionGraph(project, PlotKind::line)};
    std::vector<std::optional<Uuid>> panels;
    for (const Graph& g : project.graphs) panels.push_back(g.id);
    const FigureLayout layout(Uuid::random(), "Figure", 2, 3, panels, 17, 8, fontSize, PanelLabelStyle::parenLower,
                              0.3);
    project.setFigureLayouts({layout});
    return layout;
}

// A 5 × 4 cm box plot at 7 pt holding the polar graph as an inset at its top right.
inline Graph boxWithPolarInset(Project& project) {
    const Graph polar = sized(polarGraph(project), 8, 6, 8);
    Graph box = sized(regionGraph(project, PlotKind::box), 5, 4, 7);
    box.insets = std::vector<Inset>{Inset(Uuid::random(), polar.id, 0.5, 0.03, 0.47, 0.55)};
    project.graphs = {box, polar};
    return box;
}

}  // namespace lumetrax::testing::charts
