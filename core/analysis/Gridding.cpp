// Gridding of scattered points: lattice test, the four methods and the matrix worksheet.
#include "core/analysis/Gridding.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <unordered_map>

#include "core/analysis/Delaunay.hpp"
#include "core/model/TaskControl.hpp"
#include "core/numerics/StatsFormat.hpp"

namespace lumetrax::Gridder {

namespace {

// Nine decimal places, halves away from zero. Where v × 1e9 overflows, v is already coarser than
// that and stays as it is; + 0.0 makes −0 and 0 one value.
double round9(double v) {
    const double r = std::round(v * 1e9);
    if (!std::isfinite(r)) return v + 0.0;
    return r / 1e9 + 0.0;
}

// Distinct values, ascending.
std::vector<double> distinctSorted(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// The node nearest to position f along an axis of count nodes: rounded half away from zero and
// clamped while still a double, so that no out-of-range value is ever converted.
std::size_t nearestNode(double f, int count) {
    const double r = std::round(f);
    if (!(r > 0)) return 0;
    const double last = count - 1;
    return static_cast<std::size_t>(r >= last ? last : r);
}

struct Points {
    std::vector<double> x, y, z;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// A value as a number, an empty cell as NaN: both leave their point out.
double number(double v) {
    return v;
}
double number(const std::optional<double>& v) {
    return v ? *v : std::numeric_limits<double>::quiet_NaN();
}

// Appends the points of one run of rows whose three values are finite, keeping the extent as it
// goes: the smallest value first met and the largest last met, as minmax_element would pick them
// (−0 and 0 tie, and which one is kept shows in the axes).
template <class Value>
void collect(std::span<const Value> x, std::span<const Value> y, std::span<const Value> z, Points& p) {
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double xi = number(x[i]), yi = number(y[i]), zi = number(z[i]);
        if (!std::isfinite(xi) || !std::isfinite(yi) || !std::isfinite(zi)) continue;
        if (p.x.empty()) {
            p.xmin = p.xmax = xi;
            p.ymin = p.ymax = yi;
        } else {
            if (xi < p.xmin) p.xmin = xi;
            if (!(xi < p.xmax)) p.xmax = xi;
            if (yi < p.ymin) p.ymin = yi;
            if (!(yi < p.ymax)) p.ymax = yi;
        }
        p.x.push_back(xi);
        p.y.push_back(yi);
        p.z.push_back(zi);
    }
}

// The usable points in order: those of the rows all three lists have.
void collectAll(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z, Points& p) {
    const std::size_t n = std::min({x.size(), y.size(), z.size()});
    p.x.reserve(n), p.y.reserve(n), p.z.reserve(n);
    collect<double>({x.data(), n}, {y.data(), n}, {z.data(), n}, p);
}
// Cells are read chunk by chunk where they lie: an edited column is made of chunks, which one
// block would have to copy together first. Chunk k covers the same rows in every column.
void collectAll(const Cells& x, const Cells& y, const Cells& z, Points& p) {
    const std::size_t n = std::min({x.size(), y.size(), z.size()});
    p.x.reserve(n), p.y.reserve(n), p.z.reserve(n);
    for (std::size_t k = 0, start = 0; start < n; ++k, start += Cells::chunkSize) {
        const std::size_t length = std::min(n - start, Cells::chunkSize);
        const Cells::ChunkRead xs = x.chunk(k), ys = y.chunk(k), zs = z.chunk(k);
        collect(xs.first(length), ys.first(length), zs.first(length), p);
    }
}

// The usable points; false when there are too few or they have no extent.
template <class List>
bool usablePoints(const List& x, const List& y, const List& z, Points& p) {
    collectAll(x, y, z, p);
    if (p.x.size() < 3) return false;
    // A span that overflows, or whose reciprocal does, would turn every normalised coordinate
    // into nonsense.
    const double sx = p.xmax - p.xmin, sy = p.ymax - p.ymin;
    return sx > 0 && sy > 0 && std::isfinite(sx) && std::isfinite(sy) && std::isfinite(1 / sx) && std::isfinite(1 / sy);
}

using Matrix = std::vector<std::vector<std::optional<double>>>;

Matrix emptyMatrix(std::size_t nx, std::size_t ny) {
    return Matrix(nx, std::vector<std::optional<double>>(ny));
}

// Node means from per-node sums and counts.
Matrix means(const std::vector<double>& sum, const std::vector<std::size_t>& count, std::size_t nx, std::size_t ny) {
    Matrix z = emptyMatrix(nx, ny);
    for (std::size_t i = 0; i < nx; ++i)
        for (std::size_t j = 0; j < ny; ++j)
            if (const std::size_t c = count[i * ny + j]) z[i][j] = sum[i * ny + j] / static_cast<double>(c);
    return z;
}

// Takes the points' coordinates over, rounded in place: nothing reads them unrounded after this.
Grid regular(Points& p) {
    std::vector<double>& rx = p.x;
    std::vector<double>& ry = p.y;
    std::transform(rx.begin(), rx.end(), rx.begin(), round9);
    std::transform(ry.begin(), ry.end(), ry.begin(), round9);
    Grid g;
    g.x = distinctSorted(rx);
    g.y = distinctSorted(ry);
    // Scattered points have about as many distinct x and y values as points, and a node for each
    // pair would exhaust memory long before it helped anyone: refuse before allocating.
    const std::size_t limit = 4 * rx.size();
    if (g.x.size() > limit / g.y.size()) return Grid{{}, {}, {}, std::string(kNotALattice)};

    const std::size_t nx = g.x.size(), ny = g.y.size();
    std::vector<double> sum(nx * ny, 0.0);
    std::vector<std::size_t> count(nx * ny, 0);
    for (std::size_t k = 0; k < rx.size(); ++k) {
        const auto i = static_cast<std::size_t>(std::lower_bound(g.x.begin(), g.x.end(), rx[k]) - g.x.begin());
        const auto j = static_cast<std::size_t>(std::lower_bound(g.y.begin(), g.y.end(), ry[k]) - g.y.begin());
        sum[i * ny + j] += p.z[k];
        ++count[i * ny + j];
    }
    g.z = means(sum, count, nx, ny);
    return g;
}

std::vector<double> axis(double lo, double hi, int count) {
    std::vector<double> a(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) a[static_cast<std::size_t>(i)] = lo + (hi - lo) * i / (count - 1);
    return a;
}

Matrix binAverage(const Points& p, int nx, int ny) {
    const auto ux = static_cast<std::size_t>(nx), uy = static_cast<std::size_t>(ny);
    std::vector<double> sum(ux * uy, 0.0);
    std::vector<std::size_t> count(ux * uy, 0);
    for (std::size_t k = 0; k < p.x.size(); ++k) {
        const std::size_t i = nearestNode((p.x[k] - p.xmin) / (p.xmax - p.xmin) * (nx - 1), nx);
        const std::size_t j = nearestNode((p.y[k] - p.ymin) / (p.ymax - p.ymin) * (ny - 1), ny);
        sum[i * uy + j] += p.z[k];
        ++count[i * uy + j];
    }
    return means(sum, count, ux, uy);
}

// Inverse squared distance in the unit square. The sums run four lanes wide so that the compiler
// can vectorise them (the order of addition differs from a single running sum only by rounding);
// a node that coincides with a point (d² < 1e-18) takes the first such point's z exactly.
Matrix inverseDistance(const Points& p, const std::vector<double>& ax, const std::vector<double>& ay) {
    constexpr double kCoincident = 1e-18;
    // Scaling by the reciprocal span instead of dividing differs by at most an ulp or so.
    const double ix = 1 / (p.xmax - p.xmin), iy = 1 / (p.ymax - p.ymin);
    const std::size_t n = p.x.size();
    Matrix z = emptyMatrix(ax.size(), ay.size());
    for (std::size_t i = 0; i < ax.size(); ++i) {
        // A row of nodes reads every point once per node: the cancel is looked at row by row.
        TaskControl::check();
        for (std::size_t j = 0; j < ay.size(); ++j) {
            const double X = ax[i], Y = ay[j];
            double num[4] = {0, 0, 0, 0}, den[4] = {0, 0, 0, 0};
            double nearest[4] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
            std::size_t k = 0;
            for (; k + 4 <= n; k += 4) {
                for (std::size_t l = 0; l < 4; ++l) {
                    const double dx = (p.x[k + l] - X) * ix, dy = (p.y[k + l] - Y) * iy;
                    const double d2 = dx * dx + dy * dy;
                    const double w = 1 / d2;
                    num[l] += w * p.z[k + l];
                    den[l] += w;
                    nearest[l] = std::min(nearest[l], d2);
                }
            }
            for (; k < n; ++k) {
                const double dx = (p.x[k] - X) * ix, dy = (p.y[k] - Y) * iy;
                const double d2 = dx * dx + dy * dy;
                const double w = 1 / d2;
                num[0] += w * p.z[k];
                den[0] += w;
                nearest[0] = std::min(nearest[0], d2);
            }
            if (std::min({nearest[0], nearest[1], nearest[2], nearest[3]}) < kCoincident) {
                for (std::size_t m = 0; m < n; ++m) {
                    const double dx = (p.x[m] - X) * ix, dy = (p.y[m] - Y) * iy;
                    if (dx * dx + dy * dy < kCoincident) {
                        z[i][j] = p.z[m];
                        break;
                    }
                }
            } else {
                z[i][j] = (num[0] + num[1] + num[2] + num[3]) / (den[0] + den[1] + den[2] + den[3]);
            }
        }
    }
    return z;
}

struct PairHash {
    std::size_t operator()(const std::pair<double, double>& p) const {
        const std::size_t a = std::hash<double>{}(p.first), b = std::hash<double>{}(p.second);
        return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};

Matrix triangulation(const Points& p, const std::vector<double>& ax, const std::vector<double>& ay) {
    // Points at the same place become one, at the mean of their z values, in order of first
    // appearance.
    std::vector<double> ux, uy, sum;
    std::vector<std::size_t> count;
    std::unordered_map<std::pair<double, double>, std::size_t, PairHash> seen;
    seen.reserve(p.x.size());
    for (std::size_t k = 0; k < p.x.size(); ++k) {
        const auto [it, fresh] = seen.try_emplace({p.x[k] + 0.0, p.y[k] + 0.0}, ux.size());
        if (fresh) {
            ux.push_back(p.x[k]);
            uy.push_back(p.y[k]);
            sum.push_back(p.z[k]);
            count.push_back(1);
        } else {
            sum[it->second] += p.z[k];
            ++count[it->second];
        }
    }
    for (std::size_t u = 0; u < sum.size(); ++u) sum[u] /= static_cast<double>(count[u]);

    const auto value = Delaunay(std::move(ux), std::move(uy)).interpolator(std::move(sum));
    Matrix z = emptyMatrix(ax.size(), ay.size());
    for (std::size_t i = 0; i < ax.size(); ++i) {
        TaskControl::check();
        for (std::size_t j = 0; j < ay.size(); ++j) z[i][j] = value(ax[i], ay[j]);
    }
    return z;
}

}  // namespace

bool isRegular(const std::vector<double>& x, const std::vector<double>& y) {
    const std::size_t count = std::min(x.size(), y.size());
    std::vector<std::pair<double, double>> pairs;
    for (std::size_t i = 0; i < count; ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i])) pairs.push_back({round9(x[i]), round9(y[i])});
    const std::size_t n = pairs.size();
    if (n <= 3) return false;
    std::vector<double> xs(n), ys(n);
    for (std::size_t i = 0; i < n; ++i) xs[i] = pairs[i].first, ys[i] = pairs[i].second;
    const std::size_t a = distinctSorted(std::move(xs)).size(), b = distinctSorted(std::move(ys)).size();
    if (a <= 1 || b <= 1 || a > n / b || a * b != n) return false;
    std::sort(pairs.begin(), pairs.end());
    return std::adjacent_find(pairs.begin(), pairs.end()) == pairs.end();
}

namespace {

template <class List>
Grid gridOf(const List& x, const List& y, const List& z, Gridding method, int nx, int ny) {
    Points p;
    if (!usablePoints(x, y, z, p)) return {};
    if (method == Gridding::regular) return regular(p);
    if (nx < 2 || ny < 2) return {};

    Grid g;
    g.x = axis(p.xmin, p.xmax, nx);
    g.y = axis(p.ymin, p.ymax, ny);
    switch (method) {
        case Gridding::binAverage:
            g.z = binAverage(p, nx, ny);
            break;
        case Gridding::inverseDistance:
            g.z = inverseDistance(p, g.x, g.y);
            break;
        case Gridding::triangulation:
            g.z = triangulation(p, g.x, g.y);
            break;
        case Gridding::regular:
            break;
    }
    return g;
}

}  // namespace

Grid grid(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z, Gridding method,
          int nx, int ny) {
    return gridOf(x, y, z, method, nx, ny);
}

Grid gridCells(const Cells& x, const Cells& y, const Cells& z, Gridding method, int nx, int ny) {
    return gridOf(x, y, z, method, nx, ny);
}

Worksheet worksheet(const Grid& grid, const std::string& name, const std::string& xName, const std::string& yName,
                    const std::string& zName, const std::string& zUnits) {
    Worksheet sheet(Uuid::random(), name,
                    "Matrix of " + zName + " on a " + std::to_string(grid.x.size()) + " \u00d7 " +
                        std::to_string(grid.y.size()) + " grid; columns are " + yName + " values",
                    {});
    // The sheet is new, so column k takes the k-th letter name, as appendColumn would give it;
    // naming them directly saves appendColumn's search of the names taken so far, which over
    // a few hundred columns costs as much as gridding a small lattice.
    sheet.columns.reserve(grid.y.size() + 1);
    std::vector<std::optional<double>> xs(grid.x.begin(), grid.x.end());
    sheet.columns.emplace_back(Uuid::random(), Worksheet::shortName(0), xName, "", "", ColumnRole::x,
                               Cells(std::move(xs)));
    // Column j holds z[i][j] down its rows. Filled row by row, the reads run along each row of z
    // while the writes touch one line per column, few enough to stay in the cache.
    const std::size_t rows = grid.z.size(), ny = grid.y.size();
    std::vector<std::vector<std::optional<double>>> values(ny, std::vector<std::optional<double>>(rows));
    for (std::size_t i = 0; i < rows; ++i) {
        const auto& row = grid.z[i];
        for (std::size_t j = 0, n = std::min(row.size(), ny); j < n; ++j) values[j][i] = row[j];
    }
    for (std::size_t j = 0; j < ny; ++j)
        sheet.columns.emplace_back(Uuid::random(), Worksheet::shortName(j + 1), Stats::fmt(grid.y[j]), zUnits, "",
                                   ColumnRole::y, Cells(std::move(values[j])));
    return sheet;
}

}  // namespace lumetrax::Gridder
