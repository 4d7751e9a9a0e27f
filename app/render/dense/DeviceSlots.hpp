// DeviceSlots: the device units along a line (an axis, a ring's radius) already carrying a tick,
// grid line or ring, so a line never carries more marks than it has units.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace lumetrax {

class DeviceSlots {
public:
    // `unitsPerLength`: device units per unit of the positions (e.g. DrawingContext::resolution()).
    explicit DeviceSlots(double unitsPerLength) : scale_(unitsPerLength) {}
    // For positions mostly within from … to: a bit list there, one look-up a position.
    DeviceSlots(double unitsPerLength, double from, double to) : scale_(unitsPerLength) {
        const double first = std::floor(std::min(from, to) * scale_), last = std::floor(std::max(from, to) * scale_);
        if (!(std::abs(first) < 1e18 && std::abs(last) < 1e18 && last - first < maxDense)) return;
        first_ = static_cast<std::int64_t>(first);
        dense_.assign(static_cast<std::size_t>(last - first) + 1, false);
    }

    // True the first time a position falls into its unit; false after, and for non-finite ones.
    bool take(double position) {
        const double unit = std::floor(position * scale_);
        if (!std::isfinite(unit)) return false;
        // Far-off positions share the outermost units.
        const auto key = static_cast<std::int64_t>(std::clamp(unit, -4e18, 4e18));
        // Ascending and repeated positions, the usual orders, need no look-up.
        if (any_ && key == last_) return false;
        if (key >= first_ && key - first_ < static_cast<std::int64_t>(dense_.size())) {
            auto bit = dense_[static_cast<std::size_t>(key - first_)];
            if (bit) return false;
            bit = true;
        } else if (!taken_.insert(key).second) {
            return false;
        }
        any_ = true;
        last_ = key;
        return true;
    }

private:
    static constexpr double maxDense = 1 << 24;

    double scale_;
    std::int64_t first_ = 0;
    std::vector<bool> dense_;
    bool any_ = false;
    std::int64_t last_ = 0;
    std::unordered_set<std::int64_t> taken_;
};

}  // namespace lumetrax
