// AppState: the one application-state object of the process. It owns the open document, the
// navigator selection and what hangs on it, the request properties through which menus and tool
// bars open sheets and windows, the script window's texts, the undo history and the two user
// libraries. Views read its properties, listen to their signals and call its actions; they never
// edit the document themselves.
//
// Every tracked property has a getter named like it, a setter set<Name> and a signal <name>Changed
// that is emitted only when the value really changes (by the type's value equality). `project`,
// `plotRequest`, `fitReport` and `report` have no such equality and signal every write. The one
// exception to the naming is the signal of `selection`, selectionDidChange(): selectionChanged()
// is the upkeep the main window calls after every change of the selection.
//
// The actions are spread over several source files by group: AppState.cpp (the object, its
// properties, title and messages), AppStateUndo.cpp (the write hook, undo and redo),
// AppStateChangeProcessing.cpp (post-processing and selection upkeep), AppStateBindings.cpp
// (editing bindings) and AppStateWorksheetActions.cpp (worksheet and column editing).
// AppStateDocumentActions.cpp holds new, open and save; AppStateImportActions.cpp import and paste;
// their questions to the user go through the Prompter. AppStateGraphActions.cpp,
// AppStateLayoutActions.cpp and AppStateTreeActions.cpp hold the editing of graphs, page layouts
// and the project tree.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "app/libraries/FitFunctionLibrary.hpp"
#include "app/libraries/TemplateLibrary.hpp"
#include "app/localization/AppLanguage.hpp"
#include "app/state/AnalysisPreset.hpp"
#include "app/state/AnalysisRun.hpp"
#include "app/state/BatchConfig.hpp"
#include "app/state/DataSource.hpp"
#include "app/state/EditingBinding.hpp"
#include "app/state/ExportFormat.hpp"
#include "app/state/FitReport.hpp"
#include "app/state/FormulaResult.hpp"
#include "app/state/GraphTarget.hpp"
#include "app/state/GraphTool.hpp"
#include "app/state/JournalPreset.hpp"
#include "app/state/LayoutAlign.hpp"
#include "app/state/PlotRequest.hpp"
#include "app/state/PointRef.hpp"
#include "app/state/Prompter.hpp"
#include "app/state/RangeSelection.hpp"
#include "app/state/ReportItem.hpp"
#include "app/state/SidebarItem.hpp"
#include "app/state/StatsKind.hpp"
#include "app/state/StatsOptions.hpp"
#include "app/state/UndoHistory.hpp"
#include "core/analysis/Gridding.hpp"
#include "core/analysis/Histogram.hpp"
#include "core/model/AnalysisEnums.hpp"
#include "core/model/AnalysisOp.hpp"
#include "core/model/AnalysisParameters.hpp"
#include "core/model/Coding.hpp"
#include "core/model/Project.hpp"
#include "core/numerics/GlobalFit.hpp"
#include "core/numerics/SurfaceFit.hpp"

namespace lumetrax {

struct ExportPage;

class AppState final : public QObject {
    Q_OBJECT

public:
    using FormulaResult = lumetrax::FormulaResult;
    using LayoutAlign = lumetrax::LayoutAlign;
    // The wall clock of the undo history's merge runs; replaceable so that runs can be tested.
    using Clock = std::function<Date()>;

    // A message shown through showMessage() appears this long after the call.
    static constexpr int messageDelayMs = 400;
    // The script editor's text at start.
    static const QString& defaultScriptText();

    // Starts with one empty worksheet "Book1", selected, nothing to undo and nothing unsaved.
    explicit AppState(QObject* parent = nullptr);
    ~AppState() override;

    // ---- The document -------------------------------------------------------------------------
    // Every write, whole or in place, passes the undo hook and post-processing, then signals
    // projectChanged().
    const Project& project() const { return project_; }
    void setProject(Project value);
    // Changes the document in place. A change that throws leaves the document as it was.
    template <class Change>
    void updateProject(Change&& change) {
        Project old = project_;
        try {
            change(project_);
        } catch (...) {
            project_ = std::move(old);
            throw;
        }
        projectWritten(old);
    }

    // ---- Derived values -------------------------------------------------------------------------
    // The graph the user works on: the selected graph, else the graph selected last while it
    // still exists. Follows selectionDidChange, lastGraphIDChanged and projectChanged.
    std::optional<Uuid> activeGraphID() const;
    // "Untitled" or the file's name without extension, with " — Edited" while dirty (localised).
    // Follows fileURLChanged, isDirtyChanged and languageChanged.
    QString windowTitle() const;

    // ---- Messages -------------------------------------------------------------------------------
    // Shows the text in the message alert 0.4 s later; nothing happens once the state is gone.
    void showMessage(const QString& text);

