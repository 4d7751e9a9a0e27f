// Rewriting a PDF document's streams: the objects are found through the cross-reference table,
// the changes are made as replacements of byte ranges in document order, and each object's new
// offset is its old one moved by the replacements before it.
#include "app/render/output/PDFStreams.hpp"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>

namespace lumetrax::PDFStreams {

namespace {

// Takes a PDF document held in memory, hands parts of it to a caller's function and builds a new
// document from what comes back. Table::of first reads and checks the cross-reference table, and
// both public functions give up where it finds another layout. They then walk the objects by
// number and collect replacements whose positions refer to the original bytes, which stay
// unchanged throughout. One closing step, replaced, sorts these, copies the document around them
// and writes a new table. Every refusal is an empty optional, so no half-changed document comes
// out.
std::string_view view(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// Returns the text's size when only blanks remain, so a caller that reads a character at the
// result must check the bound first. Comments starting with % are not skipped.
std::size_t skipSpaces(std::string_view text, std::size_t at) {
    while (at < text.size() && isSpace(text[at])) ++at;
    return at;
}

// A non-negative integer at `at`, and where it ends.
std::optional<std::pair<std::size_t, std::size_t>> integerAt(std::string_view text, std::size_t at) {
    // from_chars skips no blanks and accepts no sign here, so callers step over blanks first. On
    // "12 0 R" at 0 the result is 12 and 2, the position just after the digits. A number too large
    // for size_t gives nothing, as does a place without a digit.
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (error != std::errc()) return std::nullopt;
    return std::pair{value, static_cast<std::size_t>(end - text.data())};
}

std::optional<std::string> inflated(std::string_view data) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    std::string out;
    // The first guess is four times the input but at least 4096 bytes: 1000 bytes of input start
    // with 4096, 5000 with 20000. The loop doubles it whenever it is full.
    out.resize(std::max<std::size_t>(4 * data.size(), 4096));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    // The cast loses nothing, because Table::of refuses documents above 0xffffffff bytes and the
    // data is a piece of one.
    z.avail_in = static_cast<uInt>(data.size());
    int status = Z_OK;
    while (status == Z_OK) {
        if (z.total_out == out.size()) out.resize(2 * out.size());
        // Set again in each round, since growing the string may have moved its buffer; total_out
        // says how much is already written.
        z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - z.total_out, 1u << 30));
        status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_BUF_ERROR && z.avail_out != 0) break;  // the data ends early
        if (status == Z_BUF_ERROR) status = Z_OK;
    }
    // Only Z_STREAM_END means that the stream was complete and its checksum matched. Content that
    // stops early is dropped and never reaches the caller's function.
    const bool whole = status == Z_STREAM_END;
    out.resize(z.total_out);
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    return out;
}

// Compressed fast: the streams rewritten are long paths, written once.
std::optional<std::string> deflated(std::string_view content) {
    // compressBound gives the largest size the result can have. compress2 takes it as the room
    // available and overwrites it with the size really used, to which the string is then cut.
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(content.data()),
                  static_cast<uLong>(content.size()), Z_BEST_SPEED) != Z_OK)
        return std::nullopt;
    out.resize(size);
    return out;
}

// The `length` bytes from `at` in the original document give way to `bytes`, which may be shorter
// or longer. Positions are never adjusted for other replacements; that happens in replaced.
struct Replacement {
    std::size_t at, length;
    std::string bytes;
};

}  // namespace

namespace {

// The objects of a document as its cross-reference table lists them: the classic table the last
// "startxref" points to, one subsection from object 0.
struct Table {
    // Byte positions in the document: the word "xref", the first table entry, the end of the last
    // entry, and the last "startxref".
    std::size_t xref = 0, entries = 0, tableEnd = 0, startKey = 0;
    // Both vectors are indexed by object number. Where `used` is false the entry is a free one,
    // and its number is not the position of an object.
    std::vector<std::size_t> offsets;
    std::vector<bool> used;

