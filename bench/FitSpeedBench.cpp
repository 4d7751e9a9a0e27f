// Fits at 10^4–10^6 points against SciPy's curve_fit (method lm) with its exact Jacobian, from the
// same start on the same bytes: the built-in peak, decay and sigmoid models, user formulas of 5 to
// 23 parameters and surfaces (BM_FitVsCurveFit); a 10^6-point fit on one thread and on four
// (BM_FitThreads); and the built-in Gaussian's cost per point per pass beside a pass that only reads
// the points and sums them (BM_GaussPassCost_1e6).
//
// The data are made here and written to /tmp/lumetrax-peers/speed/<case>.f64 (x, then y, then z
// for a surface) with <case>.tsv (road, model, points, then the starting values); curve_fit's side
// is bench/peers/fit_cases.py --speed <case>, run in a fresh interpreter once per round between
// runs of our fit, the order alternating, so that each ratio is of medians of the same run. Run the
// cases on one core (`taskset -c 5 build/rel/bench/FitSpeedBench --benchmark_filter=VsCurveFit`) and
// the threads on four (`taskset -c 4-7 ... --benchmark_filter=Threads`). LUMETRAX_FIT_ROUNDS sets
// the rounds (5), LUMETRAX_FIT_THREADS the threads of the many-thread side (4). The process keeps
// freed memory as the application does (HeapPolicy::apply at start), so that a fit reuses the
// pages of the one before as it does there, rather than mapping and clearing fresh ones.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/PeerScript.hpp"
#include "core/model/HeapPolicy.hpp"
#include "core/model/CustomFitFunction.hpp"
#include "core/numerics/CustomFit.hpp"
#include "core/numerics/SurfaceFit.hpp"
#include "core/numerics/SurfaceFunction.hpp"
#include "core/numerics/minimiser/HelperThreads.hpp"

using namespace lumetrax;

namespace {

const bool heapPolicyApplied = (HeapPolicy::apply(), true);

struct SpeedCase {
    std::string label, road, model;  // road: library, user or surface
    std::vector<double> x, y, z, starts;
    std::string formula;  // user formulas and surfaces
    std::vector<std::string> names;
};

int rounds() {
    const char* text = std::getenv("LUMETRAX_FIT_ROUNDS");
    return text ? std::max(1, std::atoi(text)) : 5;
}

const std::filesystem::path& speedFolder() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path f = "/tmp/lumetrax-peers/speed";
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

std::vector<double> evenly(double a, double b, std::size_t n) {
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = a + (b - a) * static_cast<double>(i) / static_cast<double>(n - 1);
    return x;
}

// y = f(x) + N(0, sd) from std::mt19937(seed).
std::vector<double> noisy(const std::vector<double>& x, const std::function<double(double)>& f, double sd,
                          unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, sd);
    std::vector<double> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = f(x[i]) + noise(rng);
    return y;
}

const CustomFitFunction& libraryModel(const std::string& name) {
    for (const CustomFitFunction& f : CustomFitFunction::library())
        if (f.name == name) return f;
    std::abort();
}

