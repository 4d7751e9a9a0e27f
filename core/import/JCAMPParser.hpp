// JCAMPParser: import of one JCAMP-DX spectrum into a two-column worksheet. Reads the labelled
// header, the first data block (X++(Y..Y) ordinate lines in plain or ASDF-compressed form, or
// XYPOINTS / PEAK TABLE pairs), spreads the abscissae, and names the columns from the unit labels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/Worksheet.hpp"

namespace lumetrax::JCAMPParser {

// No file yields more points than this. Compressed repeat counts are the only way a few bytes
// become many values, so they are held to it before anything is allocated; a file whose data
// would pass it is refused as a whole rather than cut short.
inline constexpr std::size_t maxPoints = std::size_t{1} << 23;

// One decoded data line. Values are as written, no factor applied.
struct LineResult {
    double x = 0;
    std::vector<double> ys;  // NaN for a missing value
    // The last ordinate that carried a value of its own was a difference: the next line opens
    // with a check value repeating it.
    bool endedWithDif = false;

    friend bool operator==(const LineResult&, const LineResult&) = default;
};

// One of the ASDF character sets: which characters belong to it and their signed values.
class CharTable {
public:
    std::optional<int> find(char c) const;
    // Number of characters in the set.
    std::size_t size() const;

private:
    friend const CharTable& sqz();
    friend const CharTable& dif();
    friend const CharTable& dup();
    CharTable(std::string_view characters, const std::vector<int>& values);

    std::int8_t values_[256];
    bool member_[256];
};

// "@" 0, "A"…"I" 1…9, "a"…"i" −1…−9.
const CharTable& sqz();
// "%" 0, "J"…"R" 1…9, "j"…"r" −1…−9.
const CharTable& dif();
// "S"…"Z" 1…8, "s" 9.
const CharTable& dup();

// Whether a text is to be read as JCAMP-DX: the first of its first six non-empty lines that
// begins with "##" begins with "##TITLE" or "##JCAMP" in any case.
bool looksLikeJCAMP(std::string_view text);

// The whole import. Never fails: a text without usable data, or with more than maxPoints
// points, gives Worksheet::empty(name).
Worksheet parse(std::string_view text, std::string name);

// Quantity name and unit, in label markup, for the value of XUNITS and of YUNITS.
std::pair<std::string, std::string> xNameAndUnit(std::string_view units);
std::pair<std::string, std::string> yNameAndUnit(std::string_view units);

// A title written all in capitals in sentence case ("SODIUM CHLORIDE" to "Sodium chloride");
// any other title trimmed and otherwise unchanged.
std::string niceTitle(std::string_view title);

// Every decimal number in a text, in order, in the C form.
std::vector<double> scanNumbers(std::string_view text);

// One line of an X++(Y..Y) block, plain or compressed; none when it holds nothing usable.
std::optional<LineResult> decodeLine(std::string_view line);

}  // namespace lumetrax::JCAMPParser
