// CSVParser: delimited-text import. Decodes the bytes of a data file into text, splits the text
// into lines and fields, detects the delimiter and the decimal comma, and builds one worksheet
// with column names, units, comments, roles and notes from the lines above the numbers.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/CSVNumber.hpp"
#include "core/model/Coding.hpp"
#include "core/model/Worksheet.hpp"

namespace lumetrax {

class FileText;

// The field separator of one import. `auto_` (stored as "auto") asks for detection.
enum class Delimiter { auto_, comma, tab, semicolon, whitespace };

template <>
struct EnumStrings<Delimiter> {
    static constexpr std::array<std::string_view, 5> names{"auto", "comma", "tab", "semicolon", "whitespace"};
};

struct ImportOptions {
    Delimiter delimiter = Delimiter::auto_;
    // True reads every number with a decimal comma; false asks for detection.
    bool decimalComma = false;

    friend bool operator==(const ImportOptions&, const ImportOptions&) = default;
};

namespace CSVParser {

// The text of a file's bytes, as UTF-8. Never fails: UTF-16 with a byte-order mark, UTF-8,
// Shift-JIS, GB 18030 and Windows-1252 are recognised, and whatever none of them reads becomes
// UTF-8 with U+FFFD for each bad sequence.
std::string decode(std::string_view data);

// The lines of a text (CR LF, CR and LF all end a line), without trailing blank lines. The
// lines are views into `text` and live as long as it does.
std::vector<std::string_view> splitLines(std::string_view text);

// Trims the field and removes one pair of enclosing double quotes.
std::string clean(std::string_view field);

// Splits at `separator` outside double quotes; the quotes themselves are dropped.
std::vector<std::string> splitQuoted(std::string_view line, char separator);

// Splits one line into cleaned fields; a blank line gives no fields. `auto_` splits like
// `whitespace`, at runs of spaces and tabs.
std::vector<std::string> split(std::string_view line, Delimiter delimiter);

// At least one field is a number, and numbers make up at least half of the fields.
bool isNumericRow(const std::vector<std::string>& fields, bool decimalComma);

// Tab, semicolon or comma when that separator gives numeric rows on at least half of the last
// 200 non-blank lines (tried in that order), else whitespace. A line longer than a MiB is judged
// by the whole fields of its first MiB.
Delimiter detectDelimiter(const std::vector<std::string_view>& lines);

// True when the last 100 lines hold a number with a decimal comma and none with a decimal point;
// of a line longer than a MiB, the whole fields of its first MiB.
bool detectDecimalComma(const std::vector<std::string_view>& lines, Delimiter delimiter);

// The most cells one import fills: the sum over the columns of the rows up to each column's last
// number (or last text in a text column). Memory stays in proportion to the cells; a file beyond
// the limit is refused rather than read in part.
inline constexpr std::size_t maxImportCells = 250'000'000;

// The most columns one import reads: the fields of a wider row beyond them are left out.
inline constexpr std::size_t maxColumns = 1000;

// The note of the empty worksheet that refuses a file beyond maxImportCells, and of one for
// which memory ran out.
extern const std::string_view tooManyCellsMessage;
extern const std::string_view outOfMemoryMessage;

// One worksheet from a delimited text; the empty worksheet of that name when no numeric data
// are found. Never fails: a text beyond maxImportCells, or one for which memory runs out, gives
// the empty worksheet with tooManyCellsMessage or outOfMemoryMessage as its notes. With
// `columnsCut`, sets it when a data row had fields beyond maxColumns that are not empty, which
// were left out.
Worksheet parse(std::string_view text, std::string name, ImportOptions options, bool* columnsCut = nullptr);

// parse of a file's text that gives the memory of the data rows back as they are read
// (FileText::release), so that the whole text and the cells made from it are never held at once;
// the file's text is not to be used afterwards. Data that need their text once more (a text
// column) read the file again. Throws FileError (core/model/AtomicFile.hpp) when that read fails.
Worksheet parseFile(FileText& file, std::string name, ImportOptions options, bool* columnsCut = nullptr);

// parseFile of a file read once, and decoded only when it is not UTF-8 already. Throws FileError
// when the file cannot be read.
Worksheet importFile(const std::filesystem::path& path, std::string name, ImportOptions options);

// Splits a column label such as "Wavelength (nm)", "Energy / eV" or "Intensity [a.u.]" into its
// name and unit; a label with no recognisable unit gives an empty unit.
std::pair<std::string, std::string> splitNameAndUnit(std::string_view label);

// Whether a column name denotes error bars ("err", "SD", "stdev", "误差", "xerr" ...).
bool isErrorName(std::string_view name);

}  // namespace CSVParser
}  // namespace lumetrax
