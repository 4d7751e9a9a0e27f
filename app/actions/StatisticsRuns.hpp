// StatisticsRuns: the result tables of one statistics request worked out from a document alone, so
// that the work can run on a worker over a snapshot; AppState::runStats gives the same for the
// open document.
#pragma once

#include <optional>
#include <vector>

#include "app/localization/L10n.hpp"
#include "app/state/StatsKind.hpp"
#include "app/state/StatsOptions.hpp"
#include "core/model/Project.hpp"
#include "core/model/Uuid.hpp"
#include "core/numerics/StatTable.hpp"

namespace lumetrax::StatisticsRuns {

// The tables of the request on columns of the worksheet, captions in `lang`; none when the
// worksheet is missing, too few columns are left or the test gives no result.
std::optional<std::vector<StatTable>> tables(const Project& project, Lang lang, StatsKind kind, const Uuid& worksheetID,
                                             const std::vector<Uuid>& columnIDs, const StatsOptions& options);

}  // namespace lumetrax::StatisticsRuns
