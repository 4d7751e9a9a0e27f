// Titles of the analyses, fit models and plot kinds, and the compatibility groups of the plot kinds.
#include "app/localization/Titles.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace lumetrax::Titles {
namespace {

using Group = std::span<const PlotKind>;

// Curves and bars over one X axis.
constexpr PlotKind overOneXAxis[] = {PlotKind::line,          PlotKind::scatter, PlotKind::lineSymbol, PlotKind::column,
                                     PlotKind::stackedColumn, PlotKind::area,    PlotKind::stick,      PlotKind::step};
// No kind appears in two groups, and that keeps compatibility transitive. If box were also put
// into the group of curves, box would be compatible with both violin and line, yet violin and line
// would not be compatible with each other, and the choices offered would depend on the kind a plot
// has at the moment.
constexpr PlotKind distributions[] = {PlotKind::box, PlotKind::violin};
// The heatmap is grouped with the 3D kinds because all of them read a matrix, one X column and
// several Y columns. The 3D scatter is left out, so it falls under the rule for kinds in no group.
constexpr PlotKind gridsOfValues[] = {PlotKind::surface3D, PlotKind::waterfall3D, PlotKind::bar3D, PlotKind::heatmap};

// Consulted in this order; a kind in no group is compatible only with itself.
constexpr std::array<Group, 3> groups{Group(overOneXAxis), Group(distributions), Group(gridsOfValues)};

// Linear search, which is enough for groups of at most eight kinds and leaves the order inside a
// group without influence on the answer.
bool holds(Group group, PlotKind kind) {
    return std::find(group.begin(), group.end(), kind) != group.end();
}

}  // namespace

// Gives the key and not the translated title, so callers can keep it independent of the display
// language and look it up when they show it. The text has to equal the English column of a string
// table exactly; after a rewording on one side only, the title stays English in the other
// languages. The switch has no default label, which lets a compiler with switch warnings enabled
// point out an enumerator added without a case.
QString titleKey(FitModelKind model) {
    switch (model) {
        case FitModelKind::linear:
            return QStringLiteral("Linear");
        case FitModelKind::polynomial:
            return QStringLiteral("Polynomial");
        case FitModelKind::exponentialDecay:
            return QStringLiteral("Exponential Decay");
        case FitModelKind::expAssociation:
            return QStringLiteral("Exponential Rise (Box\u2013Lucas)");
        case FitModelKind::gaussian:
            return QStringLiteral("Gaussian (peak)");
        case FitModelKind::lorentzian:
            return QStringLiteral("Lorentzian (peak)");
    }
    // Reached only by a value that matches no case, for example an integer cast to the enum. It
    // gives such a value the Gaussian title, so every path returns a usable key and never an empty
    // text.
    return QStringLiteral("Gaussian (peak)");
}

// Works like the overload for fit models, except that its last case shares the return after the
// switch. These titles carry no trailing ellipsis and are therefore other keys than the menu
// texts: "Smoothing" here, "Smoothing…" in the Analysis menu. Each form needs its own table row.
QString titleKey(AnalysisOp op) {
    switch (op) {
        case AnalysisOp::smooth:
            return QStringLiteral("Smoothing");
        case AnalysisOp::normalize:
            return QStringLiteral("Normalize");
        case AnalysisOp::derivative:
            return QStringLiteral("Derivative");
        case AnalysisOp::integrate:
            return QStringLiteral("Integrate");
        case AnalysisOp::baseline:
            return QStringLiteral("Baseline Correction");
        case AnalysisOp::findPeaks:
            return QStringLiteral("Find Peaks");
        case AnalysisOp::multiPeakFit:
            return QStringLiteral("Multi-Peak Fit");
        case AnalysisOp::fit:
            return QStringLiteral("Curve Fitting");
        case AnalysisOp::customFit:
            return QStringLiteral("Nonlinear Curve Fit");
        case AnalysisOp::fft:
            return QStringLiteral("FFT (Frequency Spectrum)");
        case AnalysisOp::fftFilter:
            return QStringLiteral("FFT Filter");
        // Leaves the switch for the return below, so the title of this case is also the answer for
        // a value outside the enumerators. A new analysis needs its own case with a return;
        // without one it would be shown as "Interpolate / Resample".
        case AnalysisOp::interpolate:
            break;
    }
    return QStringLiteral("Interpolate / Resample");
}

// Same scheme as the overload for analyses: the key is returned untranslated and the last case
// falls out to the final return. The titles are display keys only; grouping and switching compare
// the enum values, so rewording a title does not affect which kinds are compatible.
QString titleKey(PlotKind kind) {
    switch (kind) {
        case PlotKind::line:
            return QStringLiteral("Line");
        case PlotKind::scatter:
            return QStringLiteral("Scatter");
        case PlotKind::lineSymbol:
            return QStringLiteral("Line + Symbol");
        case PlotKind::column:
            return QStringLiteral("Column");
        case PlotKind::stackedColumn:
            return QStringLiteral("Stacked Column");
        case PlotKind::area:
            return QStringLiteral("Area");
        case PlotKind::stick:
            return QStringLiteral("Stick (drop lines)");
        case PlotKind::step:
            return QStringLiteral("Energy Levels (step)");
        case PlotKind::heatmap:
            return QStringLiteral("Heatmap / Contour");
        case PlotKind::box:
            return QStringLiteral("Box Plot");
        case PlotKind::pie:
            return QStringLiteral("Pie / Doughnut");
        case PlotKind::polar:
            return QStringLiteral("Polar");
        case PlotKind::ternary:
            return QStringLiteral("Ternary");
        case PlotKind::surface3D:
            return QStringLiteral("3D Surface");
        case PlotKind::scatter3D:
            return QStringLiteral("3D Scatter");
        case PlotKind::waterfall3D:
            return QStringLiteral("3D Waterfall");
        case PlotKind::bubble:
            return QStringLiteral("Bubble");
        case PlotKind::violin:
            return QStringLiteral("Violin Plot");
        case PlotKind::radar:
            return QStringLiteral("Radar (Spider)");
        // Shares the return after the switch with values that match no case, so a kind added
        // without its own case would be titled "3D Bars".
        case PlotKind::bar3D:
            break;
    }
    return QStringLiteral("3D Bars");
}

// Symmetric because both the equality and the test for a shared group treat the two arguments
// alike.
bool isCompatible(PlotKind kind, PlotKind other) {
    // Needed for the kinds that belong to no group, such as pie, polar or radar: for pie against
    // pie the group search below would find nothing and answer false. For grouped kinds it only
    // saves the search.
    if (kind == other) return true;
    // Both kinds must be found in the same group; being in some group each is not enough. Line and
    // area are both in the first group, so the result is true. Line and heatmap are in the first
    // and the third, no single group holds both, and the result is false.
    return std::any_of(groups.begin(), groups.end(),
                       [&](Group group) { return holds(group, kind) && holds(group, other); });
}

// Asks isCompatible about each kind in turn, so the list and the yes-or-no answer cannot disagree.
// For box the result holds box and violin; for pie, which is in no group, it holds pie alone.
std::vector<PlotKind> compatibleKinds(PlotKind kind) {
    std::vector<PlotKind> kinds;
    // Walking the cases and not the group fixes the order of the result: it follows allCases,
    // whatever order the group arrays are written in. It also brings in the kinds without a group,
    // which a walk over the groups would miss.
    for (PlotKind other : allCases<PlotKind>())
        if (isCompatible(kind, other)) kinds.push_back(other);
    return kinds;
}

}  // namespace lumetrax::Titles
