// ReportItem: a titled list of result tables behind the statistics report sheet. Identified by
// its id; no value equality, so every publication of tables is shown.
#pragma once

#include <vector>

#include <QString>

#include "core/model/Uuid.hpp"
#include "core/numerics/StatTable.hpp"

namespace lumetrax {

// A report opens this long after the results it describes were added, so that the user sees them land first.
inline constexpr int kReportDelayMs = 350;

struct ReportItem {
    Uuid id = Uuid::random();
    QString title;
    std::vector<StatTable> tables;
};

}  // namespace lumetrax
