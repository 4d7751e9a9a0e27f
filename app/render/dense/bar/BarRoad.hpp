// BarRoad: the one road of bars (the rectangles of column plots, each filled and then outlined)
// from their drawer to an output. The drawer says what to draw: each plot's rectangles in drawing
// order with a fill, an outline colour and width, on a context, seen through a window. Here, once
// per output and on its own grid:
// 1. the bars are cut at the window grown by what their outline reaches, where the output cuts
//    series there (WindowClip): the far end of a bar running out of it is its row's value;
// 2. on a bitmap, the bars of a dense plot no more than a few pixels across are composited from
//    what each covers of each pixel (the context's drawBars, BarRaster); in wider ones, what later
//    bars cover is left out first (BarCover), searched for in all such plots at once;
// 3. on vector output, bars far denser than the printer's grid are written as what that grid shows
//    of them, a few fills of many rectangles (PrinterBars);
// 4. the others are filled and outlined one by one. Exact output draws every bar as it is.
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
    // The bars of one plot, in drawing order: each filled in `fill`, then outlined `lineWidth`
    // wide (mitred corners) in the opaque `outline`.
    struct Plot {
        std::span<const Rect> bars;
        Color fill, outline;
        double lineWidth = 0;
    };

    // The bars of `plots`, to be drawn on `ctx`; nothing of them is seen outside `window`.
    BarRoad(const DrawingContext& ctx, const Rect& window, std::span<const Plot> plots);
    BarRoad(const BarRoad&) = delete;  // its plots' bars may lie in its own memory

    // Draws the bars of plots[k] in the context's state, leaving its fill and stroke state changed.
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
