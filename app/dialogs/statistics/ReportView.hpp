// ReportView: the report of published result tables (statistics, model comparison, global and
// surface fits). One block per table: its title, a grid with a bold header, a divider and
// selectable monospaced cells, then its notes; the note that the results were also written to a
// worksheet; "Copy Results" puts every table's text on the clipboard, "Done" closes. It shows the
// texts as they come and changes nothing in the document.
#pragma once

#include <vector>

#include "app/dialogs/statistics/DialogFrame.hpp"
#include "app/state/ReportItem.hpp"

class QScrollArea;

namespace lumetrax {

class ReportView final : public DialogFrame {
    Q_OBJECT

public:
    static constexpr QSize minimumSheetSize{620, 360};
    static constexpr QSize idealSheetSize{720, 520};

    ReportView(AppState& state, ReportItem item, QWidget* parent);

    const ReportItem& item() const { return item_; }
    QScrollArea* tablesArea() const { return area_; }
    QPushButton* copyButton() const { return copy_; }

    // The tables' texts joined by one empty line, without a line feed at the end.
    static QString copyText(const std::vector<StatTable>& tables);
    // Replaces the clipboard's contents by copyText() of the item's tables.
    void copyResults() const;

private:
    QWidget* tableBlock(const StatTable& table, QWidget* parent) const;

    ReportItem item_;
    QScrollArea* area_;
    QPushButton* copy_;
};

}  // namespace lumetrax
