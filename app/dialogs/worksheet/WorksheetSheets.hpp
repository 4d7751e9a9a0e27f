// WorksheetSheets: the factories of the worksheet dialogs as the main window presents them: sort
// and filter (showSortFilter), XYZ to matrix (showMatrix) and stacked panels (showStacked). Each
// presentation makes a new sheet.
#pragma once

namespace lumetrax {

class SheetRegistry;

namespace WorksheetSheets {

void registerSheets(SheetRegistry& registry);

}  // namespace WorksheetSheets

}  // namespace lumetrax
