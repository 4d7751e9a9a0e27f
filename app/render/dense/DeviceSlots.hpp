// DeviceSlots: the device units along one line (an axis, the radius of a ring) that already
// carry a tick, a grid line or a ring, so that marks falling on one unit are drawn once and a
// line never carries more marks than it has units, however many positions are asked for.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace lumetrax {

class DeviceSlots {
public:
    // `unitsPerLength`: device units per unit of the positions given to take, such as
    // DrawingContext::resolution() for page positions.
    explicit DeviceSlots(double unitsPerLength) : scale_(unitsPerLength) {}
    // For positions mostly within from … to (such as box coordinates 0 … 1): the units there are
    // kept in a bit list, so that each position costs one look-up, however many are taken.
    DeviceSlots(double unitsPerLength, double from, double to) : scale_(unitsPerLength) {
        const double first = std::floor(std::min(from, to) * scale_), last = std::floor(std::max(from, to) * scale_);
        if (!(std::abs(first) < 1e18 && std::abs(last) < 1e18 && last - first < maxDense)) return;
        first_ = static_cast<std::int64_t>(first);
        dense_.assign(static_cast<std::size_t>(last - first) + 1, false);
    }

    // True the first time a position falls into its device unit; false for a unit already
    // taken, and for a position that has no unit (not finite).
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
