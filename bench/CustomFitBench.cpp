// A three-parameter user model (y0 + A·exp(−x/t), in the formula language) fitted to 10^5 points
// (target: under 300 ms). The baseline in the same run is one formula pass over every point, the
// unit of work the minimiser repeats (k + 1 passes per Jacobian, one per trial step). Below, the
// unit-scaling table against SciPy's curve_fit (BM_UnitsTable).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/model/ColumnFormula.hpp"
#include "core/numerics/CustomFit.hpp"
#include "core/numerics/Fitting.hpp"
#include "core/numerics/LevenbergMarquardt.hpp"
#include "core/numerics/MultiPeakFit.hpp"
#include "core/numerics/Peaks.hpp"
#include "core/numerics/StartingValues.hpp"

using namespace lumetrax;

namespace {

struct Curve {
    std::vector<double> x, y;
};

Curve noisyDecay(std::size_t n) {
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 0.05);
    Curve c;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 10.0 * static_cast<double>(i) / static_cast<double>(n - 1);
        c.x.push_back(x);
        c.y.push_back(0.5 + 8 * std::exp(-x / 1.7) + noise(rng));
    }
    return c;
}

const CustomFitFunction kDecay{"user.decay",
                               "Decay",
                               "",
                               "y = y0 + A*exp(-x/t)",
                               {{"y0", "ylast"}, {"A", "yfirst-ylast"}, {"t", "xrange/3", false, 0.0}},
                               {},
                               "",
                               false};

}  // namespace

static void BM_BaselineFormulaPass_1e5(benchmark::State& state) {
    const Curve c = noisyDecay(100000);
    const ColumnFormula formula(kDecay.formula, {}, {"x", "y0", "A", "t"});
    std::vector<double> vars{0, 0.5, 8, 1.7};
    for (auto _ : state) {
        double s = 0;
        for (std::size_t i = 0; i < c.x.size(); ++i) {
            vars[0] = c.x[i];
            const double r = c.y[i] - formula.evaluate(vars);
            s += r * r;
        }
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_BaselineFormulaPass_1e5)->Unit(benchmark::kMillisecond);

static void BM_UserModelFit_1e5(benchmark::State& state) {
    const Curve c = noisyDecay(100000);
    for (auto _ : state) {
        auto r = CustomFitter::fit(kDecay, c.x, c.y, std::nullopt, 400);
        benchmark::DoNotOptimize(r.values.data());
    }
}
BENCHMARK(BM_UserModelFit_1e5)->Unit(benchmark::kMillisecond);

// The unit-scaling table of tests/core/numerics/FitUnitsTest.cpp, each case at its own units and in
// others, fitted as the application fits it (the library model or user formula from its own
// starting values, 400 iterations; the built-in Gaussian through Fitter::fit). The cases come from
// bench/peers/unit_scaling.py, which writes them to /tmp/lumetrax-peers/unit_cases.tsv and times
// SciPy's curve_fit from the starting values this bench writes to unit_starts.tsv, in interleaved
// rounds with this bench (`unit_scaling.py --rounds 11 --bench <this program>`). Without that file
// no benchmark of the table is registered.
namespace {

// One-compartment oral absorption, as in the test.
const CustomFitFunction kPlasma{"test.plasma",
                                "Plasma",
                                "User",
                                "D*ka/(ka-ke)*(exp(-ke*x)-exp(-ka*x))",
                                {{"D", "ymax*2"}, {"ka", "1/xpeak"}, {"ke", "1/xrange"}},
                                {},
                                "",
                                false};

struct UnitsRow {
    std::string label, model, weights;
    double cx = 1, cy = 1;
    std::vector<double> x, y;
    std::optional<std::vector<double>> w;
};

const CustomFitFunction* libraryModel(const std::string& name) {
    if (name == "user:Plasma") return &kPlasma;
    for (const CustomFitFunction& f : CustomFitFunction::library())
        if (f.name == name) return &f;
    return nullptr;
}

std::vector<std::string> cellsOf(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t at = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', at);
        cells.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) return cells;
        at = tab + 1;
    }
}

