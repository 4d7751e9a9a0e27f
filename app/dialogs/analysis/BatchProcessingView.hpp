// BatchProcessingView: the batch processing sheet, "Batch Processing". On the left the data files
// (added by dialog or by dropping, deleted by row or all at once); on the right the settings form
// of a BatchProcessingModel in four sections, whose dependent rows hide while their setting is off
// and keep their values; under them the log of the latest run. "Run" runs the batch and leaves the
// sheet open; "Close" closes it.
#pragma once

#include <vector>

#include "app/dialogs/analysis/BatchProcessingModel.hpp"
#include "app/dialogs/analysis/SheetFrame.hpp"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace lumetrax {

class BatchFileList;
class HeadElidedLabel;
class NumberField;
class Stepper;

class BatchProcessingView final : public SheetFrame {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 820;
    static constexpr int sheetHeight = 720;
    static constexpr int partSpacing = 12;
    static constexpr int fileColumnWidth = 260;
    static constexpr int logHeight = 90;
    // The log's text size in points, whatever the size of the interface font.
    static constexpr double logPointSize = 11;

    BatchProcessingView(AppState& state, BatchProcessingModel::Actions actions, QWidget* parent);

    BatchProcessingModel& model() { return model_; }

private:
    QFrame* section(QVBoxLayout* column, const QString& headerKey, QFormLayout*& form);
    QCheckBox* toggle(QFormLayout* form, const QString& key, const char* name, bool BatchConfig::*field);
    QComboBox* picker(QFormLayout* form, const QString& key, const char* name);
    // Brings every widget in line with the settings, the log and the libraries.
    void refresh();
    void runBatch();

    BatchProcessingModel model_;
    bool refreshing_ = false;
    std::vector<BatchProcessingModel::FitEntry> fitEntries_;

    BatchFileList* fileList_;
    QLabel* fileCount_;
    QFormLayout* columnsForm_;
    QComboBox* processPicker_;
    QLineEdit* columnNameField_;
    QFormLayout* stepsForm_;
    std::vector<std::pair<QCheckBox*, bool BatchConfig::*>> toggles_;
    QComboBox* methodPicker_;
    Stepper* windowStepper_;
    Stepper* prominenceStepper_;
    QComboBox* fitPicker_;
    QWidget* rangeRow_;
    NumberField* rangeMinField_;
    NumberField* rangeMaxField_;
    QFormLayout* graphsForm_;
    QComboBox* plotKindPicker_;
    QCheckBox* overlayToggle_;
    QComboBox* templatePicker_;
    QCheckBox* exportToggle_;
    QComboBox* formatPicker_;
    QWidget* folderRow_;
    HeadElidedLabel* folderLabel_;
    QPlainTextEdit* logPanel_;
};

}  // namespace lumetrax
