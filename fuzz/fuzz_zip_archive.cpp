// Opening arbitrary bytes as a zip archive and unpacking every member never crashes, never reads
// outside the data and never unpacks a member beyond its recorded size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/import/ZipArchive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumetrax;
    try {
        ZipArchive archive(std::span<const std::uint8_t>(data, size));
        for (const auto& [name, entry] : archive.entries()) {
            try {
                auto member = archive.entry(name);
                if (!member) std::abort();
                if (entry.method == 8 && static_cast<std::int64_t>(member->size()) > entry.uncompressedSize) {
                    std::abort();
                }
            } catch (const XLSXReader::XLSXError&) {
            }
        }
    } catch (const XLSXReader::XLSXError&) {
    }
    return 0;
}
