// The printer grid of a drawing context.
#include "app/render/VectorThinning.hpp"

#include <cmath>
#include <limits>

namespace lumetrax {

double vectorThinningGrid(const DrawingContext& ctx) {
    const auto* vector = dynamic_cast<const VectorOutput*>(&ctx);
    const double grid = vector ? vector->printerGrid() : std::numeric_limits<double>::infinity();
    return std::isfinite(grid) && grid > 0 ? grid : std::numeric_limits<double>::infinity();
}

}  // namespace lumetrax
