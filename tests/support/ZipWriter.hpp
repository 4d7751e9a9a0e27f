// A tiny zip writer for tests and benchmarks: builds archives in memory with stored or DEFLATE
// members, and lets a test falsify single header fields to make broken archives on purpose.
#pragma once

#include <zlib.h>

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
        std::vector<std::uint32_t> offsets;
        for (const Member& m : members) {
            if (m.aliasOf) {
                offsets.push_back(offsets.at(*m.aliasOf));
                continue;
            }
            offsets.push_back(static_cast<std::uint32_t>(out.size()));
            put32(out, 0x04034B50);
            put16(out, 20);
            put16(out, 0);
            put16(out, m.method);
            put16(out, 0);
            put16(out, 0);
            put32(out, 0);  // CRC-32: never checked by the reader
            put32(out, m.compressedSize);
            put32(out, m.uncompressedSize);
            put16(out, static_cast<std::uint16_t>(m.name.size()));
            put16(out, m.localExtraLength);
            out.insert(out.end(), m.name.begin(), m.name.end());
            out.insert(out.end(), m.localExtraLength, 0);
            out.insert(out.end(), m.content.begin(), m.content.end());
        }
        const auto directory = static_cast<std::uint32_t>(out.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            const Member& m = members[i];
            put32(out, 0x02014B50);
            put16(out, 20);
            put16(out, 20);
            put16(out, 0);
            put16(out, m.method);
            put16(out, 0);
            put16(out, 0);
            put32(out, 0);
            put32(out, m.compressedSize);
            put32(out, m.uncompressedSize);
            put16(out, static_cast<std::uint16_t>(m.name.size()));
            put16(out, m.centralExtraLength);
            put16(out, 0);
            put16(out, 0);
            put16(out, 0);
            put32(out, 0);
            put32(out, offsets[i]);
            out.insert(out.end(), m.name.begin(), m.name.end());
            out.insert(out.end(), m.centralExtraLength, 0);
        }
        const auto directorySize = static_cast<std::uint32_t>(out.size()) - directory;
        put32(out, 0x06054B50);
        put16(out, 0);
        put16(out, 0);
        put16(out, recordCount.value_or(static_cast<std::uint16_t>(members.size())));
        put16(out, recordCount.value_or(static_cast<std::uint16_t>(members.size())));
        put32(out, directorySize);
        put32(out, directoryOffset.value_or(directory));
        put16(out, static_cast<std::uint16_t>(comment.size()));
        out.insert(out.end(), comment.begin(), comment.end());
        return out;
    }

    std::vector<Member> members;
    std::string comment;
    std::optional<std::uint16_t> recordCount;
    std::optional<std::uint32_t> directoryOffset;

private:
    static void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    static void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
        put16(out, static_cast<std::uint16_t>(v));
        put16(out, static_cast<std::uint16_t>(v >> 16));
    }
};

}  // namespace lumetrax::testsupport