SpeedCase libraryCase(const std::string& model, std::size_t n) {
    SpeedCase c;
    c.label = model + "_" + (n == 10000 ? "1e4" : n == 100000 ? "1e5" : "1e6");
    c.road = "library";
    c.model = model;
    const double pi = std::numbers::pi, ln2 = std::numbers::ln2;
    const double sd = model.starts_with("ExpDec") ? 5 : 0.1;
    std::function<double(double)> f;
    if (model == "Gauss") {
        c.x = evenly(0, 10, n);
        f = [=](double x) { return 1 + 10 / (1.3 * std::sqrt(pi / 2)) * std::exp(-2 * std::pow((x - 4.2) / 1.3, 2)); };
    } else if (model == "Lorentz") {
        c.x = evenly(0, 10, n);
        f = [=](double x) { return 1 + 2 * 10 / pi * 1.3 / (4 * (x - 4.2) * (x - 4.2) + 1.3 * 1.3); };
    } else if (model == "PsdVoigt1") {
        c.x = evenly(0, 10, n);
        f = [=](double x) {
            const double d = x - 4.2, w = 1.3;
            return 1 + 10 * (0.4 * 2 / pi * w / (4 * d * d + w * w) +
                             0.6 * std::sqrt(4 * ln2) / (std::sqrt(pi) * w) * std::exp(-4 * ln2 / (w * w) * d * d));
        };
    } else if (model == "ExpDec1") {
        c.x = evenly(0, 400, n);
        f = [](double x) { return 20 + 800 * std::exp(-x / 40); };
    } else if (model == "ExpDec2") {
        c.x = evenly(0, 400, n);
        f = [](double x) { return 20 + 800 * std::exp(-x / 11) + 260 * std::exp(-x / 70); };
    } else if (model == "ExpDec3") {
        c.x = evenly(0, 400, n);
        f = [](double x) { return 20 + 600 * std::exp(-x / 5) + 300 * std::exp(-x / 30) + 150 * std::exp(-x / 150); };
    } else if (model == "Hill") {
        c.x = evenly(0.05, 20, n);
        f = [](double x) { return 2 + 10 * std::pow(x, 2.5) / (std::pow(4.0, 2.5) + std::pow(x, 2.5)); };
    } else {  // Logistic
        c.x = evenly(0.05, 20, n);
        f = [](double x) { return 2 + 10 / (1 + std::pow(x / 4, 2.5)); };
    }
    c.y = noisy(c.x, f, sd, static_cast<unsigned>(n % 1000003 + model.size()));
    c.starts = CustomFitter::initialValues(libraryModel(model), c.x, c.y);
    return c;
}

// A line and k Gaussians: 2 + 3k parameters, started a little off each peak.
SpeedCase userCase(std::size_t k, std::size_t n) {
    SpeedCase c;
    c.label = "User" + std::to_string(2 + 3 * k) + "_" + (n == 10000 ? "1e4" : "1e5");
    c.road = "user";
    c.model = "gaussians" + std::to_string(k);
    c.formula = "a + b*x";
    c.names = {"a", "b"};
    std::vector<double> truth{0.5, 0.01};
    c.starts = {0, 0};
    for (std::size_t j = 1; j <= k; ++j) {
        const std::string s = std::to_string(j);
        c.formula += " + A" + s + "*exp(-0.5*((x-c" + s + ")/w" + s + ")^2)";
        c.names.insert(c.names.end(), {"A" + s, "c" + s, "w" + s});
        const double a = 1 + 0.5 * static_cast<double>(j), centre = 100 * (static_cast<double>(j) - 0.5) / k,
                     w = 100 / (8.0 * static_cast<double>(k));
        truth.insert(truth.end(), {a, centre, w});
        c.starts.insert(c.starts.end(), {0.8 * a, centre + 0.3 * w, 0.7 * w});
    }
    c.x = evenly(0, 100, n);
    c.y = noisy(
        c.x,
        [&](double x) {
            double v = truth[0] + truth[1] * x;
            for (std::size_t o = 2; o < truth.size(); o += 3)
                v += truth[o] * std::exp(-0.5 * std::pow((x - truth[o + 1]) / truth[o + 2], 2));
            return v;
        },
        0.02, static_cast<unsigned>(7 + k + n % 997));
    return c;
}

