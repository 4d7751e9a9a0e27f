// StatsOptions: the settings of one statistics request (which t test, the hypothesised mean, the
// variance assumption, Pearson or Spearman, the three columns of a two-way analysis and whether it
// models the interaction), and TTestMode, the kind of t test, whose text is its case name (read and
// written through the one table below; allCases lists the modes in order).
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/model/Coding.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

struct StatsOptions {
    enum class TTestMode { oneSample, twoSample, paired };

    TTestMode tMode = TTestMode::twoSample;
    double mu0 = 0;              // one-sample test: the hypothesised mean
    bool equalVariance = false;  // two-sample test: pooled variance when true, else Welch
    bool spearman = false;       // correlation: rank correlation when true, else Pearson
    std::optional<Uuid> factorA;
    std::optional<Uuid> factorB;
    std::optional<Uuid> response;
    bool interaction = true;  // two-way analysis: model the A × B term
};

template <>
struct EnumStrings<StatsOptions::TTestMode> {
    static constexpr std::array<std::string_view, 3> names{"oneSample", "twoSample", "paired"};
};

}  // namespace lumetrax
