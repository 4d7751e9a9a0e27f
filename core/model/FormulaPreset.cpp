// The table of formula presets and the filling in of their column placeholders.
#include "core/model/FormulaPreset.hpp"

namespace lumetrax {

namespace {

// Takes the text by value and edits that copy. The search resumes after the inserted text, so an
// insertion that itself contains the placeholder is not expanded again within the same call. The
// placeholder must not be empty: an empty one matches at every position, and the loop would not
// end.
std::string replacedAll(std::string text, std::string_view placeholder, const std::string& with) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + with.size()))
        text.replace(at, placeholder.size(), with);
    return text;
}

}  // namespace

// Works on a copy of the template in two passes; with x = "A" and y = "B",
// "(2.303*{y}*1240/{x})^2" becomes "(2.303*col(B)*1240/col(A))^2". A template that lacks one
// placeholder simply leaves that argument unused.
std::string FormulaPreset::formula(std::string_view x, std::string_view y) const {
    std::string text = replacedAll(template_, "{x}", "col(" + std::string(x) + ")");
    return replacedAll(std::move(text), "{y}", "col(" + std::string(y) + ")");
}

// The function-local static is initialised once even when threads race for the first call, and the
// returned reference stays valid until the program exits. Entries are aggregates, so their values
// must follow the member order of FormulaPreset: id, title, template, long name, units.
const std::vector<FormulaPreset>& FormulaPreset::all() {
    // Long names and units are label markup: \g(n) is nu, \g(a) alpha, \+(2) a superscript 2.
    static const std::vector<FormulaPreset> presets{
        {"energy", "Photon energy from wavelength (eV = 1240/nm)", "1240/{x}", "h\\g(n)", "eV"},
        {"taucDirect", "Tauc plot, direct gap: (\u03B1h\u03BD)\u00B2 from absorbance and nm", "(2.303*{y}*1240/{x})^2",
         "(\\g(a)h\\g(n))\\+(2)", ""},
        {"taucIndirect", "Tauc plot, indirect gap: (\u03B1h\u03BD)^\u00BD from absorbance and nm",
         "(2.303*{y}*1240/{x})^0.5", "(\\g(a)h\\g(n))\\+(1/2)", ""},
        {"kubelkaMunk", "Kubelka\u2013Munk F(R) from reflectance in %", "(1-{y}/100)^2/(2*{y}/100)", "F(R)", ""},
        {"kmTauc", "Kubelka\u2013Munk Tauc, direct: (F(R)\u00B7h\u03BD)\u00B2 from %R and nm",
         "((1-{y}/100)^2/(2*{y}/100)*1240/{x})^2", "(F(R)h\\g(n))\\+(2)", ""},
        {"arrheniusX", "Arrhenius X axis: 1000/T (T in K)", "1000/{x}", "1000/T", "K\\+(-1)"},
        {"celsiusToK", "Temperature in K from \u00B0C", "{x}+273.15", "T", "K"},
        {"lnY", "Natural log of Y: ln(y)", "ln({y})", "ln", ""},
        {"tafel", "Tafel plot: log|j|", "log(abs({y}))", "log |j|", ""},  // log is base 10
        {"mottSchottky", "Mott\u2013Schottky: 1/C\u00B2", "1/{y}^2", "1/C\\+(2)", ""},
        {"reciprocalY", "Reciprocal of Y: 1/y (Lineweaver\u2013Burk)", "1/{y}", "1/", ""},
        {"reciprocalX", "Reciprocal of X: 1/x (Lineweaver\u2013Burk)", "1/{x}", "1/", ""},
        {"transmittanceToAbs", "Absorbance from transmittance in %: 2 \u2212 log(%T)", "2-log({y})", "Absorbance", ""},
        {"wavenumberToNm", "Wavelength in nm from wavenumber in cm\u207B\u00B9", "1e7/{x}", "Wavelength", "nm"},
        // pH 7 is written into the template for the user to edit.
        {"rhe", "Potential vs RHE from Ag/AgCl (sat. KCl): E + 0.197 + 0.0591\u00B7pH (edit pH)", "{x}+0.197+0.0591*7",
         "E", "V vs RHE"},
    };
    return presets;
}

}  // namespace lumetrax
