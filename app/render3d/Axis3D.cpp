// Box coordinates of data values along one 3D axis, and the axis' ticks as box positions.
#include "app/render3d/Axis3D.hpp"

#include <algorithm>
#include <cmath>

#include "app/render/dense/DeviceSlots.hpp"

namespace lumetrax {

// With lo 1 and hi 1000 on a logarithmic axis, 10 maps to 1/3, or to 2/3 when reversed.
std::optional<double> PlotRenderer::Axis3D::norm(double value) const {
    const double lo = resolved.lo, hi = resolved.hi;
    double t;
    if (resolved.log) {
        // Written as a negated test so that NaN, which fails each comparison, is turned away too.
        // The linear branch asks only that the ends differ, so a descending range still maps: from
        // 10 to 0, 2.5 gives 0.75.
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

PlotRenderer::Axis3D PlotRenderer::Axis3D::of(const AxisSpec& spec, std::optional<double> min,
                                              std::optional<double> max, std::optional<double> positiveMin) {
    Axis3D axis{AxisScale::resolveAuto(spec, min, max, positiveMin, 0), spec.reversed, {}};
    // Copied before the major ticks are replaced below, since labels without typed text are still
    // made from the automatic axis.
    CustomLabels labels{axis.resolved, {}};
    std::vector<double> major;
    const bool any = AxisScale::customTicksOn(axis.resolved, spec.customTicks,
                                              [&](double value, std::optional<std::string_view> label) {
                                                  // The size before the push is this tick's own index,
                                                  // so `typed` grows in ascending order, which the
                                                  // binary search in label() relies on.
                                                  if (label) labels.typed.emplace_back(major.size(), *label);
                                                  major.push_back(value);
                                              });
    if (!any) return axis;
    axis.resolved.major = std::move(major);
    axis.resolved.labels.clear();
    axis.resolved.minor.clear();
    // A zero exponent keeps the axis title from gaining a power of ten.
    axis.resolved.exponent = 0;
    axis.custom = std::move(labels);
    return axis;
}

std::size_t PlotRenderer::Axis3D::labelled() const {
    return custom ? resolved.major.size() : std::min(resolved.major.size(), resolved.labels.size());
}

// `index` must be below labelled(); it is not checked here.
std::string PlotRenderer::Axis3D::label(std::size_t index) const {
    if (!custom) return resolved.labels[index];
    const auto& typed = custom->typed;
    auto found = std::lower_bound(typed.begin(), typed.end(), index,
                                  [](const auto& entry, std::size_t i) { return entry.first < i; });
    // The search gives the first entry not below `index`: with typed ticks 0 and 3, index 2 lands
    // on 3, does not match and gets an automatic label.
    if (found != typed.end() && found->first == index) return std::string(found->second);
    return AxisScale::customTickLabel(resolved.major[index], custom->automatic);
}

std::vector<PlotRenderer::Axis3D::Tick> PlotRenderer::Axis3D::ticks(double units) const {
    std::vector<Tick> list;
    std::optional<DeviceSlots> takenSlots;
    if (units > 0) takenSlots.emplace(units, 0.0, 1.0);
    const std::size_t n = labelled();
    for (std::size_t i = 0; i < n; ++i) {
        const std::optional<double> t = norm(resolved.major[i]);
        // A tick a rounding error beyond an end stays, at that end.
        if (!t || !inside(*t)) continue;
        const double position = std::clamp(*t, 0.0, 1.0);
        // Taken only after the range test, so a tick outside the box cannot use up the unit of one
        // inside.
        if (takenSlots && !takenSlots->take(position)) continue;
        list.push_back({position, label(i)});
    }
    return list;
}

}  // namespace lumetrax
