// StatsView: the dialog that sets up one statistics run of a given kind (descriptive statistics,
// t-test, one-way and two-way ANOVA, correlation, normality). It holds its choices until OK:
// the worksheet and ticked columns (a ColumnChooser; for the two-way analysis its own worksheet,
// factor and response pickers) and the run's options. It opens preselected from the navigator and
// grid selection; OK closes it, runs the statistics and publishes the tables as a "Stats"
// worksheet, whose report opens a moment later, or reports "Not enough data points.".
#pragma once

#include <optional>
#include <vector>

#include "app/dialogs/statistics/DialogFrame.hpp"
#include "app/state/StatsKind.hpp"
#include "app/state/StatsOptions.hpp"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace lumetrax {

class ColumnChooser;
class ColumnPicker;
class WorksheetPicker;

class StatsView final : public DialogFrame {
    Q_OBJECT

public:
    static constexpr int dialogWidth = 520;
    static constexpr int dialogHeight = 560;
    // The chooser's limit for every kind but the t-test.
    static constexpr int columnLimit = 100;

    StatsView(AppState& state, StatsKind kind, QWidget* parent);

    // The English title of a kind.
    static QString titleKey(StatsKind kind);

    StatsKind kind() const { return kind_; }
    // The fewest ticked columns the run needs.
    int needed() const;
    // Whether OK is enabled.
    bool ready() const;
    std::optional<Uuid> worksheetID() const;
    std::vector<Uuid> chosen() const;
    const StatsOptions& options() const { return options_; }

    // ---- The widgets, for tests and screenshots ----
    ColumnChooser* columnChooser() const { return chooser_; }
    QLabel* columnHeading() const { return heading_; }
    // t-test: the mode's segment; correlation: "Pearson" (false) or "Spearman" (true).
    QAbstractButton* modeButton(StatsOptions::TTestMode mode) const;
    QAbstractButton* methodButton(bool spearman) const;
    QLineEdit* mu0Field() const { return mu0_; }
    QCheckBox* equalVarianceBox() const { return equalVariance_; }
    // The two-way rows.
    WorksheetPicker* worksheetPicker() const { return sheetPicker_; }
    ColumnPicker* factorAPicker() const { return factorA_; }
    ColumnPicker* factorBPicker() const { return factorB_; }
    ColumnPicker* responsePicker() const { return response_; }
    QCheckBox* interactionBox() const { return interaction_; }

private:
    void buildOptions(QFormLayout* form);
    void buildTwoWayRows(QFormLayout* form);
    // The opening preselection: worksheet, ticked columns and, for the two-way analysis, factors.
    void preselect();
    // Brings the mode-dependent rows, the heading, the limit and OK in line with the choices.
    void refresh();
    // Hands the two-way pickers the chosen worksheet as it is now.
    void refreshTwoWaySheet();
    void confirm();
    QString caption() const;

    StatsKind kind_;
    StatsOptions options_;
    std::optional<Uuid> worksheetID_;  // two-way analysis; the chooser holds it otherwise
    std::vector<Uuid> chosen_;         // two-way analysis; the chooser holds it otherwise

    QFormLayout* optionsForm_ = nullptr;
    QButtonGroup* segments_ = nullptr;
    QLineEdit* mu0_ = nullptr;
    QCheckBox* equalVariance_ = nullptr;
    QLabel* heading_ = nullptr;
    ColumnChooser* chooser_ = nullptr;
    WorksheetPicker* sheetPicker_ = nullptr;
    ColumnPicker* factorA_ = nullptr;
    ColumnPicker* factorB_ = nullptr;
    ColumnPicker* response_ = nullptr;
    QCheckBox* interaction_ = nullptr;
};

}  // namespace lumetrax
