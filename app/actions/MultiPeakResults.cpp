// Placement of a multi-peak fit: a "MultiPeak" worksheet of the x grid, the cumulative fit, one
// column per peak and the baseline, with the fit's result table as notes; when drawing, dashed
// peak curves, the grey baseline and the red cumulative fit in the target graph.
#include <algorithm>
#include <utility>

#include "app/actions/DefaultFactories.hpp"
#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {
namespace {

// Peak curves take the next palette colours, skipping black and pure red: those belong to the
// data and to the cumulative fit.
RGBAColor peakColor(std::size_t plotsBefore, std::size_t index) {
    // Counting starts after the plots already in the graph. With one plot there, peak 0 has base 1
    // and asks for palette entry 2; if that is black or pure red, it takes entry 4 instead.
    const auto base = static_cast<std::int64_t>(plotsBefore + index);
    const RGBAColor color = RGBAColor::palette(base + 1);
    if (color == RGBAColor(1, 0, 0, 1) || color == RGBAColor::black) return RGBAColor::palette(base + 3);
    return color;
}

}  // namespace

// Returns nothing when the output holds no multi-peak result. Otherwise the worksheet is added in
// every case, and the returned run carries a graph id only if curves were drawn as well.
std::optional<AnalysisRun> AppState::placeMultiPeak(const DataSource& source, const AnalysisOutput& output,
                                                    const Column& column, bool graph) {
    if (!output.multi) return std::nullopt;
    const MultiPeakResult& multi = *output.multi;
    const Lang lang = language_.resolved();

    const std::optional<Column> xColumn =
        source.xColumnID ? project_.column(source.worksheetID, *source.xColumnID) : std::nullopt;
    const Worksheet* sourceSheet = project_.worksheet(source.worksheetID);

    Worksheet sheet(Uuid::random(), project_.uniqueWorksheetName("MultiPeak"), multi.summary.tableText(), {});
    sheet.folderID = sourceSheet ? sourceSheet->folderID : std::nullopt;
    // The ids keep the order of the output's columns: x at 0, the cumulative fit at 1, the peaks
    // from 2 on, and the baseline last if there is one. The drawing code below relies on these
    // positions.
    std::vector<Uuid> ids;
    ids.push_back(sheet.appendColumn(ColumnRole::x, xColumn ? xColumn->displayName() : std::string("X"),
                                     xColumn ? xColumn->units : std::string(), output.cells(0)));
    ids.push_back(sheet.appendColumn(
        ColumnRole::y, L10n::text(QStringLiteral("Fit of"), lang).toStdString() + " " + column.displayName(),
        column.units, output.cells(1)));
    const QString peakPattern = L10n::text(QStringLiteral("Peak %d"), lang);
    std::vector<std::string> peakNames;
    for (std::size_t k = 0; k < multi.peaks.size(); ++k) {
        // Names count from 1 while k counts from 0, so the first peak is numbered 1 and reads
        // output column 2.
        peakNames.push_back(L10n::format(peakPattern, {static_cast<long long>(k + 1)}).toStdString());
        ids.push_back(sheet.appendColumn(ColumnRole::y, peakNames.back(), column.units, output.cells(k + 2)));
    }
    const std::string baselineName = L10n::text(QStringLiteral("Baseline"), lang).toStdString();
    std::optional<Uuid> baselineID;
    // With three peaks the baseline is column 5, so the output must have at least six columns
    // before it is read. A fit without a baseline leaves baselineID empty, and no baseline curve
    // is drawn.
    const std::size_t baselineIndex = multi.peaks.size() + 2;
    if (multi.baseline != PeakFitBaseline::none && output.columns.size() > baselineIndex) {
        baselineID = sheet.appendColumn(ColumnRole::y, baselineName, column.units, output.cells(baselineIndex));
        ids.push_back(*baselineID);
    }
    const Uuid sheetID = sheet.id;
    updateProject([&](Project& p) { p.worksheets.push_back(std::move(sheet)); });

    AnalysisRun run{output, ids, sheetID, std::nullopt, std::nullopt};
    if (!graph) return run;
    const std::optional<Uuid> target = targetGraph(source, PlotKind::scatter);
    const auto graphIndex = target ? project_.graphIndex(*target) : std::nullopt;
    // With no graph to draw in, the run still reports the worksheet that was just added.
    if (!graphIndex) return run;

    const auto& plots = project_.graphs[*graphIndex].plots;
    // Taken once before any curve is added. The list grows with each curve, so reading its size
    // later would shift the peak colours by an extra step each time.
    const std::size_t plotsBefore = plots.size();
    // The fit curves take over the axis side and vertical offset of the plot that was fitted, so
    // that they lie on its points. If that plot is not in the target graph, they use the left axis
    // and no offset.
    bool onRightAxis = false;
    double offsetY = 0;
    const auto sourcePlot =
        std::find_if(plots.begin(), plots.end(), [&](const PlotSpec& q) { return source.plotID == q.id; });
    if (sourcePlot != plots.end()) {
        onRightAxis = sourcePlot->onRightAxis;
        offsetY = sourcePlot->offsetY;
    }
    // The graph is looked up by index on each call, so no reference into the plot list is held
    // while the list grows.
    const auto curve = [&](const Uuid& y, LineStyle style, double width, const RGBAColor& color, std::string legend) {
        PlotSpec plot = defaultPlot(sheetID, ids[0], y, PlotKind::line, color);
        plot.lineStyle = style;
        plot.lineWidth = width;
        plot.onRightAxis = onRightAxis;
        plot.offsetY = offsetY;
        plot.legendName = std::move(legend);
        updateProject([&](Project& p) { p.graphs[*graphIndex].plots.push_back(std::move(plot)); });
    };
    for (std::size_t i = 0; i < multi.peaks.size(); ++i)
        curve(ids[i + 2], LineStyle::dash, 1.0, peakColor(plotsBefore, i), peakNames[i]);
    if (baselineID) curve(*baselineID, LineStyle::dashDot, 1.0, RGBAColor(0.45, 0.45, 0.45, 1.0), baselineName);
    // Added after the peaks and the baseline, so the cumulative fit ends the plot list.
    curve(ids[1], LineStyle::solid, 1.5, RGBAColor(1, 0, 0, 1),
          L10n::text(QStringLiteral("Cumulative fit"), lang).toStdString());

    run.graphID = target;
    return run;
}

}  // namespace lumetrax
