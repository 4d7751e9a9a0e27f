// AnalysisOutput: everything one analysis run produced, handed to the caller to place. Each
// analysis sets only its own fields; the rest keep the empty values below. Never stored.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/model/Column.hpp"
#include "core/numerics/FitResult.hpp"
#include "core/numerics/MultiPeakFit.hpp"
#include "core/numerics/Peaks.hpp"

namespace lumetrax {

struct AnalysisOutput {
    // Result columns in the analysis's fixed order; an absent entry is an empty cell. Whole-series
    // analyses give one entry per source row, the others columns of their own length.
    std::vector<std::vector<std::optional<double>>> columns;
    // For the notes of a result worksheet (only analyses that make one).
    std::optional<std::string> notes;
    // One line saying what was done and with which settings.
    std::string note;
    std::optional<FitResult> fit;
    std::optional<MultiPeakResult> multi;
    std::vector<Peak> peaks;
    std::optional<double> total;  // area under the curve, "integrate" only

    // Result column k as worksheet cells; empty where the analysis gave fewer columns.
    Cells cells(std::size_t k) const { return k < columns.size() ? Cells(columns[k]) : Cells(); }
};

}  // namespace lumetrax
