// Placement of a peak search: a new "Peaks" worksheet with the peak list and, when drawing is
// allowed, labelled markers in the target graph with the found-peaks message.
#include <algorithm>
#include <utility>

#include <QString>

#include "app/actions/DefaultFactories.hpp"
#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"
#include "core/numerics/StatsFormat.hpp"

namespace lumetrax {

// Writes the four cell lists of a peak search into a new worksheet and, if a target graph is
// found, plots the first two as scatter markers there. The worksheet enters the project first,
// because the markers refer to its id and to the ids of its columns. Without a graph, interactive
// use selects the new worksheet instead of showing the message. The returned run carries the
// output, the column ids and the worksheet id, and a graph id only when markers were drawn.
std::optional<AnalysisRun> AppState::placePeaks(const DataSource& source, const AnalysisOutput& output,
                                                const AnalysisParameters& params, const Column& column,
                                                bool interactive, bool graph) {
    const Lang lang = language_.resolved();
    // A source may have no X column; the position column is then headed "X" and has no units.
    const std::optional<Column> xColumn =
        source.xColumnID ? project_.column(source.worksheetID, *source.xColumnID) : std::nullopt;

    // Not translated: the notes record what was done, in the file's own words.
    std::string notes = "Peaks of " + column.displayName() + ": minimum prominence " +
                        Stats::numberText(params.prominencePercent) + "%";
    if (params.peaksDown) notes += ", peaks down";

    // This points into the project's worksheet list, so it is read before the new worksheet is
    // appended, which can move the list's elements.
    const Worksheet* sourceSheet = project_.worksheet(source.worksheetID);
    Worksheet sheet(Uuid::random(), project_.uniqueWorksheetName("Peaks"), std::move(notes), {});
    sheet.folderID = sourceSheet ? sourceSheet->folderID : std::nullopt;
    const std::string xUnits = xColumn ? xColumn->units : std::string();
    // The order of the ids matters: the markers below use ids[0] as X and ids[1] as Y.
    std::vector<Uuid> ids;
    ids.push_back(sheet.appendColumn(ColumnRole::x, xColumn ? xColumn->displayName() : std::string("X"), xUnits,
                                     output.cells(0)));
    ids.push_back(sheet.appendColumn(ColumnRole::y, column.displayName(), column.units, output.cells(1)));
    ids.push_back(sheet.appendColumn(ColumnRole::disregard,
                                     L10n::text(QStringLiteral("Prominence"), lang).toStdString(), column.units,
                                     output.cells(2)));
    // A width is measured along X, so it takes the X units, while the prominence above takes those
    // of the Y column.
    ids.push_back(sheet.appendColumn(ColumnRole::disregard, L10n::text(QStringLiteral("FWHM"), lang).toStdString(),
                                     xUnits, output.cells(3)));
    // The id and the name are copied here because the sheet is moved into the project next, and
    // both are needed afterwards.
    const Uuid sheetID = sheet.id;
    const QString sheetName = QString::fromStdString(sheet.name);
    updateProject([&](Project& p) { p.worksheets.push_back(std::move(sheet)); });

    AnalysisRun run{output, ids, sheetID, std::nullopt, std::nullopt};
    const std::optional<Uuid> target = graph ? targetGraph(source, PlotKind::line) : std::nullopt;
    const auto graphIndex = target ? project_.graphIndex(*target) : std::nullopt;
    if (graphIndex) {
        updateProject([&](Project& p) {
            Graph& g = p.graphs[*graphIndex];
            PlotSpec markers = defaultPlot(sheetID, ids[0], ids[1], PlotKind::scatter, RGBAColor(0.85, 0.1, 0.1, 1));
            // For downward peaks the triangle points up and the label goes below, so both sit on
            // the outer side of the dip.
            markers.symbol = params.peaksDown ? SymbolShape::triangleUp : SymbolShape::triangleDown;
            markers.legendName = L10n::text(QStringLiteral("Peaks"), lang).toStdString();
            markers.pointLabels = true;
            markers.labelsBelow = params.peaksDown;
            // Without a source plot id nothing matches, and the markers keep the default axis and
            // offset. The match is read before push_back, which may invalidate the iterator.
            const auto sourcePlot = std::find_if(g.plots.begin(), g.plots.end(), [&](const PlotSpec& q) {
                return source.plotID && q.id == *source.plotID;
            });
            if (sourcePlot != g.plots.end()) {
                markers.onRightAxis = sourcePlot->onRightAxis;
                markers.offsetY = sourcePlot->offsetY;
            }
            g.plots.push_back(std::move(markers));
        });
        run.graphID = target;
        if (interactive) {
            showMessage(L10n::format(L10n::text(QStringLiteral("Found %d peaks. The list is in worksheet “%@”."), lang),
                                     {static_cast<long long>(output.peaks.size()), sheetName}));
        }
    } else if (interactive) {
        setSelection(sidebar::Worksheet{sheetID});
    }
    return run;
}

}  // namespace lumetrax
