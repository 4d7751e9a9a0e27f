// Placement of the results that live on a new x grid: the FFT spectrum and interpolation. A
// two-column "FFT" or "Interp" worksheet and, when drawing, a new graph of it, or for an
// interpolation started from a graph a further curve on that graph.
#include <utility>

#include "app/actions/DefaultFactories.hpp"
#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {
namespace {

// The returned text is the English key that placeSpectrum hands to L10n::text, so a changed
// wording here must also change in the translations. The switch has no default, which lets a
// compiler warn when a new kind is left out.
const char* spectrumKey(FFTOutput kind) {
    switch (kind) {
        case FFTOutput::amplitude:
            return "Amplitude";
        case FFTOutput::power:
            return "Power spectral density";
        case FFTOutput::phase:
            return "Phase (°)";
    }
    // Reached only by a value outside the three enumerators; it falls back to the amplitude
    // caption.
    return "Amplitude";
}

// Builds an axis title from a stored column. A frequency column made from x units "s" has units
// "1/(s)" and gives "Frequency (1/(s))"; without units the name stands alone, with no empty
// brackets.
std::string withUnits(const Column& column) {
    return column.units.empty() ? column.longName : column.longName + " (" + column.units + ")";
}

}  // namespace

// Works in a fixed order: names and units first, then the sheet is added to the project, and only
// then a plot that refers to its columns by id. Every operation other than fft takes the
// interpolation branch.
std::optional<AnalysisRun> AppState::placeSpectrum(AnalysisOp op, const DataSource& source,
                                                   const AnalysisOutput& output, const AnalysisParameters& params,
                                                   const Column& column, bool interactive, bool graph) {
    const Lang lang = language_.resolved();
    const bool spectrum = op == AnalysisOp::fft;
    const std::optional<Column> xColumn =
        source.xColumnID ? project_.column(source.worksheetID, *source.xColumnID) : std::nullopt;
    const Worksheet* sourceSheet = project_.worksheet(source.worksheetID);

    std::string xName;
    std::string xUnits;
    std::string yName;
    std::string yUnits;
    if (spectrum) {
        xName = L10n::text(QStringLiteral("Frequency"), lang).toStdString();
        // The transform inverts the x unit; without a known unit the frequency column has none.
        if (xColumn && !xColumn->units.empty()) xUnits = "1/(" + xColumn->units + ")";
        yName = L10n::text(QString::fromUtf8(spectrumKey(params.fftOutput)), lang).toStdString() + " (" +
                column.displayName() + ")";
        if (params.fftOutput == FFTOutput::phase) yUnits = "\u00B0";
    } else {
        xName = xColumn ? xColumn->displayName() : std::string("X");
        xUnits = xColumn ? xColumn->units : std::string();
        yName = column.displayName() + " " + L10n::text(QStringLiteral("(interpolated)"), lang).toStdString();
        yUnits = column.units;
    }

    Worksheet sheet(Uuid::random(), project_.uniqueWorksheetName(spectrum ? "FFT" : "Interp"),
                    output.notes.value_or(output.note), {});
    sheet.folderID = sourceSheet ? sourceSheet->folderID : std::nullopt;
    const Uuid xID = sheet.appendColumn(ColumnRole::x, xName, xUnits, output.cells(0));
    const Uuid yID = sheet.appendColumn(ColumnRole::y, yName, yUnits, output.cells(1));
    // Copies, because the sheet is moved into the project below and the axis titles still need
    // both columns.
    const Column xResult = sheet.columns[0];
    const Column yResult = sheet.columns[1];
    const Uuid sheetID = sheet.id;
    const std::optional<Uuid> folder = sheet.folderID;
    updateProject([&](Project& p) { p.worksheets.push_back(std::move(sheet)); });

    AnalysisRun run{output, {xID, yID}, sheetID, std::nullopt, std::nullopt};
    if (!graph) {
        if (interactive) setSelection(sidebar::Worksheet{sheetID});
        return run;
    }

    // An interpolation whose source graph no longer exists finds no index here and falls through
    // to a new graph.
    const auto sourceGraph = source.graphID ? project_.graphIndex(*source.graphID) : std::nullopt;
    if (!spectrum && sourceGraph) {
        updateProject([&](Project& p) {
            Graph& g = p.graphs[*sourceGraph];
            // The palette index is the curve count before the new one is added: on a graph with
            // two curves the third gets index 2.
            PlotSpec curve = defaultPlot(sheetID, xID, yID, PlotKind::line,
                                         RGBAColor::palette(static_cast<std::int64_t>(g.plots.size())));
            curve.legendName = yName;
            g.plots.push_back(std::move(curve));
        });
        run.graphID = source.graphID;
        return run;
    }

    Graph result = defaultNewGraph(project_.uniqueGraphName("Graph"));
    result.folderID = folder;
    result.xAxis.title = withUnits(xResult);
    result.yAxis.title = withUnits(yResult);
    result.legend = LegendSpec(false, LegendPosition::automatic, false, std::nullopt, std::nullopt);
    result.plots.push_back(
        defaultPlot(sheetID, xID, yID, spectrum ? PlotKind::line : PlotKind::lineSymbol, RGBAColor::black));
    // The id must be read before the graph is moved into the project on the next line.
    run.graphID = result.id;
    updateProject([&](Project& p) { p.graphs.push_back(std::move(result)); });
    return run;
}

}  // namespace lumetrax
