// The plot set-up sheet's choices, their start values and the "Plot" action.
#include "app/dialogs/analysis/PlotSetupModel.hpp"

#include <map>

#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// Holds the choices for one plot request and turns them into plots. setup() takes over the
// request, finds a worksheet and checks columns; the setters then change those choices, while the
// list methods read the project anew at each call. plot() copies the choices, has the sheet
// closed, asks the state to make the plots, and compares the graphs before and after to decide
// whether a template is applied. Worksheets, columns and templates are remembered by id, so one
// that has since gone is found missing at the next lookup. Until a worksheet is set, plot()
// returns false.
QString nameOrShort(const Column& column) {
    return QString::fromStdString(column.displayName());
}

// Null for no id, for an id the project does not know and for a worksheet without data. Callers
// therefore need one null check, and a worksheet emptied or removed while the sheet is open stops
// counting as selected. The pointer leads into the project, so fetch it again rather than keep it
// across a change.
const Worksheet* candidate(const Project& project, const std::optional<Uuid>& id) {
    if (!id) return nullptr;
    const Worksheet* sheet = project.worksheet(*id);
    return sheet && !sheet->isEmpty() ? sheet : nullptr;
}

// The plots each graph holds, by id: what tells afterwards which graph received new plots.
std::map<Uuid, std::set<Uuid>> plotsByGraph(const Project& project) {
    std::map<Uuid, std::set<Uuid>> snapshot;
    for (const Graph& graph : project.graphs) {
        // The index operator makes an entry even for a graph without plots. plot() relies on that:
        // an empty set means the graph existed already, a missing entry means it is new.
        std::set<Uuid>& plots = snapshot[graph.id];
        for (const PlotSpec& plot : graph.plots) plots.insert(plot.id);
    }
    return snapshot;
}

}  // namespace

PlotSetupModel::PlotSetupModel(AppState& state, PlotRequest request) : state_(state), request_(std::move(request)) {}

QString PlotSetupModel::text(const QString& key) const {
    return L10n::text(key, state_.language().resolved());
}

void PlotSetupModel::setup() {
    kind_ = request_.kind;
    doubleY_ = request_.doubleY;

    const Project& project = state_.project();
    std::optional<Uuid> sheetID;
    if (const auto& selection = state_.selection()) {
        // A selection of another kind, or of a worksheet without data, leaves sheetID unset, and
        // the first candidate is taken below. With no candidate either, nothing is chosen and
        // nothing is checked.
        if (const auto* sheet = std::get_if<sidebar::Worksheet>(&*selection))
            if (candidate(project, sheet->id)) sheetID = sheet->id;
    }
    if (!sheetID) {
        const std::vector<WorksheetEntry> all = candidates();
        if (!all.empty()) sheetID = all.front().id;
    }
    // From none: the change rule does not run here; preselect() runs once, below.
    worksheetID_ = sheetID;
    preselect();

    // Listed columns selected in the grid take the place of the preselection. An empty Y column
    // is not listed, so the user could neither see nor untick it: selected, it counts as a
    // selected X or error column does, and would otherwise reach the plots (a bubble chart taking
    // its sizes from it, a blank graph).
    if (const Worksheet* sheet = selectedWorksheet()) {
        std::set<Uuid> taken;
        for (const Uuid& id : state_.selectedColumnIDs()) {
            // The lookup goes through the chosen worksheet, so a selected id that it does not find
            // there is skipped.
            const Column* column = sheet->column(id);
            if (column && column->role == ColumnRole::y && !column->isEmpty()) taken.insert(id);
        }
        // The selection replaces the checks and is not added to them. With B, C and D preselected
        // and C selected in the grid, C alone stays checked. With just an X column selected, taken
        // is empty and B, C and D stay.
        if (!taken.empty()) chosen_ = std::move(taken);
    }
}

void PlotSetupModel::preselect() {
    // Cleared before the worksheet is looked up, so a missing worksheet leaves no checks from the
    // previous one and canPlot() turns false.
    chosen_.clear();
    const Worksheet* sheet = worksheetID_ ? state_.project().worksheet(*worksheetID_) : nullptr;
    if (!sheet) return;
    for (const Column& column : sheet->columns)
        if (column.role == ColumnRole::y && !column.isEmpty()) chosen_.insert(column.id);
}

void PlotSetupModel::setWorksheetID(std::optional<Uuid> id) {
    // Picking the same worksheet again must not reach preselect(), which would throw away the
    // user's ticks.
    if (id == worksheetID_) return;
    // Read before the assignment, which overwrites the old state. A change to no worksheet also
    // runs preselect(), and that clears the checks.
    const bool wasSet = worksheetID_.has_value();
    worksheetID_ = std::move(id);
    if (wasSet) preselect();
}

