// The offered worksheets and columns, their labels and the opening worksheet.
#include "app/dialogs/statistics/WorksheetChoices.hpp"

#include <algorithm>

#include "app/state/AppState.hpp"
#include "core/model/Project.hpp"
#include "core/model/RichText.hpp"

namespace lumetrax::WorksheetChoices {

namespace {

// Filters a project's worksheets and columns down to what a dialog can use, and builds their row
// labels. The pointers returned lead into the project's own containers, so a caller that must
// remember a choice across project changes should keep the id and look it up again through
// offeredWorksheet. tickLabel and pickerLabel share rowLabel and differ only in the text they pass
// as its second part.
QString rowLabel(const Column& column, const std::string& second) {
    return QString::fromStdString(column.shortName) + QStringLiteral("  ") +
           QString::fromStdString(RichText::plain(second));
}

}  // namespace

std::vector<const Worksheet*> offeredWorksheets(const Project& project) {
    std::vector<const Worksheet*> out;
    out.reserve(project.worksheets.size());
    for (const Worksheet& sheet : project.worksheets)
        if (!sheet.isEmpty()) out.push_back(&sheet);
    return out;
}

const Worksheet* offeredWorksheet(const Project& project, const std::optional<Uuid>& id) {
    if (!id) return nullptr;
    const Worksheet* sheet = project.worksheet(*id);
    return sheet && !sheet->isEmpty() ? sheet : nullptr;
}

std::optional<Uuid> openingWorksheet(const AppState& state) {
    // Any other kind of selection, or none, falls through to the loop. A selected worksheet is
    // returned without the isEmpty test, so offeredWorksheet may give null for the id returned
    // here.
    if (const auto& selection = state.selection())
        if (const auto* sheet = std::get_if<sidebar::Worksheet>(&*selection)) return sheet->id;
    for (const Worksheet& sheet : state.project().worksheets)
        if (!sheet.isEmpty()) return sheet.id;
    return std::nullopt;
}

bool isNumeric(const Column& column) {
    // An empty cell is an optional without a value, so {none, 2.5, none} counts as numeric while a
    // column without cells does not.
    return std::any_of(column.values.begin(), column.values.end(), [](const auto& v) { return v.has_value(); });
}

std::vector<const Column*> numericColumns(const Worksheet& sheet) {
    std::vector<const Column*> out;
    for (const Column& column : sheet.columns)
        if (isNumeric(column)) out.push_back(&column);
    return out;
}

QString tickLabel(const Column& column) {
    return rowLabel(column, column.legendText());
}

QString pickerLabel(const Column& column) {
    return rowLabel(column, column.displayName());
}

}  // namespace lumetrax::WorksheetChoices
