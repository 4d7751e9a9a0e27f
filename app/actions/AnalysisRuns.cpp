// The one road of an analysis run: the engine, the failure text, the placer of the analysis, the
// total-area message and the baseline restyle, the stored record for recalculation, the selection
// and the delayed fit report. Every document write of a run falls into one turn and so one undo step.
// The engine runs as long work over a snapshot; its result is placed here, on the main thread.
#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include <QTimer>

#include "app/actions/SnapshotWork.hpp"
#include "app/localization/L10n.hpp"
#include "app/localization/Titles.hpp"
#include "app/state/AppState.hpp"
#include "app/state/LongTask.hpp"
#include "core/analysis/AnalysisEngine.hpp"
#include "core/model/CFormat.hpp"
#include "core/numerics/Numerics.hpp"
#include "core/numerics/StatsFormat.hpp"

namespace lumetrax {
namespace {

// The names and units of the result columns written beside the source column.
struct ColumnNames {
    std::vector<std::string> names;
    std::vector<std::string> units;
};

ColumnNames resultColumnNames(AnalysisOp op, const Project& project, const DataSource& source, const Column& column,
                              Lang lang) {
    const std::string& name = column.displayName();
    const auto suffixed = [&](const char* key) {
        return name + " " + L10n::text(QString::fromUtf8(key), lang).toStdString();
    };
    switch (op) {
        case AnalysisOp::smooth:
            return {{suffixed("(smoothed)")}, {column.units}};
        case AnalysisOp::normalize:
            return {{suffixed("(normalized)")}, {""}};
        case AnalysisOp::derivative: {
            const std::optional<Column> x =
                source.xColumnID ? project.column(source.worksheetID, *source.xColumnID) : std::nullopt;
            return {{"d(" + name + ")/dx"}, {Numerics::derivativeUnits(column.units, x ? x->units : std::string())}};
        }
        case AnalysisOp::integrate:
            return {{"\u222B " + name + " dx"}, {""}};
        case AnalysisOp::baseline:
            return {{suffixed("(baseline)"), suffixed("(baseline corrected)")}, {column.units, column.units}};
        case AnalysisOp::fftFilter:
            return {{suffixed("(filtered)")}, {column.units}};
        default:
            return {};
    }
}

// The fitted centres as the stored run's typed centres, so that a re-run starts from the fit.
std::string fittedCentres(const MultiPeakResult& multi) {
    std::string text;
    for (const FittedPeak& peak : multi.peaks) {
        if (!text.empty()) text += ", ";
        text += Stats::numberText(peak.center);
    }
    return text;
}

bool reportsFit(AnalysisOp op) {
    switch (op) {
        case AnalysisOp::findPeaks:
        case AnalysisOp::multiPeakFit:
        case AnalysisOp::fit:
        case AnalysisOp::customFit:
        case AnalysisOp::fft:
        case AnalysisOp::interpolate:
            return true;
        default:
            return false;
    }
}

}  // namespace

QString AppState::analysisFailureText(AnalysisOp op, const std::exception& error) const {
    const Lang lang = language_.resolved();
    const auto* failure = dynamic_cast<const AnalysisError*>(&error);
    if (!failure) {
        // Out of memory in the system's words: bad_alloc's own text names only its type.
        if (dynamic_cast<const std::bad_alloc*>(&error))
            return LongTask::failureReason(std::make_exception_ptr(std::bad_alloc()), lang);
        return QString::fromStdString(error.what());
    }
    switch (failure->errorCase()) {
        case AnalysisError::Case::notEnoughPoints:
            return L10n::text(QStringLiteral("Not enough data points."), lang);
        case AnalysisError::Case::noPeaks:
            return L10n::text(QStringLiteral("No peaks found. Try a lower minimum prominence."), lang);
        case AnalysisError::Case::peaksOutOfRange:
            return L10n::text(QStringLiteral("None of the peak positions you entered are inside the X range."), lang);
        case AnalysisError::Case::fitFailed: {
            QString text = L10n::text(
                QStringLiteral("The fit failed. Try another model, a narrower X range, or check the data."), lang);
            // Only a user-defined model says why: its parser's or evaluator's text helps the user
            // mend the formula, while a built-in model's reason would mean nothing to them.
            if (op == AnalysisOp::customFit)
                text += QLatin1Char('\n') + L10n::text(QString::fromStdString(failure->text()), lang);
            return text;
        }
    }
    return QString::fromStdString(error.what());
}

std::optional<AnalysisRun> AppState::runAnalysis(AnalysisOp op, const DataSource& source,
                                                 const AnalysisParameters& params, bool interactive, bool graph) {
    setLastAnalysisError(std::nullopt);

    const AnalysisSource analysisSource(source.worksheetID, source.xColumnID, source.yColumnID, source.errorColumnID);
    AnalysisOutput output;
    try {
        std::optional<AnalysisOutput> computed =
            SnapshotWork::run(*this, L10n::text(Titles::titleKey(op), language_.resolved()) + QStringLiteral("\u2026"),
                              [op, analysisSource, params](const Project& project) {
                                  return AnalysisEngine::run(op, project, analysisSource, params);
                              });
        // Cancelled: nothing written, nothing to say.
        if (!computed) return std::nullopt;
        output = std::move(*computed);
    } catch (...) {
        // Whatever the run threw (out of memory among others) is the run's failure, never the end
        // of the application.
        QString text;
        try {
            throw;
        } catch (const std::exception& error) {
            text = analysisFailureText(op, error);
        } catch (...) {
            text = LongTask::failureReason(std::current_exception(), language_.resolved());
        }
        if (interactive)
            showMessage(text);
        else
            setLastAnalysisError(text);
        return std::nullopt;
    }

    const std::optional<Column> column = project_.column(source.worksheetID, source.yColumnID);
    if (!column) return std::nullopt;

    if (op == AnalysisOp::fit) setLastFitModel(params.fitModel);

    DataSource placed = source;
    if (!graph) {
        placed.graphID.reset();
        placed.plotID.reset();
    }

    const Lang lang = language_.resolved();
    const std::optional<double> total = output.total;
    std::optional<AnalysisRun> run;
    switch (op) {
        case AnalysisOp::smooth:
        case AnalysisOp::normalize:
        case AnalysisOp::derivative:
        case AnalysisOp::integrate:
        case AnalysisOp::baseline:
        case AnalysisOp::fftFilter: {
            const ColumnNames names = resultColumnNames(op, project_, source, *column, lang);
            // Moved: the run keeps the output without a copy of a column as long as the source.
            run = placeColumns(placed, std::move(output), names.names, names.units, interactive);
            break;
        }
        case AnalysisOp::findPeaks:
            run = placePeaks(placed, output, params, *column, interactive, graph);
            break;
        case AnalysisOp::multiPeakFit:
            run = placeMultiPeak(placed, output, *column, graph);
            break;
        case AnalysisOp::fit:
        case AnalysisOp::customFit:
            run = placeFit(op, placed, output, params, graph);
            break;
        case AnalysisOp::fft:
        case AnalysisOp::interpolate:
            run = placeSpectrum(op, placed, output, params, *column, interactive, graph);
            break;
    }

    if (op == AnalysisOp::integrate && interactive && total) {
        showMessage(L10n::text(QStringLiteral("Total area (trapezoidal rule):"), lang) + QLatin1Char(' ') +
                    QString::fromStdString(CFormat::g(*total, 6)));
    }

    // The baseline curve is drawn grey and dashed so that the corrected curve stands out.
    if (op == AnalysisOp::baseline && run && !run->columnIDs.empty() && placed.graphID) {
        const auto graphIndex = project_.graphIndex(*placed.graphID);
        if (graphIndex) {
            const auto& plots = project_.graphs[*graphIndex].plots;
            const auto plot = std::find_if(plots.begin(), plots.end(),
                                           [&](const PlotSpec& p) { return p.yColumnID == run->columnIDs.front(); });
            if (plot != plots.end()) {
                const auto plotIndex = static_cast<std::size_t>(plot - plots.begin());
                updateProject([&](Project& p) { p.graphs[*graphIndex].plots[plotIndex].lineStyle = LineStyle::dash; });
                updateProject([&](Project& p) { p.graphs[*graphIndex].plots[plotIndex].lineWidth = 1.0; });
                updateProject([&](Project& p) {
                    p.graphs[*graphIndex].plots[plotIndex].color = RGBAColor(0.45, 0.45, 0.45, 1.0);
                });
            }
        }
    }

    if (!run) return std::nullopt;

    if (params.autoRecalc) {
        AnalysisParameters stored = params;
        if (op == AnalysisOp::multiPeakFit && run->output.multi)
            stored.manualCenters = fittedCentres(*run->output.multi);
        AnalysisOperation record(Uuid::random(), op, analysisSource, std::move(stored), run->worksheetID,
                                 run->columnIDs, true);
        const Uuid recordID = record.id;
        updateProject([&](Project& p) {
            if (!p.operations) p.operations.emplace();
            p.operations->push_back(std::move(record));
        });
        run->operationID = recordID;
    }

    if (run->graphID) {
        if (interactive) setSelection(sidebar::Graph{*run->graphID});
        setLastGraphID(run->graphID);
    }
    setIsDirty(true);

    if (interactive && run->output.fit && reportsFit(op)) {
        FitReport report{Uuid::random(), *run->output.fit, source.label};
        // The state is the timer's context: a state that is gone by then opens nothing.
        QTimer::singleShot(messageDelayMs, this, [this, report] { setFitReport(report); });
    }
    return run;
}

}  // namespace lumetrax
