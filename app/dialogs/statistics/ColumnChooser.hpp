// ColumnChooser: the worksheet-and-columns checklist of the statistics and data dialogs. A
// "Worksheet" picker of the worksheets that hold data, then one check box per numeric column of
// the chosen worksheet. It keeps the chosen worksheet and the ticked columns in the order they
// were ticked (or preset), never more than maxCount of them, and reads the project only: the
// lists are rebuilt when the dialog opens and when the project changes.
//
// A new worksheet empties the ticked list once the chooser is on screen (the user's pick or the
// owner's setWorksheetID); what the owner sets before it first shows is its preselection and stays.
// Preset ids that name no listed column are kept, not shown, and count toward the limit.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QWidget>

#include "core/model/Uuid.hpp"

class QCheckBox;
class QScrollArea;
class QVBoxLayout;

namespace lumetrax {

class AppState;
class WorksheetPicker;

class ColumnChooser : public QWidget {
    Q_OBJECT

public:
    ColumnChooser(AppState& state, int maxCount, QWidget* parent);

    const std::optional<Uuid>& worksheetID() const { return worksheetID_; }
    // A different id empties chosen() once the chooser has been shown; the same id changes nothing.
    void setWorksheetID(std::optional<Uuid> id);
    const std::vector<Uuid>& chosen() const { return chosen_; }
    // The owner's list, kept as given (its order, ids that are not listed, even beyond the limit).
    void setChosen(std::vector<Uuid> ids);
    int maxCount() const { return maxCount_; }
    // A lower limit drops nothing already ticked; it only refuses further ticks.
    void setMaxCount(int count);

    // What the user does: ticking appends the column when it is not ticked and fewer than maxCount
    // ids are chosen (else nothing changes); unticking removes every occurrence.
    void tick(const Uuid& columnID, bool on);

    WorksheetPicker* worksheetPicker() const { return picker_; }
    // The listed columns in column order, and the check box of one of them (none when not listed).
    std::vector<Uuid> listedColumns() const;
    QCheckBox* tickBox(const Uuid& columnID) const;
    // Whether the tick list shows (the chosen worksheet is offered).
    bool showsTickList() const;

signals:
    // Emitted when the chosen worksheet changes, by the user or the owner.
    void worksheetIDChanged();
    // Emitted whenever chosen() changes.
    void chosenChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void changeWorksheet(std::optional<Uuid> id);
    void rebuildTickList();
    void showTicks();

    AppState& state_;
    int maxCount_;
    std::optional<Uuid> worksheetID_;
    std::vector<Uuid> chosen_;
    bool onScreen_ = false;
    WorksheetPicker* picker_;
    QScrollArea* list_;
    std::vector<std::pair<Uuid, QCheckBox*>> boxes_;
};

}  // namespace lumetrax