// Rows: case, model, weights, x factor, y factor, count n, then n x values and n y values.
std::vector<UnitsRow> readUnitsRows() {
    std::vector<UnitsRow> rows;
    std::ifstream in("/tmp/lumetrax-peers/unit_cases.tsv");
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> c = cellsOf(line);
        if (c.size() < 6) continue;
        UnitsRow r;
        r.label = c[0];
        r.model = c[1];
        r.weights = c[2];
        r.cx = std::stod(c[3]);
        r.cy = std::stod(c[4]);
        const auto n = static_cast<std::size_t>(std::stoul(c[5]));
        if (c.size() < 6 + 2 * n) continue;
        for (std::size_t i = 0; i < n; ++i) r.x.push_back(std::stod(c[6 + i]));
        for (std::size_t i = 0; i < n; ++i) r.y.push_back(std::stod(c[6 + n + i]));
        if (!r.weights.empty()) {
            r.w.emplace();
            for (double v : r.y) r.w->push_back(r.weights == "1/y" ? 1 / v : 1 / (v * v));
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

FitResult fitRow(const UnitsRow& r) {
    if (r.model == "gaussian") return Fitter::fit(FitModelKind::gaussian, r.x, r.y, 0);
    return CustomFitter::fit(*libraryModel(r.model), r.x, r.y, r.w, 400);
}

const bool kUnitsRegistered = [] {
    const std::vector<UnitsRow> rows = readUnitsRows();
    if (rows.empty()) return false;
    std::ofstream starts("/tmp/lumetrax-peers/unit_starts.tsv");
    starts.precision(17);
    for (const UnitsRow& r : rows) {
        if (r.model != "gaussian" && !libraryModel(r.model)) continue;
        const std::vector<double> p0 = r.model == "gaussian"
                                           ? Fitter::initialGuess(FitModelKind::gaussian, r.x, r.y)
                                           : CustomFitter::initialValues(*libraryModel(r.model), r.x, r.y);
        starts << r.label << '\t' << r.cx << '\t' << r.cy;
        for (double v : p0) starts << '\t' << v;
        starts << '\n';
        std::ostringstream name;
        name << "BM_UnitsTable/" << r.label << "/x" << r.cx << "/y" << r.cy;
        benchmark::RegisterBenchmark(name.str().c_str(), [r](benchmark::State& state) {
            for (auto _ : state) {
                FitResult fit = fitRow(r);
                benchmark::DoNotOptimize(fit.values.data());
            }
        })->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace

// Fits of real shapes through every fit road against SciPy's curve_fit from the same starts
// (bench/peers/fit_cases.py, which writes the cases to /tmp/lumetrax-peers/fit_cases.tsv and runs
// this bench and curve_fit in interleaved rounds). The starting values each fit uses are written to
// fit_case_starts.tsv; the counters give the accepted steps, the model's passes over the data and
// the least (weighted) sum reached. Without the file no case is registered.
namespace {

struct FitCase {
    std::string label, road, formula, weights;
    std::vector<std::string> names;
    std::vector<double> starts, x, y;
    std::optional<std::vector<double>> w;
};

std::vector<double> numbersOf(const std::string& text) {
    std::vector<double> v;
    if (text.empty()) return v;
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = text.find(',', at);
        v.push_back(std::stod(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at)));
        if (comma == std::string::npos) return v;
        at = comma + 1;
    }
}

std::vector<FitCase> readFitCases() {
    std::vector<FitCase> cases;
    std::ifstream in("/tmp/lumetrax-peers/fit_cases.tsv");
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> c = cellsOf(line);
        if (c.size() < 7) continue;
        FitCase f{c[0], c[1], c[2], c[3], {}, numbersOf(c[5]), {}, {}, std::nullopt};
        for (std::size_t at = 0; !c[4].empty();) {
            const std::size_t comma = c[4].find(',', at);
            f.names.push_back(c[4].substr(at, comma == std::string::npos ? std::string::npos : comma - at));
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
        const auto n = static_cast<std::size_t>(std::stoul(c[6]));
        if (c.size() < 7 + 2 * n) continue;
        for (std::size_t i = 0; i < n; ++i) f.x.push_back(std::stod(c[7 + i]));
        for (std::size_t i = 0; i < n; ++i) f.y.push_back(std::stod(c[7 + n + i]));
        if (f.weights == "1/y") {
            f.w.emplace();
            for (double v : f.y) f.w->push_back(1 / v);
        }
        cases.push_back(std::move(f));
    }
    return cases;
}

FitModelKind fitterModel(const std::string& name) {
    return name == "gaussian" ? FitModelKind::gaussian : FitModelKind::exponentialDecay;
}

// The multi-peak analysis's seeds with its default settings: peaks found at a prominence of 5%,
// shoulders included, at most the eight most prominent, in ascending x. Typed centres (the case's
// starts) replace them, each with the median width of the found peaks and the y of the nearest point.
std::vector<MultiPeakFitter::PeakStart> peakSeeds(const FitCase& c) {
    std::vector<Peak> found =
        PeakFinder::find(c.x, c.y, PeakSearchOptions(0.05, std::nullopt, false, std::nullopt, true));
    if (found.size() > 8) {
        std::stable_sort(found.begin(), found.end(),
                         [](const Peak& a, const Peak& b) { return a.prominence > b.prominence; });
        found.resize(8);
        std::stable_sort(found.begin(), found.end(), [](const Peak& a, const Peak& b) { return a.x < b.x; });
    }
    std::vector<MultiPeakFitter::PeakStart> seeds;
    if (c.starts.empty()) {
        for (const Peak& p : found) seeds.push_back({p.x, p.fwhm, p.y});
        return seeds;
    }
    std::vector<double> widths;
    for (const Peak& p : found) widths.push_back(p.fwhm);
    std::sort(widths.begin(), widths.end());
    const std::size_t h = widths.size() / 2;
    const double width = widths.empty() ? 0 : widths.size() % 2 ? widths[h] : (widths[h - 1] + widths[h]) / 2;
    for (double centre : c.starts) {
        std::size_t k = 0;
        for (std::size_t i = 1; i < c.x.size(); ++i)
            if (std::fabs(c.x[i] - centre) < std::fabs(c.x[k] - centre)) k = i;
        seeds.push_back({centre, width, c.y[k]});
    }
    return seeds;
}

CustomFitFunction userModel(const FitCase& c) {
    std::vector<FitParameter> parameters;
    for (std::size_t k = 0; k < c.names.size(); ++k) {
        std::ostringstream start;
        start.precision(17);
        start << c.starts[k];
        parameters.push_back({c.names[k], start.str()});
    }
    return {"user.case", c.label, "User", "y = " + c.formula, parameters, {}, "", false};
}

FitResult fitCase(const FitCase& c, const CustomFitFunction& user) {
    if (c.road == "multipeak")
        return MultiPeakFitter::fit(c.x, c.y, PeakShape::gaussian, PeakFitBaseline::linear, peakSeeds(c)).summary;
    if (c.road == "fitter") return Fitter::fit(fitterModel(c.formula), c.x, c.y, 0);
    if (c.road == "fitterstart") {
        // The minimiser alone from the fitter's starting values, with its exact model: the work
        // curve_fit does from the same start (the fitter's grid of time constants left out).
        const auto s =
            Fitter::levenbergMarquardt(c.x, c.y, c.starts, Fitter::exactRunModel(fitterModel(c.formula)), 400);
        FitResult r;
        r.model = fitterModel(c.formula);
        r.values = s.parameters;
        r.converged = s.converged;
        r.iterations = s.iterations;
        r.modelPasses = s.modelPasses;
        return r;
    }
    if (c.road == "library") return CustomFitter::fit(*libraryModel(c.formula), c.x, c.y, c.w, 400);
    return CustomFitter::fit(user, c.x, c.y, c.w, 400);
}

// Times the fit; the counters come from the last one.
void runFitCase(benchmark::State& state, const FitCase& c) {
    const CustomFitFunction user = c.road == "custom" ? userModel(c) : CustomFitFunction{};
    FitResult fit;
    for (auto _ : state) {
        fit = fitCase(c, user);
        benchmark::DoNotOptimize(fit.values.data());
    }
    double sum = 0;
    for (std::size_t i = 0; i < c.x.size(); ++i) {
        const double r = c.y[i] - fit.evaluate(c.x[i]);
        sum += (c.w ? (*c.w)[i] : 1.0) * r * r;
    }
    state.counters["iterations"] = fit.iterations;
    state.counters["evaluations"] = fit.modelPasses;
    state.counters["rss"] = sum;
    state.counters["converged"] = fit.converged ? 1 : 0;
}

const bool kFitCasesRegistered = [] {
    const std::vector<FitCase> cases = readFitCases();
    if (cases.empty()) return false;
    std::ofstream starts("/tmp/lumetrax-peers/fit_case_starts.tsv");
    starts.precision(17);
    for (FitCase c : cases) {
        if (c.road == "library" && !libraryModel(c.formula)) continue;
        // The minimiser alone starts from the fitter's values, taken once.
        if (c.road == "fitterstart") c.starts = Fitter::initialGuess(fitterModel(c.formula), c.x, c.y);
        const bool fitter = c.road == "fitter" || c.road == "fitterstart";
        const std::vector<double> p0 =
            fitter                ? Fitter::initialGuess(fitterModel(c.formula), c.x, c.y)
            : c.road == "library" ? CustomFitter::initialValues(*libraryModel(c.formula), c.x, c.y)
            : c.road == "multipeak"
                ? MultiPeakFitter::startingParameters(c.x, c.y, PeakFitBaseline::linear, peakSeeds(c))
                : c.starts;
        starts << c.label;
        for (double v : p0) starts << '\t' << v;
        starts << '\n';
        const std::string name = "BM_FitCase/" + c.label;
        benchmark::RegisterBenchmark(name.c_str(), [c](benchmark::State& state) { runFitCase(state, c); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace
