// Gridding of uniformly random points: triangulation of 10^5 points onto 400 × 400 nodes and
// inverse-distance weighting of 10^4 points onto 200 × 200 nodes (4·10^8 point-node pairs).
// Baseline: sorting the x coordinates of the same points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "core/analysis/Gridding.hpp"

using namespace lumetrax;

namespace {

// Parallel arrays: index k in x, y and z together describes one point, so all three must keep the
// same length.
struct Cloud {
    std::vector<double> x, y, z;
};

Cloud cloud(std::size_t n) {
    // The fixed seed makes each call repeat the same sequence, so the 10,000-point cloud equals
    // the first 10,000 points of the larger one.
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(0, 1);
    Cloud c;
    for (std::size_t k = 0; k < n; ++k) {
        c.x.push_back(u(rng) * 50);
        c.y.push_back(u(rng) * 20 - 10);
        // Reads back the x and y just pushed, so it must follow both; z is a smooth surface within
        // -10 to 10.
        c.z.push_back(std::sin(c.x.back()) * c.y.back());
    }
    return c;
}

}  // namespace

static void BM_GridTriangulation100k_400x400(benchmark::State& state) {
    // Built before the loop, so generating the points is not timed.
    const Cloud c = cloud(100'000);
    for (auto _ : state) {
        Grid g = Gridder::grid(c.x, c.y, c.z, Gridding::triangulation, 400, 400);
        benchmark::DoNotOptimize(g.z.data());
    }
}
BENCHMARK(BM_GridTriangulation100k_400x400)->Unit(benchmark::kMillisecond);

static void BM_GridInverseDistance10k_200x200(benchmark::State& state) {
    const Cloud c = cloud(10'000);
    for (auto _ : state) {
        Grid g = Gridder::grid(c.x, c.y, c.z, Gridding::inverseDistance, 200, 200);
        benchmark::DoNotOptimize(g.z.data());
    }
}
BENCHMARK(BM_GridInverseDistance10k_200x200)->Unit(benchmark::kMillisecond);

static void BM_GridSortBaseline(benchmark::State& state) {
    const Cloud c = cloud(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Sorting works in place, so each pass needs a fresh unsorted copy; the copying is timed
        // too.
        auto copy = c.x;
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
// The sizes match the point counts of the two gridding runs.
BENCHMARK(BM_GridSortBaseline)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
