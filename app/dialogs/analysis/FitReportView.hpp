// FitReportView: the read-only sheet "Fit Results" of one curve fit: the data set's label, the
// fitted formula, a scrolling grid of the parameters with their standard errors, the derived
// quantities and the goodness-of-fit figures, and "Copy Results", which puts the fit's table text
// on the clipboard. It changes nothing in the project.
#pragma once

#include <QString>

#include "app/dialogs/analysis/SheetFrame.hpp"
#include "app/state/FitReport.hpp"

class QGridLayout;
class QScrollArea;

namespace lumetrax {

class FitReportView final : public SheetFrame {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 520;
    static constexpr int partSpacing = 12;
    static constexpr int maximumGridHeight = 420;

    FitReportView(AppState& state, FitReport report, QWidget* parent);

    // A coefficient of determination: an em dash when it is not finite, ten significant digits
    // above 0.9999 (where six would round to 1), otherwise six decimals.
    static QString formatR2(double value);
    // A value, standard error or sum of squares: "%.6g", also for values that are not finite.
    static QString formatValue(double value);

    const FitReport& report() const { return report_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The text in a cell of the grid (row 0 is the header); empty for an empty cell or a divider.
    QString cellText(int row, int column) const;
    int gridRowCount() const;

private:
    void copyResults() const;

    FitReport report_;
    QScrollArea* scroll_;
    QGridLayout* grid_;
};

}  // namespace lumetrax
