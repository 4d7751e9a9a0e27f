// The non-template parts of the JSON coding: errors, integers, UUIDs, parsing and serialising.
#include "core/model/Coding.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "core/model/CellLists.hpp"
#include "core/model/TaskControl.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax {

namespace {

// Deeper nesting than any record of the document needs is refused before it can hurt.
constexpr int kMaxDepth = 256;

const char* typeName(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::string: return "a text";
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "a number";
        default: return "an unknown value";
    }
}

}  // namespace

CodingError CodingError::under(const std::string& step) const {
    std::string joined = step;
    if (!path_.empty()) joined += (path_.front() == '[' ? "" : ".") + path_;
    return CodingError(reason_, joined);
}

Date Date::now() {
    using namespace std::chrono;
    // 978307200 s separate the Unix epoch from 1 January 2001 00:00:00 UTC.
    double unixSeconds = duration<double>(system_clock::now().time_since_epoch()).count();
    return Date{unixSeconds - 978307200.0};
}

namespace Coding {

void fail(const std::string& reason) { throw CodingError(reason); }

void failWrongType(const char* expected, const Json& found) {
    throw CodingError(std::string("Expected ") + expected + ", found " + typeName(found) + ".");
}

void requireObject(const Json& json) {
    if (!json.is_object()) failWrongType("an object", json);
}

std::int64_t readInteger(const Json& j) {
    if (j.is_number_integer() && !j.is_number_unsigned()) return j.get<std::int64_t>();
    if (j.is_number_unsigned()) {
        auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) fail("The integer is out of range.");
        return static_cast<std::int64_t>(u);
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (!std::isfinite(d) || d != std::floor(d)) fail("Expected an integer, found a number with a fraction.");
        // 2^63 itself is out of range; every double below it converts exactly.
        if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) fail("The integer is out of range.");
        return static_cast<std::int64_t>(d);
    }
    failWrongType("an integer", j);
}

Uuid Codec<Uuid>::read(const Json& j) {
    if (!j.is_string()) failWrongType("a UUID text", j);
    const auto& text = j.get_ref<const std::string&>();
    if (auto u = Uuid::parse(text)) return *u;
    fail("\"" + text + "\" is not a UUID.");
}

void requireFinite(const Json& json) {
    switch (json.type()) {
        case Json::value_t::number_float:
            if (!std::isfinite(json.get<double>()))
                fail("A number that is not finite (NaN or infinity) cannot be written.");
            break;
        case Json::value_t::array:
        case Json::value_t::object:
            for (const auto& element : json) requireFinite(element);
            break;
        default: break;
    }
}

namespace {

// A direct reader of JSON text into the tree. nlohmann's own reader spends most of a large
// project's load time scanning numbers; this one reads them with std::from_chars (locale-free)
// and refuses nesting deeper than kMaxDepth before it can exhaust the stack.
class Reader {
public:
    explicit Reader(std::string_view text, CellLists* lists = nullptr)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), lists_(lists) {
        // A UTF-8 byte-order mark, as some editors put before the text, is no part of the JSON.
        if (text.starts_with("\xEF\xBB\xBF")) p_ += 3;
    }

    Json document() {
        try {
            Json j = value(0, lists_ && !lists_->pattern.empty() ? 0 : unmatched);
            skipSpace();
            if (p_ != end_) error("unexpected text after the end of the document");
            return j;
        } catch (const Misplaced& e) {
            throw e.error;
        }
    }

private:
    // An error that belongs to a place in the tree: the path is completed on the way out, so
    // that reading pays nothing for it until it happens.
    struct Misplaced {
        CodingError error;
    };

    [[noreturn]] void error(const char* what) {
        throw CodingError(std::string("The text is not valid JSON (") + what + ").");
    }

    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    // How many steps of the capture pattern the path to a value has matched; unmatched once it
    // has left the pattern.
    static constexpr std::size_t unmatched = static_cast<std::size_t>(-1);

    bool wildcard(std::size_t matched) const {
        return matched != unmatched && matched < lists_->pattern.size() && lists_->pattern[matched] == "*";
    }

