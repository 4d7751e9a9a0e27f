// The stacked-panels sheet's choices, their start values and "Plot".
#include "app/dialogs/worksheet/StackedModel.hpp"

#include "app/dialogs/statistics/WorksheetChoices.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// Keeps the worksheet, columns and plot kind for stacked panels, proposes start values from the
// project, and hands the choices to the application state once the sheet closes.
StackedModel::StackedModel(AppState& state) : state_(state) {}

void StackedModel::preselect() {
    worksheetID_ = WorksheetChoices::openingWorksheet(state_);
    chosen_.clear();
    const Worksheet* sheet = worksheetID_ ? state_.project().worksheet(*worksheetID_) : nullptr;
    if (!sheet) return;
    for (const Column& column : sheet->columns)
        if (column.role == ColumnRole::y && !column.isEmpty()) chosen_.push_back(column.id);
}

bool StackedModel::canPlot() const {
    // One column isn't enough; two make the smallest stack.
    return worksheetID_.has_value() && chosen_.size() >= 2;
}

void StackedModel::plot(const std::function<void()>& close) {
    if (!canPlot()) return;
    // Copied before close() runs, so the panels use the choices as they stood at the click.
    const Uuid sheet = *worksheetID_;
    const std::vector<Uuid> columns = chosen_;
    const PlotKind kind = kind_;
    close();
    state_.makeStackedPanels(sheet, columns, kind);
}

}  // namespace lumetrax
