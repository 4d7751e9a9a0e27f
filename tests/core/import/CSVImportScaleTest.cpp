// The delimited-text importer at scale: memory in proportion to the cells a file holds, the
// refusal beyond the cell limit, one-pass decoding, files read from disk, and large texts read in
// pieces on several threads giving exactly what reading line by line gives.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/import/CSVColumnReader.hpp"
#include "core/import/CSVFields.hpp"
#include "core/import/CSVParser.hpp"
#include "core/import/FileText.hpp"
#include "core/model/AtomicFile.hpp"

namespace csv_import_scale_test {

using namespace lumetrax;
using Values = std::vector<std::optional<double>>;
using namespace std::string_literals;

namespace {

std::size_t procStatusKiB(const char* key) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    std::size_t value = 0;
    const std::size_t keyLength = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, keyLength) == 0) value = std::strtoull(line + keyLength, nullptr, 10);
    std::fclose(f);
    return value;
}

// Resident KiB of the file pages of the program and its shared libraries: code, read-only data,
// symbol tables.
std::size_t programPagesKiB() {
    char exe[4096];
    const ssize_t exeLength = readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::string_view program(exe, exeLength > 0 ? static_cast<std::size_t>(exeLength) : 0);
    std::FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) return 0;
    char line[4352];
    bool counting = false;
    std::size_t total = 0;
    while (std::fgets(line, sizeof line, f)) {
        // A mapping's first line starts with its address, in lower-case hexadecimal; its fields
        // ("Rss:", ...) follow, each starting with a capital.
        if (std::isxdigit(static_cast<unsigned char>(line[0])) && !std::isupper(static_cast<unsigned char>(line[0]))) {
            const char* slash = std::strchr(line, '/');
            std::string_view path = slash ? std::string_view(slash) : std::string_view();
            if (path.ends_with('\n')) path.remove_suffix(1);
            counting = !path.empty() && (path == program || path.ends_with(".so") || path.find(".so.") != path.npos);
        } else if (counting && std::strncmp(line, "Rss:", 4) == 0) {
            total += std::strtoull(line + 4, nullptr, 10);
        }
    }
    std::fclose(f);
    return total;
}

// The peak resident memory `work` adds, in bytes, measured in a child process so that nothing
// the test program already holds or frees later counts. The peak is reset before the work starts.
// Only memory the work takes counts, not the pages of code and symbol tables it runs through: the
// kernel does not copy a file mapping's page tables into a forked child, so the child maps every
// page of the program and its libraries afresh as it touches it (with its neighbours), and the
// dynamic linker reads symbol tables on each function's first call. How much that adds depends
// on how the code is laid out and on what the page cache holds: 4 to 6 MB in the sanitizer build,
// a megabyte more where the core is compiled in batches, against 11 MB that decoding 8 MB takes.
// Those pages stay resident until the end, so what they grew by is taken off the peak.
std::size_t peakMemoryOf(const std::function<void()>& work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return static_cast<std::size_t>(-1);
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const std::size_t programBefore = programPagesKiB();
        if (std::FILE* reset = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", reset);
            std::fclose(reset);
        }
        const std::size_t before = procStatusKiB("VmRSS:");
        work();
        const std::size_t peak = procStatusKiB("VmHWM:");
        const std::size_t programAfter = programPagesKiB();
        const std::size_t program = programAfter > programBefore ? programAfter - programBefore : 0;
        std::size_t added = peak > before + program ? (peak - before - program) * 1024 : 0;
        ssize_t written = write(pipeEnds[1], &added, sizeof added);
        _exit(written == sizeof added ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::size_t added = static_cast<std::size_t>(-1);
    if (read(pipeEnds[0], &added, sizeof added) != sizeof added) added = static_cast<std::size_t>(-1);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return added;
}

constexpr std::size_t MB = std::size_t{1} << 20;

std::string wideRow(std::size_t fields) {
    std::string row;
    for (std::size_t j = 0; j < fields; ++j) row += (j ? "," : "") + std::to_string(j + 1);
    return row + "\n";
}

// `rows` lines of one short number, with a row of `wideFields` numbers as line `wideAt`.
std::string shortRowsWithOneWideRow(std::size_t rows, std::size_t wideAt, std::size_t wideFields) {
    std::string text;
    text.reserve(rows * 2 + wideFields * 5);
    for (std::size_t r = 0; r < rows; ++r) text += r == wideAt ? wideRow(wideFields) : std::string("7\n");
    return text;
}

std::size_t cellsOf(const Worksheet& sheet) {
    std::size_t cells = 0;
    for (const auto& c : sheet.columns) cells += c.values.size() + (c.texts ? c.texts->size() : 0);
    return cells;
}

}  // namespace

