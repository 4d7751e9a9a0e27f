// FitPreview: the starting values the nonlinear fit dialog shows beside the parameters: each
// initial-value expression evaluated on the data statistics of the chosen data set, limited to
// the dialog's X range.
//
// The dialog refreshes the preview after every keystroke, so the expensive part is kept: the
// source's series is read once per data set and project, and its statistics once per X range.
// A keystroke only parses and evaluates the expressions.
#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "app/state/DataSource.hpp"
#include "core/model/AnalysisParameters.hpp"
#include "core/model/CustomFitFunction.hpp"
#include "core/model/Project.hpp"
#include "core/model/Series.hpp"

namespace lumetrax {

class FitPreview {
public:
    // One entry per parameter: the value of its initial expression, or none when there is no
    // data set, when the text does not parse over the statistics' names, or when the value is
    // infinite or not a number.
    std::vector<std::optional<double>> values(const Project& project, const std::optional<DataSource>& source,
                                              const AnalysisParameters& params,
                                              const std::vector<FitParameter>& parameters);

    // The source's points as the fit dialog reads them: its worksheet, X and Y columns, no error
    // columns, masked rows left out. Kept until the source or the project changes.
    const Series& series(const Project& project, const DataSource& source);

    // The project changed: everything read from it is stale.
    void invalidate();

    // The statistics the expressions were last evaluated on (empty before any).
    const std::vector<double>& statistics() const { return statistics_; }

private:
    // What the series was read for.
    struct SeriesKey {
        DataSource source;
        friend bool operator==(const SeriesKey&, const SeriesKey&) = default;
    };
    // The range limit the statistics were computed for; the bounds only count while it is on.
    struct RangeKey {
        bool limited = false;
        double from = 0;
        double to = 0;
        friend bool operator==(const RangeKey&, const RangeKey&) = default;
    };

    std::optional<SeriesKey> seriesKey_;
    Series series_;
    std::optional<RangeKey> rangeKey_;
    std::vector<double> statistics_;
};

}  // namespace lumetrax
