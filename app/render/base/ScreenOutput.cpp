// The thinning grid of a drawing context.
#include "app/render/base/ScreenOutput.hpp"

#include <limits>

namespace lumetrax {

double thinningGrid(const DrawingContext& ctx) {
    const auto* screen = dynamic_cast<const ScreenOutput*>(&ctx);
    return screen && screen->thinsDenseData() ? ctx.resolution() : std::numeric_limits<double>::infinity();
}

}  // namespace lumetrax
