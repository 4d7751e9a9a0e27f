// SheetPickers: how the sheets of this folder put ids into pickers and read them back, and fill
// a picker from a list without telling anyone.
#pragma once

#include <optional>

#include <QComboBox>
#include <QSignalBlocker>
#include <QString>
#include <QVariant>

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

}  // namespace lumetrax::SheetPickers
