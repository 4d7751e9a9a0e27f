// Reading the central directory of a zip archive and unpacking its members with zlib.
#include "core/import/ZipArchive.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "core/model/UnicodeText.hpp"

namespace lumetrax {

using XLSXReader::XLSXError;

namespace {

constexpr std::size_t endRecordSize = 22;
constexpr std::size_t maxCommentSize = 65535;
constexpr std::size_t directoryRecordSize = 46;
constexpr std::size_t localHeaderSize = 30;
constexpr std::size_t zip64LocatorSize = 20;
constexpr std::size_t zip64EndRecordSize = 56;
constexpr std::uint16_t zip64ExtraId = 0x0001;
constexpr std::uint16_t saturated16 = 0xFFFF;
constexpr std::uint32_t saturated32 = 0xFFFFFFFF;

std::uint16_t u16(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}

std::uint32_t u32(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::uint32_t>(d[at]) | (static_cast<std::uint32_t>(d[at + 1]) << 8) |
           (static_cast<std::uint32_t>(d[at + 2]) << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}

std::uint64_t u64(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::uint64_t>(u32(d, at)) | (static_cast<std::uint64_t>(u32(d, at + 4)) << 32);
}

// Whether `length` bytes from `at` lie inside `size` bytes; no sum that could overflow is formed.
bool inside(std::uint64_t size, std::uint64_t at, std::uint64_t length) {
    return at <= size && length <= size - at;
}

// A 64-bit size or offset no file can reach is kept at the largest signed value, which every later
// check against the data refuses just the same.
std::int64_t clamped(std::uint64_t value) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::int64_t>::max()));
}

bool signatureAt(std::span<const std::uint8_t> d, std::size_t at, std::uint8_t third, std::uint8_t fourth) {
    return d[at] == 0x50 && d[at + 1] == 0x4B && d[at + 2] == third && d[at + 3] == fourth;
}

// Member names are UTF-8 with every invalid sequence replaced.
std::string decodeName(std::span<const std::uint8_t> bytes) {
    std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string name;
    name.reserve(raw.size());
    for (std::size_t at = 0; at < raw.size();) UnicodeText::appendUtf8(name, UnicodeText::decodeUtf8(raw, at));
    return name;
}

// ASCII names, nearly all of them, are lowered without a trip through ICU.
std::string lowered(std::string_view name) {
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out(name);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    return UnicodeText::lowercased(name);
}

// The values of a directory record that may not fit their fields.
struct WideFields {
    std::uint64_t uncompressedSize;
    std::uint64_t compressedSize;
    std::uint64_t localHeaderOffset;
    std::uint64_t diskStart;
};

// A writer whose sizes, offset or disk number do not fit their 32- and 16-bit fields writes those
// fields saturated and gives their values again in the ZIP64 extended information field: only the
// saturated ones, 64 bits each (the disk 32), in the order of WideFields. A field with no such
// block keeps its saturated value, as older writers meant it; a block too short for the values it
// must hold is corrupt. Blocks are walked while they fit the extra field; a broken tail of other
// blocks is ignored, as it always was. The disk number is read for the block's length alone: the
// archive is one file, and the end record's disk numbers are not looked at either.
void readZip64Extra(std::span<const std::uint8_t> extra, WideFields& f) {
    const bool wideUncompressed = f.uncompressedSize == saturated32, wideCompressed = f.compressedSize == saturated32,
               wideOffset = f.localHeaderOffset == saturated32, wideDisk = f.diskStart == saturated16;
    if (!wideUncompressed && !wideCompressed && !wideOffset && !wideDisk) return;
    for (std::size_t at = 0; extra.size() - at >= 4;) {
        const std::uint16_t id = u16(extra, at);
        const std::size_t length = u16(extra, at + 2);
        if (length > extra.size() - at - 4) return;
        if (id != zip64ExtraId) {
            at += 4 + length;
            continue;
        }
        const auto block = extra.subspan(at + 4, length);
        std::size_t next = 0;
        const auto take = [&](std::size_t width) {
            if (block.size() - next < width) throw XLSXError::corrupt();
            const std::uint64_t value = width == 8 ? u64(block, next) : u32(block, next);
            next += width;
            return value;
        };
        if (wideUncompressed) f.uncompressedSize = take(8);
        if (wideCompressed) f.compressedSize = take(8);
        if (wideOffset) f.localHeaderOffset = take(8);
        if (wideDisk) f.diskStart = take(4);
        return;
    }
}

}  // namespace