SpeedCase surfaceCase(const std::string& model, std::size_t n) {
    SpeedCase c;
    c.label = "Surface" + model + "_1e5";
    c.road = "surface";
    c.model = model;
    std::mt19937 rng(23 + static_cast<unsigned>(model.size()));
    std::uniform_real_distribution<double> at(-5, 5);
    std::normal_distribution<double> noise(0, 0.05);
    std::vector<double> truth;
    if (model == "Poly2D") {
        c.formula = "z0 + a*x + b*y + c*x^2 + d*y^2 + f*x*y";
        c.names = {"z0", "a", "b", "c", "d", "f"};
        truth = {1, 0.3, -0.2, 0.05, 0.08, -0.04};
    } else if (model == "Gauss2D") {
        c.formula = "z0 + A*exp(-(x-xc)^2/(2*wx^2) - (y-yc)^2/(2*wy^2))";
        c.names = {"z0", "A", "xc", "yc", "wx", "wy"};
        truth = {1, 5, 0.5, -0.7, 1.5, 2.2};
    } else if (model == "Lorentz2D") {
        c.formula = "z0 + A/(1 + ((x-xc)/wx)^2 + ((y-yc)/wy)^2)";
        c.names = {"z0", "A", "xc", "yc", "wx", "wy"};
        truth = {1, 5, 0.5, -0.7, 1.5, 2.2};
    } else {  // Cubic: ten parameters
        c.formula = "z0 + c1*x + c2*y + c3*x^2 + c4*y^2 + c5*x*y + c6*x^3 + c7*y^3 + c8*x^2*y + c9*x*y^2";
        c.names = {"z0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"};
        truth = {1, 0.3, -0.2, 0.05, 0.08, -0.04, 0.01, -0.02, 0.005, 0.003};
    }
    const SurfaceFunction truthFunction = [&] {
        std::vector<FitParameter> parameters;
        for (std::size_t k = 0; k < c.names.size(); ++k) {
            std::ostringstream v;
            v.precision(17);
            v << truth[k];
            parameters.emplace_back(c.names[k], v.str());
        }
        return SurfaceFunction("truth", c.formula, parameters, "");
    }();
    const ColumnFormula formula = [&] {
        std::vector<std::string> variables{"x", "y"};
        variables.insert(variables.end(), c.names.begin(), c.names.end());
        return ColumnFormula(c.formula, {}, variables);
    }();
    std::vector<double> vars(2 + truth.size());
    std::copy(truth.begin(), truth.end(), vars.begin() + 2);
    for (std::size_t i = 0; i < n; ++i) {
        vars[0] = at(rng);
        vars[1] = at(rng);
        c.x.push_back(vars[0]);
        c.y.push_back(vars[1]);
        c.z.push_back(formula.evaluate(vars) + noise(rng));
    }
    for (std::size_t k = 0; k < truth.size(); ++k) c.starts.push_back(truth[k] * (k % 2 ? 0.8 : 1.15));
    return c;
}

// Every case by its label, made when its benchmark runs (the 10^6-point ones are large).
std::vector<std::pair<std::string, std::function<SpeedCase()>>> allCases() {
    std::vector<std::pair<std::string, std::function<SpeedCase()>>> cases;
    for (std::size_t n : {10000, 100000, 1000000})
        for (const char* m : {"Gauss", "Lorentz", "PsdVoigt1", "ExpDec1", "ExpDec2", "ExpDec3", "Hill", "Logistic"})
            cases.emplace_back(std::string(m) + (n == 10000 ? "_1e4" : n == 100000 ? "_1e5" : "_1e6"),
                               [m = std::string(m), n] { return libraryCase(m, n); });
    for (std::size_t n : {10000, 100000})
        for (std::size_t k : {1, 2, 4, 7})
            cases.emplace_back("User" + std::to_string(2 + 3 * k) + (n == 10000 ? "_1e4" : "_1e5"),
                               [k, n] { return userCase(k, n); });
    for (const char* m : {"Poly2D", "Gauss2D", "Lorentz2D", "Cubic"})
        cases.emplace_back("Surface" + std::string(m) + "_1e5", [m = std::string(m)] { return surfaceCase(m, 100000); });
    return cases;
}

void writeCase(const SpeedCase& c) {
    {
        std::ofstream data(speedFolder() / (c.label + ".f64"), std::ios::binary);
        for (const auto* v : {&c.x, &c.y, &c.z})
            data.write(reinterpret_cast<const char*>(v->data()), static_cast<std::streamsize>(v->size() * 8));
    }
    std::ofstream row(speedFolder() / (c.label + ".tsv"));
    row.precision(17);
    row << c.road << '\t' << c.model << '\t' << c.x.size();
    for (double v : c.starts) row << '\t' << v;
    row << '\n';
}