    Json value(int depth, std::size_t matched = unmatched) {
        skipSpace();
        if (p_ == end_) error("unexpected end of text");
        switch (*p_) {
            case '{': return object(depth + 1, matched);
            case '[':
                if (matched != unmatched && matched == lists_->pattern.size()) {
                    CowVector<std::optional<double>> cells;
                    if (cellList(cells)) {
                        lists_->found.push_back({indices_, std::move(cells)});
                        return Json::array();
                    }
                }
                return array(depth + 1, matched);
            case '"': return Json(string());
            case 't': literal("true"); return Json(true);
            case 'f': literal("false"); return Json(false);
            case 'n': literal("null"); return Json(nullptr);
            default: return number();
        }
    }

    void literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            error("unknown literal");
        p_ += word.size();
    }

    Json object(int depth, std::size_t matched = unmatched) {
        if (depth > kMaxDepth) throw CodingError("The JSON text is nested too deeply.");
        const bool keyed = matched != unmatched && matched < lists_->pattern.size() && !wildcard(matched);
        ++p_;
        Json j = Json::object();
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return j;
        }
        while (true) {
            skipSpace();
            if (p_ == end_ || *p_ != '"') error("expected a key");
            std::string key = string();
            skipSpace();
            if (p_ == end_ || *p_ != ':') error("expected ':'");
            ++p_;
            // A doubled key would silently lose all but one of its values, and with them data
            // on the next save: refused, naming where in the tree it stands.
            auto [member, added] = j.emplace(std::move(key), nullptr);
            if (!added) throw Misplaced{CodingError("The key appears more than once.", member.key())};
            try {
                member.value() = value(depth, keyed && member.key() == lists_->pattern[matched] ? matched + 1 : unmatched);
            } catch (const Misplaced& inner) {
                throw Misplaced{inner.error.under(member.key())};
            }
            skipSpace();
            if (p_ == end_) error("unexpected end of text");
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == '}') {
                ++p_;
                return j;
            }
            error("expected ',' or '}'");
        }
    }

    Json array(int depth, std::size_t matched = unmatched) {
        if (depth > kMaxDepth) throw CodingError("The JSON text is nested too deeply.");
        ++p_;
        Json j = Json::array();
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return j;
        }
        const bool indexed = wildcard(matched);
        while (true) {
            // Long arrays are where large documents spend their time: a reader on a worker stops
            // here when cancelled, and says how far through the text it is.
            if ((j.size() & 0xFFF) == 0xFFF) {
                TaskControl::check();
                TaskControl::report(p_ - begin_, end_ - begin_);
            }
            try {
                if (indexed) {
                    indices_.push_back(j.size());
                    j.push_back(value(depth, matched + 1));
                    indices_.pop_back();
                } else {
                    j.push_back(value(depth));
                }
            } catch (const Misplaced& inner) {
                throw Misplaced{inner.error.under("[" + std::to_string(j.size()) + "]")};
            }
            skipSpace();
            if (p_ == end_) error("unexpected end of text");
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == ']') {
                ++p_;
                return j;
            }
            error("expected ',' or ']'");
        }
    }

    unsigned hex4() {
        if (end_ - p_ < 4) error("bad escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = *p_++;
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
            else error("bad escape");
        }
        return v;
    }

    std::string string() {
        ++p_;  // the opening quote
        std::string out;
        const char* run = p_;
        while (true) {
            if (p_ == end_) error("unterminated text");
            unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out.append(run, p_);
                ++p_;
                break;
            }
            if (c < 0x20) error("control character in text");
            if (c >= 0x80) {
                std::size_t at = static_cast<std::size_t>(p_ - run);
                std::string_view rest(run, static_cast<std::size_t>(end_ - run));
                std::size_t next = at;
                char32_t decoded = UnicodeText::decodeUtf8(rest, next);
                if (decoded == 0xFFFD && !(next - at == 3 && rest.compare(at, 3, "\xEF\xBF\xBD") == 0))
                    error("invalid UTF-8 in text");
                p_ = run + next;
                continue;
            }
            if (c != '\\') {
                ++p_;
                continue;
            }
            out.append(run, p_);
            ++p_;
            if (p_ == end_) error("bad escape");
            char e = *p_++;
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp = hex4();
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (end_ - p_ < 6 || p_[0] != '\\' || p_[1] != 'u') error("lone surrogate");
                        p_ += 2;
                        unsigned low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF) error("lone surrogate");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        error("lone surrogate");
                    }
                    UnicodeText::appendUtf8(out, static_cast<char32_t>(cp));
                    break;
                }
                default: error("bad escape");
            }
            run = p_;
        }
        return out;
    }

    // A list of numbers and nulls read straight into cells, each number as a tree would give it
    // to Codec<double>. False, with the reader back at the '[', for a list holding anything
    // else: read as a tree, it fails (or not) with the same error and place as ever.
    bool cellList(CowVector<std::optional<double>>& out) {
        const char* start = p_;
        ++p_;
        // In their stored form from the start: a list of ten million cells is never held twice.
        using Cells = CowVector<std::optional<double>>;
        std::vector<Cells::Stored> cells;
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            out = Cells();
            return true;
        }
        while (true) {
            // A column's cells are where a large document spends its time: see array().
            if ((cells.size() & 0xFFFF) == 0xFFFF) {
                TaskControl::check();
                TaskControl::report(p_ - begin_, end_ - begin_);
            }
            skipSpace();
            if (p_ == end_) error("unexpected end of text");
            const char c = *p_;
            if (c == 'n') {
                literal("null");
                cells.push_back(Cells::Coding::empty());
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                cells.push_back(Cells::Coding::encode(number<double>()));
            } else {
                p_ = start;
                return false;
            }
            skipSpace();
            if (p_ == end_) error("unexpected end of text");
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ == ']') {
                ++p_;
                out = Cells::fromStored(std::move(cells));
                return true;
            }
            error("expected ',' or ']'");
        }
    }

    // A number as the tree holds it (signed or unsigned integer where the text is integral and
    // fits, else double), or as Codec<double> reads that value.
    template <class Out = Json>
    Out number() {
        auto make = [](auto v) {
            if constexpr (std::is_same_v<Out, Json>)
                return Json(v);
            else
                return static_cast<double>(v);
        };
        const char* start = p_;
        bool integral = true;
        if (p_ != end_ && *p_ == '-') ++p_;
        if (p_ == end_ || *p_ < '0' || *p_ > '9') error("unexpected character");
        if (*p_ == '0') ++p_;
        else
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        if (p_ != end_ && *p_ == '.') {
            integral = false;
            ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9') error("bad number");
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9') error("bad number");
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        if (integral) {
            if (*start == '-') {
                std::int64_t v = 0;
                auto r = std::from_chars(start, p_, v);
                if (r.ec == std::errc() && r.ptr == p_) return make(v);
            } else {
                std::uint64_t v = 0;
                auto r = std::from_chars(start, p_, v);
                if (r.ec == std::errc() && r.ptr == p_) {
                    if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                        return make(static_cast<std::int64_t>(v));
                    return make(v);
                }
            }
        }
        double d = 0;
        auto r = std::from_chars(start, p_, d);
        if (r.ptr != p_) error("bad number");
        if (r.ec == std::errc::result_out_of_range) {
            // Underflow reads as zero (as any JSON reader gives it); overflow has no value.
            bool tiny = false;
            for (const char* q = start; q != p_; ++q)
                if ((*q == 'e' || *q == 'E') && q + 1 != p_ && q[1] == '-') tiny = true;
            if (!tiny) error("number out of range");
            return make(*start == '-' ? -0.0 : 0.0);
        }
        if (r.ec != std::errc()) error("bad number");
        return make(d);
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    CellLists* lists_;
    std::vector<std::size_t> indices_;  // of the lists the path to the current value passes
};

}  // namespace

