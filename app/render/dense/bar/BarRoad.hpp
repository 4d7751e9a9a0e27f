// BarRoad: the one road of bars (column plots' rectangles, each filled, then outlined) from their
// drawer to an output, reduced once on the output's own grid: cut at the window grown by the
// outline; on a bitmap a dense plot of thin bars composited (BarRaster), of wider ones first
// without what later bars cover (BarCover, searched in all such plots at once); on vector output
// bars far denser than the printer's grid flattened to it (PrinterBars); the others drawn one by one.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "app/render/base/Color.hpp"
#include "app/render/base/DrawingContext.hpp"
#include "app/render/base/Geometry.hpp"

namespace lumetrax {

class BarRoad {
public:
    // One plot's bars in drawing order; the outline opaque, mitred.
    struct Plot {
        std::span<const Rect> bars;
        Color fill, outline;
        double lineWidth = 0;
    };

    BarRoad(const DrawingContext& ctx, const Rect& window, std::span<const Plot> plots);
    BarRoad(const BarRoad&) = delete;  // its plots' bars may lie in its own memory

    // Leaves the context's fill and stroke state changed.
    void draw(DrawingContext& ctx, std::size_t k);

private:
    struct Ready {
        Plot plot;  // its bars cut at the window, where they are
        std::vector<Rect> cut;
        bool searched = false;                   // for what later bars cover, on a bitmap
        std::optional<std::vector<Rect>> shown;  // what of them is drawn, where that is less
    };
    Rect window_;
    double resolution_;  // the bitmap's pixels per unit; not finite on vector and exact output
    double printer_;     // the printer's grid of vector output; not finite elsewhere
    std::vector<Ready> plots_;
};

}  // namespace lumetrax
