// ColumnRow: one column's row in the worksheet inspector: its letter (in the accent colour while
// the column is selected in the grid), role picker, long name, units and, for a column with a
// formula, the formula line with its "Auto" switch and the button that removes the formula. It
// writes through the state's column binding and is refilled in place by refresh().
#pragma once

#include <QWidget>

#include "app/inspectors/InspectorControls.hpp"
#include "core/model/Uuid.hpp"

class QLabel;

namespace lumetrax {

class AppState;

class ColumnRow : public QWidget {
    Q_OBJECT
public:
    ColumnRow(AppState& state, Uuid worksheetID, Uuid columnID, bool selected, QWidget* parent = nullptr);

    const Uuid& columnID() const { return columnID_; }
    bool selected() const { return selected_; }
    // Makes the row edit another column (of this or another worksheet); refresh() shows it.
    void retarget(const Uuid& worksheetID, const Uuid& columnID);
    // Refills the row from the document.
    void refresh(bool selected);

private:
    AppState& state_;
    Uuid worksheetID_;
    Uuid columnID_;
    bool selected_;
    FieldBindings fields_;
    QLabel* title_;
    QWidget* formulaLine_;
    QLabel* formula_;
};

}  // namespace lumetrax