    static std::optional<Table> of(std::string_view text) {
        if (text.size() > 0xffffffffu) return std::nullopt;
        Table t;
        t.startKey = text.rfind("startxref");
        if (t.startKey == std::string_view::npos) return std::nullopt;
        const auto start = integerAt(text, skipSpaces(text, t.startKey + 9));
        // The position must lie before "startxref", which also keeps substr in range. A document
        // with a cross-reference stream has no "xref" word there and is refused.
        if (!start || start->first >= t.startKey || text.substr(start->first, 4) != "xref") return std::nullopt;
        t.xref = start->first;
        std::size_t at = skipSpaces(text, t.xref + 4);
        const auto first = integerAt(text, at);
        if (!first || first->first != 0) return std::nullopt;
        const auto count = integerAt(text, skipSpaces(text, first->second));
        // The upper limit keeps the multiplication by 20 below from overflowing.
        if (!count || count->first == 0 || count->first > 10000000) return std::nullopt;
        at = skipSpaces(text, count->second);
        const std::size_t objects = count->first;
        // Every entry takes exactly 20 bytes, so this one check makes all the reads in the loop
        // below fall inside the text.
        if (at + 20 * objects > text.size()) return std::nullopt;
        t.entries = at;
        t.offsets.assign(objects, 0);
        t.used.assign(objects, false);
        for (std::size_t k = 0; k < objects; ++k) {
            const std::string_view entry = text.substr(t.entries + 20 * k, 20);
            const auto offset = integerAt(entry, 0);
            // In "0000000015 00000 n" the offset is 15, its digits end at 10 and the letter stands
            // at 17. Digits that end anywhere else mean that the entries are not laid out in steps
            // of 20.
            if (!offset || offset->second != 10 || (entry[17] != 'n' && entry[17] != 'f')) return std::nullopt;
            t.used[k] = entry[17] == 'n';
            t.offsets[k] = offset->first;
            // Objects must come before the table, because replaced applies the replacements only
            // to the part in front of it.
            if (t.used[k] && t.offsets[k] >= t.xref) return std::nullopt;
        }
        t.tableEnd = t.entries + 20 * objects;
        // A second subsection would stand here in place of the trailer, so tables in several
        // pieces are refused.
        if (text.substr(t.tableEnd, 7) != "trailer") return std::nullopt;
        return t;
    }

