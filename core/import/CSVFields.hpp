// Internal to the delimited-text importer: line walking without a list of lines, the
// allocation-free field splitter behind CSVParser::split and CSVParser::parse, and the
// numeric-row test on its fields.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/import/CSVParser.hpp"
#include "core/model/HugePages.hpp"

namespace lumetrax::CSVParser::detail {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// Walks the lines of a text front to back as splitLines cuts them (CR LF, a lone CR and LF
// each end one line), without keeping them. A text ending in a line end has an empty last line.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text) {}

    // The next line; false after the last one.
    bool next(std::string_view& line);

private:
    std::string_view text_;
    std::size_t start_ = 0;
    std::size_t nextLF_ = 0;  // the next line feed at or after start_, once searched
    bool knowNextLF_ = false;
    bool done_ = false;
};

// The length of the text without its trailing blank lines, and zero when every line is blank:
// the lines of text.substr(0, result) are exactly splitLines(text).
std::size_t endOfLastNonBlankLine(std::string_view text);

// The last lines of the text, in order: at least `lines` of them and at least `nonBlank` that are
// not blank, or all of them. Found from the end, so that a large text costs only the sample.
std::vector<std::string_view> lastLines(std::string_view text, std::size_t lines, std::size_t nonBlank);

// Removes leading and trailing blanks; quick for the usual ASCII ends.
std::string_view trim(std::string_view text);

using lumetrax::adviseHugePages;

// clean(_:) as a view: the cleaned field is always a piece of the field.
std::string_view cleanView(std::string_view field);

// Lines longer than this are looked at only so far where a guess about the file is made from them
// (the delimiter, the decimal comma, the start of the data, the header): a line of a data file is
// far shorter, and a file of one long line costs no more to guess about than an ordinary one.
inline constexpr std::size_t maxInspectedBytes = std::size_t{1} << 20;

// The part of a line that guesses look at: all of it up to maxInspectedBytes, else a part of about
// that length that ends between two ASCII characters (a character boundary), or failing that at a
// code point.
std::string_view inspectedPart(std::string_view line);

// Splits lines into cleaned fields as views. The views of one call stay valid until the next
// call and as long as the line does; reusing one splitter for many lines allocates only while
// its buffers grow. A long line costs only the fields it keeps, and a long line with bytes above
// ASCII is walked without a list of its characters.
class FieldSplitter {
public:
    static constexpr std::size_t allFields = static_cast<std::size_t>(-1);

    // The fields of split(_:_:) and splitQuoted(_:_:), or only the first `keep` of them: then they
    // are exactly split's first fields, as many as it gives up to `keep`, and the walk stops at the
    // first field beyond them that is not empty.
    const std::vector<std::string_view>& split(std::string_view line, Delimiter delimiter,
                                               std::size_t keep = allFields);
    const std::vector<std::string_view>& splitQuoted(std::string_view line, char separator,
                                                     std::size_t keep = allFields);
    // Whether the last split or splitQuoted left out a field beyond the first `keep` that is not
    // empty.
    bool cut() const { return cut_; }

    // The fields of the first maxInspectedBytes of a line, for guesses: the same as split for a line
    // no longer, and for a longer one its whole fields within that part (the field that the part
    // cuts is left out, and so are no trailing empty fields, as the line goes on).
    const std::vector<std::string_view>& splitInspected(std::string_view line, Delimiter delimiter);
    const std::vector<std::string_view>& splitQuotedInspected(std::string_view line, char separator);

    // Calls `visit(field)` for each field split() gives, in order, without keeping them: for
    // lines of any length. The view lives only for the call.
    void forEach(std::string_view line, Delimiter delimiter, const std::function<void(std::string_view)>& visit);

private:
    // Walks the cleaned fields of a line as splitQuoted cuts them, before trailing empty fields
    // are removed, and hands each to `take(field, inScratch)`, which answers whether to go on.
    template <class Take>
    void walkQuoted(std::string_view line, char separator, Take take);
    template <class Take>
    void walkWhitespace(std::string_view trimmed, Take take);
    void splitQuotedInto(std::string_view line, char separator, std::size_t keep, bool lineGoesOn);
    void splitAtWhitespace(std::string_view trimmed, std::size_t keep, bool lineGoesOn);

    std::vector<std::string_view> fields_;
    bool cut_ = false;
    std::vector<std::ptrdiff_t> scratchOffsets_;  // per field: where it starts in scratch_, or -1
    std::string scratch_;           // the fields of a line with quotes, the quotes removed
    std::vector<char> wholeBytes_;  // per byte of a non-ASCII line: an ASCII character on its own
};

bool isNumericRow(const std::vector<std::string_view>& fields, bool decimalComma);

}  // namespace lumetrax::CSVParser::detail
