// ScreenOutput: the mark of a drawing context that draws a bitmap picture (the canvases, layout
// panels, PNG and TIFF exports) rather than vector output that can be enlarged at will. There
// drawers may leave out what cannot be seen at its resolution: a dense polyline is cut to each
// pixel column's first, lowest, highest and last point, strokes that the rest of a path paints
// over are left out, and marks of one style on one device pixel are stamped once. Such leaving
// out only ever acts where it takes something out: a picture with nothing to leave out is drawn
// exactly as it would be without it. PDF and SVG exports leave out only what no printer can show
// (VectorThinning).
#pragma once

#include "app/render/base/DrawingContext.hpp"

namespace lumetrax {

class ScreenOutput {
public:
    virtual bool drawsForScreen() const = 0;
    // Whether dense data may be thinned to the output's grid: on a screen picture, and on a bitmap
    // export, which otherwise stays as exact output draws it (strokes and marks as they are).
    virtual bool thinsDenseData() const { return drawsForScreen(); }

protected:
    ~ScreenOutput() = default;
};

// The grid dense data may be thinned to on `ctx`: its resolution where it draws a bitmap picture,
// none (infinite) on exact output.
double thinningGrid(const DrawingContext& ctx);

}  // namespace lumetrax
