// Label markup: the recursive reader of groups, run merging, plain text and unit normalisation.
#include "core/model/RichText.hpp"

#include <memory>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "core/model/UnicodeText.hpp"

namespace lumetrax::RichText {

namespace {

// Turns label markup into runs of text that share one script, weight and slant, and rewrites plain
// unit exponents into that same markup. The text is split into characters, bracket pairs are
// matched once over the whole list, and a recursive reader then appends a piece for each stretch
// of uniform style. Parsing from a string also joins neighbouring pieces of equal style, and the
// plain text is those runs strung together. Unit rewriting is a separate step on the raw string,
// made with a regular expression; its result still has to be parsed.
constexpr std::size_t none = static_cast<std::size_t>(-1);

// For every opening character, the position of the closing character that balances it (none when
// nothing does). Reading forward from an opening character with a depth counter stops exactly at
// the closer that pops it off a stack, so one pass settles every group start; inside a group's
// body the partners found this way always lie inside the body.
std::vector<std::size_t> partners(const std::vector<std::string_view>& c, std::string_view open,
                                  std::string_view close) {
    std::vector<std::size_t> partner(c.size(), none);
    std::vector<std::size_t> stack;
    for (std::size_t k = 0; k < c.size(); ++k) {
        if (c[k] == open) {
            stack.push_back(k);
        } else if (c[k] == close && !stack.empty()) {
            // In "((a)" the closer at 3 pops the opener at 1, so the opener at 0 keeps none. A
            // closer met with an empty stack is ignored.
            partner[stack.back()] = k;
            stack.pop_back();
        }
    }
    return partner;
}

bool isEscapeLetter(std::string_view c) {
    return c == "+" || c == "-" || c == "g" || c == "b" || c == "i";
}

// Keeps references to the character list and the output, so both must outlive it. The partner
// tables hold positions in the whole list, which lets every recursion level share them.
class Reader {
public:
    Reader(const std::vector<std::string_view>& c, std::vector<RichRun>& into)
        : c_(c), parens_(partners(c, "(", ")")), braces_(partners(c, "{", "}")), into_(into) {}

