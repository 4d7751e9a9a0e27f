// The renderer of 3D graphs, which the drawing pass hands such graphs to. Until it is built it
// leaves the white page as it is and no element to interact with.
#include "app/render/PlotRendererPass.hpp"

namespace lumetrax {

HitMap PlotRenderer::render3D(DrawingContext&, Size) const {
    return HitMap{};
}

}  // namespace lumetrax
