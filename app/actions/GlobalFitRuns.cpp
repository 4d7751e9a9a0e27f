// The global-fit run: one model fitted by the core's GlobalFitter to several data sets at once,
// recorded as a "GlobalFit" worksheet of every set's curve on one 400-point grid over all the data
// (the result table in its notes) and a graph of each set's points followed by its curve; the
// report opens 0.35 s after an interactive run. The fit runs as long work over a snapshot.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "app/actions/DefaultFactories.hpp"
#include "app/actions/FitRunEndings.hpp"
#include "app/actions/SnapshotWork.hpp"
#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"
#include "core/model/RichText.hpp"
#include "core/model/SymbolShape.hpp"

namespace lumetrax {

namespace {

constexpr int gridPoints = 400;

}  // namespace

std::optional<GlobalFitResult> AppState::runGlobalFit(const std::vector<DataSource>& sources,
                                                      const CustomFitFunction& function,
                                                      const std::set<std::string>& shared, bool interactive) {
    const Lang lang = language_.resolved();
    // The data sets and the fit, worked out as long work over a snapshot.
    struct Fitted {
        std::vector<GlobalFitter::Dataset> datasets;
        GlobalFitResult result;
    };
    std::optional<Fitted> fitted;
    try {
        fitted = SnapshotWork::run(*this, L10n::text(QStringLiteral("Global Fit\u2026"), lang),
                                   [sources, function, shared](const Project& project) {
                                       std::vector<GlobalFitter::Dataset> datasets;
                                       datasets.reserve(sources.size());
                                       for (const DataSource& source : sources) {
                                           Series series =
                                               project.series(source.worksheetID, source.xColumnID, source.yColumnID,
                                                              std::nullopt, std::nullopt, false);
                                           datasets.push_back({std::move(series.x), std::move(series.y)});
                                       }
                                       GlobalFitResult result = GlobalFitter::fit(function, datasets, shared);
                                       return Fitted{std::move(datasets), std::move(result)};
                                   });
    } catch (...) {
        FitRunEndings::tellFailure(*this, std::current_exception(), interactive);
        return std::nullopt;
    }
    if (!fitted) return std::nullopt;
    const std::vector<GlobalFitter::Dataset>& datasets = fitted->datasets;
    std::optional<GlobalFitResult> result(std::move(fitted->result));

    std::vector<std::string> names;
    names.reserve(sources.size());
    for (const DataSource& source : sources) {
        const std::optional<Column> y = project_.column(source.worksheetID, source.yColumnID);
        names.push_back(y ? RichText::plain(y->legendText()) : std::string("?"));
    }
    const StatTable table = result->table(names);

    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    for (const GlobalFitter::Dataset& set : datasets)
        for (const double x : set.x) {
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
    if (!(lo <= hi)) return result;

    const DataSource& first = sources.front();
    const std::optional<Column> firstX =
        first.xColumnID ? project_.column(first.worksheetID, *first.xColumnID) : std::nullopt;
    const std::optional<Column> firstY = project_.column(first.worksheetID, first.yColumnID);
    const Worksheet* firstSheet = project_.worksheet(first.worksheetID);
    const std::optional<Uuid> folder = firstSheet ? firstSheet->folderID : std::nullopt;
    const std::string fitOf = L10n::text(QStringLiteral("Fit of"), lang).toStdString() + " ";

    Worksheet sheet(Uuid::random(), project_.uniqueWorksheetName("GlobalFit"), table.text(), {});
    sheet.folderID = folder;
    std::vector<double> grid(gridPoints);
    std::vector<std::optional<double>> gridCells;
    gridCells.reserve(gridPoints);
    for (int i = 0; i < gridPoints; ++i) {
        grid[static_cast<std::size_t>(i)] = lo + (hi - lo) * i / (gridPoints - 1);
        gridCells.push_back(grid[static_cast<std::size_t>(i)]);
    }
    const Uuid xID = sheet.appendColumn(ColumnRole::x, firstX ? firstX->displayName() : std::string("X"),
                                        firstX ? firstX->units : std::string(), Cells(std::move(gridCells)));
    const std::string yUnits = firstY ? firstY->units : std::string();
    std::vector<Uuid> curveIDs;
    for (std::size_t j = 0; j < sources.size(); ++j) {
        std::vector<std::optional<double>> cells;
        cells.reserve(gridPoints);
        // A curve carried past a set's own range can leave the model's domain; such points stay
        // empty, since a non-finite number cannot be saved.
        // The fit leaves out sets without a usable point, so set j's values are found by its position.
        const auto& fitted = result->datasetIndices;
        const auto k = std::find(fitted.begin(), fitted.end(), static_cast<int>(j));
        for (const double x : grid) {
            const double y = k == fitted.end() ? std::numeric_limits<double>::quiet_NaN()
                                               : result->evaluate(static_cast<int>(k - fitted.begin()), x);
            cells.push_back(std::isfinite(y) ? std::optional<double>(y) : std::nullopt);
        }
        curveIDs.push_back(sheet.appendColumn(ColumnRole::y, fitOf + names[j], yUnits, Cells(std::move(cells))));
    }
    const Uuid sheetID = sheet.id;
    updateProject([&](Project& p) { p.worksheets.push_back(std::move(sheet)); });

    Graph graph = defaultNewGraph(project_.uniqueGraphName("Graph"));
    graph.folderID = folder;
    graph.xAxis.title = firstX ? firstX->axisTitle() : std::string();
    graph.yAxis.title = firstY ? firstY->axisTitle() : std::string();
    for (std::size_t j = 0; j < sources.size(); ++j) {
        const auto index = static_cast<std::int64_t>(j);
        PlotSpec data = defaultPlot(sources[j].worksheetID, sources[j].xColumnID, sources[j].yColumnID,
                                    PlotKind::scatter, RGBAColor::palette(index));
        data.symbol = symbolCycle(index);
        data.legendName = names[j];
        graph.plots.push_back(std::move(data));
        PlotSpec curve = defaultPlot(sheetID, xID, curveIDs[j], PlotKind::line, RGBAColor::palette(index));
        curve.lineWidth = 1.5;
        curve.legendName = fitOf + names[j];
        graph.plots.push_back(std::move(curve));
    }
    const Uuid graphID = graph.id;
    updateProject([&](Project& p) { p.graphs.push_back(std::move(graph)); });

    FitRunEndings::finish(*this, graphID, QStringLiteral("Global Fit"), table, interactive);
    return result;
}

}  // namespace lumetrax
