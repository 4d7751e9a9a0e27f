// BatchProgressDialog: runs a batch with a window-modal progress dialog over the main window,
// showing which file of how many is being processed, with a Cancel button that stops the run
// before its next column.
#pragma once

#include <QString>

class QWidget;

namespace lumetrax {

class AppState;
struct BatchConfig;

// Returns the run's log. The window stays responsive (the run yields between columns) while the
// dialog keeps every other edit of the project out until the run is over.
QString runBatchWithProgress(AppState& state, const BatchConfig& config, QWidget* parent);

}  // namespace lumetrax
