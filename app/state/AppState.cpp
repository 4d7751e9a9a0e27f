// The application-state object: construction, the tracked properties, the derived active graph
// and window title, and the deferred message.
#include "app/state/AppState.hpp"

#include <utility>

#include <QTimer>

#include "app/localization/L10n.hpp"
#include "app/state/FileBaseName.hpp"

namespace lumetrax {

// Holds the plain state operations that the application's actions build on. A document write
// stores the new project first and then passes the old one through projectWritten, which runs the
// undo hook and post-processing before listeners hear of it. The other tracked properties go
// through assign, which stays silent on an equal value, or announce, which signals each write.
// Both store before they emit, so a directly connected slot already reads the new value. The
// active graph and the window title are worked out afresh on each call from these fields.
const QString& AppState::defaultScriptText() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid. The literal holds curly quotes and dashes, hence the explicit UTF-8 decoding.
    static const QString text = QString::fromUtf8(
        "// Lumetrax script (JavaScript). Press Ctrl+Return to run. See “API Reference” for all functions.\n"
        "// Example: smooth the first Y column of the current worksheet, find peaks, and print them.\n"
        "\n"
        "const ws = wks();                 // current worksheet (or wks(\"Book1\"))\n"
        "const y = ws.yColumns[0];\n"
        "print(\"Worksheet:\", ws.name, \" column:\", y.longName || y.name, \" points:\", y.length);\n"
        "\n"
        "const s = ws.smooth(y, {window: 11});            // Savitzky–Golay, adds a column\n"
        "const peaks = ws.findPeaks(s.columns[0], {prominence: 5});\n"
        "for (const p of peaks.peaks) print(p.x.toFixed(2), p.y.toFixed(4));");
    return text;
}

AppState::AppState(QObject* parent) : QObject(parent) {
    // The fit-function library has read its file by now; a file it could not read leaves it
    // empty, and at start nothing is said about it.
    scriptText_ = defaultScriptText();
    // The first worksheet is made by the ordinary action, so the order here matters: the dirty
    // mark and the history are reset only after it, or the new document could start out as edited
    // and undoable.
    newWorksheet();
    setIsDirty(false);
    resetUndoHistory();
}

AppState::~AppState() = default;

// There is no comparison with the old project, so storing an equal one still reaches
// projectWritten.
void AppState::setProject(Project value) {
    Project old = std::exchange(project_, std::move(value));
    projectWritten(old);
}

void AppState::projectWritten(const Project& old) {
    // The rest of a taken-back turn: the action goes on over its own writes, which the turn's end
    // takes back with the rest.
    if (takenBack_) return;
    // Runs before the signal, so that listeners see the document with automatic formulas and
    // analyses already brought up to date.
    projectDidChange(old);
    emit projectChanged();
}

std::optional<Uuid> AppState::activeGraphID() const {
    if (selection_) {
        // The selected graph's id is returned without a lookup in the project.
        if (const auto* graph = std::get_if<sidebar::Graph>(&*selection_)) return graph->id;
    }
    // The remembered id can outlive its graph, so it counts only while the project still has that
    // graph. With a worksheet selected and the last graph deleted, the result is none.
    if (lastGraphID_ && project_.graphIndex(*lastGraphID_)) return lastGraphID_;
    return std::nullopt;
}

// Only the fixed words are translated, never the file name: a dirty "run1.lumetrax" reads "run1 —
// Edited" in English.
QString AppState::windowTitle() const {
    const Lang lang = language_.resolved();
    QString title = fileURL_ ? fileBaseName(*fileURL_) : L10n::text(QStringLiteral("Untitled"), lang);
    if (isDirty_) title += QStringLiteral(" \u2014 ") + L10n::text(QStringLiteral("Edited"), lang);
    return title;
}

// The text is captured by value because the caller's string may be gone when the timer fires. Each
// call has its own timer, so a second message replaces the first one.
void AppState::showMessage(const QString& text) {
    // The state is the timer's context: a state that is gone by the deadline shows nothing.
    QTimer::singleShot(messageDelayMs, this, [this, text] { setMessage(text); });
}

