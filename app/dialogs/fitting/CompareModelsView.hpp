// CompareModelsView: the model-comparison dialog, "Compare Models". The widgets show a
// CompareModelsModel: the "Data" picker of the data sets loaded when the dialog comes on screen,
// and the "Model A" and "Model B" pickers of the built-in fitter models and all fit functions.
// "Compare" closes the dialog, then fits both models and publishes their comparison.
#pragma once

#include "app/dialogs/fitting/CompareModelsModel.hpp"
#include "app/dialogs/statistics/DialogFrame.hpp"

class QComboBox;

namespace lumetrax {

class CompareModelsView final : public DialogFrame {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 560;
    static constexpr int sheetHeight = 380;

    CompareModelsView(AppState& state, QWidget* parent);

    CompareModelsModel& model() { return model_; }

    // The widgets, for tests.
    QComboBox* dataPicker() const { return dataPicker_; }
    QComboBox* modelAPicker() const { return modelA_; }
    QComboBox* modelBPicker() const { return modelB_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillData();
    // Both model pickers afresh: the user's functions may have changed.
    void fillModels();
    void fillModelPicker(QComboBox* picker, const QString& selection);
    void refreshButton();

    CompareModelsModel model_;
    bool loaded_ = false;
    QComboBox* dataPicker_;
    QComboBox* modelA_;
    QComboBox* modelB_;
};

}  // namespace lumetrax
