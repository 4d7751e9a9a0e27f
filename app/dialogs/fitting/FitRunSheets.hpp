// FitRunSheets: the factories of the fit dialogs that hand their choices to one run: global fit
// (showGlobalFit), model comparison (showCompareModels) and surface fit (showSurfaceFit). Each
// presentation makes a new dialog.
#pragma once

namespace lumetrax {

class SheetRegistry;

namespace FitRunSheets {

void registerSheets(SheetRegistry& registry);

}  // namespace FitRunSheets

}  // namespace lumetrax
