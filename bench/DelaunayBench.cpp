// Triangulation of 10^4, 10^5 and 10^6 uniformly random points, and of a sheared lattice (nearly
// cocircular quadruples everywhere, where the exact stage of the predicates does most of the
// work). Near n log n growth shows as a roughly constant time per point (the perPoint counter).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "core/analysis/Delaunay.hpp"

using namespace lumetrax;

namespace {

struct Points {
    std::vector<double> x, y;
};

Points uniform(std::size_t n) {
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> u(0, 1);
    Points p{std::vector<double>(n), std::vector<double>(n)};
    for (auto& e : p.x) e = u(rng);
    for (auto& e : p.y) e = u(rng);
    return p;
}

// A scan over a tilted grid: rows along a direction 7° off the x axis, columns sheared.
Points shearedLattice(std::size_t n) {
    const auto side = static_cast<std::size_t>(std::sqrt(static_cast<double>(n)));
    const double c = std::cos(0.122), s = std::sin(0.122);
    Points p;
    for (std::size_t i = 0; i < side; ++i)
        for (std::size_t j = 0; j < side; ++j) {
            const double u = 0.01 * static_cast<double>(j) + 0.0031 * static_cast<double>(i), v = 0.01 * i;
            p.x.push_back(c * u - s * v);
            p.y.push_back(s * u + c * v);
        }
    return p;
}

template <typename Triangulation, Points (*Make)(std::size_t)>
void triangulate(benchmark::State& state) {
    const Points p = Make(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        Triangulation d(p.x, p.y);
        benchmark::DoNotOptimize(d.triangles.data());
    }
    state.counters["perPoint"] = benchmark::Counter(
        static_cast<double>(p.x.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(triangulate<Delaunay, uniform>)
    ->Name("BM_Triangulate")
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(triangulate<Delaunay, shearedLattice>)
    ->Name("BM_TriangulateShearedLattice")
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
