// Delimited text with very long lines: a file of one line of numbers gives its first thousand as
// one row, whatever the delimiter; guesses about the file look at a bounded first part of each line
// and agree with the whole line where it is no longer; the first fields of a long line are exactly
// those of the whole split; and cancelled work stops inside a long line instead of finishing it,
// having read no more than a bounded part of it.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/import/CSVColumnReader.hpp"
#include "core/import/CSVFields.hpp"
#include "core/import/CSVParser.hpp"
#include "core/import/JCAMPParser.hpp"
#include "core/model/TaskControl.hpp"
#include "core/model/Uuid.hpp"

namespace csv_long_lines_test {

using namespace lumetrax;
using CSVParser::detail::FieldSplitter;

namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;

// Field k of a long line: k + 0.5, written with the decimal separator given.
std::string number(std::size_t k, char point) {
    std::string text = std::to_string(k) + ".5";
    if (point != '.') text[text.size() - 2] = point;
    return text;
}

// Numbers 0.5, 1.5, ... joined by `separator` until the line holds at least `bytes`.
std::string longLine(std::size_t bytes, const std::string& separator, char point = '.') {
    std::string line;
    for (std::size_t k = 0; line.size() < bytes; ++k) {
        if (k > 0) line += separator;
        line += number(k, point);
    }
    return line;
}

void expectFirstThousand(const Worksheet& sheet, std::size_t rows, const char* what) {
    ASSERT_EQ(sheet.columns.size(), 1000u) << what;
    for (std::size_t j = 0; j < 1000; ++j) {
        const Column& c = sheet.columns[j];
        ASSERT_EQ(c.values.size(), rows) << what << " column " << j;
        for (std::size_t r = 0; r < rows; ++r)
            ASSERT_EQ(c.values[r], std::optional<double>(static_cast<double>(j) + 0.5)) << what << " column " << j;
        EXPECT_EQ(c.role, j == 0 ? ColumnRole::x : ColumnRole::y) << what;
    }
}

std::vector<std::string> strings(const std::vector<std::string_view>& views) {
    return {views.begin(), views.end()};
}

}  // namespace

// Three MiB on one line, in each delimiter; the semicolon and the tab with decimal commas, which
// the guess must find from the first part of the line.
TEST(CSVLongLines, OneLineGivesItsFirstThousandNumbers) {
    struct Case {
        const char* what;
        std::string separator;
        char point;
    };
    const Case cases[] = {{"comma", ",", '.'},
                          {"semicolon", ";", ','},
                          {"tab", "\t", ','},
                          {"spaces", "  ", '.'},
                          {"comma with blanks", " , ", '.'}};
    for (const Case& c : cases) {
        const std::string text = longLine(3 * MiB, c.separator, c.point) + "\n";
        expectFirstThousand(CSVParser::parse(text, "long", ImportOptions{}), 1, c.what);
    }
}

// A line of names longer than the part that guesses look at, above two long numeric lines: the names
// still name the columns, and the two lines are the data.
TEST(CSVLongLines, LongNamesLineAboveLongDataLines) {
    std::string names;
    for (std::size_t k = 0; names.size() < 2 * MiB; ++k) names += (k ? ",Signal " : "Signal ") + std::to_string(k);
    const std::string data = longLine(2 * MiB, ",");
    const Worksheet sheet = CSVParser::parse("# run 7\n" + names + "\n" + data + "\n" + data + "\n", "long", {});
    expectFirstThousand(sheet, 2, "names");
    EXPECT_EQ(sheet.columns[0].longName, "Signal 0");
    EXPECT_EQ(sheet.columns[999].longName, "Signal 999");
    EXPECT_EQ(sheet.notes, "# run 7");
}

// The same file read from disk, through the reader that gives the text back as it is read.
TEST(CSVLongLines, OneLineFileFromDisk) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("lumetrax-long-" + Uuid::random().string() + ".csv");
    std::ofstream(path, std::ios::binary) << longLine(40 * MiB, ",") << "\n";
    const Worksheet sheet = CSVParser::importFile(path, "long", ImportOptions{});
    std::filesystem::remove(path);
    expectFirstThousand(sheet, 1, "from disk");
}

