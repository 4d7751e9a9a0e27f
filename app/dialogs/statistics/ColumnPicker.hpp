// ColumnPicker: the picker of one column of a worksheet in the statistics and data dialogs. Its
// first entry "—" stands for no column, then one entry per numeric column (or, for the factor
// pickers of the two-way analysis, per column that is not empty) in column order, labelled
// "<short name>  <plain long name, else short name>". The selection belongs to the owner: a new
// worksheet leaves it alone, and one that names no entry shows no entry as chosen.
#pragma once

#include <optional>

#include <QComboBox>
#include <QString>

#include "core/model/Worksheet.hpp"

namespace lumetrax {

class ColumnPicker : public QComboBox {
    Q_OBJECT

public:
    // Which columns are offered.
    enum class Offer { numeric, nonEmpty };

    // `title` is shown unchanged (the owner passes it translated); add the picker to a form with
    // it as the row's label.
    explicit ColumnPicker(QString title, QWidget* parent, Offer offer = Offer::numeric);

    const QString& title() const { return title_; }

    // The worksheet whose columns are offered, a copy made by the owner (none: only "—").
    void setWorksheet(std::optional<Worksheet> sheet);
    const std::optional<Worksheet>& worksheet() const { return worksheet_; }

    const std::optional<Uuid>& selection() const { return selection_; }
    // Sets the selection (from the owner); emits nothing.
    void setSelection(std::optional<Uuid> id);

    // The entry of a column, -1 when it is not offered; "—" is entry 0.
    int entryOf(const Uuid& columnID) const;

signals:
    // The user picked an entry; selection() holds it already.
    void selectionPicked();

private:
    void rebuild();
    void showSelection();

    QString title_;
    Offer offer_;
    std::optional<Worksheet> worksheet_;
    std::optional<Uuid> selection_;
};

}  // namespace lumetrax
