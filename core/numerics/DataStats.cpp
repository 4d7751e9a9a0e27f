// The data statistics behind initial-value expressions.
#include "core/numerics/DataStats.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace lumetrax {

const std::vector<std::string>& DataStats::names() {
    static const std::vector<std::string> list{"xmin",   "xmax",  "ymin",    "ymax",      "xmean", "ymean",  "xrange",
                                               "yrange", "xpeak", "xvalley", "xfirst",    "xlast", "yfirst", "ylast",
                                               "fwhm",   "xhalf", "slope",   "intercept", "n"};
    return list;
}

DataStats::DataStats(std::span<const double> x, std::span<const double> y) {
    std::vector<std::pair<double, double>> pairs;
    const std::size_t count = std::min(x.size(), y.size());
    pairs.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i])) pairs.emplace_back(x[i], y[i]);
    // Data are most often in order of x already: then the sort would only copy them about.
    const auto byX = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(pairs.begin(), pairs.end(), byX)) std::stable_sort(pairs.begin(), pairs.end(), byX);
    const std::size_t n = pairs.size();

    double xmin = 0, xmax = 1, ymin = 0, ymax = 1, xmean = 0, ymean = 0;
    double xpeak = 0, xvalley = 0, xfirst = 0, xlast = 0, yfirst = 0, ylast = 0;
    std::size_t peak = 0;
    if (n > 0) {
        xmin = xfirst = pairs.front().first;
        xmax = xlast = pairs.back().first;
        yfirst = pairs.front().second;
        ylast = pairs.back().second;
        std::size_t valley = 0;
        double sx = 0, sy = 0;
        for (std::size_t i = 0; i < n; ++i) {
            sx += pairs[i].first;
            sy += pairs[i].second;
            if (pairs[i].second > pairs[peak].second) peak = i;
            if (pairs[i].second < pairs[valley].second) valley = i;
        }
        ymax = pairs[peak].second;
        ymin = pairs[valley].second;
        xpeak = pairs[peak].first;
        xvalley = pairs[valley].first;
        xmean = sx / static_cast<double>(n);
        ymean = sy / static_cast<double>(n);
    }

    double fwhm = 0;
    if (n > 0) {
        const double level = (ymin + ymax) / 2;
        std::size_t left = peak;
        while (left > 0 && pairs[left].second > level) --left;
        std::size_t right = peak;
        while (right < n - 1 && pairs[right].second > level) ++right;
        fwhm = pairs[right].first - pairs[left].first;
    }
    if (!(fwhm > 0)) fwhm = (xmax - xmin) / 5;

    double xhalf = (xmin + xmax) / 2;
    if (n >= 2) {
        const double level = (pairs.front().second + pairs.back().second) / 2;
        for (std::size_t i = 1; i < n; ++i) {
            const auto [x0, y0] = pairs[i - 1];
            const auto [x1, y1] = pairs[i];
            if (y1 != y0 && (y0 - level) * (y1 - level) <= 0) {
                xhalf = x0 + (level - y0) / (y1 - y0) * (x1 - x0);
                break;
            }
        }
    }

    double sxx = 0, sxy = 0;
    for (const auto& [px, py] : pairs) {
        sxx += (px - xmean) * (px - xmean);
        sxy += (px - xmean) * (py - ymean);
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
