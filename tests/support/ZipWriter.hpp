// A tiny zip writer for tests and benchmarks: builds archives in memory with stored or DEFLATE
// members, optionally with their sizes and offsets in ZIP64 records, and lets a test falsify single
// header fields to make broken archives on purpose.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumetrax::testsupport {

class ZipWriter {
public:
    struct Member {
        std::string name;
        std::vector<std::uint8_t> content;  // the member's data as written, already compressed if deflated
        std::uint16_t method = 0;
        std::uint32_t compressedSize = 0;
        std::uint32_t uncompressedSize = 0;
        std::uint16_t localExtraLength = 0;
        std::uint16_t centralExtraLength = 0;
        // A directory record only, pointing at the local header of an earlier member.
        std::optional<std::size_t> aliasOf;
        // The directory record's fields named here (of Zip64Field) are written saturated and their
        // values follow in a ZIP64 extended information field, after an extended-timestamp block as
        // common writers put one; the local header then gives its sizes in a ZIP64 field too.
        unsigned zip64 = 0;
        // Values written in the ZIP64 field instead of the true ones, in its order: uncompressed
        // size, compressed size, local header offset, disk start.
        std::array<std::optional<std::uint64_t>, 4> zip64Values;
        // Bytes left off the end of the directory record's ZIP64 field.
        std::uint16_t zip64Cut = 0;
    };

    enum Zip64Field : unsigned {
        zip64Uncompressed = 1,
        zip64Compressed = 2,
        zip64Offset = 4,
        zip64Disk = 8,
        zip64Sizes = zip64Uncompressed | zip64Compressed,
        zip64All = 15
    };

    static std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

