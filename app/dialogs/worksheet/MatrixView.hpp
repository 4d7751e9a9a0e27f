// MatrixView: the "XYZ to Matrix (Gridding)" sheet. The widgets show a MatrixModel and pass the
// user's choices to it; the pickers follow the project while the sheet is open. "OK" closes the
// sheet, then grids the data into a matrix worksheet (and plots it when asked).
#pragma once

#include "app/dialogs/statistics/DialogFrame.hpp"
#include "app/dialogs/worksheet/MatrixModel.hpp"

class QComboBox;
class QFormLayout;
class QLabel;
class QSpinBox;

namespace lumetrax {

class ColumnPicker;
class WorksheetPicker;

class MatrixView final : public DialogFrame {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 560;
    static constexpr int sheetHeight = 520;

    // The sheet with its start values taken from the navigator and the proposed method.
    MatrixView(AppState& state, QWidget* parent);

    MatrixModel& model() { return model_; }

private:
    // Brings every widget in line with the model and the project.
    void refresh();

    MatrixModel model_;
    QFormLayout* form_;
    WorksheetPicker* worksheetPicker_;
    ColumnPicker* xPicker_;
    ColumnPicker* yPicker_;
    ColumnPicker* zPicker_;
    QComboBox* methodPicker_;
    QSpinBox* nx_;
    QSpinBox* ny_;
    QLabel* nxLabel_;
    QLabel* nyLabel_;
    QComboBox* plotPicker_;
    QLabel* methodNote_;
};

}  // namespace lumetrax
