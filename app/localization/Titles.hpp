// Titles: the display titles of the analyses, fit models and plot kinds (keys for L10n::text) and the
// groups of plot kinds a plot may be switched between.
#pragma once

#include <vector>

#include <QString>

#include "core/model/AnalysisEnums.hpp"
#include "core/model/AnalysisOp.hpp"
#include "core/model/PlotKind.hpp"

namespace lumetrax::Titles {

// The English title of an analysis or a plot kind; callers show it through L10n::text.
QString titleKey(AnalysisOp op);
QString titleKey(PlotKind kind);
// The English title of a built-in fit model of the curve fitter.
QString titleKey(FitModelKind model);

// Whether a plot of one kind may be turned into the other: the same kind, or two kinds of one
// group (curves and bars over one X axis; distributions; grids of values). Symmetric.
bool isCompatible(PlotKind kind, PlotKind other);

// The kinds a plot of `kind` may be switched to, itself included, in case order.
std::vector<PlotKind> compatibleKinds(PlotKind kind);

}  // namespace lumetrax::Titles