Json parse(std::string_view text) { return Reader(text).document(); }

Json parse(std::string_view text, CellLists& lists) { return Reader(text, &lists).document(); }

namespace {

// The indented form with sorted keys (nlohmann's objects keep their keys sorted). Written here
// rather than with json::dump because saving large projects is dominated by number output, and
// std::to_chars gives the shortest round-trip text several times faster.
class Writer {
public:
    // Text collects in a buffer that is handed to the sink whenever it passes `chunk` bytes, so
    // a large document never needs one string of its whole size.
    static constexpr std::size_t chunk = 1 << 20;

    // With `cellsAtLongest`, each cell list is counted as if every cell took the longest text a
    // cell can have, without reading a cell, and the tree's own text is written as ever.
    Writer(const std::function<void(std::string_view)>& sink, const CellSource* cells = nullptr,
           bool cellsAtLongest = false)
        : sink_(sink), cells_(cells), cellsAtLongest_(cellsAtLongest) {
        out_.reserve(chunk + 4096);
    }

    // The bytes the cells at their longest added beyond what the sink was handed.
    std::size_t cellBound() const { return cellBound_; }
    ~Writer() = default;

    void document(const Json& j) { value(j, 0, cells_ && !cells_->pattern.empty() ? 0 : unmatched); }

