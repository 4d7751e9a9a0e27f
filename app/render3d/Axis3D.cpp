// Box coordinates of data values along one 3D axis, and the axis' ticks as box positions.
#include "app/render3d/Axis3D.hpp"

#include <algorithm>
#include <cmath>

namespace lumetrax {

std::optional<double> PlotRenderer::Axis3D::norm(double value) const {
    const double lo = resolved.lo, hi = resolved.hi;
    double t;
    if (resolved.log) {
        if (!(value > 0 && lo > 0 && lo < hi)) return std::nullopt;
        t = (std::log10(value) - std::log10(lo)) / (std::log10(hi) - std::log10(lo));
    } else {
        if (lo == hi) return std::nullopt;
        t = (value - lo) / (hi - lo);
    }
    if (reversed) t = 1 - t;
    if (!std::isfinite(t)) return std::nullopt;
    return t;
}

std::vector<PlotRenderer::Axis3D::Tick> PlotRenderer::Axis3D::ticks() const {
    std::vector<Tick> list;
    for (std::size_t i = 0; i < resolved.major.size() && i < resolved.labels.size(); ++i) {
        const std::optional<double> t = norm(resolved.major[i]);
        // A tick a rounding error beyond an end stays, at that end.
        if (!t || !inside(*t)) continue;
        list.push_back({std::clamp(*t, 0.0, 1.0), resolved.labels[i]});
    }
    return list;
}

}  // namespace lumetrax
