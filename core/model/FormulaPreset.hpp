// FormulaPreset: the ready-made column formulas the column-values dialog offers for common
// conversions (photon energy, Tauc and Kubelka-Munk plots, Arrhenius axes, potentials...).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumetrax {

struct FormulaPreset {
    std::string id;
    std::string titleKey;  // English title, also the localisation key
    // The formula with the placeholders "{x}" and "{y}" for the chosen X and Y columns.
    // (Named with a trailing underscore: "template" is a C++ keyword.)
    std::string template_;
    std::string longName;  // proposed long name of the new column, in label markup
    std::string units;     // proposed units, in label markup; may be empty

    // The template with every "{x}" replaced by "col(x)", then every "{y}" by "col(y)"; the names
    // are inserted as they are, without quotation marks.
    std::string formula(std::string_view x, std::string_view y) const;

    // The presets in the order the dialog lists them; built once, read-only afterwards.
    static const std::vector<FormulaPreset>& all();

    friend bool operator==(const FormulaPreset&, const FormulaPreset&) = default;
};

}  // namespace lumetrax
