// BarFootprints: where each bar of a column plot lies for the legend to avoid: the bar up to the
// top of its error bar, kept within the plot. A plot without error bars, as nearly every large one
// is, keeps no second list as long as its bars: each footprint is then its bar cut to the plot,
// worked out when asked for. A million bars' list is 32 MB of fresh memory on every paint.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "app/render/base/Geometry.hpp"

namespace lumetrax {

class BarFootprints {
public:
    BarFootprints() = default;
    // The bars as they are.
    explicit BarFootprints(std::span<const Rect> bars) : bars_(bars) {}
    // The bars, each cut to `within`.
    BarFootprints(std::span<const Rect> bars, const Rect& within) : bars_(bars), within_(within), cut_(true) {}
    // One footprint per bar, given.
    explicit BarFootprints(std::vector<Rect> own) : own_(std::move(own)), owned_(true) {}

    std::size_t size() const { return owned_ ? own_.size() : bars_.size(); }
    Rect operator[](std::size_t k) const {
        if (owned_) return own_[k];
        return cut_ ? overlap(bars_[k], within_) : bars_[k];
    }

    // For the owner of the bars, once they have moved or been copied: the same footprints over them.
    void rebind(std::span<const Rect> bars) {
        if (!owned_) bars_ = bars;
    }

    // The overlap of two rectangles; an empty rectangle where they do not meet.
    static Rect overlap(const Rect& a, const Rect& b) {
        const double x0 = std::max(a.minX(), b.minX()), x1 = std::min(a.maxX(), b.maxX());
        const double y0 = std::max(a.minY(), b.minY()), y1 = std::min(a.maxY(), b.maxY());
        return {x0, y0, std::max(x1 - x0, 0.0), std::max(y1 - y0, 0.0)};
    }

    friend bool operator==(const BarFootprints& a, const BarFootprints& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (!(a[k] == b[k])) return false;
        return true;
    }

private:
    std::span<const Rect> bars_;
    Rect within_;
    bool cut_ = false;
    std::vector<Rect> own_;
    bool owned_ = false;
};

}  // namespace lumetrax