    // ---- Undo and redo --------------------------------------------------------------------------
    void undo();
    void redo();
    // The Edit menu's commands: a focused, editable line or text editor with typing to take back
    // (or to redo) gets the command first; otherwise the document history.
    void performUndo();
    void performRedo();
    bool canUndo() const { return canUndo_; }
    bool canRedo() const { return canRedo_; }
    // The save action's entry point after the file was written: the current state is the saved
    // one, the document is clean, and the next write opens a new undo step.
    void markSaved(const QUrl& file);
    // A writer that wants a run of writes of one item merged sets the key ("graph-", "plot-",
    // "worksheet-", "layout-", "column-" or "zoom-" followed by the UUID text) just before its
    // write and clears it just after.
    const std::optional<std::string>& pendingCoalesceKey() const { return pendingCoalesceKey_; }
    void setPendingCoalesceKey(std::optional<std::string> key) { pendingCoalesceKey_ = std::move(key); }
    const UndoHistory& history() const { return history_; }
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // The command whose writes are being made, by its English title (a menu item's key): the undo
    // step they open carries it, and the Edit menu names the step by it. The outermost command
    // names the step; see NamedCommand.
    const std::string& pendingCommandName() const { return pendingCommandName_; }
    void setPendingCommandName(std::string name) { pendingCommandName_ = std::move(name); }
    // The most memory the history's steps may hold (the default: a quarter of the machine's).
    void setUndoMemoryBudget(std::size_t bytes);

    // ---- Selection upkeep and stored analyses ---------------------------------------------------
    // Called by the main window after every change of `selection`, whoever made it.
    void selectionChanged();
    // Removes stored analyses whose source Y column, output worksheet or every output column is
    // gone; the deletion of worksheets and columns calls it within its own undo step.
    void pruneOperations();
    // The folder that holds the item (a folder's parent); none at the top level or when missing.
    std::optional<Uuid> folderID(const SidebarItem& item) const;

    // ---- Editing bindings -----------------------------------------------------------------------
    // Views edit one item through these; a missing item reads as a stand-in and takes no writes.
    EditingBinding<Graph> graphBinding(const Uuid& graphID);
    EditingBinding<PlotSpec> plotBinding(const Uuid& graphID, const Uuid& plotID);
    EditingBinding<Worksheet> worksheetBinding(const Uuid& worksheetID);
    EditingBinding<FigureLayout> layoutBinding(const Uuid& layoutID);
    EditingBinding<Column> columnBinding(const Uuid& worksheetID, const Uuid& columnID);

    // ---- Worksheet and column editing -----------------------------------------------------------
    // Adds an empty worksheet "Book<n>" (columns A and B), selects it and returns its UUID.
    Uuid newWorksheet();
    // Removes the worksheet, every plot drawing from it and the stored analyses that lose their
    // data; a selected worksheet leaves the selection empty.
    void deleteWorksheet(const Uuid& id);
    // Appends an empty column with the next free letter name.
    void addColumn(const Uuid& worksheetID, ColumnRole role);
    // Removes the selected columns from the worksheet with the plots that draw them as Y; plots
    // that used one as X or error column lose that reference. The column selection is emptied.
    void deleteSelectedColumns(const Uuid& worksheetID);
    // Gives the role to the selected columns of the selected worksheet.
    void setRoleOfSelectedColumns(ColumnRole role);
    // One edit of the worksheet grid: rows 0, 1 and 2 are a column's long name, units and
    // comments, taken as typed; row r from 3 on is data row r - 3, trimmed of blanks and stored as
    // a number, or as a text in a text or label column (and as the first text of an empty X
    // column). A text that is no number where a number is due beeps and writes nothing. An
    // unchanged cell records no step; a negative row or a missing column changes nothing.
    void editCell(const Uuid& worksheetID, std::int64_t row, std::int64_t column, const QString& text);
    // Fills the target column (or, when it names none, a new column) with the formula's values,
    // keeps the formula for recalculation when `automatic`, and adds "<long name> = <formula>"
    // to the worksheet notes. Fails with "no worksheet" or the formula's error, writing nothing.
    FormulaResult setColumnValues(const Uuid& worksheetID, const std::optional<Uuid>& target, const QString& formula,
                                  const QString& longName, const QString& units, ColumnRole role, bool automatic);
    // Removes the column's formula; its values stay.
    void clearFormula(const Uuid& worksheetID, const Uuid& columnID);

    // ---- Project documents: new, open and save --------------------------------------------------
    // The project file as the file dialogs offer it: extension "lumetrax".
    static const Prompter::FileType& projectType();
    // Whether unsaved changes may go: true when there are none, when they were saved, or when the
    // user chose not to save; false when the caller must stop (cancelled, or the save failed).
    bool confirmDiscard();
    // After the discard question: a new document of one empty worksheet, clean, with no history.
    void newProject();
    // After the discard question, opens the project file the user chooses.
    void openProject();
    // Reads the project file and makes it the document, clean, with no history, selecting its
    // first graph or else its first worksheet. Asks nothing; a file that cannot be read shows
    // "Could not open the project file." with the reason at once and keeps the document.
    void openProject(const QUrl& url);
    // Writes the document to its file, asking for one first when `as` is set or it has none. A
    // failed write shows "Save failed." with the reason (a number that is not finite is named by
    // its item and field), keeps the previous file as it was and leaves the state unchanged.
    void saveProject(bool as);
    // File > Open Recent: the projects opened or saved last, newest first (at most ten, across
    // runs). Opening one asks the discard question first; a file that is gone is taken off the
    // list with a message saying so, and the document stays.
    QStringList recentProjects() const;
    void openRecentProject(const QString& path);
    void clearRecentProjects();

