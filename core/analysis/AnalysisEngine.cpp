// The common part of an analysis run (series, point check, range limit, alignment) and the
// analyses other than the multi-peak fit.
#include "core/analysis/AnalysisEngine.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <utility>

#include "core/model/CustomFitError.hpp"
#include "core/model/HugePages.hpp"
#include "core/model/TaskControl.hpp"
#include "core/numerics/Baseline.hpp"
#include "core/numerics/CurveCells.hpp"
#include "core/numerics/CustomFit.hpp"
#include "core/numerics/FitError.hpp"
#include "core/numerics/Fitting.hpp"
#include "core/numerics/Interpolation.hpp"
#include "core/numerics/Numerics.hpp"
#include "core/numerics/Peaks.hpp"
#include "core/numerics/Signal.hpp"
#include "core/numerics/StatsFormat.hpp"

namespace lumetrax::AnalysisEngine {

namespace {

using Column = std::vector<std::optional<double>>;

// Stored counts are 64-bit; the kernels take int.
int toInt(std::int64_t v) {
    // Clamping pins a count beyond the int range to the nearest end, so 3000000000 becomes
    // 2147483647 instead of changing its value in the cast.
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Fills a cell for each value with no finiteness test, so it suits grids and coordinates; computed
// results that may fail go through finiteOnly().
Column present(std::span<const double> values) {
    return Column(values.begin(), values.end());
}

// Writes one cell per input value, so the result stays row for row with the x column it is shown
// beside.
Column finiteOnly(std::span<const double> values) {
    Column out;
    out.reserve(values.size());
    for (const double v : values) out.push_back(resultCell(v));
    return out;
}

// The points an analysis works on: the series itself without a range limit (no copy), else the
// kept points held in `kept`.
struct Data {
    // These spans own nothing. They view either the Series, which must outlive this struct, or
    // `kept` below, so a copy of a filled Data would still point into the original's `kept`.
    std::span<const double> x, y;
    // Empty when the series carries no errors, whichever way the points were chosen.
    std::optional<std::span<const double>> e;
    Limited kept;
};

// Fills the caller's Data in place, because the spans may point into its own `kept` member.
void restrict(const Series& s, const AnalysisParameters& p, Data& d) {
    if (p.limitRange) {
        // `kept` is assigned before the spans are taken from it; assigning it afterwards would
        // leave them viewing replaced storage.
        d.kept = rangeLimited(s, p);
        d.x = d.kept.x;
        d.y = d.kept.y;
        if (d.kept.e) d.e = std::span<const double>(*d.kept.e);
    } else {
        d.x = s.x;
        d.y = s.y;
        if (s.error) d.e = std::span<const double>(*s.error);
    }
}

// Replaces whatever columns were there. The argument order is the column order of the output;
// temporaries and moved columns are moved in, others are copied.
template <class... C>
void setColumns(AnalysisOutput& out, C&&... columns) {
    out.columns.clear();
    out.columns.reserve(sizeof...(C));
    (out.columns.push_back(std::forward<C>(columns)), ...);
}

// Numbers inside note texts: integers plain, reals in their shortest round-trip form ("5.0").
std::string text(std::int64_t v) {
    return std::to_string(v);
}
std::string text(double v) {
    return Stats::numberText(v);
}

// Used by both smooth() and runOnCells(), so the two roads describe a run in the same words. It
// prints the stored parameters, before toInt() narrows them for the kernel.
std::string smoothingNote(const AnalysisParameters& p) {
    switch (p.smoothMethod) {
        case SmoothMethod::savitzkyGolay:
            return "Savitzky\u2013Golay, window " + text(p.window) + ", order " + text(p.sgOrder);
        case SmoothMethod::adjacentAveraging:
            return "Adjacent averaging, window " + text(p.window);
    }
    // Reached only when the method is neither of the two cases; the note is then empty.
    return {};
}

// Works on the whole series and ignores the range limit. The kernel returns values by point, and
// aligned() puts them back on the worksheet rows they came from.
void smooth(const Series& s, const AnalysisParameters& p, AnalysisOutput& out) {
    std::vector<double> values;
    switch (p.smoothMethod) {
        case SmoothMethod::savitzkyGolay:
            values = Numerics::savitzkyGolay(s.y, toInt(p.window), toInt(p.sgOrder));
            break;
        case SmoothMethod::adjacentAveraging:
            values = Numerics::movingAverage(s.y, toInt(p.window));
            break;
    }
    out.note = smoothingNote(p);
    setColumns(out, aligned(s.rows, values));
}

// With an X range the integral covers that range alone: it starts at zero on the range's first
// point, rows outside the range stay empty, and the area is the range's. A range picked on the
// graph is what the user asked to integrate, and a stored run must give the same on every re-run.
void integrate(const Series& s, const AnalysisParameters& p, AnalysisOutput& out) {
    if (!p.limitRange) {
        const Numerics::CumulativeIntegral integral = Numerics::cumulativeIntegral(s.x, s.y);
        setColumns(out, aligned(s.rows, integral.cumulative));
        out.total = integral.total;
        out.note = "area = " + text(integral.total);
        return;
    }
    // The two limits may be stored in either order: 5 and 2 give lo = 2 and hi = 5.
    const double lo = std::min(p.rangeMin, p.rangeMax), hi = std::max(p.rangeMin, p.rangeMax);
    std::vector<double> x, y;
    std::vector<std::int64_t> rows;
    // The shortest of the three lists bounds the loop, so no index runs past the end of another.
    const std::size_t n = std::min({s.x.size(), s.y.size(), s.rows.size()});
    for (std::size_t i = 0; i < n; ++i) {
        // Both ends belong to the range. The negated test also drops a NaN x, for which every
        // comparison is false.
        if (!(lo <= s.x[i] && s.x[i] <= hi)) continue;
        x.push_back(s.x[i]);
        y.push_back(s.y[i]);
        // The row travels with its point. With x = 0, 1, 2, 3 on rows 0 to 3 and a range from 1 to
        // 2, rows 1 and 2 are kept, and aligned() leaves row 0 empty.
        rows.push_back(s.rows[i]);
    }
    // One point encloses no area.
    if (x.size() < 2) throw AnalysisError::notEnoughPoints();
    const Numerics::CumulativeIntegral integral = Numerics::cumulativeIntegral(x, y);
    setColumns(out, aligned(rows, integral.cumulative));
    out.total = integral.total;
    out.note = "area = " + text(integral.total) + ", x from " + text(lo) + " to " + text(hi);
}

// Used by baseline() and runOnCells(), so both roads give the same note. The suffix for downward
// peaks is added after the switch and therefore applies to each method.
std::string baselineNote(const AnalysisParameters& p) {
    std::string note;
    switch (p.baselineMethod) {
        case BaselineMethod::asymmetricLeastSquares:
            note = "ALS baseline, \u03BB = 1e" + text(p.lambdaExponent) + ", p = " + text(p.asymmetry);
            break;
        case BaselineMethod::iterativePolynomial:
            note = "Iterative polynomial baseline, order " + text(p.baselineOrder);
            break;
        case BaselineMethod::endpoints:
            note = "Linear baseline through end points (" + text(p.endpointCount) + " points each end)";
            break;
        case BaselineMethod::shirley:
            note = "Shirley background (" + text(p.endpointCount) + " points averaged at each end)";
            break;
        case BaselineMethod::anchors:
            note = "User-defined baseline through anchor points: " + p.baselineAnchors;
            break;
    }
    if (p.peaksDown) note += ", peaks down";
    return note;
}

// Gives two columns on the same rows, first the baseline and then y minus the baseline. The range
// limit plays no part here.
void baseline(const Series& s, const AnalysisParameters& p, AnalysisOutput& out) {
    const std::vector<double> b = Baseline::compute(s.x, s.y, baselineOptions(p));
    // Only points that have both a y and a baseline value are subtracted; aligned() leaves the
    // cells of further rows empty.
    std::vector<double> corrected(std::min(s.y.size(), b.size()));
    for (std::size_t i = 0; i < corrected.size(); ++i) corrected[i] = s.y[i] - b[i];
    setColumns(out, aligned(s.rows, b), aligned(s.rows, corrected));
    out.note = baselineNote(p);
}

void findPeaks(const Series& s, const AnalysisParameters& p, AnalysisOutput& out) {
    Data d;
    restrict(s, p, d);
    // The parameter is a percentage and the search takes a fraction, so 5 is passed as 0.05.
    const PeakSearchOptions options(p.prominencePercent / 100, std::nullopt, p.peaksDown, std::nullopt,
                                    p.includeShoulders);
    std::vector<Peak> peaks = PeakFinder::find(d.x, d.y, options);
    // A search that finds nothing is reported as an error rather than as four empty columns.
    if (peaks.empty()) throw AnalysisError::noPeaks();
    Column x, y, prominence, fwhm;
    for (auto* c : {&x, &y, &prominence, &fwhm}) c->reserve(peaks.size());
    for (const Peak& peak : peaks) {
        x.emplace_back(peak.x);
        y.emplace_back(peak.y);
        prominence.emplace_back(peak.prominence);
        fwhm.emplace_back(peak.fwhm);
    }
    // The four columns are parallel, one row per peak, in the same order as the list kept in
    // `out.peaks`. That list is moved last, after the loop has read it.
    setColumns(out, std::move(x), std::move(y), std::move(prominence), std::move(fwhm));
    out.peaks = std::move(peaks);
}

// The curve of a finished fit on 500 points, its bands and its residuals.
void fitColumns(const FitResult& r, const Data& d, const AnalysisParameters& p, bool builtIn, AnalysisOutput& out) {
    double lo = r.xRange.lowerBound, hi = r.xRange.upperBound;
    // Extending to the x axis makes sense only for a built-in straight line, where the two values
    // are intercept and slope. A custom function may also have two parameters, but with another
    // meaning, hence `builtIn`. A zero slope has no single crossing and would divide by zero.
    if (builtIn && p.extendToXAxis && p.fitModel == FitModelKind::linear && r.values.size() == 2 && r.values[1] != 0) {
        // Intercept 4 and slope -2 cross the axis at x = 2; a fit over 3 to 10 is then drawn from
        // 2 to 10.
        const double root = -r.values[0] / r.values[1];
        // A slope close to zero can still overflow the quotient, and an infinite end would spoil
        // the whole grid.
        if (std::isfinite(root)) {
            lo = std::min(lo, root);
            hi = std::max(hi, root);
        }
    }
    const int n = fitCurvePoints;
    std::vector<double> cx(n), cy(n);
    for (int i = 0; i < n; ++i) {
        // n points span n - 1 steps, so the first lands on lo and the last on hi. The product is
        // formed in double, so dividing by the integer n - 1 loses no fraction.
        cx[i] = lo + (hi - lo) * i / (n - 1);
        cy[i] = r.evaluate(cx[i]);
    }
    // Columns are appended in a fixed order: curve x and y, upper and lower confidence band, upper
    // and lower prediction band, then residual x and residual. A group that is switched off is
    // left out, which moves the later ones forward.
    out.columns.push_back(present(cx));
    out.columns.push_back(finiteOnly(cy));
    for (bool prediction : {false, true}) {
        if (!(prediction ? p.predictionBand : p.confidenceBand)) continue;
        // Both columns start with n empty cells, so a point skipped below stays empty and the rows
        // still match the curve's x.
        Column upper(n), lower(n);
        for (int i = 0; i < n; ++i) {
            if (!std::isfinite(cy[i])) continue;
            // The band is a half-width at the 95 % level, laid symmetrically around the curve.
            const std::optional<double> h = r.band(cx[i], 0.95, prediction);
            if (!h) continue;
            upper[i] = cy[i] + *h;
            lower[i] = cy[i] - *h;
        }
        out.columns.push_back(std::move(upper));
        out.columns.push_back(std::move(lower));
    }
    // Residuals belong to the data points, not to the curve's grid, so they bring their own x
    // column of a different length. The sign is measured minus fitted: positive where the point
    // lies above the curve.
    if (p.residuals) {
        const std::size_t m = std::min(d.x.size(), d.y.size());
        Column residual(m);
        for (std::size_t i = 0; i < m; ++i) residual[i] = d.y[i] - r.evaluate(d.x[i]);
        out.columns.push_back(present(d.x));
        out.columns.push_back(std::move(residual));
    }
}

// The common end of fit() and customFit(). The text and the columns are read from `r` before it is
// moved into the output; moving it first would leave them nothing to read.
void finishFit(FitResult r, const Data& d, const AnalysisParameters& p, bool builtIn, AnalysisOutput& out) {
    out.notes = r.tableText();
    fitColumns(r, d, p, builtIn, out);
    out.fit = std::move(r);
}

void fit(const Series& s, const AnalysisParameters& p, AnalysisOutput& out) {
    Data d;
    restrict(s, p, d);
    // Both spans are cut to their common length, so the fitter and later the residuals see the
    // same pairs.
    const std::size_t m = std::min(d.x.size(), d.y.size());
    d.x = d.x.first(m);
    d.y = d.y.first(m);
    FitResult r;
    try {
        // Thrown inside the try block so that it is turned into a fitFailed error like the
        // fitter's own failures.
        if (m < 2) throw FitError::notEnoughPoints();
        switch (p.fitModel) {
            case FitModelKind::linear:
                // A straight line is fitted as a polynomial of order 1, and the kind is passed
                // along to tell it from a polynomial of that order.
                r = Fitter::polynomialFit(d.x, d.y, 1, FitModelKind::linear);
                break;
            case FitModelKind::polynomial:
                // Orders outside 1 to 9 are pulled to the nearer end: 0 becomes 1 and 12 becomes
                // 9.
                r = Fitter::polynomialFit(d.x, d.y, static_cast<int>(std::clamp<std::int64_t>(p.polyOrder, 1, 9)),
                                          FitModelKind::polynomial);
                break;
            default:
                r = Fitter::nonlinearFit(p.fitModel, d.x, d.y);
                break;
        }
    } catch (const FitError& e) {
        throw AnalysisError::fitFailed(FitError::caseName(e.errorCase()));
    } catch (const std::exception& e) {
        throw AnalysisError::fitFailed(e.what());
    }
    // Outside the try block, so an error raised while the output is built is not reported as a
    // failed fit.
    finishFit(std::move(r), d, p, true, out);
}

void customFit(const Series& s, const AnalysisParameters& p, AnalysisOutput& out) {
    Data d;
    restrict(s, p, d);
    if (!p.customFunction) throw AnalysisError::fitFailed("No function");
    std::optional<std::vector<double>> weights;
    // Weights need both the option and an error column. `d.e` has been through the same range
    // limit as x and y, so the indices agree.
    if (p.weightByErrors && d.e) {
        weights.emplace(d.e->size());
        for (std::size_t i = 0; i < d.e->size(); ++i) {
            // The weight is the inverse square of the error: 0.5 gives 4 and 2 gives 0.25. A zero,
            // negative or NaN error gives weight 0, which avoids dividing by zero.
            const double e = (*d.e)[i];
            (*weights)[i] = e > 0 ? 1 / (e * e) : 0;
        }
    }
    FitResult r;
    try {
        // Handlers are tried in order, so the specific error types come first and the general one
        // last; each supplies its own text for fitFailed.
        r = CustomFitter::fit(*p.customFunction, d.x, d.y, weights, 400);
    } catch (const CustomFitError& e) {
        throw AnalysisError::fitFailed(e.description());
    } catch (const FitError& e) {
        throw AnalysisError::fitFailed(FitError::caseName(e.errorCase()));
    } catch (const std::exception& e) {
        throw AnalysisError::fitFailed(e.what());
    }
    // Passing false keeps fitColumns() from treating a two-parameter custom function as a straight
    // line.
    finishFit(std::move(r), d, p, false, out);
}

std::string spectrumNote(const AnalysisParameters& p, std::size_t points) {
    // The cast picks the integer overload of text(); an unsigned size converts equally well to
    // either overload, and the call would be ambiguous without it.
    return "FFT " + std::string(enumString(p.fftOutput)) + ", " + std::string(enumString(p.fftWindow)) + " window, " +
           text(static_cast<std::int64_t>(points)) + " points";
}

void fft(const Series& s, const AnalysisParameters& p, AnalysisOutput& out) {
    Data d;
    restrict(s, p, d);
    Signal::Spectrum spectrum = Signal::spectrum(d.x, d.y, p.fftOutput, p.fftWindow);
    if (spectrum.frequency.size() < 2) throw AnalysisError::notEnoughPoints();
    setColumns(out, present(spectrum.frequency), present(spectrum.value));
    // The count is that of the input points left after the range limit, not the number of
    // frequencies.
    out.note = spectrumNote(p, d.x.size());
    out.notes = out.note;
}

void fftFilter(const Series& s, const AnalysisParameters& p, AnalysisOutput& out) {
    // Written as a negation so that a NaN cutoff is refused along with zero and negative ones.
    if (!(p.cutoff1 > 0)) throw AnalysisError::fitFailed("Set a cutoff frequency");
    const std::vector<double> values = Signal::filter(s.x, s.y, p.filterType, p.cutoff1, p.cutoff2, 4.0);
    setColumns(out, aligned(s.rows, values));
    out.note = "FFT filter " + std::string(enumString(p.filterType)) + ", cutoff " + text(p.cutoff1);
    // The second cutoff is named only when it is positive, although it is passed to the filter in
    // either case.
    if (p.cutoff2 > 0) out.note += "\u2013" + text(p.cutoff2);
}

// The least and the greatest of finite values. A function of its own: inlined into a caller that
// keeps them across calls, the running extremes were kept in memory (no register survives a call),
// a store and a load per point on the loop's critical path. Four running pairs keep four points in
// flight; which of two equal zeros is kept cannot change a grid made from their difference.
[[gnu::noinline]] std::pair<double, double> extremes(std::span<const double> values) {
    // The span must not be empty, since front() is read at once; interpolate() checks this before
    // calling.
    double least[4], greatest[4];
    // All four pairs start from the first value, so pairs that never meet a block of four remain
    // valid when they are merged at the end.
    std::fill(least, least + 4, values.front());
    std::fill(greatest, greatest + 4, values.front());
    std::size_t i = 0;
    // With ten values this loop takes indices 0 to 7 in two blocks, and the next loop takes 8 and
    // 9 into pair 0.
    for (; i + 4 <= values.size(); i += 4)
        for (std::size_t k = 0; k < 4; ++k) {
            least[k] = values[i + k] < least[k] ? values[i + k] : least[k];
            greatest[k] = values[i + k] > greatest[k] ? values[i + k] : greatest[k];
        }
    for (; i < values.size(); ++i) {
        least[0] = values[i] < least[0] ? values[i] : least[0];
        greatest[0] = values[i] > greatest[0] ? values[i] : greatest[0];
    }
    for (std::size_t k = 1; k < 4; ++k) {
        least[0] = least[k] < least[0] ? least[k] : least[0];
        greatest[0] = greatest[k] > greatest[0] ? greatest[k] : greatest[0];
    }
    return {least[0], greatest[0]};
}

// The number of grid points; a step too small for the count to be represented takes the cap too.
std::int64_t gridCount(double xmin, double xmax, const AnalysisParameters& p) {
    if (p.useStep && p.interpStep > 0) {
        // A range from 0 to 10 with step 3 holds three whole steps and so four points, 0, 3, 6 and
        // 9; the grid may stop short of xmax.
        const double steps = std::floor((xmax - xmin) / p.interpStep);
        // Tested before the cast, because converting a double that does not fit the integer type
        // is undefined. The negation also sends infinity and NaN to the cap.
        if (!(steps < static_cast<double>(maxInterpolationPoints))) return maxInterpolationPoints;
        return static_cast<std::int64_t>(steps) + 1;
    }
    // A zero or negative step ends up here too. The lower bound of 2 matters to interpolate(),
    // which divides by the count minus one.
    return std::clamp<std::int64_t>(p.interpPoints, 2, maxInterpolationPoints);
}

void interpolate(const Series& s, const AnalysisParameters& p, AnalysisOutput& out) {
    Data d;
    restrict(s, p, d);
    // Must come before extremes(), which reads the first value.
    if (d.x.empty()) throw AnalysisError::notEnoughPoints();
    const auto [xmin, xmax] = extremes(d.x);
    // If all x are equal there is no interval to lay a grid over. A NaN extreme fails this test as
    // well.
    if (!(xmax > xmin)) throw AnalysisError::notEnoughPoints();
    const std::int64_t n = gridCount(xmin, xmax, p);
    std::vector<double> grid(static_cast<std::size_t>(n));
    // This condition has to stay the same as the one in gridCount(), since n was worked out for
    // the branch chosen there.
    if (p.useStep && p.interpStep > 0) {
        const double step = p.interpStep;
        // Each point is computed from xmin by multiplication, so rounding errors do not add up
        // along the grid.
        for (std::int64_t i = 0; i < n; ++i) grid[i] = xmin + step * static_cast<double>(i);
    } else {
        const double width = xmax - xmin, last = static_cast<double>(n - 1);
        // Five points from 0 to 10 give 0, 2.5, 5, 7.5 and 10. Multiplying by the index before
        // dividing brings the last point to the full width.
        for (std::int64_t i = 0; i < n; ++i) grid[i] = xmin + width * static_cast<double>(i) / last;
    }
    const std::vector<double> values = Interpolation::evaluate(p.interpolation, d.x, d.y, grid);
    setColumns(out, present(grid), finiteOnly(values));
    out.note = "Interpolation (" + std::string(enumString(p.interpolation)) + "), " + text(n) + " points";
    out.notes = out.note;
}


// The light whole-series analyses on a complete curve, read and written as cells: the same output
// as the run through the series, without the series and the aligning pass. None when the curve
// is not complete (or the analysis has no such form), and the run takes the series road.
std::optional<AnalysisOutput> runOnCells(AnalysisOp op, const Project& project, const AnalysisSource& source,
                                         const AnalysisParameters& p) {
    // Smoothing, normalizing, derivative and baseline use the whole series on either road, so a
    // range limit does not matter to them. Integration and FFT honour it, and with a limit they
    // must take the series road.
    const bool hasCellForm = op == AnalysisOp::smooth || op == AnalysisOp::normalize || op == AnalysisOp::derivative ||
                             op == AnalysisOp::baseline ||
                             ((op == AnalysisOp::integrate || op == AnalysisOp::fft) && !p.limitRange);
    if (!hasCellForm) return std::nullopt;
    const std::optional<CurveCells> curve = curveCells(project, source);
    // Fewer than three rows: the series road gives the error.
    if (!curve || curve->rows() < 3) return std::nullopt;
    TaskControl::check();
    AnalysisOutput out;
    // Holds the result of the analyses that give a single column; those with two columns set them
    // and return from inside the switch.
    std::optional<CellColumn> values;
    switch (op) {
        case AnalysisOp::smooth:
            values = p.smoothMethod == SmoothMethod::savitzkyGolay
                         ? Numerics::savitzkyGolay(*curve, toInt(p.window), toInt(p.sgOrder))
                         : Numerics::movingAverage(*curve, toInt(p.window));
            out.note = smoothingNote(p);
            break;
        case AnalysisOp::normalize:
            values = Numerics::normalize(*curve, p.normalizeMode);
            out.note = std::string(enumString(p.normalizeMode));
            break;
        case AnalysisOp::derivative:
            values = Numerics::derivative(*curve);
            out.note = "derivative";
            break;
        case AnalysisOp::integrate: {
            std::optional<Numerics::CellIntegral> integral = Numerics::cumulativeIntegral(*curve);
            // A kernel that returns nothing hands the work back to run(). `out` is local, so
            // nothing half-filled reaches the series road.
            if (!integral) return std::nullopt;
            values = std::move(integral->cumulative);
            out.total = integral->total;
            out.note = "area = " + text(integral->total);
            break;
        }
        case AnalysisOp::baseline: {
            std::optional<Baseline::CellBaseline> b = Baseline::compute(*curve, baselineOptions(p));
            if (!b) return std::nullopt;
            setColumns(out, std::move(b->baseline), std::move(b->corrected));
            out.note = baselineNote(p);
            return out;
        }
        case AnalysisOp::fft: {
            std::optional<Signal::CellSpectrum> spectrum = Signal::spectrum(*curve, p.fftOutput, p.fftWindow);
            if (!spectrum) return std::nullopt;
            // Too short a spectrum is an error here rather than a reason to fall back, matching
            // the check in fft().
            if (spectrum->frequency.size() < 2) throw AnalysisError::notEnoughPoints();
            setColumns(out, std::move(spectrum->frequency), std::move(spectrum->value));
            out.note = spectrumNote(p, curve->rows());
            out.notes = out.note;
            return out;
        }
        default:
            return std::nullopt;
    }
    if (!values) return std::nullopt;
    setColumns(out, std::move(*values));
    return out;
}

}  // namespace

// The error column is requested only when asked for; otherwise the series is read as if the source
// had none.
Series series(const Project& project, const AnalysisSource& source, bool withErrors) {
    return project.series(source.worksheetID, source.xColumnID, source.yColumnID,
                          withErrors ? source.errorColumnID : std::nullopt, std::nullopt, false);
}

namespace {

// A column's cells in their stored form, gathered into one block for the caller alone.
std::vector<double> storedCells(const Cells& cells) {
    std::vector<double> out;
    // The full size is reserved once, so appending the chunks in order does not reallocate along
    // the way.
    out.reserve(cells.size());
    for (std::size_t k = 0; k < cells.chunkCount(); ++k) {
        const Cells::StoredRead part = cells.storedChunk(k);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace

std::optional<CurveCells> curveCells(const Project& project, const AnalysisSource& source) {
    const Worksheet* sheet = project.worksheet(source.worksheetID);
    if (!sheet) return std::nullopt;
    const lumetrax::Column* y = sheet->column(source.yColumnID);
    // Masked points need the series road. A mask that exists but has no entries does not count as
    // one.
    if (!y || (y->masked && !y->masked->empty())) return std::nullopt;
    // Cells that lie in one block are read there; others are gathered for this call alone, never
    // into a block kept with the project's version.
    const lumetrax::Column* x = source.xColumnID ? sheet->column(*source.xColumnID) : nullptr;
    // A source without an x column is allowed and leaves `x` null; one that names a column which
    // is absent or holds text is not.
    if (source.xColumnID && (!x || x->isText())) return std::nullopt;
    // An empty cell is stored as a NaN, which is what a curve's missing cell reads as.
    const auto ySpan = y->values.storedContiguous();
    const auto xSpan = x ? x->values.storedContiguous() : std::nullopt;
    // Reading in place needs each column involved to lie in one block. If either is split, both
    // are gathered into storage owned by the result.
    if (ySpan && (!x || xSpan)) return CurveCells(*ySpan, x ? xSpan : std::nullopt);
    if (!x) return CurveCells::owning(storedCells(y->values));
    return CurveCells::owning(storedCells(y->values), storedCells(x->values));
}

Limited rangeLimited(const Series& s, const AnalysisParameters& p) {
    // Without a limit this returns copies of the full lists; restrict() tests the flag first to
    // avoid them.
    if (!p.limitRange) return {s.x, s.y, s.error};
    const double lo = std::min(p.rangeMin, p.rangeMax), hi = std::max(p.rangeMin, p.rangeMax);
    Limited out;
    // Created before the loop, so a series with errors yields an error list even when no point
    // falls in the range.
    if (s.error) out.e.emplace();
    const std::size_t n = std::min(s.x.size(), s.y.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Keeps both ends and drops a NaN x, as integrate() does. Worksheet rows are not collected
        // here, which is why integrate() does its own filtering.
        if (!(lo <= s.x[i] && s.x[i] <= hi)) continue;
        out.x.push_back(s.x[i]);
        out.y.push_back(s.y[i]);
        if (s.error && i < s.error->size()) out.e->push_back((*s.error)[i]);
    }
    return out;
}

namespace {

// aligned() for rows in strictly increasing order (as every series gives them): the column is
// written front to back in one pass. Returns false, leaving `out` to be discarded, at the first
// row that breaks the order.
bool alignedIncreasing(std::span<const std::int64_t> rows, std::span<const double> values,
                       std::vector<std::optional<double>>& out) {
    // aligned() has already ruled out empty `rows`. In increasing order the last row is the
    // greatest, so it alone gives the column's length.
    if (rows.back() < 0) return false;
    out = reservedForFilling<std::optional<double>>(static_cast<std::size_t>(rows.back()) + 1);
    const std::size_t n = std::min(rows.size(), values.size());
    std::int64_t next = 0;  // the row the next entry of `out` stands for
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::int64_t row = rows[i];
        // `next` is one past the previous row, so this catches a duplicate, a step backwards and a
        // negative first row in one test.
        if (row < next) return false;
        // `out` holds exactly `next` entries here, and resizing fills the gap with empty cells.
        // Rows 0, 2 and 5 give six cells, with 1, 3 and 4 empty.
        if (row != next) out.resize(static_cast<std::size_t>(row));
        // Rows beyond the end of `values` get an empty cell, so the column still reaches the last
        // row.
        const double v = i < n ? values[i] : NAN;
        out.push_back(std::isfinite(v) ? std::optional<double>(v) : std::nullopt);
        next = row + 1;
    }
    return true;
}

}  // namespace

std::vector<std::optional<double>> aligned(std::span<const std::int64_t> rows, std::span<const double> values) {
    if (rows.empty()) return {};
    std::vector<std::optional<double>> out;
    if (alignedIncreasing(rows, values, out)) return out;
    // Slower road for rows in any order: rows 3 and 1 with values 7 and 8 give empty, 8, empty, 7.
    // Negative rows are skipped, and of two finite values for one row the later stays.
    const std::int64_t last = *std::max_element(rows.begin(), rows.end());
    // assign() also throws away what the failed pass has written.
    out.assign(last < 0 ? 0 : static_cast<std::size_t>(last) + 1, std::nullopt);
    const std::size_t n = std::min(rows.size(), values.size());
    for (std::size_t i = 0; i < n; ++i)
        if (rows[i] >= 0 && std::isfinite(values[i])) out[static_cast<std::size_t>(rows[i])] = values[i];
    return out;
}

AnalysisOutput run(AnalysisOp op, const Project& project, const AnalysisSource& source,
                   const AnalysisParameters& params) {
    // The cell road is tried first. An empty result means only that it does not apply, while
    // errors it throws go straight to the caller.
    if (std::optional<AnalysisOutput> out = runOnCells(op, project, source, params)) return std::move(*out);
    // Only a weighted custom fit reads the errors, so other analyses do not ask for that column.
    const bool withErrors = op == AnalysisOp::customFit && params.weightByErrors;
    const Series s = series(project, source, withErrors);
    // This counts the points before any range limit; integrate(), fit() and interpolate() check
    // again what the limit has left them.
    if (s.x.size() < 3) throw AnalysisError::notEnoughPoints();
    TaskControl::check();
    AnalysisOutput out;
    switch (op) {
        case AnalysisOp::smooth:
            smooth(s, params, out);
            break;
        case AnalysisOp::normalize:
            setColumns(out, aligned(s.rows, Numerics::normalize(s.y, params.normalizeMode)));
            out.note = std::string(enumString(params.normalizeMode));
            break;
        case AnalysisOp::derivative:
            setColumns(out, aligned(s.rows, Numerics::derivative(s.x, s.y)));
            out.note = "derivative";
            break;
        case AnalysisOp::integrate:
            integrate(s, params, out);
            break;
        case AnalysisOp::baseline:
            baseline(s, params, out);
            break;
        case AnalysisOp::findPeaks:
            findPeaks(s, params, out);
            break;
        case AnalysisOp::multiPeakFit:
            multiPeak(s, params, out);
            break;
        case AnalysisOp::fit:
            fit(s, params, out);
            break;
        case AnalysisOp::customFit:
            customFit(s, params, out);
            break;
        case AnalysisOp::fft:
            fft(s, params, out);
            break;
        case AnalysisOp::fftFilter:
            fftFilter(s, params, out);
            break;
        case AnalysisOp::interpolate:
            interpolate(s, params, out);
            break;
    }
    return out;
}

}  // namespace lumetrax::AnalysisEngine
