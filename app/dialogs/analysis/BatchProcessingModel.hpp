// BatchProcessingModel: the batch processing sheet without any widget: the BatchConfig every
// control edits, the log of the latest run and whether a run is going on; the entries of its
// pickers, which rows show, when "Run" may run; adding and removing files, the export folder and
// the run itself, all through Actions that tests replace.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include "app/state/BatchConfig.hpp"

namespace lumetrax {

class AppState;

class BatchProcessingModel {
public:
    // The panels the sheet opens and the run it starts. Standard: Qt's file dialogs, and the batch
    // run with its progress dialog and Cancel over the sheet.
    struct Actions {
        // Data files, several at once, in the dialog's order; empty when dismissed.
        std::function<std::vector<QUrl>(QWidget* parent)> chooseFiles;
        // One folder, which may be made in the dialog; none when dismissed.
        std::function<std::optional<QUrl>(QWidget* parent)> chooseFolder;
        // Runs the batch and returns its log.
        std::function<QString(AppState&, const BatchConfig&, QWidget* parent)> run;
        static Actions standard();
    };
    // One entry of the "Curve Fitting" picker; a divider has no choice.
    struct FitEntry {
        QString label;
        std::optional<BatchConfig::FitChoice> choice;
    };
    // One entry of the "Graph Template" picker; "None" has no id.
    struct TemplateEntry {
        std::optional<Uuid> id;
        QString label;
    };

    static constexpr std::int64_t minWindow = 3;
    static constexpr std::int64_t maxWindow = 501;
    static constexpr std::int64_t windowStep = 2;
    static constexpr double minProminence = 0.5;
    static constexpr double maxProminence = 50;
    static constexpr double prominenceStep = 0.5;

    BatchProcessingModel(AppState& state, Actions actions);

    BatchConfig& config() { return config_; }
    const BatchConfig& config() const { return config_; }
    const QString& log() const { return log_; }
    bool isRunning() const { return running_; }

    // ---- Files ----
    // Appends the URLs not already in the list as it was before this addition, in their order.
    void addFiles(const std::vector<QUrl>& urls);
    // "Add Files…": the file dialog, then addFiles.
    void chooseFiles(QWidget* parent);
    // Removes the entries at these positions; positions out of range are ignored.
    void removeFiles(std::vector<std::size_t> rows);
    void clearFiles() { config_.files.clear(); }
    // "Choose…": the folder dialog; a dismissed one changes nothing.
    void chooseFolder(QWidget* parent);

    // ---- What the form shows ----
    // The steppers' labels: "Window (points): 11", "Minimum prominence: 5.0 %".
    QString windowLabel() const;
    QString prominenceLabel() const;
    // "None", the built-in models, a divider, the library's models, then the user's, each of the
    // last two as "ƒ <name>" standing for its id.
    std::vector<FitEntry> fitEntries() const;
    // "No graph", then the five kinds a batch draws.
    static std::vector<std::optional<PlotKind>> plotKinds();
    std::vector<TemplateEntry> templateEntries() const;
    // The export folder's path, or the looked-up "(choose a folder)".
    QString folderText() const;

    // The rows that show only while another setting is on; hidden rows keep their values.
    bool showsColumnName() const { return config_.columns == BatchConfig::ColumnChoice::named; }
    bool showsGraphOptions() const { return config_.plotKind.has_value(); }
    bool showsExportOptions() const { return showsGraphOptions() && config_.exportGraphs; }

    // "Run": files to process, no run going on, and a folder whenever graphs are to be exported,
    // whether or not the export toggle is showing.
    bool canRun() const;
    // Runs the batch on a copy of the settings and keeps its log in place of the last one.
    // Nothing happens while "Run" may not run. The run turns the event loop; when `sheet` is gone
    // by its end, nothing of this model is touched again.
    void run(const QPointer<QWidget>& sheet);

    QString text(const QString& key) const;

private:
    AppState& state_;
    Actions actions_;
    BatchConfig config_;
    QString log_;
    bool running_ = false;
};

}  // namespace lumetrax
