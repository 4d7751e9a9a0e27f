// Internal to the delimited-text importer: line walking without a list of lines, the
// allocation-free field splitter behind CSVParser::split and CSVParser::parse, and the
// numeric-row test on its fields.
#pragma once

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

// Splits lines into cleaned fields as views. The views of one call stay valid until the next
// call and as long as the line does; reusing one splitter for many lines allocates only while
// its buffers grow.
class FieldSplitter {
public:
    const std::vector<std::string_view>& split(std::string_view line, Delimiter delimiter);
    const std::vector<std::string_view>& splitQuoted(std::string_view line, char separator);

private:
    void splitAtWhitespace(std::string_view line);

    std::vector<std::string_view> fields_;
    std::string scratch_;           // the fields of a line with quotes, the quotes removed
    std::vector<char> wholeBytes_;  // per byte of a non-ASCII line: an ASCII character on its own
};

bool isNumericRow(const std::vector<std::string_view>& fields, bool decimalComma);

}  // namespace lumetrax::CSVParser::detail