    void finish() {
        out_ += '\n';
        sink_(out_);
        out_.clear();
    }

private:
    // How many steps of the cell source's pattern the path to a value has matched, as the reader
    // counts them; unmatched once it has left the pattern.
    static constexpr std::size_t unmatched = static_cast<std::size_t>(-1);

    bool wildcard(std::size_t matched) const {
        return matched != unmatched && matched < cells_->pattern.size() && cells_->pattern[matched] == "*";
    }

    void value(const Json& j, int depth, std::size_t matched = unmatched) {
        switch (j.type()) {
            case Json::value_t::null: out_ += "null"; break;
            case Json::value_t::boolean: out_ += j.get<bool>() ? "true" : "false"; break;
            case Json::value_t::number_integer: integer(j.get<std::int64_t>()); break;
            case Json::value_t::number_unsigned: unsignedInteger(j.get<std::uint64_t>()); break;
            case Json::value_t::number_float: number(j.get<double>()); break;
            case Json::value_t::string: string(j.get_ref<const std::string&>()); break;
            case Json::value_t::array:
                if (matched != unmatched && matched == cells_->pattern.size() && j.empty()) {
                    if (const CowVector<std::optional<double>>* cells = cells_->cells(indices_)) {
                        cellList(*cells, depth);
                        break;
                    }
                }
                array(j, depth, matched);
                break;
            case Json::value_t::object: object(j, depth, matched); break;
            default: out_ += "null"; break;
        }
    }

