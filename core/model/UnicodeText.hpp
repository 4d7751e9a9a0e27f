// Unicode text services of the core, on ICU: blanks and trimming, user-perceived character
// counts, canonical equivalence, case mapping and the natural ("file browser") order of names.
// Texts are UTF-8 throughout the core.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumetrax::UnicodeText {

// A blank is the tab or a character of the space-separator category (Zs); never a line break.
bool isBlank(char32_t c);
// Unicode White_Space property (blanks, line breaks and the other separators).
bool isWhiteSpace(char32_t c);
bool isLetter(char32_t c);
// Punctuation of any script: marks, brackets, dashes, quotation marks.
bool isPunctuation(char32_t c);
// Set wide or full-width in East Asian text (Chinese, Japanese and Korean characters and marks).
bool isWide(char32_t c);
// Has a Unicode numeric type: decimal digits of every script, and also "²", "½" and the like.
bool isNumeric(char32_t c);

// Removes leading and trailing blanks.
std::string_view trimBlanks(std::string_view text);

// Counts user-perceived characters (extended grapheme clusters).
std::size_t characterCount(std::string_view text);
// The user-perceived characters of the text, in order, as views into it. Invalid UTF-8 bytes
// stay in place and form characters of their own.
std::vector<std::string_view> characters(std::string_view text);
// Where the text may be cut short (an ellipsis set after it): the byte offsets just after each
// user-perceived character, in order, the text's length last; within a word of a script written
// without blanks between its words (Thai, Lao, Khmer, Myanmar) only where ICU's word breaking
// ends a word, so that no syllable is cut in two.
std::vector<std::size_t> cutPlaces(std::string_view text);
// How many letters the text reads as, a character that East Asian text sets wide or full-width
// (Chinese, Japanese, Korean) counting two and every other character one.
std::size_t readingWidth(std::string_view text);

// The user-perceived characters of a text one after the other, as characters() gives them,
// without a list of them: for a text so long that the list would cost many times the text.
class CharacterCursor {
public:
    explicit CharacterCursor(std::string_view text);
    ~CharacterCursor();
    CharacterCursor(const CharacterCursor&) = delete;
    CharacterCursor& operator=(const CharacterCursor&) = delete;

    // The end (a byte offset) of the next character; false after the last one.
    bool next(std::size_t& end);

private:
    struct Iteration;
    std::string_view text_;
    std::size_t at_ = 0;
    std::unique_ptr<Iteration> iteration_;  // none: code points of their own (no ICU iterator)
};

// Where a line of the text may end, as Unicode line breaking finds it: the byte offsets just
// after each piece that may stand at a line's end (a word with the blanks after it; a single
// Chinese or Japanese character), in order, the text's length last; empty for an empty text.
std::vector<std::size_t> lineBreaks(std::string_view text);

// Canonical composition (NFC); invalid UTF-8 is replaced by U+FFFD.
std::string nfc(std::string_view text);
// Exact, case-sensitive, canonically equivalent texts being equal.
bool canonicallyEqual(std::string_view a, std::string_view b);

std::string lowercased(std::string_view text);

// The number of code points in UTF-8 text (bytes that do not continue a sequence).
inline std::size_t codePointCount(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}
std::string uppercased(std::string_view text);

// The order a file browser shows names in: case-insensitive, digit runs compared by value.
// Negative, zero or positive like strcmp.
int naturalCompare(std::string_view a, std::string_view b);
// Bytes whose plain comparison gives the order of naturalCompare, equal exactly when it gives 0:
// sorting many texts computes each key once instead of collating at every comparison.
std::string naturalSortKey(std::string_view text);

// Code points of UTF-8 text (invalid bytes become U+FFFD) and back.
std::u32string toUtf32(std::string_view text);
std::string toUtf8(std::u32string_view text);
void appendUtf8(std::string& out, char32_t c);

// Decodes one code point at `at` and advances it; U+FFFD for an invalid sequence.
char32_t decodeUtf8(std::string_view text, std::size_t& at);

}  // namespace lumetrax::UnicodeText
