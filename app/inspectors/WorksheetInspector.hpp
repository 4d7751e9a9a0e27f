// WorksheetInspector: the inspector pane of a worksheet: its name, adding and deleting columns,
// one ColumnRow per column, the stored analyses that read from or write into it ("Recalculate"),
// its notes ("File Header") and a hint on how columns are plotted. Rows are refilled in place
// while the worksheet keeps its number of columns, each row taking the column at its position;
// the pane is built again when the number of columns, the stored analyses or the presence of
// notes change, or the language does. Turned to another worksheet of the same shape, the pane
// only refills.
#pragma once

#include <vector>

#include "app/inspectors/BoundPane.hpp"
#include "core/model/Uuid.hpp"

class QPushButton;

namespace lumetrax {

class ColumnRow;

class WorksheetInspector : public BoundPane {
    Q_OBJECT
public:
    WorksheetInspector(AppState& state, Uuid worksheetID, QWidget* parent = nullptr);

    const Uuid& worksheetID() const { return worksheetID_; }
    // Shows another worksheet in the same pane.
    void setWorksheetID(const Uuid& worksheetID);
    const std::vector<ColumnRow*>& rows() const { return rows_; }

protected:
    QString shape() const override;
    void build(QVBoxLayout* form, Lang lang) override;

private:
    bool isSelected(const Uuid& columnID) const;
    void refreshRows();

    Uuid worksheetID_;
    std::vector<ColumnRow*> rows_;
};

}  // namespace lumetrax
