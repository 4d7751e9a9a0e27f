// FunctionEditorView: the fit function editor, the sheet in which the user writes a fit model in
// the formula language or makes an editable copy of a built-in one: name, category, formula,
// parameters (detected from the formula or added), derived quantities and notes, with the
// model's validation message kept up to date. "Save to My Functions" hands the function to the
// caller's save action and closes; the editor never writes the library itself.
#pragma once

#include <functional>
#include <vector>

#include "app/dialogs/fitting/FunctionEditorModel.hpp"
#include "app/dialogs/statistics/DialogFrame.hpp"

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace lumetrax {

class ParameterTable;

class FunctionEditorView final : public DialogFrame {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 720;
    static constexpr int sheetHeight = 680;

    using SaveAction = std::function<void(const CustomFitFunction&)>;

    FunctionEditorView(AppState& state, CustomFitFunction original, SaveAction onSave, QWidget* parent);

    FunctionEditorModel& model() { return model_; }
    // The action of "Detect Parameters from Formula".
    void detect();

    QLineEdit* nameField() const { return nameField_; }
    QComboBox* categoryPicker() const { return categoryPicker_; }
    QPlainTextEdit* formulaEditor() const { return formulaEditor_; }
    ParameterTable* parameterTable() const { return parameterTable_; }
    QPushButton* detectButton() const { return detectButton_; }
    QPushButton* addParameterButton() const { return addParameterButton_; }
    QPushButton* addDerivedButton() const { return addDerivedButton_; }
    QPlainTextEdit* notesField() const { return notesField_; }
    // The fields of derived quantity i: its name and its expression, and its remove button.
    QLineEdit* derivedNameField(int i) const;
    QLineEdit* derivedExpressionField(int i) const;
    QToolButton* derivedRemoveButton(int i) const;

private:
    struct DerivedRow {
        QWidget* row;
        QLineEdit* name;
        QLineEdit* expression;
        QToolButton* remove;
    };

    void buildCategoryPicker();
    void rebuildDerivedRows();
    // Brings the notes field's height to its lines (one to three).
    void fitNotesHeight();
    // After every edit: the validation row and whether saving is possible.
    void refresh();
    void save();

    FunctionEditorModel model_;
    SaveAction onSave_;
    QLineEdit* nameField_;
    QComboBox* categoryPicker_;
    QPlainTextEdit* formulaEditor_;
    ParameterTable* parameterTable_;
    QPushButton* detectButton_;
    QPushButton* addParameterButton_;
    QVBoxLayout* derivedList_;
    std::vector<DerivedRow> derivedRows_;
    QPushButton* addDerivedButton_;
    QPlainTextEdit* notesField_;
};

}  // namespace lumetrax