ZipArchive::ZipArchive(std::span<const std::uint8_t> data) : data_(data.begin(), data.end()) {
    const std::span<const std::uint8_t> d(data_);
    const std::size_t size = d.size();
    if (size < endRecordSize) throw XLSXError::notAZip();

    // The end record is the last thing in the file but for its comment of at most 65535 bytes;
    // the occurrence of its signature nearest the end wins.
    const std::size_t lowest = size > endRecordSize + maxCommentSize ? size - endRecordSize - maxCommentSize : 0;
    std::optional<std::size_t> end;
    for (std::size_t p = size - endRecordSize;; --p) {
        if (signatureAt(d, p, 0x05, 0x06)) {
            end = p;
            break;
        }
        if (p == lowest) break;
    }
    if (!end) throw XLSXError::notAZip();

    std::uint64_t count = u16(d, *end + 10);
    std::uint64_t at = u32(d, *end + 16);
    // A count or directory offset too large for the end record is written saturated there and
    // given in the ZIP64 end record, which the locator just before the end record points at.
    if ((count == saturated16 || at == saturated32) && *end >= zip64LocatorSize &&
        signatureAt(d, *end - zip64LocatorSize, 0x06, 0x07)) {
        const std::uint64_t record = u64(d, *end - zip64LocatorSize + 8);
        if (!inside(size, record, zip64EndRecordSize) ||
            !signatureAt(d, static_cast<std::size_t>(record), 0x06, 0x06)) {
            throw XLSXError::corrupt();
        }
        const auto r = static_cast<std::size_t>(record);
        if (count == saturated16) count = u64(d, r + 32);
        if (at == saturated32) at = u64(d, r + 48);
    }
    // Every record takes 46 bytes at least: a count the data cannot hold is refused before reading.
    if (count > size / directoryRecordSize) throw XLSXError::corrupt();
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!inside(size, at, directoryRecordSize) || !signatureAt(d, static_cast<std::size_t>(at), 0x01, 0x02)) {
            throw XLSXError::corrupt();
        }
        const auto p = static_cast<std::size_t>(at);
        const std::size_t nameLength = u16(d, p + 28);
        const std::size_t extraLength = u16(d, p + 30);
        const std::size_t commentLength = u16(d, p + 32);
        if (!inside(size, p + directoryRecordSize, nameLength)) throw XLSXError::corrupt();
        WideFields wide{u32(d, p + 24), u32(d, p + 20), u32(d, p + 42), u16(d, p + 34)};
        const std::size_t extraStart = p + directoryRecordSize + nameLength;
        readZip64Extra(d.subspan(extraStart, std::min(extraLength, size - extraStart)), wide);
        Entry entry;
        entry.method = u16(d, p + 10);
        entry.compressedSize = clamped(wide.compressedSize);
        entry.uncompressedSize = clamped(wide.uncompressedSize);
        entry.localHeaderOffset = clamped(wide.localHeaderOffset);
        entries_[decodeName(d.subspan(p + directoryRecordSize, nameLength))] = entry;
        at += directoryRecordSize + nameLength + extraLength + commentLength;
    }
    for (const auto& member : entries_) lowered_.emplace(lowered(member.first), member.first);
}

const ZipArchive::Entry* ZipArchive::find(std::string_view name) const {
    if (auto it = entries_.find(std::string(name)); it != entries_.end()) return &it->second;
    auto it = lowered_.find(lowered(name));
    return it != lowered_.end() ? &entries_.at(it->second) : nullptr;
}

std::optional<std::vector<std::uint8_t>> ZipArchive::entry(std::string_view name) const {
    const Entry* entry = find(name);
    if (!entry) return std::nullopt;

    const std::span<const std::uint8_t> d(data_);
    const std::uint64_t size = d.size();
    const auto header = static_cast<std::uint64_t>(entry->localHeaderOffset);
    if (!inside(size, header, localHeaderSize)) throw XLSXError::corrupt();
    const auto h = static_cast<std::size_t>(header);
    const std::uint64_t start = header + localHeaderSize + u16(d, h + 26) + u16(d, h + 28);
    const auto length = static_cast<std::uint64_t>(entry->compressedSize);
    if (!inside(size, start, length)) throw XLSXError::corrupt();
    const auto member = d.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(length));

    switch (entry->method) {
        case 0:
            return std::vector<std::uint8_t>(member.begin(), member.end());
        case 8: {
            if (entry->uncompressedSize < 1) return std::vector<std::uint8_t>();
            // Beyond what the member's bytes can unpack to, or beyond what any member may: refused
            // before allocating.
            const std::int64_t limit = std::min(maxMemberSize, entry->compressedSize * maxDeflateRatio);
            if (entry->uncompressedSize > limit) throw XLSXError::tooLarge(static_cast<std::uint64_t>(limit));
            std::vector<std::uint8_t> out(static_cast<std::size_t>(entry->uncompressedSize));
            if (inflate(member, out) != out.size()) throw XLSXError::corrupt();
            return out;
        }
        default:
            throw XLSXError::unsupportedCompression();
    }
}

std::size_t ZipArchive::inflate(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination) {
    z_stream stream{};
    // Negative window bits: a bare DEFLATE stream without the zlib wrapper.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return 0;
    // zlib counts in 32-bit units; feed both sides in pieces it can take.
    constexpr std::size_t piece = std::numeric_limits<uInt>::max();
    std::size_t inAt = 0, outAt = 0;
    // Once the destination is full, decoding goes on into this one byte: a stream that still
    // yields data is longer than its recorded size, and is corrupt rather than taken cut short.
    Bytef beyond = 0;
    bool failed = false;
    while (true) {
        if (stream.avail_in == 0 && inAt < source.size()) {
            const std::size_t n = std::min(piece, source.size() - inAt);
            stream.next_in = const_cast<Bytef*>(source.data() + inAt);
            stream.avail_in = static_cast<uInt>(n);
            inAt += n;
        }
        const bool full = outAt == destination.size();
        const std::size_t room = full ? 1 : std::min(piece, destination.size() - outAt);
        stream.next_out = full ? &beyond : destination.data() + outAt;
        stream.avail_out = static_cast<uInt>(room);
        const uLong consumedBefore = stream.total_in;
        const int status = ::inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = room - stream.avail_out;
        if (full && produced > 0) {
            failed = true;
            break;
        }
        outAt += produced;
        if (status == Z_STREAM_END) break;
        if (status == Z_BUF_ERROR && stream.avail_in == 0 && inAt >= source.size()) break;  // input ran out
        const bool stuck = status == Z_BUF_ERROR && produced == 0 && stream.total_in == consumedBefore;
        if ((status != Z_OK && status != Z_BUF_ERROR) || stuck) {
            failed = true;
            break;
        }
    }
    inflateEnd(&stream);
    return failed ? 0 : outAt;
}

}  // namespace lumetrax
