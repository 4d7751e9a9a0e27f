// SortFilterModel: the choices of the "Sort and Filter" sheet without any widget: the worksheet,
// the column to sort by and to mask in, the condition as typed and the last error, the start
// values taken from the navigator and the grid, which buttons may act, and the actions the
// buttons call. The document changes only through the state's row actions.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "core/model/Uuid.hpp"

namespace lumetrax {

class AppState;
struct Worksheet;

class SortFilterModel {
public:
    // One row of the column picker: the column it stands for and its label.
    struct Entry {
        Uuid id;
        QString label;
    };

    explicit SortFilterModel(AppState& state);

    // Runs as the sheet comes on screen: the worksheet selected in the navigator (even an empty
    // one), else the first worksheet with data; the first column selected in the grid, else the
    // worksheet's first column.
    void preselect();

    const std::optional<Uuid>& worksheetID() const { return worksheetID_; }
    // Changing the worksheet keeps the column, the condition and the error.
    void setWorksheetID(std::optional<Uuid> id) { worksheetID_ = std::move(id); }
    const std::optional<Uuid>& column() const { return column_; }
    void setColumn(std::optional<Uuid> id) { column_ = std::move(id); }
    const QString& condition() const { return condition_; }
    void setCondition(QString text) { condition_ = std::move(text); }
    // "The formula has an error: " and the parse error of the last extract or mask that failed.
    const std::optional<QString>& error() const { return error_; }

    // ---- Derived from the project at every call ----
    // The chosen worksheet, looked up anew; none without a choice or when it is gone.
    const Worksheet* worksheet() const;
    // Every column of the chosen worksheet, whatever its role or content, in column order,
    // labelled as the rows of a column picker.
    std::vector<Entry> columnEntries() const;
    // The three condition buttons act only on a condition with more than blanks and tabs.
    bool hasCondition() const;
    // Masking needs, besides a condition, a column of the chosen worksheet: any other column
    // would make the action do nothing while the sheet closes as if it had worked.
    bool canMask() const;

    // ---- Actions ----
    // Sorts every row of the worksheet by the column; the sheet stays open, the error stays.
    void sort(bool ascending);
    // Each returns true when the sheet is to close: the action ran and reported no error.
    bool extract();
    bool mask(bool unmask);

private:
    QString text(const QString& key) const;
    // Runs an action on the chosen worksheet; keeps or clears the error by its answer.
    bool run(const std::function<std::optional<QString>(const Uuid&)>& action);

    AppState& state_;
    std::optional<Uuid> worksheetID_;
    std::optional<Uuid> column_;
    QString condition_;
    std::optional<QString> error_;
};

}  // namespace lumetrax