    // Raw DEFLATE (no zlib wrapper) of the given bytes.
    static std::vector<std::uint8_t> deflate(const std::vector<std::uint8_t>& input, int level = 6) {
        z_stream s{};
        if (deflateInit2(&s, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            throw std::runtime_error("deflateInit2");
        }
        std::vector<std::uint8_t> out(deflateBound(&s, static_cast<uLong>(input.size())));
        s.next_in = const_cast<Bytef*>(input.data());
        s.avail_in = static_cast<uInt>(input.size());
        s.next_out = out.data();
        s.avail_out = static_cast<uInt>(out.size());
        if (::deflate(&s, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
        out.resize(s.total_out);
        deflateEnd(&s);
        return out;
    }

    Member& stored(std::string name, std::string_view text) {
        Member m;
        m.name = std::move(name);
        m.content = bytes(text);
        m.compressedSize = m.uncompressedSize = static_cast<std::uint32_t>(m.content.size());
        members.push_back(std::move(m));
        return members.back();
    }

    Member& alias(std::string name, std::size_t of) {
        Member m = members.at(of);
        m.name = std::move(name);
        m.aliasOf = of;
        members.push_back(std::move(m));
        return members.back();
    }

    Member& deflated(std::string name, std::string_view text, int level = 6) {
        Member m;
        m.name = std::move(name);
        m.method = 8;
        m.uncompressedSize = static_cast<std::uint32_t>(text.size());
        m.content = deflate(bytes(text), level);
        m.compressedSize = static_cast<std::uint32_t>(m.content.size());
        members.push_back(std::move(m));
        return members.back();
    }

    std::vector<std::uint8_t> build() const {
        std::vector<std::uint8_t> out;
        std::vector<std::uint64_t> offsets;
        for (const Member& m : members) {
            if (m.aliasOf) {
                offsets.push_back(offsets.at(*m.aliasOf));
                continue;
            }
            offsets.push_back(out.size());
            const bool wideLocal = (m.zip64 & zip64Sizes) != 0;
            put32(out, 0x04034B50);
            put16(out, wideLocal ? 45 : 20);
            put16(out, 0);
            put16(out, m.method);
            put16(out, 0);
            put16(out, 0);
            put32(out, 0);  // CRC-32: never checked by the reader
            put32(out, wideLocal ? 0xFFFFFFFFu : m.compressedSize);
            put32(out, wideLocal ? 0xFFFFFFFFu : m.uncompressedSize);
            put16(out, static_cast<std::uint16_t>(m.name.size()));
            put16(out, static_cast<std::uint16_t>(m.localExtraLength + (wideLocal ? 20 : 0)));
            out.insert(out.end(), m.name.begin(), m.name.end());
            if (wideLocal) {
                put16(out, 0x0001);
                put16(out, 16);
                put64(out, m.zip64Values[0].value_or(m.uncompressedSize));
                put64(out, m.zip64Values[1].value_or(m.compressedSize));
            }
            out.insert(out.end(), m.localExtraLength, 0);
            out.insert(out.end(), m.content.begin(), m.content.end());
        }
        const std::uint64_t directory = out.size();
        for (std::size_t i = 0; i < members.size(); ++i) {
            const Member& m = members[i];
            std::vector<std::uint8_t> wide;
            if (m.zip64 & zip64Uncompressed) put64(wide, m.zip64Values[0].value_or(m.uncompressedSize));
            if (m.zip64 & zip64Compressed) put64(wide, m.zip64Values[1].value_or(m.compressedSize));
            if (m.zip64 & zip64Offset) put64(wide, m.zip64Values[2].value_or(offsets[i]));
            if (m.zip64 & zip64Disk) put32(wide, static_cast<std::uint32_t>(m.zip64Values[3].value_or(0)));
            wide.resize(wide.size() - std::min<std::size_t>(m.zip64Cut, wide.size()));
            std::vector<std::uint8_t> extra;
            if (m.zip64) {
                put16(extra, 0x5455);  // extended timestamp: modification time only
                put16(extra, 5);
                extra.push_back(1);
                put32(extra, 0);
                put16(extra, 0x0001);
                put16(extra, static_cast<std::uint16_t>(wide.size()));
                extra.insert(extra.end(), wide.begin(), wide.end());
            }
            extra.insert(extra.end(), m.centralExtraLength, 0);
            put32(out, 0x02014B50);
            put16(out, m.zip64 ? 45 : 20);
            put16(out, m.zip64 ? 45 : 20);
            put16(out, 0);
            put16(out, m.method);
            put16(out, 0);
            put16(out, 0);
            put32(out, 0);
            put32(out, (m.zip64 & zip64Compressed) ? 0xFFFFFFFFu : m.compressedSize);
            put32(out, (m.zip64 & zip64Uncompressed) ? 0xFFFFFFFFu : m.uncompressedSize);
            put16(out, static_cast<std::uint16_t>(m.name.size()));
            put16(out, static_cast<std::uint16_t>(extra.size()));
            put16(out, 0);
            put16(out, (m.zip64 & zip64Disk) ? 0xFFFF : 0);
            put16(out, 0);
            put32(out, 0);
            put32(out, (m.zip64 & zip64Offset) ? 0xFFFFFFFFu : static_cast<std::uint32_t>(offsets[i]));
            out.insert(out.end(), m.name.begin(), m.name.end());
            out.insert(out.end(), extra.begin(), extra.end());
        }
        const std::uint64_t directorySize = out.size() - directory;
        if (zip64End) {
            const std::uint64_t record = out.size();
            put32(out, 0x06064B50);
            put64(out, 44);  // the size of the rest of the record
            put16(out, 45);
            put16(out, 45);
            put32(out, 0);
            put32(out, 0);
            put64(out, zip64RecordCount.value_or(members.size()));
            put64(out, zip64RecordCount.value_or(members.size()));
            put64(out, directorySize);
            put64(out, zip64DirectoryOffset.value_or(directory));
            put32(out, 0x07064B50);
            put32(out, 0);
            put64(out, zip64EndOffset.value_or(record));
            put32(out, 1);
        }
        const auto count16 = static_cast<std::uint16_t>(zip64End ? 0xFFFF : members.size());
        put32(out, 0x06054B50);
        put16(out, 0);
        put16(out, 0);
        put16(out, recordCount.value_or(count16));
        put16(out, recordCount.value_or(count16));
        put32(out, zip64End ? 0xFFFFFFFFu : static_cast<std::uint32_t>(directorySize));
        put32(out, directoryOffset.value_or(zip64End ? 0xFFFFFFFFu : static_cast<std::uint32_t>(directory)));
        put16(out, static_cast<std::uint16_t>(comment.size()));
        out.insert(out.end(), comment.begin(), comment.end());
        return out;
    }

    std::vector<Member> members;
    std::string comment;
    std::optional<std::uint16_t> recordCount;
    std::optional<std::uint32_t> directoryOffset;
    // A ZIP64 end record and its locator, the end record's count, size and offset saturated; the
    // record's count and directory offset and the locator's pointer to the record can be falsified.
    bool zip64End = false;
    std::optional<std::uint64_t> zip64RecordCount;
    std::optional<std::uint64_t> zip64DirectoryOffset;
    std::optional<std::uint64_t> zip64EndOffset;

private:
    static void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    static void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
        put16(out, static_cast<std::uint16_t>(v));
        put16(out, static_cast<std::uint16_t>(v >> 16));
    }
    static void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
        put32(out, static_cast<std::uint32_t>(v));
        put32(out, static_cast<std::uint32_t>(v >> 32));
    }
};

}  // namespace lumetrax::testsupport
