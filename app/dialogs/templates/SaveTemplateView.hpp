// SaveTemplateView: the "Save as Template" sheet. Stores the active graph's style under the name
// typed (the graph's name at first, "Template" without a graph) and, with the switch on, stars the
// stored template as the default for new graphs. Save and Cancel close it; nothing is ever shown.
#pragma once

#include "app/dialogs/statistics/DialogFrame.hpp"

class QCheckBox;
class QLineEdit;

namespace lumetrax {

class SaveTemplateView final : public DialogFrame {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 460;
    static constexpr int sheetHeight = 300;

    SaveTemplateView(AppState& state, QWidget* parent);

    QLineEdit* nameField() const { return name_; }
    QCheckBox* defaultSwitch() const { return makeDefault_; }

private:
    void refresh();

    QLineEdit* name_;
    QCheckBox* makeDefault_;
};

}  // namespace lumetrax
