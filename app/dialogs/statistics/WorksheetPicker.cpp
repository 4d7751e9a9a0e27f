// The worksheet picker of the statistics and data dialogs.
#include "app/dialogs/statistics/WorksheetPicker.hpp"

#include <QSignalBlocker>

#include "app/dialogs/statistics/WorksheetChoices.hpp"
#include "app/inspectors/InspectorControls.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// Keeps a combo box of worksheets in step with the project while holding the chosen id apart from
// the combo's own index. Each entry carries its worksheet's id as a string in the item data; a
// pick parses it back, stores it and then emits worksheetPicked. Project changes refill the list
// through rebuild, and both rebuild and setWorksheetID end in showChoice, which finds the index
// again from the id.
WorksheetPicker::WorksheetPicker(AppState& state, QWidget* parent) : QComboBox(parent), state_(state) {
    setObjectName(QStringLiteral("worksheetPicker"));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    connect(this, &QComboBox::activated, this, [this](int index) {
        const auto id = Uuid::parse(itemData(index).toString().toStdString());
        if (!id || id == worksheetID_) return;
        worksheetID_ = id;
        emit worksheetPicked();
    });
    connect(&state_, &AppState::projectChanged, this, &WorksheetPicker::rebuild);
    rebuild();
}

void WorksheetPicker::setWorksheetID(std::optional<Uuid> id) {
    worksheetID_ = std::move(id);
    showChoice();
}

int WorksheetPicker::entryOf(const Uuid& id) const {
    return findData(QString::fromStdString(id.string()));
}

void WorksheetPicker::rebuild() {
    // clear() and the first addItem move the current index by themselves; listeners must not take
    // those moves for choices.
    const QSignalBlocker quiet(this);
    clear();
    for (const Worksheet* sheet : WorksheetChoices::offeredWorksheets(state_.project()))
        addItem(pickerText(QString::fromStdString(sheet->name)), QString::fromStdString(sheet->id.string()));
    showChoice();
}

void WorksheetPicker::showChoice() {
    const QSignalBlocker quiet(this);
    // findData gives -1 for an id without an entry, which blanks the combo but leaves worksheetID_
    // as it is.
    setCurrentIndex(worksheetID_ ? entryOf(*worksheetID_) : -1);
}

}  // namespace lumetrax
