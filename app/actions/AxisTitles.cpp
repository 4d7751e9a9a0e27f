// Axis titles derived from columns: the title several columns share (the word stem of their names
// plus their common units) and the conventional reversal of wavenumber and chemical-shift axes.
// Names are compared by Unicode scalar, never by byte, so that a common prefix never ends inside a
// multi-byte character of a Chinese or Japanese name.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include <QChar>

#include "app/state/AppState.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax {
namespace {

std::string withUnits(const std::string& name, const std::string& units) {
    if (!name.empty() && !units.empty()) return name + " (" + units + ")";
    if (!name.empty()) return name;
    if (!units.empty()) return "(" + units + ")";
    return {};
}

// Characters after which a stem ends a word: blanks, "_", "-", "(" and numbers (digits of every
// script, also numerals such as "²" or "一").
bool endsWord(char32_t c) {
    return UnicodeText::isBlank(c) || c == U'_' || c == U'-' || c == U'(' || UnicodeText::isNumeric(c);
}

// Trailing separators a stem sheds: white space, decimal digits and punctuation.
bool isTrimmedFromStem(char32_t c) {
    return UnicodeText::isWhiteSpace(c) || QChar::isDigit(c) || QChar::isPunct(c);
}

std::string stemOf(const std::vector<std::u32string>& names) {
    std::u32string prefix = names.front();
    for (std::size_t k = 1; k < names.size(); ++k) {
        const std::u32string& name = names[k];
        const auto mismatch = std::mismatch(prefix.begin(), prefix.end(), name.begin(), name.end());
        prefix.erase(mismatch.first, prefix.end());
    }
    std::u32string stem = prefix;
    while (!stem.empty() && isTrimmedFromStem(stem.back())) stem.pop_back();
    if (stem.size() < 3) return {};
    // The prefix must end at a word boundary: 'Int' of 'Intensity' and 'Integral' is no word.
    if (!endsWord(prefix.back())) {
        for (const std::u32string& name : names) {
            if (name.size() > prefix.size() && !endsWord(name[prefix.size()])) return {};
        }
    }
    return UnicodeText::toUtf8(stem);
}

std::string withoutBlanks(std::string_view text) {
    std::u32string kept;
    for (char32_t c : UnicodeText::toUtf32(text))
        if (!UnicodeText::isBlank(c)) kept.push_back(c);
    return UnicodeText::toUtf8(kept);
}

}  // namespace

std::string AppState::commonAxisTitle(const std::vector<Column>& columns) {
    if (columns.empty()) return {};
    if (columns.size() == 1) return columns.front().axisTitle();

    const std::string& units = columns.front().units;
    const bool sameUnits =
        std::all_of(columns.begin(), columns.end(), [&](const Column& c) { return c.units == units; });
    const std::string commonUnits = sameUnits ? units : std::string();

    std::vector<std::u32string> names;
    names.reserve(columns.size());
    for (const Column& c : columns) names.push_back(UnicodeText::toUtf32(c.displayName()));
    if (std::all_of(names.begin(), names.end(), [&](const std::u32string& n) { return n == names.front(); }))
        return withUnits(columns.front().displayName(), commonUnits);
    return withUnits(stemOf(names), commonUnits);
}

bool AppState::conventionallyReversed(const Column& column) {
    const std::string name = UnicodeText::lowercased(column.longName);
    const std::string units = withoutBlanks(UnicodeText::lowercased(column.units));
    // Raman-shift axes run forward even in cm-1.
    if (name.find("raman") != std::string::npos) return false;
    for (std::string_view word : {"wavenumber", "chemical shift", "波数"})
        if (name.find(word) != std::string::npos) return true;
    if (units == "ppm") return true;
    static constexpr std::array<std::string_view, 6> reciprocalCentimetres{"cm\\+(-1)", "cm-1", "cm^-1",
                                                                           "cm^{-1}",   "1/cm", "cm⁻¹"};
    return std::find(reciprocalCentimetres.begin(), reciprocalCentimetres.end(), units) != reciprocalCentimetres.end();
}

}  // namespace lumetrax
