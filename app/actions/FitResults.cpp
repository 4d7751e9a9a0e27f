// Placement of a curve fit: a "Fit" worksheet of the fitted curve, its confidence and prediction
// bands and the residuals, with the fit's result table as notes; when drawing, a residuals graph
// with its zero line, and the bands and the curve on the source graph or on a new graph of the data.
#include <algorithm>
#include <utility>

#include "app/actions/DefaultFactories.hpp"
#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {
namespace {

// Turns one computed fit into project data in two stages. The worksheet is built locally, column
// by column, and added to the project first, because the plots made afterwards refer to its sheet
// and column ids. Without drawing, the work ends there. Otherwise a residuals graph is added if
// there are residuals, a target graph is found or made, and the bands and then the curve are
// appended to it. BandColumns carries the ids of a stored band from the first stage to the second.
enum class Band { confidence, prediction };

struct BandColumns {
    Band band;
    Uuid upper;
    Uuid lower;
};

// Gives the lookup key of the legend, not the translated text. The switch has no default; the last
// return serves a value outside the listed models.
const char* legendKey(FitModelKind model) {
    switch (model) {
        case FitModelKind::linear:
            return "Linear fit";
        case FitModelKind::polynomial:
            return "Polynomial fit";
        case FitModelKind::exponentialDecay:
            return "Exponential fit";
        case FitModelKind::expAssociation:
            return "Exponential rise fit";
        case FitModelKind::gaussian:
            return "Gaussian fit";
        case FitModelKind::lorentzian:
            return "Lorentzian fit";
    }
    return "Gaussian fit";
}

std::string text(const char* key, Lang lang) {
    return L10n::text(QString::fromUtf8(key), lang).toStdString();
}

}  // namespace

