// CSVParser::decode: bytes of a data file to UTF-8 text, trying UTF-16 (with a byte-order mark),
// UTF-8, Shift-JIS, GB 18030 and Windows-1252 in turn, on glibc's iconv.
//
// Nearly any run of bytes is valid Shift-JIS or GB 18030, so strict decoding alone would read a
// European file's "°C", "µmol" or "Température" as katakana or hanzi. A double-byte decoding is
// therefore accepted first only when it looks like East Asian text: its common characters must
// outnumber the ones that a Western text read in the wrong encoding produces (see plausibility
// below). Otherwise Windows-1252 is tried, and the double-byte decodings are taken only when
// that fails too.
#include "core/import/CSVParser.hpp"

#include "core/import/CSVFields.hpp"
#include "core/model/TaskControl.hpp"

#include <iconv.h>
#include <algorithm>
#include <cerrno>
#include <optional>

namespace lumetrax::CSVParser {

namespace {

// Room for the UTF-8 form of `bytes` read in a legacy encoding: no single-byte, Shift-JIS or
// GB 18030 character becomes more than three UTF-8 bytes per byte above ASCII, and ASCII stays
// as it is. A cheap pass, so that decoding fills one string without growing it.
std::size_t utf8Bound(std::string_view bytes) {
    std::size_t high = 0;
    for (char c : bytes) high += static_cast<unsigned char>(c) >> 7;
    return bytes.size() + 2 * high;
}

// The same for UTF-16: one to three UTF-8 bytes per code unit.
std::size_t utf8BoundOfUtf16(std::string_view bytes, bool bigEndian) {
    std::size_t bound = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        unsigned unit = bigEndian
                            ? (static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1])
                            : (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i]);
        bound += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
    }
    return bound + 4;
}

// Strict conversion to UTF-8: none on any invalid or incomplete sequence. One pass through a
// small buffer into a string reserved at `bound`, so that the text costs its own size once.
std::optional<std::string> convert(std::string_view bytes, const char* from, std::size_t bound) {
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    struct Closer {
        iconv_t cd;
        ~Closer() { iconv_close(cd); }
    } closer{cd};
    std::string out;
    out.reserve(bound);
    char buffer[1 << 16];
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    bool ok = true;
    for (std::size_t round = 1;; ++round) {
        // A large file looks now and then whether the work was cancelled.
        if (round % 64 == 0) TaskControl::check();
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        // After the input, one call without input flushes any pending state.
        const bool flushing = inLeft == 0;
        std::size_t result =
            flushing ? iconv(cd, nullptr, nullptr, &to, &toLeft) : iconv(cd, &in, &inLeft, &to, &toLeft);
        out.append(buffer, sizeof buffer - toLeft);
        if (result != static_cast<std::size_t>(-1)) {
            if (flushing) break;
            continue;
        }
        // E2BIG only asks for another round; EILSEQ is an invalid sequence and EINVAL input that
        // ends inside a character.
        if (errno != E2BIG) {
            ok = false;
            break;
        }
    }
    if (!ok) return std::nullopt;
    return out;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    // A large text looks now and then whether the work was cancelled.
    constexpr std::ptrdiff_t checkBytes = std::ptrdiff_t{16} << 20;
    const unsigned char* checkAt = p;
    while (p < end) {
        if (p >= checkAt) {
            TaskControl::check();
            checkAt = p + std::min(checkBytes, end - p);
        }
        // Eight ASCII bytes at a time: data files are mostly ASCII.
        while (checkAt - p >= 8) {
            std::uint64_t word;
            __builtin_memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p >= end) break;
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (end - p <= extra) return false;
        if (p[1] < low || p[1] > high) return false;
        for (int k = 2; k <= extra; ++k)
            if ((p[k] & 0xC0) != 0x80) return false;
        p += extra + 1;
    }
    return true;
}

// UTF-8 with every maximal invalid subsequence replaced by U+FFFD.
std::string repairUtf8(std::string_view text) {
    std::string out;
    out.reserve(utf8Bound(text));
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t start = at;
        unsigned char c = static_cast<unsigned char>(text[at]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++at;
            continue;
        }
        // Find the longest valid prefix of a sequence starting here.
        std::size_t length = 1;
        int extra = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
        bool valid = extra > 0;
        for (int k = 1; valid && k <= extra; ++k) {
            if (start + k >= text.size()) {
                valid = false;
                break;
            }
            unsigned char b = static_cast<unsigned char>(text[start + k]);
            unsigned char low = 0x80, high = 0xBF;
            if (k == 1) {
                if (c == 0xE0) low = 0xA0;
                if (c == 0xED) high = 0x9F;
                if (c == 0xF0) low = 0x90;
                if (c == 0xF4) high = 0x8F;
            }
            if (b < low || b > high) {
                valid = false;
                break;
            }
            length = static_cast<std::size_t>(k) + 1;
        }
        if (valid) {
            out.append(text.substr(start, length));
        } else {
            out.append("\xEF\xBF\xBD");
        }
        at = start + length;
    }
    return out;
}