struct Outcome {
    int iterations = 0, passes = 0;
    double rss = 0;
    std::vector<double> parameters;
};

SurfaceFunction startedSurface(const SpeedCase& c) {
    std::vector<FitParameter> parameters;
    for (std::size_t k = 0; k < c.names.size(); ++k) {
        std::ostringstream v;
        v.precision(17);
        v << c.starts[k];
        parameters.emplace_back(c.names[k], v.str());
    }
    // The built-in surfaces keep their library names, so that their closed-form road is taken.
    for (const SurfaceFunction& f : SurfaceFunction::library())
        if (f.formula == c.formula) return SurfaceFunction(f.name, c.formula, parameters, "");
    return SurfaceFunction("Cubic", c.formula, parameters, "");
}

CustomFitFunction startedUser(const SpeedCase& c) {
    std::vector<FitParameter> parameters;
    for (std::size_t k = 0; k < c.names.size(); ++k) {
        std::ostringstream v;
        v.precision(17);
        v << c.starts[k];
        parameters.emplace_back(c.names[k], v.str());
    }
    return {"user.speed", c.label, "User", "y = " + c.formula, parameters, {}, "", false};
}

Outcome fitOnce(const SpeedCase& c) {
    Outcome o;
    if (c.road == "surface") {
        const SurfaceFitResult r = SurfaceFitter::fit(startedSurface(c), c.x, c.y, c.z);
        o.rss = r.rss;
        o.parameters = r.values;
        return o;
    }
    const FitResult r = c.road == "library" ? CustomFitter::fit(libraryModel(c.model), c.x, c.y, std::nullopt, 400)
                                            : CustomFitter::fit(startedUser(c), c.x, c.y, std::nullopt, 400);
    o.iterations = r.iterations;
    o.passes = r.modelPasses;
    o.rss = r.residualSumOfSquares;
    o.parameters = r.values;
    return o;
}

double seconds(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The processor time of this process while f runs: on one core, the time of the work itself
// however busy the machine is (the wall clock also counts the other processes' turns).
double processorSeconds(const std::function<void()>& f) {
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    };
    const double start = now();
    f();
    return now() - start;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}


struct PeerRun {
    double seconds = NAN, processor = NAN, rss = NAN;
};

// curve_fit's seconds (wall and processor) and least sum on the case, from a fresh interpreter
// (NaN when it failed).
PeerRun peerRun(const SpeedCase& c) {
    const std::string script = lumetrax::bench::peerScript("fit_cases.py").string();
    // Debian's NumPy on one BLAS thread, without the core type this machine may force on OpenBLAS.
    const std::string command = "env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE OPENBLAS_NUM_THREADS=1 "
                                "OMP_NUM_THREADS=1 /usr/bin/python3 '" +
                                script + "' --speed " + c.label;
    PeerRun run;
    if (std::FILE* child = popen(command.c_str(), "r")) {
        if (std::fscanf(child, "%lf %lf %lf", &run.seconds, &run.processor, &run.rss) != 3) run = PeerRun{};
        pclose(child);
    }
    return run;
}

void fitVsCurveFit(benchmark::State& state, const SpeedCase& c) {
    writeCase(c);
    Outcome ours = fitOnce(c);  // warm: the pages of the data and the program
    std::vector<double> mine, theirs, mineProcessor, theirsProcessor;
    double peerRss = NAN;
    for (auto _ : state) {
        for (int r = 0; r < rounds(); ++r) {
            const auto peer = [&] {
                const PeerRun run = peerRun(c);
                theirs.push_back(run.seconds);
                theirsProcessor.push_back(run.processor);
                peerRss = run.rss;
            };
            const auto own = [&] {
                double wall = 0;
                mineProcessor.push_back(processorSeconds([&] { wall = seconds([&] { ours = fitOnce(c); }); }));
                mine.push_back(wall);
            };
            if (r % 2) {
                peer();
                own();
            } else {
                own();
                peer();
            }
        }
    }
    state.counters["ours_s"] = median(mine);
    state.counters["curve_fit_s"] = median(theirs);
    state.counters["ratio"] = median(mine) / median(theirs);
    state.counters["ours_cpu_s"] = median(mineProcessor);
    state.counters["curve_fit_cpu_s"] = median(theirsProcessor);
    state.counters["cpu_ratio"] = median(mineProcessor) / median(theirsProcessor);
    state.counters["iterations"] = ours.iterations;
    state.counters["passes"] = ours.passes;
    state.counters["rss_ratio"] = ours.rss / peerRss;
}

