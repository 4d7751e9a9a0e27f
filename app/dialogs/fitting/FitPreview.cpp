// The preview of starting values, with its series and statistics kept between keystrokes.
#include "app/dialogs/fitting/FitPreview.hpp"

#include <cmath>

#include "core/analysis/AnalysisEngine.hpp"
#include "core/model/ColumnFormula.hpp"
#include "core/numerics/DataStats.hpp"

namespace lumetrax {

// Evaluates initial-value expressions through a chain of two caches: the series read from the
// project, then the statistics of its limited range. Each has a key telling what it was made for,
// and replacing the series also drops the range key, since the statistics come from those points.
// A change inside the project does not alter the keys, so invalidate() has to be called for it.
const Series& FitPreview::series(const Project& project, const DataSource& source) {
    const SeriesKey key{source};
    if (seriesKey_ != key) {
        series_ =
            project.series(source.worksheetID, source.xColumnID, source.yColumnID, std::nullopt, std::nullopt, false);
        seriesKey_ = key;
        rangeKey_.reset();
    }
    return series_;
}

void FitPreview::invalidate() {
    seriesKey_.reset();
    series_ = Series{};
    rangeKey_.reset();
    statistics_.clear();
}

std::vector<std::optional<double>> FitPreview::values(const Project& project, const std::optional<DataSource>& source,
                                                      const AnalysisParameters& params,
                                                      const std::vector<FitParameter>& parameters) {
    std::vector<std::optional<double>> result(parameters.size());
    if (!source) return result;

    // This has to come before the range test: a newly read series resets rangeKey_, which forces
    // new statistics even when the range is the same.
    const Series& points = series(project, *source);
    const RangeKey range = params.limitRange ? RangeKey{true, params.rangeMin, params.rangeMax} : RangeKey{};
    if (rangeKey_ != range) {
        const AnalysisEngine::Limited limited = AnalysisEngine::rangeLimited(points, params);
        statistics_ = DataStats(limited.x, limited.y).values;
        rangeKey_ = range;
    }

    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // The try block sits inside the loop so that one half-typed expression leaves only its own
        // entry empty and the others still get values.
        try {
            const double value = ColumnFormula(parameters[i].initial, {}, DataStats::names()).evaluate(statistics_);
            if (std::isfinite(value)) result[i] = value;
        } catch (const ColumnFormula::ParseError&) {
        }
    }
    return result;
}

}  // namespace lumetrax
