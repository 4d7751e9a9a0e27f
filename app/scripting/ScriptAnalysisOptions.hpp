// ScriptAnalysisOptions: the two halves around a scripted analysis run. analysisParams turns the
// script's options object into analysis settings (choosing between the built-in curve fits and a
// fit function of the library on the way); analysisResult turns the finished run into the object
// the script receives.
#pragma once

#include "app/scripting/ScriptValue.hpp"
#include "core/model/AnalysisOp.hpp"
#include "core/model/AnalysisParameters.hpp"

namespace lumetrax {
class AppState;
struct AnalysisRun;
}  // namespace lumetrax

namespace lumetrax::ScriptAnalysisOptions {

// The settings the options ask for; `op` becomes fit or customFit by the model of a fit and stays
// as it is otherwise. Throws a ScriptError for a model that is neither a built-in kind nor a fit
// function. Values of the wrong kind, and numbers that are not finite, are ignored.
AnalysisParameters analysisParams(AnalysisOp& op, const ScriptDict& options, AppState& state);

// "sheetId", "sheet", "columns", "graphId", the fit's "params", "errors", "derived", "r2", "adjR2",
// "rss", "n", "formula" and "table", "peaks" and "area", each where the run has it.
ScriptDict analysisResult(const AnalysisRun& run, const AppState& state);

}  // namespace lumetrax::ScriptAnalysisOptions
