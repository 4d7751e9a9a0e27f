// ParameterTable: the grid in which a fit dialog edits the parameters of its model, one row per
// FitParameter: the name (a field with `editableNames`, else plain monospaced text), the
// initial-value expression, an optional read-only preview column "=", the fixed flag, the lower
// and upper bounds, and with `editableNames` a remove button per row.
//
// The table edits a list that belongs to the dialog embedding it: the dialog hands the list in
// with setParameters(), every edit the user makes is written into parameters() at once and
// announced by parametersEdited(). Bounds are shown with "%g" and read with the C-locale number
// reader whatever the user's locale; a field holding no number leaves the parameter unbounded.
#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

#include "core/model/CustomFitFunction.hpp"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace lumetrax {

class AppState;

class ParameterTable final : public QWidget {
    Q_OBJECT

public:
    // Column and row spacing of the grid, and the fixed widths of its fields, in points.
    static constexpr int columnSpacing = 8;
    static constexpr int rowSpacing = 6;
    static constexpr int nameWidth = 70;
    static constexpr int initialMinimumWidth = 110;
    static constexpr int boundWidth = 70;

    // `state` gives the interface language of the headers; the table keeps no other tie to it.
    ParameterTable(AppState& state, bool editableNames, QWidget* parent = nullptr);

    bool editableNames() const { return editableNames_; }

    // The list being edited. Setting a list equal to the current one changes nothing; otherwise
    // the rows show the new list (fields the user is typing in keep their text when it already
    // reads as the new value).
    const std::vector<FitParameter>& parameters() const { return parameters_; }
    void setParameters(std::vector<FitParameter> parameters);

    // Values shown beside the initial values, matched to the rows by position: a longer list is
    // cut at the last row, a shorter one leaves the last preview cells empty. An empty list
    // removes the "=" column.
    const std::vector<std::optional<double>>& preview() const { return preview_; }
    void setPreview(std::vector<std::optional<double>> preview);
    bool showsPreview() const { return !preview_.empty(); }

    // The text of a bound field for a stored bound: empty for none (the field then shows its
    // placeholder), else "%g".
    static QString boundText(std::optional<double> bound);
    // The bound a typed text stands for: none for a text that is empty after blanks are removed
    // from its ends, or that is not a finite number in the C form (a D exponent is accepted).
    static std::optional<double> boundFromText(const QString& text);
    // A preview cell: "%.4g", or "—" for no value.
    static QString previewText(std::optional<double> value);

    // The widgets of a row, for the embedding dialogs' tests; none past the last row or where the
    // settings leave the cell out.
    int rowCount() const { return static_cast<int>(rows_.size()); }
    QLineEdit* nameField(int row) const;
    QLabel* nameLabel(int row) const;
    QLineEdit* initialField(int row) const;
    QLabel* previewLabel(int row) const;
    QCheckBox* fixedBox(int row) const;
    QLineEdit* lowerField(int row) const;
    QLineEdit* upperField(int row) const;
    QToolButton* removeButton(int row) const;
    // The header texts, left to right.
    QStringList headers() const;

signals:
    // The user changed the list: a name, an initial value, a fixed flag, a bound or a removed row.
    void parametersEdited();

private:
    struct Row {
        QLineEdit* nameField = nullptr;
        QLabel* nameLabel = nullptr;
        QLineEdit* initialField = nullptr;
        QLabel* previewLabel = nullptr;
        QCheckBox* fixedBox = nullptr;
        QLineEdit* lowerField = nullptr;
        QLineEdit* upperField = nullptr;
        QToolButton* removeButton = nullptr;
    };

    // Makes the header and one row per parameter afresh.
    void rebuild();
    // Brings the texts of existing rows in line with the list and the preview.
    void refreshRows();
    void refreshPreviewCells();
    void addHeader(int column, const QString& text);
    Row makeRow(int index, int gridRow);
    QLineEdit* makeBoundField(int index, bool upper, const QString& placeholder);
    // Shows `text` in a field unless it already shows it.
    static void showText(QLineEdit* field, const QString& text);
    void removeRow(int index);
    void edited();

    AppState& state_;
    const bool editableNames_;
    std::vector<FitParameter> parameters_;
    std::vector<std::optional<double>> preview_;
    QGridLayout* grid_;
    // The header and row widgets of the current layout; replaced whole by rebuild().
    QWidget* body_ = nullptr;
    std::vector<Row> rows_;
    QStringList headers_;
};

}  // namespace lumetrax
