// SortFilterView: the "Sort and Filter" sheet. The widgets show a SortFilterModel and pass the
// user's choices to it; its pickers follow the project while the sheet is open. The sort buttons
// leave the sheet open; extract, mask and unmask close it when their condition parses, else the
// error shows in red at the bottom of the form.
#pragma once

#include "app/dialogs/statistics/DialogFrame.hpp"
#include "app/dialogs/worksheet/SortFilterModel.hpp"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lumetrax {

class WorksheetPicker;

class SortFilterView final : public DialogFrame {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 560;
    static constexpr int sheetHeight = 480;
    // The placeholder of the condition field, the same in every language.
    static constexpr const char* conditionPrompt = "col(B) > 0.5 && col(A) < 400";

    // The sheet with its start values taken from the navigator and the grid.
    SortFilterView(AppState& state, QWidget* parent);

    SortFilterModel& model() { return model_; }

private:
    // Brings every widget in line with the model and the project.
    void refresh();
    void finishIf(bool close);

    SortFilterModel model_;
    WorksheetPicker* worksheetPicker_;
    QComboBox* columnPicker_;
    QLineEdit* condition_;
    QPushButton* extract_;
    QPushButton* mask_;
    QPushButton* unmask_;
};

}  // namespace lumetrax
