// Fit-function records: JSON coding, the usability check and the proposal of parameter names.
#include "core/model/CustomFitFunction.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "core/model/ColumnFormula.hpp"
#include "core/model/UnicodeText.hpp"
#include "core/numerics/DataStats.hpp"

namespace lumetrax {

// Converts fit models to and from JSON, decides whether a model can be fitted, and hashes the
// records. Each fromJSON and toJSON pair shares its key strings, so a key has to change on both
// sides together. Reading does not check the model; validate does that separately by building
// ColumnFormula objects and turning a ParseError into its text. detectParameters works on raw
// formula text, before any parameter list exists. The hashes at the end fold the fields one after
// another through mix.
FitParameter FitParameter::fromJSON(const Json& json) {
    using namespace Coding;
    return FitParameter(required<std::string>(json, "name"), required<std::string>(json, "initial"),
                        required<bool>(json, "fixed"), optional<double>(json, "lower"),
                        optional<double>(json, "upper"));
}

Json FitParameter::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "name", name);
    put(json, "initial", initial);
    put(json, "fixed", fixed);
    putOptional(json, "lower", lower);
    putOptional(json, "upper", upper);
    return json;
}

DerivedQuantity DerivedQuantity::fromJSON(const Json& json) {
    using namespace Coding;
    return DerivedQuantity(required<std::string>(json, "name"), required<std::string>(json, "expression"));
}

Json DerivedQuantity::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "name", name);
    put(json, "expression", expression);
    return json;
}

// The arguments are positional and the first four are all strings, so two of them swapped would
// still compile. A record that reads without error can still be refused by validate.
CustomFitFunction CustomFitFunction::fromJSON(const Json& json) {
    using namespace Coding;
    return CustomFitFunction(required<std::string>(json, "id"), required<std::string>(json, "name"),
                             required<std::string>(json, "category"), required<std::string>(json, "formula"),
                             required<std::vector<FitParameter>>(json, "parameters"),
                             required<std::vector<DerivedQuantity>>(json, "derived"),
                             required<std::string>(json, "notes"), required<bool>(json, "builtIn"));
}

Json CustomFitFunction::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "id", id);
    put(json, "name", name);
    put(json, "category", category);
    put(json, "formula", formula);
    put(json, "parameters", parameters);
    put(json, "derived", derived);
    put(json, "notes", notes);
    put(json, "builtIn", builtIn);
    return json;
}

// Entry i belongs to parameters[i]; duplicate names are kept.
std::vector<std::string> CustomFitFunction::parameterNames() const {
    std::vector<std::string> names;
    names.reserve(parameters.size());
    for (const FitParameter& p : parameters) names.push_back(p.name);
    return names;
}

// The checks on the names come before the formula is parsed, because the names are then handed to
// the parser as its variables. Derived expressions, bounds and the category take no part.
std::optional<std::string> CustomFitFunction::validate() const {
    if (parameters.empty()) return "The function has no parameters";
    // The parser resolves names up to canonical equivalence, so two names it would confuse are
    // the same name here too: equivalent names share their composed form.
    std::unordered_set<std::string> composed;
    composed.reserve(parameters.size());
    // insert reports false in `second` when the composed form is already in the set. An accented
    // letter typed as one code point and the same letter typed as base plus combining accent
    // therefore count as duplicates.
    for (const FitParameter& p : parameters)
        if (!composed.insert(UnicodeText::nfc(p.name)).second) return "Parameter names must be different";
    for (const FitParameter& p : parameters)
        if (p.name == "x") return "\u201Cx\u201D is the independent variable and cannot be a parameter";

    // x takes position 0, so parameters[i] stands at position i + 1.
    std::vector<std::string> variables{"x"};
    for (const FitParameter& p : parameters) variables.push_back(p.name);
    try {
        // The object is discarded at once; only whether its constructor throws matters.
        ColumnFormula(formula, {}, variables);
    } catch (const ColumnFormula::ParseError& e) {
        return e.description();
    }
    for (const FitParameter& p : parameters) {
        try {
            // Parsed against the statistics names instead of `variables`, since a starting value
            // is worked out from the data before any parameter has a value.
            ColumnFormula(p.initial, {}, DataStats::names());
        } catch (const ColumnFormula::ParseError& e) {
            return "Initial value of \u201C" + p.name + "\u201D: " + e.description();
        }
    }
    return std::nullopt;
}

std::vector<std::string> CustomFitFunction::detectParameters(std::string_view formula) {
    // Only the independent variable and the mathematical constants are withheld. The physical
    // constants are proposed like any other name: built-in models use "qe" (adsorbed amount) as a
    // parameter, and a hand-typed twin must fit it rather than silently hold the elementary
    // charge fixed. The user removes a proposal that was meant as the constant.
    static constexpr std::array<std::string_view, 3> withheld{"x", "pi", "e"};
    std::vector<std::string> names = ColumnFormula::identifiers(formula);
    // The match is exact and case-sensitive, and the order of the rest is kept: a, x, qe, e
    // becomes a, qe, while a capital X would stay.
    std::erase_if(names, [](const std::string& name) {
        return std::find(withheld.begin(), withheld.end(), name) != withheld.end();
    });
    return names;
}

const std::vector<std::string>& CustomFitFunction::categories() {
    static const std::vector<std::string> list{"Exponential", "Growth/Sigmoidal", "Peak Functions",
                                               "Power",       "Rational",         "Adsorption Isotherms",
                                               "Kinetics",    "Electrochemistry", "User Defined"};
    return list;
}

}  // namespace lumetrax

namespace {

// Multiplication binds tighter than ^, so the seed is scaled before the new hash enters and the
// order of calls counts. Hashes 2 then 3 give 2000006 ^ 3 = 2000005; 3 then 2 give 3000009 ^ 2 =
// 3000011. Overflow wraps, as size_t is unsigned.
template <class T>
void mix(std::size_t& seed, const T& value) {
    seed = seed * 1000003u ^ std::hash<T>{}(value);
}

}  // namespace

std::size_t std::hash<lumetrax::FitParameter>::operator()(const lumetrax::FitParameter& p) const noexcept {
    std::size_t seed = 0;
    mix(seed, p.name);
    mix(seed, p.initial);
    mix(seed, p.fixed);
    mix(seed, p.lower);
    mix(seed, p.upper);
    return seed;
}

std::size_t std::hash<lumetrax::DerivedQuantity>::operator()(const lumetrax::DerivedQuantity& d) const noexcept {
    std::size_t seed = 0;
    mix(seed, d.name);
    mix(seed, d.expression);
    return seed;
}

std::size_t std::hash<lumetrax::CustomFitFunction>::operator()(const lumetrax::CustomFitFunction& f) const noexcept {
    std::size_t seed = 0;
    mix(seed, f.id);
    mix(seed, f.name);
    mix(seed, f.category);
    mix(seed, f.formula);
    for (const auto& p : f.parameters) mix(seed, p);
    // Mixing the count after the elements marks where the parameters end and the derived
    // quantities begin.
    mix(seed, f.parameters.size());
    for (const auto& d : f.derived) mix(seed, d);
    mix(seed, f.derived.size());
    mix(seed, f.notes);
    mix(seed, f.builtIn);
    return seed;
}
