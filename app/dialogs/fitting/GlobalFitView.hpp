// GlobalFitView: the global-fit dialog, "Global Fit". The widgets show a GlobalFitModel and pass
// the user's choices to it: the tick list of worksheet data sets, the function picker in category
// sections, the formula line, and per parameter "Shared", "Fixed" and the initial value. Its lists
// are loaded when it comes on screen and not refreshed while it is open. "Fit" closes the dialog,
// then runs the fit.
#pragma once

#include <vector>

#include "app/dialogs/fitting/GlobalFitModel.hpp"
#include "app/dialogs/statistics/DialogFrame.hpp"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;

namespace lumetrax {

class GlobalFitView final : public DialogFrame {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 620;
    static constexpr int sheetHeight = 680;
    static constexpr int listHeight = 150;
    static constexpr int nameWidth = 70;

    GlobalFitView(AppState& state, QWidget* parent);

    GlobalFitModel& model() { return model_; }

    // The widgets, for tests.
    QListWidget* datasetList() const { return datasets_; }
    QComboBox* functionPicker() const { return functionPicker_; }
    QLabel* formulaLabel() const { return formula_; }
    // Per parameter row, in parameter order.
    QCheckBox* sharedBox(int row) const;
    QCheckBox* fixedBox(int row) const;
    QLineEdit* initialField(int row) const;
    int parameterRows() const { return static_cast<int>(rows_.size()); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct ParameterRow {
        QCheckBox* shared = nullptr;
        QCheckBox* fixed = nullptr;
        QLineEdit* initial = nullptr;
    };

    void fillDatasets();
    void fillFunctions();
    // Rows for the working function's parameters, made afresh.
    void rebuildParameters();
    void refreshButton();

    GlobalFitModel model_;
    bool loaded_ = false;
    QListWidget* datasets_;
    QComboBox* functionPicker_;
    QLabel* formula_;
    QWidget* parameterBox_;
    QGridLayout* parameterGrid_;
    std::vector<ParameterRow> rows_;
};

}  // namespace lumetrax
