// ScreenOutput: the mark of a drawing context that can draw a picture for a screen, which nobody
// measures or enlarges. There drawers may leave out what cannot be seen at its resolution: a
// dense polyline is cut to each pixel column's first, lowest, highest and last point, and marks of
// one style on one device pixel are stamped once. Every export is exact and gets every point.
#pragma once

#include "app/render/DrawingContext.hpp"

namespace lumetrax {

class ScreenOutput {
public:
    virtual bool drawsForScreen() const = 0;

protected:
    ~ScreenOutput() = default;
};

// The grid dense data may be thinned to on `ctx`: its resolution where it draws for a screen, none
// (infinite) on exact output.
double thinningGrid(const DrawingContext& ctx);

}  // namespace lumetrax
