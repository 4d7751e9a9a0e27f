// The renderers of 3D graphs and of pie, polar, ternary and radar graphs, which the drawing
// pass hands such graphs to. Until they are built they leave the white page as it is and no
// element to interact with.
#include "app/render/PlotRendererPass.hpp"

namespace lumetrax {

HitMap PlotRenderer::render3D(DrawingContext&, Size) const {
    return HitMap{};
}

HitMap PlotRenderer::renderSpecial(PlotKind, const std::vector<Prepared>&, DrawingContext&, Size) const {
    return HitMap{};
}

}  // namespace lumetrax
