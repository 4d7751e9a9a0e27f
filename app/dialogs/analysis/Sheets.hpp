// Sheets: the sheets the main window presents for plot set-up, export, analysis, fit report, set
// column values, histogram, batch, nonlinear fit, statistics and report. registerSheets() puts a
// factory for each of them into the shell's registry; every presentation makes a new sheet
// from the request the state holds at that moment.
#pragma once

#include "app/dialogs/analysis/BatchProcessingModel.hpp"
#include "app/dialogs/analysis/ExportModel.hpp"
#include "app/dialogs/analysis/HistogramModel.hpp"

namespace lumetrax {

class SheetRegistry;

namespace Sheets {

// What the sheets call besides the state's own actions; tests put in their own.
struct Actions {
    ExportModel::Actions exporting = ExportModel::Actions::standard();
    HistogramModel::Actions histogram = HistogramModel::Actions::standard();
    BatchProcessingModel::Actions batch = BatchProcessingModel::Actions::standard();
};

// Registers the plot set-up sheet (plotRequest), the export sheet (showExport), the set column
// values sheet (showSetColumnValues), the histogram sheet (showHistogram), the batch processing
// sheet (showBatch), and the statistics dialog and report sheet (StatisticsSheets).
void registerSheets(SheetRegistry& registry, Actions actions = {});

}  // namespace Sheets

}  // namespace lumetrax
