// Column formulas over a worksheet: their values row by row and the columns they read.
#include <algorithm>

#include "core/model/ColumnFormula.hpp"
#include "core/model/TaskControl.hpp"
#include "core/model/Worksheet.hpp"

namespace lumetrax {

namespace {

std::vector<ColumnFormula::ColumnName> columnNames(const std::vector<Column>& columns) {
    std::vector<ColumnFormula::ColumnName> names;
    names.reserve(columns.size());
    for (const Column& c : columns) names.push_back({c.shortName, c.longName});
    return names;
}

}  // namespace

std::vector<std::optional<double>> Worksheet::evaluate(const std::string& formula) const {
    const ColumnFormula parsed(formula, columnNames(columns));
    const std::set<std::size_t> read = parsed.referencedColumns();

    // Text cells never lengthen the result: a formula computes numbers only.
    std::size_t rows = 0;
    if (!read.empty()) {
        for (std::size_t index : read) {
            if (index < columns.size()) rows = std::max(rows, columns[index].values.size());
        }
    } else {
        for (const Column& c : columns) rows = std::max(rows, c.values.size());
        rows = std::max<std::size_t>(rows, 1);
    }

    const auto cell = [this](std::size_t column, std::size_t row) -> std::optional<double> {
        if (column >= columns.size()) return std::nullopt;
        const Cells& cells = columns[column].values;
        return row < cells.size() ? cells[row] : std::nullopt;
    };
    std::vector<std::optional<double>> values(rows);
    // Long columns are evaluated as long work: a cancelled one stops within a block of rows.
    constexpr std::size_t block = 4096;
    for (std::size_t begin = 0; begin < rows; begin += block) {
        TaskControl::check();
        const std::size_t end = std::min(rows, begin + block);
        for (std::size_t r = begin; r < end; ++r) values[r] = parsed.evaluate(r, cell);
    }
    while (!values.empty() && !values.back()) values.pop_back();
    return values;
}

std::set<Uuid> Worksheet::formulaDependencies(const std::string& formula) const {
    std::set<Uuid> ids;
    try {
        const ColumnFormula parsed(formula, columnNames(columns));
        for (std::size_t index : parsed.referencedColumns()) {
            if (index < columns.size()) ids.insert(columns[index].id);
        }
    } catch (const ColumnFormula::ParseError&) {
        ids.clear();
    }
    return ids;
}

}  // namespace lumetrax
