// BarGroup: the page geometry of one column or stacked-column plot: its bars, their common
// horizontal offset from the data positions, and the footprint of each bar with its error bar.
#pragma once

#include <utility>
#include <vector>

#include "app/render/base/Geometry.hpp"
#include "app/render/graph/renderer/BarFootprints.hpp"

namespace lumetrax {

struct BarGroup {
    double offset = 0;        // points the bars stand beside their data x positions
    std::vector<Rect> rects;  // one per drawn data point, in data order
    BarFootprints footprint;  // per bar: the bar up to the top of its error bar, kept within the plot

    // Footprints worked out from the bars look at this group's own bars, wherever it is copied or
    // moved to.
    BarGroup() = default;
    BarGroup(const BarGroup& other) : offset(other.offset), rects(other.rects), footprint(other.footprint) {
        footprint.rebind(rects);
    }
    BarGroup(BarGroup&& other) noexcept
        : offset(other.offset), rects(std::move(other.rects)), footprint(std::move(other.footprint)) {
        footprint.rebind(rects);
        other.footprint.rebind(other.rects);
    }
    BarGroup& operator=(const BarGroup& other) {
        if (this != &other) *this = BarGroup(other);
        return *this;
    }
    BarGroup& operator=(BarGroup&& other) noexcept {
        if (this == &other) return *this;
        offset = other.offset;
        rects = std::move(other.rects);
        footprint = std::move(other.footprint);
        footprint.rebind(rects);
        other.footprint.rebind(other.rects);
        return *this;
    }
    ~BarGroup() = default;

    friend bool operator==(const BarGroup& a, const BarGroup& b) {
        return a.offset == b.offset && a.rects == b.rects && a.footprint == b.footprint;
    }
};

}  // namespace lumetrax
