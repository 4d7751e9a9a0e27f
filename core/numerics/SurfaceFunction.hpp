// SurfaceFunction: a surface model z = f(x, y; parameters) in the formula language, with its
// parameters (initial-value expression over the fourteen surface statistics, bounds, fixed flag)
// and a note; the four built-in surface models; its JSON coding.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/model/Coding.hpp"
#include "core/model/CustomFitFunction.hpp"

namespace lumetrax {

struct SurfaceFunction {
    std::string name;  // display name, also the identifier
    std::string formula;
    std::vector<FitParameter> parameters;
    std::string notes;

    SurfaceFunction() = default;
    SurfaceFunction(std::string name, std::string formula, std::vector<FitParameter> parameters, std::string notes)
        : name(std::move(name)),
          formula(std::move(formula)),
          parameters(std::move(parameters)),
          notes(std::move(notes)) {}

    const std::string& id() const { return name; }

    // The variables of initial-value expressions, in the order their values are computed:
    // xmin, xmax, ymin, ymax, zmin, zmax, xmean, ymean, zmean, xrange, yrange, zrange, xpeak, ypeak.
    // Built once, read-only afterwards.
    static const std::vector<std::string>& statNames();

    // The four built-in models, in menu order; built once, read-only afterwards.
    static const std::vector<SurfaceFunction>& library();

    // All four keys are required.
    static SurfaceFunction fromJSON(const Json& json);
    Json toJSON() const;

    friend bool operator==(const SurfaceFunction&, const SurfaceFunction&) = default;
};

}  // namespace lumetrax

template <>
struct std::hash<lumetrax::SurfaceFunction> {
    std::size_t operator()(const lumetrax::SurfaceFunction& f) const noexcept;
};
