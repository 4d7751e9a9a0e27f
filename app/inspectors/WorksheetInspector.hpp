// WorksheetInspector: the inspector pane of a worksheet: its name, adding and deleting columns,
// one ColumnRow per column, the stored analyses that read from or write into it ("Recalculate"),
// its notes ("File Header") and a hint on how columns are plotted. Rows are refilled in place
// while the worksheet keeps its columns; the pane is built again when columns, stored analyses or
// the presence of notes change, or the language does.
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
    const std::vector<ColumnRow*>& rows() const { return rows_; }

protected:
    QString shape() const override;
    void build(QVBoxLayout* form, Lang lang) override;

private:
    bool isSelected(const Uuid& columnID) const;

    Uuid worksheetID_;
    std::vector<ColumnRow*> rows_;
};

}  // namespace lumetrax