// ---- memory and the cell limit ---------------------------------------------------------------

struct SparseCase {
    const char* what;
    std::size_t rows, wideAt;
    bool refused;
    std::size_t maxPeakMB;  // the import before this bound asked for rows x 1000 x 16 bytes
};

class CSVImportSparse : public ::testing::TestWithParam<SparseCase> {};

TEST_P(CSVImportSparse, CostsItsCellsOrIsRefused) {
    const SparseCase& c = GetParam();
    const std::string text = shortRowsWithOneWideRow(c.rows, c.wideAt, 1000);
    Worksheet sheet = CSVParser::parse(text, "Sheet", {Delimiter::comma, false});
    if (c.refused) {
        EXPECT_TRUE(sheet.isEmpty()) << c.what;
        EXPECT_EQ(sheet.notes, CSVParser::tooManyCellsMessage) << c.what;
        EXPECT_NE(sheet.notes.find("Too many cells"), std::string::npos);
    } else {
        ASSERT_EQ(sheet.columns.size(), 1000u) << c.what;
        EXPECT_EQ(sheet.columns[0].values.size(), c.rows) << c.what;
        EXPECT_EQ(sheet.columns[999].values.size(), c.wideAt + 1) << c.what;
        EXPECT_EQ(sheet.columns[999].values.back(), 1000.0) << c.what;
        EXPECT_TRUE(sheet.notes.empty()) << c.what;
    }
    std::size_t peak = peakMemoryOf([&] {
        Worksheet again = CSVParser::parse(text, "Sheet", {Delimiter::comma, false});
        if (again.columns.empty()) std::abort();
    });
    EXPECT_LT(peak, c.maxPeakMB * MB) << c.what << ": " << peak / MB << " MB";
}

