// BatchSummary: the rows a batch run collects, one per processed column (file, column, fitted
// parameters and their errors, R², peak count, strongest peak, area), and the summary worksheet
// made from them at the end of the run.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/localization/L10n.hpp"
#include "core/model/Uuid.hpp"
#include "core/model/Worksheet.hpp"
#include "core/numerics/FitResult.hpp"
#include "core/numerics/Peaks.hpp"

namespace lumetrax {

class BatchSummary {
public:
    using Numbers = std::vector<std::optional<double>>;

    // Starts the row of one processed column; the labels are kept as given.
    void startRow(std::string fileLabel, std::string columnLabel);
    std::size_t rowCount() const { return fileLabels_.size(); }

    // The step results of the current row; none: the step failed (an empty cell).
    void recordArea(std::optional<double> area);
    void recordPeaks(const std::vector<Peak>* peaks);
    // A successful fit: parameters (" (fixed)" removed, so a held and a free parameter share a
    // column) and derived quantities by name in the order first met; R². Values that are not
    // finite are left empty.
    void recordFit(const FitResult& fit);

    // The summary worksheet (new id, the given name, notes and folder); File and Column label
    // columns, then each parameter with its error column when it has one, R², Number of peaks,
    // Strongest peak at and Area, each numeric column only when it holds a number.
    Worksheet build(std::string name, std::string notes, std::optional<Uuid> folderID, Lang lang) const;

    // Grows the list with empty entries so that entry `row` exists; a longer list stays.
    static void pad(Numbers& list, std::size_t row);
    // Appends a column of the numbers with that long name and role, unless none of them is a number.
    static void add(Worksheet& sheet, const std::string& longName, const Numbers& values, ColumnRole role);

private:
    std::size_t row() const { return fileLabels_.size() - 1; }

    std::vector<std::string> fileLabels_;
    std::vector<std::string> columnLabels_;
    std::vector<std::string> parameterNames_;
    std::vector<Numbers> parameterValues_;
    std::vector<Numbers> parameterErrors_;
    Numbers rSquared_;
    Numbers peakCounts_;
    Numbers strongestPeaks_;
    Numbers areas_;
};

}  // namespace lumetrax
