// ExportView: the export sheet, "Export Graph". The widgets show an ExportModel: the format, the
// resolution (for PNG and TIFF only), the page's width and height in the user's number format,
// written into the page as they are committed, and the buttons "Copy Graph", "Cancel" and
// "Export…".
#pragma once

#include "app/dialogs/analysis/ExportModel.hpp"
#include "app/dialogs/analysis/SheetFrame.hpp"

class QComboBox;
class QFormLayout;
class QFrame;
class QLabel;
class QLineEdit;

namespace lumetrax {

class ExportView final : public SheetFrame {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 460;
    static constexpr int sheetHeight = 380;

    ExportView(AppState& state, ExportModel::Actions actions, QWidget* parent);

    ExportModel& model() { return model_; }

private:
    // Brings the widgets in line with the model and the page.
    void refresh();
    // Reads a committed size field in the field's locale; text that is no finite number leaves
    // the size as it was and shows it again.
    void commitSide(QLineEdit* field, bool width);

    ExportModel model_;
    QFrame* formPanel_;
    QFormLayout* form_;
    QLabel* layoutNote_;
    QComboBox* formatPicker_;
    QComboBox* dpiPicker_;
    QWidget* sizeRow_;
    QLineEdit* widthField_;
    QLineEdit* heightField_;
    QLabel* journalHint_;
};

}  // namespace lumetrax
