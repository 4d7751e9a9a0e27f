// RichText: the inline label markup of every text drawn on a graph (\+( ) superscript, \-( )
// subscript, \g( ) Greek, \b( ) bold, \i( ) italic, ^{ } and _{ }), parsed into styled runs for
// drawing, stripped to plain text for lists and reports, and written into unit texts read from
// data files.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumetrax {

// One styled piece of a label. Runs are never stored in a file.
struct RichRun {
    enum class Script { normal, sup, sub };

    std::string text;  // markup removed, Greek letters already substituted
    Script script = Script::normal;
    bool bold = false;
    bool italic = false;

    friend bool operator==(const RichRun&, const RichRun&) = default;
};

namespace RichText {

// The style in force while a text is read. The Greek flag only selects the letter substitution
// and is not part of the runs.
struct Style {
    RichRun::Script script = RichRun::Script::normal;
    bool bold = false;
    bool italic = false;
    bool greek = false;

    friend bool operator==(const Style&, const Style&) = default;
};

// Groups nested deeper than this are read as literal text, so that a crafted label cannot
// exhaust the stack. Real labels nest two or three levels.
inline constexpr int maxNestingDepth = 64;

// The runs of a marked-up text in reading order: none empty, no two neighbours alike in script,
// bold and italic. Never fails: whatever does not form a complete group is literal text.
std::vector<RichRun> parse(std::string_view text);

// The worker behind parse(text): reads the given user-perceived characters in the given style and
// appends their runs, unmerged, to `into`.
void parse(const std::vector<std::string_view>& characters, const Style& style, std::vector<RichRun>& into);

// The text as a reader sees it without markup (Greek letters substituted).
std::string plain(std::string_view text);

// Writes the exponents of a plain unit text as superscript markup ("cm-1" becomes "cm\+(-1)").
// A text that already holds markup is returned unchanged.
std::string normalizeUnits(std::string_view text);

// Latin letter to the Greek letter that replaces it inside \g( ): 48 entries, built once.
const std::map<std::string, std::string, std::less<>>& greek();

}  // namespace RichText
}  // namespace lumetrax

template <>
struct std::hash<lumetrax::RichRun> {
    std::size_t operator()(const lumetrax::RichRun& run) const noexcept {
        std::size_t h = std::hash<std::string>{}(run.text);
        h = h * 31 + static_cast<std::size_t>(run.script);
        h = h * 31 + (run.bold ? 1 : 0);
        return h * 31 + (run.italic ? 1 : 0);
    }
};
