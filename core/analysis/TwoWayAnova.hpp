// Two-way analysis of variance of a response against two text-labelled factors, with or without
// their interaction: type III sums of squares of the effect-coded linear model, the table of cell
// counts, means and standard deviations, and Tukey–Kramer comparisons between the levels of each
// factor.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/analysis/Anova.hpp"

namespace lumetrax::Stats {

struct TwoWayAnova {
    struct Term {
        std::string name;  // "A", "B" or "A × B"
        double df = 0;
        double ss = 0;
        double ms = 0;
        double f = 0;
        double p = 0;
    };
    struct Cell {
        std::int64_t n = 0;
        double mean = 0;  // NaN when empty
        double sd = 0;    // NaN for fewer than two values
    };

    std::vector<Term> terms;
    double dfError = 0;  // N − number of model columns
    double ssError = 0;
    double msError = 0;
    double ssTotal = 0;
    double dfTotal = 0;
    std::vector<std::string> levelsA;  // in order of first appearance
    std::vector<std::string> levelsB;
    std::vector<std::vector<Cell>> cells;  // cells[i][j]: level i of A, level j of B
    std::vector<PairComparison> tukeyA;    // bonferroni and holm NaN; i, j are level indices
    std::vector<PairComparison> tukeyB;
    bool interaction = false;
};

// Row by row up to the shortest input; a row is used when its response is finite and both labels
// are non-empty. No result when a factor has fewer than two levels, when the interaction model has
// an empty cell, when no residual degrees of freedom are left, or when the design is singular
// (cells that do not connect the levels).
std::optional<TwoWayAnova> twoWayAnova(std::span<const std::string> a, std::span<const std::string> b,
                                       std::span<const double> y, bool interaction);

}  // namespace lumetrax::Stats