INSTANTIATE_TEST_SUITE_P(Cases, CSVImportSparse,
                         ::testing::Values(
                             // 42 KB; before, 336 MB.
                             SparseCase{"42 KB, wide row second", 21'000, 1, false, 24},
                             // The first data row names the columns read straight into their cells: a wide one
                             // among short rows must not reserve 1000 full columns (336 MB).
                             SparseCase{"42 KB, wide row first", 21'000, 0, false, 24},
                             // 2 MB; before, a request for 16 GB and std::bad_alloc.
                             SparseCase{"2 MB, wide row second", 1'000'000, 1, false, 80},
                             // A worksheet of 1000 columns of 10^6 rows each: beyond the limit, refused before any
                             // cell is allocated.
                             SparseCase{"2 MB, wide row last", 1'000'000, 999'999, true, 64},
                             SparseCase{"2 MB, wide row in the middle", 1'000'000, 500'000, true, 64}));

TEST(CSVImportLimit, RefusedJustAboveTheLimit) {
    // Three columns of 4 rows: 12 cells. A blank-padded column ends at its last number.
    const std::string data = "1,2,3\n4,5,6\n7,8,9\n10,11,12\n";
    for (std::size_t limit : {std::size_t{12}, std::size_t{11}, std::size_t{100}}) {
        auto read = CSVParser::detail::readDataColumns(data, Delimiter::comma, false, limit);
        EXPECT_EQ(read.tooManyCells, limit < 12) << limit;
        EXPECT_EQ(read.columns.size(), limit < 12 ? 0u : 3u) << limit;
    }
    // Text cells count up to the last non-empty text.
    const std::string texts = "1,a\n2,b\n3,\n4,\n";
    EXPECT_FALSE(CSVParser::detail::readDataColumns(texts, Delimiter::comma, false, 6).tooManyCells);
    EXPECT_TRUE(CSVParser::detail::readDataColumns(texts, Delimiter::comma, false, 5).tooManyCells);
}

// The whole import of a numeric file costs at most twice the file besides the worksheet.
TEST(CSVImportMemory, NumericFileAtMostTwiceTheFilePlusTheWorksheet) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1000, 1000);
    std::string text = "t;a;b;c\n";
    char field[32];
    for (int r = 0; r < 400'000; ++r) {
        for (int c = 0; c < 4; ++c) {
            std::snprintf(field, sizeof field, "%s%.4f", c ? ";" : "", c ? u(rng) : r * 0.01);
            for (char* p = field; *p; ++p)
                if (*p == '.') *p = ',';
            text += field;
        }
        text += '\n';
    }
    Worksheet sheet = CSVParser::parse(text, "Sheet", {Delimiter::auto_, false});
    ASSERT_EQ(sheet.columns.size(), 4u);
    ASSERT_EQ(cellsOf(sheet), 1'600'000u);
    const std::size_t worksheet = cellsOf(sheet) * sizeof(Cells::Stored);
    std::size_t peak = peakMemoryOf([&] {
        Worksheet again = CSVParser::parse(text, "Sheet", {Delimiter::auto_, false});
        if (again.columns.size() != 4) std::abort();
    });
    EXPECT_LT(peak, 2 * text.size() + worksheet) << peak / MB << " MB for a " << text.size() / MB << " MB file";
}

// A file of one long line costs at most three times the file, whatever holds the line: plain
// numbers (read as they are walked), or quoted numbers and texts with bytes above ASCII (split
// field by field and character by character). It was ten times the file and more.
TEST(CSVImportMemory, OneLongLineAtMostThreeTimesTheFile) {
    for (const bool quoted : {false, true}) {
        std::string line;
        for (std::size_t k = 0; line.size() < 40 * MB; ++k)
            line += (k ? "," : "") + (!quoted ? std::to_string(k) + ".5"
                                      : k % 2 ? std::string("\"\u00b5V\"")
                                              : "\"" + std::to_string(k) + ".5\"");
        const auto path = std::filesystem::temp_directory_path() /
                          ("lumetrax-csv-" + std::to_string(getpid()) + (quoted ? "-quoted" : "-plain") + ".csv");
        std::ofstream(path, std::ios::binary) << line << "\n";
        const std::size_t bytes = line.size() + 1;
        line = std::string();
        std::size_t peak = peakMemoryOf([&] {
            Worksheet sheet = CSVParser::importFile(path, "Sheet", {Delimiter::auto_, false});
            if (sheet.columns.size() != 1000) std::abort();
        });
        std::filesystem::remove(path);
        EXPECT_LT(peak, 3 * bytes) << peak / MB << " MB for a " << bytes / MB << " MB line, quoted " << quoted;
    }
}

// Decoding Windows-1252 fills one string: about the text itself (below twice the file, sanitizer
// overhead included), where it was five times the file.
TEST(CSVImportMemory, DecodingCostsAboutTheText) {
    std::string bytes;
    while (bytes.size() < 8 * MB)
        bytes +=
            "Temp\xE9rature (\xB0"
            "C);12,5;\xB5mol\n";
    std::size_t peak = peakMemoryOf([&] {
        std::string text = CSVParser::decode(bytes);
        if (text.size() <= bytes.size()) std::abort();
    });
    EXPECT_LT(peak, 2 * bytes.size()) << peak / MB << " MB for " << bytes.size() / MB << " MB";
}

// ---- files from disk ---------------------------------------------------------------------------

class CSVImportFromDisk : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("lumetrax-csv-" + std::to_string(getpid()) + "-" + name);
        std::ofstream(path, std::ios::binary) << bytes;
        written_.push_back(path);
        return path;
    }
    ~CSVImportFromDisk() override {
        for (const auto& path : written_) std::filesystem::remove(path);
    }

private:
    std::vector<std::filesystem::path> written_;
};

TEST_F(CSVImportFromDisk, GivesWhatParsingTheDecodedTextGives) {
    const std::vector<std::string> files = {
        "\xEF\xBB\xBFx;y\n1,5;2\n2,5;3\n",  // UTF-8 with a mark
        "Temp\xE9rature (\xB0"
        "C),Intensit\xE9\n1,2\n3,4\n",  // Windows-1252
        "\x83X\x83"
        "e\x83"
        "b\x83v,\x93"
        "d\x97\xAC\n1,0.5\n2,0.7\n",  // Shift-JIS
        std::string("\xFF\xFE"
                    "a\0,\0b\0\n\0"
                    "1\0,\0"
                    "2\0",
                    16),  // UTF-16 with a mark
        "no numbers here\n",
        "",
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        auto path = write(std::to_string(i) + ".csv", files[i]);
        Worksheet fromDisk = CSVParser::importFile(path, "F", {Delimiter::auto_, false});
        Worksheet fromText = CSVParser::parse(CSVParser::decode(files[i]), "F", {Delimiter::auto_, false});
        ASSERT_EQ(fromDisk.columns.size(), fromText.columns.size()) << i;
        EXPECT_EQ(fromDisk.notes, fromText.notes) << i;
        for (std::size_t j = 0; j < fromDisk.columns.size(); ++j) {
            EXPECT_EQ(fromDisk.columns[j].longName, fromText.columns[j].longName) << i;
            EXPECT_EQ(fromDisk.columns[j].values.vector(), fromText.columns[j].values.vector()) << i;
        }
    }
    Worksheet shiftJIS = CSVParser::importFile(write("sjis.csv", files[2]), "F", {Delimiter::auto_, false});
    ASSERT_EQ(shiftJIS.columns.size(), 2u);
    EXPECT_EQ(shiftJIS.columns[0].longName, "\u30b9\u30c6\u30c3\u30d7");
    EXPECT_EQ(shiftJIS.columns[1].longName, "\u96fb\u6d41");
}

// A large file gives its text back as its rows are read, so that the text and the cells are not
// held at once; a text column, whose texts need the rows again, is read from the file once more.
// Either way the worksheet is parse's. (The file is read into pages of its own whatever its size.)
TEST_F(CSVImportFromDisk, FileGivingBackItsTextGivesWhatParsingItsTextGives) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> u(-1000, 1000);
    for (const bool withTexts : {false, true}) {
        std::string text = "# run 7\nTime (s);Signal;Label\n";
        char field[32];
        for (int r = 0; r < 300'000; ++r) {
            std::snprintf(field, sizeof field, "%.3f;%.4f;", r * 0.01, u(rng));
            for (char* p = field; *p; ++p)
                if (*p == '.') *p = ',';
            text += field;
            text += withTexts ? "Sample " + std::to_string(r % 97) : std::to_string(r % 97);
            text += '\n';
        }
        const auto path = write(withTexts ? "texts.csv" : "numbers.csv", text);
        FileText file = FileText::read(path, 0);
        (void)file.text();
        ASSERT_TRUE(file.releasable());
        const std::string_view bytes = file.bytes();
        const Worksheet fromDisk = CSVParser::parseFile(file, "F", {Delimiter::auto_, false});
        const Worksheet fromText = CSVParser::parse(text, "F", {Delimiter::auto_, false});
        EXPECT_EQ(fromDisk.notes, fromText.notes) << withTexts;
        ASSERT_EQ(fromDisk.columns.size(), 3u) << withTexts;
        ASSERT_EQ(fromText.columns.size(), 3u) << withTexts;
        for (std::size_t j = 0; j < 3; ++j) {
            const Column& a = fromDisk.columns[j];
            const Column& b = fromText.columns[j];
            EXPECT_EQ(a.longName, b.longName) << withTexts << j;
            EXPECT_EQ(a.units, b.units) << withTexts << j;
            EXPECT_EQ(a.role, b.role) << withTexts << j;
            EXPECT_EQ(a.values.vector(), b.values.vector()) << withTexts << j;
            EXPECT_EQ(a.texts.has_value(), b.texts.has_value()) << withTexts << j;
            if (a.texts && b.texts) {
                EXPECT_EQ(a.texts->vector(), b.texts->vector()) << withTexts << j;
            }
        }
        EXPECT_EQ(fromDisk.columns[2].texts.has_value(), withTexts);
        EXPECT_EQ(fromDisk.columns[1].values.size(), 300'000u);
        if (!withTexts) {
            // The file's text is mostly given back by the time the worksheet is made.
            const long page = sysconf(_SC_PAGESIZE);
            const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data()) & ~static_cast<std::uintptr_t>(page - 1);
            const std::size_t length = reinterpret_cast<std::uintptr_t>(bytes.data()) + bytes.size() - begin;
            std::vector<unsigned char> resident((length + page - 1) / page);
            ASSERT_EQ(mincore(reinterpret_cast<void*>(begin), length, resident.data()), 0);
            const auto kept = std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; });
            EXPECT_LT(kept * 10, static_cast<std::ptrdiff_t>(resident.size()))
                << kept << " of " << resident.size() << " pages of the text still held";
        }
    }
}

