// ICU-backed implementation of the core's Unicode text services.
#include "core/model/UnicodeText.hpp"

#include <cstdint>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

namespace lumetrax::UnicodeText {

namespace {

// Splits, measures, composes, case-maps and orders UTF-8 text, with ICU supplying the Unicode
// rules. Counting, splitting and composing answer pure ASCII from the bytes alone, and fall back
// to code points or the unchanged text where ICU reports a failure. decodeUtf8 carries the
// hand-written walks: it moves a byte offset over one code point and advances even on malformed
// input. characters() cuts a text into views, on which readingWidth and cutPlaces build. The
// collator and the iterators behind lineBreaks, cutPlaces and characters are kept per thread,
// while characterCount and CharacterCursor make their own.
icu::UnicodeString fromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toStd(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// True for empty text as well. The loop variable is unsigned because a plain char may be signed,
// and bytes from 0x80 up would then compare as negative.
bool isAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

// Blanks are the tab and the space separators, such as the no-break space U+00A0 or the
// ideographic space U+3000. Line ends are not blanks, so trimBlanks leaves them in place.
bool isBlank(char32_t c) {
    if (c == U'\t' || c == U' ') return true;
    if (c < 0x80) return false;
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isWhiteSpace(char32_t c) {
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool isLetter(char32_t c) {
    return u_isalpha(static_cast<UChar32>(c));
}

bool isPunctuation(char32_t c) {
    return u_ispunct(static_cast<UChar32>(c));
}

// Only the East Asian width classes wide and fullwidth count; characters of ambiguous width are
// taken as narrow.
bool isWide(char32_t c) {
    if (c < 0x80) return false;
    const auto width = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH;
}

// Beyond ASCII this takes in more than decimal digits: superscript two and the fraction one half
// have a numeric type too.
bool isNumeric(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Requires at < text.size(). Returns the code point that starts there and moves `at` past it;
// malformed input gives U+FFFD and still advances by at least one byte, which is what lets the
// callers' loops end.
char32_t decodeUtf8(std::string_view text, std::size_t& at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    // The number of continuation bytes that the lead byte announces. C0 and C1 could only begin
    // overlong forms and F5 upwards only values above 10FFFF, so they are refused here together
    // with stray continuation bytes.
    int extra = lead >= 0xC2 && lead <= 0xDF   ? 1
                : lead >= 0xE0 && lead <= 0xEF ? 2
                : lead >= 0xF0 && lead <= 0xF4 ? 3
                                               : -1;
    // A sequence cut off by the end of the text gives up only its lead byte; the bytes left over
    // are then decoded on their own.
    if (extra < 0 || at + extra >= text.size()) {
        ++at;
        return 0xFFFD;
    }
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes. For C2 B5 that leaves 2, and (2 << 6) | 0x35 is U+00B5.
    char32_t c = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char next = byte(at + k);
        if ((next & 0xC0) != 0x80) {
            // Stops at the byte that broke the sequence without consuming it, since it may begin a
            // valid character: in E2 41 the first call yields U+FFFD and the next one 'A'.
            at += k;
            return 0xFFFD;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // Two-byte forms need no check here, as the smallest accepted lead, C2, already gives 0x80.
    bool overlong = (extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF));
    bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    at += extra + 1;
    return overlong || surrogate ? 0xFFFD : c;
}

// The inverse of decodeUtf8 for valid code points: the length follows from the value, and each
// continuation byte carries six bits. U+00B5 becomes C2 B5.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::u32string toUtf32(std::string_view text) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is an upper bound and the string
    // does not grow again.
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) out.push_back(decodeUtf8(text, at));
    return out;
}

std::string toUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) appendUtf8(out, c);
    return out;
}

std::string_view trimBlanks(std::string_view text) {
    // Leading blanks.
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t at = begin;
        if (!isBlank(decodeUtf8(text, at))) break;
        begin = at;
    }
    // Trailing blanks: step back to the start of each code point.
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
        std::size_t at = start;
        char32_t c = decodeUtf8(text, at);
        // The decoded character must end exactly at `end`. Otherwise the bytes stepped over are
        // not one whole character, and trimming stops rather than cut into them.
        if (at != end || !isBlank(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

// Counts grapheme clusters, so a letter with a combining accent is one. If ICU cannot make an
// iterator, code points are counted instead.
std::size_t characterCount(std::string_view text) {
    if (isAscii(text)) {
        // CR LF is one grapheme cluster.
        std::size_t n = text.size();
        for (std::size_t i = 1; i < text.size(); ++i)
            if (text[i - 1] == '\r' && text[i] == '\n') --n;
        return n;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return toUtf32(text).size();
    icu::UnicodeString s = fromUtf8(text);
    it->setText(s);
    std::size_t count = 0;
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++count;
    return count;
}

// The width in columns, with two for a wide character and one for any other. The first code point
// of each cluster decides, so combining marks add nothing: two CJK ideographs, a space and "T"
// give 2 + 2 + 1 + 1 = 6.
std::size_t readingWidth(std::string_view text) {
    if (isAscii(text)) return characterCount(text);
    std::size_t width = 0;
    for (std::string_view c : characters(text)) {
        std::size_t at = 0;
        width += isWide(decodeUtf8(c, at)) ? 2 : 1;
    }
    return width;
}

struct CharacterCursor::Iteration {
    std::unique_ptr<icu::BreakIterator> iterator;
    UText* text = nullptr;
    ~Iteration() {
        // The iterator keeps its own shallow copy of the text: it goes first.
        iterator.reset();
        if (text) utext_close(text);
    }
};

// Neither the view nor the UText copies the bytes, so they must outlive the cursor. iteration_ is
// set only once every ICU step has succeeded; while it is null, next() walks the bytes itself. The
// size limit exists because ICU reports boundaries as int32_t.
CharacterCursor::CharacterCursor(std::string_view text) : text_(text) {
    // An iterator of its own: characters() may be called while the cursor walks.
    if (isAscii(text) || text.size() >= 0x7fffffff) return;
    UErrorCode status = U_ZERO_ERROR;
    auto iteration = std::make_unique<Iteration>();
    iteration->iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !iteration->iterator) return;
    iteration->text = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status) || !iteration->text) return;
    iteration->iterator->setText(iteration->text, status);
    if (U_FAILURE(status)) return;
    iteration->iterator->first();
    iteration_ = std::move(iteration);
}

CharacterCursor::~CharacterCursor() = default;

// Moves over one character and sets `end` to the byte offset behind it; at the end of the text it
// returns false and leaves `end` untouched. Without an iterator, CR LF still counts as one
// character and anything beyond ASCII goes by code points.
bool CharacterCursor::next(std::size_t& end) {
    if (at_ >= text_.size()) return false;
    if (iteration_) {
        const int32_t boundary = iteration_->iterator->next();
        at_ = boundary == icu::BreakIterator::DONE ? text_.size() : static_cast<std::size_t>(boundary);
    } else if (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') {
        at_ += 2;
    } else if (static_cast<unsigned char>(text_[at_]) < 0x80) {
        ++at_;
    } else {
        decodeUtf8(text_, at_);
    }
    end = at_;
    return true;
}

namespace {

// A break iterator of the kind `make` makes, one per thread, made on first use (making one is
// costly); none where ICU has none.
template <typename Make>
icu::BreakIterator* threadIterator(Make make) {
    // Each lambda passed in has its own type and so its own instance of this template, which keeps
    // the line, word and character iterators apart. A failed attempt is remembered as null and not
    // repeated on that thread.
    thread_local std::unique_ptr<icu::BreakIterator> it = [&] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(make(status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return it.get();
}

// The boundaries after the first that the iterator finds in UTF-8 text, as byte offsets, each
// passed in order to `visit`; false, visiting none, where ICU cannot take the text. Iterating over
// the UTF-8 bytes themselves keeps the boundaries as byte offsets.
template <typename Visit>
bool eachBoundary(icu::BreakIterator* it, std::string_view text, Visit visit) {
    if (!it || text.size() >= 0x7fffffff) return false;
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (utext) it->setText(utext, status);
    if (!utext || U_FAILURE(status)) {
        if (utext) utext_close(utext);
        return false;
    }
    it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; end = it->next())
        visit(static_cast<std::size_t>(end));
    // The iterator keeps its own shallow copy of the text; leave it pointing at nothing of ours.
    UText* none = utext_openUTF8(nullptr, "", 0, &status);
    it->setText(none, status);
    utext_close(none);
    utext_close(utext);
    return true;
}

}  // namespace

// Byte offsets at which a line may end, in rising order; the last is the text's size, and empty
// text has none. In the fallback a run of blanks stays with the line before it: "a  b" gives 3 and
// 4.
std::vector<std::size_t> lineBreaks(std::string_view text) {
    std::vector<std::size_t> out;
    if (text.empty()) return out;
    icu::BreakIterator* lines = threadIterator(
        [](UErrorCode& status) { return icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status); });
    if (!eachBoundary(lines, text, [&](std::size_t end) { out.push_back(end); })) {
        // Without ICU's rules a line may still end after each blank.
        for (std::size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == ' ' && text[i + 1] != ' ') out.push_back(i + 1);
    }
    if (out.empty() || out.back() != text.size()) out.push_back(text.size());
    return out;
}

// Byte offsets at which the text may be cut: the end of each character, except those inside a word
// of a script written without blanks. With character ends 3, 6, 9 and 15 in such a script and word
// ends 9 and 15, only 9 and 15 remain.
std::vector<std::size_t> cutPlaces(std::string_view text) {
    std::vector<std::size_t> out;
    std::size_t at = 0;
    for (std::string_view c : characters(text)) out.push_back(at += c.size());
    if (isAscii(text)) return out;
    // Scripts whose words stand without blanks between them are those Unicode line breaking sets
    // by their context (class SA); ICU finds their words by dictionary.
    auto complex = [](char32_t c) { return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_LINE_BREAK) == U_LB_COMPLEX_CONTEXT; };
    // Both flag lists are indexed by byte offset, with one entry more than there are bytes because
    // the end of the text is a boundary too.
    std::vector<bool> inside(text.size() + 1, false);  // a cut here falls between two such characters
    bool any = false;
    for (std::size_t i = 0, before = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t c = decodeUtf8(text, i);
        if (start > 0 && complex(c)) {
            // Decodes the previous character again from a copy of its offset, because decodeUtf8
            // moves the offset it is given.
            std::size_t j = before;
            if (complex(decodeUtf8(text, j))) inside[start] = any = true;
        }
        before = start;
    }
    if (!any) return out;
    std::vector<bool> word(text.size() + 1, false);
    icu::BreakIterator* words = threadIterator(
        [](UErrorCode& status) { return icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status); });
    // Without word boundaries the character ends stand as they are.
    if (!eachBoundary(words, text, [&](std::size_t end) { word[end] = true; })) return out;
    std::erase_if(out, [&](std::size_t end) { return end < text.size() && inside[end] && !word[end]; });
    return out;
}