    // ---- Data import and paste -------------------------------------------------------------------
    // Asks for data files and imports them as the user's own action.
    void importDialog();
    // Reads the files into new worksheets, in order, as one undo step: workbooks (.xlsx) sheet by
    // sheet (two or more sheets into a folder named after the file, under the active folder),
    // JCAMP-DX by extension or content, anything else as delimited text. The empty worksheet of
    // an untouched project gives way. Files that give no data are listed under "No numeric data
    // could be read from:", 0.4 s later in interactive use, in lastAnalysisError otherwise. In
    // interactive use a project file among them is opened instead, after the discard question,
    // and nothing is imported. Returns the UUIDs of the added worksheets.
    std::vector<Uuid> importFiles(const std::vector<QUrl>& urls, bool interactive);
    // A worksheet from the clipboard's text: it fills the selected worksheet in place when that
    // one is empty (keeping its UUID, name and folder), else it is appended and selected.
    void pasteData();

    // ---- Dialogs, clipboard and beep ------------------------------------------------------------
    // The seam through which the document actions ask the user; tests put in their own.
    Prompter& prompter() { return *prompter_; }
    void setPrompter(std::unique_ptr<Prompter> prompter) { prompter_ = std::move(prompter); }

    // ---- Help resources (AppStateHelpActions.cpp) -----------------------------------------------
    // Copies the PDF manual to the file the user chooses, through a temporary file renamed over
    // it: a failure shows "Save failed." with the reason and keeps the file that was there.
    // Without a PDF manual: "The PDF manual was not bundled with this build.".
    void saveManualPDF();
    // Shows the Examples folder in the file manager, or "The example data was not bundled with
    // this build." without one.
    void revealExamples();
    // The example files' paths: the Examples folder's entries without dot files and ".md" files,
    // in plain code-unit order of their names (case-sensitive, not numeric); empty without a
    // folder that can be listed.
    QStringList exampleFiles() const;

    // ---- Graph editing (AppStateGraphActions.cpp) ----------------------------------------------
    // Graph arguments without a value mean the active graph. A graph that is missing leaves
    // everything as it is, except where said.
    // Stores the graph's style in the template library under the name trimmed of blanks and tabs
    // (the graph's own name when that leaves nothing); none without such a graph. The document
    // and its history are not touched.
    std::optional<GraphTemplate> saveTemplate(const QString& name, const std::optional<Uuid>& graphID);
    // Restyles the graph after the template; includeAxisRanges false keeps its axis ranges.
    void applyTemplate(const GraphTemplate& graphTemplate, const std::optional<Uuid>& graphID,
                       bool includeAxisRanges);
    // The format painter: copies the whole active graph, and restyles the active graph after the
    // copy, axis ranges included. The copy stays for further pastes.
    void copyFormat();
    void pasteFormat();
    // Removes the graph and empties the grid panels that showed it in place; freely placed items,
    // insets and stored analyses naming it stay. Writes and marks the document dirty even when no
    // graph has the UUID.
    void deleteGraph(const Uuid& graphID);
    // Appends a copy named "Graph<n>" with new plot UUIDs (annotations keep theirs), selected.
    void duplicateGraph(const Uuid& graphID);
    // Removes the plot and returns the inspector to the page; past a found graph it writes and
    // marks the document dirty even when the graph has no such plot.
    void deletePlot(const Uuid& graphID, const Uuid& plotID);
    // Gives the active graph the preset's page size and journal styling.
    void applyJournalPreset(const JournalPreset& preset);

    // ---- Page-layout editing (AppStateLayoutActions.cpp) ----------------------------------------
    // A layout that is missing, an item list that is needed and absent, or an item index out of
    // range makes an action do nothing at all.
    // A grid of the project's graphs (at most 16) on a 17.8 cm wide page, selected; without graphs
    // only the message "Make some graphs first, then combine them into one figure.".
    void newLayout();
    // Appends a copy named "Figure<n>", selected.
    void duplicateLayout(const Uuid& layoutID);
    // Removes the layout; its graphs stay.
    void deleteLayout(const Uuid& layoutID);
    // Grid cells become freely placed items (only when the layout has none yet).
    void convertLayoutToFreeform(const Uuid& layoutID);
    // The items in reading order become the grid cells; their positions are discarded.
    void convertLayoutToGrid(const Uuid& layoutID);
    // Edits one item, then keeps its size within the page (at least 1 cm) and at least 0.5 cm of
    // it on the page. Successive edits of one layout under a second apart are one undo step.
    void updateLayoutItem(const Uuid& layoutID, std::int64_t index, const std::function<void(LayoutItem&)>& edit);
    // Places the graph as a new item in front of the others and selects it.
    void addLayoutItem(const Uuid& layoutID, const Uuid& graphID);
    void removeLayoutItem(const Uuid& layoutID, std::int64_t index);
    // Brings the item to the front (last) or sends it to the back (first) and selects it.
    void reorderLayoutItem(const Uuid& layoutID, std::int64_t index, bool toFront);
    // Every other item takes the reference item's left edge, top edge, size, width or height.
    void alignLayoutItems(const Uuid& layoutID, std::int64_t referenceIndex, LayoutAlign mode);

