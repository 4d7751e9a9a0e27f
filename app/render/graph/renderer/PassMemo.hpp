// PassMemo: what one drawing pass of an ordinary graph page leaves for the next pass of the same
// page. A canvas repaints a page at a new size or scale far more often than its data changes;
// with the memo such a repaint neither reads the worksheets into series again nor takes fresh
// memory for the page points of long curves. Its owner clears the prepared plots whenever the
// graph's plots or the worksheets they read may have changed.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "app/render/base/Geometry.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"
#include "app/render/graph/renderer/PreparedPlot.hpp"
#include "core/model/HugePages.hpp"

namespace lumetrax {

struct PassMemo {
    // The plots as prepared and stacked by the last pass, their specs as the graph holds them
    // (unbounded by the page); none before the first pass and after a change.
    std::optional<std::vector<PreparedPlot>> prepared;
    // The data extents of those plots, with the settings of the graph they also depend on: the X
    // axis' range and scale and whether the right Y axis is in use.
    struct RememberedExtents {
        PlotRenderer::Extents extents;
        bool autoScale = true;
        double min = 0;
        double max = 0;
        bool logScale = false;
        bool useY2 = false;
    };
    std::optional<RememberedExtents> extents;
    // Emptied page-point and index lists whose memory the next pass fills again.
    std::vector<std::vector<Point>> points;
    std::vector<std::vector<std::size_t>> indices;

    // An empty list with room for `count` elements: a spare one that has the room, else a new
    // one. Without a memo, always a new one.
    template <class T>
    static std::vector<T> take(std::vector<std::vector<T>>* spare, std::size_t count);
};

template <class T>
std::vector<T> PassMemo::take(std::vector<std::vector<T>>* spare, std::size_t count) {
    if (spare) {
        for (auto it = spare->begin(); it != spare->end(); ++it) {
            if (it->capacity() < count) continue;
            std::vector<T> out = std::move(*it);
            spare->erase(it);
            out.clear();
            return out;
        }
    }
    // Fresh memory for a long list is taken on huge pages: a few page faults, not one per 4 KiB.
    return reservedForFilling<T>(count);
}

}  // namespace lumetrax
