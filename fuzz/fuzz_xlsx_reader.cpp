// Reading arbitrary bytes as a workbook never crashes: it gives sheets or one of the XLSXError cases.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/import/XLSXReader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumetrax;
    try {
        for (const auto& sheet : XLSXReader::sheets(std::span<const std::uint8_t>(data, size))) {
            (void)XLSXReader::sheetText(sheet);
        }
    } catch (const XLSXReader::XLSXError&) {
    }
    return 0;
}
