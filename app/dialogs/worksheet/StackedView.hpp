// StackedView: the "Stacked Panels (shared X axis)" sheet. The plot kind of every panel and a
// column chooser whose ticking order is the panel order, top to bottom. "Plot" closes the sheet,
// then makes one graph per column on a new page layout with linked X axes.
#pragma once

#include "app/dialogs/statistics/DialogFrame.hpp"
#include "app/dialogs/worksheet/StackedModel.hpp"

class QComboBox;

namespace lumetrax {

class ColumnChooser;

class StackedView final : public DialogFrame {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 520;
    static constexpr int sheetHeight = 540;

    // The sheet with its start values taken from the navigator.
    StackedView(AppState& state, QWidget* parent);

    StackedModel& model() { return model_; }
    ColumnChooser* chooser() const { return chooser_; }

private:
    StackedModel model_;
    QComboBox* kindPicker_;
    ColumnChooser* chooser_;
};

}  // namespace lumetrax