void PlotSetupModel::setChecked(const Uuid& columnID, bool on) {
    if (on)
        chosen_.insert(columnID);
    else
        chosen_.erase(columnID);
}

std::vector<PlotSetupModel::WorksheetEntry> PlotSetupModel::candidates() const {
    std::vector<WorksheetEntry> entries;
    for (const Worksheet& sheet : state_.project().worksheets)
        if (!sheet.isEmpty()) entries.push_back({sheet.id, QString::fromStdString(sheet.name)});
    return entries;
}

const Worksheet* PlotSetupModel::selectedWorksheet() const {
    return candidate(state_.project(), worksheetID_);
}

std::vector<PlotSetupModel::ColumnEntry> PlotSetupModel::listedColumns() const {
    std::vector<ColumnEntry> entries;
    const Worksheet* sheet = selectedWorksheet();
    if (!sheet) return entries;
    // Counted by index because xColumnIndex() is asked by the column's position in the worksheet.
    for (std::size_t i = 0; i < sheet->columns.size(); ++i) {
        const Column& column = sheet->columns[i];
        // The same test as in preselect() and setup(). Keep the three alike: a column checked
        // there but not listed here would be plotted without the user seeing it.
        if (column.role != ColumnRole::y || column.isEmpty()) continue;
        ColumnEntry entry{
            column.id, QString::fromStdString(column.shortName) + QStringLiteral("(Y)  ") + nameOrShort(column), {}};
        // For Y column B named "Signal" with X column A named "Time", the two lines read "B(Y)
        // Signal" and "X = A  Time". A column without an X column gets the looked-up row number
        // text instead.
        if (const auto x = sheet->xColumnIndex(i)) {
            const Column& xColumn = sheet->columns[*x];
            entry.xLine = QStringLiteral("X = ") + QString::fromStdString(xColumn.shortName) + QStringLiteral("  ") +
                          nameOrShort(xColumn);
        } else {
            entry.xLine = text(QStringLiteral("X = row number"));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool PlotSetupModel::offersAddToCurrent() const {
    return state_.activeGraphID().has_value();
}

bool PlotSetupModel::showsTemplatePicker() const {
    return !state_.templates().templates().empty() && !addToCurrent_;
}

std::vector<PlotSetupModel::TemplateEntry> PlotSetupModel::templateEntries() const {
    std::vector<TemplateEntry> entries;
    // The first entry stands for no explicit pick. When a default template is starred the label
    // names it, since plot() falls back to that template for a new graph that is not 3D.
    if (const auto starred = state_.templates().defaultTemplate())
        entries.push_back({std::nullopt, text(QStringLiteral("Default")) + QStringLiteral(" (") +
                                             QString::fromStdString(starred->name) + QStringLiteral(")")});
    else
        entries.push_back({std::nullopt, text(QStringLiteral("None"))});
    for (const GraphTemplate& t : state_.templates().templates())
        entries.push_back({t.id, QString::fromStdString(t.name)});
    return entries;
}

int PlotSetupModel::formHeight() const {
    // With an active graph and at least one template the height is 200 + 36 = 236; with neither it
    // is 165. The test is whether templates exist, not whether their picker shows, so ticking "Add
    // to the current graph" does not change the height.
    const int base = offersAddToCurrent() ? 200 : 165;
    return base + (state_.templates().templates().empty() ? 0 : 36);
}

bool PlotSetupModel::offersDoubleY(PlotKind kind) {
    switch (kind) {
        case PlotKind::line:
        case PlotKind::scatter:
        case PlotKind::lineSymbol:
        case PlotKind::column:
        case PlotKind::area:
        case PlotKind::stick:
        case PlotKind::step:
            return true;
        // A kind missing from this list gets the hint row instead of the toggle, so a new kind
        // needs a case either here or in hintKey(); in neither, its row is blank.
        default:
            return false;
    }
}

// The returned English text is also the key that hint() looks up, so rewording a hint here changes
// its key as well.
QString PlotSetupModel::hintKey(PlotKind kind) {
    switch (kind) {
        case PlotKind::stackedColumn:
            return QStringLiteral("Stacked columns: the checked Y columns are stacked on top of each other at each X.");
        case PlotKind::heatmap:
            return QStringLiteral("Heatmap: every checked Y column is one scan (one row of the map).");
        case PlotKind::box:
            return QStringLiteral("Box plot: one box per checked Y column (replicate measurements, batches).");
        case PlotKind::pie:
            return QStringLiteral("Pie chart: uses the first checked Y column; slice names come from a text X column.");
        case PlotKind::polar:
            return QStringLiteral("Polar plot: X is the angle in degrees, Y is the radius.");
        case PlotKind::ternary:
            return QStringLiteral(
                "Ternary plot: the X column and the first two checked Y columns are the three components; each "
                "row is normalised to 100 %.");
        case PlotKind::surface3D:
        case PlotKind::waterfall3D:
            return QStringLiteral(
                "3D surface / waterfall: every checked Y column is one scan; its position comes from the first "
                "number in the column's long name or comment (e.g. 300 K, 5 min).");
        case PlotKind::scatter3D:
            return QStringLiteral("3D scatter: the X column and the first two checked columns are X, Y and Z.");
        case PlotKind::bubble:
            return QStringLiteral(
                "Bubble chart: check columns in pairs — Y, then bubble size (area proportional to the value).");
        case PlotKind::violin:
            return QStringLiteral("Violin plot: one violin per checked column (kernel density, quartiles and median).");
        case PlotKind::radar:
            return QStringLiteral(
                "Radar chart: each checked column is one polygon; each row is one axis, named by a text X column.");
        case PlotKind::bar3D:
            return QStringLiteral(
                "3D bars: X column + several Y columns (a matrix), like the heatmap; each Y column is one row of "
                "bars.");
        default:
            return {};
    }
}

QString PlotSetupModel::hint() const {
    const QString key = hintKey(kind_);
    return key.isEmpty() ? QString() : text(key);
}

bool PlotSetupModel::plot(const std::function<void()>& close) {
    const Worksheet* sheet = selectedWorksheet();
    // Returns before close is called, so the sheet stays open when its worksheet has gone or holds
    // no data.
    if (!sheet) return false;
    // Worksheet order, whatever the order of ticking: kinds that read columns in pairs or take
    // the first two see them as the worksheet lists them.
    std::vector<Uuid> columnIDs;
    // Ticking D and then B still gives B, D. A checked id that is no longer in this worksheet
    // drops out here.
    for (const Column& column : sheet->columns)
        if (chosen_.count(column.id)) columnIDs.push_back(column.id);
    // From here to the call of close, the choices are copied into locals. The steps after it use
    // these and not the worksheet pointer, which leads into a project that the plot action is
    // about to change.
    const Uuid sheetID = sheet->id;
    const std::optional<Uuid> target = addToCurrent_ ? state_.activeGraphID() : std::nullopt;
    std::optional<GraphTemplate> picked;
    // A template removed since it was picked matches nothing, so picked stays empty and the plots
    // are treated as if none had been chosen.
    if (templateID_)
        for (const GraphTemplate& t : state_.templates().templates())
            if (t.id == *templateID_) picked = t;
    const PlotKind kind = kind_;
    const bool doubleY = doubleY_;
    const bool intoCurrent = addToCurrent_;

    if (close) close();

    // A template may have been picked before "Add to the current graph" was ticked. It is dropped
    // then, so the existing graph keeps its style.
    const std::optional<GraphTemplate> explicitTemplate = intoCurrent ? std::nullopt : picked;
    // Must be taken before the plots are made; afterwards old and new plots could no longer be
    // told apart.
    const std::map<Uuid, std::set<Uuid>> before = plotsByGraph(state_.project());
    // doubleY goes on unchanged, also for kinds that show no toggle for it.
    state_.makePlotsCore(sheetID, columnIDs, kind, doubleY, target);

    const std::optional<Uuid> graphID = state_.lastGraphID();
    // The result is true from here on even when no graph is found, because the sheet has been
    // closed and the plot action has run.
    if (!graphID) return true;
    const auto index = state_.project().graphIndex(*graphID);
    if (!index) return true;
    const auto old = before.find(*graphID);
    const bool isNew = old == before.end();
    // A refused set of columns leaves lastGraphID naming an older graph: that graph received
    // nothing and keeps its style, whatever template was picked.
    bool receivedPlots = isNew;
    // If the graph held p1 and now holds p1 and p2, p2 is not in the old set and the graph counts
    // as having received plots. If it still holds just p1, the method ends below without styling
    // it.
    if (!isNew)
        for (const PlotSpec& plot : state_.project().graphs[*index].plots)
            if (!old->second.count(plot.id)) receivedPlots = true;
    if (!receivedPlots) return true;

    std::optional<GraphTemplate> apply = explicitTemplate;
    // The starred default is a fallback for new graphs of kinds that are not 3D. An explicit pick
    // is not bound by this test and is applied to a 3D graph too.
    if (!apply && isNew && !is3D(kind)) apply = state_.templates().defaultTemplate();
    if (apply) state_.applyTemplate(*apply, *graphID, true);
    return true;
}

}  // namespace lumetrax
