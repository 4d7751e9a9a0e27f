// TemplateManagerView: the "Graph Templates" sheet. One row per template of the library, in its
// order: the star of the default template, the name (stored on every keystroke), the size and
// font of its graph, "Apply" to the active graph and a delete button. The list follows the
// library at once. "Save Current Graph as Template…" closes the sheet and asks for the save
// sheet 0.3 s later; "Done" closes it.
#pragma once

#include <vector>

#include "app/dialogs/statistics/DialogFrame.hpp"
#include "core/model/Uuid.hpp"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace lumetrax {

class TemplateManagerView final : public DialogFrame {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 640;
    static constexpr int sheetHeight = 460;

    TemplateManagerView(AppState& state, QWidget* parent);

    // The widgets of one template's row, for tests; none when the template has no row.
    struct Row {
        Uuid id;
        QWidget* row = nullptr;
        QToolButton* star = nullptr;
        QLineEdit* name = nullptr;
        QLabel* description = nullptr;
        QPushButton* apply = nullptr;
        QToolButton* trash = nullptr;
    };
    const Row* row(const Uuid& templateID) const;
    const std::vector<Row>& rows() const { return rows_; }
    QCheckBox* keepAxisRangesSwitch() const { return keepAxisRanges_; }
    QPushButton* saveCurrentButton() const { return saveCurrent_; }
    QLabel* emptyText() const { return empty_; }

private:
    // Rebuilds the rows when templates came or went or moved; otherwise brings them up to date
    // in place, so that the name being typed keeps its field and its focus.
    void refresh();
    void buildRows();
    void updateRow(Row& row);

    QLabel* empty_;
    QScrollArea* list_;
    QCheckBox* keepAxisRanges_;
    QPushButton* saveCurrent_;
    std::vector<Row> rows_;
};

}  // namespace lumetrax