    std::size_t objects() const { return offsets.size(); }
};

// The document with the replacements made (none overlapping) and a table of the objects' new
// offsets; the document as it is where there are none.
std::optional<std::vector<std::uint8_t>> replaced(const std::vector<std::uint8_t>& pdf, const Table& table,
                                                  std::vector<Replacement> replacements) {
    if (replacements.empty()) return pdf;
    const std::string_view text = view(pdf);
    // The callers add replacements by object number, which need not follow the order in the file,
    // and a length object may lie behind its stream.
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement& a, const Replacement& b) { return a.at < b.at; });
    // Once sorted, comparing neighbours is enough. Ranges may touch but not overlap; two changed
    // streams sharing one length object would both replace the same digits, and end here.
    for (std::size_t k = 1; k < replacements.size(); ++k)
        if (replacements[k].at < replacements[k - 1].at + replacements[k - 1].length) return std::nullopt;

    // The document again: the replacements in order, then a table of the objects' new offsets.
    std::vector<std::uint8_t> out;
    std::size_t total = table.xref;
    // For a replacement that shrinks, the unsigned difference wraps round, but the sum still comes
    // out right.
    for (const Replacement& r : replacements) total += r.bytes.size() - r.length;
    out.reserve(total + (text.size() - table.xref) + 64);
    std::map<std::size_t, std::ptrdiff_t> shiftFrom;  // from each replacement's end, the shift
    std::ptrdiff_t shift = 0;
    std::size_t copied = 0;
    auto append = [&](std::string_view part) { out.insert(out.end(), part.begin(), part.end()); };
    for (const Replacement& r : replacements) {
        append(text.substr(copied, r.at - copied));
        append(r.bytes);
        copied = r.at + r.length;
        shift += static_cast<std::ptrdiff_t>(r.bytes.size()) - static_cast<std::ptrdiff_t>(r.length);
        shiftFrom[copied] = shift;
    }
    append(text.substr(copied, table.xref - copied));
    // Finds the last replacement that ends at or before the offset and adds the shift reached
    // there. If 50 bytes at 100 become 80, the shift is 30 from 150 on: an object at 150 moves to
    // 180, one at 90 stays.
    auto moved = [&](std::size_t offset) {
        auto it = shiftFrom.upper_bound(offset);
        if (it == shiftFrom.begin()) return offset;
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset) + std::prev(it)->second);
    };
    const std::size_t newXref = out.size();
    append(text.substr(table.xref, table.entries - table.xref));
    char entry[32];
    for (std::size_t k = 0; k < table.objects(); ++k) {
        // A free entry keeps its number, since it does not point into the document.
        const std::size_t offset = table.used[k] ? moved(table.offsets[k]) : table.offsets[k];
        // Ten digits with leading zeros, then the last ten bytes of the old entry with generation,
        // letter and line end, make 20 bytes again.
        std::snprintf(entry, sizeof entry, "%010zu%s", offset,
                      std::string(text.substr(table.entries + 20 * k + 10, 10)).c_str());
        append(std::string_view(entry, 20));
    }
    append(text.substr(table.tableEnd, table.startKey - table.tableEnd));
    append("startxref\n" + std::to_string(newXref) + "\n%%EOF\n");
    return out;
}

}  // namespace