void AppState::setSelection(std::optional<SidebarItem> value) {
    assign(selection_, std::move(value), &AppState::selectionDidChange);
}
// Order counts in the comparison: going from columns A, B to B, A is a change and signals.
void AppState::setSelectedColumnIDs(std::vector<Uuid> value) {
    assign(selectedColumnIDs_, std::move(value), &AppState::selectedColumnIDsChanged);
}
void AppState::setGraphTarget(GraphTarget value) {
    assign(graphTarget_, std::move(value), &AppState::graphTargetChanged);
}
void AppState::setLastGraphID(std::optional<Uuid> value) {
    assign(lastGraphID_, std::move(value), &AppState::lastGraphIDChanged);
}
void AppState::setFileURL(std::optional<QUrl> value) {
    assign(fileURL_, std::move(value), &AppState::fileURLChanged);
}
// Moving a bool merely copies it; the setters share one form because assign takes the value in
// exactly the field's type.
void AppState::setIsDirty(bool value) {
    assign(isDirty_, std::move(value), &AppState::isDirtyChanged);
}
void AppState::setLanguage(AppLanguage value) {
    assign(language_, std::move(value), &AppState::languageChanged);
}
void AppState::setShowInspector(bool value) {
    assign(showInspector_, std::move(value), &AppState::showInspectorChanged);
}
// Clearing the request signals as well, so a listener has to check that there is a value.
void AppState::setPlotRequest(std::optional<PlotRequest> value) {
    announce(plotRequest_, std::move(value), &AppState::plotRequestChanged);
}
void AppState::setShowHistogram(bool value) {
    assign(showHistogram_, std::move(value), &AppState::showHistogramChanged);
}
void AppState::setShowSetColumnValues(bool value) {
    assign(showSetColumnValues_, std::move(value), &AppState::showSetColumnValuesChanged);
}
// Unlike a plot request, asking again for the analysis already stored is silent; the request must
// go back to none before the same one can signal again.
void AppState::setAnalysisRequest(std::optional<AnalysisOp> value) {
    assign(analysisRequest_, std::move(value), &AppState::analysisRequestChanged);
}
void AppState::setShowExport(bool value) {
    assign(showExport_, std::move(value), &AppState::showExportChanged);
}
void AppState::setFitReport(std::optional<FitReport> value) {
    announce(fitReport_, std::move(value), &AppState::fitReportChanged);
}
// A text equal to the stored message does not signal until the message has been cleared or
// changed.
void AppState::setMessage(std::optional<QString> value) {
    assign(message_, std::move(value), &AppState::messageChanged);
}
// Cell 0 and no cell are different values, so going from none to 0 signals.
void AppState::setSelectedLayoutCell(std::optional<std::int64_t> value) {
    assign(selectedLayoutCell_, std::move(value), &AppState::selectedLayoutCellChanged);
}
void AppState::setHelpAnchor(std::optional<QString> value) {
    assign(helpAnchor_, std::move(value), &AppState::helpAnchorChanged);
}
// Setting the same help anchor twice is silent, but a changed number here signals even then: 3 to
// 4 does, 3 to 3 does not.
void AppState::setHelpAnchorRequest(std::int64_t value) {
    assign(helpAnchorRequest_, std::move(value), &AppState::helpAnchorRequestChanged);
}
void AppState::setLastFitModel(FitModelKind value) {
    assign(lastFitModel_, std::move(value), &AppState::lastFitModelChanged);
}
void AppState::setLastCustomFunctionID(std::optional<std::string> value) {
    assign(lastCustomFunctionID_, std::move(value), &AppState::lastCustomFunctionIDChanged);
}
// This property has no signal; whoever needs the error reads it after the run.
void AppState::setLastAnalysisError(std::optional<QString> value) {
    lastAnalysisError_ = std::move(value);
}
void AppState::setActiveFolderID(std::optional<Uuid> value) {
    assign(activeFolderID_, std::move(value), &AppState::activeFolderIDChanged);
}
void AppState::setCopiedFormat(std::optional<Graph> value) {
    assign(copiedFormat_, std::move(value), &AppState::copiedFormatChanged);
}
void AppState::setShowNonlinearFit(bool value) {
    assign(showNonlinearFit_, std::move(value), &AppState::showNonlinearFitChanged);
}
void AppState::setShowTemplateManager(bool value) {
    assign(showTemplateManager_, std::move(value), &AppState::showTemplateManagerChanged);
}
void AppState::setShowBatch(bool value) {
    assign(showBatch_, std::move(value), &AppState::showBatchChanged);
}
void AppState::setSaveTemplateRequest(bool value) {
    assign(saveTemplateRequest_, std::move(value), &AppState::saveTemplateRequestChanged);
}
void AppState::setScriptText(QString value) {
    assign(scriptText_, std::move(value), &AppState::scriptTextChanged);
}
// Replaces and compares the whole text, so output that grows line by line belongs in
// appendScriptOutput.
void AppState::setScriptOutput(QString value) {
    assign(scriptOutput_, std::move(value), &AppState::scriptOutputChanged);
}
void AppState::setScriptRunRequest(std::int64_t value) {
    assign(scriptRunRequest_, std::move(value), &AppState::scriptRunRequestChanged);
}
void AppState::setScriptRunHandled(std::int64_t value) {
    assign(scriptRunHandled_, std::move(value), &AppState::scriptRunHandledChanged);
}
void AppState::setGraphTool(GraphTool value) {
    assign(graphTool_, std::move(value), &AppState::graphToolChanged);
}
void AppState::setRangeSelection(std::optional<RangeSelection> value) {
    assign(rangeSelection_, std::move(value), &AppState::rangeSelectionChanged);
}
// Stores the list in the order given; sorting is up to the caller.
void AppState::setBaselineAnchors(std::vector<double> value) {
    assign(baselineAnchors_, std::move(value), &AppState::baselineAnchorsChanged);
}
// Changes the id alone and leaves the anchors in place, so the two must be kept in step by the
// caller.
void AppState::setAnchorGraphID(std::optional<Uuid> value) {
    assign(anchorGraphID_, std::move(value), &AppState::anchorGraphIDChanged);
}
// Signals are emitted within the setter call, so a preset written after the analysis request comes
// too late for a slot directly connected to that request.
void AppState::setAnalysisPreset(std::optional<AnalysisPreset> value) {
    assign(analysisPreset_, std::move(value), &AppState::analysisPresetChanged);
}
void AppState::setStatsRequest(std::optional<StatsKind> value) {
    assign(statsRequest_, std::move(value), &AppState::statsRequestChanged);
}
// As with the other show flags, setting true twice signals once; the flag must return to false
// before it can signal an opening again.
void AppState::setShowGlobalFit(bool value) {
    assign(showGlobalFit_, std::move(value), &AppState::showGlobalFitChanged);
}
void AppState::setShowCompareModels(bool value) {
    assign(showCompareModels_, std::move(value), &AppState::showCompareModelsChanged);
}
void AppState::setShowSurfaceFit(bool value) {
    assign(showSurfaceFit_, std::move(value), &AppState::showSurfaceFitChanged);
}
void AppState::setShowSortFilter(bool value) {
    assign(showSortFilter_, std::move(value), &AppState::showSortFilterChanged);
}
void AppState::setShowMatrix(bool value) {
    assign(showMatrix_, std::move(value), &AppState::showMatrixChanged);
}
void AppState::setShowStacked(bool value) {
    assign(showStacked_, std::move(value), &AppState::showStackedChanged);
}
void AppState::setReport(std::optional<ReportItem> value) {
    announce(report_, std::move(value), &AppState::reportChanged);
}

}  // namespace lumetrax

// The state's meta-object code is compiled here rather than with every other class's: there a
// change to the state's header recompiled the meta-object code of the whole library.
#include "moc_AppState.cpp"
