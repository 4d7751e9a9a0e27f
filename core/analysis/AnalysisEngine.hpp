// AnalysisEngine: runs one of the twelve analyses on one curve of a project and returns what it
// produced as an AnalysisOutput. It reads the curve through Project::series, takes every option
// from AnalysisParameters and leaves the numerical work to the numerical core. It never changes
// the project; every failure is thrown as an AnalysisError and no partial output escapes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/analysis/AnalysisError.hpp"
#include "core/analysis/AnalysisOutput.hpp"
#include "core/model/AnalysisOp.hpp"
#include "core/model/AnalysisParameters.hpp"
#include "core/model/AnalysisSource.hpp"
#include "core/model/Project.hpp"
#include "core/model/Series.hpp"
#include "core/numerics/CurveCells.hpp"

namespace lumetrax::AnalysisEngine {

// Points of a series kept by the x-range limit.
struct Limited {
    std::vector<double> x;
    std::vector<double> y;
    std::optional<std::vector<double>> e;  // absent exactly when the series has no error list
};

// The caps on generated grids, whatever the data size or the options ask for.
inline constexpr std::int64_t maxInterpolationPoints = 1'000'000;
inline constexpr int fitCurvePoints = 500;
inline constexpr int multiPeakGridPoints = 1000;

// Runs `op` on the source curve. Throws AnalysisError only.
AnalysisOutput run(AnalysisOp op, const Project& project, const AnalysisSource& source,
                   const AnalysisParameters& params);

// The source's curve, masked rows left out; the error column is read only when `withErrors`.
Series series(const Project& project, const AnalysisSource& source, bool withErrors);

// The source's curve where its cells are, for the whole-series analyses that read it so: none when
// a mask could hide a row or x is a text column. Whether every row is a point the routine that
// reads it finds out.
std::optional<CurveCells> curveCells(const Project& project, const AnalysisSource& source);

// Without limitRange the series' points unchanged; otherwise, in order, the points with x between
// the two bounds (either order, both included).
Limited rangeLimited(const Series& series, const AnalysisParameters& params);

// Values placed at their source rows: max(rows) + 1 entries, absent where no point came from that
// row or the value is not finite.
std::vector<std::optional<double>> aligned(std::span<const std::int64_t> rows, std::span<const double> values);

// The "multiPeakFit" analysis: seeds from found peaks or typed centres, the fit, and its curves on
// a common grid. Sets columns, notes, fit and multi of `output`. Throws AnalysisError.
void multiPeak(const Series& series, const AnalysisParameters& params, AnalysisOutput& output);

}  // namespace lumetrax::AnalysisEngine