// Each changed stream gives two replacements, one for its length and one for its data. A misfit in
// a later object abandons the whole result even though `edit` has already run on earlier streams,
// so an `edit` that keeps state must allow for that.
std::optional<std::vector<std::uint8_t>> rewrite(const std::vector<std::uint8_t>& pdf, const Edit& edit) {
    const std::string_view text = view(pdf);
    const std::optional<Table> found = Table::of(text);
    if (!found) return std::nullopt;
    const Table& table = *found;
    const std::size_t objects = table.objects();
    const std::vector<std::size_t>& offsets = table.offsets;
    const std::vector<bool>& used = table.used;

    // The value of an object that is a plain integer (a stream's length written after it), and
    // where that integer lies.
    auto integerObject = [&](std::size_t number) -> std::optional<std::pair<std::size_t, std::size_t>> {
        if (number >= objects || !used[number]) return std::nullopt;
        std::size_t p = offsets[number];
        const std::size_t obj = text.find("obj", p);
        // The object's header is short, so an "obj" further away than this would belong to
        // something else.
        if (obj == std::string_view::npos || obj > p + 32) return std::nullopt;
        p = skipSpaces(text, obj + 3);
        const auto value = integerAt(text, p);
        if (!value) return std::nullopt;
        return std::pair{value->first, p};
    };
    std::vector<Replacement> replacements;
    for (std::size_t number = 1; number < objects; ++number) {
        if (!used[number]) continue;
        const std::size_t begin = offsets[number];
        const std::size_t endObject = text.find("endobj", begin);
        const std::size_t keyword = text.find("stream", begin);
        if (endObject == std::string_view::npos) return std::nullopt;
        // The first "stream" lies beyond this object's end, so the object has none.
        if (keyword == std::string_view::npos || keyword > endObject) continue;
        const std::string_view dictionary = text.substr(begin, keyword - begin);
        if (dictionary.find("/FlateDecode") == std::string_view::npos ||
            dictionary.find("/Subtype /Image") != std::string_view::npos ||
            dictionary.find("/Length1") != std::string_view::npos ||
            dictionary.find("/Subtype /Type1C") != std::string_view::npos ||
            dictionary.find("/Subtype /CIDFontType0C") != std::string_view::npos ||
            dictionary.find("/Subtype /OpenType") != std::string_view::npos ||
            dictionary.find("/DecodeParms") != std::string_view::npos)
            continue;
        std::size_t data = keyword + 6;
        // Exactly one line end is skipped. Skipping all blanks could swallow compressed bytes that
        // happen to look like blanks.
        if (text.substr(data, 2) == "\r\n")
            data += 2;
        else if (data < text.size() && text[data] == '\n')
            data += 1;
        else
            return std::nullopt;
        // The length, written in the dictionary or as an object of its own.
        const std::size_t lengthKey = dictionary.find("/Length ");
        if (lengthKey == std::string_view::npos) return std::nullopt;
        const std::size_t valueAt = skipSpaces(dictionary, lengthKey + 7);
        const auto value = integerAt(dictionary, valueAt);
        if (!value) return std::nullopt;
        std::size_t length = value->first, lengthAt = begin + valueAt, lengthEnd = begin + value->second;
        // "/Length 1234" is the length itself, while "/Length 12 0 R" names object 12, which holds
        // it. Only a second integer followed by R tells them apart.
        const std::size_t afterValue = skipSpaces(dictionary, value->second);
        const auto generation = integerAt(dictionary, afterValue);
        if (generation && skipSpaces(dictionary, generation->second) < dictionary.size() &&
            dictionary[skipSpaces(dictionary, generation->second)] == 'R') {
            const auto object = integerObject(value->first);
            if (!object) return std::nullopt;
            length = object->first;
            lengthAt = object->second;
            // integerObject has just read an integer at this position, so the result is there.
            lengthEnd = integerAt(text, lengthAt)->second;
        }
        // Also refuses a stream whose compressed bytes happen to contain "endobj", since the
        // search above would have stopped inside it.
        if (data + length > endObject) return std::nullopt;
        const std::optional<std::string> content = inflated(text.substr(data, length));
        if (!content) return std::nullopt;
        std::optional<std::string> changed = edit(*content);
        if (!changed) continue;
        std::optional<std::string> packed = deflated(*changed);
        if (!packed) return std::nullopt;
        // The new length may have fewer or more digits, as from 1000 to 998, so this too moves
        // what follows. It is added before the next line moves `packed` away.
        replacements.push_back({lengthAt, lengthEnd - lengthAt, std::to_string(packed->size())});
        replacements.push_back({data, length, std::move(*packed)});
    }
    return replaced(pdf, table, std::move(replacements));
}

std::optional<std::vector<std::uint8_t>> rewriteObjects(const std::vector<std::uint8_t>& pdf, const ObjectEdit& edit) {
    const std::string_view text = view(pdf);
    const std::optional<Table> found = Table::of(text);
    if (!found) return std::nullopt;
    const Table& table = *found;
    std::vector<Replacement> replacements;
    for (std::size_t number = 1; number < table.objects(); ++number) {
        if (!table.used[number]) continue;
        const std::size_t begin = table.offsets[number];
        const std::size_t obj = text.find("obj", begin);
        const std::size_t endObject = text.find("endobj", begin);
        // Without a header, the "obj" found would be the one inside "endobj", three bytes past its
        // start, and the document is refused.
        if (obj == std::string_view::npos || endObject == std::string_view::npos || obj > endObject)
            return std::nullopt;
        const std::size_t from = obj + 3;
        const std::string_view object = text.substr(from, endObject - from);
        // A stream's bytes may hold anything, "endobj" too: objects with streams are left as they are.
        if (object.find("stream") != std::string_view::npos) continue;
        std::optional<std::string> changed = edit(object);
        if (!changed) continue;
        // The new text lands directly between "obj" and "endobj", so the blanks at both ends of
        // the old text are the caller's function's to keep.
        replacements.push_back({from, object.size(), std::move(*changed)});
    }
    return replaced(pdf, table, std::move(replacements));
}

}  // namespace lumetrax::PDFStreams
