// Random well-posed user formulas fitted from the same start as curve_fit's lm (MINPACK): the
// cases and curve_fit's sums come from bench/peers/fit_roads.py (/tmp/lumetrax-peers/fit_roads.tsv).
// The counters count the fits that end worse than curve_fit's (above 1.0001 times its sum), those
// of them reported converged, and the fits reported converged in all. Without the file no case is
// registered. FIT_ROADS_LIST=1 lists the fits that end worse on standard error.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/numerics/CustomFit.hpp"

using namespace lumetrax;

namespace {

// One row of the case file. names and starts run in parallel, as do x and y; readCases drops a row
// whose counts disagree. lmSum is the residual sum that BM_RandomFormulas compares with.
struct RoadCase {
    std::string label, formula;
    std::vector<std::string> names;
    std::vector<double> starts, x, y;
    double lmSum = 0;
};

// Empty parts between separators are kept, so later columns hold their positions, but a separator
// at the end adds no part: "a,b," gives two parts and empty text gives none.
std::vector<std::string> split(const std::string& text, char at) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, at)) parts.push_back(part);
    return parts;
}

// Columns are label, formula, comma-separated names, comma-separated starts, lm's sum, the point
// count n, then n x values and n y values. A file that cannot be opened yields no cases.
std::vector<RoadCase> readCases() {
    std::vector<RoadCase> cases;
    std::ifstream in("/tmp/lumetrax-peers/fit_roads.tsv");
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> c = split(line, '\t');
        if (c.size() < 6) continue;
        RoadCase r{c[0], c[1], split(c[2], ','), {}, {}, {}, std::stod(c[4])};
        for (const std::string& s : split(c[3], ',')) r.starts.push_back(std::stod(s));
        const auto n = static_cast<std::size_t>(std::stoul(c[5]));
        // Checked before the indexing below: with n = 3 the row needs 12 columns, x in 6 to 8 and
        // y in 9 to 11.
        if (c.size() < 6 + 2 * n || r.starts.size() != r.names.size()) continue;
        for (std::size_t i = 0; i < n; ++i) r.x.push_back(std::stod(c[6 + i]));
        for (std::size_t i = 0; i < n; ++i) r.y.push_back(std::stod(c[6 + n + i]));
        cases.push_back(std::move(r));
    }
    return cases;
}

CustomFitFunction model(const RoadCase& c) {
    std::vector<FitParameter> parameters;
    for (std::size_t k = 0; k < c.names.size(); ++k) {
        std::ostringstream start;
        // Starting values pass as text; 17 significant digits bring a double back unchanged, so
        // the fit starts from the number in the file.
        start.precision(17);
        start << c.starts[k];
        parameters.push_back({c.names[k], start.str()});
    }
    return {"user.road", c.label, "User", "y = " + c.formula, parameters, {}, "", false};
}

void BM_RandomFormulas(benchmark::State& state, const std::vector<RoadCase>& cases) {
    double worse = 0, worseConverged = 0, converged = 0, failed = 0;
    for (auto _ : state) {
        // Reset on each iteration, so the counters describe one pass over the cases and not a
        // running total.
        worse = worseConverged = converged = failed = 0;
        for (const RoadCase& c : cases) {
            try {
                const FitResult r = CustomFitter::fit(model(c), c.x, c.y, std::nullopt, 400);
                converged += r.converged;
                // With lmSum = 2 a fit counts as worse above 2.0002; with lmSum = 0 any positive
                // sum does.
                if (r.residualSumOfSquares > 1.0001 * c.lmSum) {
                    ++worse;
                    if (std::getenv("FIT_ROADS_LIST"))
                        std::fprintf(stderr, "%s\t%s\tours %.10g\tlm %.10g\t%s\n", c.label.c_str(), c.formula.c_str(),
                                     r.residualSumOfSquares, c.lmSum, r.converged ? "converged" : "not converged");
                    worseConverged += r.converged;
                }
            } catch (const std::exception&) {
                // A fit that throws is counted here alone, as the exception skips the tallies
                // above.
                ++failed;
            }
        }
    }
    state.counters["cases"] = static_cast<double>(cases.size());
    state.counters["worseThanLm"] = worse;
    state.counters["convergedWorseThanLm"] = worseConverged;
    state.counters["converged"] = converged;
    state.counters["failed"] = failed;
}

const bool kRegistered = [] {
    // Static, so the cases outlive this initialiser: the registered lambda uses them without a
    // capture when the benchmark runs later.
    static const std::vector<RoadCase> cases = readCases();
    if (cases.empty()) return false;
    benchmark::RegisterBenchmark("BM_RandomFormulas", [](benchmark::State& s) { BM_RandomFormulas(s, cases); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
