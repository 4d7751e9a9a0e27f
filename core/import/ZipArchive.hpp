// ZipArchive: a small read-only reader of the zip container, enough to take the members out of a
// workbook file. Stored and DEFLATE members, with sizes and offsets from the ZIP64 records where a
// writer put them there; checksums and flags are not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/import/XLSXError.hpp"

namespace lumetrax {

class ZipArchive {
public:
    // A member's central-directory record; sizes and offset from its ZIP64 field where the record's
    // own fields are saturated, and a value beyond the signed range held at its largest.
    struct Entry {
        std::uint16_t method = 0;
        std::int64_t compressedSize = 0;
        std::int64_t uncompressedSize = 0;
        std::int64_t localHeaderOffset = 0;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // DEFLATE cannot expand data more than 1032-fold (every match of at most 258 bytes costs at
    // least two bits), so a larger recorded size is a lie and is refused before allocating.
    static constexpr std::int64_t maxDeflateRatio = 1032;
    // No member is unpacked beyond this size, whatever its compressed size.
    static constexpr std::int64_t maxMemberSize = std::int64_t{1} << 30;

    // Reads the central directory (its count and place from the ZIP64 end record where the end
    // record's are saturated); throws XLSXError notAZip or corrupt.
    explicit ZipArchive(std::span<const std::uint8_t> data);

    // The bytes of the member of that name (exact, else the first case-insensitive match), or none.
    // Throws XLSXError corrupt or unsupportedCompression, and tooLarge with the bound when its
    // recorded size is beyond maxMemberSize or maxDeflateRatio times its packed size.
    std::optional<std::vector<std::uint8_t>> entry(std::string_view name) const;

    // Raw DEFLATE decoding into `destination`, never writing past it; the number of bytes written,
    // 0 when the stream is broken or would yield more bytes than `destination` holds.
    static std::size_t inflate(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination);

    // The record that entry(_:) would unpack for that name, or none.
    const Entry* find(std::string_view name) const;

    const std::vector<std::uint8_t>& data() const { return data_; }
    const std::map<std::string, Entry>& entries() const { return entries_; }

private:
    std::vector<std::uint8_t> data_;
    std::map<std::string, Entry> entries_;
    // Lower-cased name to the first member name that lowers to it, so that the case-insensitive
    // fall-back costs one look-up rather than a scan per request.
    std::map<std::string, std::string> lowered_;
};

}  // namespace lumetrax
