// AnalysisView: the analysis sheet of one of the twelve analyses. The "Data" picker over the data
// sets the state offers, the option rows of the operation, "Recalculate automatically when the
// data changes", and "Cancel" / "OK". Its choices live in an AnalysisModel made for this
// presentation; "OK" closes the sheet and then runs the analysis.
#pragma once

#include <memory>

#include "app/dialogs/analysis/AnalysisModel.hpp"
#include "app/dialogs/analysis/AnalysisOptionRows.hpp"
#include "app/dialogs/analysis/SheetFrame.hpp"

class QComboBox;
class QFormLayout;
class QFrame;

namespace lumetrax {

class AnalysisView final : public SheetFrame {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 560;
    // The sheet's height for the operation, in points.
    static int sheetHeight(AnalysisOp op);

    // The sheet for the operation; its set-up runs here, as it comes on screen.
    AnalysisView(AppState& state, AnalysisOp op, QWidget* parent);

    AnalysisModel& model() { return model_; }
    QComboBox* dataPicker() const { return dataPicker_; }

private:
    // Brings every row in line with the model.
    void refresh();

    AnalysisModel model_;
    QFrame* formPanel_;
    QFormLayout* form_;
    QComboBox* dataPicker_;
    std::unique_ptr<AnalysisOptionRows> rows_;
    FieldBindings frameBindings_;
};

}  // namespace lumetrax
