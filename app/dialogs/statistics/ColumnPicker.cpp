// The single-column picker.
#include "app/dialogs/statistics/ColumnPicker.hpp"

#include <QSignalBlocker>

#include "app/dialogs/statistics/WorksheetChoices.hpp"
#include "app/inspectors/InspectorControls.hpp"

namespace lumetrax {

// Shows the columns of its own worksheet copy and remembers the selection as an id, apart from the
// combo box's current index. Only the user's choice sends selectionPicked(); setWorksheet() and
// setSelection() update the display silently.
ColumnPicker::ColumnPicker(QString title, QWidget* parent, Offer offer)
    : QComboBox(parent), title_(std::move(title)), offer_(offer) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QVariant data = itemData(index);
        // The "—" entry carries no data, so picking it clears the selection.
        selection_ = data.isValid() ? Uuid::parse(data.toString().toStdString()) : std::nullopt;
        emit selectionPicked();
    });
    rebuild();
}

void ColumnPicker::setWorksheet(std::optional<Worksheet> sheet) {
    worksheet_ = std::move(sheet);
    rebuild();
}

void ColumnPicker::setSelection(std::optional<Uuid> id) {
    selection_ = std::move(id);
    showSelection();
}

int ColumnPicker::entryOf(const Uuid& columnID) const {
    return findData(QString::fromStdString(columnID.string()));
}

void ColumnPicker::rebuild() {
    // clear() and addItem() move the current index, which would otherwise be announced as changes.
    const QSignalBlocker quiet(this);
    clear();
    addItem(QStringLiteral("—"));
    if (worksheet_) {
        for (const Column& column : worksheet_->columns) {
            const bool offered = offer_ == Offer::numeric ? WorksheetChoices::isNumeric(column) : !column.isEmpty();
            if (offered)
                addItem(pickerText(WorksheetChoices::pickerLabel(column)), QString::fromStdString(column.id.string()));
        }
    }
    showSelection();
}

void ColumnPicker::showSelection() {
    const QSignalBlocker quiet(this);
    // Entry 0 is the "—" row. An unlisted id gives -1, a blank picker, but selection_ keeps it and
    // shows it again once a worksheet lists it.
    setCurrentIndex(selection_ ? entryOf(*selection_) : 0);
}

}  // namespace lumetrax
