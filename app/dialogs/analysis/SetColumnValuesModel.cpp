// The set column values sheet's choices, their set-up, the presets and the "OK" action.
#include "app/dialogs/analysis/SetColumnValuesModel.hpp"

#include "app/dialogs/statistics/WorksheetChoices.hpp"
#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"
#include "core/model/FormulaPreset.hpp"

namespace lumetrax {

namespace {

// Holds the choices for filling a worksheet column from a formula and runs the fill. setup() picks
// the worksheet and the two column names that presets refer to; applyPreset() then writes a
// formula with those names into the fields. apply() hands the fields to the state and looks at the
// result: a failure becomes the error text, a cancelled fill changes nothing here, and otherwise
// the sheet is closed and the worksheet selected. The lists are read from the project at each
// call.
QString shortNameOf(const Worksheet& sheet, std::size_t index, const QString& otherwise) {
    return index < sheet.columns.size() ? QString::fromStdString(sheet.columns[index].shortName) : otherwise;
}

// The first match in column order wins. No match gives no index, and setup() then falls back to a
// fixed position.
std::optional<std::size_t> firstOfRole(const Worksheet& sheet, ColumnRole role) {
    for (std::size_t i = 0; i < sheet.columns.size(); ++i)
        if (sheet.columns[i].role == role) return i;
    return std::nullopt;
}

}  // namespace

SetColumnValuesModel::SetColumnValuesModel(AppState& state) : state_(state) {}

void SetColumnValuesModel::setup() {
    worksheetID_ = WorksheetChoices::openingWorksheet(state_);
    // Any worksheet, empty ones included: the navigator may have chosen one.
    const Worksheet* sheet = worksheetID_ ? state_.project().worksheet(*worksheetID_) : nullptr;
    if (!sheet) return;
    const auto x = firstOfRole(*sheet, ColumnRole::x);
    // Without an X column the first column's name is used, and "A" when there are no columns at
    // all.
    presetX_ = shortNameOf(*sheet, x.value_or(0), QStringLiteral("A"));
    const auto y = firstOfRole(*sheet, ColumnRole::y);
    // The fallback is the second column. In a worksheet with a single column that is not Y, index
    // 1 is out of range and the name becomes "B".
    presetY_ = shortNameOf(*sheet, y.value_or(1), QStringLiteral("B"));
}

void SetColumnValuesModel::applyPreset(const FormulaPreset& preset) {
    // Overwrites the formula, long name and units, including text already typed. The target column
    // and the automatic setting keep their values.
    formula_ = QString::fromStdString(preset.formula(presetX_.toStdString(), presetY_.toStdString()));
    longName_ = QString::fromStdString(preset.longName);
    units_ = QString::fromStdString(preset.units);
}

const Worksheet* SetColumnValuesModel::selectedWorksheet() const {
    return WorksheetChoices::offeredWorksheet(state_.project(), worksheetID_);
}

std::vector<SetColumnValuesModel::TargetEntry> SetColumnValuesModel::targetEntries() const {
    // The first entry has no id and stands for a new column; the others name existing columns as
    // targets.
    std::vector<TargetEntry> entries{
        {std::nullopt, L10n::text(QStringLiteral("New column"), state_.language().resolved())}};
    if (const Worksheet* sheet = selectedWorksheet())
        for (const Column& column : sheet->columns)
            entries.push_back({column.id, WorksheetChoices::pickerLabel(column)});
    return entries;
}

std::vector<QString> SetColumnValuesModel::presetColumns() const {
    std::vector<QString> names;
    if (const Worksheet* sheet = selectedWorksheet())
        for (const Column& column : sheet->columns) names.push_back(QString::fromStdString(column.shortName));
    return names;
}

bool SetColumnValuesModel::canApply() const {
    if (!worksheetID_) return false;
    // One character other than a space or tab is enough: " A*2" can be applied, while two spaces
    // and a tab cannot. The formula itself is not checked until apply().
    for (const QChar c : formula_)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return true;
    return false;
}

bool SetColumnValuesModel::apply(const std::function<void()>& close) {
    if (!worksheetID_) return false;
    const Uuid sheetID = *worksheetID_;
    // The text goes as typed: blanks around a formula are the formula's business.
    const FormulaResult result =
        state_.setColumnValues(sheetID, target_, formula_, longName_, units_, ColumnRole::y, auto_);
    // The user cancelled a long fill: nothing changed, the sheet stays as it was.
    if (std::holds_alternative<formula_result::Cancelled>(result)) return false;
    if (const auto* failure = std::get_if<formula_result::Failure>(&result)) {
        // The looked-up lead text and the message from the failure are joined by one blank.
        // Returning false without calling close keeps the sheet open with this text.
        error_ = L10n::text(QStringLiteral("The formula has an error:"), state_.language().resolved()) +
                 QLatin1Char(' ') + failure->message;
        return false;
    }
    if (close) close();
    // Selects the worksheet that was filled, by the id copied at the start.
    state_.setSelection(sidebar::Worksheet{sheetID});
    return true;
}

}  // namespace lumetrax