// The threads of the many-thread side of BM_FitThreads: LUMETRAX_FIT_THREADS, else 4.
int manyThreads() {
    const char* text = std::getenv("LUMETRAX_FIT_THREADS");
    return text ? std::max(2, std::atoi(text)) : 4;
}

// 1 and 4 threads (manyThreads), alternating; `identical` is 1 when both gave the same parameters
// bit for bit.
void fitThreads(benchmark::State& state, const SpeedCase& c) {
    auto& limit = Fitter::minimiser::threadLimit();
    const int many = manyThreads();
    std::vector<double> one, four;
    Outcome a, b;
    for (auto _ : state) {
        for (int r = 0; r < rounds(); ++r) {
            for (int side = 0; side < 2; ++side) {
                const bool single = (side == 0) == (r % 2 == 0);
                limit = single ? 1 : static_cast<std::size_t>(many);
                const double s = seconds([&] { (single ? a : b) = fitOnce(c); });
                (single ? one : four).push_back(s);
            }
        }
    }
    limit = 0;
    double load = 0;
    getloadavg(&load, 1);
    state.counters["one_thread_s"] = median(one);
    state.counters["four_threads_s"] = median(four);
    state.counters["speedup"] = median(one) / median(four);
    state.counters["identical"] = a.parameters == b.parameters && a.rss == b.rss ? 1 : 0;
    state.counters["load_average"] = load;
    state.counters["threads"] = many;
}

// The built-in Gaussian on one thread: nanoseconds per point per pass of the fit beside a pass that
// reads x and y and sums them (four sums side by side, so that it runs at the speed of memory),
// both in processor time (robust to the machine's other work).
void gaussPassCost(benchmark::State& state) {
    const SpeedCase c = libraryCase("Gauss", 1000000);
    auto& limit = Fitter::minimiser::threadLimit();
    limit = 1;
    std::vector<double> fit, read;
    Outcome o;
    for (auto _ : state) {
        for (int r = 0; r < rounds(); ++r) {
            fit.push_back(processorSeconds([&] { o = fitOnce(c); }));
            read.push_back(processorSeconds([&] {
                double s[4] = {};
                const std::size_t m = c.x.size();
                for (std::size_t i = 0; i + 4 <= m; i += 4)
                    for (std::size_t j = 0; j < 4; ++j) s[j] += c.x[i + j] + c.y[i + j];
                benchmark::DoNotOptimize(s);
            }));
        }
    }
    limit = 0;
    const double m = static_cast<double>(c.x.size());
    const double perPass = median(fit) / (m * o.passes) * 1e9;
    const double readSum = median(read) / m * 1e9;
    state.counters["fit_ns_per_point_pass"] = perPass;
    state.counters["read_sum_ns_per_point"] = readSum;
    state.counters["ratio"] = perPass / readSum;
    state.counters["passes"] = o.passes;
}

const bool kRegistered = [] {
    for (const auto& [label, make] : allCases()) {
        benchmark::RegisterBenchmark(("BM_FitVsCurveFit/" + label).c_str(),
                                     [make](benchmark::State& state) { fitVsCurveFit(state, make()); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        if (label == "Gauss_1e6" || label == "ExpDec2_1e6" || label == "User8_1e5")
            benchmark::RegisterBenchmark(("BM_FitThreads/" + label).c_str(),
                                         [make](benchmark::State& state) { fitThreads(state, make()); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_GaussPassCost_1e6", gaussPassCost)->Iterations(1)->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
