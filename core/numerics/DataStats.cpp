// The data statistics behind initial-value expressions.
#include "core/numerics/DataStats.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <tuple>
#include <utility>

#include "core/numerics/PointPasses.hpp"

namespace lumetrax {

namespace {

// Whether every pair is finite and x never falls.
bool finiteAndInOrder(std::span<const double> x, std::span<const double> y, std::size_t count) {
    return PointPasses::allFinite(x.data(), y.data(), count) && PointPasses::nonDecreasing(x.data(), count);
}

// The first point holding y's largest value and the first holding its smallest: what the loops
// `if (y[i] > y[peak]) peak = i` and `if (y[i] < y[valley]) valley = i` find. The extremes are taken
// in lanes (no order of comparisons changes which value is largest), then the first point equal to
// each. The values are finite.
std::pair<std::size_t, std::size_t> firstExtremes(std::span<const double> y) {
    double least = y[0], most = y[0];
    PointPasses::extremes(y.data(), y.size(), least, most);
    const std::size_t peak = PointPasses::firstEqual(y.data(), y.size(), most);
    const std::size_t valley = PointPasses::firstEqual(y.data(), y.size(), least);
    return {peak < y.size() ? peak : 0, valley < y.size() ? valley : 0};
}

}  // namespace

const std::vector<std::string>& DataStats::names() {
    static const std::vector<std::string> list{"xmin",   "xmax",  "ymin",    "ymax",      "xmean", "ymean",  "xrange",
                                               "yrange", "xpeak", "xvalley", "xfirst",    "xlast", "yfirst", "ylast",
                                               "fwhm",   "xhalf", "slope",   "intercept", "n"};
    return list;
}

DataStats::DataStats(std::span<const double> x, std::span<const double> y) : DataStats(x, y, names()) {}

DataStats::DataStats(std::span<const double> x, std::span<const double> y, std::span<const std::string> wanted) {
    const auto asked = [&](std::initializer_list<std::string_view> any) {
        for (const std::string& name : wanted)
            for (std::string_view a : any)
                if (name == a) return true;
        return false;
    };
    // Which passes over the points the names asked for need: the line's sums, the means' sums, the
    // extremes of y (and the width at half of them), the half-way crossing.
    const bool line = asked({"slope", "intercept"});
    const bool means = line || asked({"xmean", "ymean"});
    const bool extremes = asked({"ymin", "ymax", "yrange", "xpeak", "xvalley", "fwhm"});
    const bool width = asked({"fwhm"});
    const bool half = asked({"xhalf"});
    // The finite pairs in order of x. Data are most often all finite and in order already: then
    // they are read where they are, with no copy and no sort.
    const std::size_t count = std::min(x.size(), y.size());
    const bool ready = finiteAndInOrder(x, y, count);
    std::vector<double> keptX, keptY;
    if (!ready) {
        std::vector<std::pair<double, double>> pairs;
        pairs.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            if (std::isfinite(x[i]) && std::isfinite(y[i])) pairs.emplace_back(x[i], y[i]);
        std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        keptX.reserve(pairs.size());
        keptY.reserve(pairs.size());
        for (const auto& [px, py] : pairs) {
            keptX.push_back(px);
            keptY.push_back(py);
        }
    }
    const std::span<const double> X = ready ? x.first(count) : std::span<const double>(keptX);
    const std::span<const double> Y = ready ? y.first(count) : std::span<const double>(keptY);
    const std::size_t n = X.size();

    double xmin = 0, xmax = 1, ymin = 0, ymax = 1, xmean = 0, ymean = 0;
    double xpeak = 0, xvalley = 0, xfirst = 0, xlast = 0, yfirst = 0, ylast = 0;
    std::size_t peak = 0;
    if (n > 0) {
        xmin = xfirst = X.front();
        xmax = xlast = X.back();
        yfirst = Y.front();
        ylast = Y.back();
        if (extremes) {
            std::size_t valley = 0;
            std::tie(peak, valley) = firstExtremes(Y);
            ymax = Y[peak];
            ymin = Y[valley];
            xpeak = X[peak];
            xvalley = X[valley];
        }
        if (means) {
            double sx = 0, sy = 0;
            for (std::size_t i = 0; i < n; ++i) {
                sx += X[i];
                sy += Y[i];
            }
            xmean = sx / static_cast<double>(n);
            ymean = sy / static_cast<double>(n);
        }
    }

    double fwhm = 0;
    if (n > 0 && width) {
        const double level = (ymin + ymax) / 2;
        std::size_t left = peak;
        while (left > 0 && Y[left] > level) --left;
        std::size_t right = peak;
        while (right < n - 1 && Y[right] > level) ++right;
        fwhm = X[right] - X[left];
    }
    if (!(fwhm > 0)) fwhm = (xmax - xmin) / 5;

    double xhalf = (xmin + xmax) / 2;
    if (n >= 2 && half) {
        const double level = (Y.front() + Y.back()) / 2;
        for (std::size_t i = 1; i < n; ++i) {
            const double x0 = X[i - 1], y0 = Y[i - 1];
            const double x1 = X[i], y1 = Y[i];
            if (y1 != y0 && (y0 - level) * (y1 - level) <= 0) {
                xhalf = x0 + (level - y0) / (y1 - y0) * (x1 - x0);
                break;
            }
        }
    }

    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < n && line; ++i) {
        sxx += (X[i] - xmean) * (X[i] - xmean);
        sxy += (X[i] - xmean) * (Y[i] - ymean);
    }
    double slope = 0, intercept = ymean;
    if (sxx > 0) {
        slope = sxy / sxx;
        intercept = ymean - slope * xmean;
    }

    values = {xmin,  xmax,   ymin,  ymax, xmean, ymean, xmax - xmin, ymax - ymin,           xpeak, xvalley, xfirst,
              xlast, yfirst, ylast, fwhm, xhalf, slope, intercept,   static_cast<double>(n)};
}

std::optional<double> DataStats::value(std::string_view name) const {
    const auto& list = names();
    for (std::size_t i = 0; i < list.size() && i < values.size(); ++i)
        if (list[i] == name) return values[i];
    return std::nullopt;
}

}  // namespace lumetrax
