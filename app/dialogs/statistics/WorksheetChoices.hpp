// WorksheetChoices: what the statistics and data dialogs offer of the document and how they label
// it. Worksheets are offered when they hold data; a column is numeric when one of its cells holds a
// number; column rows read "<short name>  <plain label>". Also the worksheet a dialog starts on.
// None of these read more cells than it takes to find the first number.
#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "core/model/Uuid.hpp"

namespace lumetrax {

class AppState;
struct Column;
struct Project;
struct Worksheet;

namespace WorksheetChoices {

// The worksheets that are not empty, in project order.
std::vector<const Worksheet*> offeredWorksheets(const Project& project);
// The worksheet of that id when it is offered; none otherwise (also for no id).
const Worksheet* offeredWorksheet(const Project& project, const std::optional<Uuid>& id);

// The worksheet a dialog opens on: the one selected in the navigator (empty or not), else the
// first offered worksheet, else none.
std::optional<Uuid> openingWorksheet(const AppState& state);

// At least one number among the column's values.
bool isNumeric(const Column& column);
// The numeric columns of a worksheet, in column order.
std::vector<const Column*> numericColumns(const Worksheet& sheet);

// The label of a row of the tick list: short name, two blanks, the plain legend text (comments,
// else long name, else short name).
QString tickLabel(const Column& column);
// The label of a picker row: short name, two blanks, the plain long name, else the short name.
QString pickerLabel(const Column& column);

}  // namespace WorksheetChoices

}  // namespace lumetrax