    // ---- Project tree editing (AppStateTreeActions.cpp) -----------------------------------------
    // Names given to rename are trimmed of blanks and tabs (not line breaks); a name that leaves
    // nothing, or an item that does not exist, changes nothing.
    // Makes a folder named `name` as given (else the localised "New Folder"), with " 2", " 3" ...
    // added while a sibling has the name, and selects it. A parent that does not exist gives a
    // top-level folder.
    Uuid newFolder(const std::optional<Uuid>& parent, const std::optional<QString>& name = std::nullopt);
    void renameFolder(const Uuid& folderID, const QString& name);
    // Deletes the folder only: its items and subfolders move up one level. The active folder is
    // cleared only when it is this one.
    void deleteFolder(const Uuid& folderID);
    // Files the item or folder in the target folder (none: the top level). A target that does not
    // exist, or a folder moved into itself or below itself, changes nothing.
    void move(const SidebarItem& item, const std::optional<Uuid>& target);
    void rename(const SidebarItem& item, const QString& name);
    // The item's name; empty when it does not exist.
    QString itemName(const SidebarItem& item) const;
    // Deletes through the deletion of the item's kind.
    void deleteItem(const SidebarItem& item);
    // The drag payload of a navigator row, and the row named by a payload (see DragPayload).
    static QString dragString(const SidebarItem& item);
    static std::optional<SidebarItem> itemFromDrag(const QString& text);

    // ---- Graph tools and worksheet rows (app/actions) --------------------------------------------
    // AxisRanges.cpp. A zoom or pan step: each given (lo, hi) is taken when both ends are finite,
    // lo < hi and, on a logarithmic axis, lo > 0; an axis without a usable pair keeps its range.
    // One write tagged "zoom-<graph UUID>", so steps under a second apart undo together; dirty
    // whenever the graph exists, even when nothing was taken.
    using AxisRange = std::pair<double, double>;
    void setAxisRanges(const Uuid& graphID, const std::optional<AxisRange>& x, const std::optional<AxisRange>& y,
                       const std::optional<AxisRange>& y2);
    // Automatic scaling on every axis of the graph (none: the active graph), Z included when it has
    // a 3D view; the stored limits stay. One undo step.
    void rescale(const std::optional<Uuid>& graphID);
    // Sets the view angles through the graph's binding, starting from the standard 3D view when the
    // graph has none: the azimuth folded into -180 ... 180 (a non-finite one leaves the stored
    // azimuth), the elevation clamped to -89 ... 89 (NaN gives 89).
    void rotate3D(const Uuid& graphID, double azimuth, double elevation);
    // PointMasks.cpp. Unmasks the points when every one of them is masked, else masks them all; one
    // write per column, one undo step.
    void toggleMask(const std::vector<PointRef>& points);
    // Removes the masks of the graph's plotted Y columns (X, error and extra columns keep theirs).
    void unmaskAll(const Uuid& graphID);
    // The masked rows over the graph's distinct Y columns; 0 for a missing graph.
    std::int64_t maskedCount(const Uuid& graphID) const;
    // Baseline anchors are run-time state: no undo step, no dirty mark. Adding for another graph
    // first discards the anchors of the previous one; the list stays sorted, duplicates kept.
    void addAnchor(double x, const Uuid& graphID);
    // Removes the anchor nearest to x (the first of equally near ones) when it lies within the
    // tolerance, inclusive.
    void removeAnchor(double x, double tolerance);
    // Annotations.cpp. A new annotation of the kind on the active graph, placed within the extent
    // of its plotted data, then shown in the inspector.
    void addAnnotation(AnnotationKind kind);
    // Replaces the stored annotation with the same id through the graph's binding; nothing when the
    // graph or the annotation is gone.
    void moveAnnotation(const Uuid& graphID, const Annotation& annotation);
    // WorksheetRows.cpp. Reorders every row of the worksheet by the column (see Worksheet::sorted).
    void sortWorksheet(const Uuid& worksheetID, const Uuid& columnID, bool ascending);
    // The rows where the condition holds into a new worksheet "<name>_<n>", selected. Returns the
    // formula error's text, with nothing changed, when the condition does not parse.
    std::optional<QString> extractRows(const Uuid& worksheetID, const QString& condition);
    // Masks (or unmasks) the column's rows where the condition holds; the formula error's text,
    // with nothing changed, when it does not parse.
    std::optional<QString> maskRows(const Uuid& worksheetID, const Uuid& columnID, const QString& condition,
                                    bool unmask);

    // ---- Plot making and result placement (app/actions) ------------------------------------------
    // AppStatePlotActions.cpp. The Plot menu's and tool bar's entry: raises `plotRequest` when some
    // worksheet holds data, else shows "Import or enter data first." at once.
    void requestPlot(PlotKind kind, bool doubleY);
    // Plots of one kind from the worksheet's columns, into the graph `intoGraph` names or else a
    // new graph; one write of the document, then the graph is selected and is `lastGraphID`. A
    // kind whose columns do not fit shows its message at once and changes nothing else.
    void makePlotsCore(const Uuid& worksheetID, const std::vector<Uuid>& yColumnIDs, PlotKind kind, bool doubleY,
                       const std::optional<Uuid>& intoGraph);
    // AxisTitles.cpp. The axis title several columns share: their common word stem and units.
    static std::string commonAxisTitle(const std::vector<Column>& columns);
    // Whether an X column's axis runs right to left by convention (wavenumbers, chemical shifts).
    static bool conventionallyReversed(const Column& column);
    // TargetGraphs.cpp. The graph that receives an analysis's curves: the source's own graph,
    // else a new graph of the source data in its worksheet's folder; none when the data are gone.
    std::optional<Uuid> targetGraph(const DataSource& source, PlotKind kind);
    // ResultColumns.cpp. Row-aligned results as Y columns right after the source column (after
    // its error column), a notes line, and curves beside the source curve. `names` and `units`
    // hold one entry per output column. None when the source worksheet or column is gone.
    std::optional<AnalysisRun> placeColumns(const DataSource& source, const AnalysisOutput& output,
                                            const std::vector<std::string>& names,
                                            const std::vector<std::string>& units, bool interactive);
    // The same; both move the columns into the worksheet, and the run's output keeps none.
    std::optional<AnalysisRun> placeColumns(const DataSource& source, AnalysisOutput&& output,
                                            const std::vector<std::string>& names,
                                            const std::vector<std::string>& units, bool interactive);
    // PeakLists.cpp. A new "Peaks" worksheet and, with `graph`, labelled markers in the target
    // graph with the found-peaks message.
    std::optional<AnalysisRun> placePeaks(const DataSource& source, const AnalysisOutput& output,
                                          const AnalysisParameters& params, const Column& column, bool interactive,
                                          bool graph);

