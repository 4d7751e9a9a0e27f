// The data rows of a delimited text into column cells. Lines of plain ASCII without quotes, nearly
// all of a data file, are split and their numbers read in one pass over the bytes; every other
// line goes through the general field splitter. The text is cut at line ends into pieces read on
// several threads. The rows of each piece are counted first, so that every piece knows the row it
// starts at: the columns that the first data row shows to be numeric are read straight into their
// final cells; any other column keeps its numbers in runs of each piece's rows, joined at the end.
#include "core/import/CSVColumnReader.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "core/import/CSVFields.hpp"
#include "core/model/HugePages.hpp"
#include "core/model/OnThreads.hpp"
#include "core/model/TaskControl.hpp"

namespace lumetrax::CSVParser::detail {

namespace {

constexpr std::size_t noRow = static_cast<std::size_t>(-1);

// An empty cell inside a run; number() never gives NaN.
constexpr double emptyCell = std::numeric_limits<double>::quiet_NaN();

// A run of a column ends after this many rows without a number: a column that has numbers only
// here and there costs its numbers, not the rows between them.
constexpr std::size_t maxGap = 64;

// Texts below this size per thread are not worth another thread, and pieces below this size are
// not worth cutting.
constexpr std::size_t minBytesPerThread = std::size_t{2} << 20;
constexpr std::size_t minPieceBytes = std::size_t{1} << 20;

// Several pieces per thread, taken as threads come free: a thread that the system holds back
// leaves its share to the others instead of keeping everyone waiting at the end.
constexpr std::size_t piecesPerThread = 12;

// Cells are added to the shared count in batches.
constexpr std::size_t cellBatch = 1 << 16;

// The text read is given back in steps of this size (two huge pages).
constexpr std::size_t releaseStep = std::size_t{4} << 20;

// Runs of this many bytes and more are mapped from the system while the text is given back.
constexpr std::size_t mappedRunBytes = std::size_t{64} << 10;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Rows between two looks at whether the work was cancelled, and the bytes of a long line's rest
// passed over between two.
constexpr std::size_t rowsBetweenChecks = 1024;
constexpr std::size_t skipStep = std::size_t{1} << 20;

// The end of the line that runs from `p`: the first CR or LF, or `end`.
const char* lineEndFrom(const char* p, const char* end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* until = lf ? static_cast<const char*>(lf) : end;
    const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(until - p));
    return cr ? static_cast<const char*>(cr) : until;
}

bool isAsciiText(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; p < end; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    return true;
}

// Powers of ten that a double holds exactly.
constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr std::uint64_t powersOfTenInt[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Appends the decimal digits at `p` to `mantissa` (which may wrap after 19 digits; the caller
// counts them) and returns the end of the digits. Up to eight at a time where eight bytes can be
// read: the digit bytes are found and combined in one 64-bit word (the SWAR method of Lemire's
// fast_float), the bytes after the last digit shifted out so that they count as leading zeros.
const char* readDigits(const char* p, const char* end, std::uint64_t& mantissa) {
    constexpr std::uint64_t zeros = 0x3030303030303030ull, highs = 0x8080808080808080ull;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        // High bit set in every byte that is no digit: below '0' wraps, above '9' carries.
        const std::uint64_t notDigit = ((word + 0x4646464646464646ull) | (word - zeros)) & highs;
        const int count = notDigit ? __builtin_ctzll(notDigit) / 8 : 8;
        if (count == 0) return p;
        std::uint64_t value = (word - zeros) << (8 * (8 - count));
        value = (value * 10) + (value >> 8);
        value = (((value & 0x000000FF000000FFull) * 0x000F424000000064ull) +
                 (((value >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >>
                32;
        mantissa = mantissa * powersOfTenInt[count] + value;
        p += count;
        if (count < 8) return p;
    }
    while (p < end && static_cast<unsigned>(*p - '0') < 10) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    return p;
}

// The common decimal forms (sign, up to 19 digits with one point, an exponent) read straight from
// the bytes. When the digits fit in 53 bits and the power of ten is exact, one multiplication or
// division rounds correctly (Clinger 1990), so the value equals from_chars' to the last bit.
// Returns the end of the number, or null when the bytes at `p` do not start such a number; the
// caller decides whether what follows ends the field, and sends anything else to number().
const char* scanPlainNumber(const char* p, const char* end, bool decimalComma, double& value) {
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    // More than 19 digits (leading zeros included) may overflow the mantissa: number() reads
    // those, and the wrapped mantissa is never used.
    std::uint64_t mantissa = 0;
    int exponent = 0;
    const char* start = p;
    p = readDigits(p, end, mantissa);
    std::ptrdiff_t digits = p - start;
    if (p < end && (*p == '.' || (decimalComma && *p == ','))) {
        ++p;
        const char* fraction = p;
        p = readDigits(p, end, mantissa);
        exponent = -static_cast<int>(p - fraction);
        digits += p - fraction;
    }
    if (digits == 0 || digits > 19) return nullptr;
    if (p < end && (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D')) {
        ++p;
        bool negativeExponent = false;
        if (p < end && (*p == '-' || *p == '+')) {
            negativeExponent = *p == '-';
            ++p;
        }
        int e = 0;
        const char* exponentStart = p;
        while (p < end && static_cast<unsigned>(*p - '0') < 10) {
            if (p - exponentStart >= 4) return nullptr;
            e = e * 10 + (*p - '0');
            ++p;
        }
        if (p == exponentStart) return nullptr;
        exponent += negativeExponent ? -e : e;
    }
    double magnitude = 0;
    if (mantissa != 0) {
        if (mantissa > (std::uint64_t{1} << 53) || exponent < -22 || exponent > 22) return nullptr;
        magnitude = exponent < 0 ? static_cast<double>(mantissa) / exactPowersOfTen[-exponent]
                                 : static_cast<double>(mantissa) * exactPowersOfTen[exponent];
    }
    value = negative ? -magnitude : magnitude;
    return p;
}

// The cells of a run: from the heap, or, when the text is given back as it is read, mapped once
// long, so that a long run grows by moving its pages instead of copying its cells and gives its
// memory back to the system as soon as it is joined into its column, however much the allocator
// keeps for reuse.
class RunCells {
public:
    double* get() const { return data_; }

    // Room for `capacity` cells, keeping the first `keep`; mapped when `mapLong` and long.
    void grow(std::size_t capacity, std::size_t keep, bool mapLong) {
        if (large_.data() || (mapLong && capacity * sizeof(double) >= mappedRunBytes)) {
            if (large_.data()) {
                large_.resize(capacity * sizeof(double));
            } else {
                PageBuffer pages(capacity * sizeof(double));
                if (keep > 0) std::memcpy(pages.data(), data_, keep * sizeof(double));
                large_ = std::move(pages);
                small_.reset();
            }
            data_ = reinterpret_cast<double*>(large_.data());
        } else {
            // Cells beyond the size are written before they are read: no need to clear them.
            std::unique_ptr<double[]> cells(new double[capacity]);
            if (keep > 0) std::memcpy(cells.get(), data_, keep * sizeof(double));
            small_ = std::move(cells);
            data_ = small_.get();
        }
    }

    void reset() {
        small_.reset();
        large_ = PageBuffer();
        data_ = nullptr;
    }

private:
    std::unique_ptr<double[]> small_;
    PageBuffer large_;
    double* data_ = nullptr;
};

// Consecutive rows of one column within a piece; empty cells between numbers are NaN.
struct Run {
    std::size_t first = 0;  // row within the piece
    RunCells cells;
    std::size_t size = 0;  // of the current run, kept in PieceColumn::next while it grows
    std::size_t capacity = 0;
    std::size_t padding = 0;  // empty cells between numbers
};

struct PieceColumn {
    // The column's own cells from the piece's first row on, when the column is read straight
    // into them; its numbers then go there and never into runs.
    Cells::Stored* direct = nullptr;
    std::size_t directNumbers = 0;
    std::size_t lastNumber = noRow;  // row within the piece, of the last number read into `direct`
    std::vector<Run> runs;
    std::size_t nonNumbers = 0;
    std::size_t lastNonNumber = noRow;  // row within the piece
    // Where the next row's number goes in the last run, while that run has room.
    double* next = nullptr;
    double* limit = nullptr;
    std::size_t nextRow = noRow;

    // Brings the last run's size up to date.
    void settle() {
        if (!runs.empty() && next) runs.back().size = static_cast<std::size_t>(next - runs.back().cells.get());
    }
};

// The shared state of one read: the cell count against the limit and the first failure.
struct ReadBudget {
    std::size_t maxCells;
    std::atomic<std::size_t> cells{0};
    std::atomic<bool> exceeded{false};
};

class PieceReader {
public:
    // `rows` is the count of the piece's lines (countRows); `direct` holds, per column read straight
    // into its cells, where the piece's first row goes (null for the other columns).
    PieceReader(std::string_view text, std::size_t rows, const std::vector<Cells::Stored*>& direct,
                Delimiter delimiter, bool decimalComma, ReadBudget& budget, const TextRelease& release)
        : text_(text),
          delimiter_(delimiter),
          decimalComma_(decimalComma),
          budget_(budget),
          release_(release),
          rowCount_(rows) {
        columns.resize(direct.size());
        for (std::size_t j = 0; j < direct.size(); ++j) columns[j].direct = direct[j];
        separator_ = delimiter == Delimiter::comma       ? ','
                     : delimiter == Delimiter::tab       ? '\t'
                     : delimiter == Delimiter::semicolon ? ';'
                                                         : '\0';
        // With the comma as separator, a plain line's fields hold no comma to read as a point.
        commaIsPoint_ = decimalComma && separator_ != ',';
    }

    void read() {
        // One pass over the bytes: a plain line is split and read as it is walked; a line with
        // quotes or bytes above ASCII starts over in the general splitter.
        const char* p = text_.data();
        const char* end = p + text_.size();
        const char* kept = p;  // the text from here on is not given back yet
        for (row_ = 0;; ++row_) {
            if (budget_.exceeded.load(std::memory_order_relaxed)) return;
            if ((row_ & (rowsBetweenChecks - 1)) == 0) TaskControl::check();
            const char* lineStart = p;
            std::size_t fields = 0;
            bool plain =
                separator_ == '\0' ? readPlainWhitespaceLine(p, end, fields) : readPlainSeparatedLine(p, end, fields);
            if (!plain) {
                p = lineEndFrom(lineStart, end);
                fields = readGeneralLine(std::string_view(lineStart, static_cast<std::size_t>(p - lineStart)));
            }
            maxFields = std::max(maxFields, fields);
            if (pendingCells_ >= cellBatch) addPendingCells();
            if (release_ && static_cast<std::size_t>(p - kept) >= releaseStep) giveBack(kept, p);
            // CR LF, a lone CR and LF each end a line; a line end at the very end leaves one
            // more, empty line. The direct cells hold exactly the counted rows.
            if (p == end || row_ + 1 == rowCount_) break;
            p += *p == '\r' && p + 1 < end && p[1] == '\n' ? 2 : 1;
        }
        for (PieceColumn& c : columns) c.settle();
        addPendingCells();
        if (release_) giveBack(kept, end);
    }

    std::size_t maxFields = 0;
    std::vector<PieceColumn> columns;
    bool released = false;  // some of the piece's text went back
    bool columnsCut = false;  // a row had a field beyond the last column, which was left out

private:
    static bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

    // Gives back the text read from `kept` up to `to`, and keeps from the start of the page that
    // holds `to` (only whole pages go back, and that page is not all read yet), never from before
    // the piece: the page the piece shares with the one before belongs to neither.
    void giveBack(const char*& kept, const char* to) {
        if (release_(std::string_view(kept, static_cast<std::size_t>(to - kept)))) released = true;
        const auto page = reinterpret_cast<std::uintptr_t>(to) & ~std::uintptr_t{4095};
        kept = std::max(text_.data(), reinterpret_cast<const char*>(page));
    }

    PieceColumn& column(std::size_t j) {
        if (j >= columns.size()) columns.resize(j + 1);
        return columns[j];
    }

    // Once per number of the file: kept inline, with only the rare cases out of line.
    [[gnu::always_inline]] void takeNumber(std::size_t j, double value) {
        if (j < columns.size()) {
            PieceColumn& c = columns[j];
            if (c.direct) {
                c.direct[row_] = Cells::Coding::encode(value);
                ++c.directNumbers;
                c.lastNumber = row_;
                ++pendingCells_;
                return;
            }
            // The usual case of a run: the next row of one that has room.
            if (c.nextRow == row_ && c.next != c.limit) {
                *c.next++ = value;
                ++c.nextRow;
                ++pendingCells_;
                return;
            }
        }
        takeNumberSlowly(column(j), value);
    }

    void takeNonNumber(std::size_t j) {
        PieceColumn& c = column(j);
        ++c.nonNumbers;
        c.lastNonNumber = row_;
    }

    [[gnu::noinline]] void takeNumberSlowly(PieceColumn& c, double value) {
        c.settle();
        if (c.runs.empty() || row_ - (c.runs.back().first + c.runs.back().size) > maxGap)
            c.runs.emplace_back().first = row_;
        Run& run = c.runs.back();
        const std::size_t at = row_ - run.first;
        if (at + 1 > run.capacity) grow(run, at + 1);
        std::fill(run.cells.get() + run.size, run.cells.get() + at, emptyCell);
        run.padding += at - run.size;
        pendingCells_ += at + 1 - run.size;
        run.cells.get()[at] = value;
        run.size = at + 1;
        c.next = run.cells.get() + run.size;
        c.limit = run.cells.get() + run.capacity;
        c.nextRow = row_ + 1;
    }

    // Doubles the run, but not beyond the rows left in the piece: a column that runs to the end
    // of the piece ends with no spare room. A run that has proved dense is given room for the
    // rest of the piece at once, which spares the copies of doubling.
    void grow(Run& run, std::size_t needed) {
        std::size_t capacity = std::max<std::size_t>(16, 2 * run.capacity);
        const std::size_t fits = rowCount_ > run.first ? rowCount_ - run.first : 0;
        const bool dense = run.size >= 1024 && 4 * run.padding <= run.size;
        if (fits >= needed) capacity = dense ? fits : std::min(capacity, fits);
        capacity = std::max(capacity, needed);
        run.cells.grow(capacity, run.size, static_cast<bool>(release_));
        run.capacity = capacity;
    }

    void addPendingCells() {
        std::size_t total = budget_.cells.fetch_add(pendingCells_, std::memory_order_relaxed) + pendingCells_;
        pendingCells_ = 0;
        if (total > budget_.maxCells) budget_.exceeded.store(true, std::memory_order_relaxed);
    }

    // A field that is no plain number, from `begin` to the separator or line end (or, split at
    // blanks, the next blank): read by number() after trimming. False when it holds a quote or
    // a byte above ASCII, which only the general splitter handles.
    bool takeOtherField(std::size_t j, const char* begin, const char*& p, const char* end, char separator,
                        bool endsAtBlank) {
        const char* e = begin;
        for (; e < end && !isLineEnd(*e) && !(endsAtBlank ? isBlank(*e) : *e == separator); ++e)
            if (*e == '"' || static_cast<unsigned char>(*e) >= 0x80) return false;
        p = e;
        const char* b = begin;
        while (b < e && isBlank(*b)) ++b;
        while (e > b && isBlank(e[-1])) --e;
        if (b == e) return true;
        if (auto number = CSVParser::number(std::string_view(b, static_cast<std::size_t>(e - b)), decimalComma_))
            takeNumber(j, *number);
        else
            takeNonNumber(j);
        return true;
    }

    // The rest of a line beyond the last column: ignored, as long as it needs no general split.
    // Looked at in steps, so that a line of hundreds of megabytes is passed over quickly and stops
    // soon when the work is cancelled.
    static bool skipToLineEnd(const char*& p, const char* end) {
        const char* lineEnd = lineEndFrom(p, end);
        while (p < lineEnd) {
            TaskControl::check();
            const std::size_t step = std::min<std::size_t>(static_cast<std::size_t>(lineEnd - p), skipStep);
            const std::string_view part(p, step);
            if (part.find('"') != std::string_view::npos || !isAsciiText(part)) return false;
            p += step;
        }
        return true;
    }

    // A line cut at the separator, read as it is walked; `p` ends at the line end. `fields` is the
    // count that splitQuoted gives: trailing empty fields are not counted, but a non-blank line
    // has at least one. False when the line needs the general splitter.
    bool readPlainSeparatedLine(const char*& p, const char* end, std::size_t& fields) {
        const char separator = separator_;
        std::size_t j = 0;
        bool blank = true;
        fields = 0;
        while (true) {
            // Leading blanks of the field (a tab is none when it separates).
            while (p < end && isBlank(*p) && *p != separator) ++p;
            if (p == end || isLineEnd(*p)) break;
            if (*p == separator) {  // an empty field
                // A line of nothing but tabs and spaces is blank, whatever separates.
                if (separator != '\t') blank = false;
                ++p;
                ++j;
                continue;
            }
            blank = false;
            if (j >= maxColumns) {
                // Fields beyond the last are ignored, but one with text makes the row full width.
                fields = maxColumns;
                columnsCut = true;
                return skipToLineEnd(p, end);
            }
            const char* fieldStart = p;
            double value;
            const char* after = scanPlainNumber(p, end, commaIsPoint_, value);
            bool taken = false;
            if (after) {
                const char* q = after;
                while (q < end && isBlank(*q) && *q != separator) ++q;
                if (q == end || *q == separator || isLineEnd(*q)) {
                    takeNumber(j, value);
                    p = q;
                    taken = true;
                }
            }
            if (!taken && !takeOtherField(j, fieldStart, p, end, separator, false)) return false;
            fields = j + 1;
            if (p == end || isLineEnd(*p)) break;
            ++p;  // the separator
            ++j;
        }
        if (!blank && fields == 0) fields = 1;
        return true;
    }

    // A line cut at runs of spaces and tabs; no field is empty.
    bool readPlainWhitespaceLine(const char*& p, const char* end, std::size_t& fields) {
        std::size_t j = 0;
        while (true) {
            while (p < end && isBlank(*p)) ++p;
            if (p == end || isLineEnd(*p)) break;
            if (j == maxColumns) {
                columnsCut = true;
                if (!skipToLineEnd(p, end)) return false;
                break;
            }
            const char* fieldStart = p;
            double value;
            const char* after = scanPlainNumber(p, end, commaIsPoint_, value);
            if (after && (after == end || isBlank(*after) || isLineEnd(*after))) {
                takeNumber(j, value);
                p = after;
            } else if (!takeOtherField(j, fieldStart, p, end, '\0', true)) {
                return false;
            }
            ++j;
        }
        fields = j;
        return true;
    }

    std::size_t readGeneralLine(std::string_view line) {
        const auto& fields = splitter_.split(line, delimiter_, maxColumns);
        if (splitter_.cut()) columnsCut = true;
        const std::size_t m = fields.size();
        for (std::size_t j = 0; j < m; ++j) {
            if (trim(fields[j]).empty()) continue;
            if (auto number = CSVParser::number(fields[j], decimalComma_))
                takeNumber(j, *number);
            else
                takeNonNumber(j);
        }
        return m;
    }

    std::string_view text_;
    Delimiter delimiter_;
    bool decimalComma_;
    ReadBudget& budget_;
    const TextRelease& release_;
    char separator_;
    bool commaIsPoint_;
    FieldSplitter splitter_;
    std::size_t rowCount_;
    std::size_t row_ = 0;
    std::size_t pendingCells_ = 0;
};

// The line feeds of a text, eight bytes at a time: a byte lane holds 0x80 exactly where the byte
// is a line feed (the exact zero-byte test of Mycroft's "haszero"), and up to 255 of those are
// summed per lane before the lanes are added. std::count widens every byte to 64 bits instead.
std::size_t countLineFeeds(std::string_view text) {
    constexpr std::uint64_t lineFeeds = 0x0A0A0A0A0A0A0A0Aull, lows = 0x7F7F7F7F7F7F7F7Full;
    constexpr std::uint64_t lanes16 = 0x00FF00FF00FF00FFull;
    const char* p = text.data();
    std::size_t left = text.size(), count = 0;
    while (left >= 8) {
        std::uint64_t lanes = 0;
        for (std::size_t k = std::min<std::size_t>(left / 8, 255); k > 0; --k, p += 8, left -= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            word ^= lineFeeds;
            lanes += ~(((word & lows) + lows) | word | lows) >> 7;
        }
        const std::uint64_t pairs = (lanes & lanes16) + ((lanes >> 8) & lanes16);
        count += static_cast<std::size_t>((pairs * 0x0001000100010001ull) >> 48);
    }
    for (; left > 0; --left, ++p) count += *p == '\n';
    return count;
}

// The lines of a piece as read() walks them: CR LF, a lone CR and LF each end one, and the piece
// ends the last.
std::size_t countRows(std::string_view text) {
    // In steps, so that a piece of one long line stops soon when the work is cancelled.
    constexpr std::size_t step = std::size_t{16} << 20;
    std::size_t ends = 0;
    for (std::size_t at = 0; at < text.size(); at += step) {
        TaskControl::check();
        ends += countLineFeeds(text.substr(at, step));
    }
    for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
        if (at + 1 == text.size() || text[at + 1] != '\n') ++ends;
    return ends + 1;
}

// The columns worth reading straight into their cells: those with a number in the first data row.
// A data file's columns are nearly always as full as its first row, and a wrong guess costs only
// the empty cells it holds, which are bounded: with at least two bytes of text per cell
// ("1,"), the cells reserved never outnumber half the text's bytes, nor `maxCells`.
std::vector<bool> directColumns(std::string_view data, std::size_t rows, Delimiter delimiter, bool decimalComma,
                                std::size_t maxCells) {
    const std::size_t lineEnd =
        static_cast<std::size_t>(lineEndFrom(data.data(), data.data() + data.size()) - data.data());
    FieldSplitter splitter;
    const auto& fields = splitter.split(data.substr(0, lineEnd), delimiter, maxColumns);
    std::vector<bool> direct(fields.size(), false);
    std::size_t count = 0;
    for (std::size_t j = 0; j < direct.size(); ++j) {
        direct[j] = !trim(fields[j]).empty() && CSVParser::number(fields[j], decimalComma).has_value();
        if (direct[j]) ++count;
    }
    const std::size_t bound = std::min(maxCells, data.size() / 2 + 1);
    if (count == 0 || count > bound / rows) return {};
    return direct;
}

// Cuts the text after line feeds into about `count` pieces of similar size. Each piece is given
// without the line end that closes it, so that its lines are exactly the text's lines.
std::vector<std::string_view> cutIntoPieces(std::string_view text, std::size_t count) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t k = 1; k < count && start < text.size(); ++k) {
        std::size_t target = std::max(start, text.size() / count * k);
        const void* lf = std::memchr(text.data() + target, '\n', text.size() - target);
        if (!lf) break;
        std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
        std::size_t end = at > start && text[at - 1] == '\r' ? at - 1 : at;
        pieces.push_back(text.substr(start, end - start));
        start = at + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// Runs `work(i)` for i in [0, count) on up to `threads` threads; the first exception is rethrown.
template <class Work>
void runParallel(std::size_t count, std::size_t threads, Work work) {
    threads = std::min(threads, count);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            TaskControl::check();
            work(i);
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::atomic<bool> failed{false};
    auto loop = [&] {
        try {
            // A cancelled helper stops before it takes an item, never between taking one and doing
            // it: the pieces wait for the ones before them to have begun.
            while (!failed.load()) {
                TaskControl::check();
                const std::size_t i = next.fetch_add(1);
                if (i >= count) break;
                work(i);
            }
        } catch (...) {
            if (!failed.exchange(true)) failure = std::current_exception();
        }
    };
    // The helpers stop when the work is cancelled, as the calling thread does.
    TaskControl::State* const control = TaskControl::current();
    auto helper = [&] {
        if (!control) return loop();
        TaskControl::Scope scope(*control, false);
        loop();
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
        // Without another thread the calling one does the rest of the work.
        try {
            pool.emplace_back(helper);
        } catch (const std::system_error&) {
            break;
        }
    }
    loop();
    for (auto& thread : pool) thread.join();
    if (failure) std::rethrow_exception(failure);
}

std::size_t threadsFor(std::size_t bytes) {
    const std::size_t hardware = usableProcessors();
    return std::clamp<std::size_t>(bytes / minBytesPerThread, 1, std::min<std::size_t>(hardware, 8));
}

}  // namespace

DataColumns readDataColumns(std::string_view data, Delimiter delimiter, bool decimalComma, std::size_t maxCells,
                            const TextRelease& release) {
    DataColumns result;
    ReadBudget budget{maxCells};
    const std::size_t threads = threadsFor(data.size());
    const std::size_t pieceCount =
        threads == 1 ? 1 : std::clamp<std::size_t>(data.size() / minPieceBytes, threads, threads * piecesPerThread);
    const std::vector<std::string_view> texts = cutIntoPieces(data, pieceCount);

    // Every piece counted and then read tells the progress, from whichever thread did it, so that
    // it moves as steadily on many cores as on one. Counting a piece's rows takes about a third of
    // the time reading it does.
    TaskControl::SharedProgress progress;
    const auto progressTotal = static_cast<std::int64_t>(4 * texts.size());
    std::atomic<std::int64_t> progressDone{0};
    const auto tellProgress = [&](std::int64_t units) { progress.report(progressDone += units, progressTotal); };

    // First the rows of every piece, so that each knows the row it starts at.
    std::vector<std::size_t> rows(texts.size()), offsets(texts.size(), 0);
    runParallel(texts.size(), threads, [&](std::size_t i) {
        rows[i] = countRows(texts[i]);
        tellProgress(1);
    });
    for (std::size_t i = 1; i < texts.size(); ++i) offsets[i] = offsets[i - 1] + rows[i - 1];
    const std::size_t totalRows = offsets.back() + rows.back();

    // The cells of the columns read straight into them: reserved now, their pages untouched; each
    // piece's rows are made just before the piece is read, so that the cells fill as the text is
    // read (and given back), not before.
    const std::vector<bool> direct = directColumns(data, totalRows, delimiter, decimalComma, maxCells);
    std::vector<std::vector<Cells::Stored>> directCells(direct.size());
    for (std::size_t j = 0; j < direct.size(); ++j) {
        if (!direct[j]) continue;
        directCells[j].reserve(totalRows);
        adviseHugePages(directCells[j].data(), totalRows * sizeof(Cells::Stored));
    }
    std::vector<PieceReader> pieces;
    pieces.reserve(texts.size());
    std::vector<Cells::Stored*> starts(direct.size(), nullptr);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = 0; j < direct.size(); ++j)
            if (direct[j]) starts[j] = directCells[j].data() + offsets[i];
        pieces.emplace_back(texts[i], rows[i], starts, delimiter, decimalComma, budget, release);
    }

    // Pieces are taken in order; a piece's rows of a column are made once those of the pieces
    // before it are, each list only growing within its reserve, so that no cell another thread
    // writes moves. Each column is a chain of its own, and a piece starts with a different column
    // than the piece before it, so that the lists are made on several threads at once.
    std::vector<std::size_t> directIndex;
    for (std::size_t j = 0; j < direct.size(); ++j)
        if (direct[j]) directIndex.push_back(j);
    std::vector<std::atomic<std::size_t>> made(directIndex.size());
    runParallel(pieces.size(), threads, [&](std::size_t i) {
        for (std::size_t t = 0; t < directIndex.size(); ++t) {
            const std::size_t d = (i + t) % directIndex.size();
            std::atomic<std::size_t>& m = made[d];
            for (std::size_t v = m.load(std::memory_order_acquire); v != i; v = m.load(std::memory_order_acquire))
                m.wait(v, std::memory_order_acquire);
            directCells[directIndex[d]].resize(offsets[i] + rows[i], Cells::Coding::empty());
            m.store(i + 1, std::memory_order_release);
            m.notify_all();
        }
        pieces[i].read();
        tellProgress(3);
    });
    result.textReleased = std::any_of(pieces.begin(), pieces.end(), [](const PieceReader& p) { return p.released; });
    result.columnsCut = std::any_of(pieces.begin(), pieces.end(), [](const PieceReader& p) { return p.columnsCut; });
    if (budget.exceeded) {
        result.tooManyCells = true;
        return result;
    }

    std::size_t n = 0;
    for (const PieceReader& piece : pieces) n = std::max(n, std::min(piece.maxFields, maxColumns));

    // The counts of every column, and the cells the worksheet will hold: a numeric column runs
    // to its last number, a text column to its last non-empty cell.
    result.columns.resize(n);
    std::vector<std::size_t> numberRows(n, 0);
    std::size_t cells = 0;
    for (std::size_t j = 0; j < n; ++j) {
        ColumnCells& column = result.columns[j];
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (j >= pieces[i].columns.size()) continue;
            const PieceColumn& c = pieces[i].columns[j];
            std::size_t extent = 0;
            for (const Run& run : c.runs) column.nonEmpty += run.size - run.padding;
            column.nonEmpty += c.directNumbers + c.nonNumbers;
            column.nonNumbers += c.nonNumbers;
            if (c.lastNumber != noRow) {
                numberRows[j] = offsets[i] + c.lastNumber + 1;
                extent = numberRows[j];
            }
            if (!c.runs.empty()) {
                numberRows[j] = offsets[i] + c.runs.back().first + c.runs.back().size;
                extent = numberRows[j];
            }
            if (c.lastNonNumber != noRow) extent = std::max(extent, offsets[i] + c.lastNonNumber + 1);
            if (extent > 0) column.extent = extent;
        }
        cells += column.isText() ? column.extent : numberRows[j];
    }
    if (cells > maxCells) {
        result.columns.clear();
        result.tooManyCells = true;
        return result;
    }

    // The direct cells end at their column's last number; the runs are joined into the other
    // columns and freed as they are copied.
    runParallel(n, threads, [&](std::size_t j) {
        ColumnCells& column = result.columns[j];
        const bool text = column.isText();
        if (j < direct.size() && direct[j]) {
            std::vector<Cells::Stored> own = std::move(directCells[j]);
            if (text) return;
            own.resize(numberRows[j], Cells::Coding::empty());
            // A column far shorter than the text gives back the rows it does not hold.
            if (2 * own.size() < own.capacity()) own.shrink_to_fit();
            column.values = std::move(own);
            return;
        }
        if (!text) {
            column.values.reserve(numberRows[j]);
            adviseHugePages(column.values.data(), numberRows[j] * sizeof(Cells::Stored));
        }
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (j >= pieces[i].columns.size()) continue;
            TaskControl::check();
            for (Run& run : pieces[i].columns[j].runs) {
                if (!text) {
                    column.values.resize(offsets[i] + run.first, Cells::Coding::empty());
                    for (const double* v = run.cells.get(); v != run.cells.get() + run.size; ++v)
                        column.values.push_back(std::isnan(*v) ? Cells::Coding::empty() : *v);
                }
                run.cells.reset();
            }
        }
    });
    return result;
}

}  // namespace lumetrax::CSVParser::detail
