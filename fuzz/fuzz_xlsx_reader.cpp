// Reading arbitrary bytes as a workbook never crashes: it gives worksheets or one of the XLSXError cases.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/import/XLSXReader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumetrax;
    try {
        (void)XLSXReader::worksheets(std::span<const std::uint8_t>(data, size), "fuzz");
    } catch (const XLSXReader::XLSXError&) {
    }
    return 0;
}