    // Reads the half-open range from begin to end. Each group gets its own copy of the style, so
    // the outer style holds again once the group has been read.
    void read(std::size_t begin, std::size_t end, const Style& style, int depth) {
        std::string buffer;
        auto flush = [&] {
            if (buffer.empty()) return;
            into_.push_back(RichRun{std::move(buffer), style.script, style.bold, style.italic});
            // A moved-from string has unspecified contents; clearing it makes the buffer usable
            // for the next piece.
            buffer.clear();
        };
        // Bounds the recursion: at the depth limit group markup is no longer recognised and is
        // copied as ordinary text, brackets included.
        const bool groupsAllowed = depth < maxNestingDepth;
        std::size_t i = begin;
        while (i < end) {
            if (groupsAllowed && c_[i] == "\\" && i + 2 < end && isEscapeLetter(c_[i + 1]) && c_[i + 2] == "(") {
                std::size_t j = parens_[i + 2];
                if (j != none && j < end) {
                    // Text gathered so far has to go out before the group's own pieces, or the
                    // output would lose reading order.
                    flush();
                    Style inner = style;
                    std::string_view letter = c_[i + 1];
                    if (letter == "+")
                        inner.script = RichRun::Script::sup;
                    else if (letter == "-")
                        inner.script = RichRun::Script::sub;
                    else if (letter == "g")
                        inner.greek = true;
                    else if (letter == "b")
                        inner.bold = true;
                    else
                        inner.italic = true;
                    // For "\+(2)" the partner of the bracket at 2 is 4, so the body is the range 3
                    // to 4 and reading resumes at 5.
                    read(i + 3, j, inner, depth + 1);
                    i = j + 1;
                    continue;
                }
            }
            if (groupsAllowed && (c_[i] == "^" || c_[i] == "_") && i + 1 < end && c_[i + 1] == "{") {
                std::size_t j = braces_[i + 1];
                // Bracket kinds are paired separately, so a brace may close beyond this range: in
                // "\+(a^{b)c}" the body ends at 7 but the brace at 5 closes at 9, and "^{" stays
                // literal.
                if (j != none && j < end) {
                    flush();
                    Style inner = style;
                    // The inner script replaces the outer one; nested scripts do not add up.
                    inner.script = c_[i] == "^" ? RichRun::Script::sup : RichRun::Script::sub;
                    read(i + 2, j, inner, depth + 1);
                    i = j + 1;
                    continue;
                }
            }
            // Characters without an entry, such as digits and spaces, fall through and are copied
            // unchanged.
            if (style.greek) {
                const auto& table = greek();
                auto found = table.find(c_[i]);
                if (found != table.end()) {
                    buffer += found->second;
                    ++i;
                    continue;
                }
            }
            buffer += c_[i];
            ++i;
        }
        flush();
    }

private:
    const std::vector<std::string_view>& c_;
    std::vector<std::size_t> parens_;
    std::vector<std::size_t> braces_;
    std::vector<RichRun>& into_;
};

}  // namespace

// The transparent comparison lets the reader look up a string_view without building a string.
const std::map<std::string, std::string, std::less<>>& greek() {
    static const std::map<std::string, std::string, std::less<>> table = [] {
        // Latin key, small Greek letter, capital Greek letter.
        static constexpr const char* rows[][3] = {
            {"a", "\u03b1", "\u0391"}, {"b", "\u03b2", "\u0392"}, {"g", "\u03b3", "\u0393"}, {"d", "\u03b4", "\u0394"},
            {"e", "\u03b5", "\u0395"}, {"z", "\u03b6", "\u0396"}, {"h", "\u03b7", "\u0397"}, {"q", "\u03b8", "\u0398"},
            {"i", "\u03b9", "\u0399"}, {"k", "\u03ba", "\u039a"}, {"l", "\u03bb", "\u039b"}, {"m", "\u03bc", "\u039c"},
            {"n", "\u03bd", "\u039d"}, {"x", "\u03be", "\u039e"}, {"o", "\u03bf", "\u039f"}, {"p", "\u03c0", "\u03a0"},
            {"r", "\u03c1", "\u03a1"}, {"s", "\u03c3", "\u03a3"}, {"t", "\u03c4", "\u03a4"}, {"u", "\u03c5", "\u03a5"},
            {"f", "\u03c6", "\u03a6"}, {"c", "\u03c7", "\u03a7"}, {"y", "\u03c8", "\u03a8"}, {"w", "\u03c9", "\u03a9"},
        };
        std::map<std::string, std::string, std::less<>> made;
        for (const auto& row : rows) {
            std::string small = row[0];
            std::string capital(1, static_cast<char>(small[0] - 'a' + 'A'));
            made.emplace(small, row[1]);
            made.emplace(capital, row[2]);
        }
        return made;
    }();
    return table;
}

void parse(const std::vector<std::string_view>& characters, const Style& style, std::vector<RichRun>& into) {
    Reader(characters, into).read(0, characters.size(), style, 0);
}

// Greek letters are already substituted in the pieces and leave no mark on a run, so "\g(a)b"
// becomes one run, while "a\b(b)\b(c)" becomes "a" and a bold "bc".
std::vector<RichRun> parse(std::string_view text) {
    std::vector<RichRun> pieces;
    parse(UnicodeText::characters(text), Style{}, pieces);
    std::vector<RichRun> runs;
    for (auto& piece : pieces) {
        if (piece.text.empty()) continue;
        if (!runs.empty() && runs.back().script == piece.script && runs.back().bold == piece.bold &&
            runs.back().italic == piece.italic) {
            runs.back().text += piece.text;
        } else {
            runs.push_back(std::move(piece));
        }
    }
    return runs;
}

std::string plain(std::string_view text) {
    std::string out;
    for (const auto& run : parse(text)) out += run.text;
    return out;
}

// Turns "kg m-3" into "kg m\+(-3)" and "m^2" into "m\+(2)". Text that already holds a backslash,
// "^{" or "_{" comes back unchanged, so a second pass over a rewritten label does nothing.
std::string normalizeUnits(std::string_view text) {
    if (text.empty() || text.find('\\') != std::string_view::npos || text.find("^{") != std::string_view::npos ||
        text.find("_{") != std::string_view::npos)
        return std::string(text);

    // The unit may not continue a word; longer units are listed before their one-letter tails; the
    // exponent may not run on into a decimal number. Micro appears as U+00B5 and as U+03BC.
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        // The closing lookahead bars digits as well as the point: otherwise "m10.5" could
        // backtrack to the exponent 1 and still match.
        icu::UnicodeString source = icu::UnicodeString::fromUTF8(
            "(?<![A-Za-z])(mol|cm|mm|nm|\u00b5m|\u03bcm|dm|km|kg|mg|\u00b5g|\u03bcg|mL|ml|min|Hz|kJ|kV|mA|mV|Pa|"
            "m|s|g|K|L|h|J|W|A|V|C|M)\\^?(-?[0-9]+)(?![0-9.])");
        std::unique_ptr<icu::RegexPattern> made(icu::RegexPattern::compile(source, 0, status));
        // A failed compile leaves a null pattern for the rest of the run, and every later call
        // returns its text as it came.
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    // The size limit keeps the cast to int32_t below from overflowing.
    if (!pattern || text.size() > 0x7fffffff) return std::string(text);

    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString input =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The matcher refers to the input string instead of copying it, so input must stay alive and
    // unchanged until the replacement is done.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher->find()) return std::string(text);
    matcher->reset();
    // In the replacement a backslash escapes the next character: "\\" writes one backslash.
    icu::UnicodeString result = matcher->replaceAll(icu::UnicodeString::fromUTF8("$1\\\\+($2)"), status);
    if (U_FAILURE(status)) return std::string(text);
    std::string out;
    result.toUTF8String(out);
    return out;
}

}  // namespace lumetrax::RichText