TEST_F(CSVImportFromDisk, UnreadableFileThrowsFileError) {
    EXPECT_THROW(CSVParser::importFile("/nonexistent/lumetrax/data.csv", "F", {Delimiter::auto_, false}), FileError);
    EXPECT_THROW(CSVParser::importFile(std::filesystem::temp_directory_path(), "F", {Delimiter::auto_, false}),
                 FileError);
}

// A FIFO without a writer is refused at once instead of blocking the import.
TEST_F(CSVImportFromDisk, FifoIsRefusedWithoutBlocking) {
    const std::filesystem::path fifo =
        std::filesystem::temp_directory_path() / ("lumetrax-csv-fifo-" + std::to_string(::getpid()));
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(CSVParser::importFile(fifo, "F", {Delimiter::auto_, false}), FileError);
    std::filesystem::remove(fifo);
}

// ---- pieces on several threads -----------------------------------------------------------------

// The worksheet of `text`, whose first two lines are numeric rows, against a reference read line
// by line through the public operations: per cell exactly number() of the field that split()
// cuts, bit for bit. A column whose non-empty fields are at least half no numbers is a text
// column: no values, and texts up to its last non-empty field at most.
static void expectSameAsLineByLine(const std::string& text, Delimiter delimiter, bool decimalComma, const char* what) {
    Worksheet sheet = CSVParser::parse(text, "Sheet", {delimiter, decimalComma});

    std::vector<Values> expected;
    std::vector<std::size_t> nonEmpty, nonNumbers, extent;
    for (std::string_view line : CSVParser::splitLines(text)) {
        auto fields = CSVParser::split(line, delimiter);
        if (fields.size() > 1000) fields.resize(1000);  // the column limit
        std::size_t row = expected.empty() ? 0 : expected[0].size();
        if (fields.size() > expected.size()) {
            expected.resize(fields.size(), Values(row, std::nullopt));
            nonEmpty.resize(fields.size(), 0);
            nonNumbers.resize(fields.size(), 0);
            extent.resize(fields.size(), 0);
        }
        for (std::size_t j = 0; j < expected.size(); ++j) {
            const std::optional<double> number =
                j < fields.size() ? CSVParser::number(fields[j], decimalComma) : std::nullopt;
            expected[j].push_back(number);
            if (j < fields.size() && !CSVParser::detail::trim(fields[j]).empty()) {
                ++nonEmpty[j];
                if (!number) ++nonNumbers[j];
                extent[j] = row + 1;
            }
        }
    }
    for (auto& column : expected)
        while (!column.empty() && !column.back()) column.pop_back();

    ASSERT_EQ(sheet.columns.size(), expected.size()) << what;
    for (std::size_t j = 0; j < expected.size(); ++j) {
        if (nonEmpty[j] > 0 && 2 * nonNumbers[j] >= nonEmpty[j]) {
            ASSERT_TRUE(sheet.columns[j].texts) << what << " column " << j;
            EXPECT_TRUE(sheet.columns[j].values.empty()) << what << " column " << j;
            EXPECT_GT(sheet.columns[j].texts->size(), 0u) << what << " column " << j;
            EXPECT_LE(sheet.columns[j].texts->size(), extent[j]) << what << " column " << j;
            continue;
        }
        EXPECT_FALSE(sheet.columns[j].texts) << what << " column " << j;
        const Values& got = sheet.columns[j].values.vector();
        ASSERT_EQ(got.size(), expected[j].size()) << what << " column " << j;
        for (std::size_t r = 0; r < got.size(); ++r) {
            // Bitwise equal, the sign of zero included.
            ASSERT_EQ(got[r].has_value(), expected[j][r].has_value()) << what << " row " << r << " column " << j;
            if (got[r]) {
                ASSERT_EQ(std::signbit(*got[r]), std::signbit(*expected[j][r])) << what << " row " << r;
                ASSERT_EQ(*got[r], *expected[j][r]) << what << " row " << r << " column " << j;
            }
        }
    }
}

