// Each analysis through AnalysisEngine::run, timed beside the bare numerical routine it dispatches
// to on the same input: smoothing, normalising, derivative, integral, baseline, spectrum and peak
// search on a curve of 10^6 points (bench/peers/peers.py times SciPy's savgol_filter on the same
// smoothing), the fits, the filter and the interpolation on 10^5. "engineShare" is the part of a run spent
// outside that routine (series reading, range limiting, alignment, columns and texts); the
// target is below 0.10. Smoothing, normalising, the derivative, the integral, the baseline and the
// spectrum of a complete curve read the worksheet's cells themselves and write the result's cells (CurveCells),
// so their routine is timed on the project's cells as the engine hands them over; the others take
// the series read by Project::series. The reading of the series and an aligned column alone are
// timed at the end, for scale. The process keeps freed memory as the application does
// (HeapPolicy::apply at start): without it every run maps fresh pages for its lists, and on
// machines where first touches are dear their faults are most of the time measured.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <functional>

#include "core/analysis/AnalysisEngine.hpp"
#include "core/model/HeapPolicy.hpp"
#include "core/numerics/Baseline.hpp"
#include "core/numerics/CustomFit.hpp"
#include "core/numerics/Fitting.hpp"
#include "core/numerics/Interpolation.hpp"
#include "core/numerics/MultiPeakFit.hpp"
#include "core/numerics/Numerics.hpp"
#include "core/numerics/Peaks.hpp"
#include "core/numerics/Signal.hpp"

using namespace lumetrax;