bool isAsciiLetter(int b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// How a double-byte decoding's characters speak for or against it being East Asian text.
struct Evidence {
    std::size_t common = 0;
    std::size_t foreign = 0;
    bool plausible() const { return common > foreign; }
};

// Shift-JIS lead bytes that Windows-1252 reads as something a Western word holds between two
// letters: the accented letters, Š Œ Ž š œ ž Ÿ, the apostrophes, the dashes and the ellipsis
// ("Young’s", "Fe–Ni"). Only these can be a Western letter or sign mistaken for the lead of a
// Shift-JIS character; the kana lead bytes 82 and 83 ("‚" and "ƒ") never sit inside a word.
bool isWesternInWord(unsigned char b) {
    switch (b) {
        case 0x85:
        case 0x8A:
        case 0x8C:
        case 0x8E:
        case 0x91:
        case 0x92:
        case 0x96:
        case 0x97:
        case 0x9A:
        case 0x9C:
        case 0x9E:
        case 0x9F:
            return true;
        default:
            return b >= 0xC0;
    }
}

// A Western letter or sign read as the lead of a double-byte character sits inside a word: the
// character before it is an ASCII letter on its own (not the second byte of another double-byte
// character, which is how "ステップ" holds "X", "e" and "b"), and its second byte or the byte after
// it is an ASCII letter too ("Température": the "é" takes the "r" as its second byte).
bool looksWestern(std::string_view bytes, std::size_t start, std::size_t length, bool afterAsciiLetter) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (!afterAsciiLetter) return false;
    std::size_t last = start + length - 1;
    return isAsciiLetter(at(last)) || (last + 1 < bytes.size() && isAsciiLetter(at(last + 1)));
}

// Shift-JIS (code page 932). Common: the characters of JIS X 0208 rows 1 to 47 (symbols,
// full-width letters, kana, Greek, Cyrillic, level-1 kanji) and the NEC specials such as "㎜".
// Words of three or more half-width katakana count as common too. Foreign: level-2 kanji and
// vendor extensions (lead bytes 99 and up), and half-width katakana standing alone, which is how
// "°", "µ", "²" and capital accented letters read.
Evidence shiftJISEvidence(std::string_view bytes) {
    Evidence e;
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    auto isHalfWidthKana = [&](std::size_t i) { return i < bytes.size() && at(i) >= 0xA1 && at(i) <= 0xDF; };
    bool afterAsciiLetter = false;
    for (std::size_t i = 0; i < bytes.size();) {
        unsigned char b = at(i);
        if (isHalfWidthKana(i)) {
            std::size_t run = 1;
            while (isHalfWidthKana(i + run)) ++run;
            if (run == 1) ++e.foreign;
            if (run >= 3) ++e.common;
            afterAsciiLetter = false;
            i += run;
            continue;
        }
        bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        if (!lead || i + 1 >= bytes.size()) {
            afterAsciiLetter = isAsciiLetter(b);
            ++i;
            continue;
        }
        if (b >= 0x99 || (isWesternInWord(b) && looksWestern(bytes, i, 2, afterAsciiLetter)))
            ++e.foreign;
        else
            ++e.common;
        afterAsciiLetter = false;
        i += 2;
    }
    return e;
}

// GB 18030. Common: the GB 2312 symbol rows and hanzi (first byte A1-A9 or B0-F7, second byte
// A1-FE). Foreign: every other two- or four-byte character (GBK extensions, user-defined areas,
// four-byte forms), where a Western letter followed by an ASCII byte lands.
Evidence gb18030Evidence(std::string_view bytes) {
    Evidence e;
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    bool afterAsciiLetter = false;
    for (std::size_t i = 0; i < bytes.size();) {
        unsigned char b = at(i);
        if (b < 0x81 || b == 0xFF || i + 1 >= bytes.size()) {
            afterAsciiLetter = isAsciiLetter(b);
            ++i;
            continue;
        }
        unsigned char second = at(i + 1);
        std::size_t length = second >= 0x30 && second <= 0x39 ? 4 : 2;
        if (i + length > bytes.size()) break;
        bool gb2312 =
            length == 2 && ((b >= 0xA1 && b <= 0xA9) || (b >= 0xB0 && b <= 0xF7)) && second >= 0xA1 && second <= 0xFE;
        if (gb2312 && !looksWestern(bytes, i, length, afterAsciiLetter))
            ++e.common;
        else
            ++e.foreign;
        afterAsciiLetter = false;
        i += length;
    }
    return e;
}

}  // namespace

bool detail::isValidUtf8(std::string_view bytes) {
    return lumetrax::CSVParser::isValidUtf8(bytes);
}

std::string decode(std::string_view data) {
    if (data.size() >= 2) {
        auto b0 = static_cast<unsigned char>(data[0]), b1 = static_cast<unsigned char>(data[1]);
        const char* utf16 = b0 == 0xFF && b1 == 0xFE ? "UTF-16LE" : b0 == 0xFE && b1 == 0xFF ? "UTF-16BE" : nullptr;
        if (utf16) {
            std::string_view units = data.substr(2);
            if (auto text = convert(units, utf16, utf8BoundOfUtf16(units, b0 == 0xFE))) return std::move(*text);
        }
    }
    if (isValidUtf8(data)) {
        // A byte-order mark is no part of the text.
        if (data.starts_with("\xEF\xBB\xBF")) data.remove_prefix(3);
        return std::string(data);
    }
    // The evidence is a cheap pass over the bytes; each conversion costs a copy of the file.
    const std::size_t bound = utf8Bound(data);
    bool shiftJISLikely = shiftJISEvidence(data).plausible();
    if (shiftJISLikely) {
        if (auto text = convert(data, "CP932", bound)) return std::move(*text);
    }
    bool gb18030Likely = gb18030Evidence(data).plausible();
    if (gb18030Likely) {
        if (auto text = convert(data, "GB18030", bound)) return std::move(*text);
    }
    if (auto text = convert(data, "WINDOWS-1252", bound)) return std::move(*text);
    if (!shiftJISLikely) {
        if (auto text = convert(data, "CP932", bound)) return std::move(*text);
    }
    if (!gb18030Likely) {
        if (auto text = convert(data, "GB18030", bound)) return std::move(*text);
    }
    return repairUtf8(data);
}

}  // namespace lumetrax::CSVParser