    void newline(int depth) {
        if (out_.size() >= chunk) {
            sink_(out_);
            out_.clear();
        }
        out_ += '\n';
        out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    void array(const Json& j, int depth, std::size_t matched = unmatched) {
        if (j.empty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        const bool indexed = wildcard(matched);
        std::size_t index = 0;
        for (const auto& element : j) {
            if (index) out_ += ',';
            newline(depth + 1);
            if (indexed) {
                indices_.push_back(index);
                value(element, depth + 1, matched + 1);
                indices_.pop_back();
            } else {
                value(element, depth + 1);
            }
            ++index;
        }
        newline(depth);
        out_ += ']';
    }

    // The list a tree holding the cells would have: each cell as Codec<std::optional<double>>
    // writes it, and a number that is not finite refused with its error.
    void cellList(const CowVector<std::optional<double>>& cells, int depth) {
        if (cells.empty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        if (cellsAtLongest_) {
            // A comma but before the first, a line break and the indent, then the longest shortest
            // form of a double ("-2.2250738585072014e-308"); "null" is shorter.
            constexpr std::size_t longestCell = 24;
            cellBound_ += cells.size() * (1 + 1 + static_cast<std::size_t>(depth + 1) * 2 + longestCell);
            newline(depth);
            out_ += ']';
            return;
        }
        std::size_t index = 0;
        // Chunk by chunk: an edited column is not joined into one block, which would live on with
        // its version in the undo history.
        for (std::size_t k = 0; k < cells.chunkCount(); ++k)
            for (const std::optional<double>& cell : cells.chunk(k)) {
                if ((index & 0xFFFF) == 0) {
                    TaskControl::check();
                    TaskControl::report(cellsWritten_, cells_->total);
                }
                if (index) out_ += ',';
                newline(depth + 1);
                value(Codec<std::optional<double>>::write(cell), depth + 1);
                ++index;
                ++cellsWritten_;
            }
        newline(depth);
        out_ += ']';
        TaskControl::report(cellsWritten_, cells_->total);
    }

    void object(const Json& j, int depth, std::size_t matched = unmatched) {
        if (j.empty()) {
            out_ += "{}";
            return;
        }
        out_ += '{';
        const bool keyed = matched != unmatched && matched < cells_->pattern.size() && !wildcard(matched);
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!first) out_ += ',';
            first = false;
            newline(depth + 1);
            string(it.key());
            out_ += ": ";
            value(it.value(), depth + 1, keyed && it.key() == cells_->pattern[matched] ? matched + 1 : unmatched);
        }
        newline(depth);
        out_ += '}';
    }

    void integer(std::int64_t v) {
        char buffer[24];
        auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        out_.append(buffer, r.ptr);
    }

    void unsignedInteger(std::uint64_t v) {
        char buffer[24];
        auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        out_.append(buffer, r.ptr);
    }

    void number(double v) {
        if (!std::isfinite(v)) fail("A number that is not finite (NaN or infinity) cannot be written.");
        char buffer[32];
        auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
        out_.append(buffer, r.ptr);
    }

    void string(const std::string& s) {
        // Control characters and the two JSON specials are escaped; invalid UTF-8 is replaced by
        // U+FFFD so that the file always reads back.
        out_ += '"';
        std::size_t runStart = 0;
        auto flush = [&](std::size_t upTo) { out_.append(s, runStart, upTo - runStart); };
        for (std::size_t i = 0; i < s.size();) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
                ++i;
                continue;
            }
            if (c >= 0x80) {
                std::size_t at = i;
                char32_t decoded = UnicodeText::decodeUtf8(s, at);
                if (decoded == 0xFFFD && !(at - i == 3 && s.compare(i, 3, "\xEF\xBF\xBD") == 0)) {
                    flush(i);
                    out_ += "\xEF\xBF\xBD";
                    i = at;
                    runStart = i;
                } else {
                    i = at;
                }
                continue;
            }
            flush(i);
            switch (c) {
                case '"': out_ += "\\\""; break;
                case '\\': out_ += "\\\\"; break;
                case '\n': out_ += "\\n"; break;
                case '\t': out_ += "\\t"; break;
                case '\r': out_ += "\\r"; break;
                case '\b': out_ += "\\b"; break;
                case '\f': out_ += "\\f"; break;
                default: {
                    static constexpr char hex[] = "0123456789abcdef";
                    out_ += "\\u00";
                    out_ += hex[c >> 4];
                    out_ += hex[c & 15];
                }
            }
            ++i;
            runStart = i;
        }
        flush(s.size());
        out_ += '"';
    }

    const std::function<void(std::string_view)>& sink_;
    const CellSource* cells_;
    const bool cellsAtLongest_;
    std::size_t cellBound_ = 0;
    std::vector<std::size_t> indices_;  // of the lists the path to the current value passes
    std::int64_t cellsWritten_ = 0;
    std::string out_;
};

}  // namespace

void serialize(const Json& json, const std::function<void(std::string_view)>& sink) {
    Writer writer(sink);
    writer.document(json);
    writer.finish();
}

void serialize(const Json& json, const CellSource& cells, const std::function<void(std::string_view)>& sink) {
    Writer writer(sink, &cells);
    writer.document(json);
    writer.finish();
}

std::size_t serializedSizeBound(const Json& json, const CellSource& cells) {
    std::size_t bytes = 0;
    const std::function<void(std::string_view)> count = [&bytes](std::string_view piece) { bytes += piece.size(); };
    Writer writer(count, &cells, true);
    writer.document(json);
    writer.finish();
    return bytes + writer.cellBound();
}

std::string serialize(const Json& json) {
    std::string out;
    serialize(json, [&](std::string_view piece) { out.append(piece); });
    return out;
}

}  // namespace Coding
}  // namespace lumetrax
