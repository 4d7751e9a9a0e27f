// PageBounds: the largest size a page draws a mark, a line or a text with. Marker sizes, line
// widths and font sizes beyond twice the page's diagonal are drawn at that bound: a mark that
// large already covers the page wherever it stands on it, and larger ones cost time and memory
// in proportion to their size. Only the drawing is bounded; the stored values stay as they are.
#pragma once

#include <cmath>

#include "app/render/base/Geometry.hpp"
#include "core/model/PlotSpec.hpp"

namespace lumetrax::PageBounds {

inline double largest(Size page) {
    return 2 * std::hypot(page.width, page.height);
}

// The value, or the page's bound when it is larger; a value that is not a number stays as it is.
inline double drawn(double value, Size page) {
    const double bound = largest(page);
    return value > bound ? bound : value;
}

// The plot's marker size and line width as the page draws them.
inline void bound(PlotSpec& plot, Size page) {
    plot.symbolSize = drawn(plot.symbolSize, page);
    plot.lineWidth = drawn(plot.lineWidth, page);
}

}  // namespace lumetrax::PageBounds
