// SetColumnValuesView: the set column values sheet, "Set Column Values". The widgets show a
// SetColumnValuesModel: the worksheet and result column pickers, the "Chemistry presets" menu with
// the preset X and Y pickers, the monospaced formula field, long name, units, the automatic
// toggle and, after a failed "OK", the red error line. "OK" fills the column and closes only when
// that succeeded.
#pragma once

#include "app/dialogs/analysis/SetColumnValuesModel.hpp"
#include "app/dialogs/analysis/SheetFrame.hpp"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QToolButton;

namespace lumetrax {

class SetColumnValuesView final : public SheetFrame {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 600;
    static constexpr int sheetHeight = 560;
    static constexpr int partSpacing = 12;

    // The sheet; its set-up runs here, as it comes on screen.
    SetColumnValuesView(AppState& state, QWidget* parent);

    SetColumnValuesModel& model() { return model_; }
    // The "Chemistry presets" menu, one action per preset in the presets' order.
    QMenu* presetsMenu() const { return presetsMenu_; }

private:
    // Brings the pickers, the error line and "OK" in line with the model and the project. The
    // text fields are left alone: they hold what the user typed.
    void refresh();
    void showTexts();

    SetColumnValuesModel model_;
    bool refreshing_ = false;
    QFormLayout* form_;
    QComboBox* worksheetPicker_;
    QComboBox* targetPicker_;
    QToolButton* presetsButton_;
    QMenu* presetsMenu_;
    QComboBox* presetXPicker_;
    QComboBox* presetYPicker_;
    QLineEdit* formulaField_;
    QLineEdit* longNameField_;
    QLineEdit* unitsField_;
    QCheckBox* autoToggle_;
    QLabel* errorLine_;
};

}  // namespace lumetrax