struct PieceCase {
    const char* what;
    Delimiter delimiter;
    char separator;
    bool decimalComma;
};

class CSVImportPieces : public ::testing::TestWithParam<PieceCase> {};

// A text of several megabytes, read in pieces, gives per cell exactly number() of the field that
// split() cuts, row by row: the reference reads line by line through the public operations.
TEST_P(CSVImportPieces, SameCellsAsReadingLineByLine) {
    const PieceCase& c = GetParam();
    std::mt19937 rng(17);
    const char* comma = c.decimalComma ? "," : ".";
    const std::vector<std::string> forms = {"12",
                                            "-3" + std::string(comma) + "25",
                                            "+0" + std::string(comma) + "5",
                                            "1" + std::string(comma) + "5e-7",
                                            "2" + std::string(comma) + "5D3",
                                            "0" + std::string(comma) + "12345678901234567890123",
                                            "1e300",
                                            "1e-320",
                                            "7e400",
                                            "0x1p3",
                                            "inf",
                                            "nan",
                                            "",
                                            "  42  ",
                                            "abc",
                                            "\"1" + std::string(comma) + "5\"",
                                            "\xC2\xB5"
                                            "5",
                                            "5\xC2\xA0",
                                            ".5",
                                            "5.",
                                            "-0",
                                            "123456789012345678",
                                            "9007199254740993",
                                            "1e22",
                                            "1e23",
                                            "3,5"};
    std::string text;
    // Two plain numeric rows first, so that the data begin at row 0.
    text += std::string("1") + c.separator + "2\n3" + c.separator + "4\n";
    const char* ends[] = {"\n", "\r\n", "\n", "\r"};
    while (text.size() < 7 * MB) {
        int kind = static_cast<int>(rng() % 100);
        if (kind < 3) {
            text += ends[rng() % 4];  // blank line
            continue;
        }
        int fields = 1 + static_cast<int>(rng() % 6);
        for (int f = 0; f < fields; ++f) {
            if (f) text += c.separator;
            // Numbers most of the time, so that no column turns into text.
            text += rng() % 3 ? std::to_string(static_cast<int>(rng() % 100000) - 50000) + comma +
                                    std::to_string(rng() % 1000)
                              : forms[rng() % forms.size()];
        }
        if (kind < 10) text += c.separator;  // a trailing separator
        text += ends[rng() % 4];
    }
    text += "1" + std::string(1, c.separator) + "2\n";

    expectSameAsLineByLine(text, c.delimiter, c.decimalComma, c.what);
}

