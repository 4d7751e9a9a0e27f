// Whole-row operations on a worksheet from the sort-and-filter dialog and scripts: sorting by a
// column, extracting the rows where a condition holds into a new worksheet, and masking or
// unmasking them in one column. Condition errors come back as text for the caller to show.
#include <algorithm>
#include <iterator>
#include <utility>

#include "app/actions/MaskSets.hpp"
#include "app/state/AppState.hpp"
#include "app/state/NamedCommand.hpp"
#include "core/model/ColumnFormula.hpp"

namespace lumetrax {

void AppState::sortWorksheet(const Uuid& worksheetID, const Uuid& columnID, bool ascending) {
    const NamedCommand named(*this, "Sort and Filter…");
    const auto sheet = project_.worksheetIndex(worksheetID);
    if (!sheet) return;
    const auto column = project_.worksheets[*sheet].columnIndex(columnID);
    if (!column) return;
    Worksheet sorted = project_.worksheets[*sheet].sorted(static_cast<std::int64_t>(*column), ascending);
    updateProject([&](Project& p) { p.worksheets[*sheet] = std::move(sorted); });
    setIsDirty(true);
}

std::optional<QString> AppState::extractRows(const Uuid& worksheetID, const QString& condition) {
    const NamedCommand named(*this, "Sort and Filter…");
    const Worksheet* source = project_.worksheet(worksheetID);
    if (!source) return std::nullopt;
    const std::string name = project_.uniqueWorksheetName(source->name + "_");
    Worksheet extracted;
    try {
        extracted = source->filtered(condition.toStdString(), name);
    } catch (const ColumnFormula::ParseError& error) {
        return QString::fromStdString(error.description());
    }
    const Uuid id = extracted.id;
    updateProject([&](Project& p) { p.worksheets.push_back(std::move(extracted)); });
    setSelection(sidebar::Worksheet{id});
    setIsDirty(true);
    return std::nullopt;
}

std::optional<QString> AppState::maskRows(const Uuid& worksheetID, const Uuid& columnID, const QString& condition,
                                          bool unmask) {
    const NamedCommand named(*this, "Sort and Filter…");
    const auto sheet = project_.worksheetIndex(worksheetID);
    if (!sheet) return std::nullopt;
    const auto column = project_.worksheets[*sheet].columnIndex(columnID);
    if (!column) return std::nullopt;
    std::vector<std::int64_t> rows;  // ascending, each once
    try {
        rows = project_.worksheets[*sheet].rows(condition.toStdString());
    } catch (const ColumnFormula::ParseError& error) {
        return QString::fromStdString(error.description());
    }
    auto masked = MaskSets::changed(project_.worksheets[*sheet].columns[*column], rows, unmask);
    updateProject([&](Project& p) { p.worksheets[*sheet].columns[*column].masked = std::move(masked); });
    setIsDirty(true);
    return std::nullopt;
}

}  // namespace lumetrax
