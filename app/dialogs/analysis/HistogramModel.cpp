// The histogram sheet's choices, their start values, the worksheet change rule and "Plot".
#include "app/dialogs/analysis/HistogramModel.hpp"

#include <algorithm>

#include "app/dialogs/statistics/WorksheetChoices.hpp"
#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// Keeps the worksheet and column chosen for a histogram, finds start values for them and hands the
// choices to an action. setup() comes first: until it has run, setWorksheetID() only stores the id
// and leaves the column alone. Both fall back on the first filled Y column but differ in what they
// take after that. The choices are kept as ids and looked up in the project when needed.
std::optional<Uuid> firstFilledY(const Worksheet& sheet) {
    for (const Column& column : sheet.columns)
        if (column.role == ColumnRole::y && !column.isEmpty()) return column.id;
    return std::nullopt;
}

}  // namespace

HistogramModel::Actions HistogramModel::Actions::standard() {
    Actions actions;
    actions.makeHistogram = [](AppState& state, const Uuid& worksheetID, const Uuid& columnID,
                               std::optional<std::int64_t> bins, Histogram::Distribution distribution) {
        state.makeHistogram(worksheetID, columnID, bins, distribution);
    };
    return actions;
}

HistogramModel::HistogramModel(AppState& state, Actions actions) : state_(state), actions_(std::move(actions)) {}

void HistogramModel::setup() {
    // From none: the change rule is not run for the first worksheet.
    worksheetID_ = WorksheetChoices::openingWorksheet(state_);
    // Set before the early returns, so the change rule also works after an opening without a
    // worksheet.
    setUp_ = true;
    const Worksheet* sheet = worksheetID_ ? state_.project().worksheet(*worksheetID_) : nullptr;
    if (!sheet) return;
    for (const Uuid& id : state_.selectedColumnIDs()) {
        if (sheet->column(id)) {
            columnID_ = id;
            return;
        }
    }
    // Assigns and tests in one step. If the loop below finds nothing either, the column stays
    // unset and canPlot() is false.
    if ((columnID_ = firstFilledY(*sheet))) return;
    for (const Column& column : sheet->columns) {
        if (!column.isEmpty()) {
            columnID_ = column.id;
            return;
        }
    }
}

void HistogramModel::setWorksheetID(std::optional<Uuid> id) {
    const bool changed = id != worksheetID_;
    worksheetID_ = std::move(id);
    // Choosing the same worksheet again, or none, leaves the column as it is.
    if (!changed || !setUp_ || !worksheetID_) return;
    const Worksheet* sheet = state_.project().worksheet(*worksheetID_);
    if (!sheet) return;
    if (columnID_ && sheet->column(*columnID_)) return;
    if ((columnID_ = firstFilledY(*sheet))) return;
    // Unlike the set-up, an empty first column is taken here.
    columnID_ = sheet->columns.empty() ? std::nullopt : std::optional<Uuid>(sheet->columns.front().id);
}

void HistogramModel::setBins(std::int64_t count) {
    // A count of 1 becomes 2, and 500 becomes 200.
    bins_ = std::clamp(count, minBins, maxBins);
}

const Worksheet* HistogramModel::selectedWorksheet() const {
    return WorksheetChoices::offeredWorksheet(state_.project(), worksheetID_);
}

std::vector<HistogramModel::ColumnEntry> HistogramModel::listedColumns() const {
    std::vector<ColumnEntry> entries;
    if (const Worksheet* sheet = selectedWorksheet())
        for (const Column& column : sheet->columns)
            if (!column.isEmpty()) entries.push_back({column.id, WorksheetChoices::pickerLabel(column)});
    return entries;
}

QString HistogramModel::binsLabel() const {
    return L10n::text(QStringLiteral("Bins"), state_.language().resolved()) + QStringLiteral(": ") +
           QString::number(bins_);
}

bool HistogramModel::plot(const std::function<void()>& close) {
    if (!worksheetID_ || !columnID_) return false;
    // The choices are copied before close() runs, so nothing that closing does to them reaches the
    // action.
    const Uuid sheetID = *worksheetID_;
    const Uuid columnID = *columnID_;
    const std::optional<std::int64_t> count = autoBins_ ? std::nullopt : std::optional<std::int64_t>(bins_);
    const Histogram::Distribution distribution = distribution_;
    // The sheet goes first, so that a message of the action shows with the sheet gone.
    if (close) close();
    if (actions_.makeHistogram) actions_.makeHistogram(state_, sheetID, columnID, count, distribution);
    // Tells that the choices were complete and the sheet was told to close; the action reports no
    // result of its own.
    return true;
}

}  // namespace lumetrax