INSTANTIATE_TEST_SUITE_P(Cases, CSVImportPieces,
                         ::testing::Values(PieceCase{"comma", Delimiter::comma, ',', false},
                                           PieceCase{"semicolon, decimal comma", Delimiter::semicolon, ';', true},
                                           PieceCase{"tab", Delimiter::tab, '\t', false},
                                           PieceCase{"comma, decimal comma asked for", Delimiter::comma, ',', true},
                                           PieceCase{"whitespace, decimal comma", Delimiter::whitespace, ' ', true}));

// The columns numeric in the first data row are read straight into their cells, each piece from
// the row its counted lines put it at; the others in runs. Several megabytes of a block of lines
// with every kind of line end, blank lines, quoted fields holding a line end, empty cells, a
// column numeric in the first row that turns out text, one that ends after the first third and
// one missing from the first row: piece boundaries fall everywhere in the block, and every cell
// is what reading line by line gives.
TEST_P(CSVImportPieces, ColumnsOfTheFirstRowReadIntoTheirCellsAcrossPieces) {
    const PieceCase& c = GetParam();
    std::mt19937 rng(29);
    const std::string s(1, c.separator);
    const char point = c.decimalComma ? ',' : '.';
    const auto number = [&] {
        return std::to_string(static_cast<int>(rng() % 20000) - 10000) + point + std::to_string(rng() % 100);
    };
    const char* ends[] = {"\n", "\r\n", "\r"};
    std::string text = "0" + s + "1" + s + "2" + s + "3\n1" + s + "2" + s + "3" + s + "4\n";
    while (text.size() < 4 * MB) {
        const unsigned kind = rng() % 100;
        if (kind < 2) {
            text += ends[rng() % 3];
            continue;
        }
        text += number();
        const unsigned second = rng() % 100;
        text += s + (second < 80   ? number()
                     : second < 95 ? std::string()
                                   : "\"4" + std::string(ends[rng() % 3]) + "5\"");
        text += s + (rng() % 10 ? std::string("abc") : number());
        if (text.size() < 4 * MB / 3) {
            text += s + number();
            if (rng() % 3 == 0) text += s + number();
        }
        text += ends[rng() % 3];
    }
    expectSameAsLineByLine(text, c.delimiter, c.decimalComma, c.what);
}

// Plain lines with odd bytes: NUL, lines of only tabs and spaces, fields beyond the last column
// (numbers keep the majority, so that no column turns into text).
TEST(CSVImportPlainLines, OddBytesGiveWhatLineByLineReadingGives) {
    std::string beyond = "1";
    for (int j = 1; j < 1200; ++j) beyond += j == 1100 ? ",x" : ",";
    const std::vector<std::pair<std::string, Delimiter>> cases = {
        {"1 2\n3 4\n5\0x 6\n\0\n7 \0\n8 9\n10 11\n12 13\n14 15\n"s, Delimiter::whitespace},
        {"1,2\n3,4\n5\0,6\n\0\n7,8\n9,10\n11,12\n"s, Delimiter::comma},
        {"1\t2\n3\t4\n\t\t\n \t \n5\t\t6\n", Delimiter::tab},
        {"1;2\n3;4\n;;\n ; \n5;;\n", Delimiter::semicolon},
        {"1,2\n3,4\n" + beyond + "\n", Delimiter::comma},
    };
    for (const auto& [text, delimiter] : cases) expectSameAsLineByLine(text, delimiter, false, text.c_str());
}

}  // namespace csv_import_scale_test
