// The batch run: every data file imported, every chosen Y column taken through the switched-on
// steps (baseline, smoothing, normalisation, graph, integration, peaks, fit), its graph styled and
// exported, a summary worksheet at the end; all of it one undo step. Also the graph file export it
// uses and the hold that keeps the undo step open while the run yields to the event loop.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string_view>
#include <utility>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMetaObject>

#include "app/actions/BatchSummary.hpp"
#include "app/actions/SnapshotWork.hpp"
#include "app/localization/L10n.hpp"
#include "app/render/export/ExportPage.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/state/AppState.hpp"
#include "core/model/AtomicFile.hpp"
#include "core/model/CFormat.hpp"
#include "core/model/ProjectFile.hpp"
#include "core/numerics/Baseline.hpp"

namespace lumetrax {
namespace {

// Stands between a file's base name and the sheet or column name in log lines and source labels,
// as in "scan ▸ B".
const QString arrow = QString::fromUtf8("\u25b8");

// Lowers one byte at a time. The parameter is unsigned char because std::tolower is undefined for
// negative values, which a UTF-8 byte above 127 becomes where char is signed.
std::string lowered(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The candidates of one worksheet: non-empty Y columns, filtered by the column choice.
std::vector<std::size_t> candidateColumns(const Worksheet& sheet, const BatchConfig& config) {
    // Positions within the sheet are collected, not pointers, so that the caller can fetch the
    // sheet afresh for each column and still find its place.
    std::vector<std::size_t> indices;
    const std::string wanted = lowered(config.columnName);
    for (std::size_t i = 0; i < sheet.columns.size(); ++i) {
        const Column& column = sheet.columns[i];
        if (column.role != ColumnRole::y || column.isEmpty()) continue;
        // A typed name has to equal the whole short name, long name or comment, ignoring case; one
        // match of the three is enough, so several columns of a sheet can be chosen.
        if (config.columns == BatchConfig::ColumnChoice::named && lowered(column.shortName) != wanted &&
            lowered(column.longName) != wanted && lowered(column.comments) != wanted)
            continue;
        indices.push_back(i);
        // Reached only after the role and emptiness checks, so "first" means the first usable
        // column: for X, an empty Y, Y, Y the result is position 2 alone.
        if (config.columns == BatchConfig::ColumnChoice::first) break;
    }
    return indices;
}

// Keeps the undo step of the run open across the run's yields; released on every way out.
class UndoGroupHold {
public:
    // The state is held by reference and has to outlive this object, whose destructor calls it
    // again.
    explicit UndoGroupHold(AppState& state) : state_(state) { state_.holdUndoGroup(); }
    ~UndoGroupHold() { state_.releaseUndoGroup(); }
    // A copy would release the same hold a second time, so copying is ruled out.
    UndoGroupHold(const UndoGroupHold&) = delete;
    UndoGroupHold& operator=(const UndoGroupHold&) = delete;

private:
    AppState& state_;
};

}  // namespace

// Each call needs its releaseUndoGroup; runBatch gets the pair from an UndoGroupHold rather than
// calling the two itself.
void AppState::holdUndoGroup() {
    history_.holdTurnGroup();
}

// Ends the hold. The turn is closed through a queued call, not directly, so it ends only once
// control is back in the event loop and writes made until then still join the same step. With this
// object as the call's context, Qt drops the call if the state is destroyed first.
void AppState::releaseUndoGroup() {
    if (history_.releaseTurnGroup()) {
        // The close posted when the group opened was ignored while held; post it again.
        QMetaObject::invokeMethod(this, [this] { endTurn(); }, Qt::QueuedConnection);
    }
}

// Returns true only when the file has been written. On a failure the reason goes to why, if the
// caller passed one; on success and on a cancel why is left as it was. Drawing and writing both
// happen inside the snapshot work, and the outcome comes back as a value.
bool AppState::exportGraphFile(const Graph& graph, const QUrl& url, ExportFormat format, double dpi, QString* why) {
    const QString doing = L10n::text(QString::fromUtf8("Exporting \u201C%1\u201D\u2026"), language_.resolved())
                              .arg(QString::fromStdString(graph.name));
    // Drawn and written as long work over a snapshot; a cancel before the rename writes nothing.
    // Whether the file was written, why the page gave no data, and why writing it failed.
    struct Written {
        bool done = false;
        std::optional<GraphExporter::Failure> notMade;
        QString notWritten;
    };
    // Stays empty when the work was cancelled. The function then returns false just as for a
    // failure, so a caller that must tell the two apart compares SnapshotWork::cancelledCount()
    // before and after, as runBatch does.
    std::optional<Written> written;
    try {
        written = SnapshotWork::run(
            *this, doing,
            [page = ExportPage::graph(graph), path = std::filesystem::path(url.toLocalFile().toStdString()), format,
             dpi](const Project& project) {
                // Empty bytes are the sign that no page could be made; the exporter's failure is
                // then passed on and the path is not touched.
                GraphExporter::FileData data = GraphExporter::file(page, project, format, dpi);
                if (data.bytes.empty()) return Written{false, std::move(data.failure), {}};
                try {
                    AtomicFile::write(
                        path, std::string_view(reinterpret_cast<const char*>(data.bytes.data()), data.bytes.size()));
                } catch (const FileError& error) {
                    // A file error becomes text here and so reaches the caller as an ordinary
                    // result; other exceptions travel on to the outer catch.
                    return Written{false, std::nullopt, QString::fromUtf8(error.what())};
                }
                return Written{true, std::nullopt, {}};
            });
    } catch (...) {
        // The drawing failed (out of memory among others): the file is one that was not written.
        if (why) *why = LongTask::failureReason(std::current_exception(), language_.resolved());
        return false;
    }
    // The exporter's reason comes first, then the writing error. A page that failed without a
    // stated reason leaves why empty, and runBatch's log line then ends after the file name.
    if (written && why) {
        if (written->notMade)
            *why = written->notMade->text(language_.resolved());
        else if (!written->done)
            *why = written->notWritten;
    }
    return written && written->done;
}

// Takes the files one by one and returns the log, one line per event. Within a file, a single
// DataSource is carried through the steps of each column: baseline, smoothing and normalisation
// each replace its Y column with their result, so that the plot, area, peaks and fit all use the
// treated curve. A failed step is logged and the rest go on with the last good column; a cancel
// sets stopped, which ends all the loops.
QString AppState::runBatch(const BatchConfig& config, const BatchProgress& progress,
                           const std::function<bool()>& cancelled) {
    // Declared before the first document write and so destroyed last, after the final write on
    // either way out.
    UndoGroupHold hold(*this);
    const Lang lang = language_.resolved();
    const auto tr = [lang](const char* key) { return L10n::text(QString::fromUtf8(key), lang); };
    // A page the exporter could not make says why after its name, as failed analysis steps do.
    const auto exportFailed = [&tr](const QString& name, const QString& why) {
        QString line = QStringLiteral("\u2717 ") + tr("Export failed.") + QLatin1Char(' ') + name;
        if (!why.isEmpty()) line += QStringLiteral(" \u2014 ") + why;
        return line;
    };
    // Pending events are handled before the question is put, so a click on Cancel already waiting
    // in the queue counts at once. Handlers run here may change the project, so pointers into it
    // must not be kept across this call. An empty cancelled function means the run cannot be
    // stopped between columns.
    const auto yieldAndAskCancel = [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return cancelled && cancelled();
    };

    // 1-3: the batch folder, the chosen template, empty log and summary.
    const Project atStart = project_;
    // The active folder is switched during the run, and both ways out put this one back.
    const std::optional<Uuid> restoreFolder = activeFolderID_;
    // The C locale keeps the digits and layout of the stamp the same in every interface language.
    const QString stamp = QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd HH.mm"));
    const std::string batchName = (tr("Batch") + QLatin1Char(' ') + stamp).toStdString();
    Uuid batchFolder;
    updateProject([&](Project& p) { batchFolder = p.folder(batchName, std::nullopt); });
    setActiveFolderID(batchFolder);

    std::optional<GraphTemplate> chosenTemplate;
    // An id that matches no template leaves this empty, as if none had been chosen, and the plot
    // step then turns to the default template.
    if (config.templateID)
        for (const GraphTemplate& t : templates_.templates())
            if (t.id == *config.templateID) chosenTemplate = t;

    QStringList log;
    BatchSummary summary;
    std::optional<Uuid> overlayGraph;
    std::set<QString> writtenNames;  // export names used in this run, so none is overwritten
    bool stopped = false;
    const QString extension = QString::fromLatin1(fileExtension(config.exportFormat));
    // Without an export folder this would mean the current directory, so both exports first check
    // that config.exportFolder is set.
    const QDir exportDir(config.exportFolder ? config.exportFolder->toLocalFile() : QString());
    // Numbers repeated names from 2 on: with the extension pdf, the stem "scan_B" gives
    // scan_B.pdf, then scan_B_2.pdf, then scan_B_3.pdf. Files of equal name from different folders
    // would otherwise meet in one export. A name stays taken even if its export fails.
    const auto freeExportName = [&](const QString& stem) {
        QString name = stem + QLatin1Char('.') + extension;
        for (int n = 2; writtenNames.contains(name); ++n)
            name = stem + QLatin1Char('_') + QString::number(n) + QLatin1Char('.') + extension;
        writtenNames.insert(name);
        return name;
    };

    const int fileCount = static_cast<int>(config.files.size());
    int currentFile = -1;  // the file being worked on, or the last one
    for (int fileIndex = 0; fileIndex < fileCount && !stopped; ++fileIndex) {
        currentFile = fileIndex;
        const QUrl& url = config.files[static_cast<std::size_t>(fileIndex)];
        const QString fileName = url.fileName();
        const QString base = QFileInfo(fileName).completeBaseName();
        // The index counts from 0 and is reported before the file's work begins.
        if (progress) progress(fileIndex, fileCount, fileName);
        if (yieldAndAskCancel()) {
            stopped = true;
            break;
        }

        // File steps.
        std::optional<Uuid> target = batchFolder;
        if (config.folderPerFile)
            updateProject([&](Project& p) { target = p.folder(base.toStdString(), batchFolder); });
        // The previous file may have left its own subfolder active, so the folder is compared for
        // each file and switched only when it differs.
        if (target != activeFolderID_) setActiveFolderID(target);

        const QString noData = QStringLiteral("\u2717 ") + base + QStringLiteral(": ") +
                               tr("No numeric data could be read from:") + QLatin1Char(' ') + fileName;
        // A project file would otherwise be read as text; it is no data file.
        if (QFileInfo(fileName).suffix().toLower() == QLatin1StringView(ProjectFile::extension)) {
            log << noData;
            continue;
        }
        // One file per call, so the ids returned and any error text belong to this file alone.
        const std::vector<Uuid> ids = importFiles({url}, false);
        if (ids.empty()) {
            // The import's own words for what went wrong (no data, changed while read, too large, a
            // folder, no regular file, a workbook unpacking too much), on one line.
            log << (lastAnalysisError_ ? QStringLiteral("\u2717 ") + base + QStringLiteral(": ") +
                                             QString(*lastAnalysisError_).replace(QLatin1Char('\n'), QLatin1Char(' '))
                                       : noData);
            continue;
        }

        for (const Uuid& sheetID : ids) {
            // A break in the column loop leaves only that loop; this test ends the sheet loop, and
            // the condition of the file loop does the rest.
            if (stopped) break;
            const Worksheet* sheet = project_.worksheet(sheetID);
            if (!sheet) continue;
            // Drawn up once, before any step runs, so the number of columns to treat does not grow
            // with the result columns the steps write.
            const std::vector<std::size_t> candidates = candidateColumns(*sheet, config);
            if (candidates.empty()) {
                log << QStringLiteral("\u2717 ") + base + QLatin1Char(' ') + arrow + QLatin1Char(' ') +
                           QString::fromStdString(sheet->name) + QStringLiteral(": ") + tr("no matching Y column");
                continue;
            }
            for (std::size_t candidateNumber = 0; candidateNumber < candidates.size(); ++candidateNumber) {
                // Between columns: let the window breathe and the user cancel.
                if (yieldAndAskCancel()) {
                    stopped = true;
                    break;
                }
                const std::size_t index = candidates[candidateNumber];
                // Fetched again for each column: the steps of the column before and the events
                // just handled may have changed the worksheets and left the old pointer dangling.
                // The column is copied below for the same reason, since it is still read after the
                // steps have written.
                sheet = project_.worksheet(sheetID);
                if (!sheet || index >= sheet->columns.size()) continue;
                const Column col = sheet->columns[index];
                const QString shortName = QString::fromStdString(col.shortName);
                const QString label = base + QLatin1Char(' ') + arrow + QLatin1Char(' ') + shortName;

                // No graph is set yet, so baseline, smoothing and normalisation write columns
                // only. The X column and the label stay those of the original column throughout.
                DataSource source;
                source.worksheetID = sheetID;
                source.yColumnID = col.id;
                if (const auto x = sheet->xColumnIndex(index)) source.xColumnID = sheet->columns[*x].id;
                source.label = label;

                AnalysisParameters baseParams;
                baseParams.limitRange = config.limitRange;
                baseParams.rangeMin = config.rangeMin;
                baseParams.rangeMax = config.rangeMax;
                // Judged from the raw column, because the results of later steps carry other names
                // and units; a normalised column, for instance, has none. All steps of this column
                // share the answer.
                baseParams.peaksDown = Baseline::looksLikeTransmittance(col.longName, col.units);

                // Runs one analysis on the column source holds at that moment, which is captured
                // by reference. The run is not interactive, so a failure shows no message but
                // leaves its text in lastAnalysisError_. An empty result alone can mean failure or
                // cancel; the change in the cancel count tells them apart, and a cancel gets no
                // failure line.
                const auto step = [&](AnalysisOp op, const char* title, const AnalysisParameters& params) {
                    const std::uint64_t cancelledBefore = SnapshotWork::cancelledCount();
                    auto run = runAnalysis(op, source, params, false, source.graphID.has_value());
                    // The user cancelled the step's own long work: the run ends here, as at a
                    // cancel between columns, keeping what was done.
                    if (SnapshotWork::cancelledCount() != cancelledBefore) {
                        stopped = true;
                        return run;
                    }
                    if (!run)
                        log << QStringLiteral("\u2717 ") + label + QStringLiteral(": ") + tr(title) +
                                   QStringLiteral(" \u2014 ") + lastAnalysisError_.value_or(QString());
                    return run;
                };

                if (config.baseline) {
                    AnalysisParameters params = baseParams;
                    params.baselineMethod = config.baselineMethod;
                    params.lambdaExponent = config.lambdaExponent;
                    // A baseline run writes two columns, the baseline curve at 0 and the corrected
                    // curve at 1. Only the corrected one is carried on, so both must be there.
                    if (auto run = step(AnalysisOp::baseline, "Baseline Correction", params);
                        run && run->columnIDs.size() >= 2) {
                        source.yColumnID = run->columnIDs[1];
                        source.plotID.reset();
                    }
                    if (stopped) break;
                }
                if (config.smooth) {
                    AnalysisParameters params = baseParams;
                    params.window = config.window;
                    if (auto run = step(AnalysisOp::smooth, "Smoothing", params); run && !run->columnIDs.empty()) {
                        source.yColumnID = run->columnIDs[0];
                        source.plotID.reset();
                    }
                    if (stopped) break;
                }
                // Comes after baseline and smoothing, so it scales the corrected and smoothed
                // curve.
                if (config.normalize) {
                    AnalysisParameters params = baseParams;
                    params.normalizeMode = config.normalizeMode;
                    if (auto run = step(AnalysisOp::normalize, "Normalize", params); run && !run->columnIDs.empty()) {
                        source.yColumnID = run->columnIDs[0];
                        source.plotID.reset();
                    }
                    if (stopped) break;
                }

                // Plot step.
                if (config.plotKind) {
                    // makePlotsCore returns nothing, and it sets lastGraphID_ only when it has
                    // placed a graph. The ids noted here show whether the graph found there
                    // afterwards is new.
                    std::set<Uuid> before;
                    for (const Graph& graph : project_.graphs) before.insert(graph.id);
                    // False for the first curve of an overlay, which makes the graph, and true for
                    // those that follow, which are added to it.
                    const bool addingToOverlay = config.overlay && overlayGraph.has_value();
                    makePlotsCore(sheetID, {source.yColumnID}, *config.plotKind, false,
                                  addingToOverlay ? overlayGraph : std::nullopt);
                    std::optional<Uuid> g = lastGraphID_;
                    // A kind that makes no graph from one column leaves an earlier graph here.
                    if (g && before.contains(*g) && !(addingToOverlay && *g == *overlayGraph)) g.reset();
                    if (g && project_.graphIndex(*g)) {
                        // The chosen template goes before the default one, and the default is left
                        // out for 3D kinds. Curves added to an overlay bring no template, since
                        // the graph was styled when its first curve was drawn.
                        std::optional<GraphTemplate> style = addingToOverlay ? std::nullopt : chosenTemplate;
                        if (!style && !addingToOverlay && !before.contains(*g) && !is3D(*config.plotKind))
                            style = templates_.defaultTemplate();
                        if (style) applyTemplate(*style, g, true);
                        // Curves are told apart by file, so the legend takes the file's base name
                        // and not the column's.
                        const std::string legend = base.toStdString();
                        const auto setLastLegend = [&](const Uuid& graphID) {
                            updateProject([&](Project& p) {
                                if (const auto at = p.graphIndex(graphID); at && !p.graphs[*at].plots.empty())
                                    p.graphs[*at].plots.back().legendName = legend;
                            });
                        };
                        if (addingToOverlay) {
                            setLastLegend(*overlayGraph);
                        } else {
                            const std::string unique = project_.uniqueGraphName(base.toStdString() + "_");
                            updateProject([&](Project& p) {
                                if (const auto at = p.graphIndex(*g)) p.graphs[*at].name = unique;
                            });
                            if (config.overlay) {
                                overlayGraph = g;
                                updateProject([&](Project& p) {
                                    if (const auto at = p.graphIndex(*g)) p.graphs[*at].name = tr("Batch overlay").toStdString();
                                });
                                // The overlay gathers curves of several files, so it belongs in
                                // the batch folder even when each file has a subfolder.
                                // source.graphID stays unset for it: later steps draw nothing into
                                // the overlay, and the export per column passes it by.
                                updateProject([&](Project& p) {
                                    if (const auto at = p.graphIndex(*g)) p.graphs[*at].folderID = batchFolder;
                                });
                                setLastLegend(*g);
                            } else {
                                // From here on step passes graph as true, so area, peaks and fit
                                // are placed with this graph and its first plot.
                                source.graphID = g;
                                source.plotID.reset();
                                if (const auto at = project_.graphIndex(*g); at && !project_.graphs[*at].plots.empty())
                                    source.plotID = project_.graphs[*at].plots.front().id;
                            }
                        }
                    }
                }

                // Summary row.
                summary.startRow(base.toStdString(), col.displayName());

                if (config.integrate) {
                    auto run = step(AnalysisOp::integrate, "Integrate", baseParams);
                    // Leaves before recording, so a cancelled step is not entered as a failed one;
                    // the row keeps what it had so far.
                    if (stopped) break;
                    summary.recordArea(run ? run->output.total : std::nullopt);
                }
                if (config.findPeaks) {
                    AnalysisParameters params = baseParams;
                    params.prominencePercent = config.prominence;
                    auto run = step(AnalysisOp::findPeaks, "Find Peaks", params);
                    if (stopped) break;
                    // A failed search is recorded as null. The pointer leads into run and is valid
                    // only for this call.
                    summary.recordPeaks(run ? &run->output.peaks : nullptr);
                }
                // Kept apart from fitted because a fit may come without this value; the closing
                // log line shows it only when both are there.
                std::optional<double> fitR2;
                bool fitted = false;
                if (const auto* model = config.fit.model()) {
                    AnalysisParameters params = baseParams;
                    params.fitModel = *model;
                    if (auto run = step(AnalysisOp::fit, "Curve Fitting", params); run && run->output.fit) {
                        summary.recordFit(*run->output.fit);
                        fitted = true;
                        fitR2 = run->output.fit->rSquared;
                    }
                    if (stopped) break;
                } else if (const auto* name = config.fit.customName()) {
                    if (auto function = fitLibrary_.functionNamed(*name)) {
                        AnalysisParameters params = baseParams;
                        params.customFunction = *function;
                        if (auto run = step(AnalysisOp::customFit, "Nonlinear Curve Fit", params);
                            run && run->output.fit) {
                            summary.recordFit(*run->output.fit);
                            fitted = true;
                            fitR2 = run->output.fit->rSquared;
                        }
                        if (stopped) break;
                    }
                }

                // Export of the column's graph.
                if (config.exportGraphs && !config.overlay && source.graphID && config.exportFolder) {
                    // The graph is looked up by its id again, since the analysis steps have
                    // written to the project since it was made.
                    if (const auto at = project_.graphIndex(*source.graphID)) {
                        const QString name = freeExportName(base + QLatin1Char('_') + shortName);
                        // exportGraphFile returns false for a cancel too, so the count is compared
                        // before the result is logged as a failure.
                        const std::uint64_t cancelledBefore = SnapshotWork::cancelledCount();
                        QString why;
                        if (exportGraphFile(project_.graphs[*at], QUrl::fromLocalFile(exportDir.filePath(name)),
                                            config.exportFormat, config.exportDPI, &why))
                            log << QStringLiteral("\u2192 ") + name;
                        else if (SnapshotWork::cancelledCount() != cancelledBefore)
                            stopped = true;
                        else
                            log << exportFailed(name, why);
                        if (stopped) break;
                    }
                }

                // Written for each column that reaches the end, even if single steps failed; their
                // lines stand above it. With a fit it reads, for example, "✓ scan ▸ B  R² =
                // 0.99873" for a value of 0.998734.
                QString done = QStringLiteral("\u2713 ") + label;
                if (fitted && fitR2)
                    done += QString::fromStdString(CFormat::format("  R\u00b2 = %.5f", *fitR2));
                log << done;
            }
        }
    }

    // currentFile is set before the file's first cancel question, so with three files a cancel at
    // the start of the second gives 1, and the results of the first are kept.
    if (stopped && currentFile <= 0) {
        // Cancelled before the first file was done: the run leaves nothing behind, neither its
        // folder nor a step, and the document's dirty flag is what it was. The whole run is one
        // held turn, taken back when the turn ends.
        setActiveFolderID(restoreFolder);
        takeBackTurn(atStart);
        log << QStringLiteral("\u2717 ") + tr("The batch run was cancelled.");
        return log.join(QLatin1Char('\n'));
    }

    // Overlay export.
    if (config.exportGraphs && config.overlay && overlayGraph && config.exportFolder) {
        // Also reached after a cancel from the second file on; the overlay then holds the curves
        // drawn until that point.
        if (const auto at = project_.graphIndex(*overlayGraph)) {
            const QString name = freeExportName(QStringLiteral("batch_overlay"));
            QString why;
            if (exportGraphFile(project_.graphs[*at], QUrl::fromLocalFile(exportDir.filePath(name)),
                                config.exportFormat, config.exportDPI, &why))
                log << QStringLiteral("\u2192 ") + name;
            else
                log << exportFailed(name, why);
        }
    }

    if (stopped) log << QStringLiteral("\u2717 ") + tr("The batch run was cancelled.");

    // The last file may have left its own subfolder active.
    setActiveFolderID(batchFolder);
    // With no rows, as when no file could be read, no summary sheet is made and the selection
    // stays. The log has to be complete by now, because its text goes into the sheet.
    if (summary.rowCount() > 0) {
        Worksheet sheet = summary.build(project_.uniqueWorksheetName(tr("Batch Summary").toStdString()),
                                        log.join(QLatin1Char('\n')).toStdString(), batchFolder, lang);
        // Taken before the sheet is moved into the project, as the selection needs it afterwards.
        const Uuid sheetID = sheet.id;
        updateProject([&](Project& p) { p.worksheets.push_back(std::move(sheet)); });
        setSelection(sidebar::Worksheet{sheetID});
    }
    setActiveFolderID(restoreFolder);
    setIsDirty(true);
    return log.join(QLatin1Char('\n'));
}

}  // namespace lumetrax
