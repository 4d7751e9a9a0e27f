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

std::uint16_t u16(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}

std::uint32_t u32(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::uint32_t>(d[at]) | (static_cast<std::uint32_t>(d[at + 1]) << 8) |
           (static_cast<std::uint32_t>(d[at + 2]) << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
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

    const std::uint16_t count = u16(d, *end + 10);
    std::uint64_t at = u32(d, *end + 16);
    for (std::uint16_t i = 0; i < count; ++i) {
        if (at + directoryRecordSize > size || !signatureAt(d, at, 0x01, 0x02)) throw XLSXError::corrupt();
        const std::size_t p = static_cast<std::size_t>(at);
        Entry entry;
        entry.method = u16(d, p + 10);
        entry.compressedSize = u32(d, p + 20);
        entry.uncompressedSize = u32(d, p + 24);
        const std::size_t nameLength = u16(d, p + 28);
        const std::size_t extraLength = u16(d, p + 30);
        const std::size_t commentLength = u16(d, p + 32);
        entry.localHeaderOffset = u32(d, p + 42);
        if (at + directoryRecordSize + nameLength > size) throw XLSXError::corrupt();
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
    // Every value below came from 16- and 32-bit fields, so 64-bit sums cannot overflow.
    const std::uint64_t size = d.size();
    const std::uint64_t header = static_cast<std::uint64_t>(entry->localHeaderOffset);
    if (size < header + localHeaderSize) throw XLSXError::corrupt();
    const std::uint64_t start = header + localHeaderSize + u16(d, header + 26) + u16(d, header + 28);
    const std::uint64_t length = static_cast<std::uint64_t>(entry->compressedSize);
    if (start + length > size) throw XLSXError::corrupt();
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
