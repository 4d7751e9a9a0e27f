// SurfaceFitView: the surface-fit dialog, "Surface Fit". The widgets show a SurfaceFitModel: the
// worksheet picker, the X, Y and Z column pickers, the surface-model picker, the editable formula
// with "Detect Parameters from Formula", and the parameter table (no preview, fixed names). The
// choices are made when the dialog comes on screen; the pickers follow the project while it is
// open. "Fit" closes the dialog, then runs the fit.
#pragma once

#include "app/dialogs/fitting/SurfaceFitModel.hpp"
#include "app/dialogs/statistics/DialogFrame.hpp"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lumetrax {

class ColumnPicker;
class ParameterTable;
class WorksheetPicker;

class SurfaceFitView final : public DialogFrame {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 640;
    static constexpr int sheetHeight = 620;

    SurfaceFitView(AppState& state, QWidget* parent);

    SurfaceFitModel& model() { return model_; }

    // The widgets, for tests.
    WorksheetPicker* worksheetPicker() const { return worksheetPicker_; }
    ColumnPicker* xPicker() const { return x_; }
    ColumnPicker* yPicker() const { return y_; }
    ColumnPicker* zPicker() const { return z_; }
    QComboBox* functionPicker() const { return functionPicker_; }
    QLineEdit* formulaField() const { return formula_; }
    QPushButton* detectButton() const { return detect_; }
    ParameterTable* parameterTable() const { return parameters_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The pickers and the button brought in line with the model and the project.
    void refreshChoices();
    // The model's function shown in the picker, the formula field and the table.
    void refreshFunction();
    void refreshButton();

    SurfaceFitModel model_;
    bool loaded_ = false;
    WorksheetPicker* worksheetPicker_;
    ColumnPicker* x_;
    ColumnPicker* y_;
    ColumnPicker* z_;
    QComboBox* functionPicker_;
    QLineEdit* formula_;
    QPushButton* detect_;
    ParameterTable* parameters_;
};

}  // namespace lumetrax
