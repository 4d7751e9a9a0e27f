// Writing an analysis output into the result columns of its stored analysis, and re-running a
// stored analysis on the current project. Both answer the columns whose values really changed.
#pragma once

#include <unordered_set>

#include "core/analysis/AnalysisOutput.hpp"
#include "core/model/AnalysisOperation.hpp"
#include "core/model/ColumnKey.hpp"
#include "core/model/Project.hpp"

namespace lumetrax {

// Pairs the operation's output column ids with the output's columns in order (the shorter list
// decides); trailing empty entries are trimmed before storing; ids of missing columns are passed
// over. Only analyses that make a result sheet set its notes, and a notes change adds no key.
// Nothing is written when the output worksheet is gone.
std::unordered_set<ColumnKey> write(const AnalysisOperation& operation, const AnalysisOutput& output,
                                    Project& into);
// The same, taking the output's columns instead of copying them.
std::unordered_set<ColumnKey> write(const AnalysisOperation& operation, AnalysisOutput&& output, Project& into);

// Runs the stored analysis on the project as it is now and writes its output. A failed run
// changes nothing and answers the empty set: callers that must tell the user run it themselves.
std::unordered_set<ColumnKey> recalculate(const AnalysisOperation& operation, Project& in);

}  // namespace lumetrax