    // ---- Running analyses and placing their results (app/actions) --------------------------------
    // DataSources.cpp. The data sets the analysis and fit dialogs offer: the curves of the active
    // graph (no 3D or heat-map plots, none whose data are gone), then every non-empty Y column of
    // every worksheet. Labels join names with " ▸ ".
    std::vector<DataSource> dataSources() const;
    // The entry to preselect for the current selection; none only for an empty list.
    std::optional<DataSource> defaultDataSource(const std::vector<DataSource>& sources) const;
    // AnalysisRuns.cpp. Runs the analysis on the source and places its result as one undo step. A
    // failure is shown (interactive) or left in lastAnalysisError, and changes nothing else. With
    // `graph` false nothing is drawn. Records the run for recalculation when the parameters ask.
    std::optional<AnalysisRun> runAnalysis(AnalysisOp op, const DataSource& source, const AnalysisParameters& params,
                                           bool interactive, bool graph);
    // The user-facing text of an analysis failure, translated.
    QString analysisFailureText(AnalysisOp op, const std::exception& error) const;
    // MultiPeakResults.cpp. A "MultiPeak" worksheet of the cumulative fit, the peaks and the
    // baseline; with `graph`, their curves in the target graph. None without a multi-peak result.
    std::optional<AnalysisRun> placeMultiPeak(const DataSource& source, const AnalysisOutput& output,
                                              const Column& column, bool graph);
    // FitResults.cpp. A "Fit" worksheet of the curve, its bands and residuals; with `graph`, a
    // residuals graph and the curve and bands in the source graph or a new one. None without a fit.
    std::optional<AnalysisRun> placeFit(AnalysisOp op, const DataSource& source, const AnalysisOutput& output,
                                        const AnalysisParameters& params, bool graph);
    // SpectrumResults.cpp. An "FFT" or "Interp" worksheet and, with `graph`, a new graph of it (an
    // interpolation from a graph: a curve in that graph).
    std::optional<AnalysisRun> placeSpectrum(AnalysisOp op, const DataSource& source, const AnalysisOutput& output,
                                             const AnalysisParameters& params, const Column& column,
                                             bool interactive, bool graph);
    // StoredOperations.cpp. The stored analyses that read from or write into the worksheet.
    std::vector<AnalysisOperation> operations(const Uuid& worksheetID) const;
    // "<analysis>[ (<model or function>)]: <worksheet> ▸ <column> <display name>", "?" for what is gone.
    QString operationLabel(const AnalysisOperation& operation) const;
    void setOperationAuto(const Uuid& operationID, bool isAuto);
    // Re-runs the stored analysis now; a run that fails shows its failure text and changes nothing.
    void recalculateOperation(const Uuid& operationID);
    // Stops tracking; the results stay. An emptied list becomes absent.
    void removeOperation(const Uuid& operationID);

    // ---- Libraries ------------------------------------------------------------------------------
    FitFunctionLibrary& fitLibrary() { return fitLibrary_; }
    TemplateLibrary& templates() { return templates_; }

    // ---- Statistics, result tables and page export (app/actions) -------------------------------
    // StatisticsRuns.cpp. The tables answering one statistics request on columns of the worksheet
    // (the chosen ones in order, unknown ids skipped; a two-way analysis takes its three columns
    // from the options), captions in the interface language and numbers formatted for publication.
    // None when the worksheet is missing, too few columns are left or the test gives no result.
    // Changes nothing.
    std::optional<std::vector<StatTable>> runStats(StatsKind kind, const Uuid& worksheetID,
                                                   const std::vector<Uuid>& columnIDs,
                                                   const StatsOptions& options) const;
    // ResultTables.cpp. A new worksheet "<sheetBase><n>" of the tables' cells, in the folder of the
    // worksheet `near`, as one undo step; in interactive use the report of the tables opens 0.35 s
    // later. Returns the new worksheet's UUID.
    Uuid publishTables(const std::vector<StatTable>& tables, const std::string& sheetBase,
                       const std::optional<Uuid>& near, const QString& title, bool interactive);
    // PageExport.cpp. The page that export and copy act on: the selected page layout, else the
    // active graph; none without either.
    std::optional<ExportPage> activeExportPage() const;
    // Writes the page in the format to the file the user picks (resolution for PNG and TIFF only);
    // "Export failed." 0.4 s later, with the reason on the next line: the page's size and the
    // format's limit it passes, what failed in drawing or encoding, or the system's reason when
    // writing failed. Nothing is written then, and the document is not touched.
    void exportGraph(ExportFormat format, double dpi);
    // Replaces the clipboard's contents with the page as PDF and as a 300 dpi PNG.
    void copyGraph();