// The pieces are views into the given text, valid only as long as its bytes, and follow one
// another without gaps, so that joined they give the text again. Where ICU cannot serve, each code
// point is a piece.
std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> out;
    if (isAscii(text)) {
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            // CR LF is kept together, as in characterCount, so both agree on ASCII text.
            std::size_t length = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            out.push_back(text.substr(i, length));
            i += length - 1;
        }
        return out;
    }
    icu::BreakIterator* characters = threadIterator(
        [](UErrorCode& status) { return icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status); });
    std::size_t start = 0;
    if (!eachBoundary(characters, text, [&](std::size_t end) {
            out.push_back(text.substr(start, end - start));
            start = end;
        })) {
        for (std::size_t at = 0; at < text.size();) {
            start = at;
            decodeUtf8(text, at);
            out.push_back(text.substr(start, at - start));
        }
    }
    return out;
}

std::string nfc(std::string_view text) {
    // ASCII is its own composed form; names are nearly always ASCII and are composed often.
    if (isAscii(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance; it must not be deleted.
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    icu::UnicodeString result = normalizer->normalize(fromUtf8(text), status);
    if (U_FAILURE(status)) return std::string(text);
    return toStd(result);
}

// Equal when the composed forms match: "e" followed by U+0301 equals the single U+00E9. Two
// different ASCII texts cannot be equal, as composing leaves both unchanged.
bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (isAscii(a) && isAscii(b)) return false;
    return nfc(a) == nfc(b);
}

// The root locale keeps the result independent of the user's language: "I" becomes "i" even on a
// Turkish system.
std::string lowercased(std::string_view text) {
    icu::UnicodeString s = fromUtf8(text);
    s.toLower(icu::Locale::getRoot());
    return toStd(s);
}

// The result may be longer than the input, since full case mapping turns a sharp s into "SS".
std::string uppercased(std::string_view text) {
    icu::UnicodeString s = fromUtf8(text);
    s.toUpper(icu::Locale::getRoot());
    return toStd(s);
}

namespace {

// A collator is costly to make; one per thread, made on first use. None when ICU has no data.
icu::Collator* naturalCollator() {
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
        // Secondary strength tells accents apart but not case. With numeric collation digits
        // compare by value, so "run 2" comes before "run 10".
        c->setStrength(icu::Collator::SECONDARY);
        c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return c;
    }();
    return collator.get();
}

}  // namespace