// Where only the first fields are kept, they are exactly the whole split's first ones, as many as it
// has up to that number: trailing empty fields count only when a field that is not empty follows.
TEST(CSVLongLines, FirstFieldsAreThoseOfTheWholeSplit) {
    struct Case {
        std::string line;
        Delimiter delimiter;
    };
    // A separator followed by a combining mark is no separator; "é" and "µ" are above ASCII.
    const std::string marked =
        "\u00e9,\u0301"
        "1,";
    std::string longMarked;
    while (longMarked.size() < 2 * MiB) longMarked += marked;
    std::string longEmptyTail = "1,2,3";
    longEmptyTail += std::string(2 * MiB, ',');
    const Case cases[] = {
        {"1,2,3", Delimiter::comma},
        {"1,,,", Delimiter::comma},
        {"1,,,4", Delimiter::comma},
        {",,,,", Delimiter::comma},
        {"\"a,b\",c,,\"\",d", Delimiter::comma},
        {"1,2,,,,,,,,5,,,", Delimiter::comma},
        {"\"1\";\"\";\"\";\" \";\"2\"", Delimiter::semicolon},
        {"\u00b5;\"x;y\";\u00e9;;", Delimiter::semicolon},
        {" a  b \"\"  c ", Delimiter::whitespace},
        {"a\tb\t\t", Delimiter::tab},
        {marked + marked + marked, Delimiter::comma},
        {longMarked, Delimiter::comma},
        {longEmptyTail, Delimiter::comma},
        {longLine(2 * MiB, ",\"\","), Delimiter::comma},
        {longLine(2 * MiB, " "), Delimiter::whitespace},
    };
    FieldSplitter splitter;
    for (const Case& c : cases) {
        const std::vector<std::string> whole = CSVParser::split(c.line, c.delimiter);
        for (const std::size_t keep : {1, 2, 3, 5, 1000}) {
            const std::vector<std::string> first = strings(splitter.split(c.line, c.delimiter, keep));
            const std::vector<std::string> expected(
                whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(std::min(keep, whole.size())));
            EXPECT_EQ(first, expected) << c.line.substr(0, 40) << " keep " << keep;
        }
    }
    // And the split of a long line whose characters are walked one by one is what a short one gives.
    const std::vector<std::string> fields = CSVParser::split(longMarked, Delimiter::comma);
    ASSERT_EQ(fields.size(), longMarked.size() / marked.size());
    for (const std::string& field : fields) ASSERT_EQ(field, "\u00e9,\u03011");
    EXPECT_EQ(CSVParser::split(marked + marked, Delimiter::comma), (std::vector<std::string>{fields[0], fields[1]}));
}