    // ---- Batch processing (app/actions/BatchRun.cpp) ---------------------------------------------
    // Told before each file: its index, the number of files and the file's name.
    using BatchProgress = std::function<void(int index, int count, const QString& name)>;
    // Imports, processes, plots, exports and summarises every file of the configuration, all
    // filed under a new "Batch <date time>" folder, as one undo step; returns the log, one line per
    // event. Yields to the event loop between columns; `cancelled` answering true stops the run
    // before the next column, keeping what was done and its summary.
    QString runBatch(const BatchConfig& config, const BatchProgress& progress = {},
                     const std::function<bool()>& cancelled = {});
    // Writes the graph as one page file, atomically; false, writing nothing, when the page gives
    // no data or the write fails. Shows nothing; on failure `why` (if given) receives the reason:
    // in the interface language when the page gives no data (its size and the format's limit, the
    // drawing library's words), else the system's description of what failed.
    bool exportGraphFile(const Graph& graph, const QUrl& url, ExportFormat format, double dpi, QString* why = nullptr);
    // While held, the undo step the current writes go into stays open across turns of the event
    // loop; the last release lets it close at the end of the turn.
    void holdUndoGroup();
    void releaseUndoGroup();

    // ---- Derived worksheets and graphs (app/actions) -------------------------------------------
    // Histograms.cpp. The column's finite numbers binned into a new "Histogram" worksheet whose
    // notes summarise them, drawn as touching bars on a new graph, with the fitted distribution's
    // curve unless `distribution` is none; both land in the active folder, one undo step. Fewer
    // than two numbers: "Not enough data points." at once and nothing else.
    void makeHistogram(const Uuid& worksheetID, const Uuid& columnID, std::optional<std::int64_t> bins,
                       Histogram::Distribution distribution);
    // XYZMatrix.cpp. The rows the three columns share gridded into a new "Matrix" worksheet in the
    // source's folder, with `plot` also drawn at once (heat map: the Y and colour-bar titles and 10
    // contour levels). The matrix's id; none when a column is missing or the grid is empty ("Not
    // enough data points." 0.4 s later).
    std::optional<Uuid> xyzToMatrix(const Uuid& worksheetID, const Uuid& xColumnID, const Uuid& yColumnID,
                                    const Uuid& zColumnID, Gridding method, std::int64_t nx, std::int64_t ny,
                                    std::optional<PlotKind> plot);
    // StackedPanels.cpp. One graph per column (at most six, top first) with the default template,
    // its palette colour and no legend, on a new one-column "Stack" layout with a shared X range,
    // selected; one undo step.
    void makeStackedPanels(const Uuid& worksheetID, const std::vector<Uuid>& yColumnIDs, PlotKind kind);
    // GlobalFitRuns.cpp. One model fitted to the sources' data sets at once; a "GlobalFit" worksheet
    // of the curves on one 400-point grid and a graph of data and curves; the report 0.35 s later in
    // interactive use. None when the fit fails (shown, or left in lastAnalysisError).
    std::optional<GlobalFitResult> runGlobalFit(const std::vector<DataSource>& sources,
                                                const CustomFitFunction& function,
                                                const std::set<std::string>& shared, bool interactive);
    // SurfaceFitRuns.cpp. z = f(x, y) fitted to three columns: fitted and residual columns in the
    // worksheet, a 40 x 40 "SurfaceFit" matrix and a 3D graph; the report 0.35 s later in
    // interactive use. None when a column is missing or the fit fails.
    std::optional<SurfaceFitResult> runSurfaceFit(const Uuid& worksheetID, const Uuid& xColumnID,
                                                  const Uuid& yColumnID, const Uuid& zColumnID,
                                                  const SurfaceFunction& function, bool interactive);

