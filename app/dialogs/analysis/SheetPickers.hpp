// SheetPickers: how the sheets of this folder put ids into pickers and read them back, and fill
// a picker from a list without telling anyone.
#pragma once

#include <optional>

#include <QComboBox>
#include <QSignalBlocker>
#include <QString>
#include <QVariant>

#include "app/inspectors/InspectorControls.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax::SheetPickers {

// An id as a picker entry's data; none as an invalid value.
inline QVariant idValue(const std::optional<Uuid>& id) {
    return id ? QVariant(QString::fromStdString(id->string())) : QVariant();
}

inline std::optional<Uuid> idOf(const QVariant& value) {
    if (!value.isValid()) return std::nullopt;
    return Uuid::parse(value.toString().toStdString());
}

// Shows the entry whose data equals `value`; no entry (an empty picker face) when none does.
inline void showValue(QComboBox* picker, const QVariant& value) {
    const QSignalBlocker quiet(picker);
    picker->setCurrentIndex(picker->findData(value));
}

// Refills the picker without telling anyone: one entry per element of `entries`, each anything
// with a `label` and an `id`.
template <class Entries>
void fillEntries(QComboBox* picker, const Entries& entries) {
    const QSignalBlocker quiet(picker);
    picker->clear();
    for (const auto& entry : entries) picker->addItem(pickerText(entry.label), idValue(entry.id));
}

// Refills the picker without telling anyone with these worksheets, by name.
template <class Worksheets>
void fillWorksheets(QComboBox* picker, const Worksheets& worksheets) {
    const QSignalBlocker quiet(picker);
    picker->clear();
    for (const auto* sheet : worksheets)
        picker->addItem(pickerText(QString::fromStdString(sheet->name)), idValue(sheet->id));
}

}  // namespace lumetrax::SheetPickers