// Guesses look at the first MiB of a line, cut at a character; a field that the cut runs through is
// left out. A line no longer is looked at whole.
TEST(CSVLongLines, GuessesLookAtAWholeFirstPart) {
    using CSVParser::detail::inspectedPart;
    using CSVParser::detail::maxInspectedBytes;
    const std::string ascii = longLine(2 * MiB, ",");
    EXPECT_EQ(inspectedPart(ascii).size(), maxInspectedBytes);
    const std::string short_ = ascii.substr(0, maxInspectedBytes);
    EXPECT_EQ(inspectedPart(short_).size(), short_.size());
    std::string accented;
    while (accented.size() < 2 * MiB) accented += "\u00e9\u0301";  // é and a combining acute
    const std::string_view part = inspectedPart(accented);
    EXPECT_LE(part.size(), maxInspectedBytes);
    EXPECT_TRUE(CSVParser::detail::isValidUtf8(part));

    FieldSplitter splitter;
    const std::vector<std::string> whole = CSVParser::split(ascii, Delimiter::comma);
    for (const Delimiter delimiter : {Delimiter::comma, Delimiter::whitespace}) {
        const std::string line = delimiter == Delimiter::comma ? ascii : longLine(2 * MiB, " ");
        const std::vector<std::string> inspected = strings(splitter.splitInspected(line, delimiter));
        ASSERT_GT(inspected.size(), 1000u);
        ASSERT_LT(inspected.size(), whole.size());
        for (std::size_t k = 0; k < inspected.size(); ++k) ASSERT_EQ(inspected[k], number(k, '.')) << k;
    }
    // The short lines of a file are split whole.
    EXPECT_EQ(strings(splitter.splitInspected("1,2,,", Delimiter::comma)), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(strings(splitter.splitQuotedInspected("a;\"b;c\"", ';')), (std::vector<std::string>{"a", "b;c"}));
}

// A cancelled import stops inside the guesses, the first data line, and the rest of a long line,
// without walking the line to its end.
TEST(CSVLongLines, CancelledWorkStopsInsideALongLine) {
    const std::string line = longLine(64 * MiB, ",");
    std::string emptyTail = "1,2";
    emptyTail += std::string(64 * MiB, ',');
    TaskControl::State state;
    TaskControl::Scope scope(state);
    ASSERT_TRUE(state.cancel());
    EXPECT_THROW(CSVParser::detectDelimiter({line}), TaskControl::Cancelled);
    EXPECT_THROW(CSVParser::detectDecimalComma({line}, Delimiter::semicolon), TaskControl::Cancelled);
    EXPECT_THROW(CSVParser::parse(line, "long", ImportOptions{}), TaskControl::Cancelled);
    FieldSplitter splitter;
    EXPECT_THROW(splitter.split(emptyTail, Delimiter::comma, 1000), TaskControl::Cancelled);
    EXPECT_THROW(CSVParser::detail::readDataColumns(line, Delimiter::comma, false, 1'000'000), TaskControl::Cancelled);
    // Many lines, read on several threads.
    std::string lines;
    while (lines.size() < 32 * MiB) lines += "1.5,2.5,3.5\n";
    EXPECT_THROW(CSVParser::detail::readDataColumns(lines, Delimiter::comma, false, 100'000'000),
                 TaskControl::Cancelled);
}

namespace {

// A text in a mapping of its own, whose pages the system marks as they are read: after
// clearMarks(), readBytes() is how much of it has been read since, in whole pages
// (/proc/self/clear_refs and the mapping's "Referenced" in /proc/self/smaps). Pages that are
// no longer accessible fence it, so that it never merges with a neighbouring mapping.
class WatchedText {
public:
    explicit WatchedText(const std::string& text) : size_(roundUp(text.size())) {
        void* base = ::mmap(nullptr, size_ + 2 * page(), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) return;
        base_ = static_cast<char*>(base);
        data_ = base_ + page();
        if (::mprotect(data_, size_, PROT_READ | PROT_WRITE) != 0) return;
        ::madvise(data_, size_, MADV_NOHUGEPAGE);  // marked page by page, not by 2 MiB
        std::memcpy(data_, text.data(), text.size());
        text_ = std::string_view(data_, text.size());
    }
    ~WatchedText() {
        if (base_) ::munmap(base_, size_ + 2 * page());
    }
    WatchedText(const WatchedText&) = delete;
    WatchedText& operator=(const WatchedText&) = delete;

    std::string_view text() const { return text_; }

    // False where the system keeps no such marks for this process.
    bool clearMarks() const {
        if (text_.empty()) return false;
        std::ofstream refs("/proc/self/clear_refs");
        refs << "1";
        refs.flush();
        return refs.good() && readBytes().has_value();
    }

    std::optional<std::size_t> readBytes() const {
        char start[32];
        std::snprintf(start, sizeof start, "%lx-", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(data_)));
        std::ifstream smaps("/proc/self/smaps");
        bool inside = false;
        for (std::string line; std::getline(smaps, line);) {
            const bool header =
                !line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ');
            if (header)
                inside = line.rfind(start, 0) == 0;
            else if (inside && line.rfind("Referenced:", 0) == 0)
                return std::stoul(line.substr(11)) * 1024;
        }
        return std::nullopt;
    }

private:
    static std::size_t page() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }
    static std::size_t roundUp(std::size_t n) { return (n + page() - 1) / page() * page(); }

    std::size_t size_;
    char* base_ = nullptr;
    char* data_ = nullptr;
    std::string_view text_;
};

// One pass of the import of a data file over its text: the look for a JCAMP-DX label that comes
// first, the JCAMP-DX reader (for a file named so), and the delimited-text reader.
struct ImportPass {
    const char* name;
    std::function<void(std::string_view)> run;
};

void PrintTo(const ImportPass& pass, std::ostream* out) {
    *out << pass.name;
}

std::string passName(const testing::TestParamInfo<ImportPass>& info) {
    return info.param.name;
}

class CancelledOneLineImport : public testing::TestWithParam<ImportPass> {};

}  // namespace

// Work cancelled before it reaches a text of one long line stops having read at most a few pages
// of it: every pass over the line looks whether the work was cancelled as it goes, instead of
// walking the line to its end first.
TEST_P(CancelledOneLineImport, ReadsLittleOfTheLine) {
    const WatchedText watched(longLine(8 * MiB, ",") + "\n");
    TaskControl::State state;
    TaskControl::Scope scope(state);
    ASSERT_TRUE(state.cancel());
    if (!watched.clearMarks()) GTEST_SKIP() << "the system keeps no read marks of pages here";
    EXPECT_THROW(GetParam().run(watched.text()), TaskControl::Cancelled);
    const std::optional<std::size_t> read = watched.readBytes();
    ASSERT_TRUE(read);
    EXPECT_LE(*read, 256 * 1024u) << "of " << watched.text().size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Passes, CancelledOneLineImport,
    testing::Values(ImportPass{"JCAMPLook", [](std::string_view text) { (void)JCAMPParser::looksLikeJCAMP(text); }},
                    ImportPass{"JCAMPParse", [](std::string_view text) { JCAMPParser::parse(text, "long"); }},
                    ImportPass{"DelimitedText",
                               [](std::string_view text) { CSVParser::parse(text, "long", ImportOptions{}); }}),
    passName);

}  // namespace csv_long_lines_test
