// The sort and filter sheet's choices, their start values and its actions.
#include "app/dialogs/worksheet/SortFilterModel.hpp"

#include "app/dialogs/statistics/WorksheetChoices.hpp"
#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// Holds the sort and filter sheet's choices and turns them into row actions on the application
// state. Worksheet and column are kept as ids, and the worksheet is looked up in the project at
// each use, so no pointer into the project is held between calls. Extract and mask share one
// runner, which keeps the error and tells whether the sheet may close.
SortFilterModel::SortFilterModel(AppState& state) : state_(state) {}

QString SortFilterModel::text(const QString& key) const {
    return L10n::text(key, state_.language().resolved());
}

void SortFilterModel::preselect() {
    worksheetID_ = WorksheetChoices::openingWorksheet(state_);
    column_.reset();
    // A column selected in the grid is taken as it is; canMask() tests whether it lies in the
    // chosen worksheet.
    if (!state_.selectedColumnIDs().empty()) {
        column_ = state_.selectedColumnIDs().front();
    } else if (const Worksheet* sheet = worksheet(); sheet && !sheet->columns.empty()) {
        column_ = sheet->columns.front().id;
    }
}

const Worksheet* SortFilterModel::worksheet() const {
    return worksheetID_ ? state_.project().worksheet(*worksheetID_) : nullptr;
}

std::vector<SortFilterModel::Entry> SortFilterModel::columnEntries() const {
    std::vector<Entry> out;
    if (const Worksheet* sheet = worksheet())
        for (const Column& column : sheet->columns) out.push_back({column.id, WorksheetChoices::pickerLabel(column)});
    return out;
}

bool SortFilterModel::hasCondition() const {
    // One character other than a blank or tab is enough: " i" counts as a condition, " \t"
    // doesn't.
    for (QChar c : condition_)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return true;
    return false;
}

bool SortFilterModel::canMask() const {
    if (!hasCondition() || !column_) return false;
    const Worksheet* sheet = worksheet();
    return sheet && sheet->columnIndex(*column_).has_value();
}

void SortFilterModel::sort(bool ascending) {
    if (!worksheetID_ || !column_) return;
    state_.sortWorksheet(*worksheetID_, *column_, ascending);
}

bool SortFilterModel::extract() {
    const QString condition = condition_;  // as typed, blanks included
    return run([&](const Uuid& id) { return state_.extractRows(id, condition); });
}

bool SortFilterModel::mask(bool unmask) {
    // The buttons are disabled then; a call all the same changes nothing and keeps the sheet open.
    if (!canMask()) return false;
    const Uuid columnID = *column_;
    const QString condition = condition_;
    return run([&](const Uuid& id) { return state_.maskRows(id, columnID, condition, unmask); });
}

bool SortFilterModel::run(const std::function<std::optional<QString>(const Uuid&)>& action) {
    // Without a worksheet nothing runs, and an earlier error stays as it was.
    if (!worksheetID_) return false;
    // An action answers with a message on failure and with nothing on success, so a success also
    // clears the error of an earlier try.
    if (const std::optional<QString> message = action(*worksheetID_))
        error_ = text(QStringLiteral("The formula has an error:")) + QLatin1Char(' ') + *message;
    else
        error_.reset();
    return !error_.has_value();
}

}  // namespace lumetrax
