// HistogramView: the histogram sheet, "Histogram". The widgets show a HistogramModel: the
// worksheet and data column pickers, "Automatic number of bins" with the bin stepper while it is
// off, the distribution curve and the hint. "Plot" closes the sheet, then makes the histogram.
#pragma once

#include "app/dialogs/analysis/HistogramModel.hpp"
#include "app/dialogs/analysis/SheetFrame.hpp"

class QCheckBox;
class QComboBox;

namespace lumetrax {

class Stepper;

class HistogramView final : public SheetFrame {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 520;
    static constexpr int sheetHeight = 420;
    static constexpr int partSpacing = 12;

    // The sheet; its set-up runs here, as it comes on screen.
    HistogramView(AppState& state, HistogramModel::Actions actions, QWidget* parent);

    HistogramModel& model() { return model_; }

private:
    // Brings every widget in line with the model and the project.
    void refresh();

    HistogramModel model_;
    bool refreshing_ = false;
    QFormLayout* form_;
    QComboBox* worksheetPicker_;
    QComboBox* columnPicker_;
    QCheckBox* autoBins_;
    Stepper* binsStepper_;
    QComboBox* distributionPicker_;
};

}  // namespace lumetrax
