// NonlinearFitView: the "Nonlinear Curve Fit" sheet. On the left the browser of the fit-function
// library (search field, one section per category, buttons for a new function, editing or saving
// a copy, and deleting a user function); on the right the chosen data set, the model's formula
// line and notes, the parameter grid with the starting values the expressions give on the data,
// and the fit options. "Fit" closes the sheet, then runs the custom fit. The widgets show a
// NonlinearFitModel.
//
// A write of the library file that fails while the sheet is open is shown as a message over it,
// so a function the user saved is never lost without a word.
#pragma once

#include <QPointer>

#include "app/dialogs/fitting/NonlinearFitModel.hpp"
#include "app/dialogs/statistics/DialogFrame.hpp"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QMessageBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumetrax {

class FunctionEditorView;
class NumberField;
class ParameterTable;

class NonlinearFitView final : public DialogFrame {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 860;
    static constexpr int sheetHeight = 680;
    static constexpr int browserWidth = 220;

    NonlinearFitView(AppState& state, QWidget* parent);

    NonlinearFitModel& model() { return model_; }

    // The parts, for tests and for the editor's owner.
    QLineEdit* searchField() const { return searchField_; }
    QTreeWidget* browser() const { return browser_; }
    QToolButton* newButton() const { return newButton_; }
    QToolButton* editButton() const { return editButton_; }
    QToolButton* deleteButton() const { return deleteButton_; }
    QComboBox* dataPicker() const { return dataPicker_; }
    QLabel* functionHeading() const { return functionHeading_; }
    QLabel* formulaLine() const { return formulaLine_; }
    QLabel* notesLabel() const { return notesLabel_; }
    ParameterTable* parameterTable() const { return parameterTable_; }
    QCheckBox* limitRangeBox() const { return limitRangeBox_; }
    NumberField* fromField() const { return fromField_; }
    NumberField* toField() const { return toField_; }
    QCheckBox* weightBox() const { return weightBox_; }
    QCheckBox* confidenceBox() const { return confidenceBox_; }
    QCheckBox* predictionBox() const { return predictionBox_; }
    QCheckBox* residualsBox() const { return residualsBox_; }
    QCheckBox* autoRecalcBox() const { return autoRecalcBox_; }
    // The function editor while it is open over the sheet.
    FunctionEditorView* editor() const;
    // The message about a failed library write while it shows.
    QMessageBox* problemBox() const;

    // The function rows of the browser as shown: (category, function id) in order.
    std::vector<std::pair<std::string, std::string>> browserRows() const;

private:
    QWidget* makeBrowser();
    QWidget* makeSettings();
    // Opens the function editor on the function, over the sheet.
    void openEditor(const CustomFitFunction& function);
    void showProblem(const QString& message);

    // Brings the widgets in line with the model.
    void refreshBrowser();
    void refreshFunction();
    void refreshOptions();
    // The preview column, the validation row and "Fit".
    void refreshPreview();

    NonlinearFitModel model_;
    QLineEdit* searchField_;
    QTreeWidget* browser_;
    QToolButton* newButton_;
    QToolButton* editButton_;
    QToolButton* deleteButton_;
    QComboBox* dataPicker_;
    QLabel* functionHeading_;
    QLabel* formulaLine_;
    QLabel* notesLabel_;
    ParameterTable* parameterTable_;
    QCheckBox* limitRangeBox_;
    QWidget* rangeRow_;
    NumberField* fromField_;
    NumberField* toField_;
    QCheckBox* weightBox_;
    QCheckBox* confidenceBox_;
    QCheckBox* predictionBox_;
    QCheckBox* residualsBox_;
    QCheckBox* autoRecalcBox_;
    QFormLayout* form_;
    QPointer<FunctionEditorView> editor_;
    QPointer<QMessageBox> problemBox_;
    bool refreshingBrowser_ = false;
};

}  // namespace lumetrax
