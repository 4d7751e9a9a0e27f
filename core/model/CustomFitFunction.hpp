// CustomFitFunction: a fit model y = f(x; parameters) in the formula language, with its
// parameters (initial-value expression, bounds, fixed flag), the quantities derived from the
// fitted values, a category and notes. The same record holds the built-in models, the user's
// own models and the model of a stored custom-fit analysis.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/Coding.hpp"

namespace lumetrax {

struct FitParameter {
    std::string name;
    // A formula over the data statistics (DataStats::names), evaluated for the data being fitted.
    std::string initial;
    bool fixed = false;           // keeps its initial value, is not fitted
    std::optional<double> lower;  // none: unbounded
    std::optional<double> upper;

    FitParameter() = default;
    FitParameter(std::string name, std::string initial, bool fixed = false, std::optional<double> lower = std::nullopt,
                 std::optional<double> upper = std::nullopt)
        : name(std::move(name)), initial(std::move(initial)), fixed(fixed), lower(lower), upper(upper) {}

    static FitParameter fromJSON(const Json& json);
    Json toJSON() const;

    // v moved inside the bounds, where it lies outside them.
    double clamped(double v) const {
        if (lower && v < *lower) v = *lower;
        if (upper && v > *upper) v = *upper;
        return v;
    }

    friend bool operator==(const FitParameter&, const FitParameter&) = default;
};

// A named quantity computed from the fitted parameters; the name is a free label for results.
struct DerivedQuantity {
    std::string name;
    std::string expression;  // a formula over the parameter names

    DerivedQuantity() = default;
    DerivedQuantity(std::string name, std::string expression)
        : name(std::move(name)), expression(std::move(expression)) {}

    static DerivedQuantity fromJSON(const Json& json);
    Json toJSON() const;

    friend bool operator==(const DerivedQuantity&, const DerivedQuantity&) = default;
};

struct CustomFitFunction {
    std::string id;  // "builtin." + name for the built-in models
    std::string name;
    std::string category;                  // one of categories(), or the user's own grouping
    std::string formula;                   // over "x" and the parameter names; a "y =" prefix is allowed
    std::vector<FitParameter> parameters;  // in the order the fitter reports them
    std::vector<DerivedQuantity> derived;
    std::string notes;
    bool builtIn = false;

    CustomFitFunction() = default;
    CustomFitFunction(std::string id, std::string name, std::string category, std::string formula,
                      std::vector<FitParameter> parameters, std::vector<DerivedQuantity> derived, std::string notes,
                      bool builtIn)
        : id(std::move(id)),
          name(std::move(name)),
          category(std::move(category)),
          formula(std::move(formula)),
          parameters(std::move(parameters)),
          derived(std::move(derived)),
          notes(std::move(notes)),
          builtIn(builtIn) {}

    std::vector<std::string> parameterNames() const;

    // The first problem that keeps the model from being fitted, as a message for the user, or
    // none when it is usable. Only parsing is checked; nothing is evaluated.
    std::optional<std::string> validate() const;

    // The parameter names a formula text suggests, in order of first occurrence. Never fails.
    static std::vector<std::string> detectParameters(std::string_view formula);

    // The nine category names, in menu order; built once.
    static const std::vector<std::string>& categories();

    // The built-in models, in menu order; built once, read-only afterwards. A changed built-in
    // model is saved as a user copy; this list itself never changes and is never stored.
    static const std::vector<CustomFitFunction>& library();

    static CustomFitFunction fromJSON(const Json& json);
    Json toJSON() const;

    friend bool operator==(const CustomFitFunction&, const CustomFitFunction&) = default;
};

}  // namespace lumetrax

// Hashes agree with equality: every stored field takes part.
template <>
struct std::hash<lumetrax::FitParameter> {
    std::size_t operator()(const lumetrax::FitParameter& p) const noexcept;
};
template <>
struct std::hash<lumetrax::DerivedQuantity> {
    std::size_t operator()(const lumetrax::DerivedQuantity& d) const noexcept;
};
template <>
struct std::hash<lumetrax::CustomFitFunction> {
    std::size_t operator()(const lumetrax::CustomFitFunction& f) const noexcept;
};
