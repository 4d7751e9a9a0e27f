// WorksheetPicker: the "Worksheet" picker of the statistics and data dialogs. It offers the
// worksheets that are not empty, by name and in project order, with no entry for none, and follows
// the project while the dialog is open. The chosen id is the picker's own value: it may name a
// worksheet that is not offered (then no entry shows as chosen) and survives rebuilt lists.
#pragma once

#include <optional>

#include <QComboBox>

#include "core/model/Uuid.hpp"

namespace lumetrax {

class AppState;

class WorksheetPicker : public QComboBox {
    Q_OBJECT

public:
    WorksheetPicker(AppState& state, QWidget* parent);

    const std::optional<Uuid>& worksheetID() const { return worksheetID_; }
    // Sets the chosen id (from the owner); emits nothing.
    void setWorksheetID(std::optional<Uuid> id);
    // The entry of a worksheet, -1 when it is not offered.
    int entryOf(const Uuid& id) const;

signals:
    // The user picked a worksheet other than the chosen one; worksheetID() holds it already.
    void worksheetPicked();

private:
    void rebuild();
    void showChoice();

    AppState& state_;
    std::optional<Uuid> worksheetID_;
};

}  // namespace lumetrax