// Returns -1, 0 or 1. Zero does not mean identical bytes: "Run" and "run" compare equal. Without a
// collator the order is that of the bytes.
int naturalCompare(std::string_view a, std::string_view b) {
    icu::Collator* collator = naturalCollator();
    if (!collator) return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                               icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

// Comparing two such keys as bytes gives the collator's order without collating again for each
// comparison. Without a collator the text is its own key, which matches the fallback of
// naturalCompare.
std::string naturalSortKey(std::string_view text) {
    icu::Collator* collator = naturalCollator();
    if (!collator) return std::string(text);
    const icu::UnicodeString s = fromUtf8(text);
    // Most keys fit the buffer, and without their closing zero byte many fit a short string's own
    // storage: sorting many of them then reads no memory elsewhere. Keys hold no other zero byte.
    std::uint8_t buffer[256];
    // ICU returns the full length needed, closing zero included, even when the buffer is too
    // small. A key of 300 bytes is therefore made again below in a string of 300, and 299 remain
    // once the zero is dropped.
    const std::int32_t length = collator->getSortKey(s, buffer, sizeof buffer);
    if (length <= 0) return std::string();
    if (length <= static_cast<std::int32_t>(sizeof buffer))
        return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length) - 1);
    std::string key(static_cast<std::size_t>(length), '\0');
    collator->getSortKey(s, reinterpret_cast<std::uint8_t*>(key.data()), length);
    key.pop_back();
    return key;
}

}  // namespace lumetrax::UnicodeText