    // ---- Properties -----------------------------------------------------------------------------
    const std::optional<SidebarItem>& selection() const { return selection_; }
    const std::vector<Uuid>& selectedColumnIDs() const { return selectedColumnIDs_; }
    const GraphTarget& graphTarget() const { return graphTarget_; }
    const std::optional<Uuid>& lastGraphID() const { return lastGraphID_; }
    const std::optional<QUrl>& fileURL() const { return fileURL_; }
    bool isDirty() const { return isDirty_; }
    AppLanguage language() const { return language_; }
    bool showInspector() const { return showInspector_; }
    const std::optional<PlotRequest>& plotRequest() const { return plotRequest_; }
    bool showHistogram() const { return showHistogram_; }
    bool showSetColumnValues() const { return showSetColumnValues_; }
    const std::optional<AnalysisOp>& analysisRequest() const { return analysisRequest_; }
    bool showExport() const { return showExport_; }
    const std::optional<FitReport>& fitReport() const { return fitReport_; }
    const std::optional<QString>& message() const { return message_; }
    const std::optional<std::int64_t>& selectedLayoutCell() const { return selectedLayoutCell_; }
    const std::optional<QString>& helpAnchor() const { return helpAnchor_; }
    std::int64_t helpAnchorRequest() const { return helpAnchorRequest_; }
    FitModelKind lastFitModel() const { return lastFitModel_; }
    const std::optional<std::string>& lastCustomFunctionID() const { return lastCustomFunctionID_; }
    const std::optional<QString>& lastAnalysisError() const { return lastAnalysisError_; }
    const std::optional<Uuid>& activeFolderID() const { return activeFolderID_; }
    const std::optional<Graph>& copiedFormat() const { return copiedFormat_; }
    bool showNonlinearFit() const { return showNonlinearFit_; }
    bool showTemplateManager() const { return showTemplateManager_; }
    bool showBatch() const { return showBatch_; }
    bool saveTemplateRequest() const { return saveTemplateRequest_; }
    const QString& scriptText() const { return scriptText_; }
    const QString& scriptOutput() const { return scriptOutput_; }
    std::int64_t scriptRunRequest() const { return scriptRunRequest_; }
    std::int64_t scriptRunHandled() const { return scriptRunHandled_; }
    GraphTool graphTool() const { return graphTool_; }
    const std::optional<RangeSelection>& rangeSelection() const { return rangeSelection_; }
    const std::vector<double>& baselineAnchors() const { return baselineAnchors_; }
    const std::optional<Uuid>& anchorGraphID() const { return anchorGraphID_; }
    const std::optional<AnalysisPreset>& analysisPreset() const { return analysisPreset_; }
    const std::optional<StatsKind>& statsRequest() const { return statsRequest_; }
    bool showGlobalFit() const { return showGlobalFit_; }
    bool showCompareModels() const { return showCompareModels_; }
    bool showSurfaceFit() const { return showSurfaceFit_; }
    bool showSortFilter() const { return showSortFilter_; }
    bool showMatrix() const { return showMatrix_; }
    bool showStacked() const { return showStacked_; }
    const std::optional<ReportItem>& report() const { return report_; }

    void setSelection(std::optional<SidebarItem> value);
    void setSelectedColumnIDs(std::vector<Uuid> value);
    void setGraphTarget(GraphTarget value);
    void setLastGraphID(std::optional<Uuid> value);
    void setFileURL(std::optional<QUrl> value);
    void setIsDirty(bool value);
    void setLanguage(AppLanguage value);
    void setShowInspector(bool value);
    void setPlotRequest(std::optional<PlotRequest> value);
    void setShowHistogram(bool value);
    void setShowSetColumnValues(bool value);
    void setAnalysisRequest(std::optional<AnalysisOp> value);
    void setShowExport(bool value);
    void setFitReport(std::optional<FitReport> value);
    void setMessage(std::optional<QString> value);
    void setSelectedLayoutCell(std::optional<std::int64_t> value);
    void setHelpAnchor(std::optional<QString> value);
    void setHelpAnchorRequest(std::int64_t value);
    void setLastFitModel(FitModelKind value);
    void setLastCustomFunctionID(std::optional<std::string> value);
    void setLastAnalysisError(std::optional<QString> value);
    void setActiveFolderID(std::optional<Uuid> value);
    void setCopiedFormat(std::optional<Graph> value);
    void setShowNonlinearFit(bool value);
    void setShowTemplateManager(bool value);
    void setShowBatch(bool value);
    void setSaveTemplateRequest(bool value);
    void setScriptText(QString value);
    void setScriptOutput(QString value);
    void setScriptRunRequest(std::int64_t value);
    void setScriptRunHandled(std::int64_t value);
    // Adds to the end of the script output without copying what is there (a script may print a
    // hundred thousand lines); an empty text changes nothing.
    void appendScriptOutput(const QString& text);
    void setGraphTool(GraphTool value);
    void setRangeSelection(std::optional<RangeSelection> value);
    void setBaselineAnchors(std::vector<double> value);
    void setAnchorGraphID(std::optional<Uuid> value);
    void setAnalysisPreset(std::optional<AnalysisPreset> value);
    void setStatsRequest(std::optional<StatsKind> value);
    void setShowGlobalFit(bool value);
    void setShowCompareModels(bool value);
    void setShowSurfaceFit(bool value);
    void setShowSortFilter(bool value);
    void setShowMatrix(bool value);
    void setShowStacked(bool value);
    void setReport(std::optional<ReportItem> value);

signals:
    void projectChanged();
    void selectionDidChange();
    void selectedColumnIDsChanged();
    void graphTargetChanged();
    void lastGraphIDChanged();
    void fileURLChanged();
    void isDirtyChanged();
    void languageChanged();
    void showInspectorChanged();
    void plotRequestChanged();
    void showHistogramChanged();
    void showSetColumnValuesChanged();
    void analysisRequestChanged();
    void showExportChanged();
    void fitReportChanged();
    void messageChanged();
    void selectedLayoutCellChanged();
    void helpAnchorChanged();
    void helpAnchorRequestChanged();
    void lastFitModelChanged();
    void lastCustomFunctionIDChanged();
    void activeFolderIDChanged();
    void copiedFormatChanged();
    void showNonlinearFitChanged();
    void showTemplateManagerChanged();
    void showBatchChanged();
    void saveTemplateRequestChanged();
    void scriptTextChanged();
    void scriptOutputChanged();
    void scriptRunRequestChanged();
    void scriptRunHandledChanged();
    void graphToolChanged();
    void rangeSelectionChanged();
    void baselineAnchorsChanged();
    void anchorGraphIDChanged();
    void analysisPresetChanged();
    void statsRequestChanged();
    void showGlobalFitChanged();
    void showCompareModelsChanged();
    void showSurfaceFitChanged();
    void showSortFilterChanged();
    void showMatrixChanged();
    void showStackedChanged();
    void reportChanged();
    void canUndoChanged();
    void canRedoChanged();
    // The titles of the steps undo and redo would take, or the note that steps were let go.
    void undoTitlesChanged();

private:
    // Stores a tracked value and signals only a real change.
    template <class T>
    void assign(T& field, T value, void (AppState::*changed)()) {
        if (field == value) return;
        field = std::move(value);
        emit(this->*changed)();
    }
    // Stores a request value and signals every write.
    template <class T>
    void announce(T& field, T value, void (AppState::*changed)()) {
        field = std::move(value);
        emit(this->*changed)();
    }

