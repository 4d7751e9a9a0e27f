// Publishing result tables: the tables of a statistics run or a model comparison become one new
// worksheet of editable cells (numbers where a cell is a finite number, text otherwise), and in
// interactive use the report sheet opens on the same tables a moment later.
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/state/AppState.hpp"
#include "core/model/CParse.hpp"

namespace lumetrax {

namespace {

using TextRow = std::vector<std::string>;

// The first table gives its rows and notes only (its header names the columns); every later one
// follows an empty row with its title, its header, its rows and its notes.
std::vector<TextRow> textGrid(const std::vector<StatTable>& tables) {
    std::vector<TextRow> grid;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const StatTable& table = tables[t];
        if (t > 0) {
            grid.emplace_back();
            grid.push_back({table.title});
            grid.push_back(table.header);
        }
        grid.insert(grid.end(), table.rows.begin(), table.rows.end());
        for (const std::string& note : table.notes) grid.push_back({note});
    }
    return grid;
}

// Only a finite number becomes a number cell: the words for infinity and not-a-number (a data set
// named "NaN", say) stay text, and a document holding them could not be saved.
std::optional<double> finiteNumber(const std::string& text) {
    const auto number = CParse::number(text);
    if (number && std::isfinite(*number)) return number;
    return std::nullopt;
}

Column publishedColumn(const std::vector<TextRow>& grid, std::size_t k, const std::vector<StatTable>& tables) {
    std::vector<std::optional<double>> values;
    std::vector<std::optional<std::string>> texts;
    bool holdsText = k == 0;  // the caption column keeps its texts in any case
    values.reserve(grid.size());
    texts.reserve(grid.size());
    for (const TextRow& row : grid) {
        const std::string& cell = k < row.size() ? row[k] : std::string();
        if (cell.empty()) {
            values.emplace_back();
            texts.emplace_back();
        } else if (const auto number = finiteNumber(cell)) {
            values.push_back(number);
            texts.emplace_back();
        } else {
            values.emplace_back();
            texts.push_back(cell);
            holdsText = true;
        }
    }
    while (!values.empty() && !values.back() && !texts.back()) {
        values.pop_back();
        texts.pop_back();
    }

    const std::vector<std::string>& firstHeader = tables.front().header;
    Column column(Uuid::random(), Worksheet::shortName(k), k < firstHeader.size() ? firstHeader[k] : std::string(), "",
                  "", k == 0 ? ColumnRole::label : ColumnRole::y, Cells(std::move(values)));
    if (holdsText) column.texts = TextCells(std::move(texts));
    return column;
}

}  // namespace

Uuid AppState::publishTables(const std::vector<StatTable>& tables, const std::string& sheetBase,
                             const std::optional<Uuid>& near, const QString& title, bool interactive) {
    std::string notes;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        if (t > 0) notes += "\n\n";
        notes += tables[t].text();
    }
    Worksheet sheet(Uuid::random(), project_.uniqueWorksheetName(sheetBase), std::move(notes), {});
    if (near)
        if (const Worksheet* source = project_.worksheet(*near)) sheet.folderID = source->folderID;

    std::size_t width = 0;
    for (const StatTable& table : tables) width = std::max(width, table.header.size());
    const std::vector<TextRow> grid = textGrid(tables);
    for (std::size_t k = 0; k < width; ++k) sheet.columns.push_back(publishedColumn(grid, k, tables));

    const Uuid id = sheet.id;
    updateProject([&](Project& p) { p.worksheets.push_back(std::move(sheet)); });
    setIsDirty(true);

    if (interactive) {
        // The state is the timer's context: a state that is gone by then opens nothing.
        QTimer::singleShot(kReportDelayMs, this,
                           [this, item = ReportItem{Uuid::random(), title, tables}] { setReport(item); });
    }
    return id;
}

}  // namespace lumetrax
