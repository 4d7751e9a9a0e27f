// Column: one variable of a worksheet (names, units, role, numeric and text cells, formula, masks),
// and ColumnRole, how a column takes part in plots and analyses.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/Coding.hpp"
#include "core/model/CowVector.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

enum class ColumnRole { x, y, yError, label, disregard, xError };

template <>
struct EnumStrings<ColumnRole> {
    static constexpr std::array<std::string_view, 6> names{"x", "y", "yError", "label", "disregard", "xError"};
};

// The short form shown in the worksheet grid's column headers ("X", "Y", "yEr", "L", "N", "xEr").
std::string_view columnRoleTag(ColumnRole role);

using Cells = CowVector<std::optional<double>>;
using TextCells = CowVector<std::optional<std::string>>;

// Drops the empty cells at the end, so that a list ends with its last filled cell.
template <class T>
void trimEmptyTail(CowVector<std::optional<T>>& cells) {
    std::size_t count = cells.size();
    while (count > 0 && !cells[count - 1]) --count;
    cells.resize(count);
}

struct Column {
    Uuid id;
    std::string shortName;
    std::string longName;
    std::string units;
    std::string comments;
    ColumnRole role = ColumnRole::y;
    Cells values;  // one entry per row from row 0; none is an empty cell
    std::optional<TextCells> texts;
    std::optional<std::string> formula;
    std::optional<bool> formulaAuto;  // none and true: recomputed when its inputs change
    std::optional<std::vector<std::int64_t>> masked;

    Column() = default;
    Column(Uuid id, std::string shortName, std::string longName, std::string units, std::string comments,
           ColumnRole role, Cells values);

    // The text cell of a row; none without texts or past their end.
    std::optional<std::string> text(std::size_t row) const;
    const std::string* textPointer(std::size_t row) const;
    bool isMasked(std::int64_t row) const;

    const std::string& displayName() const;
    const std::string& legendText() const;
    std::string axisTitle() const;
    // Every value empty and no non-empty text.
    bool isEmpty() const;
    // At least one non-empty text and every value empty.
    bool isText() const;

    static Column fromJSON(const Json& json);
    Json toJSON() const;

    friend bool operator==(const Column&, const Column&) = default;
};

}  // namespace lumetrax