    // After every write of the document: the undo hook, then the signal.
    void projectWritten(const Project& old);
    // Records the write in the undo history (a new step or part of the open one), then
    // post-processes it. Writes that change nothing, and restoring writes, are ignored.
    void projectDidChange(const Project& old);
    // Files new items into the active folder and brings automatic formulas and analyses up to
    // date; both in one further write that joins the edit's undo step.
    void postProcess(const Project& old);
    // Takes back every write of the current turn after the user cancelled its recalculation: the
    // undo history at once; the document and the selection as before the turn once the turn ends,
    // the action's later writes being neither recorded nor announced meanwhile.
    void takeBackTurn(const Project& old);
    // Once a turn of the event loop is over: its undo step closes, and a taken-back turn ends.
    void endTurn();
    void step(UndoHistory::Direction direction);
    void restore(UndoSnapshot snapshot);
    void refreshUndoFlags();
    // Forgets the whole history and makes the current state the saved one.
    void resetUndoHistory();
    // Passes the command to a focused editable text editor that can take it; false when none can.
    static bool textEditorTakes(UndoHistory::Direction direction);
    // Writes one item of an editing binding, tagged with its key, and marks the document dirty.
    template <class Change>
    void writeBoundItem(const std::string& key, Change&& change);

    void setCanUndo(bool value) { assign(canUndo_, value, &AppState::canUndoChanged); }
    void setCanRedo(bool value) { assign(canRedo_, value, &AppState::canRedoChanged); }

    // Stored state, in the order of the application's design.
    Project project_;
    std::optional<SidebarItem> selection_;
    std::vector<Uuid> selectedColumnIDs_;
    GraphTarget graphTarget_ = target::Page{};
    std::optional<Uuid> lastGraphID_;
    std::optional<QUrl> fileURL_;
    bool isDirty_ = false;
    AppLanguage language_ = AppLanguage::stored();
    bool showInspector_ = true;
    std::optional<PlotRequest> plotRequest_;
    bool showHistogram_ = false;
    bool showSetColumnValues_ = false;
    std::optional<AnalysisOp> analysisRequest_;
    bool showExport_ = false;
    std::optional<FitReport> fitReport_;
    std::optional<QString> message_;
    std::optional<std::int64_t> selectedLayoutCell_;
    std::optional<QString> helpAnchor_;
    std::int64_t helpAnchorRequest_ = 0;
    FitModelKind lastFitModel_ = FitModelKind::gaussian;
    std::optional<std::string> lastCustomFunctionID_;
    std::optional<QString> lastAnalysisError_;
    std::optional<Uuid> activeFolderID_;
    FitFunctionLibrary fitLibrary_;  // reads "FitFunctions.json"; a file it cannot read gives no functions
    TemplateLibrary templates_;
    std::optional<Graph> copiedFormat_;
    bool showNonlinearFit_ = false;
    bool showTemplateManager_ = false;
    bool showBatch_ = false;
    bool saveTemplateRequest_ = false;
    QString scriptText_;
    QString scriptOutput_;
    std::int64_t scriptRunRequest_ = 0;
    std::int64_t scriptRunHandled_ = 0;
    GraphTool graphTool_ = GraphTool::pointer;
    std::optional<RangeSelection> rangeSelection_;
    std::vector<double> baselineAnchors_;
    std::optional<Uuid> anchorGraphID_;
    std::optional<AnalysisPreset> analysisPreset_;
    std::optional<StatsKind> statsRequest_;
    bool showGlobalFit_ = false;
    bool showCompareModels_ = false;
    bool showSurfaceFit_ = false;
    bool showSortFilter_ = false;
    bool showMatrix_ = false;
    bool showStacked_ = false;
    std::optional<ReportItem> report_;
    // The undo history: its two stacks, the turn group, the merge run and the version numbers.
    UndoHistory history_;
    bool canUndo_ = false;
    bool canRedo_ = false;
    bool isRestoring_ = false;
    bool isPostProcessing_ = false;
    // From a taken-back turn to its end: the document and selection it ends with.
    std::optional<UndoSnapshot> takenBack_;
    std::optional<std::string> pendingCoalesceKey_;
    std::string pendingCommandName_;
    // What the Edit menu last showed of the history: the next undo's and redo's titles, and
    // whether steps were let go to keep the memory budget.
    std::string undoTitle_, redoTitle_;
    bool undoStepsDropped_ = false;
    Clock clock_ = &Date::now;
    // Asks the document actions' questions (discard, file dialogs), reads the clipboard, beeps.
    std::unique_ptr<Prompter> prompter_ = Prompter::standard();
};

}  // namespace lumetrax
