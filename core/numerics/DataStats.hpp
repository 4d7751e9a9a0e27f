// DataStats: nineteen summary numbers of an (x, y) curve under fixed names (extremes, means, peak
// position and width, half-way crossing, straight line, count). Initial-value expressions of fit
// models use the names as variables and get the values in the same order.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumetrax {

struct DataStats {
    // One value per name, in the order of names().
    std::vector<double> values;

    // Pairs beyond the shorter list, or with a value that is not finite, are left out; the rest
    // are sorted by x (stably) before first/last values are taken. No usable point gives the
    // neutral values listed with names().
    DataStats(std::span<const double> x, std::span<const double> y);

    // The same, where only the values under `wanted` are read: the passes over the points that no
    // wanted value needs are left out, and what they give has the neutral value.
    DataStats(std::span<const double> x, std::span<const double> y, std::span<const std::string> wanted);

    // The value under the first equal name (case-sensitive); none for any other text.
    std::optional<double> value(std::string_view name) const;

    // The 19 variable names, in variable order; built once, read-only afterwards:
    // xmin xmax ymin ymax xmean ymean xrange yrange xpeak xvalley xfirst xlast yfirst ylast fwhm
    // xhalf slope intercept n.
    static const std::vector<std::string>& names();
};

}  // namespace lumetrax
