// Small documents for the plot renderer tests: worksheets of numeric columns, plots over them
// and graphs holding the plots, built in a line or two each.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "core/model/Project.hpp"

namespace lumetrax::testing {

using Cells_ = std::vector<std::optional<double>>;

inline Column numberColumn(Cells_ values, std::string longName = "", std::string comments = "") {
    Column c;
    c.id = Uuid::random();
    c.shortName = "C";
    c.longName = std::move(longName);
    c.comments = std::move(comments);
    c.values = Cells(std::move(values));
    return c;
}

// A worksheet being filled column by column; add returns the new column's id.
struct SheetBuilder {
    Worksheet sheet;

    SheetBuilder() {
        sheet.id = Uuid::random();
        sheet.name = "Book1";
    }
    Uuid add(Cells_ values, std::string longName = "", std::string comments = "") {
        Column c = numberColumn(std::move(values), std::move(longName), std::move(comments));
        sheet.columns.push_back(c);
        return c.id;
    }
    Uuid addColumn(Column c) {
        sheet.columns.push_back(c);
        return c.id;
    }
};

inline PlotSpec plotOf(PlotKind kind, const Worksheet& sheet, std::optional<Uuid> x, Uuid y) {
    PlotSpec p;
    p.id = Uuid::random();
    p.worksheetID = sheet.id;
    p.xColumnID = x;
    p.yColumnID = y;
    p.kind = kind;
    return p;
}

inline Graph graphOf(std::vector<PlotSpec> plots) {
    Graph g;
    g.id = Uuid::random();
    g.name = "Graph1";
    g.plots = std::move(plots);
    return g;
}

inline PlotRenderer rendererOf(const Worksheet& sheet, std::vector<PlotSpec> plots) {
    Project project;
    project.worksheets.push_back(sheet);
    return PlotRenderer(graphOf(std::move(plots)), std::move(project));
}

// A linear mapper from data lo...hi to page start...end.
inline PlotRenderer::Mapper linear(double lo, double hi, double start, double end) {
    PlotRenderer::Mapper m;
    m.lo = lo;
    m.hi = hi;
    m.start = start;
    m.end = end;
    return m;
}

inline PlotRenderer::Mapper logarithmic(double lo, double hi, double start, double end) {
    PlotRenderer::Mapper m = linear(lo, hi, start, end);
    m.log = true;
    return m;
}

inline PlotRenderer::Mapper broken(PlotRenderer::Mapper m, double lower, double upper) {
    m.breakRange = AxisBreak{lower, upper};
    return m;
}

// A column of the names as text cells, the X of the plots that name their rows or groups.
inline Uuid addNames(SheetBuilder& sheet, const std::vector<std::string>& names) {
    Column x;
    x.id = Uuid::random();
    x.shortName = "N";
    x.role = ColumnRole::x;
    x.texts = TextCells(std::vector<std::optional<std::string>>(names.begin(), names.end()));
    return sheet.addColumn(x);
}

}  // namespace lumetrax::testing
