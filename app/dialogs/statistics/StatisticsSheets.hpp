// StatisticsSheets: the factories of the statistics dialog (statsRequest, built for the requested
// kind) and of the report sheet (report, built with the requested item) as the main window
// presents them. Each presentation makes a new dialog.
#pragma once

namespace lumetrax {

class SheetRegistry;

namespace StatisticsSheets {

void registerSheets(SheetRegistry& registry);

}  // namespace StatisticsSheets

}  // namespace lumetrax