namespace {

const bool heapPolicyApplied = (HeapPolicy::apply(), true);

constexpr int largeCount = 1'000'000;
constexpr int smallCount = 100'000;

struct Data {
    Project project;
    AnalysisSource source;
    Series series;
    std::optional<CurveCells> cells;  // the project's own cells, as the engine reads them
};

// Three Gaussian peaks on a sloping background with a little deterministic ripple.
Data makeData(int pointCount) {
    std::vector<std::optional<double>> xs(pointCount), ys(pointCount);
    for (int i = 0; i < pointCount; ++i) {
        const double t = 10.0 * i / (pointCount - 1);
        auto g = [t](double c, double s, double h) { return h * std::exp(-0.5 * (t - c) * (t - c) / (s * s)); };
        xs[i] = t;
        ys[i] = 1 + 0.2 * t + g(3, 0.3, 5) + g(5, 0.4, 3) + g(7.5, 0.25, 4) + 0.01 * std::sin(977.0 * i);
    }
    Column cx(Uuid::random(), "A", "", "", "", ColumnRole::x, Cells(std::move(xs)));
    Column cy(Uuid::random(), "B", "", "", "", ColumnRole::y, Cells(std::move(ys)));
    Data out;
    out.source = AnalysisSource(Uuid::random(), cx.id, cy.id);
    Worksheet w(out.source.worksheetID, "Data", "", {cx, cy});
    out.project.worksheets.push_back(std::move(w));
    out.series = AnalysisEngine::series(out.project, out.source, false);
    return out;
}

// The cells live in the project: taken once the Data is in its final place.
const Data& withCells(Data& d) {
    d.cells = AnalysisEngine::curveCells(d.project, d.source);
    return d;
}

const Data& data(int pointCount) {
    static Data largeData = makeData(largeCount), smallData = makeData(smallCount);
    static const Data& large = withCells(largeData);
    static const Data& small = withCells(smallData);
    return pointCount == largeCount ? large : small;
}

using Kernel = std::function<void(const Data&, const AnalysisParameters&)>;

void measure(benchmark::State& state, AnalysisOp op, AnalysisParameters params, const Kernel& kernel,
             int pointCount = largeCount) {
    const Data& d = data(pointCount);
    using Clock = std::chrono::steady_clock;
    // Once untimed, so that neither side meets the process's first touches of the memory its lists
    // take: an analysis slow enough to run once per measurement would otherwise pay them alone.
    benchmark::DoNotOptimize(AnalysisEngine::run(op, d.project, d.source, params));
    kernel(d, params);
    double runSeconds = 0, kernelSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        AnalysisOutput out = AnalysisEngine::run(op, d.project, d.source, params);
        benchmark::DoNotOptimize(out);
        const auto t1 = Clock::now();
        kernel(d, params);
        const auto t2 = Clock::now();
        runSeconds += std::chrono::duration<double>(t1 - t0).count();
        kernelSeconds += std::chrono::duration<double>(t2 - t1).count();
        benchmark::ClobberMemory();
    }
    state.counters["runMs"] = benchmark::Counter(runSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["kernelMs"] = benchmark::Counter(kernelSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["engineShare"] = runSeconds > 0 ? 1 - kernelSeconds / runSeconds : 0;
}

template <class T>
void keep(T&& value) {
    benchmark::DoNotOptimize(value);
}

CustomFitFunction gaussianOnLine() {
    return CustomFitFunction("user.peak", "Peak", "User", "y0 + a*exp(-0.5*((x - xc)/w)^2)",
                             {FitParameter("y0", "ymin"), FitParameter("a", "ymax - ymin"), FitParameter("xc", "xpeak"),
                              FitParameter("w", "(xmax - xmin)/10")},
                             {}, "", false);
}

// The one-pass analyses read the curve's cells and write the result's cells themselves.
void BM_smooth(benchmark::State& state) {
    measure(state, AnalysisOp::smooth, {}, [](const Data& d, const AnalysisParameters& p) {
        keep(Numerics::savitzkyGolay(*d.cells, static_cast<int>(p.window), static_cast<int>(p.sgOrder)));
    });
}

void BM_normalize(benchmark::State& state) {
    measure(state, AnalysisOp::normalize, {},
            [](const Data& d, const AnalysisParameters& p) { keep(Numerics::normalize(*d.cells, p.normalizeMode)); });
}

void BM_derivative(benchmark::State& state) {
    measure(state, AnalysisOp::derivative, {},
            [](const Data& d, const AnalysisParameters&) { keep(Numerics::derivative(*d.cells)); });
}

void BM_integrate(benchmark::State& state) {
    measure(state, AnalysisOp::integrate, {},
            [](const Data& d, const AnalysisParameters&) { keep(Numerics::cumulativeIntegral(*d.cells)); });
}

void BM_baseline(benchmark::State& state) {
    measure(state, AnalysisOp::baseline, {}, [](const Data& d, const AnalysisParameters& p) {
        keep(Baseline::compute(*d.cells, baselineOptions(p)));
    });
}

void BM_findPeaks(benchmark::State& state) {
    measure(state, AnalysisOp::findPeaks, {}, [](const Data& d, const AnalysisParameters& p) {
        const Series& s = d.series;
        keep(PeakFinder::find(s.x, s.y, PeakSearchOptions(p.prominencePercent / 100, {}, p.peaksDown, {}, false)));
    });
}

void BM_multiPeakFit(benchmark::State& state) {
    measure(state, AnalysisOp::multiPeakFit, {}, [](const Data& d, const AnalysisParameters& p) {
        const Series& s = d.series;
        const std::vector<Peak> found =
            PeakFinder::find(s.x, s.y, PeakSearchOptions(p.prominencePercent / 100, {}, p.peaksDown, {}, true));
        std::vector<MultiPeakFitter::PeakStart> seeds;
        for (const Peak& peak : found) seeds.push_back({peak.x, peak.fwhm, peak.y});
        keep(MultiPeakFitter::fit(s.x, s.y, p.peakShape, p.peakBaseline, seeds));
    }, smallCount);
}

void BM_fit(benchmark::State& state) {
    AnalysisParameters params;
    params.fitModel = FitModelKind::polynomial;
    params.polyOrder = 5;
    params.confidenceBand = true;
    measure(state, AnalysisOp::fit, params, [](const Data& d, const AnalysisParameters& p) {
        const Series& s = d.series;
        // The fit and the band half-widths on the 500 curve points are both numerical work.
        const FitResult r = Fitter::polynomialFit(s.x, s.y, static_cast<int>(p.polyOrder), FitModelKind::polynomial);
        const double lo = r.xRange.lowerBound, hi = r.xRange.upperBound;
        for (int i = 0; i < 500; ++i) keep(r.band(lo + (hi - lo) * i / 499, 0.95, false));
    }, smallCount);
}

void BM_customFit(benchmark::State& state) {
    AnalysisParameters params;
    params.customFunction = gaussianOnLine();
    params.limitRange = true;
    params.rangeMin = 2;
    params.rangeMax = 4;
    measure(state, AnalysisOp::customFit, params, [](const Data& d, const AnalysisParameters& p) {
        const Series& s = d.series;
        const AnalysisEngine::Limited kept = AnalysisEngine::rangeLimited(s, p);
        keep(CustomFitter::fit(*p.customFunction, kept.x, kept.y, std::nullopt, 400));
    }, smallCount);
}

void BM_fft(benchmark::State& state) {
    measure(state, AnalysisOp::fft, {}, [](const Data& d, const AnalysisParameters& p) {
        keep(Signal::spectrum(*d.cells, p.fftOutput, p.fftWindow));
    });
}

void BM_fftFilter(benchmark::State& state) {
    AnalysisParameters params;
    params.cutoff1 = 2;
    measure(state, AnalysisOp::fftFilter, params, [](const Data& d, const AnalysisParameters& p) {
        const Series& s = d.series;
        keep(Signal::filter(s.x, s.y, p.filterType, p.cutoff1, p.cutoff2, 4.0));
    }, smallCount);
}

void BM_interpolate(benchmark::State& state) {
    AnalysisParameters params;
    params.interpPoints = 100'000;
    measure(state, AnalysisOp::interpolate, params, [](const Data& d, const AnalysisParameters& p) {
        const Series& s = d.series;
        std::vector<double> grid(static_cast<std::size_t>(p.interpPoints));
        const double lo = s.x.front(), hi = s.x.back();
        for (std::size_t i = 0; i < grid.size(); ++i) grid[i] = lo + (hi - lo) * i / (grid.size() - 1);
        keep(Interpolation::evaluate(p.interpolation, s.x, s.y, grid));
    }, smallCount);
}

}  // namespace

BENCHMARK(BM_smooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_normalize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_derivative)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_integrate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_findPeaks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_multiPeakFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_customFit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fft)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_fftFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_interpolate)->Unit(benchmark::kMillisecond);

// The reading of the curve alone, for scale.
static void BM_seriesOnly(benchmark::State& state) {
    const Data& d = data(largeCount);
    for (auto _ : state) {
        Series s = AnalysisEngine::series(d.project, d.source, false);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_seriesOnly)->Unit(benchmark::kMillisecond);

static void BM_alignedOnly(benchmark::State& state) {
    const Data& d = data(largeCount);
    for (auto _ : state) {
        auto a = AnalysisEngine::aligned(d.series.rows, d.series.y);
        benchmark::DoNotOptimize(a);
    }
}
BENCHMARK(BM_alignedOnly)->Unit(benchmark::kMillisecond);
