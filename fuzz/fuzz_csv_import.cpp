// Arbitrary bytes through the delimited-text importer: decoding, then the worksheet builder with
// detection and with each fixed delimiter. Never crash, never lose the 1000-column cap, always
// give valid UTF-8 text; the column reader under a small cell limit either refuses or stays
// within it; a line's first fields, kept alone, are those of its whole split.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/import/CSVColumnReader.hpp"
#include "core/import/CSVFields.hpp"
#include "core/import/CSVParser.hpp"
#include "core/model/UnicodeText.hpp"

using namespace lumetrax;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string text = CSVParser::decode(bytes);
    // Well-formed UTF-8 survives the round trip through code points unchanged.
    if (UnicodeText::toUtf8(UnicodeText::toUtf32(text)) != text) std::abort();

    // The first byte picks the options, so that every delimiter is exercised.
    static constexpr Delimiter delimiters[] = {Delimiter::auto_, Delimiter::comma, Delimiter::tab, Delimiter::semicolon,
                                               Delimiter::whitespace};
    unsigned char pick = size > 0 ? data[0] : 0;
    ImportOptions options{delimiters[pick % 5], (pick & 0x80) != 0};
    Worksheet sheet = CSVParser::parse(text, "fuzz", options);
    if (sheet.columns.empty() || sheet.columns.size() > 1000) std::abort();
    if (sheet.name != "fuzz") std::abort();
    for (const auto& column : sheet.columns) {
        if (!column.values.empty() && !column.values.back()) std::abort();
        if (column.texts && !column.texts->empty() && !column.texts->back()) std::abort();
    }

    // The same text as data rows under a limit of 64 cells.
    Delimiter fixed = options.delimiter == Delimiter::auto_ ? Delimiter::whitespace : options.delimiter;
    auto read = CSVParser::detail::readDataColumns(text, fixed, options.decimalComma, 64);
    std::size_t cells = 0;
    for (const auto& column : read.columns) {
        // The read cells are stored doubles: an empty cell is the coding's own NaN, not a zero.
        if (!column.values.empty() && Cells::Coding::isEmpty(column.values.back())) std::abort();
        cells += column.isText() ? column.extent : column.values.size();
    }
    if (read.tooManyCells ? !read.columns.empty() : cells > 64 || read.columns.size() > 1000) std::abort();

    // The first fields of a line, where only they are kept, are the whole split's first ones.
    CSVParser::detail::FieldSplitter splitter;
    const std::size_t keep = 1 + pick % 7;
    for (std::string_view line : CSVParser::splitLines(text)) {
        const std::vector<std::string> whole = CSVParser::split(line, fixed);
        const auto& first = splitter.split(line, fixed, keep);
        if (first.size() != std::min(keep, whole.size())) std::abort();
        for (std::size_t k = 0; k < first.size(); ++k)
            if (first[k] != whole[k]) std::abort();
    }
    return 0;
}
