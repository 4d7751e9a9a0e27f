// Sheets: the sheets of the analysis dialogs as the main window presents them. registerSheets()
// puts a factory for each of them into the shell's registry; every presentation makes a new sheet
// from the request the state holds at that moment.
#pragma once

#include "app/dialogs/analysis/ExportModel.hpp"

namespace lumetrax {

class SheetRegistry;

namespace Sheets {

// What the sheets call besides the state's own actions; tests put in their own.
struct Actions {
    ExportModel::Actions exporting = ExportModel::Actions::standard();
};

// Registers the plot set-up sheet (plotRequest) and the export sheet (showExport).
void registerSheets(SheetRegistry& registry, Actions actions = {});

}  // namespace Sheets

}  // namespace lumetrax
