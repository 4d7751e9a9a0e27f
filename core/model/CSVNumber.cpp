// The strict, locale-proof reading of text cells: blanks trimmed, decimal comma and Fortran
// exponent widenings, then the C grammar of CParse, finite values only.
#include "core/model/CSVNumber.hpp"

#include <cmath>
#include <string>

#include "core/model/CParse.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax::CSVParser {

namespace {

bool isAsciiBlankByte(unsigned char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<double> number(std::string_view text, bool decimalComma) {
    // Fast path for the common ASCII case; other edges go through the Unicode trim.
    if (!text.empty() && (isAsciiBlankByte(text.front()) || isAsciiBlankByte(text.back()) ||
                          static_cast<unsigned char>(text.front()) >= 0x80 ||
                          static_cast<unsigned char>(text.back()) >= 0x80))
        text = UnicodeText::trimBlanks(text);
    if (text.empty()) return std::nullopt;

    bool needsRewrite = false;
    for (char c : text) {
        if (c == 'D' || c == 'd' || (decimalComma && c == ',')) {
            needsRewrite = true;
            break;
        }
    }
    std::optional<double> value;
    if (needsRewrite) {
        std::string rewritten(text);
        for (char& c : rewritten) {
            if (decimalComma && c == ',') c = '.';
            else if (c == 'D') c = 'E';
            else if (c == 'd') c = 'e';
        }
        value = CParse::number(rewritten);
    } else {
        value = CParse::number(text);
    }
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

}  // namespace lumetrax::CSVParser
