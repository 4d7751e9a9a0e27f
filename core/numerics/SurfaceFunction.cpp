// The surface statistics names, the built-in surface models and the JSON coding of a surface model.
#include "core/numerics/SurfaceFunction.hpp"

#include <optional>

namespace lumetrax {

// The table is a function-local static: it is built by the first call, even when several threads
// call at once, and the returned reference stays valid until the program's static objects are
// destroyed.
const std::vector<std::string>& SurfaceFunction::statNames() {
    static const std::vector<std::string> names = {"xmin",  "xmax",  "ymin",   "ymax",   "zmin",   "zmax",  "xmean",
                                                   "ymean", "zmean", "xrange", "yrange", "zrange", "xpeak", "ypeak"};
    return names;
}

const std::vector<SurfaceFunction>& SurfaceFunction::library() {
    // The lambda runs once, on the first call. Each initial expression below is a number or is
    // built from names in statNames(), and each parameter name is spelled as in its model's
    // formula.
    static const std::vector<SurfaceFunction> models = [] {
        // Widths start at a sixth of the data span (about ±3σ across the data) and may not turn
        // negative, which would only mirror the same peak.
        const std::vector<FitParameter> peakParameters = {
            FitParameter("z0", "zmin"),
            FitParameter("A", "zrange"),
            FitParameter("xc", "xpeak"),
            FitParameter("yc", "ypeak"),
            FitParameter("wx", "xrange/6", false, 0.0),
            FitParameter("wy", "yrange/6", false, 0.0),
        };
        // A plane starts flat at the mean z, since its slopes start at 0. The two peak models each
        // copy peakParameters, but a width means something different in each: at x = xc + wx, y =
        // yc the Gaussian has fallen to exp(-1/2), about 0.61 of A, the Lorentzian to 1/2 of A.
        return std::vector<SurfaceFunction>{
            SurfaceFunction("Plane", "z0 + a*x + b*y",
                            {FitParameter("z0", "zmean"), FitParameter("a", "0"), FitParameter("b", "0")}, ""),
            SurfaceFunction("Poly2D (quadratic)", "z0 + a*x + b*y + c*x^2 + d*y^2 + f*x*y",
                            {FitParameter("z0", "zmean"), FitParameter("a", "0"), FitParameter("b", "0"),
                             FitParameter("c", "0"), FitParameter("d", "0"), FitParameter("f", "0")},
                            "Response-surface model (design of experiments)."),
            SurfaceFunction("Gauss2D", "z0 + A*exp(-(x-xc)^2/(2*wx^2) - (y-yc)^2/(2*wy^2))", peakParameters, ""),
            SurfaceFunction("Lorentz2D", "z0 + A/(1 + ((x-xc)/wx)^2 + ((y-yc)/wy)^2)", peakParameters, ""),
        };
    }();
    return models;
}

// The keys must stay the same as those toJSON writes, or saved models no longer load.
SurfaceFunction SurfaceFunction::fromJSON(const Json& json) {
    using namespace Coding;
    return SurfaceFunction(required<std::string>(json, "name"), required<std::string>(json, "formula"),
                           required<std::vector<FitParameter>>(json, "parameters"),
                           required<std::string>(json, "notes"));
}

Json SurfaceFunction::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "name", name);
    put(json, "formula", formula);
    put(json, "parameters", parameters);
    put(json, "notes", notes);
    return json;
}

}  // namespace lumetrax

// Mixes in the four members that the defaulted operator== compares, so equal models hash alike, as
// unordered containers require.
std::size_t std::hash<lumetrax::SurfaceFunction>::operator()(const lumetrax::SurfaceFunction& f) const noexcept {
    std::size_t h = 0;
    // The result depends on the order of the calls, because h feeds back into each step; unsigned
    // overflow simply wraps.
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    auto mixOptional = [&](const std::optional<double>& v) {
        // Presence goes in first, so that a missing bound (0 alone) is mixed differently from a
        // bound of 0.0 (1, then the hash of 0.0).
        mix(v.has_value());
        if (v) mix(std::hash<double>{}(*v));
    };
    const std::hash<std::string> text;
    mix(text(f.name));
    mix(text(f.formula));
    for (const auto& p : f.parameters) {
        mix(text(p.name));
        mix(text(p.initial));
        mix(p.fixed);
        mixOptional(p.lower);
        mixOptional(p.upper);
    }
    mix(text(f.notes));
    return h;
}