// Returns nothing, and leaves the project untouched, when the output holds no fit. Otherwise the
// returned run names the new sheet and, when drawing, the graph that holds the curve; the id of
// the residuals graph is not part of it.
std::optional<AnalysisRun> AppState::placeFit(AnalysisOp op, const DataSource& source, const AnalysisOutput& output,
                                              const AnalysisParameters& params, bool graph) {
    if (!output.fit) return std::nullopt;
    const Lang lang = language_.resolved();

    // Held as copies, so that names, titles and units can still be read after updateProject has
    // changed the project.
    const std::optional<Column> yColumn = project_.column(source.worksheetID, source.yColumnID);
    const std::optional<Column> xColumn =
        source.xColumnID ? project_.column(source.worksheetID, *source.xColumnID) : std::nullopt;
    const Worksheet* sourceSheet = project_.worksheet(source.worksheetID);
    // Copied out now, so that sourceSheet is not needed once a worksheet has been added, which may
    // move the list's elements.
    const std::optional<Uuid> folder = sourceSheet ? sourceSheet->folderID : std::nullopt;

    // The X long name is taken even when empty: the source names it so.
    const std::string xName = xColumn ? xColumn->longName : std::string("X");
    const std::string xUnits = xColumn ? xColumn->units : std::string();
    const std::string yName =
        yColumn ? yColumn->displayName() : std::string("Y");
    const std::string yUnits = yColumn ? yColumn->units : std::string();

    Worksheet sheet(Uuid::random(), project_.uniqueWorksheetName("Fit"), output.fit->tableText(), {});
    sheet.folderID = folder;
    std::vector<Uuid> ids;
    // Output columns are taken strictly by position: curve x and y, the bands asked for (upper,
    // lower), then the residuals' x and values.
    const auto column = [&](std::size_t k) { return k < output.columns.size() ? Cells(output.columns[k]) : Cells(); };
    ids.push_back(sheet.appendColumn(ColumnRole::x, xName, xUnits, column(0)));
    ids.push_back(sheet.appendColumn(ColumnRole::y, text("Fit of", lang) + " " + yName, yUnits, column(1)));
    const Uuid curveX = ids[0];
    const Uuid curveY = ids[1];

    // The position of the first output column not yet used. With both bands and residuals, the
    // confidence band takes 2 and 3, the prediction band 4 and 5, the residuals 6 and 7; with the
    // prediction band alone, it takes 2 and 3 and the residuals 4 and 5.
    std::size_t next = 2;
    std::vector<BandColumns> bands;
    for (const Band band : {Band::confidence, Band::prediction}) {
        const bool wanted = band == Band::confidence ? params.confidenceBand : params.predictionBand;
        if (!wanted) continue;
        // A band is stored as a pair or not at all. Stopping leaves next unchanged, so the
        // residuals test below fails too and a leftover column is not taken for residuals.
        if (output.columns.size() < next + 2) break;
        const std::string name = text(band == Band::confidence ? "95% confidence band" : "95% prediction band", lang);
        const Uuid upper = sheet.appendColumn(ColumnRole::y, name + " +", yUnits, column(next));
        const Uuid lower = sheet.appendColumn(ColumnRole::y, name + " \u2212", yUnits, column(next + 1));
        ids.push_back(upper);
        ids.push_back(lower);
        bands.push_back({band, upper, lower});
        next += 2;
    }
    std::optional<std::pair<Uuid, Uuid>> residuals;
    if (params.residuals && output.columns.size() >= next + 2) {
        const Uuid rx = sheet.appendColumn(ColumnRole::x, xName, xUnits, column(next));
        const Uuid ry = sheet.appendColumn(ColumnRole::y, text("Residual", lang), yUnits, column(next + 1));
        ids.push_back(rx);
        ids.push_back(ry);
        residuals = std::make_pair(rx, ry);
    }
    // Read before the lambda moves the sheet away.
    const Uuid sheetID = sheet.id;
    updateProject([&](Project& p) { p.worksheets.push_back(std::move(sheet)); });

    AnalysisRun run{output, ids, sheetID, std::nullopt, std::nullopt};
    if (!graph) return run;

    const std::string xAxisTitle = xColumn ? xColumn->axisTitle() : std::string();
    const bool xReversed = xColumn && conventionallyReversed(*xColumn);

    if (residuals) {
        Graph residualGraph = defaultNewGraph(project_.uniqueGraphName("Residuals"));
        residualGraph.heightCM = 6;
        residualGraph.folderID = folder;
        residualGraph.xAxis.title = xAxisTitle;
        residualGraph.xAxis.reversed = xReversed;
        residualGraph.yAxis.title = text("Residual", lang) + (yUnits.empty() ? std::string() : " (" + yUnits + ")");
        residualGraph.legend = LegendSpec(false, LegendPosition::automatic, false, std::nullopt, std::nullopt);
        PlotSpec points =
            defaultPlot(sheetID, residuals->first, residuals->second, PlotKind::scatter, RGBAColor(0.2, 0.3, 0.8, 1));
        points.symbolSize = 4;
        residualGraph.plots.push_back(std::move(points));
        residualGraph.annotations =
            std::vector<Annotation>{Annotation(Uuid::random(), AnnotationKind::horizontalLine, 0, 0, 0, 0, "",
                                               RGBAColor(0.5, 0.5, 0.5, 1), 1, LineStyle::dash, 1)};
        updateProject([&](Project& p) { p.graphs.push_back(std::move(residualGraph)); });
    }

    std::optional<Uuid> targetID;
    // A graph id that the project does not hold counts as none, and a new graph is made.
    if (source.graphID && project_.graphIndex(*source.graphID)) {
        targetID = source.graphID;
    } else {
        Graph target = defaultNewGraph(project_.uniqueGraphName("Graph"));
        target.folderID = folder;
        target.xAxis.title = xAxisTitle;
        target.xAxis.reversed = xReversed;
        target.yAxis.title = yColumn ? yColumn->axisTitle() : std::string();
        PlotSpec data =
            defaultPlot(source.worksheetID, source.xColumnID, source.yColumnID, PlotKind::scatter, RGBAColor::black);
        // Error bars show the weights, so only a weighted fit draws them.
        if (op == AnalysisOp::customFit && params.weightByErrors) data.errorColumnID = source.errorColumnID;
        target.plots.push_back(std::move(data));
        targetID = target.id;
        updateProject([&](Project& p) { p.graphs.push_back(std::move(target)); });
    }
    // The graph was either found or just appended, so it has an index. Only plots are added from
    // here on, so the index stays right.
    const std::size_t graphIndex = *project_.graphIndex(*targetID);

    PlotSpec curve = defaultPlot(sheetID, curveX, curveY, PlotKind::line, RGBAColor(1, 0, 0, 1));
    curve.lineWidth = 1.5;
    {
        // The block ends this reference before updateProject appends to the plots, which may move
        // them.
        const auto& plots = project_.graphs[graphIndex].plots;
        // A source without a plot id matches no plot, and the curve then keeps the left axis and
        // zero offset of defaultPlot.
        const auto sourcePlot =
            std::find_if(plots.begin(), plots.end(), [&](const PlotSpec& q) { return source.plotID == q.id; });
        if (sourcePlot != plots.end()) {
            curve.onRightAxis = sourcePlot->onRightAxis;
            curve.offsetY = sourcePlot->offsetY;
        }
    }
    // A custom fit that carries no function falls back to the legend of the fit model.
    if (op == AnalysisOp::customFit && params.customFunction)
        curve.legendName = params.customFunction->name + " " + text("fit", lang);
    else
        curve.legendName = text(legendKey(params.fitModel), lang);

    for (const BandColumns& band : bands) {
        const bool confidence = band.band == Band::confidence;
        // One plot draws the whole band: it follows the upper column and is filled to the lower
        // one.
        PlotSpec area = defaultPlot(sheetID, curveX, band.upper, PlotKind::area,
                                    confidence ? RGBAColor(1, 0.2, 0.2, 1) : RGBAColor(0.2, 0.4, 0.85, 1));
        area.fillToColumnID = band.lower;
        area.lineWidth = 0.5;
        area.lineStyle = LineStyle::dot;
        area.onRightAxis = curve.onRightAxis;
        area.fillOpacity = confidence ? 0.22 : 0.12;
        area.legendName = text(confidence ? "95% confidence band" : "95% prediction band", lang);
        updateProject([&](Project& p) { p.graphs[graphIndex].plots.push_back(std::move(area)); });
    }
    // After the bands, so that the curve is drawn on top of them.
    updateProject([&](Project& p) { p.graphs[graphIndex].plots.push_back(std::move(curve)); });

    run.graphID = targetID;
    return run;
}

}  // namespace lumetrax
