// PlotSetupView: the plot set-up sheet, "Plot Setup". The widgets show a PlotSetupModel and pass
// the user's choices to it; the lists follow the project, the navigator selection and the
// template library while the sheet is open. "Plot" closes the sheet and makes the plots.
#pragma once

#include <vector>

#include "app/dialogs/analysis/PlotSetupModel.hpp"
#include "app/dialogs/analysis/SheetFrame.hpp"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace lumetrax {

class PlotSetupView final : public SheetFrame {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 520;
    static constexpr int sheetHeight = 560;
    static constexpr int listMinimumHeight = 160;

    // The sheet for the request; its set-up runs here, as it comes on screen.
    PlotSetupView(AppState& state, PlotRequest request, QWidget* parent);

    PlotSetupModel& model() { return model_; }
    // The check box of a listed column, for tests; none when it is not listed.
    QCheckBox* columnToggle(const Uuid& columnID) const;

private:
    // Brings every widget in line with the model and the project.
    void refresh();
    void refreshColumns();

    PlotSetupModel model_;
    bool refreshing_ = false;
    QFrame* formPanel_;
    QFormLayout* form_;
    QComboBox* worksheetPicker_;
    QComboBox* kindPicker_;
    QCheckBox* doubleY_;
    QLabel* hint_;
    QCheckBox* addToCurrent_;
    QComboBox* templatePicker_;
    QLabel* noColumns_;
    QScrollArea* columnList_;
    std::vector<std::pair<Uuid, QCheckBox*>> toggles_;
};

}  // namespace lumetrax
