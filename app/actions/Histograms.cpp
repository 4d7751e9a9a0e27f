// The histogram action: one column's finite numbers binned by the core's Histogram into a new
// worksheet (centres, counts and, when asked, a 300-point distribution curve) with a summary of the
// data in its notes, and a new graph of touching bars and that curve. Neither gets a folder, so
// both land in the active folder.
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/actions/DefaultFactories.hpp"
#include "app/actions/SnapshotWork.hpp"
#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"
#include "app/state/LongTask.hpp"
#include "core/model/CFormat.hpp"

namespace lumetrax {

namespace {

// Both end points are included, so the spacing is the binned range divided by 299.
constexpr int curvePoints = 300;
// Columns this long are binned as long work, off the main thread.
constexpr std::size_t longColumnCells = 200'000;

// Everything worked out from the column's numbers, held by value so that a worker can hand it back
// whole. Names and units are not part of it and are read from the live column afterwards.
struct Binned {
    Histogram::Bins bins;
    Histogram::DistributionFit fit;
    std::string summary;
};

// The pointer leads into the project's own storage, so it must not be kept across a change to the
// project. Null means that the worksheet or the column is not there.
const Column* histogramSource(const Project& project, const Uuid& worksheetID, const Uuid& columnID) {
    const Worksheet* sheet = project.worksheet(worksheetID);
    if (!sheet) return nullptr;
    for (const Column& c : sheet->columns)
        if (c.id == columnID) return &c;
    return nullptr;
}

std::string summaryText(const std::vector<double>& values, const Histogram::DistributionFit& fit,
                        const Histogram::Bins& bins) {
    std::string text =
        "N = " + std::to_string(fit.n) + "\nMean = " + CFormat::g(fit.mean, 6) + "\nSD = " + CFormat::g(fit.sd, 6);
    bool allPositive = true;
    // One value that is zero or negative drops both geometric lines, because a logarithm needs
    // positive numbers: 1, 2 and 4 keep them, 0, 2 and 4 do not. The fit's mu and sigma are on the
    // log scale, hence the exp when they are printed.
    for (const double v : values)
        if (!(v > 0)) {
            allPositive = false;
            break;
        }
    if (allPositive)
        text += "\nGeometric mean = " + CFormat::g(std::exp(fit.mu), 6) +
                "\nGeometric SD = " + CFormat::g(std::exp(fit.sigma), 6);
    text += "\nBin width = " + CFormat::g(bins.width(), 6);
    return text;
}

// The column's finite numbers binned and fitted; none with fewer than two of them.
std::optional<Binned> binnedColumn(const Project& project, const Uuid& worksheetID, const Uuid& columnID,
                                   std::optional<std::int64_t> count) {
    const Column* column = histogramSource(project, worksheetID, columnID);
    if (!column) return std::nullopt;
    // Masked rows count too: a histogram shows the data as stored.
    std::vector<double> values;
    values.reserve(column->values.size());
    // Empty cells and stored infinities or NaNs are passed over here, so the N in the summary can
    // be smaller than the column's length.
    for (const auto& cell : column->values)
        if (cell && std::isfinite(*cell)) values.push_back(*cell);
    if (values.size() < 2) return std::nullopt;
    // The summary starts empty and is filled in next, since its text is built from the fit and the
    // bins made on this line.
    Binned binned{Histogram::bin(values, count), Histogram::fit(values), {}};
    binned.summary = summaryText(values, binned.fit, binned.bins);
    return binned;
}

}  // namespace

void AppState::makeHistogram(const Uuid& worksheetID, const Uuid& columnID, std::optional<std::int64_t> bins,
                             Histogram::Distribution distribution) {
    // Looking the column up first means that a missing one ends the action silently, before any
    // task is started.
    const Column* column = histogramSource(project_, worksheetID, columnID);
    if (!column) return;
    const Lang lang = language_.resolved();

    std::optional<Binned> binned;
    // The stored cells are counted, empty ones included: 199,999 cells are binned right here,
    // while 200,000 go to the long task even if few of them hold a number.
    if (column->values.size() < longColumnCells) {
        binned = binnedColumn(project_, worksheetID, columnID, bins);
    } else {
        const QString doing = L10n::text(QStringLiteral("Histogram"), lang) + QStringLiteral("\u2026");
        // Two layers of optional keep two outcomes apart. An empty outer one means the work was
        // cancelled, which ends quietly; an empty inner one means there was nothing to bin, which
        // reaches the message about too few data points.
        std::optional<std::optional<Binned>> computed;
        try {
            computed = SnapshotWork::run(*this, doing, [worksheetID, columnID, bins](const Project& project) {
                return binnedColumn(project, worksheetID, columnID, bins);
            });
        } catch (...) {
            // Out of memory among others: nothing is made, and the reason is shown like a refusal.
            setMessage(LongTask::failureReason(std::current_exception(), lang));
            return;
        }
        if (!computed) return;  // cancelled: nothing changed
        binned = std::move(*computed);
        // The document may have changed while the work ran (a script's natives): look again.
        column = histogramSource(project_, worksheetID, columnID);
        if (!column) return;
    }
    if (!binned) {
        setMessage(L10n::text(QStringLiteral("Not enough data points."), lang));
        return;
    }
    const Histogram::Bins& binning = binned->bins;
    const Histogram::DistributionFit& fit = binned->fit;

    // These are copies because the column pointer leads into the project's worksheets, and adding
    // the new worksheet below can move them. The pointer is not used after this block.
    const std::string name = column->displayName();
    const std::string units = column->units;
    const std::string axisTitle = column->axisTitle();
    const std::string countText = L10n::text(QStringLiteral("Count"), lang).toStdString();

    Worksheet sheet(Uuid::random(), project_.uniqueWorksheetName("Histogram"), binned->summary, {});
    const std::vector<double> centers = binning.centers();
    std::vector<std::optional<double>> centerCells;
    centerCells.reserve(centers.size());
    for (const double c : centers) centerCells.push_back(c);
    std::vector<std::optional<double>> countCells;
    countCells.reserve(binning.counts.size());
    for (const std::int64_t n : binning.counts) countCells.push_back(static_cast<double>(n));
    const Uuid xID = sheet.appendColumn(ColumnRole::x, name, units, Cells(std::move(centerCells)));
    const Uuid yID = sheet.appendColumn(ColumnRole::y, countText, "", Cells(std::move(countCells)));

    std::optional<std::pair<Uuid, Uuid>> curveIDs;
    std::string curveName;
    // The check for edges guards front() and back(), which are undefined on an empty vector.
    // Without a curve, curveIDs stays empty and the graph gets the bars alone.
    if (distribution != Histogram::Distribution::none && !binning.edges.empty()) {
        const double first = binning.edges.front();
        const double last = binning.edges.back();
        const double width = binning.width();
        std::vector<std::optional<double>> xs;
        std::vector<std::optional<double>> ys;
        xs.reserve(curvePoints);
        ys.reserve(curvePoints);
        for (int i = 0; i < curvePoints; ++i) {
            // Dividing by one less than the number of points puts the last point on the last edge:
            // for edges from 2 to 10, i = 0 gives 2 and i = 299 gives 10. The product is already a
            // double, so nothing is cut to a whole number.
            const double x = first + (last - first) * i / (curvePoints - 1);
            xs.push_back(x);
            ys.push_back(Histogram::curve(distribution, fit, width, x));
        }
        const bool normal = distribution == Histogram::Distribution::normal;
        const std::string distributionName =
            L10n::text(normal ? QStringLiteral("Normal distribution") : QStringLiteral("Log-normal distribution"), lang)
                .toStdString();
        // The normal legend gives mean and SD as they are. The log-normal one gives exp(mu), the
        // same figure the summary calls the geometric mean, but to 3 digits instead of 6.
        curveName = normal
                        ? distributionName + " (" + CFormat::g(fit.mean, 3) + " \u00B1 " + CFormat::g(fit.sd, 3) + ")"
                        : distributionName + " (" + CFormat::g(std::exp(fit.mu), 3) + ")";
        // The curve needs an x column of its own, since its points do not line up row by row with
        // the bin centres.
        const Uuid cx = sheet.appendColumn(ColumnRole::x, name, units, Cells(std::move(xs)));
        const Uuid cy = sheet.appendColumn(ColumnRole::y, distributionName, "", Cells(std::move(ys)));
        curveIDs = std::pair{cx, cy};
    }
    // The id is taken before the sheet is moved into the project, because the plots below refer to
    // the sheet by it.
    const Uuid sheetID = sheet.id;
    updateProject([&](Project& p) { p.worksheets.push_back(std::move(sheet)); });

    Graph graph = defaultNewGraph(project_.uniqueGraphName("Graph"));
    graph.xAxis.title = axisTitle;
    graph.yAxis.title = countText;
    PlotSpec bars = defaultPlot(sheetID, xID, yID, PlotKind::column, RGBAColor(0.55, 0.7, 0.9, 1));
    bars.barWidth = 1;
    bars.legendName = countText;
    graph.plots.push_back(std::move(bars));
    if (curveIDs) {
        PlotSpec curve =
            defaultPlot(sheetID, curveIDs->first, curveIDs->second, PlotKind::line, RGBAColor(0.85, 0.1, 0.1, 1));
        curve.lineWidth = 1.5;
        curve.legendName = curveName;
        graph.plots.push_back(std::move(curve));
    }
    const Uuid graphID = graph.id;
    updateProject([&](Project& p) { p.graphs.push_back(std::move(graph)); });

    // Selected only now that the graph is in the project, so the id already leads to an existing
    // graph.
    setSelection(sidebar::Graph{graphID});
    setLastGraphID(graphID);
    setIsDirty(true);
}

}  // namespace lumetrax
